/*
 * Implements a triangle mesh over a Direct3D 9 vertex buffer and index buffer, with one attribute
 * number per face held in memory. The creation functions turn an FVF code or a declaration into a
 * VertexLayout, check the sizes, and let Init allocate the resources. Cloning creates a second
 * mesh and converts the vertices into its layout, and Optimize is a clone followed by
 * OptimizeInplace. Code that works on topology goes through ReadIndices and WriteIndices, which
 * hide whether the buffer holds 16-bit or 32-bit indices. The attribute table speeds up drawing:
 * DrawSubset uses it when it has rows and otherwise scans the per-face attributes, so a writable
 * attribute lock empties it.
 */
#include "d3dx/mesh/mesh.h"

#include "d3dx/buffer.h"
#include "d3dx/mesh/vertex_layout.h"
#include "d3dx/mesh/topology.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

namespace d3dx {
namespace {

// The caller passes the vertex or the index variant of each option bit, so one function serves
// both buffers. System memory wins if both bits are set.
D3DPOOL PoolOf(DWORD options, DWORD systemMem, DWORD managed)
{
    if (options & systemMem) return D3DPOOL_SYSTEMMEM;
    if (options & managed) return D3DPOOL_MANAGED;
    return D3DPOOL_DEFAULT;
}

// The first three masks are specific to one buffer kind, while the clipping, point and patch
// options apply to vertex and index buffers alike.
DWORD UsageOf(DWORD options, DWORD writeOnly, DWORD dynamic, DWORD software)
{
    DWORD usage = 0;
    if (options & writeOnly) usage |= D3DUSAGE_WRITEONLY;
    if (options & dynamic) usage |= D3DUSAGE_DYNAMIC;
    if ((options & software) || (options & D3DXMESH_SOFTWAREPROCESSING) == D3DXMESH_SOFTWAREPROCESSING)
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    if (options & D3DXMESH_DONOTCLIP) usage |= D3DUSAGE_DONOTCLIP;
    if (options & D3DXMESH_POINTS) usage |= D3DUSAGE_POINTS;
    if (options & D3DXMESH_RTPATCHES) usage |= D3DUSAGE_RTPATCHES;
    if (options & D3DXMESH_NPATCHES) usage |= D3DUSAGE_NPATCHES;
    return usage;
}

// The face count is fixed at construction, whereas the vertex count can shrink when
// OptimizeInplace compacts. The vertex data, layout_ and declaration_ must agree, because
// DrawSubset and the copy loops take the stride and offsets from layout_.
class Mesh final : public ID3DXMesh {
public:
    Mesh(IDirect3DDevice9* device, DWORD options, const VertexLayout& layout, DWORD faces, DWORD vertices)
        : device_(device), options_(options), layout_(layout), faces_(faces), vertices_(vertices)
    {
        // The mesh holds its own reference to the device, given back in the destructor.
        device_->AddRef();
    }

