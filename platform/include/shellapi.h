// shellapi.h: the shell calls programs make at start-up: CommandLineToArgvW splits a
// command line as the C runtime splits it for main; the array is one allocation, freed
// with LocalFree.
#pragma once

#include "windows.h"

LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs);
