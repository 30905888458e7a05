/*
 * Turns Direct3D 9 vertex layouts into checked element lists plus a short summary. A layout
 * arrives either as an element array closed by an end marker, which ParseDeclaration validates and
 * copies, or as an FVF code, which DeclarationFromFvf expands into elements. Neither result
 * carries the marker. VertexDeclaration keeps such a list, derives the summary once when it is
 * built, and puts the marker back when GetDeclaration copies the list out. After a false result
 * the output vector may hold a partial list, so the return value has to be checked first.
 */
#include "d3d9/shaders.h"

#include <cstring>

namespace d3d9 {

// Bytes one element occupies in the vertex. A packed type counts as a whole, so D3DCOLOR gives 4
// for its four channels; a type not listed, such as D3DDECLTYPE_UNUSED, gives 0.
UINT DeclTypeSize(BYTE type)
{
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N:
    case D3DDECLTYPE_FLOAT16_2: return 4;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4: return 8;
    default: return 0;
    }
}

namespace {

// The default of 4 covers four-part types such as D3DCOLOR, UBYTE4 and SHORT4N. The DEC3 types
// count as 3 although they fill a single DWORD.
std::uint8_t ComponentsOf(BYTE type)
{
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 1;
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_FLOAT16_2: return 2;
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_UDEC3:
    case D3DDECLTYPE_DEC3N: return 3;
    default: return 4;
    }
}

VertexLayoutSummary Summarize(const std::vector<D3DVERTEXELEMENT9>& elements)
{
    VertexLayoutSummary s;
    for (const D3DVERTEXELEMENT9& e : elements) {
        switch (e.Usage) {
        case D3DDECLUSAGE_POSITIONT: s.pretransformed = true; break;
        case D3DDECLUSAGE_NORMAL: s.hasNormal |= e.UsageIndex == 0; break;
        case D3DDECLUSAGE_COLOR:
            if (e.UsageIndex == 0) s.hasDiffuse = true;
            if (e.UsageIndex == 1) s.hasSpecular = true;
            break;
        case D3DDECLUSAGE_TEXCOORD:
            // A declaration may use indices up to MAXD3DDECLUSAGEINDEX (15) but the summary has
            // eight slots, so higher sets are left out rather than written past the array. A slot
            // that stays 0 means the layout lacks that set.
            if (e.UsageIndex < 8) s.texCoordComponents[e.UsageIndex] = ComponentsOf(e.Type);
            break;
        default: break;
        }
    }
    return s;
}

