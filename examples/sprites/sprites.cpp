// sprites.cpp : rotated, alpha-blended sprites over a path of antialiased lines. An ANSI
// Win32 program with its title, icon, menu and accelerators in a resource script. Each
// tick of a timer turns the sprites and draws a frame; P pauses the turning.

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <math.h>

#include "resource.h"

// Shows six spinning, tinted sprites over a waving line, one frame per timer tick. WinMain loads
// the title, menu, icons and accelerators from the resources and starts the timer after InitD3D;
// WndProc then advances g_fAngle unless paused and calls Render, which derives all motion from
// that angle. What the resources failed to supply is collected as bits in WinMain, together with a
// wrong client size or a run without ticks, and becomes the exit code.
#define MAX_LOADSTRING 100

HINSTANCE hInst;
char szTitle[MAX_LOADSTRING];
LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPD3DXSPRITE g_pSprite = NULL;
LPD3DXLINE g_pLine = NULL;
LPDIRECT3DTEXTURE9 g_pBall = NULL;
float g_fAngle = 0.0f;
BOOL g_bPaused = FALSE;
int g_nTicks = 0;

HRESULT InitD3D(HWND hWnd)
{
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // No depth buffer is requested, so Clear in Render names only the colour target.
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &d3dpp,
                                    &g_pd3dDevice)) &&
        FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp,
                                    &g_pd3dDevice)))
        return E_FAIL;
    if (FAILED(D3DXCreateSprite(g_pd3dDevice, &g_pSprite))) return E_FAIL;
    if (FAILED(D3DXCreateLine(g_pd3dDevice, &g_pLine))) return E_FAIL;
    // Magenta is the colour key: those texels become transparent.
    return D3DXCreateTextureFromFileEx(g_pd3dDevice, "Ball.bmp", D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                       D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, D3DCOLOR_XRGB(255, 0, 255), NULL,
                                       NULL, &g_pBall);
}

void Render()
{
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET, D3DCOLOR_XRGB(20, 60, 90), 1.0f, 0);
    if (SUCCEEDED(g_pd3dDevice->BeginScene())) {
        D3DXVECTOR2 path[9];
        // x runs from 20 to 300 and y stays between 60 and 180, inside the 320 x 240 client area;
        // the angle shifts the wave along.
        for (int i = 0; i < 9; ++i) path[i] = D3DXVECTOR2(20.0f + i * 35.0f, 120.0f + 60.0f * sinf(i * 0.8f + g_fAngle));
        g_pLine->SetWidth(3.0f);
        g_pLine->SetAntialias(TRUE);
        g_pLine->Draw(path, 9, D3DCOLOR_ARGB(255, 255, 255, 160));

        // Drawn after the line so that the translucent sprites blend over it.
        g_pSprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE);
        for (int i = 0; i < 6; ++i) {
            D3DXMATRIX m;
            D3DXVECTOR2 scale(1.0f + 0.25f * i, 1.0f + 0.25f * i), centre(16.0f, 16.0f);
            D3DXVECTOR2 at(30.0f + i * 45.0f, 40.0f + (i % 2) * 110.0f);
            // The scale acts about the sprite's top-left corner and the turn about (16, 16)
            // afterwards, so at i = 4, scale 2, the pivot is point (8, 8) of the unscaled picture.
            // Sprite i turns i + 1 times as fast as the first.
            D3DXMatrixTransformation2D(&m, NULL, 0.0f, &scale, &centre, g_fAngle * (i + 1), &at);
            g_pSprite->SetTransform(&m);
            g_pSprite->Draw(g_pBall, NULL, NULL, NULL, D3DCOLOR_ARGB(200, 255, 255 - i * 30, 255));
        }
        // End sends out the batched sprites, so it has to come before EndScene.
        g_pSprite->End();
        g_pd3dDevice->EndScene();
    }
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
}

