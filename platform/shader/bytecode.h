// Direct3D 9 shader bytecode: the public token format (a version token, instruction
// tokens with their parameter tokens, comment blocks, the end token 0x0000FFFF), to and
// from the IR.
//
// Read: vs_1_1, vs_2_0, vs_2_x, vs_3_0, ps_2_0, ps_2_x and ps_3_0 (ps_1_x is refused).
// Registers of the older models become the IR's semantic registers: vs outputs oPos,
// oD0-1, oT0-7, oFog, oPts become outputs with POSITION0, COLOR0-1, TEXCOORD0-7, FOG0,
// PSIZE0; ps inputs v0-1 and t0-7 become inputs with COLOR0-1 and TEXCOORD0-7; vs_1_1
// inputs are declared with dcl_usage as in later models. Comments are skipped.
//
// Write: the version the program names (2.x programs use the 2.x registers for their
// inputs and outputs, so a program that was read writes back to the same tokens apart
// from comments); the effect compiler writes 3.0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shader/ir.h"

namespace shader {

// Reads at most maxTokens tokens; stops at the end token. False with a message for
// malformed or unsupported bytecode (never reads past maxTokens).
bool ReadBytecode(const std::uint32_t* tokens, std::size_t maxTokens, Program* program, std::string* error);

// Tokens of a program up to and including its end token, or 0 when no end token is found
// within maxTokens or the stream is malformed (what D3DXGetShaderSize measures / 4).
std::size_t BytecodeLength(const std::uint32_t* tokens, std::size_t maxTokens);

// Writes a valid program as bytecode. False with a message when the program is not valid
// or uses what the named version cannot express.
bool WriteBytecode(const Program& program, std::vector<std::uint32_t>* tokens, std::string* error);

}  // namespace shader
