// The device: its swap chain, state, resources, state blocks, draws and presentation.
//
// Validation happens here, once, at the API boundary; what reaches the rasterizer is
// trusted. State changes mark what a draw must rebuild (render states, fixed-function
// state, vertex layout, samplers, targets), so a draw with unchanged state rebuilds
// nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "d3d9/adapters.h"
#include "d3d9/device_backend.h"
#include "d3d9/device_state.h"
#include "d3d9/window_present.h"
#include "raster/fixed_function_cache.h"
#include "raster/renderer.h"
#include "shader/fixed_function.h"

namespace d3d9 {

// Implements the Direct3D 9 device on top of a replaceable DeviceBackend. The API setters store
// values in one DeviceState and record in a bit mask which parts of the prepared draw have gone
// stale. A draw passes through PrepareDraw, where the Build methods refresh the kept DrawCall and
// its resource list, and Execute then takes that call. Presentation first tries to show the frame
// on the backend and otherwise reads it back and goes through the window's pixels. Initialize has
// to follow construction before there is a swap chain, and the lost and reset flags govern when
// the device is usable again.
class Direct3D;
class StateBlock;
class SwapChain;

// Two kinds of reference meet here. Objects the program holds count as public references on the
// device, taken through Hold and given back through Unhold, while the device's own bindings use
// InternalRef.
class Device final : public ComObject<IDirect3DDevice9> {
public:
    // A constructor cannot return an HRESULT, so the work that can fail is left to Initialize,
    // whose result the creator has to check.
    Device(Direct3D* d3d, UINT adapter, const AdapterDeviceType& type, HWND focusWindow, DWORD behaviorFlags);
    // Defined out of line because SwapChain is only forward-declared here: the unique_ptr that
    // owns it needs the complete type to delete it. An inline or defaulted body in this header
    // would not compile.
    ~Device() override;

