// d3d9.h: the Direct3D 9 interfaces.
//
// The interfaces are abstract classes with their methods in the API's documented order, so
// that code written for Direct3D 9 compiles unchanged. Every object is reference counted
// through IUnknown; every resource holds a reference on the device that created it.
#pragma once

#include "d3d9types.h"
#include "d3d9caps.h"

// The version this runtime implements; earlier versions of the same interfaces (31) are
// accepted too.
#define D3D_SDK_VERSION 32

// ---------------------------------------------------------------------------------------
// Interface identifiers

DEFINE_GUID(IID_IDirect3D9, 0x81bdcbca, 0x64d4, 0x426d, 0xae, 0x8d, 0xad, 0x01, 0x47, 0xf4, 0x27, 0x5c);
// These values are a fixed contract with callers: a program names an interface by passing its
// identifier to QueryInterface or GetContainer, and the object recognises it by comparing all
// sixteen bytes. A single changed digit compiles, but the request then matches nothing.
DEFINE_GUID(IID_IDirect3DDevice9, 0xd0223b96, 0xbf7a, 0x43fd, 0x92, 0xbd, 0xa4, 0x3b, 0x0d, 0x82, 0xb9, 0xeb);
DEFINE_GUID(IID_IDirect3DResource9, 0x05eec05d, 0x8f7d, 0x4362, 0xb9, 0x99, 0xd1, 0xba, 0xf3, 0x57, 0xc7, 0x04);
DEFINE_GUID(IID_IDirect3DBaseTexture9, 0x580ca87e, 0x1d3c, 0x4d54, 0x99, 0x1d, 0xb7, 0xd3, 0xe3, 0xc2, 0x98, 0xce);
DEFINE_GUID(IID_IDirect3DTexture9, 0x85c31227, 0x3de5, 0x4f00, 0x9b, 0x3a, 0xf1, 0x1a, 0xc3, 0x8c, 0x18, 0xb5);
DEFINE_GUID(IID_IDirect3DCubeTexture9, 0xfff32f81, 0xd953, 0x473a, 0x92, 0x23, 0x93, 0xd6, 0x52, 0xab, 0xa9, 0x3f);
DEFINE_GUID(IID_IDirect3DVolumeTexture9, 0x2518526c, 0xe789, 0x4111, 0xa7, 0xb9, 0x47, 0xef, 0x32, 0x8d, 0x13, 0xe6);
DEFINE_GUID(IID_IDirect3DVertexBuffer9, 0xb64bb1b5, 0xfd70, 0x4df6, 0xbf, 0x91, 0x19, 0xd0, 0xa1, 0x24, 0x55, 0xe3);
DEFINE_GUID(IID_IDirect3DIndexBuffer9, 0x7c9dd65e, 0xd3f7, 0x4529, 0xac, 0xee, 0x78, 0x58, 0x30, 0xac, 0xde, 0x35);
DEFINE_GUID(IID_IDirect3DSurface9, 0x0cfbaf3a, 0x9ff6, 0x429a, 0x99, 0xb3, 0xa2, 0x79, 0x6a, 0xf8, 0xb8, 0x9b);
DEFINE_GUID(IID_IDirect3DVolume9, 0x24f416e6, 0x1f67, 0x4aa7, 0xb8, 0x8e, 0xd3, 0x3f, 0x6f, 0x31, 0x28, 0xa1);
DEFINE_GUID(IID_IDirect3DSwapChain9, 0x794950f2, 0xadfc, 0x458a, 0x90, 0x5e, 0x10, 0xa1, 0x0b, 0x0b, 0x50, 0x3b);
DEFINE_GUID(IID_IDirect3DVertexDeclaration9, 0xdd13c59c, 0x36fa, 0x4098, 0xa8, 0xfb, 0xc7, 0xed, 0x39, 0xdc, 0x85, 0x46);
DEFINE_GUID(IID_IDirect3DVertexShader9, 0xefc5557e, 0x6265, 0x4613, 0x8a, 0x94, 0x43, 0x85, 0x78, 0x89, 0xeb, 0x36);
DEFINE_GUID(IID_IDirect3DPixelShader9, 0x6d3bdbdc, 0x5b02, 0x4415, 0xb8, 0x52, 0xce, 0x5e, 0x8b, 0xcc, 0xb2, 0x89);
DEFINE_GUID(IID_IDirect3DStateBlock9, 0xb07c4fe5, 0x310d, 0x4ba8, 0xa2, 0x3c, 0x4f, 0x0f, 0x20, 0x6f, 0x21, 0x8b);
DEFINE_GUID(IID_IDirect3DQuery9, 0xd9771460, 0xa695, 0x4f26, 0xbb, 0xd3, 0x27, 0xb8, 0x40, 0xb5, 0x41, 0xcc);

// ---------------------------------------------------------------------------------------
// Result codes

#define _FACD3D 0x876
// The leading 1 is the severity bit, so FAILED is true for every code built here. With 2156
// (0x86C) the parts 0x80000000, 0x08760000 and 0x086C combine to 0x8876086C.
#define MAKE_D3DHRESULT(code) MAKE_HRESULT(1, _FACD3D, code)
// Severity 0 makes these success codes that are still not zero: 2159 (0x86F) gives 0x0876086F.
// SUCCEEDED accepts them, while a test for equality with D3D_OK does not.
#define MAKE_D3DSTATUS(code) MAKE_HRESULT(0, _FACD3D, code)

#define D3D_OK S_OK

