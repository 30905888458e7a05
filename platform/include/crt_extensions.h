// crt_extensions.h: the extensions of the Microsoft C runtime that Windows programs call
// as if they were standard: the bounds-checked string and format functions (strcpy_s,
// sprintf_s, swprintf_s...), the case-blind comparisons (_stricmp, _wcsicmp), the wide
// number readers (_wtof, _wtoi) and their neighbours. windows.h and tchar.h include it.
//
// The format functions take the Microsoft conversions: in the wide ones %s and %c are
// wide and %hs, %S narrow; in the narrow ones %S and %ws are wide; %I64d is 64 bits. A
// bounds-checked call whose destination is too small leaves an empty string and reports
// the error (ERANGE, or -1 from the format functions) instead of stopping the program.
#pragma once

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>

typedef int errno_t;

#define _TRUNCATE ((std::size_t)-1)
#ifndef STRUNCATE
#define STRUNCATE 80
#endif
#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

#ifndef _countof
#define _countof(array) (sizeof(array) / sizeof((array)[0]))
#endif

// Case-blind comparisons fold ASCII letters only, so they order UTF-8 text by byte.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, std::size_t count);
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, std::size_t count);
inline int _stricoll(const char* a, const char* b) { return _stricmp(a, b); }
inline int _wcsicoll(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b); }
#define stricmp _stricmp
#define strnicmp _strnicmp
#define strcmpi _stricmp
#define _strcmpi _stricmp

char* _strlwr(char* text);
char* _strupr(char* text);
wchar_t* _wcslwr(wchar_t* text);
wchar_t* _wcsupr(wchar_t* text);
errno_t _strlwr_s(char* text, std::size_t size);
errno_t _strupr_s(char* text, std::size_t size);
errno_t _wcslwr_s(wchar_t* text, std::size_t size);
errno_t _wcsupr_s(wchar_t* text, std::size_t size);
inline char* _strdup(const char* text) { return text ? strdup(text) : nullptr; }
wchar_t* _wcsdup(const wchar_t* text);

// Numbers from wide text, and numbers to text.
inline double _wtof(const wchar_t* text) { return std::wcstod(text, nullptr); }
inline int _wtoi(const wchar_t* text) { return static_cast<int>(std::wcstol(text, nullptr, 10)); }
inline long _wtol(const wchar_t* text) { return std::wcstol(text, nullptr, 10); }
inline long long _wtoi64(const wchar_t* text) { return std::wcstoll(text, nullptr, 10); }
inline long long _atoi64(const char* text) { return std::strtoll(text, nullptr, 10); }
inline long long _wcstoi64(const wchar_t* text, wchar_t** end, int base) { return std::wcstoll(text, end, base); }
inline unsigned long long _wcstoui64(const wchar_t* text, wchar_t** end, int base) { return std::wcstoull(text, end, base); }
inline long long _strtoi64(const char* text, char** end, int base) { return std::strtoll(text, end, base); }
char* _itoa(int value, char* buffer, int radix);
char* _ltoa(long value, char* buffer, int radix);
char* _ultoa(unsigned long value, char* buffer, int radix);
wchar_t* _itow(int value, wchar_t* buffer, int radix);
errno_t _itoa_s(int value, char* buffer, std::size_t size, int radix);
errno_t _itow_s(int value, wchar_t* buffer, std::size_t size, int radix);

// Bounds-checked copies. `size` is the destination's capacity in characters.
errno_t strcpy_s(char* dest, std::size_t size, const char* src);
errno_t strncpy_s(char* dest, std::size_t size, const char* src, std::size_t count);
errno_t strcat_s(char* dest, std::size_t size, const char* src);
errno_t strncat_s(char* dest, std::size_t size, const char* src, std::size_t count);
errno_t wcscpy_s(wchar_t* dest, std::size_t size, const wchar_t* src);
errno_t wcsncpy_s(wchar_t* dest, std::size_t size, const wchar_t* src, std::size_t count);
errno_t wcscat_s(wchar_t* dest, std::size_t size, const wchar_t* src);
errno_t wcsncat_s(wchar_t* dest, std::size_t size, const wchar_t* src, std::size_t count);
errno_t memcpy_s(void* dest, std::size_t size, const void* src, std::size_t count);
errno_t memmove_s(void* dest, std::size_t size, const void* src, std::size_t count);
errno_t wmemcpy_s(wchar_t* dest, std::size_t size, const wchar_t* src, std::size_t count);
inline std::size_t strnlen_s(const char* text, std::size_t limit) { return text ? strnlen(text, limit) : 0; }
inline std::size_t wcsnlen_s(const wchar_t* text, std::size_t limit) { return text ? wcsnlen(text, limit) : 0; }

