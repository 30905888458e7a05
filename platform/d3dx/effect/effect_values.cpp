// Parameter values: every Set* and Get* of ID3DXBaseEffect.
#include "d3dx/effect/effect_object.h"

#include <algorithm>

namespace d3dx_effect {

// Copies DWORDs as they are, with no conversion, so the caller must supply bits already in the
// parameter's own type. Texture and string parameters take a pointer stored at data instead.
// Surplus bytes are ignored and an incomplete trailing DWORD is dropped: 10 bytes sent to a float4
// write two cells and leave the other two as they were.
HRESULT STDMETHODCALLTYPE Effect::SetValue(D3DXHANDLE h, LPCVOID data, UINT bytes)
{
    int p = ParamIndex(h, false);
    if (p < 0 || !data) return D3DERR_INVALIDCALL;
    Parameter& q = data_.parameters[p];
    // Here data points at an interface pointer, so the pointer itself is copied out and SetTexture
    // does the reference counting.
    if (q.type.IsTexture() && bytes >= sizeof(void*)) {
        IDirect3DBaseTexture9* t;
        std::memcpy(&t, data, sizeof t);
        return SetTexture(h, t);
    }
    if (q.type.base == BaseType::String && bytes >= sizeof(void*)) {
        LPCSTR s;
        std::memcpy(&s, data, sizeof s);
        return SetString(h, s);
    }
    if (!Numeric(q) || bytes == 0) return D3DERR_INVALIDCALL;
    // The cells live in the root parameter; an array element or struct member is a window of
    // q.count cells starting at q.offset in the root's value.
    Parameter& r = data_.parameters[q.root];
    size_t n = std::min<size_t>(bytes / sizeof(DWORD), q.count);
    std::memcpy(&r.value[q.offset], data, n * sizeof(DWORD));
    return Changed(q.root);
}

// Unlike SetValue, which accepts a partial size, a numeric read fails when the buffer can't hold
// the whole value. Pull comes before the lookup and the read, as in the other getters that touch
// stored values directly.
HRESULT STDMETHODCALLTYPE Effect::GetValue(D3DXHANDLE h, LPVOID data, UINT bytes)
{
    Pull();
    int p = ParamIndex(h, true);
    if (p < 0 || !data) return D3DERR_INVALIDCALL;
    const Parameter& q = data_.parameters[p];
    if (q.type.IsTexture() && bytes >= sizeof(void*)) {
        IDirect3DBaseTexture9* t = data_.parameters[q.root].texture;
        // The caller receives its own reference and must release it.
        if (t) t->AddRef();
        std::memcpy(data, &t, sizeof t);
        return D3D_OK;
    }
    if (q.type.base == BaseType::String && bytes >= sizeof(void*)) {
        // This hands out a pointer into the stored text, not a copy. The caller must not free it,
        // and a later SetString on the parameter can invalidate it.
        LPCSTR s = data_.parameters[q.root].text.c_str();
        std::memcpy(data, &s, sizeof s);
        return D3D_OK;
    }
    if (!Numeric(q) || bytes < ValueBytes(q)) return D3DERR_INVALIDCALL;
    std::memcpy(data, &data_.parameters[q.root].value[q.offset], ValueBytes(q));
    return D3D_OK;
}

// Numeric requires at least one cell, so n is set whenever GetInts succeeds. A nonzero value
// becomes 1, and a null b fails whatever GetInts returned.
HRESULT STDMETHODCALLTYPE Effect::GetBool(D3DXHANDLE h, BOOL* b)
{
    INT n;
    HRESULT hr = GetInts(h, &n, 1);
    if (SUCCEEDED(hr) && b) *b = n != 0;
    return b ? hr : D3DERR_INVALIDCALL;
}

// The null test belongs here because SetFloats reads f without checking it. A count larger than
// the parameter is cut to its size.
HRESULT STDMETHODCALLTYPE Effect::SetFloatArray(D3DXHANDLE h, CONST FLOAT* f, UINT count)
{
    return f ? SetFloats(h, f, count) : D3DERR_INVALIDCALL;
}

HRESULT STDMETHODCALLTYPE Effect::GetFloatArray(D3DXHANDLE h, FLOAT* f, UINT count)
{
    return f ? GetFloats(h, f, count) : D3DERR_INVALIDCALL;
}

// Matrices are refused, but scalars and shorter vectors are accepted: a float2 takes x and y and
// ignores z and w. SetFloats then converts each component to the type of its cell.
HRESULT STDMETHODCALLTYPE Effect::SetVector(D3DXHANDLE h, CONST D3DXVECTOR4* v)
{
    int p = ParamIndex(h, true);
    if (p < 0 || !v || !Numeric(data_.parameters[p]) || data_.parameters[p].type.IsMatrix()) return D3DERR_INVALIDCALL;
    const float f[4] = {v->x, v->y, v->z, v->w};
    return SetFloats(h, f, 4);
}

HRESULT STDMETHODCALLTYPE Effect::GetVector(D3DXHANDLE h, D3DXVECTOR4* v)
{
    int p = ParamIndex(h, true);
    if (p < 0 || !v || !Numeric(data_.parameters[p]) || data_.parameters[p].type.IsMatrix()) return D3DERR_INVALIDCALL;
    // GetFloats leaves entries beyond the parameter's size untouched, so these zeros become the
    // missing components: a float2 holding (3, 4) is returned as (3, 4, 0, 0).
    float f[4] = {0, 0, 0, 0};
    GetFloats(h, f, 4);
    *v = D3DXVECTOR4(f[0], f[1], f[2], f[3]);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::SetVectorArray(D3DXHANDLE h, CONST D3DXVECTOR4* v, UINT count)
{
    int p = ParamIndex(h, false);
    if (p < 0 || !v) return D3DERR_INVALIDCALL;
    std::vector<int> items;
    // ArrayItems may return fewer items than count, so the loop runs over items: a count of 10 on
    // a float4[3] reads three vectors from v.
    if (!ArrayItems(p, count, &items)) return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < items.size(); ++i) {
        const Parameter& e = data_.parameters[items[i]];
        if (!Numeric(e) || e.type.IsMatrix()) return D3DERR_INVALIDCALL;
        const float f[4] = {v[i].x, v[i].y, v[i].z, v[i].w};
        StoreFloats(e, f, 4);
    }
    // Changed is called once for the whole array, on the root that owns the cells.
    return Changed(data_.parameters[p].root);
}

HRESULT STDMETHODCALLTYPE Effect::GetVectorArray(D3DXHANDLE h, D3DXVECTOR4* v, UINT count)
{
    int p = ParamIndex(h, true);
    if (p < 0 || !v) return D3DERR_INVALIDCALL;
    std::vector<int> items;
    if (!ArrayItems(p, count, &items)) return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < items.size(); ++i) {
        // Going through GetVector gives each element the same type check, conversion and zero
        // filling as a single vector.
        HRESULT hr = GetVector(ParamHandle(items[i]), &v[i]);
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::SetMatrixArray(D3DXHANDLE h, CONST D3DXMATRIX* m, UINT count)
{
    return PutMatrices(h, m, count, false);
}

HRESULT STDMETHODCALLTYPE Effect::GetMatrixArray(D3DXHANDLE h, D3DXMATRIX* m, UINT count)
{
    return TakeMatrices(h, m, count, false);
}

HRESULT STDMETHODCALLTYPE Effect::SetString(D3DXHANDLE h, LPCSTR s)
{
    int p = ParamIndex(h, true);
    // The lookup lets annotations through, so they are refused here; GetString has no such test
    // and can read them.
    if (p < 0 || !s || data_.parameters[p].type.base != BaseType::String || data_.parameters[p].isAnnotation)
        return D3DERR_INVALIDCALL;
    data_.parameters[data_.parameters[p].root].text = s;
    Push(data_.parameters[p].root);
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE Effect::GetString(D3DXHANDLE h, LPCSTR* s)
{
    Pull();
    int p = ParamIndex(h, true);
    if (p < 0 || !s || data_.parameters[p].type.base != BaseType::String) return D3DERR_INVALIDCALL;
    *s = data_.parameters[data_.parameters[p].root].text.c_str();
    return D3D_OK;
}

// The effect keeps its own reference to the texture, and a null t clears the parameter.
HRESULT STDMETHODCALLTYPE Effect::SetTexture(D3DXHANDLE h, IDirect3DBaseTexture9* t)
{
    int p = ParamIndex(h, false);
    // One texture per parameter: arrays of textures (and their elements) hold none.
    if (p < 0 || !data_.parameters[p].type.IsTexture() || data_.parameters[p].type.IsArray() ||
        data_.parameters[p].root != p)
        return D3DERR_INVALIDCALL;
    Parameter& r = data_.parameters[p];
    // Taking the new reference before dropping the old one matters when t is already the stored
    // texture: releasing first could destroy it.
    if (t) t->AddRef();
    if (r.texture) r.texture->Release();
    r.texture = t;
    return Changed(data_.parameters[p].root);
}

// An unset texture is a success with *t null. Otherwise the caller gets a reference to release.
HRESULT STDMETHODCALLTYPE Effect::GetTexture(D3DXHANDLE h, IDirect3DBaseTexture9** t)
{
    Pull();
    int p = ParamIndex(h, false);
    if (p < 0 || !t || !data_.parameters[p].type.IsTexture()) return D3DERR_INVALIDCALL;
    *t = data_.parameters[data_.parameters[p].root].texture;
    if (*t) (*t)->AddRef();
    return D3D_OK;
}

// Gate for access by cells. The count test guarantees that value[q.offset] exists before a caller
// takes its address, and testing the element type lets arrays of numbers through.
bool Effect::Numeric(const Parameter& p)
{
    return p.count > 0 && (p.type.Element().IsNumeric() || p.type.IsStruct());
}

// Lists the parameter indices an array call works on. A plain parameter acts as an array of one,
// so it needs a count of exactly 1. For a real array the count is cut to its length, and 0
// succeeds with an empty list.
bool Effect::ArrayItems(int p, UINT count, std::vector<int>* items) const
{
    const Parameter& q = data_.parameters[p];
    if (!q.type.IsArray()) {
        if (count != 1) return false;
        items->assign(1, p);
        return true;
    }
    size_t n = std::min<size_t>(count, q.members.size());
    items->assign(q.members.begin(), q.members.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
}

// Converts each float to the base type of its own cell, so a struct mixing int and float members
// is stored correctly. Floats beyond the parameter are ignored and cells beyond n keep their
// values. The caller must call Changed afterwards.
void Effect::StoreFloats(const Parameter& q, const float* f, UINT n)
{
    Parameter& r = data_.parameters[q.root];
    for (size_t i = 0; i < n && i < q.count; ++i) r.value[q.offset + i] = FromFloat(f[i], r.bases[q.offset + i]);
}

HRESULT Effect::SetFloats(D3DXHANDLE h, const float* f, UINT n)
{
    int p = ParamIndex(h, false);
    if (p < 0 || !Numeric(data_.parameters[p])) return D3DERR_INVALIDCALL;
    StoreFloats(data_.parameters[p], f, n);
    return Changed(data_.parameters[p].root);
}

// Writes no more than the parameter's cell count into f; a caller asking for more must preset the
// rest, as GetVector does.
HRESULT Effect::GetFloats(D3DXHANDLE h, float* f, UINT n)
{
    Pull();
    int p = ParamIndex(h, true);
    if (p < 0 || !Numeric(data_.parameters[p])) return D3DERR_INVALIDCALL;
    const Parameter& q = data_.parameters[p];
    const Parameter& r = data_.parameters[q.root];
    for (size_t i = 0; i < n && i < q.count; ++i) f[i] = ToFloat(r.value[q.offset + i], r.bases[q.offset + i]);
    return D3D_OK;
}

// With asBool, any nonzero input is reduced to 1 before conversion, so 5 is stored as the cell
// type's form of 1.
HRESULT Effect::SetInts(D3DXHANDLE h, const INT* v, UINT n, bool asBool)
{
    int p = ParamIndex(h, false);
    if (p < 0 || !Numeric(data_.parameters[p])) return D3DERR_INVALIDCALL;
    const Parameter& q = data_.parameters[p];
    Parameter& r = data_.parameters[q.root];
    for (size_t i = 0; i < n && i < q.count; ++i)
        r.value[q.offset + i] = FromInt(asBool ? (v[i] != 0) : v[i], r.bases[q.offset + i]);
    return Changed(q.root);
}

HRESULT Effect::GetInts(D3DXHANDLE h, INT* v, UINT n)
{
    Pull();
    int p = ParamIndex(h, true);
    if (p < 0 || !Numeric(data_.parameters[p])) return D3DERR_INVALIDCALL;
    const Parameter& q = data_.parameters[p];
    const Parameter& r = data_.parameters[q.root];
    for (size_t i = 0; i < n && i < q.count; ++i) v[i] = ToInt(r.value[q.offset + i], r.bases[q.offset + i]);
    return D3D_OK;
}

// Cells are stored row by row without padding, so in a matrix of 4 rows and 3 columns, row 2,
// column 1 is cell 2 * 3 + 1 = 7 from q.offset. Entries of m outside the parameter's shape are
// ignored, and transpose swaps the indices on the m side, not in storage.
void Effect::StoreMatrix(const Parameter& q, const D3DXMATRIX& m, bool transpose)
{
    Parameter& r = data_.parameters[q.root];
    int rows = q.type.rows, cols = q.type.cols;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            size_t c = q.offset + static_cast<size_t>(i * cols + j);
            r.value[c] = FromFloat(transpose ? m.m[j][i] : m.m[i][j], r.bases[c]);
        }
}

void Effect::LoadMatrix(const Parameter& q, D3DXMATRIX* m, bool transpose) const
{
    const Parameter& r = data_.parameters[q.root];
    // Entries outside the parameter's shape come back as 0, not as identity: a 3x3 parameter
    // yields _44 = 0.
    std::memset(m, 0, sizeof *m);
    int rows = q.type.rows, cols = q.type.cols;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            size_t c = q.offset + static_cast<size_t>(i * cols + j);
            float v = ToFloat(r.value[c], r.bases[c]);
            if (transpose) m->m[j][i] = v;
            else m->m[i][j] = v;
        }
}

HRESULT Effect::PutMatrix(D3DXHANDLE h, const D3DXMATRIX* m, bool transpose)
{
    int p = ParamIndex(h, false);
    if (p < 0 || !m || !data_.parameters[p].type.IsMatrix()) return D3DERR_INVALIDCALL;
    StoreMatrix(data_.parameters[p], *m, transpose);
    return Changed(data_.parameters[p].root);
}

HRESULT Effect::TakeMatrix(D3DXHANDLE h, D3DXMATRIX* m, bool transpose)
{
    Pull();
    int p = ParamIndex(h, true);
    if (p < 0 || !m || !data_.parameters[p].type.IsMatrix()) return D3DERR_INVALIDCALL;
    LoadMatrix(data_.parameters[p], m, transpose);
    return D3D_OK;
}

// This overload takes a list of matrix pointers; the one for contiguous matrices builds such a
// list and calls it.
HRESULT Effect::PutMatrices(D3DXHANDLE h, const D3DXMATRIX* const* m, UINT count, bool transpose)
{
    int p = ParamIndex(h, false);
    std::vector<int> items;
    if (p < 0 || !m || !ArrayItems(p, count, &items)) return D3DERR_INVALIDCALL;
    // All elements and pointers are checked before the first store, so a rejected call leaves the
    // parameter unchanged.
    for (size_t i = 0; i < items.size(); ++i)
        if (!data_.parameters[items[i]].type.IsMatrix() || !m[i]) return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < items.size(); ++i) StoreMatrix(data_.parameters[items[i]], *m[i], transpose);
    return Changed(data_.parameters[p].root);
}

HRESULT Effect::TakeMatrices(D3DXHANDLE h, D3DXMATRIX* const* m, UINT count, bool transpose)
{
    Pull();
    int p = ParamIndex(h, true);
    std::vector<int> items;
    if (p < 0 || !m || !ArrayItems(p, count, &items)) return D3DERR_INVALIDCALL;
    // Checking everything first means a failed call leaves the caller's matrices untouched.
    for (size_t i = 0; i < items.size(); ++i)
        if (!data_.parameters[items[i]].type.IsMatrix() || !m[i]) return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < items.size(); ++i) LoadMatrix(data_.parameters[items[i]], m[i], transpose);
    return D3D_OK;
}

