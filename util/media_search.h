// Finding media files and copying strings into fixed 8-bit buffers. Every capacity is a
// count of characters including the terminating NUL.
#pragma once

#include "windows.h"

// Turns a file name as the program or a model names it into a path that opens: fileName
// itself made absolute against the current folder, else its final component in the
// current folder, else that component in the SDK's sample media folder. On success the
// buffer holds the path found; found nowhere, it holds fileName again and the result is
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) (E_FAIL with an empty buffer when the registry
// names no media folder).
HRESULT LocateMediaFile(char* buffer, int capacity, const char* fileName);

// The SDK's sample media folder, from the registry value "DX9SDK Samples Path" of
// HKEY_LOCAL_MACHINE\Software\Microsoft\DirectX SDK, with "\Media\" appended.
HRESULT SdkMediaFolder(char* buffer, int capacity);

// Copies at most capacity - 1 characters of source, fills the rest of the capacity with
// NUL and always stores a NUL at index capacity - 1. E_INVALIDARG for a null pointer or a
// capacity below 1.
HRESULT CopyToAnsi(char* dest, const char* source, int capacity);
