#include "d3dx/file_io.h"

#include "win32/kernel/unicode.h"
#include "win32/kernel/host_path.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace d3dx {

HRESULT ReadWholeFile(const char* path, std::vector<unsigned char>* bytes)
{
    bytes->clear();
    if (!path || !*path) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const std::string native = platform::kernel::ToHostPath(path);
    struct stat st;
    if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    std::FILE* f = std::fopen(native.c_str(), "rb");
    if (!f) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    bytes->resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = bytes->empty() ? 0 : std::fread(bytes->data(), 1, bytes->size(), f);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return E_FAIL;
    bytes->resize(got);
    return S_OK;
}

std::string PathFromWide(const wchar_t* path)
{
    return platform::kernel::Utf8FromWide(path);
}

void ReportLoadError(const char* path, const std::string& message)
{
    std::string line = "D3DX: " + std::string(path ? path : "(memory)") + ": " + message + "\n";
    OutputDebugStringA(line.c_str());
}

}  // namespace d3dx