// The codes are written in decimal while debuggers usually show the result in hexadecimal: 2072 is
// 0x818, so this one appears as 0x88760818. The sequence has gaps, for example at 2080, and
// programs may compare the raw numbers, so the codes must not be renumbered.
#define D3DERR_WRONGTEXTUREFORMAT MAKE_D3DHRESULT(2072)
#define D3DERR_UNSUPPORTEDCOLOROPERATION MAKE_D3DHRESULT(2073)
#define D3DERR_UNSUPPORTEDCOLORARG MAKE_D3DHRESULT(2074)
#define D3DERR_UNSUPPORTEDALPHAOPERATION MAKE_D3DHRESULT(2075)
#define D3DERR_UNSUPPORTEDALPHAARG MAKE_D3DHRESULT(2076)
#define D3DERR_TOOMANYOPERATIONS MAKE_D3DHRESULT(2077)
#define D3DERR_CONFLICTINGTEXTUREFILTER MAKE_D3DHRESULT(2078)
#define D3DERR_UNSUPPORTEDFACTORVALUE MAKE_D3DHRESULT(2079)
#define D3DERR_CONFLICTINGRENDERSTATE MAKE_D3DHRESULT(2081)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER MAKE_D3DHRESULT(2082)
#define D3DERR_CONFLICTINGTEXTUREPALETTE MAKE_D3DHRESULT(2086)
#define D3DERR_DRIVERINTERNALERROR MAKE_D3DHRESULT(2087)
#define D3DERR_NOTFOUND MAKE_D3DHRESULT(2150)
#define D3DERR_MOREDATA MAKE_D3DHRESULT(2151)
// Lost and not-reset are two stages of one recovery. While TestCooperativeLevel reports this code,
// the program can only wait and ask again; once it reports D3DERR_DEVICENOTRESET, Reset may be
// tried.
#define D3DERR_DEVICELOST MAKE_D3DHRESULT(2152)
#define D3DERR_DEVICENOTRESET MAKE_D3DHRESULT(2153)
#define D3DERR_NOTAVAILABLE MAKE_D3DHRESULT(2154)
// 380 lies well below the neighbouring codes and yields 0x8876017C, so a range test starting at
// 2072 would miss it.
#define D3DERR_OUTOFVIDEOMEMORY MAKE_D3DHRESULT(380)
#define D3DERR_INVALIDDEVICE MAKE_D3DHRESULT(2155)
#define D3DERR_INVALIDCALL MAKE_D3DHRESULT(2156)
#define D3DERR_DRIVERINVALIDCALL MAKE_D3DHRESULT(2157)
// This has failure severity, but it means "not yet": a call that was asked not to wait found the
// graphics processor still busy. The caller can repeat the call later, and nothing has been lost.
#define D3DERR_WASSTILLDRAWING MAKE_D3DHRESULT(540)
#define D3DERR_DEVICEREMOVED MAKE_D3DHRESULT(2160)
#define D3DERR_DEVICEHUNG MAKE_D3DHRESULT(2164)
// CheckDeviceFormat can answer with this when automatic mipmap generation was asked for: the
// format is usable, but its mip levels will not be generated. Callers that treat any success as
// full support overlook that.
#define D3DOK_NOAUTOGEN MAKE_D3DSTATUS(2159)
#define S_NOT_RESIDENT MAKE_D3DSTATUS(2165)
#define S_RESIDENT_IN_SHARED_MEMORY MAKE_D3DSTATUS(2166)
#define S_PRESENT_MODE_CHANGED MAKE_D3DSTATUS(2167)
#define S_PRESENT_OCCLUDED MAKE_D3DSTATUS(2168)

// ---------------------------------------------------------------------------------------
// Flags of IDirect3D9

#define D3DADAPTER_DEFAULT 0
#define D3DENUM_WHQL_LEVEL 0x00000002L
#define D3DENUM_NO_DRIVERVERSION 0x00000004L
#define D3DCURRENT_DISPLAY_MODE 0x00EFFFFFL

// Direct3D 9 may switch the x87 unit of the calling thread to single precision, which changes the
// results of the program's own double arithmetic. This flag asks for the precision to be left
// alone.
#define D3DCREATE_FPU_PRESERVE 0x00000002L
// Without this flag the program itself must keep calls on the device and its resources from
// overlapping between threads.
#define D3DCREATE_MULTITHREADED 0x00000004L
// A pure device gives up most state queries in exchange for less bookkeeping, so code that saves
// and restores state through the Get methods cannot rely on them. It goes together with hardware
// vertex processing: 0x40 | 0x10 = 0x50.
#define D3DCREATE_PUREDEVICE 0x00000010L
// The software, hardware and mixed flags are alternatives: BehaviorFlags must hold exactly one of
// the three, and the other creation flags are combined with it.
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L
#define D3DCREATE_DISABLE_DRIVER_MANAGEMENT 0x00000100L
#define D3DCREATE_ADAPTERGROUP_DEVICE 0x00000200L
#define D3DCREATE_DISABLE_DRIVER_MANAGEMENT_EX 0x00000400L
#define D3DCREATE_NOWINDOWCHANGES 0x00000800L

// SetPrivateData flag: the data is an IUnknown that the resource holds a reference on.
#define D3DSPD_IUNKNOWN 0x00000001L

// Flags of ProcessVertices.
#define D3DPV_DONOTCOPYDATA (1 << 0)

// ---------------------------------------------------------------------------------------
// Interfaces

struct IDirect3D9;
// The interfaces refer to each other in circles, for example a device creates textures and a
// texture returns its device, so the names must exist before the first definition. A pointer to an
// incomplete type is enough for a parameter, but a base class must be complete, which is why the
// resource interface is defined before the textures, buffers and surface.
struct IDirect3DDevice9;
struct IDirect3DResource9;
struct IDirect3DBaseTexture9;
struct IDirect3DTexture9;
struct IDirect3DCubeTexture9;
struct IDirect3DVolumeTexture9;
struct IDirect3DVolume9;
struct IDirect3DSurface9;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct IDirect3DSwapChain9;
struct IDirect3DStateBlock9;
struct IDirect3DVertexDeclaration9;
struct IDirect3DVertexShader9;
struct IDirect3DPixelShader9;
struct IDirect3DQuery9;

