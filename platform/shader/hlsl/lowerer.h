// The lowering of one entry point, shared by the files that implement it by concern:
// lowering.cpp (profiles, registers, instructions and the whole run), lowering_io.cpp
// (the entry point's inputs and outputs), lowering_uniforms.cpp (statics, parameters and
// samplers), lowering_statements.cpp (inlined functions, statements and loops),
// lowering_expressions.cpp and lowering_intrinsics.cpp. Only those files include it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "shader/hlsl/checker.h"
#include "shader/hlsl/fold.h"
#include "shader/hlsl/intrinsics.h"
#include "shader/hlsl/lowering.h"

namespace hlsl {

using shader::Op;
using shader::RegisterFile;

constexpr std::uint16_t kImmediateBase = 0x8000;  // placeholder registers, renumbered at the end
constexpr int kMaxInlineDepth = 32;
constexpr int kMaxUnroll = 256;
constexpr size_t kMaxInstructions = 32768;
constexpr std::uint16_t kMaxVirtualRegisters = 30000;

// One scalar component of a value: a register component, maybe negated. `poison` marks
// components that may not be read (a pixel shader's POSITION input).
struct Comp {
    RegisterFile file = RegisterFile::Temp;
    std::uint16_t index = 0;
    std::uint8_t c = 0;
    bool neg = false;
    bool poison = false;
};
using Value = std::vector<Comp>;

inline bool SameRegister(const Comp& a, const Comp& b) { return a.file == b.file && a.index == b.index; }

struct Usage {
    shader::Usage usage;
    int index;
    enum Special { None, Position, Face, PsPosition, Depth } special = None;
};

inline bool ContainsKind(const Stmt& s, StmtKind k, bool intoLoops)
{
    if (s.kind == k) return true;
    bool loop = s.kind == StmtKind::For || s.kind == StmtKind::While || s.kind == StmtKind::DoWhile;
    if (loop && !intoLoops) return false;
    for (const auto& b : s.body)
        if (ContainsKind(*b, k, intoLoops)) return true;
    return false;
}

// Does any expression under `s` write `v`?
inline bool ExprWrites(const Expr& e, const VarDecl* v)
{
    auto root = [](const Expr* x) {
        while (x->kind == ExprKind::Member || x->kind == ExprKind::Index) x = x->args[0].get();
        return x->kind == ExprKind::Name ? x->variable : nullptr;
    };
    if ((e.kind == ExprKind::Assign || ((e.kind == ExprKind::Unary || e.kind == ExprKind::Postfix) &&
                                        (e.text == "++" || e.text == "--"))) &&
        root(e.args[0].get()) == v)
        return true;
    if (e.kind == ExprKind::Call && e.function) {
        for (size_t i = 0; i < e.args.size() && i < e.function->params.size(); ++i)
            if (e.function->params[i]->direction != ParamDirection::In && root(e.args[i].get()) == v) return true;
    }
    if (e.kind == ExprKind::Call && e.intrinsic >= 0)
        for (size_t i = 0; i < e.args.size(); ++i)
            if (IntrinsicWritesArgument(static_cast<Intrinsic>(e.intrinsic), i) && root(e.args[i].get()) == v) return true;
    for (const auto& a : e.args)
        if (ExprWrites(*a, v)) return true;
    return false;
}

inline bool StmtWrites(const Stmt& s, const VarDecl* v)
{
    if (s.expression && ExprWrites(*s.expression, v)) return true;
    if (s.condition && ExprWrites(*s.condition, v)) return true;
    if (s.init && StmtWrites(*s.init, v)) return true;
    for (const auto& d : s.vars)
        if (d->initializer && ExprWrites(*d->initializer, v)) return true;
    for (const auto& b : s.body)
        if (StmtWrites(*b, v)) return true;
    return false;
}

inline const Expr* StripCasts(const Expr* e)
{
    while (e->kind == ExprKind::Cast) e = e->args[0].get();
    return e;
}

class Lowering {
public:
    Lowering(const Module& m, const Profile& p, Diagnostics& d, SourceLocation at);
    bool Run(const FunctionDecl& entry, const std::vector<const Expr*>& arguments, CompiledShader* out);

private:
    bool failed() const { return failed_; }
    void Error(SourceLocation at, int c, const std::string& message);

    // ---- registers

    Comp Imm(double value);
    Value Imms(double v, size_t n) { return Value(n, Imm(v)); }

    std::optional<double> ConstantOf(const Comp& c) const;
    bool AllConstant(const Value& v) const;

    // Registers are virtual until AllocateRegisters() maps them onto the 32 real ones.
    std::uint16_t NewRegister();
    // A register for the current statement.
    std::uint16_t NewTemp();
    // Ends a statement: its temporaries may no longer be written through (Retarget).
    void ReleaseScratch() { scratch_.back().clear(); }
    // Registers for a variable of type `t`: each scalar, vector, matrix row, struct
    // member and array element starts its own register.
    Value AllocVariable(const Type& t);
    static void AllocLayout(const Type& t, std::vector<std::pair<int, int>>* out);

    // ---- instructions

    shader::Instruction& Emit(Op op);

