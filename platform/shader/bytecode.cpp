/*
 * Converts between Direct3D shader bytecode, a flat array of 32-bit tokens, and the Program
 * representation, in both directions. Reader walks the tokens once, turns declarations, constant
 * definitions and instructions into Program entries, and hands the result to Validate last; Writer
 * validates first and then emits tokens in a fixed order. Both share the opcode table and the
 * register packing helpers, so a change to one side of the encoding usually needs its mirror on
 * the other. Special registers of the models before 3 become numbered inputs and outputs with
 * semantics on reading, and are found again by semantic on writing. BytecodeLength only measures a
 * stream and builds no Program.
 */
#include "shader/bytecode.h"

#include <algorithm>
#include <cstring>

namespace shader {

namespace {

// Opcodes of the token format.
enum : std::uint32_t {
    // These are the low 16 bits of an instruction token. The bits above hold the control field,
    // the predication bit and, from version 2 on, the operand count.
    kNop = 0, kMov = 1, kAdd = 2, kSub = 3, kMad = 4, kMul = 5, kRcp = 6, kRsq = 7, kDp3 = 8, kDp4 = 9,
    kMin = 10, kMax = 11, kSlt = 12, kSge = 13, kExp = 14, kLog = 15, kLit = 16, kDst = 17, kLrp = 18,
    kFrc = 19, kM4x4 = 20, kM4x3 = 21, kM3x4 = 22, kM3x3 = 23, kM3x2 = 24, kCall = 25, kCallNz = 26,
    kLoop = 27, kRet = 28, kEndLoop = 29, kLabel = 30, kDcl = 31, kPow = 32, kCrs = 33, kSgn = 34,
    kAbs = 35, kNrm = 36, kSinCos = 37, kRep = 38, kEndRep = 39, kIf = 40, kIfC = 41, kElse = 42,
    kEndIf = 43, kBreak = 44, kBreakC = 45, kMova = 46, kDefB = 47, kDefI = 48, kTexKill = 65, kTex = 66,
    kExpp = 78, kLogp = 79, kCnd = 80, kDef = 81, kCmp = 88, kDp2Add = 90, kDsx = 91, kDsy = 92,
    kTexLdd = 93, kSetP = 94, kTexLdl = 95, kBreakP = 96, kPhase = 0xFFFD, kComment = 0xFFFE, kEnd = 0xFFFF,
};

// Register types.
enum : std::uint32_t {
    // Types 3 and 6 name different registers depending on stage and version, so a type can be
    // interpreted only together with both, as MapRegister does.
    kRegTemp = 0, kRegInput = 1, kRegConst = 2, kRegAddr = 3 /* ps: texture t# */, kRegRastOut = 4,
    kRegAttrOut = 5, kRegOutput = 6 /* vs < 3: oT# */, kRegConstInt = 7, kRegColorOut = 8, kRegDepthOut = 9,
    kRegSampler = 10, kRegConst2 = 11, kRegConst3 = 12, kRegConst4 = 13, kRegConstBool = 14, kRegLoop = 15,
    kRegTempFloat16 = 16, kRegMisc = 17, kRegLabel = 18, kRegPredicate = 19,
};

// Compared with a whole token, not just its low half, so 0xFFFF with other bits above it does not
// end the stream.
constexpr std::uint32_t kEndToken = 0x0000FFFF;
// The same bit marks relative addressing in destination and source tokens.
constexpr std::uint32_t kRelativeBit = 1u << 13;
constexpr std::uint32_t kPredicatedBit = 1u << 28;
// kSaturate and kCentroid lie in one four-bit field, bits 20 to 23 of a register token. Dest
// shifts that field down and finds saturate as its bit 0.
constexpr std::uint32_t kSaturate = 1u << 20;
constexpr std::uint32_t kCentroid = 4u << 20;
// Values of the modifier field in bits 24 to 27 of a source token. "Not" has no SourceModifier of
// its own and is held as Negate, which is unambiguous because it is accepted only on
// predicate-style operands.
constexpr std::uint32_t kModNegate = 1, kModAbs = 11, kModAbsNegate = 12, kModNot = 13;

// IR output indices that the older vertex models' fixed output registers read into.
constexpr std::uint16_t kOutPos = 0, kOutFog = 1, kOutPts = 2, kOutColor0 = 3, kOutTex0 = 5;
// IR input indices of the older pixel models' v# and t# registers.
constexpr std::uint16_t kInColor0 = 0, kInTex0 = 2;

struct OpMap {
    Op op;
    std::uint32_t code;
};
// Searched in both directions, by code in OpOf and by Op in CodeOf. The three texture loads share
// kTex; that is fine for writing, while reading needs the control field to tell them apart.
// Comments, declarations and constant definitions are absent because Reader consumes them before
// any lookup.
constexpr OpMap kOps[] = {
    {Op::Nop, kNop},       {Op::Mov, kMov},         {Op::Add, kAdd},         {Op::Sub, kSub},
    {Op::Mad, kMad},       {Op::Mul, kMul},         {Op::Rcp, kRcp},         {Op::Rsq, kRsq},
    {Op::Dp3, kDp3},       {Op::Dp4, kDp4},         {Op::Min, kMin},         {Op::Max, kMax},
    {Op::Slt, kSlt},       {Op::Sge, kSge},         {Op::Exp, kExp},         {Op::Log, kLog},
    {Op::Lit, kLit},       {Op::Dst, kDst},         {Op::Lrp, kLrp},         {Op::Frc, kFrc},
    {Op::M4x4, kM4x4},     {Op::M4x3, kM4x3},       {Op::M3x4, kM3x4},       {Op::M3x3, kM3x3},
    {Op::M3x2, kM3x2},     {Op::Call, kCall},       {Op::CallNz, kCallNz},   {Op::Loop, kLoop},
    {Op::Ret, kRet},       {Op::EndLoop, kEndLoop}, {Op::LabelDef, kLabel},  {Op::Pow, kPow},
    {Op::Crs, kCrs},       {Op::Sgn, kSgn},         {Op::Abs, kAbs},         {Op::Nrm, kNrm},
    {Op::SinCos, kSinCos}, {Op::Rep, kRep},         {Op::EndRep, kEndRep},   {Op::If, kIf},
    {Op::IfC, kIfC},       {Op::Else, kElse},       {Op::EndIf, kEndIf},     {Op::Break, kBreak},
    {Op::BreakC, kBreakC}, {Op::Mova, kMova},       {Op::TexKill, kTexKill}, {Op::TexLd, kTex},
    {Op::TexLdp, kTex},    {Op::TexLdb, kTex},      {Op::Expp, kExpp},       {Op::Logp, kLogp},
    {Op::Cnd, kCnd},       {Op::Cmp, kCmp},         {Op::Dp2Add, kDp2Add},   {Op::Dsx, kDsx},
    {Op::Dsy, kDsy},       {Op::TexLdd, kTexLdd},   {Op::SetP, kSetP},       {Op::TexLdl, kTexLdl},
    {Op::BreakP, kBreakP},
};

// Finds the Op for an opcode and returns false if there is none. `control` matters for kTex only:
// 0 is the plain load, 1 the projected and 2 the biased form. With a higher control value *op is
// still written, so callers must go by the return value.
bool OpOf(std::uint32_t code, std::uint32_t control, Op* op)
{
    if (code == kTex) {
        *op = control == 1 ? Op::TexLdp : control == 2 ? Op::TexLdb : Op::TexLd;
        return control <= 2;
    }
    for (const OpMap& m : kOps)
        if (m.code == code) {
            *op = m.op;
            return true;
        }
    return false;
}

// Inverse of OpOf without the control field, which WriteInstruction adds itself. An Op missing
// from the table comes out as kNop, so a new Op needs its row there to be written at all.
std::uint32_t CodeOf(Op op)
{
    for (const OpMap& m : kOps)
        if (m.op == op)
            return m.code;
    return kNop;
}

// The five-bit register type is split in the token: its low three bits sit at 28 to 30 and its
// high two at 11 and 12. Shifting right by 8 brings bits 11 and 12 to positions 3 and 4, where the
// mask 0x18 keeps them.
std::uint32_t RegType(std::uint32_t t) { return ((t >> 28) & 7) | ((t >> 8) & 0x18); }
std::uint32_t RegNumber(std::uint32_t t) { return t & 0x7FF; }
// Packs what RegType and RegNumber unpack, with bit 31 set as in every parameter token. For
// sampler 0 the type is 10, that is 8 + 2: 2 << 28 gives 0x20000000, 8 << 8 gives 0x800, and the
// token is 0xA0000800. Numbers above 0x7FF lose their high bits.
std::uint32_t RegToken(std::uint32_t type, std::uint32_t number)
{
    return 0x80000000u | ((type & 7) << 28) | ((type & 0x18) << 8) | (number & 0x7FF);
}

// Operand count (tokens after the instruction token) of vs_1_1, whose length field is 0.
int LegacyLength(std::uint32_t code)
{
    // The counts include the destination, so add is 3. An opcode that is not listed gives -1,
    // which Run reports as unknown and BytecodeLength answers with 0, because without a length the
    // next instruction cannot be found.
    switch (code) {
    case kNop: case kRet: case kEndLoop: case kElse: case kEndIf: case kBreak: case kEndRep: return 0;
    case kMov: case kRcp: case kRsq: case kExp: case kLog: case kLit: case kFrc: case kMova: case kExpp:
    case kLogp: case kAbs: case kNrm: return 2;
    case kAdd: case kSub: case kMul: case kDp3: case kDp4: case kMin: case kMax: case kSlt: case kSge:
    case kDst: case kM4x4: case kM4x3: case kM3x4: case kM3x3: case kM3x2: case kPow: case kCrs: return 3;
    case kMad: case kLrp: case kCnd: case kCmp: case kDp2Add: return 4;
    case kDcl: return 2;
    case kDef: return 5;
    default: return -1;
    }
}

// One-shot decoder from tokens to a Program. Run splits the stream into instructions; Instruction,
// Decl, Dest and Src decode the operands and append to the program as they go, so after a failure
// it may hold whatever was decoded before the error.
class Reader {
public:
    Reader(const std::uint32_t* t, std::size_t n, Program* p, std::string* e) : t_(t), n_(n), p_(p), error_(e) {}