void Cleanup()
{
    if (g_pBall) g_pBall->Release();
    if (g_pLine) g_pLine->Release();
    if (g_pSprite) g_pSprite->Release();
    if (g_pd3dDevice) g_pd3dDevice->Release();
    if (g_pD3D) g_pD3D->Release();
}

LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_PAUSE: g_bPaused = !g_bPaused; break;
        case IDM_EXIT: DestroyWindow(hWnd); break;
        default: return DefWindowProc(hWnd, message, wParam, lParam);
        }
        break;
    case WM_TIMER:
        ++g_nTicks;
        // Pausing stops only the angle; ticks still count and frames are still drawn. A full turn
        // of the first sprite takes about 126 ticks.
        if (!g_bPaused) g_fAngle += 0.05f;
        Render();
        break;
    case WM_DESTROY:
        KillTimer(hWnd, 1);
        PostQuitMessage(0);
        break;
    default: return DefWindowProc(hWnd, message, wParam, lParam);
    }
    return 0;
}

int APIENTRY WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    hInst = hInstance;
    LoadString(hInstance, IDS_APP_TITLE, szTitle, MAX_LOADSTRING);

    WNDCLASSEX wcex;
    wcex.cbSize = sizeof(WNDCLASSEX);
    wcex.style = CS_HREDRAW | CS_VREDRAW;
    wcex.lpfnWndProc = WndProc;
    wcex.cbClsExtra = 0;
    wcex.cbWndExtra = 0;
    wcex.hInstance = hInstance;
    wcex.hIcon = (HICON)LoadImage(hInstance, MAKEINTRESOURCE(IDI_SPRITES), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE);
    wcex.hCursor = LoadCursor(NULL, IDC_ARROW);
    wcex.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    // A menu and an accelerator table are different resource types, so both can use this
    // identifier.
    wcex.lpszMenuName = MAKEINTRESOURCE(IDC_SPRITES);
    wcex.lpszClassName = "SpritesWindow";
    wcex.hIconSm = (HICON)LoadImage(hInstance, MAKEINTRESOURCE(IDI_SPRITES), IMAGE_ICON, 16, 16, 0);
    RegisterClassEx(&wcex);

    RECT rc = {0, 0, 320, 240};
    // TRUE reserves a menu row, so that the client area comes out at the 320 x 240 tested below.
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, TRUE);
    HWND hWnd = CreateWindow("SpritesWindow", szTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, rc.right - rc.left,
                             rc.bottom - rc.top, NULL, NULL, hInstance, NULL);
    if (!hWnd || FAILED(InitD3D(hWnd))) {
        MessageBox(NULL, "Could not initialise Direct3D.", szTitle, MB_OK);
        Cleanup();
        return 1;
    }
    // What the resources must have given: the title, the icon, the class's menu.
    int failures = 0;
    if (lstrcmp(szTitle, "Spinning sprites") != 0) failures |= 1;
    if (!wcex.hIcon) failures |= 2;
    if (!GetMenu(hWnd)) failures |= 4;
    RECT client;
    GetClientRect(hWnd, &client);
    if (client.right != 320 || client.bottom != 240) failures |= 8;

    HACCEL hAccelTable = LoadAccelerators(hInstance, MAKEINTRESOURCE(IDC_SPRITES));
    if (!hAccelTable) failures |= 16;
    SetTimer(hWnd, 1, 16, NULL);
    ShowWindow(hWnd, nCmdShow);
    UpdateWindow(hWnd);

    MSG msg;
    while (GetMessage(&msg, NULL, 0, 0)) {
        // A translated key has already been delivered as a command message and must not be
        // dispatched again.
        if (!TranslateAccelerator(msg.hwnd, hAccelTable, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    Cleanup();
    if (g_nTicks == 0) failures |= 32;
    // The offset keeps these codes apart from the 1 of a failed start: no menu (4) and no
    // accelerators (16) give 30.
    return failures ? 10 + failures : (int)msg.wParam;
}