// Places the element at the running offset and then advances it, so the order of the calls is the
// memory order of the vertex, with no padding between elements.
void Add(std::vector<D3DVERTEXELEMENT9>* out, WORD* offset, BYTE type, BYTE usage, BYTE index)
{
    out->push_back({0, *offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
    *offset = WORD(*offset + DeclTypeSize(type));
}

}  // namespace

bool ParseDeclaration(const D3DVERTEXELEMENT9* elements, std::vector<D3DVERTEXELEMENT9>* out)
{
    out->clear();
    if (!elements) return false;
    for (int i = 0;; ++i) {
        if (i > MAXD3DDECLLENGTH) return false;  // no end marker within the longest declaration
        const D3DVERTEXELEMENT9& e = elements[i];
        if (e.Stream == 0xFF) break;
        // Offsets must be multiples of 4: offset 6 is refused because 6 & 3 is 2.
        if (e.Stream >= 16 || e.Type >= D3DDECLTYPE_UNUSED || e.Usage > MAXD3DDECLUSAGE ||
            e.UsageIndex > MAXD3DDECLUSAGEINDEX || (e.Offset & 3) != 0)
            return false;
        // Tessellation methods are not done by the rasterizer.
        if (e.Method != D3DDECLMETHOD_DEFAULT) return false;
        // A usage and index pair may occur once, even across streams; otherwise it would be
        // unclear which element feeds that input.
        for (const D3DVERTEXELEMENT9& earlier : *out)
            if (earlier.Usage == e.Usage && earlier.UsageIndex == e.UsageIndex) return false;
        out->push_back(e);
    }
    return true;
}

bool DeclarationFromFvf(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* out)
{
    out->clear();
    constexpr DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE |
                            D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK | D3DFVF_LASTBETA_UBYTE4 |
                            D3DFVF_LASTBETA_D3DCOLOR | 0xFFFF0000u;
    // The upper 16 bits always pass, since they hold a two-bit size code for each of the eight
    // texture coordinate sets.
    if (fvf & ~known) return false;
    const UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (texCount > 8) return false;
    WORD offset = 0;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    switch (position) {
    case 0: break;
    case D3DFVF_XYZ: Add(out, &offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZRHW: Add(out, &offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0); break;
    case D3DFVF_XYZW: Add(out, &offset, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0); break;
    case D3DFVF_XYZB1:
    case D3DFVF_XYZB2:
    case D3DFVF_XYZB3:
    case D3DFVF_XYZB4:
    case D3DFVF_XYZB5: {
        Add(out, &offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        UINT betas = (position - D3DFVF_XYZ) / 2;
        const bool indexed = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
        UINT weights = indexed ? betas - 1 : betas;
        if (weights > 4) return false;
        if (weights > 0)
            Add(out, &offset, BYTE(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
        if (indexed)
            Add(out, &offset, (fvf & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR,
                D3DDECLUSAGE_BLENDINDICES, 0);
        break;
    }
    default: return false;
    }
    if ((fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) &&
        (position < D3DFVF_XYZB1 || position > D3DFVF_XYZB5))
        return false;
    if (fvf & D3DFVF_NORMAL) Add(out, &offset, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE) Add(out, &offset, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE) Add(out, &offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR) Add(out, &offset, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    for (UINT i = 0; i < texCount; ++i) {
        static constexpr BYTE kTypeOfSizeBits[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                                    D3DDECLTYPE_FLOAT1};
        // Size code 0 means two floats, so a plain D3DFVF_TEX1 yields FLOAT2. Set 1 reads bits 18
        // and 19; a code of 1 there yields FLOAT3.
        Add(out, &offset, kTypeOfSizeBits[(fvf >> (16 + 2 * i)) & 3], D3DDECLUSAGE_TEXCOORD, BYTE(i));
    }
    return true;
}

UINT FvfVertexSize(DWORD fvf)
{
    std::vector<D3DVERTEXELEMENT9> elements;
    if (!DeclarationFromFvf(fvf, &elements)) return 0;
    UINT size = 0;
    // Elements are packed in rising order, so the end of the last one is the vertex size: XYZ,
    // diffuse and one plain texture set give 12 + 4 + 8 = 24. An empty code gives 0, as an invalid
    // one does.
    for (const D3DVERTEXELEMENT9& e : elements) size = e.Offset + DeclTypeSize(e.Type);
    return size;
}

// The summary is computed from elements_, not from the moved-from parameter, which relies on
// elements_ being declared before summary_ in the class.
VertexDeclaration::VertexDeclaration(Device* device, std::vector<D3DVERTEXELEMENT9> elements, DWORD fvf)
    : DeviceChild(device), elements_(std::move(elements)), fvf_(fvf), summary_(Summarize(elements_))
{
}

// The incoming *count is not read as a capacity: out needs room for the whole list and its marker.
// Callers can pass a null out first to learn that number.
HRESULT VertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* out, UINT* count)
{
    if (!count) return D3DERR_INVALIDCALL;
    const UINT total = UINT(elements_.size() + 1);  // with the end marker
    if (out) {
        std::memcpy(out, elements_.data(), elements_.size() * sizeof(D3DVERTEXELEMENT9));
        out[elements_.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
    }
    *count = total;
    return D3D_OK;
}

}  // namespace d3d9