    bool Run()
    {
        *p_ = Program{};
        // Needed before t_[0] is read for the version.
        if (n_ < 1)
            return Fail("empty bytecode");
        std::uint32_t version = t_[0];
        // The high half of the first token gives the stage, 0xFFFE for vertex and 0xFFFF for
        // pixel; the low half holds major and minor version. 0xFFFE0201 is thus vs_2_1.
        std::uint32_t kind = version >> 16;
        if (kind != 0xFFFE && kind != 0xFFFF)
            return Fail("bad version token");
        p_->stage = kind == 0xFFFE ? Stage::Vertex : Stage::Pixel;
        p_->majorVersion = static_cast<std::uint8_t>((version >> 8) & 0xFF);
        p_->minorVersion = static_cast<std::uint8_t>(version & 0xFF);
        major_ = p_->majorVersion;
        bool vs = p_->stage == Stage::Vertex;
        // Whole version tokens are compared, so an unlisted minor version is refused as well.
        // Pixel shaders start at 2.0, which is why the ps_1_x features are rejected further down.
        bool supported = vs ? (version == 0xFFFE0101 || version == 0xFFFE0200 || version == 0xFFFE0201 ||
                               version == 0xFFFE0300)
                            : (version == 0xFFFF0200 || version == 0xFFFF0201 || version == 0xFFFF0300);
        if (!supported)
            return Fail(std::string(vs ? "vs" : "ps") + "_" + std::to_string(major_) + "_" +
                        std::to_string(p_->minorVersion) + " is not supported");
        pos_ = 1;
        while (true) {
            // Cleared first so that a missing end token is reported without a position, as no
            // token is there to point at.
            at_ = 0;
            if (pos_ >= n_)
                return Fail("no end token");
            at_ = pos_;
            std::uint32_t tok = t_[pos_];
            std::uint32_t code = tok & 0xFFFF;
            if (tok == kEndToken)
                break;
            if (code == kComment) {
                std::uint32_t len = (tok >> 16) & 0x7FFF;
                // pos_ is below n_ here, so the subtraction cannot wrap, and comparing lengths
                // avoids forming an index past the end. The length has 15 bits, counted in tokens
                // after the comment token.
                if (len > n_ - pos_ - 1)
                    return Fail("comment runs past the end");
                pos_ += 1 + len;
                continue;
            }
            if (code == kPhase)
                return Fail("phase is a ps_1_4 instruction");
            // From version 2 on the token states its own operand count in bits 24 to 27, at most
            // 15; earlier streams need the table.
            int len = major_ >= 2 ? static_cast<int>((tok >> 24) & 0xF) : LegacyLength(code);
            if (len < 0)
                return Fail("unknown opcode " + std::to_string(code));
            if (major_ < 2 && tok & kPredicatedBit)
                return Fail("predication needs version 2.x");
            // vs_1_1 has implicit lengths but its relative sources carry no extra token, so
            // the table above is exact for it.
            if (static_cast<std::size_t>(len) > n_ - pos_ - 1)
                return Fail("instruction runs past the end");
            const std::uint32_t* args = t_ + pos_ + 1;
            // Instruction gets exactly the operand tokens of this one instruction and cannot read
            // into the next, even when the operands are malformed.
            if (!Instruction(tok, code, args, static_cast<std::size_t>(len)))
                return false;
            pos_ += 1 + static_cast<std::size_t>(len);
        }
        // Validation looks at the program as a whole, so its message must not be tied to the last
        // token read.
        at_ = 0;
        std::string v = Validate(*p_);
        if (!v.empty())
            return Fail(v);
        return true;
    }

private:
    // Stores the message and returns false, so callers can write `return Fail(...)`. When at_ is
    // set, the message is prefixed with the index of the instruction token, for example "token 5:
    // bad predicate". Index 0 means no position, which is why errors about the version token carry
    // none.
    bool Fail(const std::string& m)
    {
        *error_ = m;
        if (at_)
            *error_ = "token " + std::to_string(at_) + ": " + m;
        return false;
    }

