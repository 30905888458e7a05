/*
 * Writes a shader's constant list as a tagged comment block, and parses such a block back into a
 * COM object that sets those constants on a Direct3D 9 device. ReadConstantTable finds the block,
 * checks it and turns each record into a TableConstant; ConstantTable then adds an entry for each
 * array element, and the addresses of entries serve as handles. The value setters turn their input
 * into floats in one flat order, and WriteMasked maps these to registers, which it reads first and
 * then writes back. SetDefaults skips the read because defaults cover whole registers.
 */
#include "d3dx/shader/constant_table.h"

#include "d3dx/com_object.h"
#include "shader/bytecode.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>

namespace d3dx {
namespace {

constexpr DWORD kCtab = 0x42415443;  // 'CTAB'
constexpr DWORD kComment = 0xFFFE;
constexpr char kCreator[] = "Afterimage HLSL compiler";

// Pads to four bytes after the terminator, so that what follows starts aligned and the blob stays
// a whole number of tokens: "abc" takes 4 bytes, "abcd" takes 8.
void AppendString(std::vector<std::uint8_t>& blob, const std::string& s)
{
    blob.insert(blob.end(), s.begin(), s.end());
    blob.push_back(0);
    while (blob.size() % 4) blob.push_back(0);
}

// Overwrites bytes the blob already has; the caller must have resized it to at least at +
// sizeof(T), since nothing grows here.
template <typename T>
void Put(std::vector<std::uint8_t>& blob, std::size_t at, const T& value)
{
    std::memcpy(blob.data() + at, &value, sizeof(T));
}

// One constant, or one element of an array constant.
struct Entry {
    TableConstant c;
    UINT elementRegisters = 0;  // registers per element
    std::vector<Entry*> elements;
};

class ConstantTable final : public ComObject<ID3DXConstantTable, IID_ID3DXConstantTable> {
public:
    ConstantTable(std::vector<std::uint8_t> bytes, DWORD version, std::string creator, std::vector<TableConstant> constants)
        : bytes_(std::move(bytes)), version_(version), creator_(std::move(creator))
    {
        for (TableConstant& c : constants) {
            // The reference, top_ and the handles all rely on a deque leaving its elements in
            // place when more are appended; a vector would move them.
            Entry& e = entries_.emplace_back();
            e.c = std::move(c);
            e.elementRegisters = RegistersPerElement(e.c);
            top_.push_back(&e);
            if (e.c.elements <= 1) continue;
            // Elements past the registers the table gives (a compiler may leave out the
            // unused tail of an array) have no handle.
            const UINT present = std::min(e.c.elements, (e.c.registerCount + e.elementRegisters - 1) / e.elementRegisters);
            // With 4 registers per element, 3 elements and a register count of 6, present is
            // min(3, 9 / 4) = 2: element 0 gets 4 registers and element 1 the remaining 2.
            for (UINT i = 0; i < present; ++i) {
                Entry& el = entries_.emplace_back();
                el.c = e.c;
                // Elements carry a name of their own, so a lookup of "lights[1]" finds one without
                // going through the array.
                el.c.name = e.c.name + "[" + std::to_string(i) + "]";
                el.c.elements = 1;
                el.c.registerIndex = e.c.registerIndex + i * e.elementRegisters;
                el.c.registerCount = std::min(e.elementRegisters, e.c.registerCount - i * e.elementRegisters);
                el.c.defaults.clear();
                // A register holds four floats, so element 2 of an array with 4 registers per
                // element starts at float 32. If the array has no defaults, the test below fails
                // and its elements have none either.
                const std::size_t from = std::size_t(i) * e.elementRegisters * 4, to = from + el.c.registerCount * 4;
                if (to <= e.c.defaults.size()) el.c.defaults.assign(e.c.defaults.begin() + from, e.c.defaults.begin() + to);
                el.elementRegisters = e.elementRegisters;
                e.elements.push_back(&el);
            }
        }
    }

    // The bytes start at the table's header; the comment token and the tag before it are not
    // included.
    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return bytes_.data(); }
    DWORD STDMETHODCALLTYPE GetBufferSize() override { return static_cast<DWORD>(bytes_.size()); }