// Formatting. _snprintf and _snwprintf write no terminator and return -1 when the text
// does not fit, as on Windows; the _s forms always terminate.
int sprintf_s(char* buffer, std::size_t size, const char* format, ...);
int vsprintf_s(char* buffer, std::size_t size, const char* format, va_list args);
int _snprintf(char* buffer, std::size_t count, const char* format, ...);
int _vsnprintf(char* buffer, std::size_t count, const char* format, va_list args);
int _snprintf_s(char* buffer, std::size_t size, std::size_t count, const char* format, ...);
int _vsnprintf_s(char* buffer, std::size_t size, std::size_t count, const char* format, va_list args);
int _scprintf(const char* format, ...);
int _vscprintf(const char* format, va_list args);
int swprintf_s(wchar_t* buffer, std::size_t size, const wchar_t* format, ...);
int vswprintf_s(wchar_t* buffer, std::size_t size, const wchar_t* format, va_list args);
int _swprintf(wchar_t* buffer, const wchar_t* format, ...);
int _vswprintf(wchar_t* buffer, const wchar_t* format, va_list args);
int _snwprintf(wchar_t* buffer, std::size_t count, const wchar_t* format, ...);
int _vsnwprintf(wchar_t* buffer, std::size_t count, const wchar_t* format, va_list args);
int _snwprintf_s(wchar_t* buffer, std::size_t size, std::size_t count, const wchar_t* format, ...);
int _vsnwprintf_s(wchar_t* buffer, std::size_t size, std::size_t count, const wchar_t* format, va_list args);
int _scwprintf(const wchar_t* format, ...);
int _vscwprintf(const wchar_t* format, va_list args);
int printf_s(const char* format, ...);
int vprintf_s(const char* format, va_list args);
int fprintf_s(std::FILE* stream, const char* format, ...);
int vfprintf_s(std::FILE* stream, const char* format, va_list args);
int wprintf_s(const wchar_t* format, ...);
int vwprintf_s(const wchar_t* format, va_list args);
int fwprintf_s(std::FILE* stream, const wchar_t* format, ...);
int vfwprintf_s(std::FILE* stream, const wchar_t* format, va_list args);

// Files, by names of either width; names take '\' and any letter case as CreateFile does.
errno_t fopen_s(std::FILE** file, const char* name, const char* mode);
std::FILE* _wfopen(const wchar_t* name, const wchar_t* mode);
errno_t _wfopen_s(std::FILE** file, const wchar_t* name, const wchar_t* mode);

// The environment holds UTF-8; _wgetenv gives a wide copy that lives until the next call.
wchar_t* _wgetenv(const wchar_t* name);

// The Windows argument order: destination first.
inline errno_t localtime_s(std::tm* result, const std::time_t* time)
{
    return result && time && localtime_r(time, result) ? 0 : EINVAL;
}
inline errno_t gmtime_s(std::tm* result, const std::time_t* time)
{
    return result && time && gmtime_r(time, result) ? 0 : EINVAL;
}

// The array forms take the capacity from the array.
template <std::size_t N>
errno_t strcpy_s(char (&dest)[N], const char* src) { return strcpy_s(dest, N, src); }
template <std::size_t N>
errno_t strncpy_s(char (&dest)[N], const char* src, std::size_t count) { return strncpy_s(dest, N, src, count); }
template <std::size_t N>
errno_t strcat_s(char (&dest)[N], const char* src) { return strcat_s(dest, N, src); }
template <std::size_t N>
errno_t wcscpy_s(wchar_t (&dest)[N], const wchar_t* src) { return wcscpy_s(dest, N, src); }
template <std::size_t N>
errno_t wcsncpy_s(wchar_t (&dest)[N], const wchar_t* src, std::size_t count) { return wcsncpy_s(dest, N, src, count); }
template <std::size_t N>
errno_t wcscat_s(wchar_t (&dest)[N], const wchar_t* src) { return wcscat_s(dest, N, src); }
template <std::size_t N>
errno_t _itoa_s(int value, char (&buffer)[N], int radix) { return _itoa_s(value, buffer, N, radix); }
template <std::size_t N>
errno_t _itow_s(int value, wchar_t (&buffer)[N], int radix) { return _itow_s(value, buffer, N, radix); }
template <std::size_t N>
int sprintf_s(char (&buffer)[N], const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsprintf_s(buffer, N, format, args);
    va_end(args);
    return n;
}
template <std::size_t N>
int vsprintf_s(char (&buffer)[N], const char* format, va_list args) { return vsprintf_s(buffer, N, format, args); }
template <std::size_t N>
int _snprintf_s(char (&buffer)[N], std::size_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vsnprintf_s(buffer, N, count, format, args);
    va_end(args);
    return n;
}
template <std::size_t N>
int swprintf_s(wchar_t (&buffer)[N], const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vswprintf_s(buffer, N, format, args);
    va_end(args);
    return n;
}
template <std::size_t N>
int vswprintf_s(wchar_t (&buffer)[N], const wchar_t* format, va_list args) { return vswprintf_s(buffer, N, format, args); }
template <std::size_t N>
int _snwprintf_s(wchar_t (&buffer)[N], std::size_t count, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf_s(buffer, N, count, format, args);
    va_end(args);
    return n;
}
