// d3dx9core.h: D3DX buffers, parameter handles and the D3DX result codes.
#pragma once

#include "d3d9.h"

// Values that ask a D3DX function for its default, or for what the file holds.
#define D3DX_DEFAULT ((UINT)-1)
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
#define D3DX_DEFAULT_FLOAT 3.402823466e+38F
#define D3DX_FROM_FILE ((UINT)-3)

// Result codes of D3DX (facility 0x876, codes 2900 and up).
#define D3DXERR_CANNOTMODIFYINDEXBUFFER _HRESULT_TYPEDEF_(0x88760B54L)
#define D3DXERR_INVALIDMESH _HRESULT_TYPEDEF_(0x88760B55L)
#define D3DXERR_CANNOTATTRSORT _HRESULT_TYPEDEF_(0x88760B56L)
#define D3DXERR_SKINNINGNOTSUPPORTED _HRESULT_TYPEDEF_(0x88760B57L)
#define D3DXERR_TOOMANYINFLUENCES _HRESULT_TYPEDEF_(0x88760B58L)
#define D3DXERR_INVALIDDATA _HRESULT_TYPEDEF_(0x88760B59L)
#define D3DXERR_LOADEDMESHHASNODATA _HRESULT_TYPEDEF_(0x88760B5AL)
#define D3DXERR_DUPLICATENAMEDFRAGMENT _HRESULT_TYPEDEF_(0x88760B5BL)
#define D3DXERR_CANNOTREMOVELASTITEM _HRESULT_TYPEDEF_(0x88760B5CL)

// Names a parameter, technique, pass or annotation of an effect; null names nothing.
typedef const char* D3DXHANDLE;
typedef D3DXHANDLE* LPD3DXHANDLE;

DEFINE_GUID(IID_ID3DXBuffer, 0x8ba5fb08, 0x5195, 0x40e2, 0xac, 0x58, 0x0d, 0x98, 0x9c, 0x3a, 0x01, 0x02);

// A reference-counted block of bytes that D3DX hands out: material lists, adjacency,
// compiler messages. The block is owned by the buffer and freed with its last Release.
struct ID3DXBuffer : public IUnknown {
    virtual LPVOID STDMETHODCALLTYPE GetBufferPointer() = 0;
    virtual DWORD STDMETHODCALLTYPE GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// A zero-filled buffer of NumBytes bytes (0 is allowed: the pointer is then non-null
// but points at nothing usable).
HRESULT WINAPI D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer);
