// hierarchy.cpp : a jointed arm drawn with a matrix stack over a textured floor. The
// same source builds as an ANSI and as a Unicode program (TCHAR throughout); its texture
// is named as it was on the author's machine, with backslashes and another letter case.

#include <windows.h>
#include <tchar.h>
#include <d3d9.h>
#include <d3dx9.h>

// Opens a 320 by 240 window and animates a three-segment arm above a floor through the
// fixed-function Direct3D 9 pipeline. InitD3D fills the global interface pointers that Render,
// DrawSegment and Cleanup use, so it has to succeed before the message loop starts. Render runs
// when the message queue is empty and poses the arm from g_nFrame; DrawSegment moves the top of
// g_pStack along the arm, so the order of its calls decides which segment hangs on which.
// WM_DESTROY releases the objects and ends the loop.
struct FLOORVERTEX {
    D3DXVECTOR3 p;
    D3DXVECTOR3 n;
    FLOAT tu, tv;
};
// The flags must match the member order of FLOORVERTEX: position, normal, one pair of texture
// coordinates, 32 bytes in all.
#define D3DFVF_FLOORVERTEX (D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1)

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pd3dDevice = NULL;
LPDIRECT3DTEXTURE9 g_pFloorTexture = NULL;
LPD3DXMESH g_pJoint = NULL;
LPD3DXMESH g_pBone = NULL;
LPD3DXMATRIXSTACK g_pStack = NULL;
UINT g_nFrame = 0;

HRESULT InitD3D(HWND hWnd)
{
    if (NULL == (g_pD3D = Direct3DCreate9(D3D_SDK_VERSION))) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    // The zeroed back-buffer width and height make the runtime take the size of the window's
    // client area.
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    // The reference rasterizer, with software vertex processing, is tried only when the hardware
    // device cannot be made.
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &d3dpp,
                                    &g_pd3dDevice)))
        if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                        &d3dpp, &g_pd3dDevice)))
            return E_FAIL;
    if (FAILED(D3DXCreateTextureFromFile(g_pd3dDevice, _T("Media\\Checker.BMP"), &g_pFloorTexture))) {
        MessageBox(NULL, _T("Could not find Media\\Checker.BMP"), _T("Hierarchy"), MB_OK);
        return E_FAIL;
    }
    if (FAILED(D3DXCreateSphere(g_pd3dDevice, 0.35f, 16, 12, &g_pJoint, NULL))) return E_FAIL;
    if (FAILED(D3DXCreateBox(g_pd3dDevice, 0.3f, 2.0f, 0.3f, &g_pBone, NULL))) return E_FAIL;
    return D3DXCreateMatrixStack(0, &g_pStack);
}

// Diffuse and ambient get the same colour, so parts turned away from the light keep their tint
// under the ambient render state.
void SetMaterial(float r, float g, float b)
{
    D3DMATERIAL9 mtrl;
    ZeroMemory(&mtrl, sizeof(mtrl));
    mtrl.Diffuse.r = mtrl.Ambient.r = r;
    mtrl.Diffuse.g = mtrl.Ambient.g = g;
    mtrl.Diffuse.b = mtrl.Ambient.b = b;
    mtrl.Diffuse.a = mtrl.Ambient.a = 1.0f;
    g_pd3dDevice->SetMaterial(&mtrl);
}

// One segment: a joint at the stack's origin and a bone reaching up 2 units from it.
// The stack is left at the bone's far end for the next segment.
void DrawSegment(float bend, float r, float g, float b)
{
    D3DXVECTOR3 axis(0.0f, 0.0f, 1.0f);
    // The local rotation is applied before the matrix already on the stack, so the bend turns
    // about the segment's own z axis at its joint, in radians, and carries all later segments with
    // it.
    g_pStack->RotateAxisLocal(&axis, bend);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, g_pStack->GetTop());
    SetMaterial(0.9f, 0.9f, 0.9f);
    g_pJoint->DrawSubset(0);
    // The box is centred on its origin and 2 units high, so it is raised by 1 to span 0 to 2 above
    // the joint. Push and Pop keep that shift out of the matrix the next segment inherits.
    g_pStack->Push();
    g_pStack->TranslateLocal(0.0f, 1.0f, 0.0f);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, g_pStack->GetTop());
    SetMaterial(r, g, b);
    g_pBone->DrawSubset(0);
    g_pStack->Pop();
    g_pStack->TranslateLocal(0.0f, 2.0f, 0.0f);
}

