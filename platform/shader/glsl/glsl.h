// GLSL 4.50 from the shader IR, for the OpenGL device.
//
// Both devices run the same IR programs; this turns one into GLSL source that behaves as
// the reference rasterizer's interpreter does. The interface between the generated code
// and the device that runs it:
//
// Vertex stage
// - Input register v# is `layout(location = #) in vec4`; the device binds each vertex
//   element to the location of the input with the same semantic (missing components read
//   as 0, 0, 0, 1).
// - Outputs other than Position and PointSize go to the pixel stage by semantic, as
//   `io_<usage><index>` (e.g. io_texcoord0, io_color1). Position is written to
//   gl_Position, then moved by the half-pixel offset of DrawParameters.screenOffset
//   (gl_Position.xy += screenOffset.xy * gl_Position.w) so that pixel centres fall on
//   integer coordinates, and the enabled user clip planes go to gl_ClipDistance (planes
//   in clip space, tested before the offset; all six are written, 1 for a disabled plane,
//   and the device enables GL_CLIP_DISTANCEi for the enabled ones). PointSize goes to
//   gl_PointSize, else DrawParameters.pointSize.x, clamped to [1, 8192] as the rasterizer
//   does (the device enables GL_PROGRAM_POINT_SIZE).
// - Pre-transformed vertices (a PositionT element) run a generated pass-through program
//   instead: screen x, y to the viewport's normalised coordinates plus the same
//   half-pixel offset, z as it is, every component times 1 / rhw so that interpolation
//   stays perspective-correct.
//
// Pixel stage
// - Input v# reads the vertex output of the same semantic, `io_<usage><index>`, or
//   (0, 0, 0, 0) when the vertex stage writes none. Colour inputs are `flat` when the
//   variant says so (D3DSHADE_FLAT; the device takes the first vertex as provoking).
// - oC# is `layout(location = #) out vec4`; oDepth is gl_FragDepth; vPos is the pixel's
//   integer coordinates (the device renders upper-left first, glClipControl UPPER_LEFT,
//   ZERO_TO_ONE); vFace is +1 for front faces, -1 for back ones, front as the device's
//   glFrontFace makes it D3D's clockwise (GL_CW under the upper-left origin).
// - Alpha test after the program, on oC0.a as the rasterizer quantises it (8 bits), with
//   DrawParameters.alphaTest (x: reference 0..255, y: D3DCMPFUNC; ALWAYS passes).
//
// Resources
// - Samplers: pixel s# at texture unit #, vertex s# at unit 16 + #, declared with the
//   sampler's type (sampler2D, samplerCube, sampler3D).
// - Constants as std140 uniform blocks: binding 0 `VertexFloats { vec4 vs_c[256]; }`,
//   binding 1 `PixelFloats { vec4 ps_c[224]; }`, binding 2 `VertexIntegers { ivec4 vs_i[16];
//   ivec4 vs_b[16]; }` (a bool in .x), binding 3 `PixelIntegers { ivec4 ps_i[16]; ivec4
//   ps_b[16]; }`, binding 4 DrawParameters below. A `def` in the program wins over the
//   block, with relative addressing too.
//
//   layout(std140, binding = 4) uniform DrawParameters {
//       vec4 screenOffset;   // xy: added to clip xy per w (the device sets the half pixel:
//                            // +1/width, and about -1/height of the viewport)
//       vec4 viewport;       // x, y, width, height of the viewport in pixels (pass-through)
//       vec4 pointSize;      // x: D3DRS_POINTSIZE
//       vec4 alphaTest;      // x: reference 0..255, y: D3DCMPFUNC
//       ivec4 clipPlaneEnable;  // x: D3DRS_CLIPPLANEENABLE bits
//       vec4 clipPlanes[6];
//   };
#pragma once

#include <string>
#include <vector>

#include "shader/ir.h"

namespace shader::glsl {

// What a program's source depends on besides the program.
struct Variant {
    bool flatColors = false;  // D3DSHADE_FLAT
};

// The semantics a vertex program hands to the pixel stage (Position and PointSize excluded).
std::vector<Semantic> VertexOutputs(const Program& vertexProgram);

// Whether the program can be expressed; false with a reason. Checked at shader creation.
bool CanExpress(const Program& program, std::string* why);

// GLSL source for each stage; false with a reason when the program cannot be expressed.
bool EmitVertex(const Program& program, const Variant& variant, std::string* source, std::string* why);
bool EmitPixel(const Program& program, const std::vector<Semantic>& vertexOutputs, const Variant& variant,
               std::string* source, std::string* why);
// The pass-through vertex program of pre-transformed vertices. `elements` are the
// declaration's semantics in attribute-location order; the PositionT element among them
// is the position, the others go to the pixel stage as they are.
bool EmitPretransformedVertex(const std::vector<Semantic>& elements, const Variant& variant, std::string* source,
                              std::string* why);

}  // namespace shader::glsl
