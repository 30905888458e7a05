// CDeviceEnumerator asks the Direct3D runtime, once at start-up, for everything the
// program could run with: every adapter, its display modes, the device types it offers,
// and every combination of adapter format, back-buffer format and windowed/full-screen
// operation that a device accepts, each with its depth/stencil formats, multisample types
// and quality counts, depth/stencil-multisample conflicts, vertex processing types and
// present intervals. The result is a tree of records that the initial choice, the device
// bring-up and the settings dialog read and never change.
//
// Order of the tree: adapters by ascending ordinal; devices HAL, SW, REF; combinations by
// adapter format (in the order of the allowed formats), then by back-buffer format (A8R8G8B8,
// X8R8G8B8, A2R10G10B10, R5G6B5, A1R5G5B5, X1R5G5B5), then full-screen before windowed.
#pragma once

#include <cstdint>

#include "d3d9.h"
#include "util/grow_array.h"

enum VertexProcessingType : std::uint32_t {
    SOFTWARE_VP = 0,
    MIXED_VP = 1,
    HARDWARE_VP = 2,
    PURE_HARDWARE_VP = 3,
};

// The application's veto per vertex processing type of a combination: true accepts it.
using ValidateDeviceFn = bool (*)(const D3DCAPS9* caps, VertexProcessingType vertexProcessing,
                                  D3DFORMAT backBufferFormat);

// A depth/stencil format that cannot be used with a multisample type.
struct DSMSConflict {
    D3DFORMAT depthStencilFormat;
    D3DMULTISAMPLE_TYPE multisampleType;
};
static_assert(sizeof(DSMSConflict) == 8);

// One combination of adapter format, back-buffer format and windowed/full-screen operation
// that a device accepts. Owns its six lists.
struct FormatCombo {
    FormatCombo() = default;
    ~FormatCombo();
    FormatCombo(const FormatCombo&) = delete;
    FormatCombo& operator=(const FormatCombo&) = delete;

    UINT adapterOrdinal = 0;                     // copied from the device
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;      // copied from the device
    D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;    // display format
    D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
    bool windowed = false;
    CGrowArray* depthStencilFormats = nullptr;   // ByValue D3DFORMAT; filled only when needsDepthBuffer
    CGrowArray* multisampleTypes = nullptr;      // ByValue D3DMULTISAMPLE_TYPE, ascending; never empty
    CGrowArray* multisampleQualities = nullptr;  // ByValue DWORD: quality count of multisampleTypes[i]
    CGrowArray* conflicts = nullptr;             // ByValue DSMSConflict
    CGrowArray* vertexProcessingTypes = nullptr; // ByValue VertexProcessingType, best first; never empty
    CGrowArray* presentIntervals = nullptr;      // ByValue DWORD; always holds D3DPRESENT_INTERVAL_DEFAULT
};

// A device type of an adapter with its caps and combinations. Owns its combinations.
struct DeviceEntry {
    DeviceEntry() = default;
    ~DeviceEntry();
    DeviceEntry(const DeviceEntry&) = delete;
    DeviceEntry& operator=(const DeviceEntry&) = delete;

    UINT adapterOrdinal = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;  // HAL, SW or REF
    D3DCAPS9 caps{};                         // as GetDeviceCaps returns it for this adapter and type
    CGrowArray* formatCombos = nullptr;      // ByReference FormatCombo; never empty when recorded
};

// An adapter with its recorded display modes and usable devices. Owns both lists.
struct AdapterEntry {
    AdapterEntry() = default;
    ~AdapterEntry();
    AdapterEntry(const AdapterEntry&) = delete;
    AdapterEntry& operator=(const AdapterEntry&) = delete;

    UINT ordinal = 0;
    D3DADAPTER_IDENTIFIER9 identifier{};  // with flags 0; all zero when the runtime gave none
    CGrowArray* displayModes = nullptr;   // ByValue D3DDISPLAYMODE, sorted by size, format, refresh
    CGrowArray* devices = nullptr;        // ByReference DeviceEntry; never empty when recorded
};

class CDeviceEnumerator {
public:
    CDeviceEnumerator() = default;
    ~CDeviceEnumerator();
    CDeviceEnumerator(const CDeviceEnumerator&) = delete;
    CDeviceEnumerator& operator=(const CDeviceEnumerator&) = delete;

    // The enumerator neither adds nor releases a reference.
    void SetDirect3D(IDirect3D9* object) { direct3d = object; }

    // Builds the tree. S_OK (an empty tree too), E_FAIL without a Direct3D object,
    // E_OUTOFMEMORY when a record or list cannot be allocated (what is already in the tree
    // stays until destruction). Runs once; running it again first frees the earlier tree,
    // and every pointer into it.
    HRESULT Enumerate();

    IDirect3D9* direct3d = nullptr;           // not owned
    CGrowArray* adapters = nullptr;           // ByReference AdapterEntry, owned; null until Enumerate
    ValidateDeviceFn validateDevice = nullptr;
    UINT minDisplayWidth = 640;               // narrower display modes are not recorded
    UINT minDisplayHeight = 480;              // lower display modes are not recorded
    UINT minColorBits = 5;                    // display formats with fewer bits per colour are not recorded
    UINT minAlphaBits = 0;                    // back-buffer formats with fewer alpha bits are not considered
    UINT minDepthBits = 15;                   // depth/stencil formats with fewer depth bits are not listed
    UINT minStencilBits = 0;                  // depth/stencil formats with fewer stencil bits are not listed
    bool needsDepthBuffer = false;            // a combination needs at least one depth/stencil format
    bool allowMixedVertexProcessing = false;  // offer MIXED_VP on hardware transform-and-lighting devices
    bool windowedOnly = false;                // record no full-screen combinations
    bool fullScreenOnly = false;              // record no windowed combinations
    CGrowArray* allowedAdapterFormats = nullptr;  // ByValue D3DFORMAT, owned; null until Enumerate

private:
    HRESULT EnumerateDeviceTypes(AdapterEntry* adapter, const CGrowArray& formats);
    HRESULT EnumerateFormatCombos(DeviceEntry* device, const CGrowArray& formats);
    HRESULT ListDepthStencilFormats(FormatCombo* combo);
    HRESULT ListMultisampleTypes(FormatCombo* combo);
    HRESULT ListConflicts(FormatCombo* combo);
    HRESULT ListVertexProcessingTypes(DeviceEntry* device, FormatCombo* combo);
    HRESULT ListPresentIntervals(DeviceEntry* device, FormatCombo* combo);
    void FreeTree();

    static UINT ColorBitsOf(D3DFORMAT format);
    static UINT AlphaBitsOf(D3DFORMAT format);
    static UINT DepthBitsOf(D3DFORMAT format);
    static UINT StencilBitsOf(D3DFORMAT format);
    // Ascending by Width, Height, Format, RefreshRate.
    static int CompareDisplayModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b);
};