    // Builds the swap chain from validated present parameters.
    HRESULT Initialize(const D3DPRESENT_PARAMETERS& pp);

    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
    UINT STDMETHODCALLTYPE GetAvailableTextureMem() override;
    HRESULT STDMETHODCALLTYPE EvictManagedResources() override;
    HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* pCaps) override;
    HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
    HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
    HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override;
    void STDMETHODCALLTYPE SetCursorPosition(int X, int Y, DWORD Flags) override;
    BOOL STDMETHODCALLTYPE ShowCursor(BOOL bShow) override;
    HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters, IDirect3DSwapChain9** pSwapChain) override;
    HRESULT STDMETHODCALLTYPE GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) override;
    UINT STDMETHODCALLTYPE GetNumberOfSwapChains() override;
    // Resources the program still holds can block this call, see resetBlockers_. A backend that
    // lost its device is replaced here; the old one marks the resources it mirrored wholly dirty,
    // so the new one uploads them again from their CPU copies.
    HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    // PresentFrame, the path shared with the swap chain, takes the two rectangles and the window
    // but has no parameter for the dirty region.
    HRESULT STDMETHODCALLTYPE Present(CONST RECT* pSourceRect, CONST RECT* pDestRect, HWND hDestWindowOverride, CONST RGNDATA* pDirtyRegion) override;
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) override;
    HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) override;
    HRESULT STDMETHODCALLTYPE SetDialogBoxMode(BOOL bEnableDialogs) override;
    void STDMETHODCALLTYPE SetGammaRamp(UINT iSwapChain, DWORD Flags, CONST D3DGAMMARAMP* pRamp) override;
    void STDMETHODCALLTYPE GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) override;
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool, IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect, IDirect3DSurface9* pDestinationSurface, CONST POINT* pDestPoint) override;
    HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* pSourceTexture, IDirect3DBaseTexture9* pDestinationTexture) override;
    // A target the backend has drawn to is newer on the device than in its CPU copy
    // (`deviceNewer`), so a Download has to come before its pixels are read; without it the
    // program would get stale contents.
    HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
    HRESULT STDMETHODCALLTYPE GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) override;
    // The backend may decline the copy by returning false. The runtime then copies between the CPU
    // copies, which must be downloaded first and marked dirty afterwards so that the backend sees
    // the new pixels.
    HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect, IDirect3DSurface9* pDestSurface, CONST RECT* pDestRect, D3DTEXTUREFILTERTYPE Filter) override;
    // Follows the same rule as StretchRect: a false from the backend's ColorFill means the fill is
    // done on the CPU copy instead.
    HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9* pSurface, CONST RECT* pRect, D3DCOLOR color) override;
    HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool, IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
    HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
    HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    HRESULT STDMETHODCALLTYPE Clear(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override;
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) override;
    HRESULT STDMETHODCALLTYPE SetViewport(CONST D3DVIEWPORT9* pViewport) override;
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT STDMETHODCALLTYPE SetMaterial(CONST D3DMATERIAL9* pMaterial) override;
    HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9* pMaterial) override;
    HRESULT STDMETHODCALLTYPE SetLight(DWORD Index, CONST D3DLIGHT9* pLight) override;
    HRESULT STDMETHODCALLTYPE GetLight(DWORD Index, D3DLIGHT9* pLight) override;
    HRESULT STDMETHODCALLTYPE LightEnable(DWORD Index, BOOL Enable) override;
    HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD Index, BOOL* pEnable) override;
    HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD Index, CONST float* pPlane) override;
    HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD Index, float* pPlane) override;
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override;
    HRESULT STDMETHODCALLTYPE BeginStateBlock() override;
    HRESULT STDMETHODCALLTYPE EndStateBlock(IDirect3DStateBlock9** ppSB) override;
    HRESULT STDMETHODCALLTYPE SetClipStatus(CONST D3DCLIPSTATUS9* pClipStatus) override;
    HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS9* pClipStatus) override;
    HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* pNumPasses) override;
    HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT PaletteNumber, CONST PALETTEENTRY* pEntries) override;
    HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) override;
    HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT PaletteNumber) override;
    HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* PaletteNumber) override;
    HRESULT STDMETHODCALLTYPE SetScissorRect(CONST RECT* pRect) override;
    HRESULT STDMETHODCALLTYPE GetScissorRect(RECT* pRect) override;
    HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(BOOL bSoftware) override;
    BOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() override;
    HRESULT STDMETHODCALLTYPE SetNPatchMode(float nSegments) override;
    float STDMETHODCALLTYPE GetNPatchMode() override;
    // The vertex count follows from the primitive type and count, and PrepareDraw hands it back:
    // 10 triangles read 30 vertices as a list but 12 as a strip or fan.
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex, UINT NumVertices, UINT startIndex, UINT primCount) override;
    // The vertices lie in the program's own memory, so stream 0 has no BackendResource behind it,
    // and its pointer is valid during this call only. PrepareDraw receives it as `userStream`.
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    // Both the indices and the vertices come from program memory here, so neither has a resource
    // in DrawResources and neither pointer may be kept for a later draw.
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices, UINT PrimitiveCount, CONST void* pIndexData, D3DFORMAT IndexDataFormat, CONST void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    HRESULT STDMETHODCALLTYPE ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount, IDirect3DVertexBuffer9* pDestBuffer, IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(CONST D3DVERTEXELEMENT9* pVertexElements, IDirect3DVertexDeclaration9** ppDecl) override;
    HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
    HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override;
    HRESULT STDMETHODCALLTYPE SetFVF(DWORD FVF) override;
    HRESULT STDMETHODCALLTYPE GetFVF(DWORD* pFVF) override;
    HRESULT STDMETHODCALLTYPE CreateVertexShader(CONST DWORD* pFunction, IDirect3DVertexShader9** ppShader) override;
    HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* pShader) override;
    HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9** ppShader) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT StartRegister, CONST float* pConstantData, UINT Vector4fCount) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT StartRegister, CONST int* pConstantData, UINT Vector4iCount) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT StartRegister, CONST BOOL* pConstantData, UINT BoolCount) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes, UINT Stride) override;
    HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes, UINT* pStride) override;
    HRESULT STDMETHODCALLTYPE SetStreamSourceFreq(UINT StreamNumber, UINT Setting) override;
    HRESULT STDMETHODCALLTYPE GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) override;
    HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
    HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9** ppIndexData) override;
    HRESULT STDMETHODCALLTYPE CreatePixelShader(CONST DWORD* pFunction, IDirect3DPixelShader9** ppShader) override;
    HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* pShader) override;
    HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9** ppShader) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT StartRegister, CONST float* pConstantData, UINT Vector4fCount) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT StartRegister, CONST int* pConstantData, UINT Vector4iCount) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT StartRegister, CONST BOOL* pConstantData, UINT BoolCount) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;
    HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT Handle, CONST float* pNumSegs, CONST D3DRECTPATCH_INFO* pRectPatchInfo) override;
    HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT Handle, CONST float* pNumSegs, CONST D3DTRIPATCH_INFO* pTriPatchInfo) override;
    HRESULT STDMETHODCALLTYPE DeletePatch(UINT Handle) override;
    HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) override;

    // For objects of this device.
    void Hold(bool blocksReset);
    // `blocksReset` must equal the value given to the matching Hold, or the count of reset
    // blockers drifts. DeviceChild asks BlocksReset() both times, so an object's answer must not
    // change between its first and last public reference.
    void Unhold(bool blocksReset);
    bool TakeVideoMemory(std::size_t bytes);  // false: out of video memory (injected)
    void SimulateFocusLoss(bool lost);
    // Null while no state block is being recorded. The pointer is borrowed, and callers get no
    // reference with it.
    StateBlock* recording() const { return recording_; }
    // Gives write access without touching the dirty bits. Code that changes the state through this
    // reference must also call StateBlockApplied, or the next draw uses what was built from the
    // old values.
    DeviceState& state() { return state_; }
    const D3DPRESENT_PARAMETERS& presentParameters() const { return pp_; }
    // Borrowed from the unique_ptr: the pointer dangles once the back buffer is replaced or
    // released, so fetch it again rather than keep it.
    Surface* backBuffer() const { return backBuffer_.get(); }
    // Fetch this at each use. Reset can install another backend, after which an earlier pointer
    // refers to a destroyed object.
    DeviceBackend* backend() const { return backend_.get(); }
    // A block can touch state of several kinds, so everything is marked stale instead of working
    // out which bits its contents need.
    void StateBlockApplied() { dirty_ = kDirtyAll; }

    // Present and raster status, shared with the swap chain.
    HRESULT PresentFrame(const RECT* src, const RECT* dst, HWND override);
    HRESULT RasterStatus(D3DRASTER_STATUS* status);
    D3DDISPLAYMODE DisplayMode() const;