HRESULT Effect::PutMatrices(D3DXHANDLE h, const D3DXMATRIX* m, UINT count, bool transpose)
{
    if (!m) return D3DERR_INVALIDCALL;
    std::vector<const D3DXMATRIX*> list(count);
    for (UINT i = 0; i < count; ++i) list[i] = &m[i];
    return PutMatrices(h, list.data(), count, transpose);
}

HRESULT Effect::TakeMatrices(D3DXHANDLE h, D3DXMATRIX* m, UINT count, bool transpose)
{
    if (!m) return D3DERR_INVALIDCALL;
    std::vector<D3DXMATRIX*> list(count);
    for (UINT i = 0; i < count; ++i) list[i] = &m[i];
    return TakeMatrices(h, list.data(), count, transpose);
}

// Writes unconverted bytes into part of a value. The offset must be a multiple of 4 but the length
// need not be.
HRESULT STDMETHODCALLTYPE Effect::SetRawValue(D3DXHANDLE h, LPCVOID data, UINT byteOffset, UINT bytes)
{
    int p = ParamIndex(h, false);
    if (p < 0 || !data) return D3DERR_INVALIDCALL;
    const Parameter& q = data_.parameters[p];
    // The offset is compared first so that the subtraction can't wrap, and no sum of offset and
    // length is formed that could overflow. With 16 value bytes, offset 12 and length 8 fails
    // because 8 exceeds the remaining 4; SetValue would trim instead.
    if (!Numeric(q) || byteOffset % sizeof(DWORD) != 0 || byteOffset > ValueBytes(q) ||
        bytes > ValueBytes(q) - byteOffset)
        return D3DERR_INVALIDCALL;
    Parameter& r = data_.parameters[q.root];
    std::memcpy(reinterpret_cast<char*>(&r.value[q.offset]) + byteOffset, data, bytes);
    return Changed(q.root);
}

}  // namespace d3dx_effect