    // The creator string belongs to this object and lives no longer than it. The constant count
    // leaves out array elements.
    HRESULT STDMETHODCALLTYPE GetDesc(D3DXCONSTANTTABLE_DESC* pDesc) override
    {
        if (!pDesc) return D3DERR_INVALIDCALL;
        *pDesc = {creator_.c_str(), version_, static_cast<UINT>(top_.size())};
        return S_OK;
    }
    // A handle stands for one constant, so the count written back is 1. A count of 0 on entry
    // leaves pDesc untouched, and a null pDesc asks for the count alone. The name and default
    // pointers refer to this table's storage.
    HRESULT STDMETHODCALLTYPE GetConstantDesc(D3DXHANDLE hConstant, D3DXCONSTANT_DESC* pDesc, UINT* pCount) override
    {
        const Entry* e = Find(hConstant);
        if (!e) return D3DERR_INVALIDCALL;
        if (pDesc && (!pCount || *pCount >= 1)) {
            // The byte size is that of the packed values, not of the registers: a float3 array of
            // 2 gives 1 x 3 x 2 x 4 = 24, while its two registers hold 32.
            const TableConstant& c = e->c;
            *pDesc = {c.name.c_str(), c.registerSet, c.registerIndex, c.registerCount, c.parameterClass, c.type, c.rows,
                      c.columns, c.elements, 0, c.rows * c.columns * c.elements * 4,
                      c.defaults.empty() ? nullptr : c.defaults.data()};
        }
        if (pCount) *pCount = 1;
        return S_OK;
    }
    // An unknown handle and a constant that is not a sampler both give the UINT with all bits set.
    UINT STDMETHODCALLTYPE GetSamplerIndex(D3DXHANDLE hConstant) override
    {
        const Entry* e = Find(hConstant);
        return e && e->c.registerSet == D3DXRS_SAMPLER ? e->c.registerIndex : static_cast<UINT>(-1);
    }
    D3DXHANDLE STDMETHODCALLTYPE GetConstant(D3DXHANDLE hConstant, UINT Index) override
    {
        if (hConstant) return nullptr;  // struct members are not listed
        return Index < top_.size() ? Handle(top_[Index]) : nullptr;
    }
    // Searches array elements as well as whole constants; among equal names the earliest entry
    // wins.
    D3DXHANDLE STDMETHODCALLTYPE GetConstantByName(D3DXHANDLE hConstant, LPCSTR pName) override
    {
        if (!pName || hConstant) return nullptr;
        for (const Entry& e : entries_)
            if (e.c.name == pName) return Handle(&e);
        return nullptr;
    }
    D3DXHANDLE STDMETHODCALLTYPE GetConstantElement(D3DXHANDLE hConstant, UINT Index) override
    {
        const Entry* e = Find(hConstant);
        if (!e) return nullptr;
        // A constant without element entries counts as its own element 0.
        if (e->elements.empty()) return Index == 0 ? Handle(e) : nullptr;
        return Index < e->elements.size() ? Handle(e->elements[Index]) : nullptr;
    }

