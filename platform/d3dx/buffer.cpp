// ID3DXBuffer: a heap block with a reference count.
#include "d3dx/buffer.h"

#include <atomic>
#include <new>

namespace d3dx {
namespace {

class Buffer final : public ID3DXBuffer {
public:
    // A size of 0 still allocates one byte, so a null data_ means just one thing, a failed
    // allocation. The trailing parentheses on the first new are what zero the bytes.
    Buffer(DWORD size, bool zeroed)
        : size_(size),
          data_(zeroed ? new (std::nothrow) unsigned char[size ? size : 1]() : new (std::nothrow) unsigned char[size ? size : 1])
    {
    }

    bool Valid() const { return data_ != nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ID3DXBuffer) {
            AddRef();
            *ppv = static_cast<ID3DXBuffer*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return data_; }
    DWORD STDMETHODCALLTYPE GetBufferSize() override { return size_; }

private:
    // Private, so the object can end only through Release.
    ~Buffer() { delete[] data_; }

    ULONG refs_ = 1;
    DWORD size_;
    unsigned char* data_;
};

// Two allocations can fail, the object and its block. If the block does, Release drops the first
// reference and deletes the object, and the caller sees null in both cases.
ID3DXBuffer* MakeBuffer(DWORD size, bool zeroed)
{
    Buffer* b = new (std::nothrow) Buffer(size, zeroed);
    if (b && !b->Valid()) {
        b->Release();
        return nullptr;
    }
    return b;
}

}  // namespace

ID3DXBuffer* NewBuffer(DWORD size) { return MakeBuffer(size, true); }

ID3DXBuffer* NewUnfilledBuffer(DWORD size) { return MakeBuffer(size, false); }

ID3DXBuffer* NewBuffer(const void* data, DWORD size)
{
    ID3DXBuffer* b = MakeBuffer(size, false);
    // With size 0 the copy is skipped, so data may then be null.
    if (b && size) std::memcpy(b->GetBufferPointer(), data, size);
    return b;
}

}  // namespace d3dx

// The buffer comes zero-filled and with one reference, which belongs to the caller. *ppBuffer is
// null when memory runs out.
HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer)
{
    if (!ppBuffer) return D3DERR_INVALIDCALL;
    *ppBuffer = d3dx::NewBuffer(NumBytes);
    return *ppBuffer ? S_OK : E_OUTOFMEMORY;
}