    // Decodes the two operands of a dcl: an info token with usage or texture type, and the
    // register declared. Samplers go to their own list, and everything else becomes a Declaration
    // with an IR register index.
    bool Decl(const std::uint32_t* a, std::size_t n)
    {
        if (n != 2)
            return Fail("dcl takes 2 tokens");
        std::uint32_t info = a[0], reg = a[1];
        std::uint32_t type = RegType(reg), num = RegNumber(reg);
        std::uint8_t mask = static_cast<std::uint8_t>((reg >> 16) & 0xF);
        bool vs = p_->stage == Stage::Vertex;
        if (type == kRegSampler) {
            // The type field is 2 for 2D, 3 for cube and 4 for volume. Other values fall into
            // Texture2D in the selection but are refused before anything is stored.
            std::uint32_t tt = (info >> 27) & 0xF;
            TextureType t = tt == 3 ? TextureType::Cube : tt == 4 ? TextureType::Volume : TextureType::Texture2D;
            if (tt < 2 || tt > 4)
                return Fail("bad sampler type");
            p_->samplers.push_back({static_cast<std::uint16_t>(num), t});
            return true;
        }
        // Nothing is recorded for these; Writer declares them again when it finds an instruction
        // that reads them.
        if (type == kRegMisc)
            return true;  // vPos and vFace need no semantic
        Declaration d;
        // An empty write mask is taken as all four components.
        d.mask = mask ? mask : kMaskXYZW;
        d.centroid = (reg & kCentroid) != 0;
        d.semantic.usage = static_cast<Usage>(info & 0x1F);
        d.semantic.index = static_cast<std::uint8_t>((info >> 16) & 0xF);
        // The usage was cast from five raw bits, so it may lie beyond the last enumerator until
        // this test has passed.
        if (static_cast<std::uint32_t>(d.semantic.usage) > static_cast<std::uint32_t>(Usage::Sample))
            return Fail("bad declaration usage");
        if (type == kRegInput) {
            d.file = RegisterFile::Input;
            d.index = static_cast<std::uint16_t>(num);
            // Pixel models before 3 give v# and t# a meaning by register number, so the usage in
            // the info token is replaced by one made from that number.
            if (!vs && major_ < 3) {
                d.semantic = {Usage::Color, static_cast<std::uint8_t>(num)};
                d.index = static_cast<std::uint16_t>(kInColor0 + num);
                if (num > 1)
                    return Fail("bad colour input");
            }
        } else if (type == kRegAddr && !vs && major_ < 3) {
            if (num > 7)
                return Fail("bad texture coordinate input");
            d.file = RegisterFile::Input;
            // Texture coordinates follow the two colours: t3 becomes input 5 with semantic
            // TexCoord 3.
            d.index = static_cast<std::uint16_t>(kInTex0 + num);
            d.semantic = {Usage::TexCoord, static_cast<std::uint8_t>(num)};
        } else if (type == kRegOutput && vs && major_ >= 3) {
            d.file = RegisterFile::Output;
            d.index = static_cast<std::uint16_t>(num);
        } else {
            return Fail("declaration of an unexpected register");
        }
        p_->declarations.push_back(d);
        return true;
    }

