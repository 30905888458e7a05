// ID3DXBuffer: a heap block with a reference count.
#include "d3dx/buffer.h"

#include "d3dx/com_object.h"

#include <atomic>
#include <new>

namespace d3dx {
namespace {

class Buffer final : public ComObject<ID3DXBuffer, IID_ID3DXBuffer> {
public:
    // A size of 0 still allocates one byte, so GetBufferPointer has storage to point at while
    // GetBufferSize reports 0. A failed allocation leaves data_ null for Valid() to report.
    Buffer(DWORD size, bool zeroed)
        : size_(size),
          data_(zeroed ? new (std::nothrow) unsigned char[size ? size : 1]() : new (std::nothrow) unsigned char[size ? size : 1])
    {
    }

    bool Valid() const { return data_ != nullptr; }

    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return data_; }
    DWORD STDMETHODCALLTYPE GetBufferSize() override { return size_; }

private:
    // Private, so a buffer is let go through Release and not by a plain delete.
    ~Buffer() override { delete[] data_; }

    DWORD size_;
    unsigned char* data_;
};

ID3DXBuffer* MakeBuffer(DWORD size, bool zeroed)
{
    Buffer* b = new (std::nothrow) Buffer(size, zeroed);
    if (b && !b->Valid()) {
        // Drops the only reference and so destroys the object; delete[] on the null data_ does
        // nothing.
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
    // With size 0 nothing is read, so data may be null then.
    if (b && size) std::memcpy(b->GetBufferPointer(), data, size);
    return b;
}

}  // namespace d3dx

HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer)
{
    if (!ppBuffer) return D3DERR_INVALIDCALL;
    *ppBuffer = d3dx::NewBuffer(NumBytes);
    return *ppBuffer ? S_OK : E_OUTOFMEMORY;
}
