// Reading whole input files for D3DX's loaders.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace d3dx {

// Reads the file at `path` (either separator accepted). A missing file or an empty path
// gives HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); a directory, or a file that may not be
// read, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) (as opening one does on the platform); a
// read error E_FAIL. Each failure is reported on the debugger output with the reason.
HRESULT ReadWholeFile(const char* path, std::vector<unsigned char>* bytes);

// The UTF-8 form of a W function's path, for the A function that does the work.
std::string PathFromWide(const wchar_t* path);

// Reports a loader's message on the debugger output as "D3DX: <path>: <message>".
void ReportLoadError(const char* path, const std::string& message);

}  // namespace d3dx