// The Direct3D object: adapters, their modes and capabilities, and device creation.
struct IDirect3D9 : public IUnknown {
    // The first slot after those inherited from IUnknown. Compiled callers reach a method by its
    // position in the virtual table, so inserting, removing or reordering a declaration in any of
    // these interfaces redirects their calls to the wrong method without a compile error.
    virtual HRESULT STDMETHODCALLTYPE RegisterSoftwareDevice(void* pInitializeFunction) = 0;
    // Adapter arguments run from 0 to this count minus 1, with D3DADAPTER_DEFAULT naming the
    // first.
    virtual UINT STDMETHODCALLTYPE GetAdapterCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAdapterIdentifier(UINT Adapter, DWORD Flags,
                                                           D3DADAPTER_IDENTIFIER9* pIdentifier) = 0;
    // The count belongs to one format. It bounds the Mode index of EnumAdapterModes only when both
    // calls use the same Adapter and Format; with a count of 12, valid modes are 0 to 11.
    virtual UINT STDMETHODCALLTYPE GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode,
                                                       D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) = 0;
    // The adapter format is that of the display and the back buffer format is what the program
    // renders into. They are separate arguments because the two may differ, notably in windowed
    // mode, where presenting can convert the colours.
    virtual HRESULT STDMETHODCALLTYPE CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                                      D3DFORMAT BackBufferFormat, BOOL bWindowed) = 0;
    // Support depends on the whole combination, not on CheckFormat alone: a format that works as a
    // plain texture may be refused as a render target or for filtering. Each intended usage and
    // resource type therefore needs its own query.
    virtual HRESULT STDMETHODCALLTYPE CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                                        DWORD Usage, D3DRESOURCETYPE RType,
                                                        D3DFORMAT CheckFormat) = 0;
    // When the type is supported, pQualityLevels receives a count, not a maximum value: if it
    // returns 4, MultisampleQuality may be 0 to 3. A colour target and the depth buffer used with
    // it must agree on type and quality, so both formats need checking.
    virtual HRESULT STDMETHODCALLTYPE CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType,
                                                                 D3DFORMAT SurfaceFormat, BOOL Windowed,
                                                                 D3DMULTISAMPLE_TYPE MultiSampleType,
                                                                 DWORD* pQualityLevels) = 0;
    // This answers only whether the two formats work together. That each one is usable by itself
    // is the business of CheckDeviceFormat, so a program normally asks that first.
    virtual HRESULT STDMETHODCALLTYPE CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType,
                                                             D3DFORMAT AdapterFormat, D3DFORMAT RenderTargetFormat,
                                                             D3DFORMAT DepthStencilFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE DeviceType,
                                                                  D3DFORMAT SourceFormat,
                                                                  D3DFORMAT TargetFormat) = 0;
    // This can be asked before a device exists, so a program can choose its creation flags from
    // the answer. The device's own GetDeviceCaps describes what was actually created.
    virtual HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) = 0;
    virtual HMONITOR STDMETHODCALLTYPE GetAdapterMonitor(UINT Adapter) = 0;
    // The presentation parameters are both input and output: values left to the runtime, such as a
    // zero back buffer size in windowed mode, are filled in for the caller. On success the
    // returned device carries a reference that the caller must release.
    virtual HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                                   DWORD BehaviorFlags,
                                                   D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                   IDirect3DDevice9** ppReturnedDeviceInterface) = 0;
};

