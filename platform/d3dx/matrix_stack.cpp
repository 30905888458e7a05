// ID3DXMatrixStack: a vector of matrices whose back is the top.
#include <d3dx9math.h>

#include "d3dx/com_object.h"

#include <new>
#include <vector>

namespace {

// Implements the D3DX matrix stack as a vector that starts with one identity matrix and never
// becomes empty, so the methods can use back() without a check. Loads replace the top, while the
// rotate, scale and translate calls build a temporary matrix and pass it to After or Before, which
// differ only in the order of the product. D3DXCreateMatrixStack makes the object and hands it to
// the caller.
class MatrixStack final : public d3dx::ComObject<ID3DXMatrixStack, IID_ID3DXMatrixStack> {
public:
    MatrixStack() : stack_(1) { D3DXMatrixIdentity(&stack_.back()); }

    HRESULT STDMETHODCALLTYPE Pop() override
    {
        // The last matrix stays in place, so the other methods and GetTop still have a top to work
        // on.
        if (stack_.size() == 1) return D3DERR_INVALIDCALL;
        stack_.pop_back();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Push() override
    {
        try {
            // The new top starts as a copy of the old one. Growing the vector can move its
            // storage, so a pointer taken earlier from GetTop must be fetched again.
            stack_.push_back(stack_.back());
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LoadIdentity() override
    {
        D3DXMatrixIdentity(&stack_.back());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LoadMatrix(const D3DXMATRIX* pM) override
    {
        if (!pM) return D3DERR_INVALIDCALL;
        stack_.back() = *pM;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MultMatrix(const D3DXMATRIX* pM) override { return After(pM); }
    HRESULT STDMETHODCALLTYPE MultMatrixLocal(const D3DXMATRIX* pM) override { return Before(pM); }
    HRESULT STDMETHODCALLTYPE RotateAxis(const D3DXVECTOR3* pV, FLOAT Angle) override
    {
        if (!pV) return D3DERR_INVALIDCALL;
        D3DXMATRIX m;
        return After(D3DXMatrixRotationAxis(&m, pV, Angle));
    }
    HRESULT STDMETHODCALLTYPE RotateAxisLocal(const D3DXVECTOR3* pV, FLOAT Angle) override
    {
        if (!pV) return D3DERR_INVALIDCALL;
        D3DXMATRIX m;
        return Before(D3DXMatrixRotationAxis(&m, pV, Angle));
    }
    HRESULT STDMETHODCALLTYPE RotateYawPitchRoll(FLOAT Yaw, FLOAT Pitch, FLOAT Roll) override
    {
        D3DXMATRIX m;
        return After(D3DXMatrixRotationYawPitchRoll(&m, Yaw, Pitch, Roll));
    }
    HRESULT STDMETHODCALLTYPE RotateYawPitchRollLocal(FLOAT Yaw, FLOAT Pitch, FLOAT Roll) override
    {
        D3DXMATRIX m;
        return Before(D3DXMatrixRotationYawPitchRoll(&m, Yaw, Pitch, Roll));
    }
    HRESULT STDMETHODCALLTYPE Scale(FLOAT x, FLOAT y, FLOAT z) override
    {
        D3DXMATRIX m;
        return After(D3DXMatrixScaling(&m, x, y, z));
    }
    HRESULT STDMETHODCALLTYPE ScaleLocal(FLOAT x, FLOAT y, FLOAT z) override
    {
        D3DXMATRIX m;
        return Before(D3DXMatrixScaling(&m, x, y, z));
    }
    HRESULT STDMETHODCALLTYPE Translate(FLOAT x, FLOAT y, FLOAT z) override
    {
        D3DXMATRIX m;
        return After(D3DXMatrixTranslation(&m, x, y, z));
    }
    HRESULT STDMETHODCALLTYPE TranslateLocal(FLOAT x, FLOAT y, FLOAT z) override
    {
        D3DXMATRIX m;
        return Before(D3DXMatrixTranslation(&m, x, y, z));
    }
    D3DXMATRIX* STDMETHODCALLTYPE GetTop() override { return &stack_.back(); }

private:
    HRESULT After(const D3DXMATRIX* pM)
    {
        if (!pM) return D3DERR_INVALIDCALL;
        // Computes top * M. With row vectors the new transform acts last: a top that scales by 2,
        // followed by Translate(1, 0, 0), takes x = 3 to 7.
        D3DXMatrixMultiply(&stack_.back(), &stack_.back(), pM);
        return S_OK;
    }
    HRESULT Before(const D3DXMATRIX* pM)
    {
        if (!pM) return D3DERR_INVALIDCALL;
        // Computes M * top, so the new transform acts first: the same scale by 2 with
        // TranslateLocal(1, 0, 0) takes x = 3 to (3 + 1) * 2 = 8.
        D3DXMatrixMultiply(&stack_.back(), pM, &stack_.back());
        return S_OK;
    }

    std::vector<D3DXMATRIX> stack_;
};

}  // namespace

HRESULT WINAPI D3DXCreateMatrixStack(DWORD Flags, LPD3DXMATRIXSTACK* ppStack)
{
    if (!ppStack) return D3DERR_INVALIDCALL;
    *ppStack = nullptr;
    if (Flags != 0) return D3DERR_INVALIDCALL;
    MatrixStack* s = new (std::nothrow) MatrixStack();
    if (!s) return E_OUTOFMEMORY;
    *ppStack = s;
    return S_OK;
}
