// cube: a spinning, textured, lit cube drawn through the fixed-function pipeline.
//
// Written only against d3d9.h and windows.h, as any Direct3D 9 program is: it opens a
// window, makes its texture in code and spins the cube by the clock until the window is
// closed (Esc closes it). A lost device is waited for and reset.
#include <cmath>
#include <cstring>

#include "d3d9.h"
#include "windows.h"

namespace {

// Members follow the order the FVF code prescribes, and sizeof(Vertex), 32 bytes, is the stream
// stride: a new member needs a matching flag.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kVertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

constexpr int kClientWidth = 320;
constexpr int kClientHeight = 240;
constexpr float kPi = 3.14159265f;

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// With row vectors the product applies a first, then b.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// With row vectors a positive angle turns +y toward +z: at 90 degrees (0, 1, 0) becomes (0, 0, 1).
D3DMATRIX RotationX(float angle)
{
    D3DMATRIX m = Identity();
    m._22 = std::cos(angle);
    m._23 = std::sin(angle);
    m._32 = -std::sin(angle);
    m._33 = std::cos(angle);
    return m;
}

D3DMATRIX RotationY(float angle)
{
    D3DMATRIX m = Identity();
    m._11 = std::cos(angle);
    m._13 = -std::sin(angle);
    m._31 = std::sin(angle);
    m._33 = std::cos(angle);
    return m;
}

// Left-handed perspective projection (row vectors).
D3DMATRIX PerspectiveFov(float fovY, float aspect, float zn, float zf)
{
    // At 45 degrees and 320 by 240, h is about 2.414 and w 1.811. With planes 1 and 100, view
    // depth 1 maps to 0 and 100 to 1 after the divide by w, which _34 sets to the view depth.
    const float h = 1.0f / std::tan(fovY / 2), w = h / aspect;
    D3DMATRIX m{};
    m._11 = w;
    m._22 = h;
    m._33 = zf / (zf - zn);
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

// The eye on the -z axis looking at the origin.
D3DMATRIX ViewFromDistance(float distance)
{
    // Moves the world, not the eye: at distance 5 the cube's centre lands at view z = 5.
    D3DMATRIX m = Identity();
    m._43 = distance;
    return m;
}

// Owns one reference to each Direct3D object; null marks what was not created, so Release also
// works after a partial start.
struct App {
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    // A back buffer size passed as zero is replaced here by the actual one in CreateDevice and
    // Reset; SetStates reads it.
    D3DPRESENT_PARAMETERS pp{};
    DWORD startTime = 0;
};

App app;

HRESULT CreateTexture()
{
    // Zero levels asks for the full mip chain, 64 down to 1. The managed pool lets the texture
    // outlive a Reset.
    HRESULT hr = app.device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &app.texture, nullptr);
    if (FAILED(hr)) return hr;
    for (DWORD level = 0; level < app.texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc;
        app.texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked;
        hr = app.texture->LockRect(level, &locked, nullptr, 0);
        if (FAILED(hr)) return hr;
        // Eight cells across each level down to width 8, and never a cell of 0, which is a divisor
        // below. The frame is half a cell: 4 texels at 64, none from width 8 down, where cell / 2
        // is 0.
        const UINT cell = desc.Width >= 8 ? desc.Width / 8 : 1;
        for (UINT y = 0; y < desc.Height; ++y) {
            // Pitch is in bytes and can exceed the visible row, hence the byte pointer.
            auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < desc.Width; ++x) {
                // An orange and cream checkerboard with a darker frame around each face.
                const bool odd = ((x / cell) + (y / cell)) & 1;
                const bool frame = x < cell / 2 || y < cell / 2 || x >= desc.Width - cell / 2 || y >= desc.Height - cell / 2;
                row[x] = frame ? D3DCOLOR_XRGB(60, 40, 120) : odd ? D3DCOLOR_XRGB(240, 140, 40) : D3DCOLOR_XRGB(250, 235, 200);
            }
        }
        app.texture->UnlockRect(level);
    }
    return D3D_OK;
}

// Faces meeting at a corner need different normals there, so each has its own four vertices: 24,
// not 8.
HRESULT CreateGeometry()
{
    // Six faces of four vertices: the face's normal n, and axes s and t across it.
    static const float faces[6][3][3] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    HRESULT hr = app.device->CreateVertexBuffer(24 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kVertexFvf, D3DPOOL_MANAGED,
                                                &app.vertices, nullptr);
    if (FAILED(hr)) return hr;
    hr = app.device->CreateIndexBuffer(36 * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                       &app.indices, nullptr);
    if (FAILED(hr)) return hr;
    Vertex* v = nullptr;
    WORD* i = nullptr;
    if (FAILED(hr = app.vertices->Lock(0, 0, reinterpret_cast<void**>(&v), 0))) return hr;
    if (FAILED(hr = app.indices->Lock(0, 0, reinterpret_cast<void**>(&i), 0))) return hr;
    static const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (int f = 0; f < 6; ++f) {
        const float* n = faces[f][0];
        const float* s = faces[f][1];
        const float* t = faces[f][2];
        for (int c = 0; c < 4; ++c) {
            Vertex& out = v[f * 4 + c];
            const float a = corners[c][0], b = corners[c][1];
            // n puts the face one unit out, and a and b move along s and t: face 0, corner 0 gives
            // (-1, 1, -1) with texture coordinates (0, 0).
            out.x = n[0] + a * s[0] + b * t[0];
            out.y = n[1] + a * s[1] + b * t[1];
            out.z = n[2] + a * s[2] + b * t[2];
            out.nx = n[0];
            out.ny = n[1];
            out.nz = n[2];
            out.u = (a + 1) / 2;
            out.v = (1 - b) / 2;
        }
        const WORD base = WORD(f * 4);
        // Both triangles run clockwise seen from outside, the side default culling keeps. Face 2
        // has base 8: 8, 9, 10, 8, 10, 11.
        const WORD quad[6] = {base, WORD(base + 1), WORD(base + 2), base, WORD(base + 2), WORD(base + 3)};
        std::memcpy(i + f * 6, quad, sizeof quad);
    }
    app.indices->Unlock();
    app.vertices->Unlock();
    return D3D_OK;
}