    HRESULT STDMETHODCALLTYPE SetDefaults(LPDIRECT3DDEVICE9 pDevice) override
    {
        if (!pDevice) return D3DERR_INVALIDCALL;
        // Only whole constants are walked, since the element entries hold slices of the same
        // defaults. The first failure ends the loop and leaves the earlier constants set.
        for (const Entry* e : top_) {
            if (e->c.defaults.empty()) continue;
            // A high word of 0xFFFF in the version token marks a pixel shader, 0xFFFE a vertex
            // shader. Write takes registerCount x 4 floats, which is the size ReadConstantTable
            // gives to defaults.
            HRESULT hr = Write(pDevice, *e, (version_ & 0xFFFF0000u) == 0xFFFF0000u, e->c.defaults);
            if (FAILED(hr)) return hr;
        }
        return S_OK;
    }
    // Bytes / 4 drops a trailing partial value, and values beyond the constant's size are ignored
    // later in WriteMasked.
    HRESULT STDMETHODCALLTYPE SetValue(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h, LPCVOID pData, UINT Bytes) override
    {
        if (!pData) return D3DERR_INVALIDCALL;
        const Entry* e = Find(h);
        if (!e) return D3DERR_INVALIDCALL;
        // The data is the constant's values in its own type, elements in order.
        std::vector<float> values(Bytes / 4);
        // Float data is copied bit for bit; data of other types is read as 32-bit integers and
        // converted, so an integer 3 becomes 3.0.
        if (e->c.type == D3DXPT_FLOAT) std::memcpy(values.data(), pData, values.size() * 4);
        else
            for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(static_cast<const INT*>(pData)[i]);
        return SetFlat(pDevice, h, values);
    }
    // The single-value setters pass an array of one, so only the first value in flat order changes
    // and the others keep what the device holds.
    HRESULT STDMETHODCALLTYPE SetBool(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h, BOOL b) override
    {
        return SetBoolArray(pDevice, h, &b, 1);
    }
    HRESULT STDMETHODCALLTYPE SetBoolArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h, CONST BOOL* pb, UINT Count) override
    {
        return SetNumbers(pDevice, h, pb, Count, [](BOOL b) { return b ? 1.0f : 0.0f; });
    }
    HRESULT STDMETHODCALLTYPE SetInt(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h, INT n) override
    {
        return SetIntArray(pDevice, h, &n, 1);
    }
    HRESULT STDMETHODCALLTYPE SetIntArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h, CONST INT* pn, UINT Count) override
    {
        return SetNumbers(pDevice, h, pn, Count, [](INT n) { return static_cast<float>(n); });
    }
    HRESULT STDMETHODCALLTYPE SetFloat(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h, FLOAT f) override
    {
        return SetFloatArray(pDevice, h, &f, 1);
    }
    HRESULT STDMETHODCALLTYPE SetFloatArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h, CONST FLOAT* pf, UINT Count) override
    {
        if (!pf) return D3DERR_INVALIDCALL;
        // Copies Count floats before the constant's size is known, so the caller's array must
        // really hold that many.
        return SetFlat(pDevice, h, std::vector<float>(pf, pf + Count));
    }
    HRESULT STDMETHODCALLTYPE SetVector(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h, CONST D3DXVECTOR4* pVector) override
    {
        return SetVectorArray(pDevice, h, pVector, 1);
    }
    HRESULT STDMETHODCALLTYPE SetVectorArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h, CONST D3DXVECTOR4* pVector,
                                             UINT Count) override
    {
        if (!pVector) return D3DERR_INVALIDCALL;
        const Entry* e = Find(h);
        if (!e) return D3DERR_INVALIDCALL;
        // Each vector fills one element (its first row for a matrix), up to its size.
        const UINT per = e->c.rows * e->c.columns;
        // A float3 has per = 3 and width = 3, so w is dropped. A matrix of 4 rows and 3 columns
        // has per = 12 and width = 3, so its values 3 to 11 stay unmarked and keep their old
        // contents.
        const UINT width = std::min<UINT>(4, e->c.parameterClass == D3DXPC_MATRIX_ROWS || e->c.parameterClass == D3DXPC_MATRIX_COLUMNS ? e->c.columns : per);
        // Vectors beyond the constant's elements are ignored; the buffer and the loop both stop at
        // the smaller count.
        std::vector<float> v(std::size_t(per) * std::min(Count, e->c.elements), 0.0f);
        std::vector<bool> written(v.size(), false);
        for (UINT i = 0; i < Count && i < e->c.elements; ++i)
            for (UINT k = 0; k < width; ++k) {
                v[i * per + k] = (&pVector[i].x)[k];
                written[i * per + k] = true;
            }
        return WriteMasked(pDevice, *e, v, written);
    }
    HRESULT STDMETHODCALLTYPE SetMatrix(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h, CONST D3DXMATRIX* pMatrix) override
    {
        // &pMatrix is the address of the parameter itself and is never null, so whether a matrix
        // was given has to be passed separately.
        return Matrices(pDevice, h, &pMatrix, 1, false, pMatrix != nullptr, true);
    }
    HRESULT STDMETHODCALLTYPE SetMatrixArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h, CONST D3DXMATRIX* pMatrix, UINT Count) override
    {
        return Matrices(pDevice, h, &pMatrix, Count, false, pMatrix != nullptr, true);
    }
    HRESULT STDMETHODCALLTYPE SetMatrixPointerArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h, CONST D3DXMATRIX** ppMatrix,
                                                    UINT Count) override
    {
        // Each matrix has its own pointer here; with contiguous false, Matrices follows
        // ppMatrix[i] instead of stepping through one array.
        return Matrices(pDevice, h, ppMatrix, Count, false, ppMatrix != nullptr, false);
    }
    HRESULT STDMETHODCALLTYPE SetMatrixTranspose(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h, CONST D3DXMATRIX* pMatrix) override
    {
        // Transposing only swaps the indices used to read the source; the register layout still
        // follows the constant's class.
        return Matrices(pDevice, h, &pMatrix, 1, true, pMatrix != nullptr, true);
    }
    HRESULT STDMETHODCALLTYPE SetMatrixTransposeArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h, CONST D3DXMATRIX* pMatrix,
                                                      UINT Count) override
    {
        return Matrices(pDevice, h, &pMatrix, Count, true, pMatrix != nullptr, true);
    }
    HRESULT STDMETHODCALLTYPE SetMatrixTransposePointerArray(LPDIRECT3DDEVICE9 pDevice, D3DXHANDLE h,
                                                             CONST D3DXMATRIX** ppMatrix, UINT Count) override
    {
        return Matrices(pDevice, h, ppMatrix, Count, true, ppMatrix != nullptr, false);
    }

