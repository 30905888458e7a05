/*
 * Saves and restores the whole state of a Direct3D 9 device around overlay drawing, and sets the
 * fixed-function states for flat quads and lines. The calls pair up: Save before the states are
 * changed, Restore after the draws, Release before the device is reset. SetOverlayStates does no
 * saving itself, so its changes stay on the device unless the caller brackets it with the other
 * two.
 */
#include "d3dx/overlay/overlay_state.h"

namespace d3dx {

HRESULT SavedState::Save(IDirect3DDevice9* device)
{
    if (!block_) return device->CreateStateBlock(D3DSBT_ALL, &block_);  // captures as it is made
    return block_->Capture();
}

void SavedState::Restore()
{
    // Does nothing when no block was ever made, so a caller may restore without a save. The block
    // is kept for the next Save to capture into again.
    if (block_) block_->Apply();
}

void SavedState::Release()
{
    if (block_) block_->Release();
    // The null lets Release run twice, as when the destructor follows an explicit call, and makes
    // the next Save create a new block.
    block_ = nullptr;
}

void SetOverlayStates(IDirect3DDevice9* device, bool alphaBlend, bool keepDepth, bool textured, D3DTEXTUREFILTERTYPE filter,
                      bool wrapU)
{
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    if (!keepDepth) device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, alphaBlend ? TRUE : FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, alphaBlend ? TRUE : FALSE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // With the GREATER test a reference of 0 drops pixels whose alpha is 0 and keeps those of
    // alpha 1 and up.
    device->SetRenderState(D3DRS_ALPHAREF, 0);

    // SELECTARG2 passes the diffuse colour through and ignores the texture argument.
    const DWORD source = textured ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
    device->SetTextureStageState(0, D3DTSS_COLOROP, source);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, source);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    device->SetSamplerState(0, D3DSAMP_ADDRESSU, wrapU ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
}

}  // namespace d3dx
