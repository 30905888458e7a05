// Names of result codes and the trace line of the DirectX error library.
#include <d3dx9.h>
#include <dxerr9.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how result codes are turned into text. The first test walks a table of codes with the
// names the library must return for them, and codes it has no name for must come back as
// "Unknown". The second captures stderr around two trace calls, then compares the returned codes
// and the whole captured text.
TEST(DXErr, NamesEveryKindOfCodeThePlatformReturns)
{
    const struct {
        HRESULT hr;
        const char* name;
    } cases[] = {
        {S_OK, "S_OK"},
        {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
        {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
        {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
        {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
        {D3DXERR_INVALIDDATA, "D3DXERR_INVALIDDATA"},
        {E_FAIL, "E_FAIL"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},  // also HRESULT_FROM_WIN32(ERROR_OUTOFMEMORY)
        {E_INVALIDARG, "E_INVALIDARG"},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "ERROR_FILE_NOT_FOUND"},
        {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "ERROR_PATH_NOT_FOUND"},
        {static_cast<HRESULT>(0x82000001), "Unknown"},  // a program's own code
        {static_cast<HRESULT>(0x80041234), "Unknown"},
    };
    for (const auto& c : cases) EXPECT_STREQ(DXGetErrorString9A(c.hr), c.name) << std::hex << c.hr;
    EXPECT_STRNE(DXGetErrorDescription9A(D3DERR_INVALIDCALL), "Unknown");
}

TEST(DXErr, TraceWritesOneLineAndReturnsTheCode)
{
    // Capturing has to start before the first trace call, and the text is taken before the checks
    // so that it holds just the two lines.
    testing::internal::CaptureStderr();
    HRESULT hr = DXTraceA("demo\\main.cpp", 42, D3DERR_INVALIDCALL, "CreateDevice failed", FALSE);
    HRESULT unknown = DXTraceA("a.cpp", 7, static_cast<HRESULT>(0x82000003), "x", FALSE);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(hr, D3DERR_INVALIDCALL);
    EXPECT_EQ(unknown, static_cast<HRESULT>(0x82000003));
    // Comparing the full string fixes the order, the lower-case eight-digit hex and the newline
    // that ends a trace.
    EXPECT_EQ(out,
              "demo\\main.cpp(42): CreateDevice failed (hr=D3DERR_INVALIDCALL (0x8876086c))\n"
              "a.cpp(7): x (hr=Unknown (0x82000003))\n");
}

}  // namespace