    // The IR register of a bytecode register, declaring the older models' implicit ones.
    bool MapRegister(std::uint32_t type, std::uint32_t num, bool isDest, RegisterFile* file, std::uint16_t* index)
    {
        // The number carries over unchanged by default. Single-instance registers overwrite it
        // with 0 below, and the registers of older models with their fixed IR index.
        bool vs = p_->stage == Stage::Vertex;
        *index = static_cast<std::uint16_t>(num);
        // Only type and number are judged here, and only where the stage or version decides what a
        // register means. Register types without a case, such as the further constant banks, end
        // in the failure at the bottom.
        switch (type) {
        case kRegTemp: *file = RegisterFile::Temp; return true;
        case kRegInput:
            *file = RegisterFile::Input;
            // Must stay in step with Decl, which assigns the same index when the register is
            // declared.
            if (!vs && major_ < 3)
                *index = static_cast<std::uint16_t>(kInColor0 + num);
            return true;
        case kRegConst: *file = RegisterFile::Const; return true;
        // The same type code is the address register in vertex shaders and t# in pixel shaders
        // before 3.
        case kRegAddr:
            if (vs) {
                *file = RegisterFile::Address;
                *index = 0;
            } else {
                if (major_ >= 3)
                    return Fail("t# registers do not exist in ps_3_0");
                *file = RegisterFile::Input;
                *index = static_cast<std::uint16_t>(kInTex0 + num);
            }
            return true;
        case kRegRastOut:
            if (!vs || major_ >= 3 || num > 2)
                return Fail("bad rasterizer output register");
            // Register 0 is position, 1 fog and 2 point size; semantic and IR index are picked by
            // the same number and must stay paired.
            return ImplicitOutput(num == 0   ? Semantic{Usage::Position, 0}
                                  : num == 1 ? Semantic{Usage::Fog, 0}
                                             : Semantic{Usage::PointSize, 0},
                                  num == 0 ? kOutPos : num == 1 ? kOutFog : kOutPts, file, index);
        case kRegAttrOut:
            if (!vs || major_ >= 3 || num > 1)
                return Fail("bad colour output register");
            // Colours take IR outputs 3 and 4, so oD1 becomes output 4.
            return ImplicitOutput({Usage::Color, static_cast<std::uint8_t>(num)},
                                  static_cast<std::uint16_t>(kOutColor0 + num), file, index);
        case kRegOutput:
            if (!vs)
                return Fail("bad output register");
            // From version 3 on, outputs are general and declared by the stream itself, so no
            // semantic is made up here.
            if (major_ >= 3) {
                *file = RegisterFile::Output;
                return true;
            }
            if (num > 7)
                return Fail("bad texture coordinate output");
            // Texture coordinates start after the colours: oT2 becomes output 5 + 2 = 7.
            return ImplicitOutput({Usage::TexCoord, static_cast<std::uint8_t>(num)},
                                  static_cast<std::uint16_t>(kOutTex0 + num), file, index);
        case kRegConstInt: *file = RegisterFile::ConstInt; return true;
        case kRegColorOut: *file = RegisterFile::Output; return true;
        case kRegDepthOut: *file = RegisterFile::DepthOut; *index = 0; return true;
        case kRegSampler: *file = RegisterFile::Sampler; return true;
        case kRegConstBool: *file = RegisterFile::ConstBool; return true;
        case kRegLoop: *file = RegisterFile::LoopCounter; *index = 0; return true;
        // Number 0 is the pixel position and 1 the face; each gets a register file of its own, so
        // the index is no longer needed.
        case kRegMisc:
            if (num > 1)
                return Fail("bad misc register");
            *file = num == 0 ? RegisterFile::Position : RegisterFile::Face;
            *index = 0;
            return true;
        case kRegLabel: *file = RegisterFile::Label; return true;
        case kRegPredicate: *file = RegisterFile::Predicate; *index = 0; return true;
        default: break;
        }
        (void)isDest;
        return Fail("unsupported register type " + std::to_string(type));
    }

    // Older vertex streams never declare their outputs, so the declaration is made at the first
    // mention of the register. Later mentions find it and add nothing, which keeps one declaration
    // per output however often it is written.
    bool ImplicitOutput(Semantic s, std::uint16_t irIndex, RegisterFile* file, std::uint16_t* index)
    {
        *file = RegisterFile::Output;
        *index = irIndex;
        if (!p_->FindDeclaration(RegisterFile::Output, irIndex))
            p_->declarations.push_back({RegisterFile::Output, irIndex, s, kMaskXYZW, false});
        return true;
    }

    // Decodes a destination whose token has already been consumed. `a` is taken by reference
    // because a relative destination uses one more token, and the caller must continue behind it.
    bool Dest(std::uint32_t tok, const std::uint32_t*& a, const std::uint32_t* end, Destination* d)
    {
        if (tok & kRelativeBit) {
            if (major_ < 3)
                return Fail("relative destinations need version 3");
            if (a >= end)
                return Fail("missing relative address token");
            std::uint32_t rel = *a++;
            if (RegType(rel) != kRegLoop)
                return Fail("outputs are addressed by aL only");
            d->relative = true;
            d->relFile = RegisterFile::LoopCounter;
        }
        if (!MapRegister(RegType(tok), RegNumber(tok), true, &d->file, &d->index))
            return false;
        d->mask = static_cast<std::uint8_t>((tok >> 16) & 0xF);
        // Only the saturate bit is kept; the other bits of the field have no effect on the result.
        std::uint32_t mod = (tok >> 20) & 0xF;
        d->saturate = (mod & 1) != 0;
        if ((tok >> 24) & 0xF)
            return Fail("result shift is a ps_1_x feature");
        return true;
    }