    // A source reading comps[offset .. offset+n) (n <= 4; a shorter source repeats its
    // last component), gathering into a temporary when they live in several registers.
    shader::Source SourceOf(const Value& v, size_t offset, int n);
    static Value Neg(Value v);
    static Value Slice(const Value& v, size_t offset, size_t n);
    static Comp At(const Value& v, size_t i) { return v.size() == 1 ? v[0] : v[i]; }

    // Folds an operation whose operands are all literals.
    std::optional<Value> FoldOp(Op op, const std::vector<const Value*>& srcs, size_t n);

    // dst = op(srcs) componentwise over n components (sources of size 1 are broadcast).
    Value OpN(Op op, std::vector<const Value*> srcs, size_t n, bool saturate = false);
    size_t Width(std::initializer_list<const Value*> vs);
    Value Op1(Op op, const Value& a, bool sat = false) { return OpN(op, {&a}, a.size(), sat); }
    Value Op2(Op op, const Value& a, const Value& b) { return OpN(op, {&a, &b}, Width({&a, &b})); }
    Value Op3(Op op, const Value& a, const Value& b, const Value& c) { return OpN(op, {&a, &b, &c}, Width({&a, &b, &c})); }

    // Operations that read one replicated component: one instruction per component.
    Value Scalar(Op op, const Value& a, const Value* b = nullptr);
    Value Materialize(const Value& v);

    // When `arranged` is exactly what the last instructions wrote into a temporary of this
    // statement, makes them write `dst` instead of copying.
    bool Retarget(const Comp& dst, std::uint8_t mask, const Value& arranged);

    // Writes `src` (same size as `dst`, or one component) into the components of `dst`.
    void Store(const Value& dst, Value src);

    // ---- declarations of the entry point

    bool ParseUsage(const std::string& semantic, bool output, SourceLocation at, Usage* u);
    bool BindInput(const VarDecl& p, Value* out) { return BindInputType(p.type, p.semantic, p.location, p.name, out); }

    bool BindInputType(const Type& t, const std::string& semantic, SourceLocation at, const std::string& name, Value* out);

    // A matrix vertex input takes one register per row, with consecutive semantic indices.
    bool BindMatrixInput(const Type& t, const std::string& semantic, SourceLocation at, Value* out);
    std::uint16_t DeclareInput(const Usage& u, SourceLocation at);

    // Inputs the program never reads (struct members, parameters left alone) are dropped
    // and the rest numbered from v0, so only what is read counts against the limit.
    void CompactInputs();
    void WriteOutputs(const Type& t, const std::string& semantic, const Value& v, SourceLocation at, const std::string& name);

    // ---- statics and uniforms

    void CollectReferences(const Expr& e, std::set<const VarDecl*>* vars, std::set<const FunctionDecl*>* fns);
    void CollectReferences(const Stmt& s, std::set<const VarDecl*>* vars, std::set<const FunctionDecl*>* fns);

    // Static globals the shader uses: literals when they never change, else registers
    // initialised at the start; likewise parameters it writes.
    void PrepareStatics(const FunctionDecl& entry);
    Value Uniform(const VarDecl& v, SourceLocation at);
    Value SamplerValue(const VarDecl& v, SourceLocation at);

    // Maps virtual temporaries onto real ones by their live ranges in the code's linear
    // order; a range that reaches into a loop from before it lasts to the loop's end,
    // since the next iteration reads it again.
    void AllocateRegisters();

    // Renumbers the literal registers after the uniforms and defines them.
    void Finish();

    // ---- functions

    struct FunctionContext {
        Value result;
        bool hasFlag = false;
        Comp returned;
        int loopDepth = 0;  // loops inside this function
    };
    struct LoopContext {
        bool hasContinue = false;
        Comp continued;
        const VarDecl* counter = nullptr;  // a `loop aL` loop: the variable aL counts, from `start`
        int start = 0;
    };
    Value Inline(const FunctionDecl& f, const std::vector<Value>& args, SourceLocation at);

    // A variable whose registers belong to the current statement (a call's result).
    Value AllocScratchVariable(const Type& t);
    void CloseScope() { scopes_.pop_back(); }

    // ---- statements

    void LowerList(const std::vector<StmtPtr>& list, size_t from);
    void EmitIfZero(const Comp& flag);
    void LowerStatement(const Stmt& s);
    void LowerScoped(const Stmt& s);

    // A source in a temporary or input register without a modifier, as texkill and the
    // coordinates of texture instructions need.
    shader::Source PlainSource(const Value& v, size_t offset, int n);
    void Kill(const Value& v);

    // A value known at compile time: foldable from the source alone, or known once the
    // enclosing calls are inlined (a literal that reached a parameter). Only expressions
    // without side effects are tried; what lowering them emitted is dropped.
    bool Known(const Expr& e, std::vector<double>* out);
    static bool Pure(const Expr& e);