// A rendering device on one adapter.
struct IDirect3DDevice9 : public IUnknown {
    // This reports the device's condition through its result alone: D3D_OK when rendering can
    // continue, or one of the loss codes defined above. A render loop asks it before trying Reset.
    virtual HRESULT STDMETHODCALLTYPE TestCooperativeLevel() = 0;
    // The figure is a rough estimate for coarse decisions such as picking a texture size; it is
    // not a budget from which each allocation can be subtracted exactly.
    virtual UINT STDMETHODCALLTYPE GetAvailableTextureMem() = 0;
    virtual HRESULT STDMETHODCALLTYPE EvictManagedResources() = 0;
    // Like the other getters that return an interface through a pointer, this adds a reference for
    // the caller. Forgetting to release it keeps the Direct3D object alive after the device has
    // gone.
    virtual HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D9** ppD3D9) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* pCaps) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) = 0;
    // The hot spot is measured in pixels from the bitmap's top left corner and marks the point
    // that follows the pointer. The bitmap is an ordinary surface that the program fills before
    // this call.
    virtual HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT XHotSpot, UINT YHotSpot,
                                                          IDirect3DSurface9* pCursorBitmap) = 0;
    virtual void STDMETHODCALLTYPE SetCursorPosition(int X, int Y, DWORD Flags) = 0;
    // The result is whether the cursor was visible before the call, not a success code, so testing
    // it with SUCCEEDED or FAILED says nothing useful.
    virtual BOOL STDMETHODCALLTYPE ShowCursor(BOOL bShow) = 0;
    // An additional chain lets one device present to another window. It is held by the caller
    // rather than by the device's numbered list, and it must be released before Reset.
    virtual HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                                IDirect3DSwapChain9** pSwapChain) = 0;
    // Index 0 is the chain made together with the device, the same one that the device's Present
    // works on. The pointer comes back with a reference added.
    virtual HRESULT STDMETHODCALLTYPE GetSwapChain(UINT iSwapChain, IDirect3DSwapChain9** pSwapChain) = 0;
    virtual UINT STDMETHODCALLTYPE GetNumberOfSwapChains() = 0;
    // Resources in the default pool, additional swap chains and state blocks must be released
    // beforehand, or the reset fails. After a failure the device accepts little besides another
    // Reset, TestCooperativeLevel and Release. After success the states are back at their
    // defaults, so the program must set targets, textures, shaders and render states again.
    virtual HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
    // This belongs after EndScene, not between BeginScene and EndScene. Null rectangles mean the
    // whole area, and partial rectangles are accepted only with the copy swap effect. Device loss
    // often first shows up in this result, so it should not be ignored.
    virtual HRESULT STDMETHODCALLTYPE Present(CONST RECT* pSourceRect, CONST RECT* pDestRect,
                                              HWND hDestWindowOverride, CONST RGNDATA* pDirtyRegion) = 0;
    // The surface comes with an added reference. One that is still held when Reset is called makes
    // the reset fail, even if the program no longer draws to it.
    virtual HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                                    IDirect3DSurface9** ppBackBuffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterStatus(UINT iSwapChain, D3DRASTER_STATUS* pRasterStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDialogBoxMode(BOOL bEnableDialogs) = 0;
    // Nothing is returned, so a caller cannot learn from this method whether the ramp took effect.
    virtual void STDMETHODCALLTYPE SetGammaRamp(UINT iSwapChain, DWORD Flags, CONST D3DGAMMARAMP* pRamp) = 0;
    virtual void STDMETHODCALLTYPE GetGammaRamp(UINT iSwapChain, D3DGAMMARAMP* pRamp) = 0;
    // Levels 0 asks for the full chain down to 1x1: a 256x64 texture gets 9 levels, because the
    // longer side sets the count and the shorter one stays at 1 after reaching it. Pool decides
    // who may lock the texture and whether it survives Reset; those in the default pool do not.
    virtual HRESULT STDMETHODCALLTYPE CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage,
                                                    D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture,
                                                    HANDLE* pSharedHandle) = 0;
    // All three dimensions halve from level to level, each stopping at 1, so 64x64x16 with Levels
    // 0 gives 7 levels and the depth is 1 from the fifth level on.
    virtual HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels,
                                                          DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                          IDirect3DVolumeTexture9** ppVolumeTexture,
                                                          HANDLE* pSharedHandle) = 0;
    // One edge length serves for width and height because the six faces are equal squares, and
    // each face has its own chain of levels.
    virtual HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                                        D3DPOOL Pool, IDirect3DCubeTexture9** ppCubeTexture,
                                                        HANDLE* pSharedHandle) = 0;
    // Length is in bytes, not vertices: 100 vertices of 32 bytes need 3200. FVF may be 0 when the
    // layout is described by a vertex declaration instead.
    virtual HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                                         IDirect3DVertexBuffer9** ppVertexBuffer,
                                                         HANDLE* pSharedHandle) = 0;
    // Length is in bytes and Format fixes the index width: 36 indices take 72 bytes as 16-bit
    // values and 144 as 32-bit values. The draw calls take the width from the buffer, so writing
    // the other width into it makes them read wrong indices.
    virtual HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                                        IDirect3DIndexBuffer9** ppIndexBuffer,
                                                        HANDLE* pSharedHandle) = 0;
    // Unlike a texture with render target usage, the result is a lone surface that cannot be bound
    // for sampling. It can be multisampled, in which case StretchRect can resolve it into an
    // ordinary target.
    virtual HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                                         D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                         BOOL Lockable, IDirect3DSurface9** ppSurface,
                                                         HANDLE* pSharedHandle) = 0;
    // With Discard set, the depth contents may be lost as soon as another depth surface is bound,
    // so code that returns to this buffer must clear it or draw its depth again.
    virtual HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                                D3DMULTISAMPLE_TYPE MultiSample,
                                                                DWORD MultisampleQuality, BOOL Discard,
                                                                IDirect3DSurface9** ppSurface,
                                                                HANDLE* pSharedHandle) = 0;
    // This uploads from system memory to the default pool without scaling or format conversion, so
    // there is a destination point but no destination rectangle. A null source rectangle takes the
    // whole surface and a null point means the top left corner.
    virtual HRESULT STDMETHODCALLTYPE UpdateSurface(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect,
                                                    IDirect3DSurface9* pDestinationSurface,
                                                    CONST POINT* pDestPoint) = 0;
    // The copy is limited to regions marked dirty in the system memory source. Locking normally
    // marks them; a program that locks without marking has to call AddDirtyRect or AddDirtyBox, or
    // its changes stay behind.
    virtual HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture9* pSourceTexture,
                                                    IDirect3DBaseTexture9* pDestinationTexture) = 0;
    // The destination must be a system memory surface of the same size and format, as nothing is
    // scaled or converted. Reading back has to wait until pending drawing to the target is
    // finished, which makes it costly within a frame.
    virtual HRESULT STDMETHODCALLTYPE GetRenderTargetData(IDirect3DSurface9* pRenderTarget,
                                                          IDirect3DSurface9* pDestSurface) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrontBufferData(UINT iSwapChain, IDirect3DSurface9* pDestSurface) = 0;
    // Copies between default pool surfaces, scaling when the rectangles differ in size, so system
    // memory data has to go through UpdateSurface first. It is also the way to resolve a
    // multisampled target into a plain one.
    virtual HRESULT STDMETHODCALLTYPE StretchRect(IDirect3DSurface9* pSourceSurface, CONST RECT* pSourceRect,
                                                  IDirect3DSurface9* pDestSurface, CONST RECT* pDestRect,
                                                  D3DTEXTUREFILTERTYPE Filter) = 0;
    virtual HRESULT STDMETHODCALLTYPE ColorFill(IDirect3DSurface9* pSurface, CONST RECT* pRect, D3DCOLOR color) = 0;
    // Such a surface has no mip levels and cannot be sampled as a texture. In system memory it
    // serves as the source of UpdateSurface or the destination of GetRenderTargetData.
    virtual HRESULT STDMETHODCALLTYPE CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                                  D3DPOOL Pool, IDirect3DSurface9** ppSurface,
                                                                  HANDLE* pSharedHandle) = 0;
    // Index 0 must always have a target, while null at a higher index unbinds it. Setting target 0
    // also resets the viewport to the full size of the new surface, so a custom viewport has to be
    // set after this call, not before.
    virtual HRESULT STDMETHODCALLTYPE SetRenderTarget(DWORD RenderTargetIndex,
                                                      IDirect3DSurface9* pRenderTarget) = 0;
    // An index with nothing bound gives D3DERR_NOTFOUND rather than success with a null pointer. A
    // surface that is returned carries a reference to release.
    virtual HRESULT STDMETHODCALLTYPE GetRenderTarget(DWORD RenderTargetIndex,
                                                      IDirect3DSurface9** ppRenderTarget) = 0;
    // Null is valid here and leaves the device without a depth buffer. The bound surface must be
    // at least as large as the render target and match its multisampling.
    virtual HRESULT STDMETHODCALLTYPE SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) = 0;
    // Scenes cannot be nested: a second BeginScene before EndScene fails, as does EndScene without
    // an open scene. Drawing belongs between the two.
    virtual HRESULT STDMETHODCALLTYPE BeginScene() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndScene() = 0;
    // Count 0 with null rectangles clears the whole viewport, and given rectangles are clipped to
    // it, so a small viewport left over from earlier drawing leaves the rest of the target
    // uncleared. Flags selects colour, depth and stencil; asking for depth or stencil without a
    // suitable surface bound fails.
    virtual HRESULT STDMETHODCALLTYPE Clear(DWORD Count, CONST D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                                            DWORD Stencil) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) = 0;
    // This combines the given matrix with the one already stored for State, so repeated calls
    // accumulate. SetTransform replaces the stored matrix and is the way to start afresh.
    virtual HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE State, CONST D3DMATRIX* pMatrix) = 0;
    // The rectangle must fit inside the current render target, and it is replaced whenever target
    // 0 changes. Its depth range maps the resulting z values, normally from 0 to 1.
    virtual HRESULT STDMETHODCALLTYPE SetViewport(CONST D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaterial(CONST D3DMATERIAL9* pMaterial) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL9* pMaterial) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLight(DWORD Index, CONST D3DLIGHT9* pLight) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLight(DWORD Index, D3DLIGHT9* pLight) = 0;
    // Setting a light's properties does not switch it on; this call does. Enabling an index that
    // was never set gives it a default light instead of failing.
    virtual HRESULT STDMETHODCALLTYPE LightEnable(DWORD Index, BOOL Enable) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD Index, BOOL* pEnable) = 0;
    // pPlane points to four floats A, B, C, D, and points with Ax + By + Cz + Dw >= 0 are kept.
    // The plane has no effect until its bit is set in the clip plane render state; planes 0 and 2
    // together need the value 5.
    virtual HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD Index, CONST float* pPlane) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD Index, float* pPlane) = 0;
    // Every state travels as a DWORD, including those that are really floats. Those need their bit
    // pattern, not a numeric conversion: 1.0f is passed as 0x3F800000, whereas a cast would pass
    // 1.
    virtual HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) = 0;
    // The block takes its first values from the device at once, so it can be applied without a
    // Capture. Type chooses whether it covers all states or only the vertex or pixel ones.
    virtual HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) = 0;
    // Until EndStateBlock, the state setters that can be recorded go into the block being built
    // and do not change the device. Recordings cannot be nested, and one left open makes later
    // settings appear to have no effect.
    virtual HRESULT STDMETHODCALLTYPE BeginStateBlock() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndStateBlock(IDirect3DStateBlock9** ppSB) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClipStatus(CONST D3DCLIPSTATUS9* pClipStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS9* pClipStatus) = 0;
    // The texture comes back as the base interface with a reference added. GetType tells whether
    // it is a flat, cube or volume texture before the pointer is cast.
    virtual HRESULT STDMETHODCALLTYPE GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) = 0;
    // Null unbinds the stage. A texture stays referenced while it is bound, so a program that
    // wants it destroyed must unbind it as well as release its own reference.
    virtual HRESULT STDMETHODCALLTYPE SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                                           DWORD* pValue) = 0;
    // Stage states describe how the fixed pipeline blends textures. Filtering and addressing
    // belong to SetSamplerState, which still matters when a pixel shader replaces the blending.
    virtual HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                                           DWORD Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* pNumPasses) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT PaletteNumber, CONST PALETTEENTRY* pEntries) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT PaletteNumber, PALETTEENTRY* pEntries) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT PaletteNumber) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* PaletteNumber) = 0;
    // The rectangle limits drawing only while the scissor test render state is on, so setting it
    // alone changes nothing on screen.
    virtual HRESULT STDMETHODCALLTYPE SetScissorRect(CONST RECT* pRect) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScissorRect(RECT* pRect) = 0;
    // Switching makes sense only on a device created with mixed vertex processing; the other two
    // kinds are tied to the mode they were created with.
    virtual HRESULT STDMETHODCALLTYPE SetSoftwareVertexProcessing(BOOL bSoftware) = 0;
    virtual BOOL STDMETHODCALLTYPE GetSoftwareVertexProcessing() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNPatchMode(float nSegments) = 0;
    virtual float STDMETHODCALLTYPE GetNPatchMode() = 0;
    // The count is of primitives, not vertices: 10 triangles read 30 vertices as a list but 12 as
    // a strip. StartVertex counts whole vertices from the offset given to SetStreamSource.
    virtual HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                                    UINT PrimitiveCount) = 0;
    // BaseVertexIndex is added to every index, and it is signed so that it can also shift
    // downwards. MinVertexIndex and NumVertices describe the range of index values before that
    // shift: with base 100, minimum 0 and 24 vertices, the call uses vertices 100 to 123.
    // startIndex counts indices, not bytes.
    virtual HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex,
                                                           UINT MinVertexIndex, UINT NumVertices, UINT startIndex,
                                                           UINT primCount) = 0;
    // Vertices come straight from the program's memory, which may be reused once the call returns.
    // The call leaves stream 0 unbound, so the next buffer-based draw needs SetStreamSource again.
    virtual HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                                      CONST void* pVertexStreamZeroData,
                                                      UINT VertexStreamZeroStride) = 0;
    // Besides stream 0, this also clears the current index buffer, so a following
    // DrawIndexedPrimitive needs SetIndices too. The index width has to be given here because
    // there is no buffer to take it from.
    virtual HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex,
                                                             UINT NumVertices, UINT PrimitiveCount,
                                                             CONST void* pIndexData, D3DFORMAT IndexDataFormat,
                                                             CONST void* pVertexStreamZeroData,
                                                             UINT VertexStreamZeroStride) = 0;
    virtual HRESULT STDMETHODCALLTYPE ProcessVertices(UINT SrcStartIndex, UINT DestIndex, UINT VertexCount,
                                                      IDirect3DVertexBuffer9* pDestBuffer,
                                                      IDirect3DVertexDeclaration9* pVertexDecl, DWORD Flags) = 0;
    // No element count is passed, so the array must finish with the D3DDECL_END marker; without it
    // the reader runs past the end.
    virtual HRESULT STDMETHODCALLTYPE CreateVertexDeclaration(CONST D3DVERTEXELEMENT9* pVertexElements,
                                                              IDirect3DVertexDeclaration9** ppDecl) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) = 0;
    // An FVF code and a vertex declaration are two ways to set the same thing, the current vertex
    // layout. The later of SetFVF and SetVertexDeclaration wins.
    virtual HRESULT STDMETHODCALLTYPE SetFVF(DWORD FVF) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFVF(DWORD* pFVF) = 0;
    // The compiled shader is a stream of DWORD tokens that carries its own end token, which is why
    // there is no length parameter. A truncated stream would be read beyond its end.
    virtual HRESULT STDMETHODCALLTYPE CreateVertexShader(CONST DWORD* pFunction,
                                                         IDirect3DVertexShader9** ppShader) = 0;
    // Null returns vertex work to the fixed pipeline, where the matrices of SetTransform, the
    // lights and the material apply again.
    virtual HRESULT STDMETHODCALLTYPE SetVertexShader(IDirect3DVertexShader9* pShader) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVertexShader(IDirect3DVertexShader9** ppShader) = 0;
    // Counts registers of four floats, not floats: a 4x4 matrix is Vector4fCount 4 and 16 floats,
    // and at StartRegister 8 it fills registers 8 to 11. Passing 16 would read 64 floats from the
    // caller's array.
    virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantF(UINT StartRegister, CONST float* pConstantData,
                                                               UINT Vector4fCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT StartRegister, float* pConstantData,
                                                               UINT Vector4fCount) = 0;
    // As with the float registers, each integer register holds four values, so a count of 2 reads
    // 8 ints.
    virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantI(UINT StartRegister, CONST int* pConstantData,
                                                               UINT Vector4iCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVertexShaderConstantI(UINT StartRegister, int* pConstantData,
                                                               UINT Vector4iCount) = 0;
    // Here each register is a single BOOL, so the count equals the number of array elements,
    // unlike in the float and integer calls.
    virtual HRESULT STDMETHODCALLTYPE SetVertexShaderConstantB(UINT StartRegister, CONST BOOL* pConstantData,
                                                               UINT BoolCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVertexShaderConstantB(UINT StartRegister, BOOL* pConstantData,
                                                               UINT BoolCount) = 0;
    // Vertex n is found at OffsetInBytes + n * Stride: with offset 64 and stride 32, vertex 3
    // starts at byte 160. The stride must agree with the current vertex layout, which is set
    // separately.
    virtual HRESULT STDMETHODCALLTYPE SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData,
                                                      UINT OffsetInBytes, UINT Stride) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData,
                                                      UINT* pOffsetInBytes, UINT* pStride) = 0;
    // This setting drives instancing: the geometry stream carries the number of instances and the
    // per-instance stream the rate at which it advances. It stays in force after the draw, so
    // streams must be set back to 1 before ordinary drawing.
    virtual HRESULT STDMETHODCALLTYPE SetStreamSourceFreq(UINT StreamNumber, UINT Setting) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStreamSourceFreq(UINT StreamNumber, UINT* pSetting) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer9* pIndexData) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer9** ppIndexData) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreatePixelShader(CONST DWORD* pFunction,
                                                        IDirect3DPixelShader9** ppShader) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPixelShader(IDirect3DPixelShader9* pShader) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPixelShader(IDirect3DPixelShader9** ppShader) = 0;
    // Pixel shader constants are a separate register set: register 0 here and register 0 of
    // SetVertexShaderConstantF are different storage, so a value both shaders need must be set
    // twice.
    virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantF(UINT StartRegister, CONST float* pConstantData,
                                                              UINT Vector4fCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT StartRegister, float* pConstantData,
                                                              UINT Vector4fCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantI(UINT StartRegister, CONST int* pConstantData,
                                                              UINT Vector4iCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPixelShaderConstantI(UINT StartRegister, int* pConstantData,
                                                              UINT Vector4iCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantB(UINT StartRegister, CONST BOOL* pConstantData,
                                                              UINT BoolCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData,
                                                              UINT BoolCount) = 0;
    // Handle 0 draws the patch without keeping it. Another handle lets the runtime cache it, so
    // later calls can pass a null description until DeletePatch frees the handle.
    virtual HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT Handle, CONST float* pNumSegs,
                                                    CONST D3DRECTPATCH_INFO* pRectPatchInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT Handle, CONST float* pNumSegs,
                                                   CONST D3DTRIPATCH_INFO* pTriPatchInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeletePatch(UINT Handle) = 0;
    // A null ppQuery turns this into a support test: the result tells whether the query type is
    // available, and nothing is created.
    virtual HRESULT STDMETHODCALLTYPE CreateQuery(D3DQUERYTYPE Type, IDirect3DQuery9** ppQuery) = 0;
};

// A swap chain: the back buffer of a device and how it is presented.
struct IDirect3DSwapChain9 : public IUnknown {
    // Unlike the device's Present, this one takes flags. Asking it not to wait can produce
    // D3DERR_WASSTILLDRAWING, after which the same frame can be presented again later.
    virtual HRESULT STDMETHODCALLTYPE Present(CONST RECT* pSourceRect, CONST RECT* pDestRect,
                                              HWND hDestWindowOverride, CONST RGNDATA* pDirtyRegion,
                                              DWORD dwFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFrontBufferData(IDirect3DSurface9* pDestSurface) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                                    IDirect3DSurface9** ppBackBuffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRasterStatus(D3DRASTER_STATUS* pRasterStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPresentParameters(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
};

// What every resource has: its device, private data, priority and type.
struct IDirect3DResource9 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) = 0;
    // Plain data is copied, so the caller's buffer may go away afterwards. With D3DSPD_IUNKNOWN,
    // pData is the interface pointer itself and SizeOfData must be the size of a pointer; the
    // reference is dropped when the data is freed or replaced or the resource is destroyed.
    virtual HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID refguid, CONST void* pData, DWORD SizeOfData,
                                                     DWORD Flags) = 0;
    // pSizeOfData holds the buffer's size on entry and the data's size on return. A buffer that is
    // too small gives D3DERR_MOREDATA, so callers can ask for the size first; an unknown
    // identifier gives D3DERR_NOTFOUND.
    virtual HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) = 0;
    virtual HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID refguid) = 0;
    // Returns the previous priority, not a result code. It matters for managed resources, where it
    // influences what is evicted from video memory first.
    virtual DWORD STDMETHODCALLTYPE SetPriority(DWORD PriorityNew) = 0;
    virtual DWORD STDMETHODCALLTYPE GetPriority() = 0;
    virtual void STDMETHODCALLTYPE PreLoad() = 0;
    virtual D3DRESOURCETYPE STDMETHODCALLTYPE GetType() = 0;
};