private:
    // A matrix takes a register per row (row-major) or per column; anything else one.
    static UINT RegistersPerElement(const TableConstant& c)
    {
        // The floor of 1 matters because the constructor divides by this result.
        if (c.parameterClass == D3DXPC_MATRIX_ROWS) return std::max<UINT>(c.rows, 1);
        if (c.parameterClass == D3DXPC_MATRIX_COLUMNS) return std::max<UINT>(c.columns, 1);
        return 1;
    }

    static D3DXHANDLE Handle(const Entry* e) { return reinterpret_cast<D3DXHANDLE>(e); }

    // A handle of this table, or else a name.
    const Entry* Find(D3DXHANDLE h) const
    {
        if (!h) return nullptr;
        // D3DXHANDLE is a pointer to char, so a name can be passed wherever a handle can.
        // Addresses are compared first because a handle made by this table does not point at text.
        for (const Entry& e : entries_)
            if (Handle(&e) == h) return &e;
        for (const Entry& e : entries_)
            if (e.c.name == h) return &e;
        return nullptr;
    }

    // Where value k (in the constant's flat order: elements, then rows, then columns) lives.
    static std::pair<UINT, UINT> Slot(const Entry& e, UINT k)
    {
        // Rows and columns must not be zero; ReadConstantTable raises both to at least 1. Take a
        // column-major array of 4 x 3 matrices at register 10, with 3 registers per element: k =
        // 19 is element 1, within 7, row 2, column 1, so it lands in register 10 + 3 + 1 = 14,
        // component 2. In a float3 array at register 10, k = 5 lands in register 11, component 2,
        // and w is skipped.
        const UINT per = e.c.rows * e.c.columns;
        const UINT element = k / per, within = k % per, r = within / e.c.columns, c = within % e.c.columns;
        UINT reg = 0, comp = within;
        if (e.c.parameterClass == D3DXPC_MATRIX_ROWS) reg = r, comp = c;
        else if (e.c.parameterClass == D3DXPC_MATRIX_COLUMNS) reg = c, comp = r;
        return {e.c.registerIndex + element * e.elementRegisters + reg, comp};
    }

    // Bools and ints are stored as floats: each value converted, then written as floats.
    template <typename T, typename Convert>
    HRESULT SetNumbers(IDirect3DDevice9* device, D3DXHANDLE h, const T* values, UINT count, Convert convert)
    {
        if (!values) return D3DERR_INVALIDCALL;
        std::vector<float> v(count);
        std::transform(values, values + count, v.begin(), convert);
        return SetFlat(device, h, v);
    }

    HRESULT SetFlat(IDirect3DDevice9* device, D3DXHANDLE h, const std::vector<float>& values)
    {
        const Entry* e = Find(h);
        if (!e || !device) return D3DERR_INVALIDCALL;
        // The mask is as long as the input, so a short array changes only the leading values of
        // the constant.
        return WriteMasked(device, *e, values, std::vector<bool>(values.size(), true));
    }

    HRESULT Matrices(IDirect3DDevice9* device, D3DXHANDLE h, CONST D3DXMATRIX* const* matrices, UINT count, bool transpose,
                     bool given, bool contiguous)
    {
        const Entry* e = Find(h);
        if (!e || !device || !given) return D3DERR_INVALIDCALL;
        // A D3DXMATRIX is 4 x 4, and these caps keep the reads inside it. The flat index below
        // still steps by the constant's own size.
        const UINT rows = std::min<UINT>(e->c.rows, 4), cols = std::min<UINT>(e->c.columns, 4);
        const UINT per = e->c.rows * e->c.columns, n = std::min(count, e->c.elements);
        std::vector<float> v(std::size_t(per) * n, 0.0f);
        std::vector<bool> written(v.size(), false);
        for (UINT i = 0; i < n; ++i) {
            const D3DXMATRIX& m = contiguous ? (*matrices)[i] : *matrices[i];
            for (UINT r = 0; r < rows; ++r)
                for (UINT c = 0; c < cols; ++c) {
                    // Flat order goes by rows whatever the class, and Slot turns it into columns
                    // where needed. In a constant of 4 rows and 3 columns, row 2, column 1 of the
                    // first matrix goes to index 2 x 3 + 1 = 7, taken from m[2][1], or from
                    // m[1][2] when transposing.
                    v[i * per + r * e->c.columns + c] = transpose ? m.m[c][r] : m.m[r][c];
                    written[i * per + r * e->c.columns + c] = true;
                }
        }
        return WriteMasked(device, *e, v, written);
    }

    // Registers are read, the written components changed, and written back, so that a
    // partial write keeps the rest.
    HRESULT WriteMasked(IDirect3DDevice9* device, const Entry& e, const std::vector<float>& values,
                        const std::vector<bool>& written)
    {
        // SetVectorArray relies on this test, as it does not look at the device itself.
        if (!device) return D3DERR_INVALIDCALL;
        // A sampler has no value to store, and without registers there is nowhere to write.
        if (e.c.registerSet == D3DXRS_SAMPLER || e.c.registerCount == 0) return D3DERR_INVALIDCALL;
        std::vector<float> regs(std::size_t(e.c.registerCount) * 4, 0.0f);
        const bool pixel = (version_ & 0xFFFF0000u) == 0xFFFF0000u;
        HRESULT hr = Read(device, e, pixel, regs);
        if (FAILED(hr)) return hr;
        // Extra input stops here, so that it cannot run on into the next element or constant.
        const UINT capacity = e.c.rows * e.c.columns * e.c.elements;
        for (std::size_t k = 0; k < values.size() && k < capacity; ++k) {
            if (!written[k]) continue;
            auto [reg, comp] = Slot(e, static_cast<UINT>(k));
            const std::size_t at = std::size_t(reg - e.c.registerIndex) * 4 + comp;
            // The table may give fewer registers than the type needs. A row-major 4 x 4 matrix
            // with 3 registers has 12 floats here, so its value 12, the start of row 3, falls
            // outside and is dropped.
            if (at < regs.size()) regs[at] = values[k];
        }
        return Write(device, e, pixel, regs);
    }

    // Gives four floats per register whatever the register set, so WriteMasked can patch all of
    // them in the same way.
    static HRESULT Read(IDirect3DDevice9* device, const Entry& e, bool pixel, std::vector<float>& regs)
    {
        const UINT n = e.c.registerCount;
        switch (e.c.registerSet) {
        case D3DXRS_FLOAT4:
            return pixel ? device->GetPixelShaderConstantF(e.c.registerIndex, regs.data(), n)
                         : device->GetVertexShaderConstantF(e.c.registerIndex, regs.data(), n);
        case D3DXRS_INT4: {
            std::vector<int> i(std::size_t(n) * 4);
            HRESULT hr = pixel ? device->GetPixelShaderConstantI(e.c.registerIndex, i.data(), n)
                               : device->GetVertexShaderConstantI(e.c.registerIndex, i.data(), n);
            std::transform(i.begin(), i.end(), regs.begin(), [](int x) { return static_cast<float>(x); });
            return hr;
        }
        case D3DXRS_BOOL: {
            // One bool per register: component x.
            std::vector<BOOL> b(n);
            HRESULT hr = pixel ? device->GetPixelShaderConstantB(e.c.registerIndex, b.data(), n)
                               : device->GetVertexShaderConstantB(e.c.registerIndex, b.data(), n);
            for (UINT k = 0; k < n; ++k) regs[k * 4] = b[k] ? 1.0f : 0.0f;
            return hr;
        }
        default: return D3DERR_INVALIDCALL;
        }
    }

    static HRESULT Write(IDirect3DDevice9* device, const Entry& e, bool pixel, const std::vector<float>& regs)
    {
        const UINT n = e.c.registerCount;
        switch (e.c.registerSet) {
        case D3DXRS_FLOAT4:
            return pixel ? device->SetPixelShaderConstantF(e.c.registerIndex, regs.data(), n)
                         : device->SetVertexShaderConstantF(e.c.registerIndex, regs.data(), n);
        case D3DXRS_INT4: {
            std::vector<int> i(regs.size());
            // The cast cuts toward zero: 2.7 becomes 2 and -2.7 becomes -2.
            std::transform(regs.begin(), regs.end(), i.begin(), [](float x) { return static_cast<int>(x); });
            return pixel ? device->SetPixelShaderConstantI(e.c.registerIndex, i.data(), n)
                         : device->SetVertexShaderConstantI(e.c.registerIndex, i.data(), n);
        }
        case D3DXRS_BOOL: {
            std::vector<BOOL> b(n);
            // Only component x counts, as in Read, and any nonzero value means true.
            for (UINT k = 0; k < n; ++k) b[k] = regs[k * 4] != 0.0f;
            return pixel ? device->SetPixelShaderConstantB(e.c.registerIndex, b.data(), n)
                         : device->SetVertexShaderConstantB(e.c.registerIndex, b.data(), n);
        }
        default: return D3DERR_INVALIDCALL;
        }
    }

    // The table's own copy, so the caller's bytecode need not outlive this object.
    std::vector<std::uint8_t> bytes_;
    DWORD version_;
    std::string creator_;
    // Whole constants, each followed by its array elements. Nothing may be removed or moved,
    // because handles are addresses in here.
    std::deque<Entry> entries_;
    // Whole constants in table order, which is the order GetConstant indexes.
    std::vector<Entry*> top_;
};

