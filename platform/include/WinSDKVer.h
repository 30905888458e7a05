// WinSDKVer.h: the newest Windows version this API surface describes.
#pragma once

#define _WIN32_MAXVER 0x0A00
#define _WIN32_WINDOWS_MAXVER 0x0A00
#define NTDDI_MAXVER 0x0A000000
#define _WIN32_IE_MAXVER 0x0A00
#define _WIN32_WINNT_MAXVER 0x0A00
#define WINVER_MAXVER 0x0A00
