// spot_cube.cpp : an indexed cube on a floor under a spot light. Written with the W
// functions called by name from wWinMain; "angle N" on the command line turns the cube
// by N degrees.

#include <windows.h>
#include <shellapi.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <stdlib.h>

// Draws a tilted cube and a floor under one spot light with the fixed-function pipeline. wWinMain
// reads the angle, creates the window and device, then calls InitGeometry and SetupLight once;
// after that Render runs whenever the message queue is empty. Both shapes share one vertex buffer
// and one index buffer, the cube first, and Render picks a shape by its index range. The exit code
// is 0 only when the window title read back unchanged and the angle was 30; a failed start gives 1
// and other completed runs give 4.
struct CUSTOMVERTEX {
    FLOAT x, y, z;
    FLOAT nx, ny, nz;
};
#define D3DFVF_CUSTOMVERTEX (D3DFVF_XYZ | D3DFVF_NORMAL)

static LPDIRECT3D9 g_pD3D;
static LPDIRECT3DDEVICE9 g_pDevice;
static LPDIRECT3DVERTEXBUFFER9 g_pVB;
static LPDIRECT3DINDEXBUFFER9 g_pIB;
static float g_fAngle = 0.0f;

// 6 faces of 4 vertices each (a normal per face) and a floor of 16 x 16 quads, so that
// the spot's per-vertex lighting has vertices to land on.
#define FLOOR_N 16
#define CUBE_VERTICES 24
// 17 x 17 = 289 points bound the 16 x 16 quads. With the cube's 24 that makes 313 vertices, well
// inside the range of 16-bit indices.
#define FLOOR_VERTICES ((FLOOR_N + 1) * (FLOOR_N + 1))
#define CUBE_INDICES 36
#define FLOOR_INDICES (FLOOR_N * FLOOR_N * 6)

static HRESULT InitGeometry()
{
    static const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    if (FAILED(g_pDevice->CreateVertexBuffer((CUBE_VERTICES + FLOOR_VERTICES) * sizeof(CUSTOMVERTEX), 0,
                                             D3DFVF_CUSTOMVERTEX, D3DPOOL_MANAGED, &g_pVB, NULL)))
        return E_FAIL;
    CUSTOMVERTEX* v;
    if (FAILED(g_pVB->Lock(0, 0, (void**)&v, 0))) return E_FAIL;
    for (int f = 0; f < 6; ++f) {
        // Two axes across the face, chosen so that (u x w) is the face's normal.
        D3DXVECTOR3 normal(n[f][0], n[f][1], n[f][2]);
        // The top and bottom faces need another up axis, since a cross product with a parallel
        // vector would be zero.
        D3DXVECTOR3 up = fabsf(normal.y) > 0.5f ? D3DXVECTOR3(0, 0, 1) : D3DXVECTOR3(0, 1, 0);
        D3DXVECTOR3 side;
        D3DXVec3Cross(&side, &up, &normal);
        for (int k = 0; k < 4; ++k) {
            // Bit 0 of k picks the side and bit 1 the height. For the first face, normal (0, 0,
            // -1), side is (-1, 0, 0), so k = 0 gives (1, 1, -1) and k = 3 gives (-1, -1, -1).
            float su = (k & 1) ? 1.0f : -1.0f, sv = (k & 2) ? -1.0f : 1.0f;
            D3DXVECTOR3 p = normal + side * su + up * sv;
            v[f * 4 + k] = {p.x, p.y, p.z, normal.x, normal.y, normal.z};
        }
    }
    // The floor follows the cube's vertices in rows of 17 along x, at y = -1: number 24 is (-8,
    // -1, -8) and the last, 312, is (8, -1, 8).
    for (int z = 0; z <= FLOOR_N; ++z)
        for (int x = 0; x <= FLOOR_N; ++x)
            v[CUBE_VERTICES + z * (FLOOR_N + 1) + x] = {-8.0f + x, -1.0f, -8.0f + z, 0, 1, 0};
    g_pVB->Unlock();

    if (FAILED(g_pDevice->CreateIndexBuffer((CUBE_INDICES + FLOOR_INDICES) * sizeof(WORD), 0, D3DFMT_INDEX16,
                                            D3DPOOL_MANAGED, &g_pIB, NULL)))
        return E_FAIL;
    WORD* i;
    if (FAILED(g_pIB->Lock(0, 0, (void**)&i, 0))) return E_FAIL;
    for (int f = 0; f < 6; ++f) {
        WORD b = (WORD)(f * 4);
        // This order is clockwise seen from outside, which the default culling keeps. The face
        // with b = 8 gets 8, 10, 9, 9, 10, 11.
        WORD quad[6] = {b, (WORD)(b + 2), (WORD)(b + 1), (WORD)(b + 1), (WORD)(b + 2), (WORD)(b + 3)};
        memcpy(i + f * 6, quad, sizeof(quad));
    }
    WORD* fi = i + CUBE_INDICES;
    for (int z = 0; z < FLOOR_N; ++z)
        for (int x = 0; x < FLOOR_N; ++x) {
            // The indices count from the start of the shared buffer, so the draw needs no base
            // vertex. The first quad has a = 24, b = 25, c = 41 and d = 42, giving 24, 41, 25, 25,
            // 41, 42.
            WORD a = (WORD)(CUBE_VERTICES + z * (FLOOR_N + 1) + x), b = (WORD)(a + 1);
            WORD c = (WORD)(a + FLOOR_N + 1), d = (WORD)(c + 1);
            WORD quad[6] = {a, c, b, b, c, d};
            memcpy(fi, quad, sizeof(quad));
            fi += 6;
        }
    g_pIB->Unlock();
    return S_OK;
}

