/*
 * Turns FVF codes into byte layouts, converts vertex arrays between two layouts, and translates
 * FVF codes to and from vertex declarations. DescribeFvf is the base: the size and declaration
 * helpers read the layout it fills, and ConvertVertices expects two layouts filled that way. Going
 * back, D3DXFVFFromDeclarator builds a candidate code from the elements and accepts it only if
 * D3DXDeclaratorFromFVF reproduces the same declaration. No state is kept between calls.
 */
#include "d3dx/mesh/fvf.h"

#include <d3dx9mesh.h>

#include <cstring>

namespace d3dx {

// Adds each component's size to a running offset, so the order of the steps is the order in
// memory. After a false return the layout may be partly filled.
bool DescribeFvf(DWORD fvf, FvfLayout* l)
{
    *l = FvfLayout();
    // The upper 16 bits hold two texture format bits for each of eight sets, so any value there is
    // accepted.
    const DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                        D3DFVF_TEXCOUNT_MASK | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR | 0xFFFF0000u;
    if (fvf & ~known) return false;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: l->positionSize = 0; break;
    case D3DFVF_XYZ: l->positionSize = 12; break;
    case D3DFVF_XYZRHW: l->positionSize = 16; break;
    case D3DFVF_XYZW: l->positionSize = 16; break;
    // Each beta adds 4 bytes to the 12 of xyz, whether the last one holds a weight or packed
    // indices.
    case D3DFVF_XYZB1: l->positionSize = 16; break;
    case D3DFVF_XYZB2: l->positionSize = 20; break;
    case D3DFVF_XYZB3: l->positionSize = 24; break;
    case D3DFVF_XYZB4: l->positionSize = 28; break;
    case D3DFVF_XYZB5: l->positionSize = 32; break;
    default: return false;
    }
    UINT at = l->positionSize;
    if (fvf & D3DFVF_NORMAL) { l->normal = static_cast<int>(at); at += 12; }
    if (fvf & D3DFVF_PSIZE) { l->pointSize = static_cast<int>(at); at += 4; }
    if (fvf & D3DFVF_DIFFUSE) { l->diffuse = static_cast<int>(at); at += 4; }
    if (fvf & D3DFVF_SPECULAR) { l->specular = static_cast<int>(at); at += 4; }
    l->texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can hold up to 15, but the layout arrays have room for 8.
    if (l->texCount > 8) return false;
    for (UINT i = 0; i < l->texCount; ++i) {
        static const UINT kFloats[4] = {2, 3, 4, 1};  // D3DFVF_TEXTUREFORMAT2, 3, 4, 1
        l->texFloats[i] = kFloats[(fvf >> (16 + 2 * i)) & 3];
        l->texOffset[i] = static_cast<int>(at);
        at += 4 * l->texFloats[i];
    }
    // XYZ with a normal and one two-float texture set gives 12 + 12 + 8 = 32.
    l->stride = at;
    return true;
}

// The two arrays must not overlap, because dst is cleared before src is read. The clearing is what
// leaves zeros wherever a component is missing or shorter in the source.
void ConvertVertices(const FvfLayout& from, const void* src, const FvfLayout& to, void* dst, UINT count)
{
    const auto* s = static_cast<const unsigned char*>(src);
    auto* d = static_cast<unsigned char*>(dst);
    std::memset(d, 0, static_cast<std::size_t>(to.stride) * count);
    auto copy = [](unsigned char* dv, int dOff, const unsigned char* sv, int sOff, UINT bytes) {
        if (dOff >= 0 && sOff >= 0) std::memcpy(dv + dOff, sv + sOff, bytes);
    };
    // The position block is copied as raw bytes up to the shorter length. From XYZ (12) to XYZB2
    // (20), the two weights stay zero.
    const UINT position = from.positionSize < to.positionSize ? from.positionSize : to.positionSize;
    for (UINT v = 0; v < count; ++v, s += from.stride, d += to.stride) {
        std::memcpy(d, s, position);
        copy(d, to.normal, s, from.normal, 12);
        copy(d, to.pointSize, s, from.pointSize, 4);
        copy(d, to.diffuse, s, from.diffuse, 4);
        copy(d, to.specular, s, from.specular, 4);
        for (UINT t = 0; t < to.texCount && t < from.texCount; ++t) {
            UINT floats = from.texFloats[t] < to.texFloats[t] ? from.texFloats[t] : to.texFloats[t];
            copy(d, to.texOffset[t], s, from.texOffset[t], 4 * floats);
        }
    }
}

}  // namespace d3dx

