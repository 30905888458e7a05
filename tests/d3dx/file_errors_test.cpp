// Every D3DX file loader, A and W forms, on paths that do not lead to a readable file:
// the result says what happened and a debug-output line names the file and the reason.
#include "device_fixture.h"

#include <d3dx9.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using d3dxtest::DeviceTest;
using d3dxtest::TempPath;

// Runs a table of D3DX file loaders against a table of bad paths and checks, for each pair, the
// HRESULT and the line written to stderr. The test first creates the paths on disk, then captures
// stderr around one load at a time, and removes the paths at the end. Loaders that need a device
// use the fixture's, and the surface loaders share one small surface that lives until the loops
// are done. The W forms get their path through Wide, which widens byte by byte and so suits ASCII
// paths.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

class FileErrorsTest : public DeviceTest {};

TEST_F(FileErrorsTest, EveryLoaderNamesTheFileAndTheReason)
{
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr), D3D_OK);

    // Each loader, given a path, returns its result and releases whatever it made.
    using Loader = std::function<HRESULT(const std::string&)>;
    auto release = [](IUnknown* object) {
        if (object) object->Release();
    };
    // The lambdas reach the device through the fixture and the surface by reference, so both must
    // stay alive until the last load; that is why the surface is released after the loops.
    const std::vector<std::pair<const char*, Loader>> loaders = {
        {"CreateTextureFromFileA",
         [&](const std::string& p) {
             IDirect3DTexture9* t = nullptr;
             HRESULT hr = D3DXCreateTextureFromFileA(device, p.c_str(), &t);
             release(t);
             return hr;
         }},
        {"CreateTextureFromFileExW",
         [&](const std::string& p) {
             IDirect3DTexture9* t = nullptr;
             HRESULT hr = D3DXCreateTextureFromFileExW(device, Wide(p).c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                       D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                       nullptr, nullptr, &t);
             release(t);
             return hr;
         }},
        {"CreateCubeTextureFromFileA",
         [&](const std::string& p) {
             IDirect3DCubeTexture9* t = nullptr;
             HRESULT hr = D3DXCreateCubeTextureFromFileA(device, p.c_str(), &t);
             release(t);
             return hr;
         }},
        {"CreateCubeTextureFromFileW",
         [&](const std::string& p) {
             IDirect3DCubeTexture9* t = nullptr;
             HRESULT hr = D3DXCreateCubeTextureFromFileW(device, Wide(p).c_str(), &t);
             release(t);
             return hr;
         }},
        {"LoadSurfaceFromFileA",
         [&](const std::string& p) {
             return D3DXLoadSurfaceFromFileA(surface, nullptr, nullptr, p.c_str(), nullptr, D3DX_DEFAULT, 0, nullptr);
         }},
        {"LoadSurfaceFromFileW",
         [&](const std::string& p) {
             return D3DXLoadSurfaceFromFileW(surface, nullptr, nullptr, Wide(p).c_str(), nullptr, D3DX_DEFAULT, 0,
                                             nullptr);
         }},
        {"GetImageInfoFromFileA",
         [&](const std::string& p) {
             D3DXIMAGE_INFO info;
             return D3DXGetImageInfoFromFileA(p.c_str(), &info);
         }},
        {"GetImageInfoFromFileW",
         [&](const std::string& p) {
             D3DXIMAGE_INFO info;
             return D3DXGetImageInfoFromFileW(Wide(p).c_str(), &info);
         }},
        {"LoadMeshFromXA",
         [&](const std::string& p) {
             ID3DXMesh* m = nullptr;
             HRESULT hr = D3DXLoadMeshFromXA(p.c_str(), D3DXMESH_MANAGED, device, nullptr, nullptr, nullptr, nullptr, &m);
             release(m);
             return hr;
         }},
        {"LoadMeshFromXW",
         [&](const std::string& p) {
             ID3DXMesh* m = nullptr;
             HRESULT hr =
                 D3DXLoadMeshFromXW(Wide(p).c_str(), D3DXMESH_MANAGED, device, nullptr, nullptr, nullptr, nullptr, &m);
             release(m);
             return hr;
         }},
    };

    const std::string folder = TempPath("folder.dat");
    const std::string fifo = TempPath("fifo.dat");
    const std::string locked = TempPath("locked.dat");
    const std::string garbage = TempPath("garbage.dat");
    // mkdir and mkfifo fail when the name already exists, so the removal at the end of the test
    // matters to a later run that gets the same names.
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);  // never opened: it would wait for a writer
    // The temporary stream closes at the end of the statement, so the text is written out before
    // chmod takes the permissions away.
    std::ofstream(locked) << "xof 0303txt 0032\n";
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    std::ofstream(garbage) << "neither an image nor a model";
    const bool superuser = geteuid() == 0;  // reads the locked file anyway

    struct Case {
        const char* what;
        std::string path;
        HRESULT expected;
        const char* reason;
    };
    // HRESULT_FROM_WIN32 puts the Win32 code in the low word of 0x80070000: file not found (2) is
    // 0x80070002 and access denied (5) is 0x80070005. The corrupt file opens normally and fails at
    // decoding, so its row has another kind of result and an empty reason: just the prefix and the
    // path are required.
    const Case cases[] = {
        {"missing", TempPath("absent.dat"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "not found"},
        {"folder", folder, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "is a folder"},
        {"fifo", fifo, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "is not a regular file"},
        {"unreadable", locked, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "cannot be opened"},
        {"corrupt", garbage, D3DXERR_INVALIDDATA, ""},
    };
    for (const Case& c : cases) {
        if (c.path == locked && superuser) continue;
        for (const auto& [name, load] : loaders) {
            // gtest allows one stderr capture at a time, so it is closed right after the load,
            // before the next one begins.
            testing::internal::CaptureStderr();
            const HRESULT hr = load(c.path);
            const std::string output = testing::internal::GetCapturedStderr();
            // EXPECT rather than ASSERT: one bad pair does not hide the others, and the cleanup
            // below still runs.
            EXPECT_EQ(hr, c.expected) << name << " on a " << c.what << " path";
            EXPECT_NE(output.find("D3DX: " + c.path + ": " + c.reason), std::string::npos)
                << name << " on a " << c.what << " path wrote: " << output;
        }
    }
    if (superuser) std::printf("the unreadable-file row is skipped: the superuser reads any file\n");

    // A folder needs rmdir; unlink works on the locked file because removal depends on the
    // permissions of the folder around it, not on the file's own.
    rmdir(folder.c_str());
    unlink(fifo.c_str());
    unlink(locked.c_str());
    unlink(garbage.c_str());
    surface->Release();
}

}  // namespace
