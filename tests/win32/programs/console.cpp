// console.cpp : a console program with _tmain, built as main and as wmain. It prints its
// arguments as it sees them, through the Microsoft format functions.
#include <stdio.h>
#include <tchar.h>
#include <windows.h>

int _tmain(int argc, _TCHAR* argv[])
{
    for (int i = 1; i < argc; ++i) {
        TCHAR line[128];
        _stprintf_s(line, _countof(line), _T("[%d:%s]"), i, argv[i]);
        _tprintf(_T("%s"), line);
    }
    _tprintf(_T("\n"));
    return argc;
}