    // Allocates what the constructor cannot report as failed. On an error it simply returns: the
    // members not yet created are still null, and the destructor, reached through Release in
    // CreateMesh, frees the rest.
    HRESULT Init()
    {
        const bool wide = (options_ & D3DXMESH_32BIT) != 0;
        HRESULT hr = device_->CreateVertexBuffer(
            vertices_ * layout_.stride,
            UsageOf(options_, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC, D3DXMESH_VB_SOFTWAREPROCESSING), layout_.fvf,
            PoolOf(options_, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), &vb_, nullptr);
        if (FAILED(hr)) return hr;
        // Three indices per face: 100 faces take 600 bytes with 16-bit indices and 1,200 with
        // 32-bit ones. The format passed below must follow the same choice.
        hr = device_->CreateIndexBuffer(
            faces_ * 3 * (wide ? 4 : 2),
            UsageOf(options_, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC, D3DXMESH_IB_SOFTWAREPROCESSING),
            wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, PoolOf(options_, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED), &ib_,
            nullptr);
        if (FAILED(hr)) return hr;
        hr = MakeDeclaration(layout_, &declaration_);
        if (FAILED(hr)) return hr;
        try {
            // A new mesh has all its faces in attribute 0 and an empty table.
            attributes_.assign(faces_, 0);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    // ---- IUnknown ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ID3DXBaseMesh || riid == IID_ID3DXMesh) {
            // The reference is taken on behalf of the caller, who must release it. One pointer
            // serves all three interfaces because they form a single inheritance chain.
            AddRef();
            *ppv = static_cast<ID3DXMesh*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because refs_ no longer exists after the delete.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    // ---- ID3DXBaseMesh ----
    HRESULT STDMETHODCALLTYPE DrawSubset(DWORD attribId) override
    {
        device_->SetStreamSource(0, vb_, 0, layout_.stride);
        device_->SetIndices(ib_);
        // An FVF layout has no declaration object, since MakeDeclaration leaves it null, so
        // exactly one of the two ways of describing the vertices applies.
        if (layout_.fvf) device_->SetFVF(layout_.fvf);
        else device_->SetVertexDeclaration(declaration_);
        // Once the table has rows it alone decides what is drawn, and attributes_ is not
        // consulted. An attribute without a row draws nothing and still returns S_OK.
        if (!table_.empty()) {
            for (const D3DXATTRIBUTERANGE& r : table_)
                if (r.AttribId == attribId && r.FaceCount > 0)
                    device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, r.VertexStart, r.VertexCount, r.FaceStart * 3,
                                                  r.FaceCount);
            return S_OK;
        }
        // No table: draw each run of faces that carry the attribute.
        std::vector<std::uint32_t> indices;
        HRESULT hr = ReadIndices(&indices);
        if (FAILED(hr)) return hr;
        // Each pass either skips one face or consumes a whole run. With attributes {0, 0, 1, 0}
        // and attribId 0 there are two draws: faces 0 to 1, then face 3.
        for (DWORD f = 0; f < faces_;) {
            if (attributes_[f] != attribId) {
                ++f;
                continue;
            }
            DWORD first = f;
            // Opposite extremes, so the first index of the run sets both. A run has at least one
            // face, which keeps hi - lo + 1 from wrapping: indices 4 to 9 give a count of 6.
            std::uint32_t lo = 0xFFFFFFFFu, hi = 0;
            for (; f < faces_ && attributes_[f] == attribId; ++f)
                for (int k = 0; k < 3; ++k) {
                    lo = std::min(lo, indices[f * 3 + k]);
                    hi = std::max(hi, indices[f * 3 + k]);
                }
            device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, lo, hi - lo + 1, first * 3, f - first);
        }
        return S_OK;
    }
    DWORD STDMETHODCALLTYPE GetNumFaces() override { return faces_; }
    DWORD STDMETHODCALLTYPE GetNumVertices() override { return vertices_; }
    DWORD STDMETHODCALLTYPE GetFVF() override { return layout_.fvf; }
    HRESULT STDMETHODCALLTYPE GetDeclaration(D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE]) override
    {
        if (!decl) return D3DERR_INVALIDCALL;
        std::copy(layout_.elements.begin(), layout_.elements.end(), decl);
        // layout_.elements is stored without the end marker, so it is added here. The caller's
        // array needs room for one entry more than the layout has elements.
        decl[layout_.elements.size()] = D3DVERTEXELEMENT9 D3DDECL_END();
        return S_OK;
    }
    DWORD STDMETHODCALLTYPE GetNumBytesPerVertex() override { return layout_.stride; }
    DWORD STDMETHODCALLTYPE GetOptions() override { return options_; }
    HRESULT STDMETHODCALLTYPE GetDevice(LPDIRECT3DDEVICE9* ppDevice) override
    {
        if (!ppDevice) return D3DERR_INVALIDCALL;
        device_->AddRef();
        *ppDevice = device_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE9 device, LPD3DXMESH* ppClone) override
    {
        if (!ppClone || !device) return D3DERR_INVALIDCALL;
        *ppClone = nullptr;
        VertexLayout to;
        if (!LayoutFromFvf(fvf, &to)) return D3DERR_INVALIDCALL;
        return CloneWith(options, to, device, ppClone);
    }
    HRESULT STDMETHODCALLTYPE CloneMesh(DWORD options, CONST D3DVERTEXELEMENT9* decl, LPDIRECT3DDEVICE9 device,
                                        LPD3DXMESH* ppClone) override
    {
        if (!ppClone || !device) return D3DERR_INVALIDCALL;
        *ppClone = nullptr;
        VertexLayout to;
        if (!DescribeDeclaration(decl, &to)) return D3DERR_INVALIDCALL;
        return CloneWith(options, to, device, ppClone);
    }
    HRESULT STDMETHODCALLTYPE GetVertexBuffer(LPDIRECT3DVERTEXBUFFER9* ppVB) override
    {
        if (!ppVB) return D3DERR_INVALIDCALL;
        vb_->AddRef();
        *ppVB = vb_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIndexBuffer(LPDIRECT3DINDEXBUFFER9* ppIB) override
    {
        if (!ppIB) return D3DERR_INVALIDCALL;
        ib_->AddRef();
        *ppIB = ib_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LockVertexBuffer(DWORD flags, LPVOID* ppData) override
    {
        if (!ppData) return D3DERR_INVALIDCALL;
        return vb_->Lock(0, 0, ppData, flags);
    }
    HRESULT STDMETHODCALLTYPE UnlockVertexBuffer() override { return vb_->Unlock(); }
    HRESULT STDMETHODCALLTYPE LockIndexBuffer(DWORD flags, LPVOID* ppData) override
    {
        if (!ppData) return D3DERR_INVALIDCALL;
        return ib_->Lock(0, 0, ppData, flags);
    }
    HRESULT STDMETHODCALLTYPE UnlockIndexBuffer() override { return ib_->Unlock(); }
    HRESULT STDMETHODCALLTYPE GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override
    {
        if (!size) return D3DERR_INVALIDCALL;
        // A null table asks for the row count only. The incoming value of *size is not read as a
        // capacity, so the array must already have room for every row.
        if (table) std::copy(table_.begin(), table_.end(), table);
        *size = static_cast<DWORD>(table_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConvertPointRepsToAdjacency(CONST DWORD* pPRep, DWORD* pAdjacency) override
    {
        if (!pAdjacency) return D3DERR_INVALIDCALL;
        std::vector<std::uint32_t> indices;
        HRESULT hr = ReadIndices(&indices);
        if (FAILED(hr)) return hr;
        // The representatives are vertex numbers, so an entry outside the mesh is refused before
        // Adjacency sees it. The array itself is optional and may be null.
        if (pPRep)
            for (DWORD v = 0; v < vertices_; ++v)
                if (pPRep[v] >= vertices_) return D3DERR_INVALIDCALL;
        Adjacency(indices.data(), faces_, pPRep, pAdjacency);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ConvertAdjacencyToPointReps(CONST DWORD* pAdjacency, DWORD* pPRep) override
    {
        if (!pAdjacency || !pPRep) return D3DERR_INVALIDCALL;
        std::vector<std::uint32_t> indices;
        HRESULT hr = ReadIndices(&indices);
        if (FAILED(hr)) return hr;
        // One representative per vertex is copied out, so pPRep needs room for GetNumVertices()
        // entries.
        std::vector<std::uint32_t> reps = PointRepsFromAdjacency(indices.data(), faces_, vertices_, pAdjacency);
        std::copy(reps.begin(), reps.end(), pPRep);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GenerateAdjacency(FLOAT epsilon, DWORD* pAdjacency) override
    {
        if (!pAdjacency || epsilon < 0) return D3DERR_INVALIDCALL;
        // A negative offset means the layout has no position, and without positions there is
        // nothing to compare.
        if (layout_.position < 0) return D3DERR_INVALIDCALL;
        std::vector<std::uint32_t> indices;
        HRESULT hr = ReadIndices(&indices);
        if (FAILED(hr)) return hr;
        // Packs the positions tightly, three floats per vertex, so the vertex buffer can be
        // unlocked before the matching starts. With a stride of 32 and position at offset 0,
        // vertex 2 is read from byte 64 into positions[6] to positions[8].
        std::vector<float> positions(static_cast<std::size_t>(vertices_) * 3);
        void* data = nullptr;
        hr = vb_->Lock(0, 0, &data, D3DLOCK_READONLY);
        if (FAILED(hr)) return hr;
        for (DWORD v = 0; v < vertices_; ++v)
            std::memcpy(&positions[v * 3], static_cast<const char*>(data) + v * layout_.stride + layout_.position, 12);
        vb_->Unlock();
        // Vertices within epsilon are reduced to shared representatives first. Faces that meet at
        // duplicated vertices, such as along a texture seam, can then count as neighbours although
        // their indices differ.
        std::vector<std::uint32_t> reps = PointReps(positions.data(), 3, vertices_, epsilon);
        Adjacency(indices.data(), faces_, reps.data(), pAdjacency);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateSemantics(D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE]) override
    {
        // Reinterprets the vertex data: allowed when the new layout has the same size.
        VertexLayout l;
        if (!DescribeDeclaration(decl, &l) || l.stride != layout_.stride) return D3DERR_INVALIDCALL;
        IDirect3DVertexDeclaration9* declaration = nullptr;
        // The new declaration is made before the old one is released, so a failure leaves the mesh
        // as it was.
        HRESULT hr = MakeDeclaration(l, &declaration);
        if (FAILED(hr)) return hr;
        if (declaration_) declaration_->Release();
        declaration_ = declaration;
        layout_ = std::move(l);
        return S_OK;
    }

    // ---- ID3DXMesh ----
    HRESULT STDMETHODCALLTYPE LockAttributeBuffer(DWORD flags, DWORD** ppData) override
    {
        if (!ppData) return D3DERR_INVALIDCALL;
        // Remembered for UnlockAttributeBuffer, which gets no flags of its own. A read-only lock
        // keeps the table.
        attributesWritable_ = (flags & D3DLOCK_READONLY) == 0;
        *ppData = attributes_.data();
        // The caller gets a pointer straight into attributes_, not a copy. OptimizeInplace swaps
        // that vector, so the pointer must not be used across such a call.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnlockAttributeBuffer() override
    {
        // Attributes written through the lock may no longer match the table.
        if (attributesWritable_) table_.clear();
        attributesWritable_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Optimize(DWORD flags, CONST DWORD* adjIn, DWORD* adjOut, DWORD* faceRemap,
                                       LPD3DXBUFFER* ppVertexRemap, LPD3DXMESH* ppOptMesh) override
    {
        if (!ppOptMesh) return D3DERR_INVALIDCALL;
        *ppOptMesh = nullptr;
        ID3DXMesh* copy = nullptr;
        // All work happens on a clone with the same options and layout, so this mesh is unchanged
        // whether or not the optimization succeeds.
        HRESULT hr = CloneWith(options_, layout_, device_, &copy);
        if (FAILED(hr)) return hr;
        hr = copy->OptimizeInplace(flags, adjIn, adjOut, faceRemap, ppVertexRemap);
        if (FAILED(hr)) {
            copy->Release();
            return hr;
        }
        *ppOptMesh = copy;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OptimizeInplace(DWORD flags, CONST DWORD* adjIn, DWORD* adjOut, DWORD* faceRemap,
                                              LPD3DXBUFFER* ppVertexRemap) override;
    HRESULT STDMETHODCALLTYPE SetAttributeTable(CONST D3DXATTRIBUTERANGE* table, DWORD size) override
    {
        if (!table && size) return D3DERR_INVALIDCALL;
        // Comparing the count with what remains after the start avoids a sum that could wrap. With
        // 10 faces, FaceStart 8 and FaceCount 3, 3 > 10 - 8 refuses the row. The start is tested
        // first so that the subtraction cannot go below zero.
        for (DWORD i = 0; i < size; ++i)
            if (table[i].FaceStart > faces_ || table[i].FaceCount > faces_ - table[i].FaceStart ||
                table[i].VertexStart > vertices_ || table[i].VertexCount > vertices_ - table[i].VertexStart)
                return D3DERR_INVALIDCALL;
        // Replaces the whole table without touching attributes_. A size of 0 empties it, which
        // sends DrawSubset back to scanning the faces.
        table_.assign(table, table + size);
        return S_OK;
    }

private:
    // Private, so a mesh can only live on the heap and end through Release. The buffers and
    // declaration may be null after a failed Init, but the device never is.
    ~Mesh()
    {
        if (declaration_) declaration_->Release();
        if (ib_) ib_->Release();
        if (vb_) vb_->Release();
        device_->Release();
    }

    bool Wide() const { return (options_ & D3DXMESH_32BIT) != 0; }

    // The vertex declaration DrawSubset sets for a layout that no FVF code describes.
    HRESULT MakeDeclaration(const VertexLayout& layout, IDirect3DVertexDeclaration9** out)
    {
        *out = nullptr;
        // Success with a null declaration is the normal result for an FVF layout; DrawSubset then
        // calls SetFVF instead.
        if (layout.fvf) return S_OK;
        std::vector<D3DVERTEXELEMENT9> elements = layout.elements;
        elements.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
        return device_->CreateVertexDeclaration(elements.data(), out);
    }

    // Returns the indices as 32-bit values whatever the buffer holds, so the callers need only one
    // version of their loops. The values are not checked against the vertex count here.
    HRESULT ReadIndices(std::vector<std::uint32_t>* out)
    {
        out->resize(static_cast<std::size_t>(faces_) * 3);
        void* data = nullptr;
        HRESULT hr = ib_->Lock(0, 0, &data, D3DLOCK_READONLY);
        if (FAILED(hr)) return hr;
        if (Wide()) {
            std::memcpy(out->data(), data, out->size() * 4);
        } else {
            const auto* s = static_cast<const std::uint16_t*>(data);
            for (std::size_t i = 0; i < out->size(); ++i) (*out)[i] = s[i];
        }
        ib_->Unlock();
        return S_OK;
    }

    // The counterpart of ReadIndices. The input must have exactly three entries per face, the size
    // the index buffer was created with.
    HRESULT WriteIndices(const std::vector<std::uint32_t>& in)
    {
        void* data = nullptr;
        HRESULT hr = ib_->Lock(0, 0, &data, 0);
        if (FAILED(hr)) return hr;
        if (Wide()) {
            std::memcpy(data, in.data(), in.size() * 4);
        } else {
            auto* d = static_cast<std::uint16_t*>(data);
            // A 16-bit mesh has at most 65,535 vertices, so an index that is below the vertex
            // count survives the narrowing.
            for (std::size_t i = 0; i < in.size(); ++i) d[i] = static_cast<std::uint16_t>(in[i]);
        }
        return ib_->Unlock();
    }

    // Shared by both clone methods and Optimize. The clone has the same face and vertex counts,
    // which CopyInto relies on, and *ppClone is set only after the copy succeeded.
    HRESULT CloneWith(DWORD options, const VertexLayout& to, IDirect3DDevice9* device, ID3DXMesh** ppClone)
    {
        // The index size follows the new options, but a mesh that needs 32-bit indices keeps them.
        if (vertices_ > 0xFFFF) options |= D3DXMESH_32BIT;
        ID3DXMesh* out = nullptr;
        HRESULT hr = CreateMesh(faces_, vertices_, options, to, device, &out);
        if (FAILED(hr)) return hr;
        // CreateMesh makes no other class than Mesh, so the cast holds. It is needed to reach the
        // private members of the clone.
        Mesh* clone = static_cast<Mesh*>(out);
        hr = CopyInto(clone, to);
        if (FAILED(hr)) {
            out->Release();
            return hr;
        }
        *ppClone = out;
        return S_OK;
    }

    HRESULT CopyInto(Mesh* clone, const VertexLayout& to)
    {
        void* src = nullptr;
        void* dst = nullptr;
        HRESULT hr = vb_->Lock(0, 0, &src, D3DLOCK_READONLY);
        if (FAILED(hr)) return hr;
        hr = clone->vb_->Lock(0, 0, &dst, 0);
        if (FAILED(hr)) {
            // The source is already locked at this point and has to be unlocked on the way out.
            vb_->Unlock();
            return hr;
        }
        ConvertVertices(layout_, src, to, dst, vertices_);
        clone->vb_->Unlock();
        vb_->Unlock();
        std::vector<std::uint32_t> indices;
        hr = ReadIndices(&indices);
        if (FAILED(hr)) return hr;
        // Going through 32-bit values lets the source and the clone use different index sizes.
        hr = clone->WriteIndices(indices);
        if (FAILED(hr)) return hr;
        clone->attributes_ = attributes_;
        // The table can be copied as it is because faces and vertices keep their order in the
        // clone.
        clone->table_ = table_;
        return S_OK;
    }

    ULONG refs_ = 1;
    IDirect3DDevice9* device_;
    DWORD options_;
    VertexLayout layout_;
    DWORD faces_;
    DWORD vertices_;
    IDirect3DVertexBuffer9* vb_ = nullptr;
    IDirect3DIndexBuffer9* ib_ = nullptr;
    IDirect3DVertexDeclaration9* declaration_ = nullptr;
    std::vector<DWORD> attributes_;
    std::vector<D3DXATTRIBUTERANGE> table_;
    bool attributesWritable_ = false;
};

// Works out the new face order and vertex order first, then rewrites the buffers, and derives the
// adjacency, remaps and attribute table from those two permutations. Both map new to old;
// newVertex and newFace are their inverses.
HRESULT STDMETHODCALLTYPE Mesh::OptimizeInplace(DWORD flags, CONST DWORD* adjIn, DWORD* adjOut, DWORD* faceRemap,
                                                LPD3DXBUFFER* ppVertexRemap)
{
    const DWORD known = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE |
                        D3DXMESHOPT_STRIPREORDER | D3DXMESHOPT_IGNOREVERTS | D3DXMESHOPT_DONOTSPLIT |
                        D3DXMESHOPT_DEVICEINDEPENDENT;
    // Unknown bits are refused, and cache order and strip order exclude each other because each
    // asks for its own face order.
    if ((flags & ~known) ||
        ((flags & D3DXMESHOPT_VERTEXCACHE) && (flags & D3DXMESHOPT_STRIPREORDER)))
        return D3DERR_INVALIDCALL;
    if (ppVertexRemap) *ppVertexRemap = nullptr;

    std::vector<std::uint32_t> indices;
    HRESULT hr = ReadIndices(&indices);
    if (FAILED(hr)) return hr;
    // The indices are used below as subscripts into localOf and newVertex, so they are checked
    // once here.
    for (std::uint32_t i : indices)
        if (i >= vertices_) return D3DERR_INVALIDCALL;

    // Face order: by attribute (stable), then within each attribute for the vertex cache.
    // Reordering for the cache (or for strips) implies sorting by attribute.
    const bool sort = (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) != 0;
    std::vector<std::uint32_t> order(faces_);  // order[new face] = old face
    std::iota(order.begin(), order.end(), 0u);
    // Attributes {1, 0, 1, 0} give order {1, 3, 0, 2}: faces of equal attribute keep their
    // relative order.
    if (sort)
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return attributes_[a] < attributes_[b]; });
    if (flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) {
        // Reorder each attribute group's triangles, with its vertices numbered 0..k-1.
        std::vector<std::uint32_t> localOf(vertices_, 0xFFFFFFFFu);
        // Both flags also set sort, so the faces of an attribute are contiguous in order and each
        // pass handles one complete group.
        for (std::size_t begin = 0; begin < order.size();) {
            std::size_t end = begin;
            while (end < order.size() && attributes_[order[end]] == attributes_[order[begin]]) ++end;
            const std::size_t n = end - begin;
            std::vector<std::uint32_t> local(n * 3), globalOf;
            for (std::size_t f = 0; f < n; ++f)
                for (int k = 0; k < 3; ++k) {
                    std::uint32_t g = indices[order[begin + f] * 3 + k];
                    // The first sight of a vertex in this group gives it the next local number. A
                    // group whose first face uses vertices 40, 7, 9 numbers them 0, 1, 2, and
                    // globalOf becomes {40, 7, 9}.
                    if (localOf[g] == 0xFFFFFFFFu) {
                        localOf[g] = static_cast<std::uint32_t>(globalOf.size());
                        globalOf.push_back(g);
                    }
                    local[f * 3 + k] = localOf[g];
                }
            // Only the entries this group touched are reset, which spares refilling a mesh-sized
            // array for each attribute.
            for (std::uint32_t g : globalOf) localOf[g] = 0xFFFFFFFFu;
            std::vector<std::uint32_t> perm = VertexCacheOrder(local.data(), n, globalOf.size());
            // A copy is needed because the loop below overwrites the same part of order that it
            // would otherwise read. perm holds, for each new position, the old position within the
            // group.
            std::vector<std::uint32_t> groupFaces(order.begin() + static_cast<std::ptrdiff_t>(begin),
                                                  order.begin() + static_cast<std::ptrdiff_t>(end));
            for (std::size_t f = 0; f < n; ++f) order[begin + f] = groupFaces[perm[f]];
            begin = end;
        }
    }

    // Vertex order: by first use in the new face order. COMPACT drops unused vertices;
    // without it they follow in their old order.
    const bool moveVertices = !(flags & D3DXMESHOPT_IGNOREVERTS) &&
                              (flags & (D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE |
                                        D3DXMESHOPT_STRIPREORDER));
    std::vector<std::uint32_t> vertexOrder;  // vertexOrder[new vertex] = old vertex
    // The inverse of vertexOrder, with 0xFFFFFFFF marking a vertex that has no new place yet.
    std::vector<std::uint32_t> newVertex(vertices_, 0xFFFFFFFFu);
    if (moveVertices) {
        vertexOrder.reserve(vertices_);
        // With four vertices and a single face 2, 0, 3, vertexOrder becomes {2, 0, 3} and
        // newVertex maps 2 to 0, 0 to 1 and 3 to 2. Vertex 1 is dropped under COMPACT and
        // otherwise appended as number 3.
        for (std::uint32_t f : order)
            for (int k = 0; k < 3; ++k) {
                std::uint32_t v = indices[f * 3 + k];
                if (newVertex[v] == 0xFFFFFFFFu) {
                    newVertex[v] = static_cast<std::uint32_t>(vertexOrder.size());
                    vertexOrder.push_back(v);
                }
            }
        if (!(flags & D3DXMESHOPT_COMPACT))
            for (DWORD v = 0; v < vertices_; ++v)
                if (newVertex[v] == 0xFFFFFFFFu) {
                    newVertex[v] = static_cast<std::uint32_t>(vertexOrder.size());
                    vertexOrder.push_back(v);
                }
    } else {
        // With the vertices staying put, identity maps let the code below run unchanged.
        vertexOrder.resize(vertices_);
        std::iota(vertexOrder.begin(), vertexOrder.end(), 0u);
        std::iota(newVertex.begin(), newVertex.end(), 0u);
    }
    const DWORD newVertexCount = static_cast<DWORD>(vertexOrder.size());

    // Adjacency out: the input's (or a generated one) with faces renumbered.
    std::vector<std::uint32_t> generated;
    // This must come before the buffers are rewritten, because the result has to use the old face
    // numbers that the renumbering below expects. A layout without positions fails here, with the
    // mesh still unchanged.
    if (adjOut && !adjIn) {
        generated.resize(static_cast<std::size_t>(faces_) * 3);
        hr = GenerateAdjacency(0.0f, generated.data());
        if (FAILED(hr)) return hr;
        adjIn = generated.data();
    }
    ID3DXBuffer* remapBuffer = nullptr;
    if (ppVertexRemap) {
        // Holds the old number of each new vertex, four bytes apiece. It is allocated before the
        // buffers are touched, so running out of memory here changes nothing; from here on each
        // error path must release it.
        remapBuffer = NewBuffer(vertexOrder.data(), newVertexCount * 4);
        if (!remapBuffer) return E_OUTOFMEMORY;
    }

    // Rewrite the buffers.
    std::vector<std::uint32_t> newIndices(indices.size());
    std::vector<DWORD> newAttributes(faces_);
    for (DWORD nf = 0; nf < faces_; ++nf) {
        // Goes from new face to old face, to old vertex, to new vertex. The corner k is kept, so
        // each triangle keeps its winding and its edges keep their slots.
        for (int k = 0; k < 3; ++k) newIndices[nf * 3 + k] = newVertex[indices[order[nf] * 3 + k]];
        newAttributes[nf] = attributes_[order[nf]];
    }
    if (moveVertices) {
        void* data = nullptr;
        hr = vb_->Lock(0, 0, &data, 0);
        if (FAILED(hr)) {
            if (remapBuffer) remapBuffer->Release();
            return hr;
        }
        // The vertices are permuted within one buffer, so they are read from a copy; otherwise a
        // vertex could be overwritten before it was moved.
        std::vector<unsigned char> old(static_cast<const unsigned char*>(data),
                                       static_cast<const unsigned char*>(data) + std::size_t(vertices_) * layout_.stride);
        auto* d = static_cast<unsigned char*>(data);
        for (DWORD nv = 0; nv < newVertexCount; ++nv)
            std::memcpy(d + std::size_t(nv) * layout_.stride, old.data() + std::size_t(vertexOrder[nv]) * layout_.stride,
                        layout_.stride);
        vb_->Unlock();
        // A compacted mesh keeps its buffers; only the count shrinks.
        vertices_ = newVertexCount;
    }
    hr = WriteIndices(newIndices);
    if (FAILED(hr)) {
        if (remapBuffer) remapBuffer->Release();
        return hr;
    }
    // Neighbours need two steps: the row is taken from the old face, and the face number in it is
    // translated. For order {1, 3, 0, 2}, newFace is {2, 0, 3, 1}, so a neighbour listed as old
    // face 0 becomes 2.
    if (adjOut) {
        std::vector<std::uint32_t> newFace(faces_);
        for (DWORD nf = 0; nf < faces_; ++nf) newFace[order[nf]] = nf;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(faces_) * 3);
        for (DWORD nf = 0; nf < faces_; ++nf)
            for (int k = 0; k < 3; ++k) {
                std::uint32_t a = adjIn[order[nf] * 3 + k];
                // A value that is not a face of this mesh, including the 0xFFFFFFFF of an open
                // edge, comes out as 0xFFFFFFFF.
                out[nf * 3 + k] = a < faces_ ? newFace[a] : 0xFFFFFFFFu;
            }
        // The result is built aside and copied last, so adjOut may be the same array as adjIn.
        std::copy(out.begin(), out.end(), adjOut);
    }
    // Gives the caller the old face number for each new face.
    if (faceRemap) std::copy(order.begin(), order.end(), faceRemap);
    // From here attributes_ is in the new face order, which the table loop below depends on.
    attributes_.swap(newAttributes);

    // After sorting, each attribute is one run, so the table gets one row per attribute in
    // ascending order. Attributes {0, 0, 1} give a row for faces 0 to 1 and a row for face 2.
    if (sort) {
        table_.clear();
        for (DWORD f = 0; f < faces_;) {
            D3DXATTRIBUTERANGE r{attributes_[f], f, 0, 0, 0};
            std::uint32_t lo = 0xFFFFFFFFu, hi = 0;
            for (; f < faces_ && attributes_[f] == r.AttribId; ++f)
                for (int k = 0; k < 3; ++k) {
                    // Uses the rewritten indices, since the range must describe the vertices at
                    // their new places.
                    lo = std::min(lo, newIndices[f * 3 + k]);
                    hi = std::max(hi, newIndices[f * 3 + k]);
                }
            r.FaceCount = f - r.FaceStart;
            r.VertexStart = lo;
            r.VertexCount = hi - lo + 1;
            table_.push_back(r);
        }
    }
    // The caller takes over the buffer's only reference, and it is handed out only once everything
    // has succeeded.
    if (ppVertexRemap) *ppVertexRemap = remapBuffer;
    return S_OK;
}

}  // namespace

HRESULT CreateMesh(DWORD numFaces, DWORD numVertices, DWORD options, const VertexLayout& layout,
                   IDirect3DDevice9* device, ID3DXMesh** ppMesh)
{
    if (!ppMesh) return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;
    // Empty meshes are refused, so the other methods can count on at least one face and one vertex
    // at creation.
    if (!device || numFaces == 0 || numVertices == 0 || layout.stride == 0) return D3DERR_INVALIDCALL;
    // 16-bit indices reach 65,535 vertices; sizes must fit the buffers' 32-bit lengths.
    if (!(options & D3DXMESH_32BIT) && numVertices > 0xFFFF) return D3DERR_INVALIDCALL;
    // The cast makes the product 64 bits wide before it is compared. The 12 bytes are three 32-bit
    // indices, so the limit of 178,956,970 faces also applies to 16-bit meshes.
    if (static_cast<std::uint64_t>(numVertices) * layout.stride > 0x7FFFFFFF ||
        static_cast<std::uint64_t>(numFaces) * 12 > 0x7FFFFFFF)
        return E_OUTOFMEMORY;
    Mesh* mesh = new (std::nothrow) Mesh(device, options, layout, numFaces, numVertices);
    if (!mesh) return E_OUTOFMEMORY;
    HRESULT hr = mesh->Init();
    if (FAILED(hr)) {
        // The count starts at 1, so this Release destroys the half-built mesh and whatever Init
        // had created.
        mesh->Release();
        return hr;
    }
    *ppMesh = mesh;
    return S_OK;
}

HRESULT CreateMeshFVF(DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                      ID3DXMesh** ppMesh)
{
    if (!ppMesh) return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;
    VertexLayout layout;
    // An FVF code that has no layout ends here, with *ppMesh already null.
    if (!LayoutFromFvf(fvf, &layout)) return D3DERR_INVALIDCALL;
    return CreateMesh(numFaces, numVertices, options, layout, device, ppMesh);
}

}  // namespace d3dx

HRESULT WINAPI D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF,
                                 LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppMesh)
{
    return d3dx::CreateMeshFVF(NumFaces, NumVertices, Options, FVF, pD3DDevice, ppMesh);
}

HRESULT WINAPI D3DXCreateMesh(DWORD NumFaces, DWORD NumVertices, DWORD Options, CONST D3DVERTEXELEMENT9* pDeclaration,
                              LPDIRECT3DDEVICE9 pD3DDevice, LPD3DXMESH* ppMesh)
{
    // Checked here as well as in CreateMesh, because the output is cleared before the declaration
    // is parsed.
    if (!ppMesh) return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;
    d3dx::VertexLayout layout;
    if (!d3dx::DescribeDeclaration(pDeclaration, &layout)) return D3DERR_INVALIDCALL;
    return d3dx::CreateMesh(NumFaces, NumVertices, Options, layout, pD3DDevice, ppMesh);
}