    // Decodes a source operand, again moving `a` past an address token if there is one.
    // `predicate` says that the operand is a condition, the one place where the "not" modifier is
    // legal.
    bool Src(std::uint32_t tok, const std::uint32_t*& a, const std::uint32_t* end, Source* s, bool predicate = false)
    {
        if (!MapRegister(RegType(tok), RegNumber(tok), false, &s->file, &s->index))
            return false;
        // Four two-bit selectors, x in the lowest bits; the identity order xyzw is 0xE4.
        s->swizzle = static_cast<std::uint8_t>((tok >> 16) & 0xFF);
        std::uint32_t mod = (tok >> 24) & 0xF;
        switch (mod) {
        case 0: s->modifier = SourceModifier::None; break;
        case kModNegate: s->modifier = SourceModifier::Negate; break;
        case kModAbs: s->modifier = SourceModifier::Abs; break;
        case kModAbsNegate: s->modifier = SourceModifier::AbsNegate; break;
        case kModNot:
            if (!predicate)
                return Fail("the not modifier applies to predicates only");
            s->modifier = SourceModifier::Negate;
            break;
        default: return Fail("source modifier " + std::to_string(mod) + " is a ps_1_x feature");
        }
        if (tok & kRelativeBit) {
            s->relative = true;
            // vs_1_1 has just a0.x to index with and spends no token on it. Reading one here would
            // swallow the next operand.
            if (major_ < 2) {
                s->relFile = RegisterFile::Address;
                s->relComponent = 0;
            } else {
                if (a >= end)
                    return Fail("missing relative address token");
                std::uint32_t rel = *a++;
                std::uint32_t rt = RegType(rel);
                if (rt == kRegLoop)
                    s->relFile = RegisterFile::LoopCounter;
                else if (rt == kRegAddr && p_->stage == Stage::Vertex)
                    s->relFile = RegisterFile::Address;
                else
                    return Fail("bad relative address register");
                // The address token holds a full swizzle, but a single component indexes, so the
                // lowest selector is enough. WriteSource repeats the component in all four.
                s->relComponent = static_cast<std::uint8_t>((rel >> 16) & 3);
            }
        }
        return true;
    }

    // Decodes one instruction from its n operand tokens. Declarations and definitions go to their
    // own lists and return early; the rest is read in stream order as destination, predicate, then
    // sources, and appended to the code.
    bool Instruction(std::uint32_t tok, std::uint32_t code, const std::uint32_t* a, std::size_t n)
    {
        const std::uint32_t* end = a + n;
        if (code == kDcl)
            return Decl(a, n);
        if (code == kDef || code == kDefI) {
            if (n != 5)
                return Fail("def takes 5 tokens");
            std::uint16_t idx = static_cast<std::uint16_t>(RegNumber(a[0]));
            if (code == kDef) {
                if (RegType(a[0]) != kRegConst)
                    return Fail("def of a non-constant register");
                FloatDefinition d{idx, {}};
                // The 16 bytes are copied as they are, so the bit pattern of every constant, NaN
                // included, survives a round trip.
                std::memcpy(d.value.data(), a + 1, 16);
                p_->floatDefinitions.push_back(d);
            } else {
                if (RegType(a[0]) != kRegConstInt)
                    return Fail("defi of a non-integer register");
                IntDefinition d{idx, {}};
                std::memcpy(d.value.data(), a + 1, 16);
                p_->intDefinitions.push_back(d);
            }
            return true;
        }
        if (code == kDefB) {
            if (n != 2 || RegType(a[0]) != kRegConstBool)
                return Fail("bad defb");
            p_->boolDefinitions.push_back({static_cast<std::uint16_t>(RegNumber(a[0])), a[1] != 0});
            return true;
        }
        shader::Instruction in;
        std::uint32_t control = (tok >> 16) & 0xFF;
        // Control is passed on for texture loads only, since other opcodes use the field for
        // something else or not at all.
        if (!OpOf(code, code == kTex ? control : 0, &in.op)) {
            if (code == kTex)
                return Fail("bad texld control");
            return Fail("unsupported opcode " + std::to_string(code));
        }
        if (in.op == Op::IfC || in.op == Op::BreakC || in.op == Op::SetP) {
            // The cast comes before the test, but the instruction is stored only if control was 1
            // to 6. The other opcodes leave compare at its default.
            in.compare = static_cast<Compare>(control & 7);
            if (control == 0 || control > 6)
                return Fail("bad comparison");
        }
        const OpInfo& info = Info(in.op);
        if (info.hasDestination) {
            if (a >= end)
                return Fail("missing destination");
            // The destination token comes first, followed by its address token if it is relative.
            std::uint32_t dt = *a++;
            if (!Dest(dt, a, end, &in.dst))
                return false;
            // vs_1_1 loads the address register with mov.
            if (in.op == Op::Mov && in.dst.file == RegisterFile::Address)
                in.op = Op::Mova;
        }
        // The predicate stands between destination and sources. It is read as an ordinary source,
        // then flattened into a negate flag and a swizzle, so it takes no slot in src.
        if (tok & kPredicatedBit) {
            if (a >= end)
                return Fail("missing predicate");
            Source ps;
            std::uint32_t pt = *a++;
            if (!Src(pt, a, end, &ps, true) || ps.file != RegisterFile::Predicate)
                return Fail("bad predicate");
            in.predicated = true;
            in.predicateNegate = ps.modifier == SourceModifier::Negate;
            in.predicateSwizzle = ps.swizzle;
        }
        int i = 0;
        // Counts operands, not tokens, since a relative source takes two. In version 2, add r0,
        // c[a0.x + 4], r1 has four tokens: the destination, c4, its address token and r1, which
        // gives i = 2. The limit keeps i inside src.
        while (a < end) {
            if (i >= 4)
                return Fail("too many sources");
            std::uint32_t st = *a++;
            bool pred = in.op == Op::If || in.op == Op::BreakP || in.op == Op::CallNz;
            if (!Src(st, a, end, &in.src[i], pred))
                return false;
            ++i;
        }
        int want = info.sources;
        // Older encodings of sgn and sincos have two further operands after the value. They are
        // kept in src[1] and src[2], from where WriteInstruction emits them again.
        bool extraScratch = (in.op == Op::Sgn || in.op == Op::SinCos) && i == 3;
        if (i != want && !extraScratch)
            return Fail(std::string(info.name) + " takes " + std::to_string(want) + " sources");
        p_->code.push_back(in);
        return true;
    }

    const std::uint32_t* t_;
    std::size_t n_;
    Program* p_;
    std::string* error_;
    // Index of the next token to decode; Run alone moves it, by whole instructions.
    std::size_t pos_ = 0;
    // Index of the instruction being decoded, used by Fail; 0 stands for none.
    std::size_t at_ = 0;
    int major_ = 0;
};

// ---------------------------------------------------------------------------------------

class Writer {
public:
    // Holds references to the program and the output vector, so both must outlive the Writer.
    Writer(const Program& p, std::vector<std::uint32_t>* out, std::string* e) : p_(p), out_(*out), error_(e) {}

