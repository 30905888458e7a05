// lit_shapes.cpp : the D3DX shapes, the teapot among them, under a point, a directional
// and a spot light, with a frame counter. A Unicode build of an ordinary Win32 program:
// drag with the left button to turn the scene, roll the wheel to move closer. A resize
// resets the device, the font going through its lost-device pair.

#include <windows.h>
#include <windowsx.h>
#include <tchar.h>
#include <d3d9.h>
#include <d3dx9.h>

// Shows five spinning, lit D3DX meshes and a line of text in a resizable window. Start-up creates
// the device, then the font and meshes, records the back-buffer size and sets the lights before
// the window is shown. The message loop alternates between input, which changes g_fYaw and
// g_fDistance, and Render, which derives the camera from them. g_d3dpp is shared: Render takes its
// aspect ratio from it, OnSize compares new sizes with it, and ResetDevice updates it and resets
// the device.
#define WINDOW_WIDTH 320
#define WINDOW_HEIGHT 240

static LPDIRECT3D9 g_pD3D = NULL;
static LPDIRECT3DDEVICE9 g_pDevice = NULL;
static D3DPRESENT_PARAMETERS g_d3dpp;
static LPD3DXFONT g_pFont = NULL;
// Parallel to the positions and colours tables in Render: one index picks mesh, place and colour.
static LPD3DXMESH g_pShapes[5] = {NULL, NULL, NULL, NULL, NULL};
static float g_fYaw = 0.0f, g_fDistance = 13.0f;
// Client x of the last mouse position handled during a drag; -1 stands for no drag.
static int g_nDragX = -1;
static UINT g_nFrames = 0;
// Set after a successful device reset; it decides the exit code at the end of the program.
static bool g_bResized = false;

static HRESULT CreateDevice(HWND hWnd)
{
    g_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!g_pD3D) return E_FAIL;
    ZeroMemory(&g_d3dpp, sizeof(g_d3dpp));
    g_d3dpp.Windowed = TRUE;
    g_d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    g_d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    g_d3dpp.EnableAutoDepthStencil = TRUE;
    g_d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    // Present does not wait for the vertical retrace, so the spin, which is tied to the frame
    // count, runs as fast as frames are drawn.
    g_d3dpp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // A hardware device when there is one, else the reference rasterizer.
    HRESULT hr = g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                      &g_d3dpp, &g_pDevice);
    if (FAILED(hr))
        hr = g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                  &g_d3dpp, &g_pDevice);
    return hr;
}

static HRESULT CreateObjects()
{
    // A negative height asks for a character height of 14 rather than a cell height. The font is
    // the one object here that needs the lost-device pair around a reset; the D3DX shape functions
    // create managed meshes, which survive it.
    HRESULT hr = D3DXCreateFont(g_pDevice, -14, 0, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, _T("Arial"), &g_pFont);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = D3DXCreateTeapot(g_pDevice, &g_pShapes[0], NULL))) return hr;
    if (FAILED(hr = D3DXCreateSphere(g_pDevice, 0.8f, 24, 16, &g_pShapes[1], NULL))) return hr;
    if (FAILED(hr = D3DXCreateBox(g_pDevice, 1.2f, 1.2f, 1.2f, &g_pShapes[2], NULL))) return hr;
    if (FAILED(hr = D3DXCreateTorus(g_pDevice, 0.25f, 0.6f, 12, 24, &g_pShapes[3], NULL))) return hr;
    return D3DXCreateCylinder(g_pDevice, 0.5f, 0.3f, 1.4f, 16, 2, &g_pShapes[4], NULL);
}

// Lights and render states are lost in a device reset, so this runs at start-up and again from
// ResetDevice.
static void SetupLights()
{
    D3DLIGHT9 light;
    ZeroMemory(&light, sizeof(light));
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DXCOLOR(0.6f, 0.6f, 0.6f, 1.0f);
    light.Direction = D3DXVECTOR3(0.3f, -1.0f, 0.6f);
    g_pDevice->SetLight(0, &light);

    // Clearing the structure keeps fields of the previous light from carrying over.
    ZeroMemory(&light, sizeof(light));
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = D3DXCOLOR(1.0f, 0.3f, 0.2f, 1.0f);
    light.Position = D3DXVECTOR3(-4.0f, 1.0f, -2.0f);
    light.Range = 12.0f;
    // Intensity is divided by 0.2 + 0.1 * distance: the factor is 2.5 at distance 2 and 1 at
    // distance 8, and beyond the range of 12 the light has no effect.
    light.Attenuation0 = 0.2f;
    light.Attenuation1 = 0.1f;
    g_pDevice->SetLight(1, &light);

    ZeroMemory(&light, sizeof(light));
    light.Type = D3DLIGHT_SPOT;
    light.Diffuse = D3DXCOLOR(0.2f, 0.5f, 1.0f, 1.0f);
    light.Position = D3DXVECTOR3(3.0f, 4.0f, -3.0f);
    light.Direction = D3DXVECTOR3(-0.5f, -1.0f, 0.7f);
    light.Range = 20.0f;
    light.Attenuation0 = 1.0f;
    // Both are full cone angles in radians: full brightness within 0.15 of the axis, none beyond
    // 0.45, and an even fade between them because Falloff is 1.
    light.Theta = 0.3f;
    light.Phi = 0.9f;
    light.Falloff = 1.0f;
    g_pDevice->SetLight(2, &light);
    for (DWORD i = 0; i < 3; ++i) g_pDevice->LightEnable(i, TRUE);
    g_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    g_pDevice->SetRenderState(D3DRS_AMBIENT, 0xFF202020);
    g_pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    g_pDevice->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
}