// What every texture has: its mip levels.
struct IDirect3DBaseTexture9 : public IDirect3DResource9 {
    // The value is the most detailed level that may be used, so 0 allows all and 2 skips the two
    // largest. It applies to managed textures, and the previous value is returned.
    virtual DWORD STDMETHODCALLTYPE SetLOD(DWORD LODNew) = 0;
    virtual DWORD STDMETHODCALLTYPE GetLOD() = 0;
    virtual DWORD STDMETHODCALLTYPE GetLevelCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetAutoGenFilterType(D3DTEXTUREFILTERTYPE FilterType) = 0;
    virtual D3DTEXTUREFILTERTYPE STDMETHODCALLTYPE GetAutoGenFilterType() = 0;
    // This returns nothing and concerns textures created with automatic mipmap generation. It is a
    // hint to build the lower levels now rather than at their first use.
    virtual void STDMETHODCALLTYPE GenerateMipSubLevels() = 0;
};

// A flat texture, whose levels can be locked here directly or reached as surfaces. Both ways lead
// to the same pixels, so a change made through a level's surface is a change to the texture.
struct IDirect3DTexture9 : public IDirect3DBaseTexture9 {
    virtual HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) = 0;
    // Rows are Pitch bytes apart in the returned rectangle, which may be more than the width in
    // bytes, so copying must advance by Pitch for each row. The pointer is valid only until
    // UnlockRect for the same level.
    virtual HRESULT STDMETHODCALLTYPE LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect,
                                               DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockRect(UINT Level) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddDirtyRect(CONST RECT* pDirtyRect) = 0;
};

