// The demo effect's pixel programs (media/hlsl.fx, passes 0 and 1) as the HLSL compiler
// lowers them, for tests and benchmarks of the paths the demo takes every frame.
#pragma once

namespace demoprograms {

// Pass 0: normalize, dot, pow and saturate lighting.
inline const char* const kLitPixel = R"(ps_3_0
dcl_texcoord v0
dcl_texcoord1 v1
def c2, 40, 4, 1, 3
def c3, 0.319999993, 0.779999971, 0.600000024, 0.550000012
def c4, 0.699999988, 0.349999994, 0, 0
nrm r0.xyz, v0.xyz
nrm r2.xyz, v1.xyz
mov r3.xyz, c0.xyzx
add r4.xyz, r3.xyz, r2.xyz
nrm r5.xyz, r4.xyz
dp3 r4.x, r0.xyz, r3.xyz
mov_sat r3.x, r4.x
dp3 r6.x, r0.xyz, r5.xyz
mov_sat r5.x, r6.x
pow r6.x, r5.x, c2.x
mul r5.x, c2.y, r4.x
mov_sat r4.x, r5.x
mul r5.x, r6.x, r4.x
dp3 r4.x, r0.xyz, r2.xyz
mov_sat r0.x, r4.x
add r2.x, c2.z, -r0.x
pow r0.x, r2.x, c2.w
mul r2.x, c3.y, r3.x
add r3.x, c3.x, r2.x
mul r2.xyz, c1.xyz, r3.x
mul r3.x, c3.z, r5.x
add r4.xyz, r2.xyz, r3.x
mul r2.x, c4.y, r0.x
mov r0.x, c3.wx
mov r0.y, c4.x
mov r0.z, c2.xxzx
mul r3.xyz, r0, r2.x
add r0.xyz, r4.xyz, r3.xyz
mov_sat r2.xyz, r0.xyz
mov r0.xyz, r2.xyzx
mov r0.w, c2.xxxz
mov oC0, r0
)";

// Pass 1: the trail, two projective samples of pass 0's image.
inline const char* const kTrailPixel = R"(ps_3_0
dcl_texcoord v0
dcl_texcoord1 v1
dcl_texcoord2 v2
dcl_2d s0
def c0, 0.850000024, 1, 0, 0
texldp r1, v0, s0
mul r2.x, v2.x, v2.x
mul r3.x, r2.x, c0.x
mul r2, r1, r3.x
texldp r1, v1, s0
add r3.x, c0.y, -r1.w
mul r4, r2, r3.x
add oC0, r1, r4
)";

}  // namespace demoprograms