static void Render()
{
    g_pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(24, 24, 40), 1.0f, 0);
    if (FAILED(g_pDevice->BeginScene())) return;

    D3DXMATRIXA16 matView, matProj, matWorld;
    // The eye circles the y axis at a fixed height of 3. Yaw 0 and distance 13 give (0, 3, -13); a
    // quarter turn gives (13, 3, 0).
    D3DXVECTOR3 vEye(g_fDistance * sinf(g_fYaw), 3.0f, -g_fDistance * cosf(g_fYaw));
    D3DXVECTOR3 vAt(0.0f, 0.0f, 0.0f), vUp(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&matView, &vEye, &vAt, &vUp);
    // The divisor cannot become zero through a resize, because ResetDevice turns away empty sizes
    // before storing them.
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 4,
                               (float)g_d3dpp.BackBufferWidth / (float)g_d3dpp.BackBufferHeight, 0.5f, 50.0f);
    g_pDevice->SetTransform(D3DTS_VIEW, &matView);
    g_pDevice->SetTransform(D3DTS_PROJECTION, &matProj);

    static const D3DXVECTOR3 positions[5] = {D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(-2.5f, 0, 1.5f), D3DXVECTOR3(2.5f, 0, 1.5f),
                                             D3DXVECTOR3(-2.0f, 0, -2.0f), D3DXVECTOR3(2.0f, 0, -2.0f)};
    static const D3DCOLORVALUE colours[5] = {{1, 1, 1, 1}, {1, 0.8f, 0.3f, 1}, {0.4f, 1, 0.4f, 1}, {1, 0.5f, 1, 1}, {0.5f, 1, 1, 1}};
    for (int i = 0; i < 5; ++i) {
        D3DMATERIAL9 mtrl;
        ZeroMemory(&mtrl, sizeof(mtrl));
        mtrl.Diffuse = mtrl.Ambient = colours[i];
        g_pDevice->SetMaterial(&mtrl);
        D3DXMATRIXA16 matSpin;
        // Each frame adds 0.02 radians, a full turn in about 314 frames; adding i starts the
        // shapes one radian apart.
        D3DXMatrixRotationY(&matSpin, 0.02f * g_nFrames + i);
        D3DXMatrixTranslation(&matWorld, positions[i].x, positions[i].y, positions[i].z);
        // D3DX multiplies row vectors, so the left matrix acts first: the shape spins about its
        // own axis and is then moved. The other order would swing it around the scene's centre.
        matWorld = matSpin * matWorld;
        g_pDevice->SetTransform(D3DTS_WORLD, &matWorld);
        g_pShapes[i]->DrawSubset(0);
    }

    TCHAR szText[64];
    _stprintf_s(szText, _countof(szText), _T("Frame %u  %ux%u"), g_nFrames, g_d3dpp.BackBufferWidth,
                g_d3dpp.BackBufferHeight);
    // With DT_NOCLIP only the left and top matter, so the empty rectangle does not cut off the
    // text.
    RECT rc = {8, 6, 0, 0};
    g_pFont->DrawText(NULL, szText, -1, &rc, DT_NOCLIP, D3DCOLOR_XRGB(255, 255, 0));
    g_pDevice->EndScene();
    g_pDevice->Present(NULL, NULL, NULL, NULL);
    ++g_nFrames;
}

// The back buffer follows the client area: the font lets go of its device objects, the
// device is reset, and everything set on it is set again.
static void ResetDevice(UINT width, UINT height)
{
    // Nothing is reset before a device exists, nor to an empty client area.
    if (!g_pDevice || width == 0 || height == 0) return;
    g_d3dpp.BackBufferWidth = width;
    g_d3dpp.BackBufferHeight = height;
    // Reset fails while resources in the default pool are still held, so the font has to release
    // its own first.
    g_pFont->OnLostDevice();
    if (SUCCEEDED(g_pDevice->Reset(&g_d3dpp))) {
        g_pFont->OnResetDevice();
        SetupLights();
        g_bResized = true;
    }
}

