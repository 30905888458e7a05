// CDemoApp: construction, the scene start with its loading text, the device check, and the
// device hooks that create, reset, lose and destroy the scene's resources.
#include "demo/demo_app.h"

#include <cstring>

#include "dxerr9.h"
#include "windows.h"

namespace {

constexpr char kMeshName[] = "CD3DFile_Mesh";
constexpr char kModelFile[] = "ufo.x";
constexpr char kBackgroundFile[] = "map.x";
constexpr char kEffectFile[] = "hlsl.fx";  // opened from the working folder, without the media search

template <class T>
void ReleaseAndClear(T*& object)
{
    if (object) {
        // Clearing the pointer makes a second call do nothing, so the hooks below can run after a
        // partial set-up.
        object->Release();
        object = nullptr;
    }
}

template <class T>
void DeleteAndClear(T*& object)
{
    delete object;
    object = nullptr;
}

}  // namespace

// The trace line of a failed start-up step, with this file's own name and line.
#define DEMO_TRACE(message, hr) DXTraceA(__FILE_NAME__, static_cast<DWORD>(__LINE__), (hr), (message), FALSE)

void FillMaterial(D3DMATERIAL9& material, float r, float g, float b, float a)
{
    // Specular, emissive and power stay zero; diffuse and ambient get the same colour.
    std::memset(&material, 0, sizeof material);
    material.Diffuse = {r, g, b, a};
    material.Ambient = {r, g, b, a};
}

// The two meshes and the font are created here without a device and get their device objects in
// the hooks. The other pointers and the handles start null, so the release code can run before
// anything has been created.
CDemoApp::CDemoApp()
    : modelMesh(new CModelMesh(kMeshName)),
      backgroundMesh(new CModelMesh(kMeshName)),
      compositeDepth(nullptr),
      compositeTexture(nullptr),
      compositeSurface(nullptr),
      intermediateDepth(nullptr),
      intermediateTexture(nullptr),
      intermediateSurface(nullptr),
      effect(nullptr),
      techniqueHandle(nullptr),
      wvHandle(nullptr),
      vpHandle(nullptr),
      lastWvHandle(nullptr),
      lightDirHandle(nullptr),
      eyePosHandle(nullptr),
      colHandle(nullptr),
      srcMapHandle(nullptr),
      world(),
      view(),
      projection(),
      lastWorldView(),
      showLoadingText(TRUE),
      font(nullptr),
      keys{},
      angleX(-0.54f),
      angleY(1.41f),
      distance(4.0f),
      lastWorldViewSet(false)
{
    width = 512;
    height = 512;
    title = "main";
    enumerator.needsDepthBuffer = true;
    preferFullScreenAtStart = false;
    deviceCursorInFullScreen = false;
    font = new CGlyphFont("Arial", 12, Bold);
}

// The meshes and the font are deleted in OnShutdown.
CDemoApp::~CDemoApp() = default;

HRESULT CDemoApp::OnInitScene()
{
    // Painted at once, so the text stays while the device objects are made.
    SendMessageA(mainWindow, WM_PAINT, 0, 0);
    // Cleared after the send, which returns once the message has been handled. Clearing it earlier
    // would make HandleMessage skip the text; from here on WM_PAINT goes straight to the base
    // class.
    showLoadingText = FALSE;
    return S_OK;
}

// Draws the loading text over the client area while showLoadingText is set, then hands the message
// to CRenderApp in either case. GetDC is used instead of BeginPaint, so the update region is not
// validated here and the base class still finds it.
LRESULT CDemoApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT && showLoadingText) {
        HDC dc = GetDC(window);
        char strMsg[MAX_PATH];
        wsprintfA(strMsg, "Loading... Please wait");
        RECT rct;
        GetClientRect(window, &rct);
        DrawTextA(dc, strMsg, -1, &rct, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ReleaseDC(window, dc);
    }
    return CRenderApp::HandleMessage(window, message, wParam, lParam);
}