// The same operations as for a flat texture, with a face added to each address except in
// GetLevelDesc, since all six faces share one description per level.
struct IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
    virtual HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level,
                                                        IDirect3DSurface9** ppCubeMapSurface) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect,
                                               CONST RECT* pRect, DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddDirtyRect(D3DCUBEMAP_FACES FaceType, CONST RECT* pDirtyRect) = 0;
};

// The three-dimensional counterpart: boxes replace rectangles and volumes replace surfaces. A
// locked box has a row pitch and a slice pitch, and both must be used to step through its memory.
struct IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9 {
    virtual HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox,
                                              DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockBox(UINT Level) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddDirtyBox(CONST D3DBOX* pDirtyBox) = 0;
};

// A three-dimensional image: a level of a volume texture.
struct IDirect3DVolume9 : public IUnknown {
    // Volumes derive from IUnknown directly, so these private data methods are declared again here
    // rather than inherited, and a volume cannot be passed where an IDirect3DResource9 is
    // expected.
    virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID refguid, CONST void* pData, DWORD SizeOfData,
                                                     DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) = 0;
    virtual HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID refguid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** ppContainer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DVOLUME_DESC* pDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockBox(D3DLOCKED_BOX* pLockedVolume, CONST D3DBOX* pBox, DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockBox() = 0;
};

