/*
 * Translates state names and value names into Direct3D 9 numbers. FindState matches a state's name
 * against one table and returns its row, which gives the kind of device state, its number, how its
 * value is held and, for some, a list of value names. FindEnumerator then searches the list of
 * that row, so a state has to be resolved before the name of its value. The tables are constant
 * and live as long as the program, so callers may keep a returned row and have nothing to free.
 */
#include "d3dx/effect/effect_states.h"

#include <strings.h>

namespace d3dx_effect {
namespace {

// The entry with a null name ends the list and is what stops the loop in FindEnumerator; without
// it the loop would read past the array. New names go before it, here and in the lists below.
const EnumName kBool[] = {{"TRUE", 1}, {"FALSE", 0}, {nullptr, 0}};
// ZEnable has its own list because it takes a third value, USEW, which is 2. TRUE and FALSE keep
// the numbers 1 and 0 that they have in kBool.
const EnumName kZBuffer[] = {{"TRUE", D3DZB_TRUE}, {"FALSE", D3DZB_FALSE}, {"USEW", D3DZB_USEW}, {nullptr, 0}};
// POINT appears again in kFilter and kLightType with a meaning of its own, one reason why a name
// is looked up in the list of its state and not in one common list.
const EnumName kFill[] = {{"POINT", D3DFILL_POINT}, {"WIREFRAME", D3DFILL_WIREFRAME}, {"SOLID", D3DFILL_SOLID}, {nullptr, 0}};
// These values start at 1, so 0 is not a shade mode and cannot serve as a default for a name that
// was not found.
const EnumName kShade[] = {{"FLAT", D3DSHADE_FLAT}, {"GOURAUD", D3DSHADE_GOURAUD}, {"PHONG", D3DSHADE_PHONG}, {nullptr, 0}};
// Shared by SrcBlend, DestBlend and their two alpha counterparts, so a name added here is accepted
// for all four. Ordinary transparency uses SRCALPHA (5) as source and INVSRCALPHA (6) as
// destination.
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
// Serves both BlendOp and BlendOpAlpha. SUBTRACT takes the destination from the source and
// REVSUBTRACT the source from the destination, so swapping the two changes the picture without
// causing an error.
const EnumName kBlendOp[] = {{"ADD", D3DBLENDOP_ADD},
                             {"SUBTRACT", D3DBLENDOP_SUBTRACT},
                             {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT},
                             {"MIN", D3DBLENDOP_MIN},
                             {"MAX", D3DBLENDOP_MAX},
                             {nullptr, 0}};
// Shared by the depth, alpha and both stencil tests. The numbers run from NEVER (1) to ALWAYS (8),
// and each is 1 plus a set of bits: less is 1, equal 2 and greater 4. LESSEQUAL is therefore 1 + 1
// + 2 = 4.
const EnumName kCmp[] = {{"NEVER", D3DCMP_NEVER},       {"LESS", D3DCMP_LESS},
                         {"EQUAL", D3DCMP_EQUAL},       {"LESSEQUAL", D3DCMP_LESSEQUAL},
                         {"GREATER", D3DCMP_GREATER},   {"NOTEQUAL", D3DCMP_NOTEQUAL},
                         {"GREATEREQUAL", D3DCMP_GREATEREQUAL}, {"ALWAYS", D3DCMP_ALWAYS},
                         {nullptr, 0}};
// The name says which winding is thrown away, not which is kept: CCW (3) drops counterclockwise
// triangles. NONE is 1 here but 0 in kFog and kFilter.
const EnumName kCull[] = {{"NONE", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}, {nullptr, 0}};
// Used by six states, three for each side in two-sided stencil mode. INCRSAT and DECRSAT stop at
// the limits while INCR and DECR wrap: in an 8-bit stencil buffer, 255 stays 255 with INCRSAT and
// becomes 0 with INCR. ZERO is 2 here, against 1 in kBlend.
const EnumName kStencilOp[] = {{"KEEP", D3DSTENCILOP_KEEP},       {"ZERO", D3DSTENCILOP_ZERO},
                               {"REPLACE", D3DSTENCILOP_REPLACE}, {"INCRSAT", D3DSTENCILOP_INCRSAT},
                               {"DECRSAT", D3DSTENCILOP_DECRSAT}, {"INVERT", D3DSTENCILOP_INVERT},
                               {"INCR", D3DSTENCILOP_INCR},       {"DECR", D3DSTENCILOP_DECR},
                               {nullptr, 0}};
// Shared by FogTableMode and FogVertexMode. LINEAR is 3 here, 2 in kFilter and 1 in kDegree, so
// taking the list of another state would give a wrong number without any failure.
const EnumName kFog[] = {{"NONE", D3DFOG_NONE}, {"EXP", D3DFOG_EXP}, {"EXP2", D3DFOG_EXP2}, {"LINEAR", D3DFOG_LINEAR}, {nullptr, 0}};
// Tells the lighting stage where a material colour comes from: the material itself (0) or the
// first (1) or second (2) vertex colour. Four states share the list.
const EnumName kMaterialSource[] = {{"MATERIAL", D3DMCS_MATERIAL}, {"COLOR1", D3DMCS_COLOR1}, {"COLOR2", D3DMCS_COLOR2}, {nullptr, 0}};
// These are bits to be combined, unlike the values in the lists above. Red, green and blue without
// alpha are 1 | 2 | 4 = 7. FindEnumerator matches a single name, so a combination takes one lookup
// for each name and an OR of the results.
const EnumName kColorWrite[] = {{"RED", D3DCOLORWRITEENABLE_RED},
                                {"GREEN", D3DCOLORWRITEENABLE_GREEN},
                                {"BLUE", D3DCOLORWRITEENABLE_BLUE},
                                {"ALPHA", D3DCOLORWRITEENABLE_ALPHA},
                                {nullptr, 0}};
// One list covers AddressU, AddressV and AddressW. BORDER makes the sampler use the colour given
// by the BorderColor state.
const EnumName kAddress[] = {{"WRAP", D3DTADDRESS_WRAP},     {"MIRROR", D3DTADDRESS_MIRROR},
                             {"CLAMP", D3DTADDRESS_CLAMP},   {"BORDER", D3DTADDRESS_BORDER},
                             {"MIRRORONCE", D3DTADDRESS_MIRRORONCE}, {nullptr, 0}};
// Shared by the magnification, minification and mip filters, though the list itself does not check
// which filter suits which. The numbers have a gap: ANISOTROPIC is 3 and PYRAMIDALQUAD is 6, so a
// position in the list cannot stand in for the value.
const EnumName kFilter[] = {{"NONE", D3DTEXF_NONE},
                            {"POINT", D3DTEXF_POINT},
                            {"LINEAR", D3DTEXF_LINEAR},
                            {"ANISOTROPIC", D3DTEXF_ANISOTROPIC},
                            {"PYRAMIDALQUAD", D3DTEXF_PYRAMIDALQUAD},
                            {"GAUSSIANQUAD", D3DTEXF_GAUSSIANQUAD},
                            {nullptr, 0}};
// Serves ColorOp and AlphaOp alike. DISABLE is 1 here, while the same name is 0 in
// kTextureTransform and kVertexBlend. In fixed-function texturing, a stage whose colour operation
// is DISABLE also ends the chain, so later stages have no effect.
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
// The first seven names choose a source and exclude one another; COMPLEMENT (0x10) and
// ALPHAREPLICATE (0x20) are modifier bits to be ORed onto one of them. An inverted texture colour
// is 2 | 0x10 = 0x12. DIFFUSE is 0, so a zero result is a real argument and not a sign of failure.
const EnumName kTextureArg[] = {{"DIFFUSE", D3DTA_DIFFUSE},   {"CURRENT", D3DTA_CURRENT},
                                {"TEXTURE", D3DTA_TEXTURE},   {"TFACTOR", D3DTA_TFACTOR},
                                {"SPECULAR", D3DTA_SPECULAR}, {"TEMP", D3DTA_TEMP},
                                {"CONSTANT", D3DTA_CONSTANT}, {"COMPLEMENT", D3DTA_COMPLEMENT},
                                {"ALPHAREPLICATE", D3DTA_ALPHAREPLICATE}, {nullptr, 0}};

// The generation mode sits in the upper 16 bits and the index of the coordinate set in the lower
// 16. CAMERASPACENORMAL is 0x10000, so with set 1 the value is 0x10001. PASSTHRU is 0, which makes
// a plain number such as 2 mean set 2 used as it is.
const EnumName kTexCoordIndex[] = {{"PASSTHRU", D3DTSS_TCI_PASSTHRU},
                                   {"CAMERASPACENORMAL", D3DTSS_TCI_CAMERASPACENORMAL},
                                   {"CAMERASPACEPOSITION", D3DTSS_TCI_CAMERASPACEPOSITION},
                                   {"CAMERASPACEREFLECTIONVECTOR", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
                                   {"SPHEREMAP", D3DTSS_TCI_SPHEREMAP},
                                   {nullptr, 0}};
// COUNT1 to COUNT4 are the numbers 1 to 4 and exclude one another, while PROJECTED is a flag of
// 256 added to one of them. Three coordinates with projection are 3 | 256 = 259.
const EnumName kTextureTransform[] = {{"DISABLE", D3DTTFF_DISABLE}, {"COUNT1", D3DTTFF_COUNT1},
                                      {"COUNT2", D3DTTFF_COUNT2},   {"COUNT3", D3DTTFF_COUNT3},
                                      {"COUNT4", D3DTTFF_COUNT4},   {"PROJECTED", D3DTTFF_PROJECTED},
                                      {nullptr, 0}};
// 1WEIGHTS and its kin cannot be written as names; files give their numbers.
const EnumName kVertexBlend[] = {{"DISABLE", D3DVBF_DISABLE}, {"TWEENING", D3DVBF_TWEENING}, {nullptr, 0}};
// DISCRETE is 0 and CONTINUOUS is 1, so the numbers match FALSE and TRUE, but PatchEdgeStyle
// accepts only the names listed here.
const EnumName kPatchEdge[] = {{"DISCRETE", D3DPATCHEDGE_DISCRETE}, {"CONTINUOUS", D3DPATCHEDGE_CONTINUOUS}, {nullptr, 0}};
// The number is the degree of the curve, which is why QUINTIC is 5 and 4 is left out.
// PositionDegree and NormalDegree both use the list.
const EnumName kDegree[] = {{"LINEAR", D3DDEGREE_LINEAR}, {"QUADRATIC", D3DDEGREE_QUADRATIC},
                            {"CUBIC", D3DDEGREE_CUBIC},   {"QUINTIC", D3DDEGREE_QUINTIC},
                            {nullptr, 0}};
// Values for the type member of a D3DLIGHT9. They start at 1, so a light structure filled with
// zeros has no valid type.
const EnumName kLightType[] = {{"POINT", D3DLIGHT_POINT}, {"SPOT", D3DLIGHT_SPOT}, {"DIRECTIONAL", D3DLIGHT_DIRECTIONAL}, {nullptr, 0}};
// Vertex format codes to be ORed together: XYZ | NORMAL | TEX1 is 0x002 | 0x010 | 0x100 = 0x112.
// The position codes and the TEX codes are fields, not single bits, so one of each may be used.
// TEXn is a count of coordinate sets, and TEX1 | TEX2 gives 0x300, the same as TEX3.
const EnumName kFvf[] = {{"XYZ", D3DFVF_XYZ},       {"XYZRHW", D3DFVF_XYZRHW},     {"XYZW", D3DFVF_XYZW},
                         {"XYZB1", D3DFVF_XYZB1},   {"XYZB2", D3DFVF_XYZB2},       {"XYZB3", D3DFVF_XYZB3},
                         {"XYZB4", D3DFVF_XYZB4},   {"XYZB5", D3DFVF_XYZB5},       {"NORMAL", D3DFVF_NORMAL},
                         {"PSIZE", D3DFVF_PSIZE},   {"DIFFUSE", D3DFVF_DIFFUSE},   {"SPECULAR", D3DFVF_SPECULAR},
                         {"TEX0", D3DFVF_TEX0},     {"TEX1", D3DFVF_TEX1},         {"TEX2", D3DFVF_TEX2},
                         {"TEX3", D3DFVF_TEX3},     {"TEX4", D3DFVF_TEX4},         {"TEX5", D3DFVF_TEX5},
                         {"TEX6", D3DFVF_TEX6},     {"TEX7", D3DFVF_TEX7},         {"TEX8", D3DFVF_TEX8},
                         {"LASTBETA_UBYTE4", D3DFVF_LASTBETA_UBYTE4}, {"LASTBETA_D3DCOLOR", D3DFVF_LASTBETA_D3DCOLOR},
                         {nullptr, 0}};

using K = StateKind;
using V = ValueKind;
using MM = MaterialMember;
using LM = LightMember;
// Stores an enumerator in the DWORD column that holds Direct3D numbers in other rows. Material and
// light members may share a number, so the value means something only together with the row's
// kind.
constexpr DWORD Member(MM m) { return static_cast<DWORD>(m); }
// A second overload keeps the argument typed: a bare integer or an enumerator of some other scoped
// enum does not compile.
constexpr DWORD Member(LM m) { return static_cast<DWORD>(m); }
// Each row gives the name, the kind, the number within that kind, the way the value is held, and
// the list of value names or null when there is none. A sixth column gives the number of
// components: 16 for a matrix, 4 for a colour or plane, 3 for a position or direction. The last
// column is true for world and texture transforms, lights and clip planes; view and projection,
// which exist once, leave it out. Shorter rows take the defaults of StateInfo. Numbers repeat
// between kinds, so a row is identified by kind and number together.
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
    {"Wrap1", K::Render, D3DRS_WRAP1, V::Dword, nullptr},
    {"Wrap2", K::Render, D3DRS_WRAP2, V::Dword, nullptr},
    {"Wrap3", K::Render, D3DRS_WRAP3, V::Dword, nullptr},
    {"Wrap4", K::Render, D3DRS_WRAP4, V::Dword, nullptr},
    {"Wrap5", K::Render, D3DRS_WRAP5, V::Dword, nullptr},
    {"Wrap6", K::Render, D3DRS_WRAP6, V::Dword, nullptr},
    {"Wrap7", K::Render, D3DRS_WRAP7, V::Dword, nullptr},
    {"Wrap8", K::Render, D3DRS_WRAP8, V::Dword, nullptr},
    {"Wrap9", K::Render, D3DRS_WRAP9, V::Dword, nullptr},
    {"Wrap10", K::Render, D3DRS_WRAP10, V::Dword, nullptr},
    {"Wrap11", K::Render, D3DRS_WRAP11, V::Dword, nullptr},
    {"Wrap12", K::Render, D3DRS_WRAP12, V::Dword, nullptr},
    {"Wrap13", K::Render, D3DRS_WRAP13, V::Dword, nullptr},
    {"Wrap14", K::Render, D3DRS_WRAP14, V::Dword, nullptr},
    {"Wrap15", K::Render, D3DRS_WRAP15, V::Dword, nullptr},
    {"VertexBlend", K::Render, D3DRS_VERTEXBLEND, V::Dword, kVertexBlend},
    {"IndexedVertexBlendEnable", K::Render, D3DRS_INDEXEDVERTEXBLENDENABLE, V::Bool, kBool},
    {"TweenFactor", K::Render, D3DRS_TWEENFACTOR, V::Float, nullptr},
    {"PointSize_Min", K::Render, D3DRS_POINTSIZE_MIN, V::Float, nullptr},
    {"PointSize_Max", K::Render, D3DRS_POINTSIZE_MAX, V::Float, nullptr},
    {"PointScaleEnable", K::Render, D3DRS_POINTSCALEENABLE, V::Bool, kBool},
    {"PointScale_A", K::Render, D3DRS_POINTSCALE_A, V::Float, nullptr},
    {"PointScale_B", K::Render, D3DRS_POINTSCALE_B, V::Float, nullptr},
    {"PointScale_C", K::Render, D3DRS_POINTSCALE_C, V::Float, nullptr},
    {"PatchEdgeStyle", K::Render, D3DRS_PATCHEDGESTYLE, V::Dword, kPatchEdge},
    {"DebugMonitorToken", K::Render, D3DRS_DEBUGMONITORTOKEN, V::Dword, nullptr},
    {"PositionDegree", K::Render, D3DRS_POSITIONDEGREE, V::Dword, kDegree},
    {"NormalDegree", K::Render, D3DRS_NORMALDEGREE, V::Dword, kDegree},
    {"MinTessellationLevel", K::Render, D3DRS_MINTESSELLATIONLEVEL, V::Float, nullptr},
    {"MaxTessellationLevel", K::Render, D3DRS_MAXTESSELLATIONLEVEL, V::Float, nullptr},
    {"AdaptiveTess_X", K::Render, D3DRS_ADAPTIVETESS_X, V::Float, nullptr},
    {"AdaptiveTess_Y", K::Render, D3DRS_ADAPTIVETESS_Y, V::Float, nullptr},
    {"AdaptiveTess_Z", K::Render, D3DRS_ADAPTIVETESS_Z, V::Float, nullptr},
    {"AdaptiveTess_W", K::Render, D3DRS_ADAPTIVETESS_W, V::Float, nullptr},
    {"EnableAdaptiveTessellation", K::Render, D3DRS_ENABLEADAPTIVETESSELLATION, V::Bool, kBool},

    {"ColorOp", K::TextureStage, D3DTSS_COLOROP, V::Dword, kTextureOp},
    {"ColorArg0", K::TextureStage, D3DTSS_COLORARG0, V::Dword, kTextureArg},
    {"ColorArg1", K::TextureStage, D3DTSS_COLORARG1, V::Dword, kTextureArg},
    {"ColorArg2", K::TextureStage, D3DTSS_COLORARG2, V::Dword, kTextureArg},
    {"AlphaOp", K::TextureStage, D3DTSS_ALPHAOP, V::Dword, kTextureOp},
    {"AlphaArg0", K::TextureStage, D3DTSS_ALPHAARG0, V::Dword, kTextureArg},
    {"AlphaArg1", K::TextureStage, D3DTSS_ALPHAARG1, V::Dword, kTextureArg},
    {"AlphaArg2", K::TextureStage, D3DTSS_ALPHAARG2, V::Dword, kTextureArg},
    {"ResultArg", K::TextureStage, D3DTSS_RESULTARG, V::Dword, kTextureArg},
    {"TexCoordIndex", K::TextureStage, D3DTSS_TEXCOORDINDEX, V::Dword, kTexCoordIndex},
    {"TextureTransformFlags", K::TextureStage, D3DTSS_TEXTURETRANSFORMFLAGS, V::Dword, kTextureTransform},
    {"BumpEnvMat00", K::TextureStage, D3DTSS_BUMPENVMAT00, V::Float, nullptr},
    {"BumpEnvMat01", K::TextureStage, D3DTSS_BUMPENVMAT01, V::Float, nullptr},
    {"BumpEnvMat10", K::TextureStage, D3DTSS_BUMPENVMAT10, V::Float, nullptr},
    {"BumpEnvMat11", K::TextureStage, D3DTSS_BUMPENVMAT11, V::Float, nullptr},
    {"BumpEnvLScale", K::TextureStage, D3DTSS_BUMPENVLSCALE, V::Float, nullptr},
    {"BumpEnvLOffset", K::TextureStage, D3DTSS_BUMPENVLOFFSET, V::Float, nullptr},
    {"Constant", K::TextureStage, D3DTSS_CONSTANT, V::Dword, nullptr},

    {"WorldTransform", K::Transform, D3DTS_WORLDMATRIX(0), V::Vector, nullptr, 16, true},
    {"ViewTransform", K::Transform, D3DTS_VIEW, V::Vector, nullptr, 16},
    {"ProjectionTransform", K::Transform, D3DTS_PROJECTION, V::Vector, nullptr, 16},
    {"TextureTransform", K::Transform, D3DTS_TEXTURE0, V::Vector, nullptr, 16, true},
    {"MaterialDiffuse", K::Material, Member(MM::Diffuse), V::Vector, nullptr, 4},
    {"MaterialAmbient", K::Material, Member(MM::Ambient), V::Vector, nullptr, 4},
    {"MaterialSpecular", K::Material, Member(MM::Specular), V::Vector, nullptr, 4},
    {"MaterialEmissive", K::Material, Member(MM::Emissive), V::Vector, nullptr, 4},
    {"MaterialPower", K::Material, Member(MM::Power), V::Float, nullptr},
    {"LightEnable", K::LightEnable, 0, V::Bool, kBool, 1, true},
    {"LightType", K::Light, Member(LM::Type), V::Dword, kLightType, 1, true},
    {"LightDiffuse", K::Light, Member(LM::Diffuse), V::Vector, nullptr, 4, true},
    {"LightSpecular", K::Light, Member(LM::Specular), V::Vector, nullptr, 4, true},
    {"LightAmbient", K::Light, Member(LM::Ambient), V::Vector, nullptr, 4, true},
    {"LightPosition", K::Light, Member(LM::Position), V::Vector, nullptr, 3, true},
    {"LightDirection", K::Light, Member(LM::Direction), V::Vector, nullptr, 3, true},
    {"LightRange", K::Light, Member(LM::Range), V::Float, nullptr, 1, true},
    {"LightFalloff", K::Light, Member(LM::Falloff), V::Float, nullptr, 1, true},
    {"LightAttenuation0", K::Light, Member(LM::Attenuation0), V::Float, nullptr, 1, true},
    {"LightAttenuation1", K::Light, Member(LM::Attenuation1), V::Float, nullptr, 1, true},
    {"LightAttenuation2", K::Light, Member(LM::Attenuation2), V::Float, nullptr, 1, true},
    {"LightTheta", K::Light, Member(LM::Theta), V::Float, nullptr, 1, true},
    {"LightPhi", K::Light, Member(LM::Phi), V::Float, nullptr, 1, true},
    {"FVF", K::Fvf, 0, V::Dword, kFvf},
    {"ClipPlane", K::ClipPlane, 0, V::Vector, nullptr, 4, true},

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

// Searches the table from the top, ignoring case, so "zenable" and "ZEnable" find the same row.
// The whole name has to match: "Wrap1" does not stop at "Wrap10". The result points into the table
// and belongs to it.
const StateInfo* FindState(const std::string& name)
{
    // The first match wins, so a second row with the same name, or with one differing only in
    // case, would never be reached.
    for (const StateInfo& s : kStates)
        if (strcasecmp(s.name, name.c_str()) == 0) return &s;
    // Null is the answer for an unknown or empty name, and callers have to test for it before they
    // pass the row to FindEnumerator.
    return nullptr;
}

// Looks a value name up in the list attached to the given state. For SrcBlend the name "one" ends
// at the second entry of kBlend and gives 2. The result is in the return value and not in *value,
// since 0 is a valid number for names such as FALSE. value must not be null, because a match
// writes through it.
bool FindEnumerator(const StateInfo& state, const std::string& name, DWORD* value)
{
    // States such as AlphaRef or FogStart have no list: their values are plain numbers, so no name
    // can match.
    if (!state.names) return false;
    // The pointer moves along until it meets the entry with a null name. That entry's own value,
    // 0, is never handed out.
    for (const EnumName* e = state.names; e->name; ++e) {
        if (strcasecmp(e->name, name.c_str()) == 0) {
            *value = e->value;
            return true;
        }
    }
    // *value is left untouched here, so a caller that ignores the result keeps whatever the
    // variable held before.
    return false;
}

}  // namespace d3dx_effect