// ---- the public FVF helpers ------------------------------------------------------------

UINT WINAPI D3DXGetFVFVertexSize(DWORD FVF)
{
    d3dx::FvfLayout l;
    // Zero stands both for a rejected code and for a code without components.
    return d3dx::DescribeFvf(FVF, &l) ? l.stride : 0;
}

// Emits the elements by rising offset and closes with the end marker. D3DXFVFFromDeclarator
// compares against this output byte for byte, so changing an order or type here changes which
// declarations it accepts.
HRESULT WINAPI D3DXDeclaratorFromFVF(DWORD FVF, D3DVERTEXELEMENT9 pDeclarator[MAX_FVF_DECL_SIZE])
{
    d3dx::FvfLayout l;
    if (!pDeclarator || !d3dx::DescribeFvf(FVF, &l)) return D3DERR_INVALIDCALL;
    int n = 0;
    auto add = [&](UINT offset, BYTE type, BYTE usage, BYTE index) {
        pDeclarator[n++] = D3DVERTEXELEMENT9{0, static_cast<WORD>(offset), type, D3DDECLMETHOD_DEFAULT, usage, index};
    };
    const DWORD pos = FVF & D3DFVF_POSITION_MASK;
    if (pos == D3DFVF_XYZRHW) {
        add(0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
    } else if (pos == D3DFVF_XYZW) {
        add(0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
    } else if (pos != 0) {
        add(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        UINT betas = (l.positionSize - 12) / 4;
        // A LASTBETA flag turns the last beta into packed indices. XYZB3 with LASTBETA_UBYTE4 has
        // (24 - 12) / 4 = 3 betas: two weights at offset 12 and the indices at 20.
        bool lastIsIndices = (FVF & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR)) != 0 && betas > 0;
        UINT weights = lastIsIndices ? betas - 1 : betas;
        if (weights > 0) add(12, static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0);
        if (lastIsIndices)
            add(12 + 4 * weights, (FVF & D3DFVF_LASTBETA_UBYTE4) ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR,
                D3DDECLUSAGE_BLENDINDICES, 0);
    }
    if (l.normal >= 0) add(static_cast<UINT>(l.normal), D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (l.pointSize >= 0) add(static_cast<UINT>(l.pointSize), D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (l.diffuse >= 0) add(static_cast<UINT>(l.diffuse), D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (l.specular >= 0) add(static_cast<UINT>(l.specular), D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    // The FLOAT1 to FLOAT4 type codes are consecutive, so three floats map to FLOAT1 + 2, which is
    // FLOAT3.
    for (UINT t = 0; t < l.texCount; ++t)
        add(static_cast<UINT>(l.texOffset[t]), static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + l.texFloats[t] - 1),
            D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(t));
    pDeclarator[n] = D3DVERTEXELEMENT9 D3DDECL_END();
    return S_OK;
}

HRESULT WINAPI D3DXFVFFromDeclarator(CONST D3DVERTEXELEMENT9* pDeclarator, DWORD* pFVF)
{
    if (!pDeclarator || !pFVF) return D3DERR_INVALIDCALL;
    // Rebuild the declaration of each candidate part in FVF order and compare: a
    // declaration has an FVF code only when it is exactly the one that code describes.
    DWORD fvf = 0;
    int i = 0;
    auto at = [&](int k) -> const D3DVERTEXELEMENT9& { return pDeclarator[k]; };
    // i stops on the end marker; the bound ends the scan of a declaration that has none.
    for (; i < MAXD3DDECLLENGTH && at(i).Stream != 0xFF; ++i) {
        const D3DVERTEXELEMENT9& e = at(i);
        if (e.Stream != 0 || e.Method != D3DDECLMETHOD_DEFAULT) return D3DERR_INVALIDCALL;
        switch (e.Usage) {
        case D3DDECLUSAGE_POSITION:
            // Types other than FLOAT4 pass as XYZ here; anything but FLOAT3 then fails the
            // comparison at the end.
            fvf |= e.Type == D3DDECLTYPE_FLOAT4 ? D3DFVF_XYZW : D3DFVF_XYZ;
            break;
        case D3DDECLUSAGE_POSITIONT: fvf |= D3DFVF_XYZRHW; break;
        case D3DDECLUSAGE_BLENDWEIGHT:
            if (e.Type > D3DDECLTYPE_FLOAT4 || (fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZ) return D3DERR_INVALIDCALL;
            // FLOAT1 to FLOAT4 are 0 to 3 and the XYZB codes step by 2, so FLOAT3 gives XYZB1 + 4
            // = XYZB3.
            fvf = (fvf & ~D3DFVF_POSITION_MASK) | static_cast<DWORD>(D3DFVF_XYZB1 + 2 * e.Type);
            break;
        case D3DDECLUSAGE_BLENDINDICES: {
            DWORD p = fvf & D3DFVF_POSITION_MASK;
            // Indices take one more beta: XYZ becomes XYZB1, XYZB2 becomes XYZB3. Weights must
            // therefore come earlier in the declaration.
            if (p == D3DFVF_XYZ) p = D3DFVF_XYZB1;
            else if (p >= D3DFVF_XYZB1 && p < D3DFVF_XYZB5) p += 2;
            else return D3DERR_INVALIDCALL;
            fvf = (fvf & ~D3DFVF_POSITION_MASK) | p |
                  (e.Type == D3DDECLTYPE_UBYTE4 ? D3DFVF_LASTBETA_UBYTE4 : D3DFVF_LASTBETA_D3DCOLOR);
            break;
        }
        case D3DDECLUSAGE_NORMAL: fvf |= D3DFVF_NORMAL; break;
        case D3DDECLUSAGE_PSIZE: fvf |= D3DFVF_PSIZE; break;
        case D3DDECLUSAGE_COLOR: fvf |= e.UsageIndex == 0 ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR; break;
        case D3DDECLUSAGE_TEXCOORD: {
            if (e.UsageIndex >= 8 || e.Type > D3DDECLTYPE_FLOAT4) return D3DERR_INVALIDCALL;
            static const DWORD kFormat[4] = {D3DFVF_TEXTUREFORMAT1, D3DFVF_TEXTUREFORMAT2, D3DFVF_TEXTUREFORMAT3,
                                             D3DFVF_TEXTUREFORMAT4};
            fvf |= kFormat[e.Type] << (16 + 2 * e.UsageIndex);
            DWORD count = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
            // The count covers the highest set seen. Set 1 without set 0 gives a count of 2, and
            // the rebuilt declaration then has an extra element and does not match.
            if (e.UsageIndex + 1u > count)
                fvf = (fvf & ~D3DFVF_TEXCOUNT_MASK) | ((e.UsageIndex + 1u) << D3DFVF_TEXCOUNT_SHIFT);
            break;
        }
        default: return D3DERR_INVALIDCALL;
        }
    }
    D3DVERTEXELEMENT9 expected[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, expected))) return D3DERR_INVALIDCALL;
    // Going up to k == i takes in the end marker, so a declaration shorter or longer than the
    // rebuilt one fails too.
    for (int k = 0; k <= i; ++k)
        if (std::memcmp(&expected[k], &at(k), sizeof(D3DVERTEXELEMENT9)) != 0) return D3DERR_INVALIDCALL;
    *pFVF = fvf;
    return S_OK;
}
