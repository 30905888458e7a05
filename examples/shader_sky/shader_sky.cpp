// shader_sky.cpp : vertex and pixel shaders without the effect framework. Each shader
// is compiled from its HLSL file with D3DXCompileShaderFromFile, its constants set by
// name through its constant table; the vertices go through a vertex declaration; the
// sky is a cube map read from a DDS file.

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>
#include <stdio.h>

// Draws a slowly turning teapot in front of a cube-map sky while the camera circles it. WinMain
// makes the window, InitD3D fills the global device, shaders and resources, and the idle branch of
// the message loop calls Render for one frame at a time. Render builds the matrices and calls
// DrawSky before DrawTeapot, so the teapot covers the backdrop. Each of the two draws sets its own
// declaration, shaders and constants, because they share one device. The globals start as null,
// which lets Cleanup run after a start that failed halfway.
struct Shader {
    LPDIRECT3DVERTEXSHADER9 vs;
    LPDIRECT3DPIXELSHADER9 ps;
    LPD3DXCONSTANTTABLE vsConstants;
    LPD3DXCONSTANTTABLE psConstants;
};

LPDIRECT3D9 g_pD3D = NULL;
LPDIRECT3DDEVICE9 g_pDevice = NULL;
LPDIRECT3DCUBETEXTURE9 g_pSkyTexture = NULL;
LPDIRECT3DVERTEXDECLARATION9 g_pSkyDecl = NULL;
LPDIRECT3DVERTEXDECLARATION9 g_pMeshDecl = NULL;
LPD3DXMESH g_pTeapot = NULL;
Shader g_sky = {}, g_teapot = {};
UINT g_frame = 0;

// Compiles one entry point of a file; errors go to the debugger and a message box.
HRESULT Compile(LPCSTR file, LPCSTR entry, LPCSTR profile, LPD3DXBUFFER* code, LPD3DXCONSTANTTABLE* constants)
{
    LPD3DXBUFFER errors = NULL;
    HRESULT hr = D3DXCompileShaderFromFile(file, NULL, NULL, entry, profile, 0, code, &errors, constants);
    if (FAILED(hr)) {
        char message[1024];
        // The error buffer stays null when the compiler never got any text to work on, which is
        // taken to mean a missing file.
        sprintf_s(message, sizeof(message), "%s(%s): %s", file, entry,
                  errors ? (const char*)errors->GetBufferPointer() : "file not found");
        OutputDebugString(message);
        MessageBox(NULL, message, "Shader error", MB_OK);
    }
    // Outside the failure branch, since a compile that succeeds can still return warnings in this
    // buffer.
    if (errors) errors->Release();
    return hr;
}

HRESULT LoadShader(LPCSTR file, LPCSTR vsEntry, LPCSTR psEntry, Shader* s)
{
    LPD3DXBUFFER code = NULL;
    // The vertex profile follows what the device supports, so the device must exist before the
    // first load. The constant table is kept in s for the drawing code.
    HRESULT hr = Compile(file, vsEntry, D3DXGetVertexShaderProfile(g_pDevice), &code, &s->vsConstants);
    if (FAILED(hr)) return hr;
    hr = g_pDevice->CreateVertexShader((DWORD*)code->GetBufferPointer(), &s->vs);
    // The runtime keeps its own copy of the bytecode, so the buffer goes at once, before the
    // result is tested, and a failure doesn't leak it.
    code->Release();
    if (FAILED(hr)) return hr;
    if (FAILED(hr = Compile(file, psEntry, "ps_2_0", &code, &s->psConstants))) return hr;
    hr = g_pDevice->CreatePixelShader((DWORD*)code->GetBufferPointer(), &s->ps);
    code->Release();
    if (SUCCEEDED(hr)) {
        s->vsConstants->SetDefaults(g_pDevice);
        s->psConstants->SetDefaults(g_pDevice);
    }
    return hr;
}