void Render()
{
    g_pd3dDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(40, 40, 60), 1.0f, 0);
    if (FAILED(g_pd3dDevice->BeginScene())) return;

    D3DXMATRIXA16 matView, matProj;
    D3DXVECTOR3 vEye(2.0f, 4.0f, -9.0f), vAt(0.0f, 2.0f, 0.0f), vUp(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&matView, &vEye, &vAt, &vUp);
    // The fixed 4:3 aspect ratio matches the 320 by 240 client area.
    D3DXMatrixPerspectiveFovLH(&matProj, D3DX_PI / 4, 4.0f / 3.0f, 1.0f, 100.0f);
    g_pd3dDevice->SetTransform(D3DTS_VIEW, &matView);
    g_pd3dDevice->SetTransform(D3DTS_PROJECTION, &matProj);

    D3DLIGHT9 light;
    ZeroMemory(&light, sizeof(light));
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse.r = light.Diffuse.g = light.Diffuse.b = 1.0f;
    light.Direction = D3DXVECTOR3(-0.4f, -1.0f, 0.6f);
    g_pd3dDevice->SetLight(0, &light);
    g_pd3dDevice->LightEnable(0, TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    g_pd3dDevice->SetRenderState(D3DRS_AMBIENT, 0x00303030);
    g_pd3dDevice->SetRenderState(D3DRS_ZENABLE, TRUE);

    // The floor, textured.
    static const FLOORVERTEX floorQuad[4] = {
        {D3DXVECTOR3(-6, 0, -6), D3DXVECTOR3(0, 1, 0), 0, 3}, {D3DXVECTOR3(-6, 0, 6), D3DXVECTOR3(0, 1, 0), 0, 0},
        {D3DXVECTOR3(6, 0, -6), D3DXVECTOR3(0, 1, 0), 3, 3}, {D3DXVECTOR3(6, 0, 6), D3DXVECTOR3(0, 1, 0), 3, 0}};
    // World transform, material and texture persist on the device, so the floor sets its own
    // instead of inheriting those of the last bone of the previous frame.
    D3DXMATRIXA16 identity;
    D3DXMatrixIdentity(&identity);
    g_pd3dDevice->SetTransform(D3DTS_WORLD, &identity);
    SetMaterial(1.0f, 1.0f, 1.0f);
    g_pd3dDevice->SetTexture(0, g_pFloorTexture);
    g_pd3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    g_pd3dDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    g_pd3dDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    g_pd3dDevice->SetFVF(D3DFVF_FLOORVERTEX);
    // Four vertices make a strip of two triangles, clockwise seen from above, which the default
    // culling keeps. Texture coordinates run to 3 over 12 units, so one repeat covers 4 units.
    g_pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, floorQuad, sizeof(FLOORVERTEX));
    // Unbinds the checker so that the joints and bones are drawn in their material colours alone.
    g_pd3dDevice->SetTexture(0, NULL);

    // The arm: each segment's transform is its parent's followed by its own bend.
    float t = g_nFrame * 0.05f;
    // Starts each frame from a clean top matrix; DrawSegment pairs its Push with a Pop, so the
    // stack does not grow.
    g_pStack->LoadIdentity();
    g_pStack->RotateYawPitchRollLocal(t, 0.0f, 0.0f);
    // Lifts the arm by the joint's radius, 0.35, so that the lowest sphere rests on the floor at y
    // = 0.
    g_pStack->TranslateLocal(0.0f, 0.35f, 0.0f);
    // Bends add up along the arm: in frame 0 they are 0, 0.6 and 0.5, so the segments lean 0, 0.6
    // and 1.1 radians from the vertical.
    DrawSegment(0.3f * sinf(t), 0.9f, 0.3f, 0.2f);
    DrawSegment(0.6f + 0.3f * sinf(t * 1.3f), 0.3f, 0.8f, 0.3f);
    DrawSegment(0.5f, 0.3f, 0.4f, 0.9f);

    g_pd3dDevice->EndScene();
    g_pd3dDevice->Present(NULL, NULL, NULL, NULL);
    ++g_nFrame;
}

// The null checks let this run after an InitD3D that stopped halfway. The pointers are not
// cleared, so nothing may use them afterwards.
void Cleanup()
{
    if (g_pStack) g_pStack->Release();
    if (g_pBone) g_pBone->Release();
    if (g_pJoint) g_pJoint->Release();
    if (g_pFloorTexture) g_pFloorTexture->Release();
    if (g_pd3dDevice) g_pd3dDevice->Release();
    if (g_pD3D) g_pD3D->Release();
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DESTROY) {
        Cleanup();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

int WINAPI _tWinMain(HINSTANCE hInst, HINSTANCE, LPTSTR, int)
{
    WNDCLASSEX wc = {sizeof(WNDCLASSEX), CS_CLASSDC, MsgProc, 0L, 0L, GetModuleHandle(NULL), NULL, NULL, NULL, NULL,
                     _T("Hierarchy"), NULL};
    RegisterClassEx(&wc);
    RECT rc = {0, 0, 320, 240};
    // Grows the rectangle by the frame and caption so that the client area, not the whole window,
    // measures 320 by 240.
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow(_T("Hierarchy"), _T("Matrix stack hierarchy"), WS_OVERLAPPEDWINDOW, 100, 100,
                             rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, wc.hInstance, NULL);
    if (FAILED(InitD3D(hWnd))) {
        Cleanup();
        return 1;
    }
    ShowWindow(hWnd, SW_SHOWDEFAULT);
    UpdateWindow(hWnd);
    MSG msg;
    // The loop tests msg.message before the first PeekMessage has filled it.
    ZeroMemory(&msg, sizeof(msg));
    while (msg.message != WM_QUIT) {
        if (PeekMessage(&msg, NULL, 0U, 0U, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            Render();
        }
    }
    UnregisterClass(_T("Hierarchy"), wc.hInstance);
    return 0;
}