    // Emits the version token, declarations, samplers, constants, code and end token, in that
    // order. The output is cleared only after validation and the version check, so a failure there
    // leaves the caller's vector untouched, while a later one leaves a partial stream in it.
    bool Run()
    {
        std::string v = Validate(p_);
        if (!v.empty())
            return Fail(v);
        bool vs = p_.stage == Stage::Vertex;
        // Major and minor are packed as in the version token: 2 and 1 give 2 * 256 + 1 = 0x201,
        // which is then OR-ed in directly.
        int ver = p_.majorVersion * 256 + p_.minorVersion;
        bool ok = vs ? (ver == 0x101 || ver == 0x200 || ver == 0x201 || ver == 0x300)
                     : (ver == 0x200 || ver == 0x201 || ver == 0x300);
        if (!ok)
            return Fail("cannot write this shader version");
        major_ = p_.majorVersion;
        out_.clear();
        out_.push_back((vs ? 0xFFFE0000u : 0xFFFF0000u) | static_cast<std::uint32_t>(ver));
        for (const Declaration& d : p_.declarations)
            if (!WriteDecl(d))
                return false;
        // The program has no declarations for position and face, because Reader drops them, so
        // their use is found by scanning the sources. The masks declare xy for the position and x
        // for the face.
        if (!vs && major_ >= 3) {
            bool usesPos = false, usesFace = false;
            for (const Instruction& in : p_.code)
                for (const Source& s : in.src) {
                    usesPos |= s.file == RegisterFile::Position;
                    usesFace |= s.file == RegisterFile::Face;
                }
            if (usesPos)
                Emit(kDcl, {0x80000000u, RegToken(kRegMisc, 0) | (3u << 16)});
            if (usesFace)
                Emit(kDcl, {0x80000000u, RegToken(kRegMisc, 1) | (1u << 16)});
        }
        for (const SamplerDeclaration& s : p_.samplers) {
            // Mirrors the type field in Decl: a cube sampler has 3 << 27, so its info token is
            // 0x98000000.
            std::uint32_t tt = s.type == TextureType::Cube ? 3 : s.type == TextureType::Volume ? 4 : 2;
            Emit(kDcl, {0x80000000u | (tt << 27), RegToken(kRegSampler, s.index) | (0xFu << 16)});
        }
        for (const FloatDefinition& d : p_.floatDefinitions) {
            std::uint32_t v4[4];
            // Copied as raw bits, like in Reader, so no float conversion can alter a constant.
            std::memcpy(v4, d.value.data(), 16);
            Emit(kDef, {RegToken(kRegConst, d.index) | (0xFu << 16), v4[0], v4[1], v4[2], v4[3]});
        }
        for (const IntDefinition& d : p_.intDefinitions) {
            std::uint32_t v4[4];
            std::memcpy(v4, d.value.data(), 16);
            Emit(kDefI, {RegToken(kRegConstInt, d.index) | (0xFu << 16), v4[0], v4[1], v4[2], v4[3]});
        }
        for (const BoolDefinition& d : p_.boolDefinitions)
            Emit(kDefB, {RegToken(kRegConstBool, d.index) | (0xFu << 16), d.value ? 1u : 0u});
        for (const Instruction& in : p_.code)
            if (!WriteInstruction(in))
                return false;
        out_.push_back(kEndToken);
        return true;
    }

private:
    bool Fail(const std::string& m)
    {
        *error_ = m;
        return false;
    }

    void Emit(std::uint32_t code, std::initializer_list<std::uint32_t> args, std::uint32_t extra = 0)
    {
        // The length counts the tokens after this one. A def has five, so in version 2 its token
        // is 0x05000051; version 1 leaves the field at 0.
        std::uint32_t len = major_ >= 2 ? static_cast<std::uint32_t>(args.size()) << 24 : 0;
        out_.push_back(code | len | extra);
        out_.insert(out_.end(), args.begin(), args.end());
    }

    // Writes one input or output declaration in the form the target version has, and nothing at
    // all for outputs that its registers already imply.
    bool WriteDecl(const Declaration& d)
    {
        bool vs = p_.stage == Stage::Vertex;
        std::uint32_t mask = static_cast<std::uint32_t>(d.mask) << 16;
        std::uint32_t info = 0x80000000u | static_cast<std::uint32_t>(d.semantic.usage) |
                             (static_cast<std::uint32_t>(d.semantic.index) << 16);
        std::uint32_t centroid = d.centroid ? kCentroid : 0;
        if (d.file == RegisterFile::Input) {
            if (!vs && major_ < 3) {
                // The register alone carries the meaning here, so the info token is left without a
                // usage.
                std::uint32_t reg;
                if (!OldPixelInput(d.index, &reg))
                    return false;
                Emit(kDcl, {0x80000000u, reg | mask | centroid});
            } else {
                Emit(kDcl, {info, RegToken(kRegInput, d.index) | mask | centroid});
            }
            return true;
        }
        if (vs && major_ >= 3)
            Emit(kDcl, {info, RegToken(kRegOutput, d.index) | mask});
        // Older vertex models have fixed output registers and declare none.
        return true;
    }

    // Finds the v# or t# register for an IR input. The declared semantic decides, not the index,
    // so a program that numbers its inputs differently still lands on the right register: an input
    // declared TexCoord 3 becomes t3. Anything but two colours and eight coordinates has no
    // register and fails.
    bool OldPixelInput(std::uint16_t index, std::uint32_t* reg)
    {
        const Declaration* d = p_.FindDeclaration(RegisterFile::Input, index);
        if (!d)
            return Fail("undeclared input");
        if (d->semantic.usage == Usage::Color && d->semantic.index < 2)
            *reg = RegToken(kRegInput, d->semantic.index);
        else if (d->semantic.usage == Usage::TexCoord && d->semantic.index < 8)
            *reg = RegToken(kRegAddr, d->semantic.index);
        else
            return Fail(std::string("ps_2_0 has no input for ") + UsageName(d->semantic.usage) +
                        std::to_string(d->semantic.index));
        return true;
    }

