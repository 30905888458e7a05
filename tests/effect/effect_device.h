// A window and a reference device for the tests that run effects, with helpers to make
// render targets and read their pixels.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "d3dx9.h"
#include "golden.h"
#include "test_device.h"
#include "windows.h"

namespace effecttest {

class EffectDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An effect from source text; fails the test (with the messages) when it does not compile.
    ID3DXEffect* Compile(const std::string& text);
    // A size x size A8R8G8B8 render-target texture and its level 0 surface.
    void MakeTarget(UINT size, IDirect3DTexture9** texture, IDirect3DSurface9** surface);
    testsupport::Image Read(IDirect3DSurface9* target);
    // A quad over the whole target in clip space (x, y, z) with texture coordinates.
    void DrawQuad();
    // Runs every pass of `technique` into a size x size target cleared to black, drawing
    // with `draw` (DrawQuad when empty) in each pass, and reads the target back.
    testsupport::Image DrawTechnique(ID3DXEffect* effect, D3DXHANDLE technique, UINT size = 8,
                                     const std::function<void()>& draw = {});

    testsupport::TestWindow testWindow{200, 200};
    HWND window = testWindow.hwnd();
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};

}  // namespace effecttest