// A string at `offset` that ends inside the blob.
bool StringAt(const std::uint8_t* blob, std::size_t size, DWORD offset, std::string* out)
{
    // Must come first, or size - offset below could wrap around.
    if (offset >= size) return false;
    const void* end = std::memchr(blob + offset, 0, size - offset);
    if (!end) return false;
    out->assign(reinterpret_cast<const char*>(blob + offset), static_cast<const std::uint8_t*>(end) - (blob + offset));
    return true;
}

}  // namespace

// The blob holds the header, the records, then name, type and defaults for each constant, and last
// the creator and target strings. Offsets count from the header's start. For one constant named
// "abc", the record is at 28, the name at 48, the type at 52 and any defaults at 68.
std::vector<std::uint32_t> WriteConstantTable(const std::vector<TableConstant>& constants, DWORD version,
                                              const std::string& target)
{
    std::vector<std::uint8_t> blob(sizeof(D3DXSHADER_CONSTANTTABLE));
    const std::size_t infoAt = blob.size();
    blob.resize(blob.size() + constants.size() * sizeof(D3DXSHADER_CONSTANTINFO));
    // Records are filled in here and copied to their reserved place after the loop, since the blob
    // may reallocate while it grows and a pointer into it would not last.
    std::vector<D3DXSHADER_CONSTANTINFO> infos(constants.size());
    for (std::size_t i = 0; i < constants.size(); ++i) {
        const TableConstant& c = constants[i];
        D3DXSHADER_CONSTANTINFO& info = infos[i];
        info.Name = static_cast<DWORD>(blob.size());
        AppendString(blob, c.name);
        info.RegisterSet = static_cast<WORD>(c.registerSet);
        info.RegisterIndex = static_cast<WORD>(c.registerIndex);
        info.RegisterCount = static_cast<WORD>(c.registerCount);
        info.Reserved = 0;
        info.TypeInfo = static_cast<DWORD>(blob.size());
        const D3DXSHADER_TYPEINFO type = {static_cast<WORD>(c.parameterClass), static_cast<WORD>(c.type),
                                          static_cast<WORD>(c.rows), static_cast<WORD>(c.columns),
                                          static_cast<WORD>(c.elements), 0, 0};
        blob.resize(blob.size() + sizeof(type));
        Put(blob, info.TypeInfo, type);
        // Zero means no defaults; it cannot be a real offset because the header lies there.
        info.DefaultValue = 0;
        if (!c.defaults.empty()) {
            info.DefaultValue = static_cast<DWORD>(blob.size());
            blob.resize(blob.size() + c.defaults.size() * 4);
            std::memcpy(blob.data() + info.DefaultValue, c.defaults.data(), c.defaults.size() * 4);
        }
    }
    for (std::size_t i = 0; i < infos.size(); ++i) Put(blob, infoAt + i * sizeof(D3DXSHADER_CONSTANTINFO), infos[i]);
    // The creator and target offsets stay zero until their strings are appended; only then is the
    // header copied to the front.
    D3DXSHADER_CONSTANTTABLE header = {sizeof(D3DXSHADER_CONSTANTTABLE), 0, version, static_cast<DWORD>(constants.size()),
                                       static_cast<DWORD>(infoAt), 0, 0};
    header.Creator = static_cast<DWORD>(blob.size());
    AppendString(blob, kCreator);
    header.Target = static_cast<DWORD>(blob.size());
    AppendString(blob, target);
    Put(blob, 0, header);

    std::vector<std::uint32_t> tokens(2 + blob.size() / 4);
    // The upper half counts the tokens after this one, tag included. An 84-byte blob makes 2 + 21
    // = 23 tokens, so the count is 22 and the token is 0x0016FFFE.
    tokens[0] = kComment | static_cast<std::uint32_t>((tokens.size() - 1) << 16);
    tokens[1] = kCtab;
    std::memcpy(tokens.data() + 2, blob.data(), blob.size());
    return tokens;
}