protected:
    bool Supports(REFIID riid) const override { return riid == IID_IDirect3DDevice9; }
    // Because objects the program holds keep public references on the device, this cannot run
    // until the program has let go of them as well as of the device itself.
    void OnLastPublicRef() override;

private:
    // One change may need several bits. A render state that fixed function also reads concerns
    // both of the first two, 1 | 2 = 3; setting only one would leave the other half of the draw
    // stale.
    enum DirtyBits : std::uint32_t {
        kDirtyPipeline = 1u << 0,       // render states, viewport, scissor, clip planes
        kDirtyFixedFunction = 1u << 1,  // transforms, lights, material, stage states, FF render states
        kDirtyVertexLayout = 1u << 2,   // FVF, declaration, streams
        kDirtySamplers = 1u << 3,       // textures and sampler states
        kDirtyTargets = 1u << 4,        // render targets and depth buffer
        kDirtyShaders = 1u << 5,
        // Sets all 32 bits and not just the six named ones (0x3F), so a bit added later is covered
        // without changing this value.
        kDirtyAll = 0xFFFFFFFFu,
    };

    HRESULT CreateSwapChainSurfaces();
    // The bound render targets and depth buffer may be these very surfaces, so those references
    // have to be dropped before the surfaces are destroyed.
    void ReleaseSwapChainSurfaces();
    void ResetStateToDefaults();
    void UpdateLostState();
    // Says what the present parameters ask for. Whether the host's display was really switched is
    // tracked separately in hostFullScreen_.
    bool FullScreen() const { return !pp_.Windowed; }
    // Shows `source` of the back buffer in the window on the device itself; false when it
    // cannot, and the frame is to be read back and shown through the window's pixels.
    bool PresentOnDevice(HWND window, const RECT& source, const RECT* dest, UINT intervals);
    // A present that comes back with `paced` set has already waited in the driver. Waiting here as
    // well would count the interval twice, turning one blank per frame into two.
    void WaitForVBlanks(UINT intervals);
    // A null hDeviceWindow falls back to the focus window given at creation. The override window
    // passed to Present is not considered here.
    HWND PresentWindow() const { return pp_.hDeviceWindow ? pp_.hDeviceWindow : focus_; }

    HRESULT SetTextureSlot(int slot, IDirect3DBaseTexture9* texture);
    // The defaults suit callers that have no multisample parameters, such as
    // CreateOffscreenPlainSurface; CreateRenderTarget and CreateDepthStencilSurface receive a type
    // and quality from the program.
    HRESULT CreateSurfaceObject(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage,
                                bool lockable, IDirect3DSurface9** out,
                                D3DMULTISAMPLE_TYPE multisample = D3DMULTISAMPLE_NONE, DWORD quality = 0);
    // Whether surfaces of `format` may have this multisample type and quality, as the
    // checks answer for this device.
    bool MultisampleAllowed(D3DFORMAT format, D3DMULTISAMPLE_TYPE type, DWORD quality);
    // Averages the samples of a multisampled colour surface into `memory`, described by
    // `resolved`; false when the surface cannot be resolved.
    bool Resolve(const raster::Surface& multisampled, std::vector<std::uint8_t>* memory, raster::Surface* resolved);
    bool RecordingLight(DWORD index, LightSlot** slot);

    // Draws.
    HRESULT PrepareDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT* vertexCount,
                        const raster::VertexStream* userStream = nullptr);
    // Can fail, as BuildPrograms can, and a false has to stop the draw, since the kept call would
    // otherwise describe an incomplete layout.
    bool BuildVertexLayout();
    // Has no failure to report, like BuildSamplers and BuildTargets: the values it reads were
    // validated when they were set.
    void BuildPipelineState();
    bool BuildPrograms();
    void BuildSamplers();
    void BuildTargets();
    // Being const, it reads the device's state and writes only through `ff`, so it cannot clear or
    // set dirty bits.
    void FillFixedFunctionState(shader::FixedFunctionState* ff) const;
    // The call's pointers and drawResources_ must describe the same memory, because a backend
    // finds an offset by subtraction: a stream pointer of 0x1040 in a buffer whose `bytes` is
    // 0x1000 means offset 64.
    HRESULT Execute(raster::DrawCall& call);
    // Not const, because a vertex format set through SetFVF may first need a declaration made for
    // it and kept in fvfDeclarations_.
    const VertexDeclaration* CurrentDeclaration();

    // Executes the clears and draws; outlives every surface of the device.
    std::unique_ptr<DeviceBackend> backend_;

    // A plain pointer, which by itself holds no reference on the object.
    Direct3D* d3d_;
    UINT adapter_;
    AdapterDeviceType type_;
    HWND focus_;
    DWORD behavior_;
    // All zeros until parameters are stored, and a zero Windowed makes FullScreen() answer true,
    // so do not ask it before then.
    D3DPRESENT_PARAMETERS pp_{};

    // Members are destroyed in reverse order of declaration. The bindings below go first, then the
    // swap chain and these surfaces, and backend_ last, so a surface can still have its backend
    // copy released. Keep this order when adding members.
    std::unique_ptr<Surface> backBuffer_;
    // Kept apart from depthStencil_ because the program can bind another depth buffer, or none,
    // while the device still owns this one.
    std::unique_ptr<Surface> autoDepth_;
    std::unique_ptr<SwapChain> swapChain_;
    // Indexed by RenderTargetIndex and sized like DrawResources::colorTargets, so a slot has the
    // same number in both.
    InternalRef<Surface> renderTargets_[raster::kMaxRenderTargets];
    InternalRef<Surface> depthStencil_;

    DeviceState state_;
    StateBlock* recording_ = nullptr;
    // Keyed by the FVF code, so setting the same code again finds the declaration made before
    // instead of making another.
    std::map<DWORD, InternalRef<VertexDeclaration>> fvfDeclarations_;

    // Unsigned, so a release without a matching hold would wrap from 0 to 4294967295 and look like
    // a device that can never be reset.
    UINT resetBlockers_ = 0;  // default-pool resources and state blocks the program holds
    std::size_t videoMemoryUsed_ = 0;
    bool inScene_ = false;
    // This and needsReset_ correspond to the two answers TestCooperativeLevel has for an unusable
    // device: D3DERR_DEVICELOST while it must wait, D3DERR_DEVICENOTRESET once Reset may be
    // called.
    bool lost_ = false;            // lost until the window is back
    bool needsReset_ = false;      // the window is back: Reset is due
    bool focusLossSimulated_ = false;
    // Separate from lost_ because the window's return does not cure it: the backend itself has to
    // be replaced by Reset.
    bool backendLost_ = false;     // the backend lost its device (a GPU reset)
    bool hostFullScreen_ = false;  // the host's display was switched for this device
    bool dialogBoxMode_ = false;
    bool softwareVertexProcessing_ = false;

    // Cursor.
    std::vector<std::uint32_t> cursorPixels_;
    // Needed only when the frame is not shown on the device. Keeping the vector saves a large
    // allocation per frame: 1920 x 1080 pixels of 4 bytes are 8,294,400 bytes.
    std::vector<std::uint32_t> presentPixels_;  // the frame Present hands to the window, reused
    // The raster::Surface that Resolve fills in describes this memory, so that description is
    // stale once the vector is resized.
    std::vector<std::uint8_t> presentResolve_;  // a multisampled back buffer resolved, reused
    // The hot spot is the pixel of the image that sits on the cursor position: with a hot spot of
    // (5, 3) and a position of (100, 80), the image's top left corner belongs at (95, 77).
    UINT cursorWidth_ = 0, cursorHeight_ = 0, cursorHotX_ = 0, cursorHotY_ = 0;
    int cursorX_ = 0, cursorY_ = 0;
    // Starts hidden, since a Direct3D cursor does not appear until the program calls
    // ShowCursor(TRUE).
    bool cursorVisible_ = false;

    // Presentation timing.
    std::int64_t lastPresentVBlank_ = -1;
    // Takes the address of the unique_ptr and not of the backend, so it follows a backend that
    // Reset replaces. Being declared after backend_, it is destroyed first, while the backend is
    // still there.
    NativeWindows nativeWindows_{&backend_};

    // Drawing.
    raster::FixedFunctionCache fixedFunctionCache_;
    // Starts with every bit set because nothing is built yet, which makes the first draw build all
    // parts.
    std::uint32_t dirty_ = kDirtyAll;
    // Kept from draw to draw, so a part that is not rebuilt carries over. A setter that forgets
    // its dirty bit therefore makes the next draw run with old values.
    std::unique_ptr<raster::DrawCall> call_;
    // Goes with call_ and has to be updated together with it. A stream set in the call but null
    // here tells the backend that the vertices are program memory.
    DrawResources drawResources_;
    // The fixed-function pipeline runs as generated programs: the keys below select the vertex and
    // pixel programs, while the constant arrays carry values such as matrices and colours.
    shader::FixedFunctionState ffState_;
    shader::FixedFunctionVertexKey ffVertexKey_;
    shader::FixedFunctionPixelKey ffPixelKey_;
    // Shared ownership keeps the program alive for the device even if the cache drops its own
    // entry.
    std::shared_ptr<const raster::CompiledProgram> ffVertexProgram_;
    std::shared_ptr<const raster::CompiledProgram> ffPixelProgram_;
    // Each row is one four-component register of 16 bytes, so a full 4 x 4 matrix takes four rows.
    float ffVertexConstants_[shader::kFixedFunctionVertexConstants][4] = {};
    float ffPixelConstants_[shader::kFixedFunctionPixelConstants][4] = {};
    // Does not own the declaration, so it must not be read after that declaration is gone; null
    // means no layout has been built.
    const VertexDeclaration* layoutDeclaration_ = nullptr;
    // For vertices that already carry screen positions (D3DFVF_XYZRHW), which skip the world, view
    // and projection transforms.
    bool pretransformed_ = false;
    // Member vectors keep their capacity between calls. Growing one moves its contents, so size it
    // before taking the pointer that goes into a draw.
    std::vector<std::uint8_t> userVertices_;
    std::vector<std::uint8_t> userIndices_;
};

}  // namespace d3d9