    // Counterpart of ImplicitOutput: picks the fixed output register from the declared semantic,
    // whatever the IR index is. Outputs need a declaration for this, and semantics without a fixed
    // register fail.
    bool OldVertexOutput(std::uint16_t index, std::uint32_t* reg)
    {
        const Declaration* d = p_.FindDeclaration(RegisterFile::Output, index);
        if (!d)
            return Fail("undeclared output");
        Semantic s = d->semantic;
        if (s.usage == Usage::Position && s.index == 0)
            *reg = RegToken(kRegRastOut, 0);
        else if (s.usage == Usage::Fog && s.index == 0)
            *reg = RegToken(kRegRastOut, 1);
        else if (s.usage == Usage::PointSize && s.index == 0)
            *reg = RegToken(kRegRastOut, 2);
        else if (s.usage == Usage::Color && s.index < 2)
            *reg = RegToken(kRegAttrOut, s.index);
        else if (s.usage == Usage::TexCoord && s.index < 8)
            *reg = RegToken(kRegOutput, s.index);
        else
            return Fail(std::string("version 2 vertex programs have no output for ") + UsageName(s.usage) +
                        std::to_string(s.index));
        return true;
    }

    // Inverse of MapRegister: gives the bare token of an IR register, without mask, swizzle or
    // modifier, which the callers OR in. Register files with a single register ignore the index
    // and write 0.
    bool Register(RegisterFile f, std::uint16_t index, std::uint32_t* reg)
    {
        bool vs = p_.stage == Stage::Vertex;
        switch (f) {
        case RegisterFile::Temp: *reg = RegToken(kRegTemp, index); return true;
        case RegisterFile::Input:
            if (!vs && major_ < 3)
                return OldPixelInput(index, reg);
            *reg = RegToken(kRegInput, index);
            return true;
        case RegisterFile::Const: *reg = RegToken(kRegConst, index); return true;
        case RegisterFile::ConstInt: *reg = RegToken(kRegConstInt, index); return true;
        case RegisterFile::ConstBool: *reg = RegToken(kRegConstBool, index); return true;
        case RegisterFile::Sampler: *reg = RegToken(kRegSampler, index); return true;
        case RegisterFile::Output:
            if (!vs) {
                *reg = RegToken(kRegColorOut, index);
                return true;
            }
            if (major_ < 3)
                return OldVertexOutput(index, reg);
            *reg = RegToken(kRegOutput, index);
            return true;
        case RegisterFile::DepthOut: *reg = RegToken(kRegDepthOut, 0); return true;
        case RegisterFile::Address: *reg = RegToken(kRegAddr, 0); return true;
        case RegisterFile::LoopCounter: *reg = RegToken(kRegLoop, 0); return true;
        case RegisterFile::Predicate: *reg = RegToken(kRegPredicate, 0); return true;
        case RegisterFile::Position: *reg = RegToken(kRegMisc, 0); return true;
        case RegisterFile::Face: *reg = RegToken(kRegMisc, 1); return true;
        case RegisterFile::Label: *reg = RegToken(kRegLabel, index); return true;
        }
        return Fail("bad register");
    }

    // Appends one operand as one or two tokens, in the layout that Src reads. `predicate` chooses
    // whether Negate is written as "not" or as an arithmetic minus.
    bool WriteSource(const Source& s, std::vector<std::uint32_t>* args, bool predicate = false)
    {
        std::uint32_t reg;
        if (!Register(s.file, s.index, &reg))
            return false;
        std::uint32_t mod = 0;
        switch (s.modifier) {
        case SourceModifier::None: mod = 0; break;
        case SourceModifier::Negate: mod = predicate ? kModNot : kModNegate; break;
        case SourceModifier::Abs: mod = kModAbs; break;
        case SourceModifier::AbsNegate: mod = kModAbsNegate; break;
        }
        reg |= static_cast<std::uint32_t>(s.swizzle) << 16 | mod << 24;
        if (s.relative) {
            reg |= kRelativeBit;
            args->push_back(reg);
            // The relative bit alone means a0.x in vs_1_1, so no address token follows and any
            // other address register cannot be expressed.
            if (major_ < 2) {
                if (s.relFile != RegisterFile::Address || s.relComponent != 0)
                    return Fail("vs_1_1 addresses relative to a0.x only");
                return true;
            }
            std::uint32_t rel = s.relFile == RegisterFile::LoopCounter ? RegToken(kRegLoop, 0) : RegToken(kRegAddr, 0);
            // Multiplying by 0x55 copies the two-bit component into all four selectors: z, which
            // is 2, becomes 0xAA.
            rel |= static_cast<std::uint32_t>(s.relComponent * 0x55) << 16;
            args->push_back(rel);
            return true;
        }
        args->push_back(reg);
        return true;
    }

