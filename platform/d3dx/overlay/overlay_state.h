// What the sprite and line objects do to the device around their draws: save all of its
// state at Begin and put it back at End, and set the states of flat, unlit drawing.
#pragma once

#include <d3d9.h>

namespace d3dx {

// A pre-transformed, coloured, textured vertex: what screen-space sprites and lines draw.
struct ScreenVertex {
    FLOAT x, y, z, rhw;
    D3DCOLOR color;
    FLOAT u, v;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class SavedState {
public:
    ~SavedState() { Release(); }

    // Records the device's state now; the block is made on first use.
    HRESULT Save(IDirect3DDevice9* device);
    void Restore();
    // Before a Reset: a live state block would make it fail.
    void Release();

private:
    IDirect3DStateBlock9* block_ = nullptr;
};

// No lighting, fog, culling or shaders, no depth test (unless keepDepth leaves the
// program's setting), solid fill, all
// colour channels; blending by source alpha when alphaBlend; stage 0 multiplies the
// texture by the vertex colour (or takes the vertex colour alone when untextured), the
// later stages off; sampler 0 clamps (wraps in u when wrapU) with the given filter.
void SetOverlayStates(IDirect3DDevice9* device, bool alphaBlend, bool keepDepth, bool textured, D3DTEXTUREFILTERTYPE filter,
                      bool wrapU);

}  // namespace d3dx
