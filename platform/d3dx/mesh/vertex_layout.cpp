/*
 * Builds a VertexLayout from a vertex declaration or an FVF code and converts vertex data between
 * two layouts. An FVF code is first expanded to a declaration, so both sources pass the same
 * checks and share the offset and stride rules. The fvf field found there later steers the
 * conversion: when both layouts have one, the FVF converter does the work, otherwise elements are
 * matched by usage and usage index.
 */
#include "d3dx/mesh/vertex_layout.h"

#include "d3dx/mesh/fvf.h"

#include <algorithm>
#include <cstring>

namespace d3dx {
namespace {

// The float types FLOAT1 to FLOAT4 are the lowest type values, so one upper bound is enough.
bool IsFloat(BYTE type) { return type <= D3DDECLTYPE_FLOAT4; }

const D3DVERTEXELEMENT9* Find(const VertexLayout& layout, BYTE usage, BYTE index)
{
    for (const D3DVERTEXELEMENT9& e : layout.elements)
        if (e.Usage == usage && e.UsageIndex == index) return &e;
    return nullptr;
}

}  // namespace

UINT DeclTypeSize(BYTE type)
{
    static const UINT kSize[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
    return type < sizeof kSize / sizeof kSize[0] ? kSize[type] : 0;
}

bool DescribeDeclaration(const D3DVERTEXELEMENT9* decl, VertexLayout* layout)
{
    if (!decl) return false;
    // Filled locally and moved out at the end, so a rejected declaration leaves *layout untouched.
    VertexLayout l;
    for (int i = 0;; ++i) {
        if (i == MAXD3DDECLLENGTH) return false;
        const D3DVERTEXELEMENT9& e = decl[i];
        if (e.Stream == 0xFF) break;
        const UINT size = DeclTypeSize(e.Type);
        if (e.Stream != 0 || size == 0 || e.Method != D3DDECLMETHOD_DEFAULT || e.Usage > D3DDECLUSAGE_SAMPLE ||
            Find(l, e.Usage, e.UsageIndex))
            return false;
        l.elements.push_back(e);
        // Elements may come in any order, so the stride is the furthest end seen: a FLOAT3 at
        // offset 12 ends at 24.
        l.stride = std::max(l.stride, static_cast<UINT>(e.Offset) + size);
    }
    if (l.stride == 0) return false;
    const D3DVERTEXELEMENT9* p = Find(l, D3DDECLUSAGE_POSITION, 0);
    if (!p) p = Find(l, D3DDECLUSAGE_POSITIONT, 0);
    if (p && (p->Type == D3DDECLTYPE_FLOAT3 || p->Type == D3DDECLTYPE_FLOAT4)) l.position = p->Offset;
    if (const D3DVERTEXELEMENT9* n = Find(l, D3DDECLUSAGE_NORMAL, 0))
        if (n->Type == D3DDECLTYPE_FLOAT3) l.normal = n->Offset;
    if (FAILED(D3DXFVFFromDeclarator(decl, &l.fvf))) l.fvf = 0;
    *layout = std::move(l);
    return true;
}

bool LayoutFromFvf(DWORD fvf, VertexLayout* layout)
{
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    if (FAILED(D3DXDeclaratorFromFVF(fvf, decl)) || !DescribeDeclaration(decl, layout)) return false;
    layout->fvf = fvf;
    return true;
}

void ConvertVertices(const VertexLayout& from, const void* src, const VertexLayout& to, void* dst, UINT count)
{
    if (from.fvf && to.fvf) {
        // FVF to FVF keeps the blend weights of the position block as FVF meshes always did.
        FvfLayout a, b;
        DescribeFvf(from.fvf, &a);
        DescribeFvf(to.fvf, &b);
        ConvertVertices(a, src, b, dst, count);
        return;
    }
    const auto* s = static_cast<const unsigned char*>(src);
    auto* d = static_cast<unsigned char*>(dst);
    // Clearing first supplies the zeros for missing or shorter elements; src and dst must
    // therefore not overlap.
    std::memset(d, 0, static_cast<std::size_t>(count) * to.stride);
    for (const D3DVERTEXELEMENT9& e : to.elements) {
        const D3DVERTEXELEMENT9* f = Find(from, e.Usage, e.UsageIndex);
        if (!f) continue;
        UINT bytes = 0;
        // FLOAT3 to FLOAT2 copies 8 bytes; FLOAT3 to FLOAT4 copies 12 and leaves w at 0. Differing
        // types that aren't both floats copy nothing.
        if (f->Type == e.Type) bytes = DeclTypeSize(e.Type);
        else if (IsFloat(f->Type) && IsFloat(e.Type)) bytes = std::min(DeclTypeSize(f->Type), DeclTypeSize(e.Type));
        if (bytes == 0) continue;
        for (UINT v = 0; v < count; ++v)
            std::memcpy(d + static_cast<std::size_t>(v) * to.stride + e.Offset,
                        s + static_cast<std::size_t>(v) * from.stride + f->Offset, bytes);
    }
}

}  // namespace d3dx
