/*
 * Reads a whole file into memory for the loaders and turns failures into HRESULTs. ReadWholeFile
 * converts the path to a host path, examines it with stat, then opens and reads it, passing
 * reasons to ReportLoadError, which writes to the debugger output. PathFromWide lets
 * wide-character callers use the same route.
 */
#include "d3dx/file_io.h"

#include "win32/kernel/unicode.h"
#include "win32/kernel/host_path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace d3dx {

HRESULT ReadWholeFile(const char* path, std::vector<unsigned char>* bytes)
{
    bytes->clear();
    if (!path || !*path) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const std::string native = platform::kernel::ToHostPath(path);
    struct stat st;
    if (stat(native.c_str(), &st) != 0) {
        ReportLoadError(path, errno == EACCES ? "cannot be reached (access denied)" : "not found");
        return HRESULT_FROM_WIN32(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    }
    // Opening a folder for reading can succeed on POSIX hosts, so it has to be refused before
    // fopen.
    if (!S_ISREG(st.st_mode)) {
        ReportLoadError(path, S_ISDIR(st.st_mode) ? "is a folder, not a file" : "is not a regular file");
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    std::FILE* f = std::fopen(native.c_str(), "rb");
    if (!f) {
        ReportLoadError(path, std::string("cannot be opened: ") + std::strerror(errno));
        return HRESULT_FROM_WIN32(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    }
    bytes->resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = bytes->empty() ? 0 : std::fread(bytes->data(), 1, bytes->size(), f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        ReportLoadError(path, "read error");
        return E_FAIL;
    }
    // The size came from stat; if the file shrank since then, this drops the unread tail.
    bytes->resize(got);
    return S_OK;
}

std::string PathFromWide(const wchar_t* path)
{
    return platform::kernel::Utf8FromWide(path);
}

void ReportLoadError(const char* path, const std::string& message)
{
    // A null path is reported as "(memory)".
    std::string line = "D3DX: " + std::string(path ? path : "(memory)") + ": " + message + "\n";
    OutputDebugStringA(line.c_str());
}

}  // namespace d3dx