HRESULT InitD3D(HWND hWnd)
{
    g_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!g_pD3D) return E_FAIL;
    D3DPRESENT_PARAMETERS d3dpp;
    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.Windowed = TRUE;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.BackBufferFormat = D3DFMT_UNKNOWN;
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D24X8;
    // The reference device is tried only when the hardware one fails. The back buffer size, left
    // at zero, takes the window's client area.
    if (FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &d3dpp,
                                    &g_pDevice)) &&
        FAILED(g_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_REF, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp,
                                    &g_pDevice)))
        return E_FAIL;

    HRESULT hr;
    if (FAILED(hr = LoadShader("Shaders\\sky.hlsl", "SkyVS", "SkyPS", &g_sky))) return hr;
    if (FAILED(hr = LoadShader("Shaders\\teapot.hlsl", "TeapotVS", "TeapotPS", &g_teapot))) return hr;
    if (FAILED(hr = D3DXCreateCubeTextureFromFile(g_pDevice, "Media\\Sky.dds", &g_pSkyTexture))) return hr;
    if (FAILED(hr = D3DXCreateTeapot(g_pDevice, &g_pTeapot, NULL))) return hr;

    const D3DVERTEXELEMENT9 skyElements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    // The normal starts at byte 12, after three 4-byte floats, which is the 24-byte layout
    // D3DXCreateTeapot produces.
    const D3DVERTEXELEMENT9 meshElements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0}, D3DDECL_END()};
    if (FAILED(hr = g_pDevice->CreateVertexDeclaration(skyElements, &g_pSkyDecl))) return hr;
    return g_pDevice->CreateVertexDeclaration(meshElements, &g_pMeshDecl);
}

void DrawSky(const D3DXMATRIX& viewProj)
{
    // A cube of 12 triangles around the origin, seen from inside.
    static const D3DXVECTOR3 corners[8] = {D3DXVECTOR3(-1, -1, -1), D3DXVECTOR3(1, -1, -1), D3DXVECTOR3(-1, 1, -1),
                                           D3DXVECTOR3(1, 1, -1),   D3DXVECTOR3(-1, -1, 1), D3DXVECTOR3(1, -1, 1),
                                           D3DXVECTOR3(-1, 1, 1),   D3DXVECTOR3(1, 1, 1)};
    // Corner numbers are bits: 1 sets x, 2 sets y and 4 sets z to +1, so corner 5 is (1, -1, 1).
    // Every six indices make one face; 0, 1, 2, 2, 1, 3 is the face at z = -1.
    static const WORD indices[36] = {0, 1, 2, 2, 1, 3, 4, 6, 5, 5, 6, 7, 0, 2, 4, 4, 2, 6,
                                     1, 5, 3, 3, 5, 7, 2, 3, 6, 6, 3, 7, 0, 4, 1, 1, 4, 5};
    g_pDevice->SetVertexDeclaration(g_pSkyDecl);
    g_pDevice->SetVertexShader(g_sky.vs);
    g_pDevice->SetPixelShader(g_sky.ps);
    g_sky.vsConstants->SetMatrix(g_pDevice, "ViewProj", &viewProj);
    // The compiler picks the sampler register, so it is looked up by name, and the same number
    // unbinds the texture below.
    const UINT sampler = g_sky.psConstants->GetSamplerIndex("Sky");
    g_pDevice->SetTexture(sampler, g_pSkyTexture);
    g_pDevice->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    g_pDevice->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    g_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The cube's faces lie only 1 unit from the eye and the teapot about 4.2, so depth written
    // here would hide the teapot.
    g_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    g_pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 8, 12, indices, D3DFMT_INDEX16, corners, sizeof(D3DXVECTOR3));
    // Both states persist on the device, and the teapot relies on depth writes to hide its own far
    // parts.
    g_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    g_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    g_pDevice->SetTexture(sampler, NULL);
}

