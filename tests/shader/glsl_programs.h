// Hand-written IR programs for the GLSL tests: between them every operation, register
// file, modifier and control-flow form of the IR.
#pragma once

namespace glsltest {

// Both members point at string literals, so entries own nothing and stay valid for the whole run.
// Initialisers are positional and both fields have the same type, so swapping them would still
// compile.
struct ProgramText {
    const char* name;
    // The raw literal opens right before the version token, so the text starts with it and not
    // with a blank line; each instruction then ends with a newline.
    const char* text;
};

// Constants without a def, defi or defb in the text, such as c0, b0 and b2, take their values from
// the caller. In the loop program i0 gives count 3, start 0 and step 1, so aL runs 0, 1, 2 and
// o1[aL] reaches o1, o2 and o3 unless a break ends it early; the last mov then overwrites o3.
// Under vs_1_1 expp and logp fill the four components with different values, hence their own
// program beside the vs_3_0 uses.
inline const ProgramText kVertexPrograms[] = {
    {"transform and arithmetic", R"(vs_3_0
dcl_position v0
dcl_normal v1
dcl_texcoord v2
dcl_position o0
dcl_texcoord o1
dcl_color o2
dcl_psize o3.x
dcl_fog o4.x
def c200, 1, 0.5, -2.25, 1e+10
m4x4 o0, v0, c0
m4x3 r0.xyz, v1, c4
m3x4 r1, v1, c8
m3x3 r2.xyz, v1, c12
m3x2 r3.xy, v1, c16
add r4, r0, r1
sub r4, r4, -r2_abs
mul r4, r4, c200.xyzw
mad r5, r4, c200.y, r3.xyxy
dp3 r6.x, r5, v1
dp4 r6.y, r5, v0
rcp r6.z, r6.x
rsq r6.w, r6.y
exp r7.x, r6.z
log r7.y, r6.w
expp r7.z, r6.x
logp r7.w, r6.y
pow r8.x, r7.x, r7.y
min r8.y, r7.z, r7.w
max r8.z, r7.z, r7.w
slt r9, r8, r7
sge r10, r8, r7
sgn r11, r10
frc r12, r11
abs r13, -r12
nrm r14.xyz, r13
lrp r15, r14, r13, r12
crs r16.xyz, r15, r14
lit r17, r16
dst r18, r17, r16
sincos r19.xy, r18.x
mov_sat o1, r19
mov o2, c200
mov o3.x, c200.y
mov o4.x, r18.w
)"},
    {"legacy exponents", R"(vs_1_1
dcl_position v0
dcl_position o0
dcl_texcoord o1
expp r0, v0.x
logp r1, v0.y
add o1, r0, r1
mov o0, v0
)"},
    {"relative addressing and loops", R"(vs_3_0
dcl_position v0
dcl_texcoord v1
dcl_texcoord1 v2
dcl_position o0
dcl_texcoord o1
dcl_texcoord1 o2
dcl_texcoord2 o3
def c10, 4, 3, 2, 1
defi i0, 3, 0, 1, 0
defi i1, 2, 0, 0, 0
mova a0, v1
mov r0, c20[a0.x]
add r0, r0, c30[a0.w].wzyx
loop aL, i0
  add r0, r0, c40[aL]
  mov o1[aL], r0
  add r1, r1, v1[aL]
  rep i1
    add r1, r1, c50[aL]
    break_gt r1.x, c10.x
  endrep
  break_lt r1.y, -c10.y
endloop
mov o0, v0
mov o3, r1
)"},
    {"predicates, subroutines and branches", R"(vs_3_0
dcl_position v0
dcl_position o0
dcl_texcoord o1
defb b1, true
setp_ge p0, v0, c0
(p0) mov r0, v0
(!p0.y) add r0.xz, r0, c1
if p0.x
  mov r1, c2
else
  if !p0.w
    mov r1, c3
  endif
endif
if b1
  call l1
endif
if b2
  callnz l2, b0
endif
callnz l1, !p0.z
if_eq r0.x, c4.x
  mov r2, c5
endif
mov o0, v0
add o1, r1, r2
ret
label l1
add r1, r1, c6
call l2
ret
label l2
mul r1, r1, c7
ret
)"},
    {"vertex texture fetch", R"(vs_3_0
dcl_position v0
dcl_texcoord v1
dcl_position o0
dcl_texcoord o1
dcl_2d s0
dcl_cube s1
dcl_volume s2
texldl r0, v1, s0
texldl r1, v1, s1
texld r2, v1, s2
add r3, r0, r1
add o1, r3, r2
mov o0, v0
)"},
};

// In the loop program i0 gives count 4, start 1 and step 2, so aL runs 1, 3, 5, 7 unless breakp
// ends it early. The third pass reads c5 through c0[aL], and the text also defines c5, so a
// defined constant is read both by index and directly. Draw attaches one colour target, so what
// goes to oC1 and oC2 cannot be seen in its Pixels.
inline const ProgramText kPixelPrograms[] = {
    {"texture forms", R"(ps_3_0
dcl_texcoord v0
dcl_texcoord1 v1
dcl_color v2
dcl_2d s0
dcl_cube s1
dcl_volume s2
texld r0, v0, s0
texldp r1, v0, s1
texldb r2, v1, s2
texldl r3, v1, s0.wzyx
texldd r4, v0, s0, v1, v2
dsx r5, v0
dsy r6, v0
add r0, r0, r1
add r0, r0, r2
add r0, r0, r3
add r0, r0, r4
mad oC0, r5, r6, r0
mov oC1, r5
mov oC2.xy, r6
)"},
    {"pixel registers", R"(ps_3_0
dcl_texcoord v0
dcl_color v1
def c0, 0.5, 0.25, -1, 1
cmp r0, v0, c0.x, c0.y
cnd r1, v1, r0, c0.zzzw
dp2add r2, v0, v1, c0.x
texkill v0
if_lt vFace, c0.x
  mov r3, vPos.xyxy
else
  mov r3, -vPos
endif
setp_ne p0, r3, c0
(p0.x) mov_sat oC0, r1
mov oDepth, r2.x
)"},
    {"relative constants with loop counter", R"(ps_3_0
dcl_texcoord v0
defi i0, 4, 1, 2, 0
def c5, 1, 2, 3, 4
loop aL, i0
  add r0, r0, c0[aL]
  add r1, r1, v0[aL]
  breakp p0.x
endloop
mov oC0, r0
add oC1, r1, c5
)"},
};

}  // namespace glsltest