// Without vertex shaders 1.1 the effect's vertex shaders need software vertex processing.
HRESULT CDemoApp::OnValidateDevice(const D3DCAPS9* caps, DWORD behaviorFlags, D3DFORMAT)
{
    // The version is 0xFFFE in the high word, then major and minor bytes: 1.1 is 0xFFFE0101 and
    // 2.0 is 0xFFFE0200, so a plain unsigned comparison orders them. A device without vertex
    // shaders reports a smaller number.
    if (static_cast<std::uint32_t>(caps->VertexShaderVersion) >= static_cast<std::uint32_t>(D3DVS_VERSION(1, 1)))
        return S_OK;
    if (behaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        return S_OK;
    return E_FAIL;
}

// Stops at the first failure and returns its code, leaving the objects made so far in place;
// OnDestroyDeviceObjects releases them. The meshes and the font are used without a null test, so
// they must still exist when this runs.
HRESULT CDemoApp::OnCreateDeviceObjects()
{
    if (HRESULT hr = modelMesh->CreateFromFile(device, kModelFile); FAILED(hr))
        return DEMO_TRACE("LoadCar", hr);
    if (HRESULT hr = backgroundMesh->CreateFromFile(device, kBackgroundFile); FAILED(hr))
        return DEMO_TRACE("Load BG", hr);

    ID3DXBuffer* pErr = nullptr;
    if (HRESULT hr = D3DXCreateEffectFromFileA(device, kEffectFile, nullptr, nullptr, D3DXSHADER_DEBUG, nullptr,
                                               &effect, &pErr);
        FAILED(hr)) {
        // Keeps the `if (effect)` tests in the other hooks correct after a failed build.
        effect = nullptr;
        // The buffer is present only if the compiler had something to say, so it is tested before
        // its text is shown.
        if (pErr) {
            MessageBoxA(nullptr, static_cast<const char*>(pErr->GetBufferPointer()), "ERROR", MB_OK);
            pErr->Release();
        }
        return DEMO_TRACE("CreateEffectFromFile", hr);
    }
    ReleaseAndClear(pErr);  // warnings of a successful build

    // Handles belong to this effect object and must be looked up again whenever it is rebuilt. A
    // name that the effect file does not contain gives a null handle.
    techniqueHandle = effect->GetTechniqueByName("TShader");
    srcMapHandle = effect->GetParameterByName(nullptr, "SrcMap");
    wvHandle = effect->GetParameterByName(nullptr, "mWV");
    vpHandle = effect->GetParameterByName(nullptr, "mVP");
    lastWvHandle = effect->GetParameterByName(nullptr, "mLastWV");
    lightDirHandle = effect->GetParameterByName(nullptr, "vLightDir");
    eyePosHandle = effect->GetParameterByName(nullptr, "vEyePos");
    colHandle = effect->GetParameterByName(nullptr, "vCol");

    font->CreateDeviceObjects(device);
    return S_OK;
}

// Sets up what a device reset loses: render, stage and sampler states, and the render targets in
// the default pool. The matrices are rebuilt as well, since the projection depends on the size of
// the back buffer.
HRESULT CDemoApp::OnResetDeviceObjects()
{
    if (modelMesh)
        modelMesh->ResetDeviceObjects(device);
    if (backgroundMesh)
        backgroundMesh->ResetDeviceObjects(device);
    if (effect)
        effect->OnResetDevice();

    D3DMATERIAL9 mtrl;
    FillMaterial(mtrl, 1.0f, 0.0f, 0.0f, 1.0f);
    device->SetMaterial(&mtrl);

    device->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, 0x000F0F0F);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);

    // Colour is the texture times the lit diffuse colour, while alpha comes from the texture
    // alone.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);

    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

    D3DXMatrixIdentity(&world);
    // The eye is 5 units in front of the origin on the negative z axis; in this left-handed view
    // it looks towards positive z.
    const D3DXVECTOR3 vFromPt(0.0f, 0.0f, -5.0f), vLookatPt(0.0f, 0.0f, 0.0f), vUpVec(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &vFromPt, &vLookatPt, &vUpVec);

    // Both sizes are converted before the division, as integers would cut 640 / 480 down to 1
    // instead of 1.33.
    const float aspect = static_cast<float>(backBufferDesc.Width) / static_cast<float>(backBufferDesc.Height);
    D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, aspect, 1.0f, 100.0f);

    if (font)
        font->ResetDeviceObjects();

    // The targets keep their size whatever the back buffer's.
    if (FAILED(device->CreateDepthStencilSurface(kTargetSize, kTargetSize, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                 &compositeDepth, nullptr)) ||
        FAILED(device->CreateTexture(kTargetSize, kTargetSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                     D3DPOOL_DEFAULT, &compositeTexture, nullptr)) ||
        FAILED(compositeTexture->GetSurfaceLevel(0, &compositeSurface)) ||
        FAILED(device->CreateDepthStencilSurface(kTargetSize, kTargetSize, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                 &intermediateDepth, nullptr)) ||
        FAILED(device->CreateTexture(kTargetSize, kTargetSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                     D3DPOOL_DEFAULT, &intermediateTexture, nullptr)) ||
        FAILED(intermediateTexture->GetSurfaceLevel(0, &intermediateSurface)))
        return E_FAIL;
    // The chain of calls above ends at the first failure. Whatever it had already made stays in
    // the members until OnLostDeviceObjects releases it.
    return S_OK;
}

// The counterpart of OnResetDeviceObjects. A Direct3D 9 device cannot be reset while default-pool
// resources are still held, so the targets are released here.
HRESULT CDemoApp::OnLostDeviceObjects()
{
    // A surface from GetSurfaceLevel holds a reference of its own, so it has to be released as
    // well as its texture.
    ReleaseAndClear(intermediateSurface);
    ReleaseAndClear(intermediateTexture);
    ReleaseAndClear(intermediateDepth);
    ReleaseAndClear(compositeSurface);
    ReleaseAndClear(compositeTexture);
    ReleaseAndClear(compositeDepth);
    // The meshes and the font exist until OnShutdown, which the shell calls last.
    if (modelMesh)
        modelMesh->LoseDeviceObjects();
    if (backgroundMesh)
        backgroundMesh->LoseDeviceObjects();
    if (font)
        font->LoseDeviceObjects();
    // Pairs with OnResetDevice in the reset hook: the effect object survives the reset and keeps
    // its handles.
    if (effect)
        effect->OnLostDevice();
    return S_OK;
}

HRESULT CDemoApp::OnDestroyDeviceObjects()
{
    // This ends the effect and with it the handles, which keep their old values and must not be
    // used until OnCreateDeviceObjects has run again.
    ReleaseAndClear(effect);
    if (modelMesh)
        modelMesh->DestroyDeviceObjects();
    if (backgroundMesh)
        backgroundMesh->DestroyDeviceObjects();
    if (font)
        font->DestroyDeviceObjects();
    return S_OK;
}

// Deletes what the constructor allocated. The pointers become null, which the lose and destroy
// hooks test for, but OnCreateDeviceObjects does not and so cannot run after this.
HRESULT CDemoApp::OnShutdown()
{
    DeleteAndClear(backgroundMesh);
    DeleteAndClear(modelMesh);
    DeleteAndClear(font);
    return S_OK;
}