// States are lost with a Reset: set them after creation and after every reset.
void SetStates()
{
    IDirect3DDevice9* d = app.device;
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(40, 40, 48));
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    D3DMATERIAL9 material{};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    d->SetMaterial(&material);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 0.95f, 0.9f, 1.0f};
    light.Direction = {0.4f, -0.6f, 0.7f};
    d->SetLight(0, &light);
    d->LightEnable(0, TRUE);
    d->SetTexture(0, app.texture);
    // The texel is multiplied by the lit vertex colour; the material is white, so the light alone
    // tints it.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    d->SetFVF(kVertexFvf);
    d->SetStreamSource(0, app.vertices, 0, sizeof(Vertex));
    d->SetIndices(app.indices);
    const D3DMATRIX view = ViewFromDistance(5.0f);
    // Needs the back buffer size that device creation or Reset has just filled in.
    const D3DMATRIX projection =
        PerspectiveFov(kPi / 4, float(app.pp.BackBufferWidth) / float(app.pp.BackBufferHeight), 1.0f, 100.0f);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &projection);
}

// The texture and both buffers are in the managed pool, so none has to be released before Reset.
// On failure the states stay unset and Render can try again on a later frame.
bool ResetDevice()
{
    app.pp.BackBufferWidth = 0;  // take the window's client size
    app.pp.BackBufferHeight = 0;
    if (FAILED(app.device->Reset(&app.pp))) return false;
    SetStates();
    return true;
}

void Render()
{
    HRESULT hr = app.device->TestCooperativeLevel();
    if (hr == D3DERR_DEVICELOST) {
        // The message loop calls Render whenever the queue is empty, so without the pause a lost
        // device would keep a core busy.
        Sleep(20);
        return;
    }
    if (hr == D3DERR_DEVICENOTRESET && !ResetDevice()) return;

    // The unsigned subtraction comes first and survives the timer's wrap: from 0xFFFFFF00 to 0x100
    // is 512 ms.
    const float seconds = float(timeGetTime() - app.startTime) / 1000.0f;
    const D3DMATRIX world = Multiply(RotationY(seconds * 1.1f + 0.6f), RotationX(seconds * 0.7f + 0.4f));
    app.device->SetTransform(D3DTS_WORLD, &world);
    app.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(20, 30, 60), 1.0f, 0);
    if (SUCCEEDED(app.device->BeginScene())) {
        app.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 24, 0, 12);
        app.device->EndScene();
    }
    // A device lost here is noticed by the next frame's TestCooperativeLevel.
    app.device->Present(nullptr, nullptr, nullptr, nullptr);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SIZE:
        // ShowWindow can send WM_SIZE before the device exists, and a minimized window has no
        // client area to size the buffers from.
        if (app.device && wParam != SIZE_MINIMIZED) ResetDevice();
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

void Release()
{
    // The resources go before the device so that its final count can reach zero. Clearing app
    // afterwards makes a second call do nothing.
    if (app.indices) app.indices->Release();
    if (app.vertices) app.vertices->Release();
    if (app.texture) app.texture->Release();
    if (app.device && app.device->Release() != 0) OutputDebugStringA("cube: the device is still referenced\n");
    if (app.d3d) app.d3d->Release();
    app = App{};
}

int Fail(const char* what)
{
    // The box needs app.window, which Release clears.
    MessageBoxA(app.window, what, "cube", MB_OK | MB_ICONERROR);
    Release();
    return 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "Cube Window";
    if (!RegisterClassA(&wc)) return 1;
    // The rectangle grows outward by the border, so its left and top become negative and the
    // window size is a difference.
    RECT r = {0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    app.window = CreateWindowExA(0, wc.lpszClassName, "cube", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                 r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (!app.window) return 1;
    ShowWindow(app.window, show);

    app.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!app.d3d) return Fail("Direct3D 9 is not available.");
    app.pp.Windowed = TRUE;
    app.pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    app.pp.BackBufferFormat = D3DFMT_UNKNOWN;
    app.pp.EnableAutoDepthStencil = TRUE;
    app.pp.AutoDepthStencilFormat = D3DFMT_D16;
    app.pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    app.pp.hDeviceWindow = app.window;
    // The zero back buffer size left in app.pp takes the client area.
    if (FAILED(app.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, app.window,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &app.pp, &app.device)))
        return Fail("The Direct3D device could not be created.");
    if (FAILED(CreateTexture()) || FAILED(CreateGeometry())) return Fail("The cube's resources could not be created.");
    SetStates();
    app.startTime = timeGetTime();

    MSG msg{};
    // Messages go first and frames fill the gaps. WM_QUIT ends the loop with the exit code in
    // wParam.
    while (msg.message != WM_QUIT) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else {
            Render();
        }
    }
    Release();
    return int(msg.wParam);
}