struct IDirect3DVertexBuffer9 : public IDirect3DResource9 {
    // Offset and size are in bytes, and zero for both locks the whole buffer. For dynamic buffers,
    // the discard flag gives up the old contents to avoid waiting, while the no-overwrite flag is
    // the caller's promise not to touch data that earlier draws may still be reading.
    virtual HRESULT STDMETHODCALLTYPE Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DVERTEXBUFFER_DESC* pDesc) = 0;
};

struct IDirect3DIndexBuffer9 : public IDirect3DResource9 {
    // The returned pointer has no type; the caller must write 16-bit or 32-bit values according to
    // the Format that GetDesc reports.
    virtual HRESULT STDMETHODCALLTYPE Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unlock() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DINDEXBUFFER_DESC* pDesc) = 0;
};

// A two-dimensional image: a texture level, a cube face level, a render target, a depth
// buffer, a back buffer or an off-screen plain surface.
struct IDirect3DSurface9 : public IDirect3DResource9 {
    // The container is whatever the surface belongs to, such as a texture or a swap chain, and
    // riid says which kind the caller expects. Failure for one identifier means only that the
    // container is of another kind. On success a reference is added.
    virtual HRESULT STDMETHODCALLTYPE GetContainer(REFIID riid, void** ppContainer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDesc(D3DSURFACE_DESC* pDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockRect(D3DLOCKED_RECT* pLockedRect, CONST RECT* pRect, DWORD Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockRect() = 0;
    // Only some formats can supply a device context. The surface stays unavailable for locking
    // until ReleaseDC is given the same handle, so the two calls must be paired on every path.
    virtual HRESULT STDMETHODCALLTYPE GetDC(HDC* phdc) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseDC(HDC hdc) = 0;
};

struct IDirect3DVertexDeclaration9 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) = 0;
    // A null pElement asks only for the element count, which includes the end marker, so an array
    // of that size holds the complete declaration.
    virtual HRESULT STDMETHODCALLTYPE GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) = 0;
};

