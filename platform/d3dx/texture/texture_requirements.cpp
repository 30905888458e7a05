// D3DXCheckTextureRequirements and D3DXCreateTexture.
#include "d3dx/texture/texture_requirements.h"

#include "d3dx/texture/image.h"

#include <d3dx9tex.h>

#include <algorithm>
#include <cstdlib>

namespace d3dx {
namespace {

// Channel depths of the formats a texture can fall back to (luminance counts as equal
// red, green and blue).
struct Channels {
    D3DFORMAT format;
    // Bits per channel; 0 means the format lacks that channel.
    int a, r, g, b;
    bool luminance;
};

// The order matters, because the search keeps the first of equal scores. X8R8G8B8, X8B8G8R8 and
// R8G8B8 score alike for a given request, so the first one accepted wins. Entry 0 also stands in
// for a request that DescribeFormat does not know.
constexpr Channels kCandidates[] = {
    {D3DFMT_A8R8G8B8, 8, 8, 8, 8, false},     {D3DFMT_X8R8G8B8, 0, 8, 8, 8, false},
    {D3DFMT_A8B8G8R8, 8, 8, 8, 8, false},     {D3DFMT_X8B8G8R8, 0, 8, 8, 8, false},
    {D3DFMT_R8G8B8, 0, 8, 8, 8, false},       {D3DFMT_A2R10G10B10, 2, 10, 10, 10, false},
    {D3DFMT_A2B10G10R10, 2, 10, 10, 10, false}, {D3DFMT_R5G6B5, 0, 5, 6, 5, false},
    {D3DFMT_X1R5G5B5, 0, 5, 5, 5, false},     {D3DFMT_A1R5G5B5, 1, 5, 5, 5, false},
    {D3DFMT_A4R4G4B4, 4, 4, 4, 4, false},     {D3DFMT_X4R4G4B4, 0, 4, 4, 4, false},
    {D3DFMT_R3G3B2, 0, 3, 3, 2, false},       {D3DFMT_A8R3G3B2, 8, 3, 3, 2, false},
    {D3DFMT_A8, 8, 0, 0, 0, false},           {D3DFMT_L8, 0, 8, 8, 8, true},
    {D3DFMT_A8L8, 8, 8, 8, 8, true},          {D3DFMT_A4L4, 4, 4, 4, 4, true},
    {D3DFMT_L16, 0, 16, 16, 16, true},        {D3DFMT_A16B16G16R16, 16, 16, 16, 16, false},
};

// Compressed formats only ever stand in for each other's decoded form.
bool DescribeFormat(D3DFORMAT format, Channels* out)
{
    for (const Channels& c : kCandidates)
        if (c.format == format) return *out = c, true;
    // The DXT formats are described here but are not in kCandidates, so they can be asked for and
    // replaced, yet are not picked as a replacement.
    switch (format) {
    case D3DFMT_DXT1: *out = {format, 1, 5, 6, 5, false}; return true;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: *out = {format, 4, 5, 6, 5, false}; return true;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: *out = {format, 8, 5, 6, 5, false}; return true;
    default: return false;
    }
}

// Lower is closer: a lost channel costs most, lost bits more than extra ones (alpha bits
// a little more than colour bits, smooth blending needs them), a change between colour
// and luminance a little.
int Distance(const Channels& want, const Channels& have)
{
    // For a wanted A8R8G8B8, A2R10G10B10 costs 12*6 + 3*2 = 78, A4R4G4B4 costs 12*4 + 3*(10*4) =
    // 168, and X8R8G8B8 costs 1000 + 12*8 = 1096 because its alpha is gone.
    int cost = 0;
    const int w[4] = {want.a, want.r, want.g, want.b}, h[4] = {have.a, have.r, have.g, have.b};
    for (int i = 0; i < 4; ++i) {
        if (w[i] > 0 && h[i] == 0) cost += 1000;
        cost += w[i] > h[i] ? (i == 0 ? 12 : 10) * (w[i] - h[i]) : h[i] - w[i];
    }
    if (want.luminance != have.luminance) cost += 1;
    return cost;
}

// Smallest power of two not below v, held at 0x80000000: 300 gives 512.
UINT NextPow2(UINT v)
{
    UINT p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

// Largest power of two not above v: 300 gives 256, and 0 gives 1. Comparing with v / 2 keeps p
// from being shifted past the top bit.
UINT PrevPow2(UINT v)
{
    UINT p = 1;
    while (p <= v / 2) p <<= 1;
    return p;
}

}  // namespace

HRESULT FitTextureRequest(const D3DCAPS9& caps, const std::function<bool(D3DFORMAT)>& accepts, UINT* width,
                          UINT* height, UINT* levels, D3DFORMAT* format)
{
    auto isDefault = [](UINT v) { return v == D3DX_DEFAULT || v == D3DX_DEFAULT_NONPOW2; };
    UINT w = width ? *width : 256, h = height ? *height : 256;
    // With both sides at default the size is 256x256; a single default side copies the other. A
    // null pointer counts as 256, not as a default.
    if (isDefault(w) && isDefault(h)) w = h = 256;
    else if (isDefault(w)) w = h;
    else if (isDefault(h)) h = w;
    w = std::max(w, 1u);
    h = std::max(h, 1u);

    const UINT wantLevels = levels ? *levels : 1;
    const bool fullChain = wantLevels == 0 || wantLevels == D3DX_DEFAULT;
    // NONPOW2CONDITIONAL lifts the power-of-two rule for textures without mip levels.
    const bool pow2 = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
                      (!(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) || wantLevels != 1);
    if (pow2) w = NextPow2(w), h = NextPow2(h);
    // Square-only devices first grow the short side to the long one. After the clamp the smaller
    // side is used instead, because the two maxima may differ and growing again could pass one of
    // them.
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::max(w, h);
    // A maximum of 0 in the caps is read as no limit.
    const UINT maxW = caps.MaxTextureWidth ? caps.MaxTextureWidth : w;
    const UINT maxH = caps.MaxTextureHeight ? caps.MaxTextureHeight : h;
    // The limit itself is rounded down under the power-of-two rule, so a maximum of 3000 clamps to
    // 2048 and the result stays a power of two.
    w = std::min(w, pow2 ? PrevPow2(maxW) : maxW);
    h = std::min(h, pow2 ? PrevPow2(maxH) : maxH);
    if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = std::min(w, h);
    // A ratio of 0 means no limit. With ratio 8, 1024x1 gets a height of (1024 + 7) / 8 = 128.
    if (const UINT ratio = caps.MaxTextureAspectRatio) {
        // Grow the short side (within the maximum) until the ratio fits.
        if (w / h > ratio) h = std::min(maxH, pow2 ? NextPow2((w + ratio - 1) / ratio) : (w + ratio - 1) / ratio);
        if (h / w > ratio) w = std::min(maxW, pow2 ? NextPow2((h + ratio - 1) / ratio) : (h + ratio - 1) / ratio);
    }

    D3DFORMAT f = format ? *format : D3DFMT_A8R8G8B8;
    if (f == D3DFMT_UNKNOWN) f = D3DFMT_A8R8G8B8;
    // An accepted format is kept as it is; the search for the closest one runs only after a
    // refusal.
    if (!accepts(f)) {
        Channels want;
        if (!DescribeFormat(f, &want)) want = kCandidates[0];
        const Channels* best = nullptr;
        for (const Channels& c : kCandidates)
            if (accepts(c.format) && (!best || Distance(want, c) < Distance(want, *best))) best = &c;
        if (!best) return D3DERR_NOTAVAILABLE;
        f = best->format;
    }

    // The chain length depends on the final size, so it is worked out after the clamping and ratio
    // steps.
    UINT n = FullChainLength(w, h);
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)) n = 1;
    const UINT outLevels = fullChain ? n : std::min(wantLevels, n);