static void OnLButtonDown(HWND hWnd, BOOL fDoubleClick, int x, int y, UINT keyFlags)
{
    g_nDragX = x;
    // Capture keeps mouse moves and the button release coming to this window when the pointer
    // leaves it.
    SetCapture(hWnd);
}
static void OnLButtonUp(HWND hWnd, int x, int y, UINT keyFlags)
{
    g_nDragX = -1;
    ReleaseCapture();
}
static void OnMouseMove(HWND hWnd, int x, int y, UINT keyFlags)
{
    if (g_nDragX < 0) return;
    // Radians: a drag of 100 pixels turns the view by 1 radian, about 57 degrees.
    g_fYaw += (x - g_nDragX) * 0.01f;
    // Moves the reference point along, so that the next move adds only its own distance.
    g_nDragX = x;
}
static void OnMouseWheel(HWND hWnd, int xPos, int yPos, int zDelta, UINT fwKeys)
{
    // One wheel notch is WHEEL_DELTA, so it moves the eye by 1 unit, closer when rolled forward.
    // Nine notches lead from 13 to the limit of 4.
    g_fDistance -= zDelta / (float)WHEEL_DELTA;
    if (g_fDistance < 4.0f) g_fDistance = 4.0f;
}
static void OnSize(HWND hWnd, UINT state, int cx, int cy)
{
    // Messages can arrive during CreateWindow, before there is a device, and a size equal to the
    // current back buffer needs no reset.
    if (state != SIZE_MINIMIZED && g_pDevice &&
        ((UINT)cx != g_d3dpp.BackBufferWidth || (UINT)cy != g_d3dpp.BackBufferHeight))
        ResetDevice(cx, cy);
}
static void OnDestroy(HWND hWnd) { PostQuitMessage(0); }

static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        // HANDLE_MSG expands to a case label and a return with the unpacked parameters, so no
        // break is needed and each handler must have the signature windowsx.h expects.
        HANDLE_MSG(hWnd, WM_LBUTTONDOWN, OnLButtonDown);
        HANDLE_MSG(hWnd, WM_LBUTTONUP, OnLButtonUp);
        HANDLE_MSG(hWnd, WM_MOUSEMOVE, OnMouseMove);
        HANDLE_MSG(hWnd, WM_MOUSEWHEEL, OnMouseWheel);
        HANDLE_MSG(hWnd, WM_SIZE, OnSize);
        HANDLE_MSG(hWnd, WM_DESTROY, OnDestroy);
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

int APIENTRY _tWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow)
{
    UNREFERENCED_PARAMETER(hPrevInstance);
    UNREFERENCED_PARAMETER(lpCmdLine);
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_HREDRAW | CS_VREDRAW, WndProc, 0, 0, hInstance, NULL,
                     LoadCursor(NULL, IDC_ARROW), NULL, NULL, _T("LitShapes"), NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, WINDOW_WIDTH, WINDOW_HEIGHT};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow(_T("LitShapes"), _T("Lit shapes"), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, hInstance, NULL);
    // The order matters: the device needs the window, and the font and meshes need the device. The
    // first failure skips the rest.
    if (!hWnd || FAILED(CreateDevice(hWnd)) || FAILED(CreateObjects())) {
        MessageBox(NULL, _T("Could not start Direct3D."), _T("Lit shapes"), MB_OK | MB_ICONERROR);
        return 1;
    }
    D3DSURFACE_DESC desc;
    LPDIRECT3DSURFACE9 pBackBuffer = NULL;
    g_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer);
    pBackBuffer->GetDesc(&desc);
    // GetBackBuffer added a reference, and one still held would make a later Reset fail.
    pBackBuffer->Release();
    // Stored before ShowWindow, so that the WM_SIZE it brings finds the size unchanged and causes
    // no reset.
    g_d3dpp.BackBufferWidth = desc.Width;
    g_d3dpp.BackBufferHeight = desc.Height;
    SetupLights();
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);

    MSG msg;
    ZeroMemory(&msg, sizeof(msg));
    while (msg.message != WM_QUIT) {
        if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            Render();
        }
    }

    // Meshes and font go before the device that made them, and the device before the Direct3D
    // object.
    for (int i = 0; i < 5; ++i)
        if (g_pShapes[i]) g_pShapes[i]->Release();
    g_pFont->Release();
    g_pDevice->Release();
    g_pD3D->Release();
    // The run resizes the window: the reset must have happened.
    return g_bResized ? (int)msg.wParam : 3;
}