void DrawTeapot(const D3DXMATRIX& world, const D3DXMATRIX& viewProj)
{
    g_pDevice->SetVertexDeclaration(g_pMeshDecl);
    g_pDevice->SetVertexShader(g_teapot.vs);
    g_pDevice->SetPixelShader(g_teapot.ps);
    D3DXMATRIX wvp = world * viewProj;
    g_teapot.vsConstants->SetMatrix(g_pDevice, "WorldViewProj", &wvp);
    g_teapot.vsConstants->SetMatrix(g_pDevice, "World", &world);
    LPDIRECT3DVERTEXBUFFER9 vb = NULL;
    LPDIRECT3DINDEXBUFFER9 ib = NULL;
    // Both getters add a reference, which the two releases below give back.
    g_pTeapot->GetVertexBuffer(&vb);
    g_pTeapot->GetIndexBuffer(&ib);
    // DrawIndexedPrimitiveUP in DrawSky leaves stream 0 and the index buffer unset, so both are
    // bound again each frame.
    g_pDevice->SetStreamSource(0, vb, 0, g_pTeapot->GetNumBytesPerVertex());
    g_pDevice->SetIndices(ib);
    g_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, g_pTeapot->GetNumVertices(), 0, g_pTeapot->GetNumFaces());
    vb->Release();
    ib->Release();
}

void Render()
{
    g_pDevice->Clear(0, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    if (FAILED(g_pDevice->BeginScene())) return;
    // The angle grows by 0.03 radians a frame, so a full circle takes about 209 frames, and the
    // speed follows the frame rate.
    const float turn = 0.03f * g_frame;
    D3DXVECTOR3 eye(4.0f * sinf(turn), 1.2f, -4.0f * cosf(turn)), at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view, proj, viewProj, skyView, skyViewProj, world;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 3, 4.0f / 3.0f, 0.1f, 100.0f);
    viewProj = view * proj;
    skyView = view;
    // Row 4 holds the translation. Left in place, it would put the eye about 4 units away, outside
    // a cube only 2 units wide.
    skyView._41 = skyView._42 = skyView._43 = 0.0f;  // the sky moves with the eye
    skyViewProj = skyView * proj;
    DrawSky(skyViewProj);
    D3DXMatrixRotationY(&world, -0.5f * turn);
    DrawTeapot(world, viewProj);
    g_pDevice->EndScene();
    g_pDevice->Present(NULL, NULL, NULL, NULL);
    ++g_frame;
}

void Release(Shader* s)
{
    if (s->vs) s->vs->Release();
    if (s->ps) s->ps->Release();
    if (s->vsConstants) s->vsConstants->Release();
    if (s->psConstants) s->psConstants->Release();
}

void Cleanup()
{
    Release(&g_sky);
    Release(&g_teapot);
    if (g_pTeapot) g_pTeapot->Release();
    if (g_pSkyDecl) g_pSkyDecl->Release();
    if (g_pMeshDecl) g_pMeshDecl->Release();
    if (g_pSkyTexture) g_pSkyTexture->Release();
    if (g_pDevice) g_pDevice->Release();
    if (g_pD3D) g_pD3D->Release();
}

LRESULT WINAPI MsgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow)
{
    WNDCLASS wc = {CS_CLASSDC, MsgProc, 0, 0, hInstance, NULL, LoadCursor(NULL, IDC_ARROW), NULL, NULL, "ShaderSky"};
    RegisterClass(&wc);
    RECT rc = {0, 0, 320, 240};
    AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd = CreateWindow("ShaderSky", "Shaders and a sky", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                             rc.right - rc.left, rc.bottom - rc.top, NULL, NULL, hInstance, NULL);
    if (!hWnd || FAILED(InitD3D(hWnd))) {
        Cleanup();
        return 1;
    }
    ShowWindow(hWnd, nCmdShow);
    MSG msg;
    // PeekMessage leaves msg alone when the queue is empty, and the loop condition reads it, so it
    // has to start as something other than WM_QUIT.
    ZeroMemory(&msg, sizeof(msg));
    while (msg.message != WM_QUIT) {
        if (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            Render();
        }
    }
    Cleanup();
    return 0;
}