    // The values a `for` loop's counter takes, when the loop has the simple form
    // for (v = a; v <op> b; v += c) and nothing else writes v.
    bool StaticTrips(const Stmt& s, const VarDecl** counter, std::vector<double>* values);
    // A loop `for (v = start; ...; v++)` with an integer start and v written only by its
    // step, which `loop aL` can run with aL = v - start.
    bool CountsByOne(const Stmt& s, const VarDecl** counter, int* start);
    void LowerLoop(const Stmt& s);
    void BreakUnless(const Expr& condition);

    // ---- expressions

    Value Lower(const Expr& e);
    Value LowerExpr(const Expr& e);

    // cmp picks src1 where src0 >= 0, and -c >= 0 exactly when c is false.
    Value Select(const Value& c, const Value& a, const Value& b);
    Value FieldSlice(const Expr& e, const Value& base);
    Value LowerName(const Expr& e);

    // Registers of its own for a parameter that is written. Components that may not be
    // read (a pixel shader's POSITION) are not copied and stay unreadable.
    Value WritableCopy(const Type& t, const Value& v);
    Value LowerLValue(const Expr& e);
    Value LowerIndex(const Expr& e, bool lvalue);

    // An element picked at run time where no address register reaches it (pixel
    // shaders): each element in turn replaces the result when the index names it, so an
    // index outside the array gives element 0.
    Value SelectElement(const Value& base, const Value& index, int count, size_t n);

    // An element of an array of parameters picked at run time: a0 holds the register
    // offset and the element is copied out through relative addressing (vertex shaders).
    bool DynamicElement(const Value& base, const Value& index, int count, size_t n, Value* out);
    // An element of a float4-per-register parameter array at the counter of an enclosing
    // `loop aL` loop: c[aL + n].
    bool LoopElement(const Expr& index, const Value& base, int count, size_t n, Value* out);
    Value LowerUnary(const Expr& e);
    Value Truncate(const Value& x);
    Value Floor(const Value& x) { return Op2(Op::Add, x, Neg(Op1(Op::Frc, x))); }

    Value ConvertBase(const Value& v, BaseType from, BaseType to);
    Value LowerCast(const Expr& e);
    Value Arith(const std::string& op, const Value& a, const Value& b, BaseType base);
    Value Fmod(const Value& a, const Value& b);
    Value Compare(const std::string& op, const Value& a, const Value& b);
    Value LowerBinary(const Expr& e);
    Value LowerAssign(const Expr& e);
    Value LowerCall(const Expr& e);

    // ---- intrinsics

    Value Dot(const Value& a, const Value& b, const Comp* into = nullptr);

    // Do the given components lie in one register, in order?
    static bool InOneRegister(const Value& v);
    Value MatrixRow(const Value& m, int cols, int r) { return Slice(m, static_cast<size_t>(r) * cols, static_cast<size_t>(cols)); }
    Value MatrixColumn(const Value& m, int rows, int cols, int c);

    // v (1 x n) times m (n x c), row-vector convention.
    Value VectorTimesMatrix(const Value& v, const Value& m, int n, int c);

    // m (r x n) times v (n x 1).
    Value MatrixTimesVector(const Value& m, const Value& v, int r, int n);
    Value Mul(const Expr& e, const Value& a, const Value& b);

    // Cofactor expansion along the first row of an n x n matrix stored row by row.
    Value Determinant(const Value& m, int n);
    Value Sqrt(const Value& x) { return Scalar(Op::Rcp, Scalar(Op::Rsq, x)); }
    Value Length(const Value& v) { return Sqrt(Dot(v, v)); }
    Value Normalize(const Value& v);
    Value SinCos(const Value& x, bool wantSin);
    Value Poly(const Value& x, std::initializer_list<double> coefficients);

    // acos for |x| <= 1 (Abramowitz and Stegun 4.4.45, error below 7e-5).
    Value Acos(const Value& x);

    // atan for any x: reduce to |t| <= 1, then a minimax polynomial (error below 1e-5).
    Value Atan(const Value& x);
    Value Atan2(const Value& y, const Value& x);
    bool RequireProfile(const Expr& e, bool allowed, const std::string& what);
    Value Texture(const Expr& e, const IntrinsicInfo& info, const std::vector<Value>& a);
    Value LowerIntrinsic(const Expr& e);
    const Module& module_;
    Profile profile_;
    Diagnostics& diag_;
    SourceLocation at_;
    SourceLocation poisonAt_;
    shader::Program prog_;
    bool failed_ = false;
    std::uint16_t nextVirtual_ = 0;
    std::vector<std::vector<std::uint16_t>> scratch_;
    std::vector<std::vector<std::uint16_t>> scopes_;
    std::vector<float> immediates_;
    std::map<const VarDecl*, int> uniformBase_;
    int nextUniform_ = 0;
    std::map<const VarDecl*, int> samplerIndex_;
    std::map<const VarDecl*, Value> vars_;
    std::vector<const FunctionDecl*> inline_;
    std::vector<FunctionContext*> functions_;
    std::vector<LoopContext> loops_;
    std::uint16_t nextInput_ = 0;
    std::vector<SourceLocation> inputAt_;  // per input register: the declaration it came from
    std::uint16_t nextOutput_ = 0;
    bool wrotePosition_ = false;
    bool wroteColor_ = false;
    bool usesRep_ = false;
};

}  // namespace hlsl