struct IDirect3DVertexShader9 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) = 0;
    // Calling with a null pData returns the size of the token stream in bytes; a second call with
    // a buffer of that size copies it. The pixel shader's GetFunction works the same way.
    virtual HRESULT STDMETHODCALLTYPE GetFunction(void* pData, UINT* pSizeOfData) = 0;
};

struct IDirect3DPixelShader9 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFunction(void* pData, UINT* pSizeOfData) = 0;
};

// A recorded set of device states: Capture stores the device's current values of the
// states it holds, Apply sets them on the device.
struct IDirect3DStateBlock9 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) = 0;
    // The set of states is fixed when the block is made; this refreshes their values only and does
    // not add states that have been changed on the device since.
    virtual HRESULT STDMETHODCALLTYPE Capture() = 0;
    virtual HRESULT STDMETHODCALLTYPE Apply() = 0;
};

// An asynchronous question to the graphics processor: Issue marks where it begins or ends in the
// command stream, and GetData collects the answer later. Types that measure a span need both
// marks, while an event query needs only the end.
struct IDirect3DQuery9 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual D3DQUERYTYPE STDMETHODCALLTYPE GetType() = 0;
    virtual DWORD STDMETHODCALLTYPE GetDataSize() = 0;
    virtual HRESULT STDMETHODCALLTYPE Issue(DWORD dwIssueFlags) = 0;
    // S_FALSE means the answer is not ready, and because it is a success code, SUCCEEDED cannot
    // tell the two cases apart; compare with S_OK. A loop that waits should pass the flush flag,
    // or the commands it waits for may never be submitted. It must also handle device loss.
    virtual HRESULT STDMETHODCALLTYPE GetData(void* pData, DWORD dwSize, DWORD dwGetDataFlags) = 0;
};

// These aliases are plain pointers: copying one adds no reference and letting one go out of scope
// releases nothing, so AddRef and Release remain the caller's task.
typedef IDirect3D9 *LPDIRECT3D9, *PDIRECT3D9;
typedef IDirect3DDevice9 *LPDIRECT3DDEVICE9, *PDIRECT3DDEVICE9;
typedef IDirect3DSwapChain9 *LPDIRECT3DSWAPCHAIN9, *PDIRECT3DSWAPCHAIN9;
typedef IDirect3DResource9 *LPDIRECT3DRESOURCE9, *PDIRECT3DRESOURCE9;
typedef IDirect3DBaseTexture9 *LPDIRECT3DBASETEXTURE9, *PDIRECT3DBASETEXTURE9;
typedef IDirect3DTexture9 *LPDIRECT3DTEXTURE9, *PDIRECT3DTEXTURE9;
typedef IDirect3DCubeTexture9 *LPDIRECT3DCUBETEXTURE9, *PDIRECT3DCUBETEXTURE9;
typedef IDirect3DVolumeTexture9 *LPDIRECT3DVOLUMETEXTURE9, *PDIRECT3DVOLUMETEXTURE9;
typedef IDirect3DVolume9 *LPDIRECT3DVOLUME9, *PDIRECT3DVOLUME9;
typedef IDirect3DVertexBuffer9 *LPDIRECT3DVERTEXBUFFER9, *PDIRECT3DVERTEXBUFFER9;
typedef IDirect3DIndexBuffer9 *LPDIRECT3DINDEXBUFFER9, *PDIRECT3DINDEXBUFFER9;
typedef IDirect3DSurface9 *LPDIRECT3DSURFACE9, *PDIRECT3DSURFACE9;
typedef IDirect3DVertexDeclaration9 *LPDIRECT3DVERTEXDECLARATION9, *PDIRECT3DVERTEXDECLARATION9;
typedef IDirect3DVertexShader9 *LPDIRECT3DVERTEXSHADER9, *PDIRECT3DVERTEXSHADER9;
typedef IDirect3DPixelShader9 *LPDIRECT3DPIXELSHADER9, *PDIRECT3DPIXELSHADER9;
typedef IDirect3DStateBlock9 *LPDIRECT3DSTATEBLOCK9, *PDIRECT3DSTATEBLOCK9;
typedef IDirect3DQuery9 *LPDIRECT3DQUERY9, *PDIRECT3DQUERY9;

// Creates the Direct3D object; null when SDKVersion is not one this runtime serves.
IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion);
