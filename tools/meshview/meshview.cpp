// meshview <file.x>: shows an .x model with its materials and textures, turning.
//
// A client of the platform's public API only (windows.h, d3d9.h, d3dx9.h). Textures are
// looked up beside the model file. The model is framed by its bounding sphere and lit by
// one directional light; it turns about the vertical axis at one radian per second of
// the clock (so --fixed-step makes the frames reproducible). Esc closes the window.
#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <dxerr9.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kClientWidth = 320;
constexpr int kClientHeight = 240;

// State that the functions below share through the single instance viewer. The interface pointers
// are owned references, given back in Release. The defaults stand for a model not yet measured:
// centre at the origin, radius 1.
struct Viewer {
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ID3DXMesh* mesh = nullptr;
    // materials and textures run in parallel: entry i of both belongs to mesh subset i, and a null
    // texture keeps the place of one that is absent.
    std::vector<D3DMATERIAL9> materials;
    std::vector<IDirect3DTexture9*> textures;
    D3DPRESENT_PARAMETERS pp{};
    D3DXVECTOR3 center{0, 0, 0};
    float radius = 1.0f;
    DWORD startTime = 0;
};

Viewer viewer;

// The separator stays on the result so that a file name can be appended directly: "models/box.x"
// gives "models/". A bare "box.x" gives an empty string, which leaves the lookup to the current
// directory.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The bounding sphere's centre (of the box around the vertices) and radius.
void MeasureMesh()
{
    void* data = nullptr;
    // If the lock fails, the default centre and radius stay in force.
    if (FAILED(viewer.mesh->LockVertexBuffer(D3DLOCK_READONLY, &data))) return;
    const DWORD stride = viewer.mesh->GetNumBytesPerVertex(), n = viewer.mesh->GetNumVertices();
    // The box starts inside out, so the first vertex replaces both corners. With no vertices lo +
    // hi is still zero, which puts the centre at the origin.
    D3DXVECTOR3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (DWORD v = 0; v < n; ++v) {
        // The position is read as the first three floats of the vertex; the stride steps over
        // whatever else it holds.
        const D3DXVECTOR3 p(reinterpret_cast<const float*>(static_cast<const BYTE*>(data) + v * stride));
        D3DXVec3Minimize(&lo, &lo, &p);
        D3DXVec3Maximize(&hi, &hi, &p);
    }
    viewer.center = (lo + hi) * 0.5f;
    float r2 = 0;
    for (DWORD v = 0; v < n; ++v) {
        const D3DXVECTOR3 d =
            D3DXVECTOR3(reinterpret_cast<const float*>(static_cast<const BYTE*>(data) + v * stride)) - viewer.center;
        r2 = std::fmax(r2, D3DXVec3LengthSq(&d));
    }
    viewer.mesh->UnlockVertexBuffer();
    // SetStates scales the eye distance and the clip planes by the radius, so zero would collapse
    // the view; a mesh of one point gets 1 instead. A cube with corners at -1 and 1 gives r2 = 3
    // and a radius of about 1.73.
    viewer.radius = r2 > 0 ? std::sqrt(r2) : 1.0f;
}

HRESULT LoadModel(const std::string& path)
{
    ID3DXBuffer* adjacency = nullptr;
    ID3DXBuffer* materialBuffer = nullptr;
    DWORD count = 0;
    // The managed pool keeps the mesh across a device Reset, so Render can recover a lost device
    // without loading the model again.
    HRESULT hr = D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, viewer.device, &adjacency, &materialBuffer, nullptr,
                                    &count, &viewer.mesh);
    if (FAILED(hr)) return hr;
    // Sorting by attribute puts the faces of one material together for DrawSubset. Compacting
    // drops unused vertices, and by running before MeasureMesh it keeps them out of the bounding
    // sphere.
    viewer.mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                 static_cast<const DWORD*>(adjacency->GetBufferPointer()), nullptr, nullptr, nullptr);
    adjacency->Release();
    const std::string folder = FolderOf(path);
    const auto* mats = materialBuffer ? static_cast<const D3DXMATERIAL*>(materialBuffer->GetBufferPointer()) : nullptr;
    for (DWORD i = 0; i < count; ++i) {
        D3DMATERIAL9 m = mats[i].MatD3D;
        m.Ambient = m.Diffuse;  // the file has no ambient colour; let the ambient light show the surface
        viewer.materials.push_back(m);
        IDirect3DTexture9* texture = nullptr;
        if (mats[i].pTextureFilename && *mats[i].pTextureFilename) {
            if (FAILED(D3DXCreateTextureFromFileA(viewer.device, (folder + mats[i].pTextureFilename).c_str(), &texture)))
                texture = nullptr;  // drawn untextured
        }
        // Pushed even when null, so that the index stays in step with materials.
        viewer.textures.push_back(texture);
    }
    // mats and the texture names it refers to lie inside this buffer, so it can be released only
    // after the loop.
    if (materialBuffer) materialBuffer->Release();
    if (count == 0) {  // one grey material for a model without any
        D3DMATERIAL9 m{};
        m.Diffuse = m.Ambient = {0.8f, 0.8f, 0.8f, 1.0f};
        viewer.materials.push_back(m);
        viewer.textures.push_back(nullptr);
    }
    MeasureMesh();
    return S_OK;
}