HRESULT ReadConstantTable(const DWORD* function, ID3DXConstantTable** table)
{
    if (!function || !table) return D3DERR_INVALIDCALL;
    *table = nullptr;
    const DWORD version = function[0];
    // The mask ignores the lowest bit of the high word, so both 0xFFFE and 0xFFFF pass, that is,
    // vertex and pixel shaders.
    if ((version & 0xFFFE0000u) != 0xFFFE0000u) return D3DXERR_INVALIDDATA;
    const std::size_t length = shader::BytecodeLength(function, 1u << 20);
    if (length == 0) return D3DXERR_INVALIDDATA;
    for (std::size_t at = 1; at < length;) {
        const DWORD token = function[at];
        if ((token & 0xFFFF) != kComment) break;  // comments come before the first instruction
        const std::size_t size = (token >> 16) & 0x7FFF;
        // Checked before the tag or the data is touched, so that a size running past the end is
        // refused.
        if (at + 1 + size > length) return D3DXERR_INVALIDDATA;
        if (size >= 1 && function[at + 1] == kCtab) {
            // The data starts after the comment token and the tag, and the tag is counted in size;
            // hence at + 2 here and size - 1 below.
            const std::uint8_t* blob = reinterpret_cast<const std::uint8_t*>(function + at + 2);
            const std::size_t bytes = (size - 1) * 4;
            D3DXSHADER_CONSTANTTABLE header;
            if (bytes < sizeof(header)) return D3DXERR_INVALIDDATA;
            // Structures are copied out rather than read in place, because offsets taken from the
            // data need not be aligned.
            std::memcpy(&header, blob, sizeof(header));
            // The first test keeps the subtraction from wrapping, and dividing the space left
            // avoids an overflow that multiplying the count could cause.
            if (header.ConstantInfo > bytes || header.Constants > (bytes - header.ConstantInfo) / sizeof(D3DXSHADER_CONSTANTINFO))
                return D3DXERR_INVALIDDATA;
            std::string creator;
            if (header.Creator && !StringAt(blob, bytes, header.Creator, &creator)) return D3DXERR_INVALIDDATA;
            std::vector<TableConstant> constants;
            for (DWORD i = 0; i < header.Constants; ++i) {
                D3DXSHADER_CONSTANTINFO info;
                std::memcpy(&info, blob + header.ConstantInfo + i * sizeof(info), sizeof(info));
                TableConstant c;
                D3DXSHADER_TYPEINFO type;
                // The register set is limited to the known values because Read and Write choose
                // the device call by it.
                if (!StringAt(blob, bytes, info.Name, &c.name) || info.TypeInfo > bytes || bytes - info.TypeInfo < sizeof(type) ||
                    info.RegisterSet > D3DXRS_SAMPLER)
                    return D3DXERR_INVALIDDATA;
                std::memcpy(&type, blob + info.TypeInfo, sizeof(type));
                if (type.Rows > 4 || type.Columns > 4) return D3DXERR_INVALIDDATA;  // no shader type is larger
                c.registerSet = static_cast<D3DXREGISTER_SET>(info.RegisterSet);
                c.registerIndex = info.RegisterIndex;
                c.registerCount = info.RegisterCount;
                c.parameterClass = static_cast<D3DXPARAMETER_CLASS>(type.Class);
                c.type = static_cast<D3DXPARAMETER_TYPE>(type.Type);
                // Zero sizes are raised to 1, since Slot divides by rows x columns and by columns.
                c.rows = std::max<UINT>(type.Rows, 1);
                c.columns = std::max<UINT>(type.Columns, 1);
                c.elements = std::max<UINT>(type.Elements, 1);
                if (info.DefaultValue) {
                    // Defaults are stored for each register, four floats apiece, and not for each
                    // value: a float3 in one register has 4, not 3.
                    const std::size_t n = std::size_t(c.registerCount) * 4;
                    if (info.DefaultValue > bytes || (bytes - info.DefaultValue) / 4 < n) return D3DXERR_INVALIDDATA;
                    c.defaults.resize(n);
                    if (n) std::memcpy(c.defaults.data(), blob + info.DefaultValue, n * 4);
                }
                constants.push_back(std::move(c));
            }
            std::vector<std::uint8_t> copy(blob, blob + bytes);
            *table = new (std::nothrow) ConstantTable(std::move(copy), version, creator, std::move(constants));
            // On a failed allocation *table is null, and the caller gets the out-of-memory code.
            return *table ? S_OK : E_OUTOFMEMORY;
        }
        // Steps over a comment with another tag: one token for its header and size tokens of
        // content.
        at += 1 + size;
    }
    // Reached when an instruction or the end comes before any tagged table.
    return D3DXERR_INVALIDDATA;
}

}  // namespace d3dx

HRESULT WINAPI D3DXGetShaderConstantTable(CONST DWORD* pFunction, LPD3DXCONSTANTTABLE* ppConstantTable)
{
    return d3dx::ReadConstantTable(pFunction, ppConstantTable);
}
