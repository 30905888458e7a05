// CDemoApp: the demo scene on the application shell. A saucer loaded from "ufo.x" circles
// a vertical axis in front of a background loaded from "map.x". Each frame the background
// goes into a 512x512 render target (the composite target), which is copied onto the back
// buffer; the saucer is drawn through the two passes of technique "TShader" of "hlsl.fx",
// pass 0 into a second 512x512 target (the intermediate target) and pass 1, which reads
// pass 0's image as "SrcMap" and this and the previous frame's world-view matrices, back
// into the composite target over the background's depth, so that it can draw a motion
// trail. The composite is blended onto the back buffer, and two previews of the targets
// and three text lines go on top. The arrow keys turn the scene; 'Z' and 'X' move the eye.
//
// Device resources follow the shell's hooks: meshes, effect and glyph texture from
// OnCreateDeviceObjects to OnDestroyDeviceObjects; the two targets with their depth
// surfaces, the device meshes and the font's buffers from OnResetDeviceObjects to
// OnLostDeviceObjects. The angles, the eye distance and lastWorldView survive resets.
#pragma once

#include <cstdint>

#include "app/render_app.h"
#include "d3dx9.h"
#include "mesh/model_mesh.h"
#include "text/glyph_font.h"

// Keys sampled once per frame: 1 while the key is down and the application is active.
struct KeyState {
    std::uint32_t up;       // VK_UP: angleX grows
    std::uint32_t down;     // VK_DOWN: angleX shrinks
    std::uint32_t left;     // VK_LEFT: angleY grows
    std::uint32_t right;    // VK_RIGHT: angleY shrinks
    std::uint32_t zoomOut;  // 'Z': distance grows
    std::uint32_t zoomIn;   // 'X': distance shrinks
};

// One corner of a screen quad: pre-transformed position and one texture coordinate.
struct ScreenQuadVertex {
    float x, y, z, rhw;
    float u, v;
};
static_assert(sizeof(ScreenQuadVertex) == 24);

inline constexpr DWORD kScreenQuadFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;  // 0x104
inline constexpr UINT kTargetSize = 512;                              // both render targets, whatever the back buffer
inline constexpr float kPreviewSize = 128.0f;
inline constexpr char kOverlayHintLine[] = "Press 'F2' to configure display";

// Zeroes the material, then sets its diffuse and ambient colour to (r, g, b, a).
void FillMaterial(D3DMATERIAL9& material, float r, float g, float b, float a);

class CDemoApp : public CRenderApp {
public:
    CDemoApp();
    ~CDemoApp() override;

    // The shell's hooks, in slot order (public so that tests can drive them one by one).
    HRESULT OnValidateDevice(const D3DCAPS9* caps, DWORD behaviorFlags, D3DFORMAT backBufferFormat) override;
    HRESULT OnInitScene() override;
    HRESULT OnCreateDeviceObjects() override;
    HRESULT OnResetDeviceObjects() override;
    HRESULT OnUpdateFrame() override;
    HRESULT OnRender() override;
    HRESULT OnLostDeviceObjects() override;
    HRESULT OnDestroyDeviceObjects() override;
    HRESULT OnShutdown() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Samples the six keys into `keys`, in the order of KeyState.
    void ReadKeys();
    // The hint, the device line and the frame-rate line, bottom to top in yellow.
    void DrawOverlay();

    CModelMesh* modelMesh;       // owned; "ufo.x", drawn by the effect passes
    CModelMesh* backgroundMesh;  // owned; "map.x", drawn with fixed-function state
    IDirect3DSurface9* compositeDepth;
    IDirect3DTexture9* compositeTexture;  // the background, then pass 1; blended onto the back buffer
    IDirect3DSurface9* compositeSurface;  // level 0 of compositeTexture
    IDirect3DSurface9* intermediateDepth;
    IDirect3DTexture9* intermediateTexture;  // pass 0's output, read by pass 1 as "SrcMap"
    IDirect3DSurface9* intermediateSurface;  // level 0 of intermediateTexture
    ID3DXEffect* effect;                     // owned; compiled from "hlsl.fx"
    D3DXHANDLE techniqueHandle;              // "TShader"
    D3DXHANDLE wvHandle;                     // "mWV"
    D3DXHANDLE vpHandle;                     // "mVP"
    D3DXHANDLE lastWvHandle;                 // "mLastWV"
    D3DXHANDLE lightDirHandle;               // "vLightDir"
    D3DXHANDLE eyePosHandle;                 // "vEyePos"
    D3DXHANDLE colHandle;                    // "vCol"
    D3DXHANDLE srcMapHandle;                 // "SrcMap"
    D3DXMATRIX world;                        // rotation of the whole scene
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXMATRIX lastWorldView;  // the model's world-view matrix of the previous frame
    BOOL showLoadingText;      // HandleMessage paints the loading text while true
    CGlyphFont* font;          // owned; the overlay font
    KeyState keys;
    float angleX;    // rotation about the X axis, radians
    float angleY;    // rotation about the Y axis, radians
    float distance;  // the eye is at (0, 0, -distance); not limited, so it may pass the origin
    // No frame has set lastWorldView yet: the first frame passes its own world-view matrix
    // as the previous one, so it draws no trail.
    bool lastWorldViewSet;
};