    bool WriteInstruction(const Instruction& in)
    {
        const OpInfo& info = Info(in.op);
        // Operands are collected first, because the instruction token in front of them must state
        // how many there are.
        std::vector<std::uint32_t> args;
        std::uint32_t control = 0;
        // The control field tells the texture loads apart or holds the comparison; the reader
        // decodes both from the same eight bits.
        if (in.op == Op::TexLdp)
            control = 1;
        else if (in.op == Op::TexLdb)
            control = 2;
        else if (in.op == Op::IfC || in.op == Op::BreakC || in.op == Op::SetP)
            control = static_cast<std::uint32_t>(in.compare);
        // The range test depends on the order of the Op enumerators, so an Op inserted after TexLd
        // counts as version 2 or later. Mova is exempt because it is written as mov below.
        if (major_ < 2 && (in.predicated || (in.op >= Op::TexLd && in.op != Op::Mova) || in.op == Op::Sgn || in.op == Op::Nrm ||
                           in.op == Op::SinCos || in.op == Op::Pow || in.op == Op::Crs || in.op == Op::Abs ||
                           in.op == Op::Lrp || in.op == Op::Cmp || in.op == Op::Cnd || in.op == Op::Dp2Add)) {
            return Fail(std::string(info.name) + " needs version 2 or later");
        }
        if (info.hasDestination) {
            std::uint32_t reg;
            if (!Register(in.dst.file, in.dst.index, &reg))
                return false;
            reg |= static_cast<std::uint32_t>(in.dst.mask) << 16;
            if (in.dst.saturate)
                reg |= kSaturate;
            if (in.dst.relative) {
                if (major_ < 3)
                    return Fail("relative destinations need version 3");
                args.push_back(reg | kRelativeBit);
                args.push_back(RegToken(kRegLoop, 0));
            } else {
                args.push_back(reg);
            }
        }
        // Rebuilt as an ordinary source so that WriteSource can encode it; it has to go between
        // destination and sources, where the reader expects it.
        if (in.predicated) {
            Source p{RegisterFile::Predicate, 0, in.predicateSwizzle,
                     in.predicateNegate ? SourceModifier::Negate : SourceModifier::None};
            if (!WriteSource(p, &args, true))
                return false;
        }
        bool pred = in.op == Op::If || in.op == Op::BreakP || in.op == Op::CallNz;
        for (int i = 0; i < info.sources; ++i)
            if (!WriteSource(in.src[i], &args, pred))
                return false;
        // Only the regular sources were written above. These two come on top, and the reader
        // accepts them as a total of three.
        if (in.op == Op::Sgn || (in.op == Op::SinCos && major_ < 3)) {
            // The older forms carry two scratch operands.
            for (int i = 1; i <= 2; ++i) {
                Source s = in.src[i];
                if (in.op == Op::Sgn && (in.src[1] == Source{} || s.file != RegisterFile::Temp)) {
                    // Scratch temporaries the program does not use.
                    int scratch = FirstUnusedTemp() + i - 1;
                    if (scratch >= LimitsOf(p_.stage).temps)
                        return Fail("no temporaries left for the scratch operands of sgn");
                    s = Source{RegisterFile::Temp, static_cast<std::uint16_t>(scratch)};
                } else if (in.op == Op::SinCos && s.file != RegisterFile::Const) {
                    return Fail("sincos of version 2 needs its two constant operands");
                }
                if (!WriteSource(s, &args))
                    return false;
            }
        }
        // The reverse of the reader's step that turns a mov to the address register into Mova.
        std::uint32_t code = in.op == Op::Mova && major_ < 2 ? kMov : CodeOf(in.op);
        std::uint32_t len = major_ >= 2 ? static_cast<std::uint32_t>(args.size()) << 24 : 0;
        // Assembled as in Emit, plus control and predication. A projected texture load with three
        // operand tokens comes out as 0x03010042.
        out_.push_back(code | len | (control << 16) | (in.predicated ? kPredicatedBit : 0));
        out_.insert(out_.end(), args.begin(), args.end());
        return true;
    }

    // Returns one more than the highest temporary named as a destination or regular source, or 0
    // if there is none. Gaps below it are not looked for. The test on hasDestination and the
    // source count keeps unused operand slots, which may hold default values, from counting.
    int FirstUnusedTemp() const
    {
        int next = 0;
        for (const Instruction& in : p_.code) {
            if (in.dst.file == RegisterFile::Temp && Info(in.op).hasDestination)
                next = std::max(next, in.dst.index + 1);
            for (int i = 0; i < 4; ++i)
                if (in.src[i].file == RegisterFile::Temp && (i < Info(in.op).sources))
                    next = std::max(next, in.src[i].index + 1);
        }
        return next;
    }

    const Program& p_;
    std::vector<std::uint32_t>& out_;
    std::string* error_;
    int major_ = 3;
};

}  // namespace

// Decodes at most maxTokens tokens into *program, which is reset first unless `tokens` is null.
// `error` may be null; `program` may not.
bool ReadBytecode(const std::uint32_t* tokens, std::size_t maxTokens, Program* program, std::string* error)
{
    std::string scratch;
    if (!tokens) {
        if (error)
            *error = "no bytecode";
        return false;
    }
    return Reader(tokens, maxTokens, program, error ? error : &scratch).Run();
}

// Returns the length in tokens, with the version and end tokens included, or 0 if the start is no
// version token, a version 1 opcode has no known length, or no end token lies within maxTokens. A
// bare version token followed by the end token gives 2. Contents are skipped unchecked.
std::size_t BytecodeLength(const std::uint32_t* tokens, std::size_t maxTokens)
{
    if (!tokens || maxTokens == 0)
        return 0;
    std::uint32_t kind = tokens[0] >> 16;
    if (kind != 0xFFFE && kind != 0xFFFF)
        return 0;
    int major = static_cast<int>((tokens[0] >> 8) & 0xFF);
    std::size_t pos = 1;
    while (pos < maxTokens) {
        std::uint32_t tok = tokens[pos];
        if (tok == kEndToken)
            return pos + 1;
        std::uint32_t code = tok & 0xFFFF;
        std::size_t len;
        if (code == kComment)
            len = (tok >> 16) & 0x7FFF;
        else if (major >= 2)
            len = (tok >> 24) & 0xF;
        else {
            int l = LegacyLength(code);
            if (l < 0)
                return 0;
            len = static_cast<std::size_t>(l);
        }
        // A length that leads past maxTokens ends the loop, and no token beyond the limit is read.
        pos += 1 + len;
    }
    return 0;
}

// Replaces the contents of *tokens with the encoded program. On failure it returns false and the
// vector must not be used, as it may be old or incomplete. `error` may be null.
bool WriteBytecode(const Program& program, std::vector<std::uint32_t>* tokens, std::string* error)
{
    std::string scratch;
    return Writer(program, tokens, error ? error : &scratch).Run();
}

}  // namespace shader