    // The outputs are written only here, so a D3DERR_NOTAVAILABLE return leaves the caller's
    // values unchanged.
    if (width) *width = w;
    if (height) *height = h;
    if (levels) *levels = outLevels;
    if (format) *format = f;
    return D3D_OK;
}

}  // namespace d3dx

HRESULT WINAPI D3DXCheckTextureRequirements(LPDIRECT3DDEVICE9 pDevice, UINT* pWidth, UINT* pHeight,
                                            UINT* pNumMipLevels, DWORD Usage, D3DFORMAT* pFormat, D3DPOOL)
{
    if (!pDevice) return D3DERR_INVALIDCALL;
    // The adapter, device type and display format gathered here are what CheckDeviceFormat needs
    // besides the format in question.
    D3DCAPS9 caps;
    D3DDEVICE_CREATION_PARAMETERS params;
    D3DDISPLAYMODE mode;
    HRESULT hr = pDevice->GetDeviceCaps(&caps);
    if (SUCCEEDED(hr)) hr = pDevice->GetCreationParameters(&params);
    if (SUCCEEDED(hr)) hr = pDevice->GetDisplayMode(0, &mode);
    if (FAILED(hr)) return hr;
    IDirect3D9* d3d = nullptr;
    if (FAILED(hr = pDevice->GetDirect3D(&d3d))) return hr;
    // Only the usage bits that decide a format's support are asked about.
    const DWORD formatUsage = Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_AUTOGENMIPMAP);
    auto accepts = [&](D3DFORMAT f) {
        return SUCCEEDED(d3d->CheckDeviceFormat(params.AdapterOrdinal, params.DeviceType, mode.Format, formatUsage,
                                                D3DRTYPE_TEXTURE, f));
    };
    hr = d3dx::FitTextureRequest(caps, accepts, pWidth, pHeight, pNumMipLevels, pFormat);
    // GetDirect3D added a reference. It can be given back only now, because `accepts` calls
    // through d3d during the fitting.
    d3d->Release();
    return hr;
}

HRESULT WINAPI D3DXCreateTexture(LPDIRECT3DDEVICE9 pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                                 D3DFORMAT Format, D3DPOOL Pool, LPDIRECT3DTEXTURE9* ppTexture)
{
    if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    // The by-value parameters are adjusted in place, so CreateTexture receives the fitted size,
    // level count and format rather than the requested ones.
    HRESULT hr = D3DXCheckTextureRequirements(pDevice, &Width, &Height, &MipLevels, Usage, &Format, Pool);
    if (FAILED(hr)) return hr;
    return pDevice->CreateTexture(Width, Height, MipLevels, Usage, Format, Pool, ppTexture, nullptr);
}