// Needs the centre and radius set by LoadModel. A Reset returns the device to its default states,
// so Render calls this again after each successful one.
void SetStates()
{
    IDirect3DDevice9* d = viewer.device;
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(60, 60, 70));
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Direction = {0.3f, -0.5f, 0.8f};
    d->SetLight(0, &light);
    d->LightEnable(0, TRUE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    // The eye sits about 2.72 radii from the centre (0.8 up, 2.6 back), where a 45-degree view
    // just takes in the whole sphere. The sphere then spans depths of about 1.72 to 3.72 radii,
    // between the clip planes at 0.1 and 10.
    D3DXVECTOR3 eye(viewer.center.x, viewer.center.y + viewer.radius * 0.8f, viewer.center.z - viewer.radius * 2.6f);
    D3DXVECTOR3 up(0, 1, 0);
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &viewer.center, &up);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4,
                               float(viewer.pp.BackBufferWidth) / float(viewer.pp.BackBufferHeight),
                               viewer.radius * 0.1f, viewer.radius * 10.0f);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &projection);
}

void Render()
{
    HRESULT hr = viewer.device->TestCooperativeLevel();
    if (hr == D3DERR_DEVICELOST) {
        // The device cannot be reset yet; the pause keeps the main loop from spinning until a
        // later call finds it ready.
        Sleep(20);
        return;
    }
    if (hr == D3DERR_DEVICENOTRESET) {
        // Nothing has to be released first, because the mesh and textures are in the managed pool.
        // After a failure the next frame tries again.
        if (FAILED(viewer.device->Reset(&viewer.pp))) return;
        SetStates();
    }
    // The unsigned subtraction gives the right elapsed time even across a wrap of timeGetTime.
    const float seconds = float(timeGetTime() - viewer.startTime) / 1000.0f;
    D3DXMATRIX toOrigin, turn, back, world;
    D3DXMatrixTranslation(&toOrigin, -viewer.center.x, -viewer.center.y, -viewer.center.z);
    D3DXMatrixRotationY(&turn, seconds);
    D3DXMatrixTranslation(&back, viewer.center.x, viewer.center.y, viewer.center.z);
    // Vectors are rows here, so the product applies from left to right: centre to the origin,
    // turn, and back. With the turn alone, a model lying off the origin would swing around it.
    world = toOrigin * turn * back;
    viewer.device->SetTransform(D3DTS_WORLD, &world);
    viewer.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(24, 28, 40), 1.0f, 0);
    if (SUCCEEDED(viewer.device->BeginScene())) {
        for (DWORD i = 0; i < viewer.materials.size(); ++i) {
            viewer.device->SetMaterial(&viewer.materials[i]);
            viewer.device->SetTexture(0, viewer.textures[i]);
            viewer.mesh->DrawSubset(i);
        }
        viewer.device->EndScene();
    }
    viewer.device->Present(nullptr, nullptr, nullptr, nullptr);
}

// Esc only posts WM_CLOSE. The default handling then destroys the window, WM_DESTROY posts the
// quit message, and the main loop ends and releases the device.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// Textures and mesh go before the device because they hold references to it; a count left above
// zero is reported to the debugger. The null checks let it run after a partial start, and blanking
// viewer makes a second call harmless.
void Release()
{
    for (IDirect3DTexture9* t : viewer.textures)
        if (t) t->Release();
    if (viewer.mesh) viewer.mesh->Release();
    if (viewer.device && viewer.device->Release() != 0) OutputDebugStringA("meshview: the device is still referenced\n");
    if (viewer.d3d) viewer.d3d->Release();
    viewer = Viewer{};
}

int Fail(const std::string& what, HRESULT hr)
{
    DXTraceA(__FILE__, __LINE__, hr, what.c_str(), FALSE);
    MessageBoxA(viewer.window, what.c_str(), "meshview", MB_OK | MB_ICONERROR);
    Release();
    return 1;
}

// The command line's one argument, without surrounding quotes.
std::string ModelPath(const char* commandLine)
{
    std::string s = commandLine ? commandLine : "";
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
    // Both quotes must be there, and the length test stops a lone quote from counting as both
    // ends: "my box.x" in quotes loses them, a single quote mark stays as it is.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return s;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    const std::string path = ModelPath(commandLine);
    if (path.empty()) {
        MessageBoxA(nullptr, "usage: meshview <file.x>", "meshview", MB_OK);
        return 2;
    }
    WNDCLASSA wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "Meshview Window";
    if (!RegisterClassA(&wc)) return 1;
    RECT r = {0, 0, kClientWidth, kClientHeight};
    // Grows the rectangle by the frame and caption, so that the client area, not the window,
    // measures 320 by 240.
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    viewer.window = CreateWindowExA(0, wc.lpszClassName, ("meshview - " + path).c_str(), WS_OVERLAPPEDWINDOW,
                                    CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                    instance, nullptr);
    if (!viewer.window) return 1;
    ShowWindow(viewer.window, show);

    viewer.d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!viewer.d3d) return Fail("Direct3D 9 is not available.", E_FAIL);
    viewer.pp.Windowed = TRUE;
    viewer.pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    viewer.pp.BackBufferFormat = D3DFMT_UNKNOWN;
    viewer.pp.EnableAutoDepthStencil = TRUE;
    viewer.pp.AutoDepthStencilFormat = D3DFMT_D16;
    viewer.pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    viewer.pp.hDeviceWindow = viewer.window;
    // The back buffer size is still zero, so CreateDevice takes it from the window's client area
    // and writes it into viewer.pp, where SetStates reads the aspect ratio and Reset finds it
    // later.
    HRESULT hr = viewer.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, viewer.window,
                                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &viewer.pp, &viewer.device);
    if (FAILED(hr)) return Fail("The Direct3D device could not be created.", hr);
    if (FAILED(hr = LoadModel(path))) return Fail("Could not load " + path + ".", hr);
    SetStates();
    // Taken after loading, so the turn starts from angle zero however long the load took.
    viewer.startTime = timeGetTime();

    MSG msg{};
    // Waiting messages are handled before the next frame is drawn. PeekMessageA hands over WM_QUIT
    // like the others, and msg keeps it for this test and for the exit code.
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