static void SetupLight()
{
    D3DLIGHT9 light;
    ZeroMemory(&light, sizeof(light));
    light.Type = D3DLIGHT_SPOT;
    light.Diffuse.r = 1.0f;
    light.Diffuse.g = 0.95f;
    light.Diffuse.b = 0.8f;
    light.Position = D3DXVECTOR3(-3.0f, 6.0f, -4.0f);
    // The direction is the position negated, so the light points at the origin, about 7.8 units
    // away.
    D3DXVECTOR3 dir(3.0f, -6.0f, 4.0f);
    D3DXVec3Normalize((D3DXVECTOR3*)&light.Direction, &dir);
    light.Range = 30.0f;
    // The other two factors are zero, so brightness doesn't fall with distance; with all three at
    // zero the divisor would be zero.
    light.Attenuation0 = 1.0f;
    // Both are full cone angles: full light within 10 degrees of the axis, fading to none at 20.
    light.Theta = D3DXToRadian(20.0f);
    light.Phi = D3DXToRadian(40.0f);
    light.Falloff = 1.0f;
    g_pDevice->SetLight(0, &light);
    g_pDevice->LightEnable(0, TRUE);
    g_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    g_pDevice->SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(30, 30, 40));
    g_pDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
}

static void Render()
{
    g_pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    if (FAILED(g_pDevice->BeginScene())) return;
    D3DXMATRIX world, view, proj;
    D3DXVECTOR3 eye(0.0f, 4.0f, -9.0f), at(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 4.0f / 3.0f, 1.0f, 100.0f);
    g_pDevice->SetTransform(D3DTS_VIEW, &view);
    g_pDevice->SetTransform(D3DTS_PROJECTION, &proj);
    g_pDevice->SetStreamSource(0, g_pVB, 0, sizeof(CUSTOMVERTEX));
    g_pDevice->SetFVF(D3DFVF_CUSTOMVERTEX);
    g_pDevice->SetIndices(g_pIB);

    D3DMATERIAL9 mtrl;
    ZeroMemory(&mtrl, sizeof(mtrl));
    mtrl.Diffuse.r = mtrl.Ambient.r = 0.9f;
    mtrl.Diffuse.g = mtrl.Ambient.g = 0.9f;
    mtrl.Diffuse.b = mtrl.Ambient.b = 0.9f;
    mtrl.Diffuse.a = mtrl.Ambient.a = 1.0f;
    g_pDevice->SetMaterial(&mtrl);
    D3DXMatrixIdentity(&world);
    g_pDevice->SetTransform(D3DTS_WORLD, &world);
    g_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, CUBE_VERTICES + FLOOR_VERTICES, CUBE_INDICES,
                                    FLOOR_INDICES / 3);

    // Red stays at 0.9 from the floor's material, which makes the cube orange.
    mtrl.Diffuse.g = mtrl.Ambient.g = 0.4f;
    mtrl.Diffuse.b = mtrl.Ambient.b = 0.2f;
    g_pDevice->SetMaterial(&mtrl);
    D3DXMatrixRotationYawPitchRoll(&world, D3DXToRadian(g_fAngle), 0.3f, 0.0f);
    g_pDevice->SetTransform(D3DTS_WORLD, &world);
    g_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, CUBE_VERTICES, 0, CUBE_INDICES / 3);
    g_pDevice->EndScene();
    g_pDevice->Present(NULL, NULL, NULL, NULL);
}

static LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) DestroyWindow(hWnd);
        return 0;
    }
    return DefWindowProcW(hWnd, msg, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE hInst, HINSTANCE, PWSTR pCmdLine, int nCmdShow)
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // Starts after the program name and stops one short of the end, so argv[a + 1] exists. The
    // last pair wins, and text that is not a number gives 0.
    for (int a = 1; argv && a + 1 < argc; ++a)
        if (wcscmp(argv[a], L"angle") == 0) g_fAngle = (float)_wtof(argv[a + 1]);
    LocalFree(argv);

    WNDCLASSEXW wc = {sizeof(WNDCLASSEXW), CS_CLASSDC, MsgProc, 0, 0, hInst, NULL, LoadCursorW(NULL, IDC_ARROW), NULL,
                      NULL, L"SpotCube", NULL};
    RegisterClassExW(&wc);
    RECT rc = {0, 0, 320, 240};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindowExW(0, L"SpotCube", L"Spot-lit cube \u2014 W functions", WS_OVERLAPPEDWINDOW, 100, 100,
                                rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, hInst, NULL);
    WCHAR title[64] = L"";
    GetWindowTextW(hWnd, title, 64);
    const bool titleKept = wcscmp(title, L"Spot-lit cube \u2014 W functions") == 0;

    g_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Each test needs what the one before it created, so the order is fixed.
    if (!g_pD3D ||
        (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &d3dpp,
                                     &g_pDevice)) &&
         FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp,
                                     &g_pDevice))) ||
        FAILED(InitGeometry())) {
        MessageBoxW(hWnd, L"Direct3D could not start.", L"Spot-lit cube", MB_OK | MB_ICONERROR);
        return 1;
    }
    SetupLight();
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);

    MSG msg;
    ZeroMemory(&msg, sizeof(msg));
    while (msg.message != WM_QUIT) {
        if (PeekMessageW(&msg, NULL, 0U, 0U, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            Render();
        }
    }
    // A failed start has already returned, so all four pointers are set here.
    g_pIB->Release();
    g_pVB->Release();
    g_pDevice->Release();
    g_pD3D->Release();
    UnregisterClassW(L"SpotCube", wc.hInstance);
    return titleKept && g_fAngle == 30.0f ? 0 : 4;
}
