/*
 * Translates the state names and value words of effect files into Direct3D 9 constants. A lookup
 * takes two steps: FindState turns a name into a row of kStates, and that row, handed to
 * FindEnumerator, decides which word list is searched for the value. The row also carries the kind
 * of device call, the state number and the type of the value, so a caller needs nothing else to
 * know how a state is applied. The tables are constant and neither lookup keeps anything between
 * calls, so the row pointer stays valid for the life of the program.
 */
#include "d3dx/effect/effect_states.h"

#include <strings.h>

namespace d3dx_effect {
namespace {

// The null name ends the list, since FindEnumerator receives a bare pointer without a length. The
// end has to be recognised by the name: FALSE has the value 0 too, so a test on the value would
// stop at a real entry.
const EnumName kBool[] = {{"TRUE", 1}, {"FALSE", 0}, {nullptr, 0}};
// ZEnable has a third choice beside on and off, so it gets its own list and a Dword row in kStates
// instead of kBool and a Bool row. TRUE and FALSE still give 1 and 0; USEW gives 2.
const EnumName kZBuffer[] = {{"TRUE", D3DZB_TRUE}, {"FALSE", D3DZB_FALSE}, {"USEW", D3DZB_USEW}, {nullptr, 0}};
// A word has a meaning only within its list: POINT is a fill mode here and a texture filter in
// kFilter.
const EnumName kFill[] = {{"POINT", D3DFILL_POINT}, {"WIREFRAME", D3DFILL_WIREFRAME}, {"SOLID", D3DFILL_SOLID}, {nullptr, 0}};
const EnumName kShade[] = {{"FLAT", D3DSHADE_FLAT}, {"GOURAUD", D3DSHADE_GOURAUD}, {"PHONG", D3DSHADE_PHONG}, {nullptr, 0}};
// Shared by the colour and the alpha blend factors, source and destination alike. ZERO is the
// constant D3DBLEND_ZERO, which is 1 and not the number 0. The ZERO in kStencilOp is 2, which is
// why a word has to be looked up in the list of its own state and not in one common list.
const EnumName kBlend[] = {{"ZERO", D3DBLEND_ZERO},
                           {"ONE", D3DBLEND_ONE},
                           {"SRCCOLOR", D3DBLEND_SRCCOLOR},
                           {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
                           {"SRCALPHA", D3DBLEND_SRCALPHA},
                           {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
                           {"DESTALPHA", D3DBLEND_DESTALPHA},
                           {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
                           {"DESTCOLOR", D3DBLEND_DESTCOLOR},
                           {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
                           {"SRCALPHASAT", D3DBLEND_SRCALPHASAT},
                           {"BOTHSRCALPHA", D3DBLEND_BOTHSRCALPHA},
                           {"BOTHINVSRCALPHA", D3DBLEND_BOTHINVSRCALPHA},
                           {"BLENDFACTOR", D3DBLEND_BLENDFACTOR},
                           {"INVBLENDFACTOR", D3DBLEND_INVBLENDFACTOR},
                           {nullptr, 0}};
// Serves BlendOp and BlendOpAlpha. ADD is 1 here but 7 in kTextureOp, so the two lists cannot be
// merged.
const EnumName kBlendOp[] = {{"ADD", D3DBLENDOP_ADD},
                             {"SUBTRACT", D3DBLENDOP_SUBTRACT},
                             {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT},
                             {"MIN", D3DBLENDOP_MIN},
                             {"MAX", D3DBLENDOP_MAX},
                             {nullptr, 0}};
// Serves the depth, alpha and stencil comparisons, including the counter-clockwise stencil one.
// The values run from 1 for NEVER to 8 for ALWAYS, so 0 does not name a comparison.
const EnumName kCmp[] = {{"NEVER", D3DCMP_NEVER},       {"LESS", D3DCMP_LESS},
                         {"EQUAL", D3DCMP_EQUAL},       {"LESSEQUAL", D3DCMP_LESSEQUAL},
                         {"GREATER", D3DCMP_GREATER},   {"NOTEQUAL", D3DCMP_NOTEQUAL},
                         {"GREATEREQUAL", D3DCMP_GREATEREQUAL}, {"ALWAYS", D3DCMP_ALWAYS},
                         {nullptr, 0}};
// NONE is 1 in this list, while the NONE of kFog and of kFilter is 0.
const EnumName kCull[] = {{"NONE", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}, {nullptr, 0}};
// INCRSAT and DECRSAT clamp at the ends of the stencil range, whereas INCR and DECR wrap around.
// The lookup compares whole words, so INCR cannot match INCRSAT and the order of the entries does
// not matter.
const EnumName kStencilOp[] = {{"KEEP", D3DSTENCILOP_KEEP},       {"ZERO", D3DSTENCILOP_ZERO},
                               {"REPLACE", D3DSTENCILOP_REPLACE}, {"INCRSAT", D3DSTENCILOP_INCRSAT},
                               {"DECRSAT", D3DSTENCILOP_DECRSAT}, {"INVERT", D3DSTENCILOP_INVERT},
                               {"INCR", D3DSTENCILOP_INCR},       {"DECR", D3DSTENCILOP_DECR},
                               {nullptr, 0}};
// Shared by the table and the vertex fog mode. LINEAR is 3 here and 2 in kFilter.
const EnumName kFog[] = {{"NONE", D3DFOG_NONE}, {"EXP", D3DFOG_EXP}, {"EXP2", D3DFOG_EXP2}, {"LINEAR", D3DFOG_LINEAR}, {nullptr, 0}};
// MATERIAL is 0, so a lookup that succeeds can yield 0; success has to be read from the return
// value of FindEnumerator.
const EnumName kMaterialSource[] = {{"MATERIAL", D3DMCS_MATERIAL}, {"COLOR1", D3DMCS_COLOR1}, {"COLOR2", D3DMCS_COLOR2}, {nullptr, 0}};
// These are bit flags, unlike the choices in most lists here. FindEnumerator resolves one word per
// call, so a mask such as RED | GREEN | BLUE takes three lookups, whose values 1, 2 and 4 are
// combined with a bitwise or into 7.
const EnumName kColorWrite[] = {{"RED", D3DCOLORWRITEENABLE_RED},
                                {"GREEN", D3DCOLORWRITEENABLE_GREEN},
                                {"BLUE", D3DCOLORWRITEENABLE_BLUE},
                                {"ALPHA", D3DCOLORWRITEENABLE_ALPHA},
                                {nullptr, 0}};
const EnumName kAddress[] = {{"WRAP", D3DTADDRESS_WRAP},     {"MIRROR", D3DTADDRESS_MIRROR},
                             {"CLAMP", D3DTADDRESS_CLAMP},   {"BORDER", D3DTADDRESS_BORDER},
                             {"MIRRORONCE", D3DTADDRESS_MIRRORONCE}, {nullptr, 0}};
// One list serves magnification, minification and mip filtering. Finding a word here says only
// that it has a value, not that the device supports that filter in that role.
const EnumName kFilter[] = {{"NONE", D3DTEXF_NONE},
                            {"POINT", D3DTEXF_POINT},
                            {"LINEAR", D3DTEXF_LINEAR},
                            {"ANISOTROPIC", D3DTEXF_ANISOTROPIC},
                            {"PYRAMIDALQUAD", D3DTEXF_PYRAMIDALQUAD},
                            {"GAUSSIANQUAD", D3DTEXF_GAUSSIANQUAD},
                            {nullptr, 0}};
// Shared by ColorOp and AlphaOp. DISABLE is 1, not 0, so a zeroed value does not stand for a
// disabled stage.
const EnumName kTextureOp[] = {{"DISABLE", D3DTOP_DISABLE},
                               {"SELECTARG1", D3DTOP_SELECTARG1},
                               {"SELECTARG2", D3DTOP_SELECTARG2},
                               {"MODULATE", D3DTOP_MODULATE},
                               {"MODULATE2X", D3DTOP_MODULATE2X},
                               {"MODULATE4X", D3DTOP_MODULATE4X},
                               {"ADD", D3DTOP_ADD},
                               {"ADDSIGNED", D3DTOP_ADDSIGNED},
                               {"ADDSIGNED2X", D3DTOP_ADDSIGNED2X},
                               {"SUBTRACT", D3DTOP_SUBTRACT},
                               {"ADDSMOOTH", D3DTOP_ADDSMOOTH},
                               {"BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA},
                               {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA},
                               {"BLENDFACTORALPHA", D3DTOP_BLENDFACTORALPHA},
                               {"BLENDTEXTUREALPHAPM", D3DTOP_BLENDTEXTUREALPHAPM},
                               {"BLENDCURRENTALPHA", D3DTOP_BLENDCURRENTALPHA},
                               {"PREMODULATE", D3DTOP_PREMODULATE},
                               {"MODULATEALPHA_ADDCOLOR", D3DTOP_MODULATEALPHA_ADDCOLOR},
                               {"MODULATECOLOR_ADDALPHA", D3DTOP_MODULATECOLOR_ADDALPHA},
                               {"MODULATEINVALPHA_ADDCOLOR", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
                               {"MODULATEINVCOLOR_ADDALPHA", D3DTOP_MODULATEINVCOLOR_ADDALPHA},
                               {"BUMPENVMAP", D3DTOP_BUMPENVMAP},
                               {"BUMPENVMAPLUMINANCE", D3DTOP_BUMPENVMAPLUMINANCE},
                               {"DOTPRODUCT3", D3DTOP_DOTPRODUCT3},
                               {"MULTIPLYADD", D3DTOP_MULTIPLYADD},
                               {"LERP", D3DTOP_LERP},
                               {nullptr, 0}};
// DIFFUSE through CONSTANT select a source, with DIFFUSE being 0. COMPLEMENT (0x10) and
// ALPHAREPLICATE (0x20) are modifier bits that are added to a source: TEXTURE | COMPLEMENT is 2 |
// 0x10 = 0x12.
const EnumName kTextureArg[] = {{"DIFFUSE", D3DTA_DIFFUSE},   {"CURRENT", D3DTA_CURRENT},
                                {"TEXTURE", D3DTA_TEXTURE},   {"TFACTOR", D3DTA_TFACTOR},
                                {"SPECULAR", D3DTA_SPECULAR}, {"TEMP", D3DTA_TEMP},
                                {"CONSTANT", D3DTA_CONSTANT}, {"COMPLEMENT", D3DTA_COMPLEMENT},
                                {"ALPHAREPLICATE", D3DTA_ALPHAREPLICATE}, {nullptr, 0}};

using K = StateKind;
using V = ValueKind;
// The state number is unique only together with the kind: D3DRS_ZENABLE and D3DSAMP_MIPFILTER are
// both 7, so a row's number must go to the call its kind stands for. Rows marked Float are states
// whose DWORD argument Direct3D reads as the bits of a float, so 1.0 travels as 0x3F800000 and not
// as 1. A null list marks states that take plain numbers, colours, masks or objects. The last four
// rows set whole objects, and their 0 is a filler instead of a state number.
const StateInfo kStates[] = {
    {"ZEnable", K::Render, D3DRS_ZENABLE, V::Dword, kZBuffer},
    {"FillMode", K::Render, D3DRS_FILLMODE, V::Dword, kFill},
    {"ShadeMode", K::Render, D3DRS_SHADEMODE, V::Dword, kShade},
    {"ZWriteEnable", K::Render, D3DRS_ZWRITEENABLE, V::Bool, kBool},
    {"AlphaTestEnable", K::Render, D3DRS_ALPHATESTENABLE, V::Bool, kBool},
    {"LastPixel", K::Render, D3DRS_LASTPIXEL, V::Bool, kBool},
    {"SrcBlend", K::Render, D3DRS_SRCBLEND, V::Dword, kBlend},
    {"DestBlend", K::Render, D3DRS_DESTBLEND, V::Dword, kBlend},
    {"CullMode", K::Render, D3DRS_CULLMODE, V::Dword, kCull},
    {"ZFunc", K::Render, D3DRS_ZFUNC, V::Dword, kCmp},
    {"AlphaRef", K::Render, D3DRS_ALPHAREF, V::Dword, nullptr},
    {"AlphaFunc", K::Render, D3DRS_ALPHAFUNC, V::Dword, kCmp},
    {"DitherEnable", K::Render, D3DRS_DITHERENABLE, V::Bool, kBool},
    {"AlphaBlendEnable", K::Render, D3DRS_ALPHABLENDENABLE, V::Bool, kBool},
    {"FogEnable", K::Render, D3DRS_FOGENABLE, V::Bool, kBool},
    {"SpecularEnable", K::Render, D3DRS_SPECULARENABLE, V::Bool, kBool},
    {"FogColor", K::Render, D3DRS_FOGCOLOR, V::Dword, nullptr},
    {"FogTableMode", K::Render, D3DRS_FOGTABLEMODE, V::Dword, kFog},
    {"FogStart", K::Render, D3DRS_FOGSTART, V::Float, nullptr},
    {"FogEnd", K::Render, D3DRS_FOGEND, V::Float, nullptr},
    {"FogDensity", K::Render, D3DRS_FOGDENSITY, V::Float, nullptr},
    {"RangeFogEnable", K::Render, D3DRS_RANGEFOGENABLE, V::Bool, kBool},
    {"StencilEnable", K::Render, D3DRS_STENCILENABLE, V::Bool, kBool},
    {"StencilFail", K::Render, D3DRS_STENCILFAIL, V::Dword, kStencilOp},
    {"StencilZFail", K::Render, D3DRS_STENCILZFAIL, V::Dword, kStencilOp},
    {"StencilPass", K::Render, D3DRS_STENCILPASS, V::Dword, kStencilOp},
    {"StencilFunc", K::Render, D3DRS_STENCILFUNC, V::Dword, kCmp},
    {"StencilRef", K::Render, D3DRS_STENCILREF, V::Dword, nullptr},
    {"StencilMask", K::Render, D3DRS_STENCILMASK, V::Dword, nullptr},
    {"StencilWriteMask", K::Render, D3DRS_STENCILWRITEMASK, V::Dword, nullptr},
    {"TextureFactor", K::Render, D3DRS_TEXTUREFACTOR, V::Dword, nullptr},
    {"Wrap0", K::Render, D3DRS_WRAP0, V::Dword, nullptr},
    {"Clipping", K::Render, D3DRS_CLIPPING, V::Bool, kBool},
    {"Lighting", K::Render, D3DRS_LIGHTING, V::Bool, kBool},
    {"Ambient", K::Render, D3DRS_AMBIENT, V::Dword, nullptr},
    {"FogVertexMode", K::Render, D3DRS_FOGVERTEXMODE, V::Dword, kFog},
    {"ColorVertex", K::Render, D3DRS_COLORVERTEX, V::Bool, kBool},
    {"LocalViewer", K::Render, D3DRS_LOCALVIEWER, V::Bool, kBool},
    {"NormalizeNormals", K::Render, D3DRS_NORMALIZENORMALS, V::Bool, kBool},
    {"DiffuseMaterialSource", K::Render, D3DRS_DIFFUSEMATERIALSOURCE, V::Dword, kMaterialSource},
    {"SpecularMaterialSource", K::Render, D3DRS_SPECULARMATERIALSOURCE, V::Dword, kMaterialSource},
    {"AmbientMaterialSource", K::Render, D3DRS_AMBIENTMATERIALSOURCE, V::Dword, kMaterialSource},
    {"EmissiveMaterialSource", K::Render, D3DRS_EMISSIVEMATERIALSOURCE, V::Dword, kMaterialSource},
    {"ClipPlaneEnable", K::Render, D3DRS_CLIPPLANEENABLE, V::Dword, nullptr},
    {"PointSize", K::Render, D3DRS_POINTSIZE, V::Float, nullptr},
    {"PointSpriteEnable", K::Render, D3DRS_POINTSPRITEENABLE, V::Bool, kBool},
    {"MultiSampleAntialias", K::Render, D3DRS_MULTISAMPLEANTIALIAS, V::Bool, kBool},
    {"MultiSampleMask", K::Render, D3DRS_MULTISAMPLEMASK, V::Dword, nullptr},
    {"ColorWriteEnable", K::Render, D3DRS_COLORWRITEENABLE, V::Dword, kColorWrite},
    {"BlendOp", K::Render, D3DRS_BLENDOP, V::Dword, kBlendOp},
    {"ScissorTestEnable", K::Render, D3DRS_SCISSORTESTENABLE, V::Bool, kBool},
    {"SlopeScaleDepthBias", K::Render, D3DRS_SLOPESCALEDEPTHBIAS, V::Float, nullptr},
    {"AntialiasedLineEnable", K::Render, D3DRS_ANTIALIASEDLINEENABLE, V::Bool, kBool},
    {"TwoSidedStencilMode", K::Render, D3DRS_TWOSIDEDSTENCILMODE, V::Bool, kBool},
    {"CCW_StencilFail", K::Render, D3DRS_CCW_STENCILFAIL, V::Dword, kStencilOp},
    {"CCW_StencilZFail", K::Render, D3DRS_CCW_STENCILZFAIL, V::Dword, kStencilOp},
    {"CCW_StencilPass", K::Render, D3DRS_CCW_STENCILPASS, V::Dword, kStencilOp},
    {"CCW_StencilFunc", K::Render, D3DRS_CCW_STENCILFUNC, V::Dword, kCmp},
    {"ColorWriteEnable1", K::Render, D3DRS_COLORWRITEENABLE1, V::Dword, kColorWrite},
    {"ColorWriteEnable2", K::Render, D3DRS_COLORWRITEENABLE2, V::Dword, kColorWrite},
    {"ColorWriteEnable3", K::Render, D3DRS_COLORWRITEENABLE3, V::Dword, kColorWrite},
    {"BlendFactor", K::Render, D3DRS_BLENDFACTOR, V::Dword, nullptr},
    {"SRGBWriteEnable", K::Render, D3DRS_SRGBWRITEENABLE, V::Bool, kBool},
    {"DepthBias", K::Render, D3DRS_DEPTHBIAS, V::Float, nullptr},
    {"SeparateAlphaBlendEnable", K::Render, D3DRS_SEPARATEALPHABLENDENABLE, V::Bool, kBool},
    {"SrcBlendAlpha", K::Render, D3DRS_SRCBLENDALPHA, V::Dword, kBlend},
    {"DestBlendAlpha", K::Render, D3DRS_DESTBLENDALPHA, V::Dword, kBlend},
    {"BlendOpAlpha", K::Render, D3DRS_BLENDOPALPHA, V::Dword, kBlendOp},

    {"ColorOp", K::TextureStage, D3DTSS_COLOROP, V::Dword, kTextureOp},
    {"ColorArg0", K::TextureStage, D3DTSS_COLORARG0, V::Dword, kTextureArg},
    {"ColorArg1", K::TextureStage, D3DTSS_COLORARG1, V::Dword, kTextureArg},
    {"ColorArg2", K::TextureStage, D3DTSS_COLORARG2, V::Dword, kTextureArg},
    {"AlphaOp", K::TextureStage, D3DTSS_ALPHAOP, V::Dword, kTextureOp},
    {"AlphaArg0", K::TextureStage, D3DTSS_ALPHAARG0, V::Dword, kTextureArg},
    {"AlphaArg1", K::TextureStage, D3DTSS_ALPHAARG1, V::Dword, kTextureArg},
    {"AlphaArg2", K::TextureStage, D3DTSS_ALPHAARG2, V::Dword, kTextureArg},
    {"ResultArg", K::TextureStage, D3DTSS_RESULTARG, V::Dword, kTextureArg},
    {"TexCoordIndex", K::TextureStage, D3DTSS_TEXCOORDINDEX, V::Dword, nullptr},
    {"TextureTransformFlags", K::TextureStage, D3DTSS_TEXTURETRANSFORMFLAGS, V::Dword, nullptr},

    {"AddressU", K::Sampler, D3DSAMP_ADDRESSU, V::Dword, kAddress},
    {"AddressV", K::Sampler, D3DSAMP_ADDRESSV, V::Dword, kAddress},
    {"AddressW", K::Sampler, D3DSAMP_ADDRESSW, V::Dword, kAddress},
    {"BorderColor", K::Sampler, D3DSAMP_BORDERCOLOR, V::Dword, nullptr},
    {"MagFilter", K::Sampler, D3DSAMP_MAGFILTER, V::Dword, kFilter},
    {"MinFilter", K::Sampler, D3DSAMP_MINFILTER, V::Dword, kFilter},
    {"MipFilter", K::Sampler, D3DSAMP_MIPFILTER, V::Dword, kFilter},
    {"MipMapLodBias", K::Sampler, D3DSAMP_MIPMAPLODBIAS, V::Float, nullptr},
    {"MaxMipLevel", K::Sampler, D3DSAMP_MAXMIPLEVEL, V::Dword, nullptr},
    {"MaxAnisotropy", K::Sampler, D3DSAMP_MAXANISOTROPY, V::Dword, nullptr},
    {"SRGBTexture", K::Sampler, D3DSAMP_SRGBTEXTURE, V::Bool, kBool},

    {"Texture", K::Texture, 0, V::Dword, nullptr},
    {"Sampler", K::SamplerObject, 0, V::Dword, nullptr},
    {"VertexShader", K::VertexShader, 0, V::Dword, nullptr},
    {"PixelShader", K::PixelShader, 0, V::Dword, nullptr},
};

}  // namespace

// Scans the table from the top and compares whole names without regard to case, so "cullmode"
// finds CullMode, and "ColorWriteEnable" does not stop at ColorWriteEnable1. The result points
// into kStates and must not be freed.
const StateInfo* FindState(const std::string& name)
{
    // kStates is a real array here, so the loop knows its length and the table needs no closing
    // null row, unlike the enumerator lists.
    for (const StateInfo& s : kStates)
        if (strcasecmp(s.name, name.c_str()) == 0) return &s;
    // An empty name ends up here as well, because no row has one. Callers have to test for null
    // before they pass the row on to FindEnumerator, which takes a reference.
    return nullptr;
}

// The search is confined to the list of the given state. For CullMode and "ccw" it passes NONE and
// CW, then stores D3DCULL_CCW, which is 3. The value is written only on a match, so after false
// the caller's variable still holds what it had before.
bool FindEnumerator(const StateInfo& state, const std::string& name, DWORD* value)
{
    // States such as AlphaRef or FogStart have no words at all; without this test the loop below
    // would read through a null pointer.
    if (!state.names) return false;
    // The condition looks at the name of the current entry, so a list without its closing null
    // entry would be read past its end.
    for (const EnumName* e = state.names; e->name; ++e) {
        if (strcasecmp(e->name, name.c_str()) == 0) {
            *value = e->value;
            // Success is reported apart from the value because 0 is a genuine result, for instance
            // for FALSE or DIFFUSE.
            return true;
        }
    }
    return false;
}

}  // namespace d3dx_effect
