// tchar.h: text of the program's choice. With _UNICODE, _TCHAR is wchar_t, _T("...") is a
// wide literal and the _tcs..., _stprintf... and _t... names are the wide functions; without
// it they are the 8-bit (UTF-8) ones. windows.h's TCHAR follows UNICODE; a program defines
// both or neither. The functions behind the names are the C library's and those of
// crt_extensions.h, whose format functions take the Microsoft conversions.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include "crt_extensions.h"

#ifdef _UNICODE
// The signed, unsigned and plain names are one type here but three distinct types in the 8-bit
// branch, so overloads that differ only in these names compile there and collide here.
typedef wchar_t _TCHAR;
typedef wchar_t _TSCHAR;
typedef wchar_t _TUCHAR;
typedef wchar_t _TXCHAR;
// Wide enough for a character or the end-of-file value; keep a read result in this type until it
// has been compared with _TEOF.
typedef wint_t _TINT;
// Pastes the L prefix onto the token exactly as written, so code goes through _T, which expands
// its argument first.
#define __T(x) L##x
#define _TEOF WEOF
#define _tcslen wcslen
#define _tcsnlen wcsnlen
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcsncat wcsncat
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcscoll wcscoll
#define _tcsicoll _wcsicoll
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tcspbrk wcspbrk
#define _tcsspn wcsspn
#define _tcscspn wcscspn
#define _tcstok wcstok
#define _tcsdup _wcsdup
#define _tcslwr _wcslwr
#define _tcsupr _wcsupr
// The sizes passed to the _s names count characters, not bytes: for _TCHAR buf[16] pass 16, since
// sizeof(buf) is 64 with four-byte wide characters.
#define _tcslwr_s _wcslwr_s
#define _tcsupr_s _wcsupr_s
#define _tcscpy_s wcscpy_s
#define _tcsncpy_s wcsncpy_s
#define _tcscat_s wcscat_s
#define _tcsncat_s wcsncat_s
#define _tcstod wcstod
#define _tcstof wcstof
#define _tcstol wcstol
#define _tcstoul wcstoul
#define _tcstoi64 _wcstoi64
#define _ttoi _wtoi
#define _ttol _wtol
#define _ttoi64 _wtoi64
#define _tstoi _wtoi
#define _tstol _wtol
#define _tstof _wtof
#define _ttof _wtof
#define _itot _itow
#define _itot_s _itow_s
#define _stprintf_s swprintf_s
#define _vstprintf_s vswprintf_s
// Not the standard swprintf, which takes a buffer size before the format; the narrow sprintf takes
// none, and one call must suit both branches.
#define _stprintf _swprintf
#define _vstprintf _vswprintf
#define _sntprintf _snwprintf
#define _vsntprintf _vsnwprintf
#define _sntprintf_s _snwprintf_s
#define _vsntprintf_s _vsnwprintf_s
#define _sctprintf _scwprintf
#define _vsctprintf _vscwprintf
#define _tprintf wprintf_s
#define _vtprintf vwprintf_s
#define _ftprintf fwprintf_s
#define _vftprintf vfwprintf_s
#define _tprintf_s wprintf_s
#define _ftprintf_s fwprintf_s
#define _tfopen _wfopen
#define _tfopen_s _wfopen_s
#define _fgetts fgetws
#define _fputts fputws
#define _istalpha iswalpha
#define _istdigit iswdigit
#define _istspace iswspace
#define _istalnum iswalnum
#define _istupper iswupper
#define _istlower iswlower
#define _istpunct iswpunct
#define _istprint iswprint
#define _istxdigit iswxdigit
#define _istcntrl iswcntrl
#define _totupper towupper
#define _totlower towlower
// Renames the program's own entry function, whose argument strings must then be declared as _TCHAR
// to match either branch.
#define _tmain wmain
#define _tWinMain wWinMain
#define _tgetenv _wgetenv
#else
typedef char _TCHAR;
typedef signed char _TSCHAR;
typedef unsigned char _TUCHAR;
typedef char _TXCHAR;
// An int, because EOF is negative and must stay distinct from all 256 byte values.
typedef int _TINT;
#define __T(x) x
#define _TEOF EOF
// Counts bytes, so a UTF-8 "é" has length 2 here and 1 in the wide branch; lengths are not counts
// of visible characters.
#define _tcslen strlen
#define _tcsnlen strnlen
#define _tcscpy strcpy
#define _tcsncpy strncpy
#define _tcscat strcat
#define _tcsncat strncat
#define _tcscmp strcmp
#define _tcsncmp strncmp
#define _tcsicmp _stricmp
#define _tcsnicmp _strnicmp
#define _tcscoll strcoll
#define _tcsicoll _stricoll
// Searches for a single byte, so a character outside ASCII, which takes several bytes in UTF-8,
// has to be looked for with _tcsstr.
#define _tcschr strchr
#define _tcsrchr strrchr
#define _tcsstr strstr
#define _tcspbrk strpbrk
#define _tcsspn strspn
#define _tcscspn strcspn
#define _tcstok strtok
#define _tcsdup _strdup
#define _tcslwr _strlwr
#define _tcsupr _strupr
#define _tcslwr_s _strlwr_s
#define _tcsupr_s _strupr_s
#define _tcscpy_s strcpy_s
#define _tcsncpy_s strncpy_s
#define _tcscat_s strcat_s
#define _tcsncat_s strncat_s
#define _tcstod strtod
#define _tcstof strtof
#define _tcstol strtol
#define _tcstoul strtoul
#define _tcstoi64 _strtoi64
#define _ttoi atoi
#define _ttol atol
#define _ttoi64 _atoi64
#define _tstoi atoi
#define _tstol atol
#define _tstof atof
#define _ttof atof
#define _itot _itoa
#define _itot_s _itoa_s
#define _stprintf_s sprintf_s
#define _vstprintf_s vsprintf_s
#define _stprintf sprintf
#define _vstprintf vsprintf
#define _sntprintf _snprintf
#define _vsntprintf _vsnprintf
#define _sntprintf_s _snprintf_s
#define _vsntprintf_s _vsnprintf_s
#define _sctprintf _scprintf
#define _vsctprintf _vscprintf
#define _tprintf printf_s
#define _vtprintf vprintf_s
#define _ftprintf fprintf_s
#define _vftprintf vfprintf_s
#define _tprintf_s printf_s
#define _ftprintf_s fprintf_s
#define _tfopen fopen
#define _tfopen_s fopen_s
#define _fgetts fgets
#define _fputts fputs
// The narrow classification functions accept only EOF or 0 to 255. Where char is signed, a UTF-8
// byte such as 0xC3 arrives as -61, so cast through _TUCHAR first.
#define _istalpha isalpha
#define _istdigit isdigit
#define _istspace isspace
#define _istalnum isalnum
#define _istupper isupper
#define _istlower islower
#define _istpunct ispunct
#define _istprint isprint
#define _istxdigit isxdigit
#define _istcntrl iscntrl
#define _totupper toupper
#define _totlower tolower
#define _tmain main
#define _tWinMain WinMain
#define _tgetenv getenv
#endif

// The extra step lets a macro argument expand before the prefix is pasted: with NAME defined as
// "x", _T(NAME) gives L"x", where pasting directly would give LNAME.
#define _T(x) __T(x)
#define _TEXT(x) __T(x)
