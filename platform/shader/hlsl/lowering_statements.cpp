// Inlined functions and statements: blocks, branches, loops (unrolled or rep), returns.
#include "shader/hlsl/lowerer.h"

namespace hlsl {

// Turns statement trees into a flat instruction list, with calls expanded in place. Inline binds
// the arguments, pushes a FunctionContext and hands the body to LowerList, which passes each
// statement to LowerStatement; blocks, branches and loops come back to both. A return or continue
// in mid-body sets a float flag, and LowerList wraps the statements after it in a test of that
// flag. A loop is unrolled when StaticTrips can list its trips, and otherwise runs as rep or loop
// with conditional breaks. The stacks inline_, functions_, loops_, scopes_ and scratch_ must be
// pushed and popped in pairs.
Value Lowering::Inline(const FunctionDecl& f, const std::vector<Value>& args, SourceLocation at)
{
    // A function already on inline_ is still being expanded, so meeting it again means recursion,
    // direct or through another function, and expanding it would never end. The zeros returned
    // have as many components as the return type.
    if (std::find(inline_.begin(), inline_.end(), &f) != inline_.end()) {
        Error(at, code::kRecursion, "'" + f.name + "': recursive calls are not allowed");
        return Imms(0, ComponentBases(f.returnType).size());
    }
    if (inline_.size() >= static_cast<size_t>(kMaxInlineDepth)) {
        Error(at, code::kRecursion, "calls nested too deeply");
        return {};
    }
    if (!f.body) {
        Error(at, code::kEntryNotFound, "'" + f.name + "': function is declared but never defined");
        return Imms(0, ComponentBases(f.returnType).size());
    }
    inline_.push_back(&f);
    FunctionContext ctx;
    // The result's registers are taken before the body gets its own scratch level below, so
    // releasing the body's temporaries does not give the result away before the caller reads it.
    if (!f.returnType.IsVoid()) ctx.result = AllocScratchVariable(f.returnType);
    scopes_.emplace_back();
    std::map<const VarDecl*, Value> saved;
    for (size_t i = 0; i < f.params.size(); ++i) {
        const VarDecl* p = f.params[i].get();
        // An earlier binding of the same parameter is put aside here and restored after the body.
        if (vars_.count(p)) saved[p] = vars_[p];
        Value a = i < args.size() ? args[i] : Value{};
        // Arguments are bound without a copy, so a write to an out or inout parameter goes to the
        // registers passed in. An input parameter the body writes needs its own copy, or the write
        // would change the caller's value.
        if (p->direction == ParamDirection::In && p->written) a = WritableCopy(p->type, a);
        vars_[p] = a;
    }
    // A return other than the last statement needs a flag that guards what follows.
    bool needsFlag = false;
    // `if (c) return a; return b;` needs the flag, because its first statement holds a return and
    // more follows. A body whose only return is its last statement does not. A final `if` with a
    // return in each branch still gets one, since the last statement is not itself a return.
    for (size_t i = 0; i < f.body->body.size(); ++i) {
        const Stmt& s = *f.body->body[i];
        bool last = i + 1 == f.body->body.size();
        if (ContainsKind(s, StmtKind::Return, true) && !(last && s.kind == StmtKind::Return)) needsFlag = true;
    }
    if (needsFlag) {
        ctx.hasFlag = true;
        // The flag is 0 until a return runs and 1 from then on; it must be cleared before the
        // body, as the guards compare it with 0.
        ctx.returned = AllocVariable(Type::Scalar(BaseType::Float))[0];
        Store(Value{ctx.returned}, Value{Imm(0)});
    }
    functions_.push_back(&ctx);
    // The body's statements release only their own temporaries, not the caller's.
    scratch_.emplace_back();
    LowerList(f.body->body, 0);
    ReleaseScratch();
    scratch_.pop_back();
    functions_.pop_back();
    for (auto& [p, v] : saved) vars_[p] = v;
    CloseScope();
    inline_.pop_back();
    return ctx.result;
}

// Builds a variable from scratch temporaries. AllocLayout gives a register and component pair for
// each component, and the highest register number sets how many temporaries are taken: pairs
// (0,0), (0,1), (1,0), (1,1) need two.
Value Lowering::AllocScratchVariable(const Type& t)
{
    std::vector<std::pair<int, int>> layout;
    AllocLayout(t, &layout);
    int count = 0;
    for (auto& l : layout) count = std::max(count, l.first + 1);
    std::vector<std::uint16_t> regs;
    for (int i = 0; i < count; ++i) regs.push_back(NewTemp());
    Value v;
    for (auto& l : layout)
        v.push_back(Comp{RegisterFile::Temp, regs[static_cast<size_t>(l.first)], static_cast<std::uint8_t>(l.second)});
    return v;
}

// Lowers the statements from `from` on. After one that may have returned or continued, the whole
// remainder goes inside a single `if flag == 0`, through a recursive call that can add further
// guards of its own.
void Lowering::LowerList(const std::vector<StmtPtr>& list, size_t from)
{
    for (size_t i = from; i < list.size() && !failed(); ++i) {
        const Stmt& s = *list[i];
        LowerStatement(s);
        if (i + 1 == list.size()) break;
        FunctionContext& fn = *functions_.back();
        // Inside a loop of this function a return also emits a break, so the rest of the loop body
        // needs no guard for it; LowerLoop deals with what comes after the loop.
        bool guardReturn = fn.hasFlag && fn.loopDepth == 0 && ContainsKind(s, StmtKind::Return, true);
        bool guardContinue = !loops_.empty() && loops_.back().hasContinue && ContainsKind(s, StmtKind::Continue, false);
        if (!guardReturn && !guardContinue) continue;
        Comp flag = guardReturn ? fn.returned : loops_.back().continued;
        if (guardReturn && guardContinue) {
            // Each flag is 0 or 1, so the sum is 0 only when neither is set, and one comparison
            // covers both.
            Value sum = Op2(Op::Add, Value{fn.returned}, Value{loops_.back().continued});
            flag = sum[0];
        }
        EmitIfZero(flag);
        LowerList(list, i + 1);
        Emit(Op::EndIf);
        return;
    }
}

// Opens an `if` that runs only while the flag is still 0. The caller emits the matching EndIf.
void Lowering::EmitIfZero(const Comp& flag)
{
    shader::Source a = SourceOf(Value{flag}, 0, 1);
    shader::Source z = SourceOf(Value{Imm(0)}, 0, 1);
    shader::Instruction& in = Emit(Op::IfC);
    in.compare = shader::Compare::Eq;
    in.src[0] = a;
    in.src[1] = z;
    ReleaseScratch();
}

void Lowering::LowerStatement(const Stmt& s)
{
    if (failed()) return;
    switch (s.kind) {
    case StmtKind::Block:
        scopes_.emplace_back();
        LowerList(s.body, 0);
        CloseScope();
        break;
    case StmtKind::Expression:
        Lower(*s.expression);
        ReleaseScratch();
        break;
    case StmtKind::Declaration:
        // Each variable is bound in vars_ only after its initializer is lowered, and temporaries
        // are released per variable so that a long declaration does not hold them all at once.
        for (const auto& v : s.vars) {
            Value storage = AllocVariable(v->type);
            if (v->initializer) Store(storage, Lower(*v->initializer));
            vars_[v.get()] = storage;
            ReleaseScratch();
        }
        break;
    case StmtKind::If: {
        Value c = Lower(*s.condition);
        if (c.empty()) return;
        if (auto k = ConstantOf(c[0])) {
            // A condition known at compile time keeps only its branch.
            ReleaseScratch();
            if (*k != 0) LowerScoped(*s.body[0]);
            else if (s.body.size() > 1) LowerScoped(*s.body[1]);
            break;
        }
        shader::Source a = SourceOf(c, 0, 1);
        shader::Source z = SourceOf(Value{Imm(0)}, 0, 1);
        shader::Instruction& in = Emit(Op::IfC);
        // Any nonzero value counts as true, so the test is against 0 rather than 1.
        in.compare = shader::Compare::Ne;
        in.src[0] = a;
        in.src[1] = z;
        ReleaseScratch();
        LowerScoped(*s.body[0]);
        if (s.body.size() > 1) {
            Emit(Op::Else);
            LowerScoped(*s.body[1]);
        }
        Emit(Op::EndIf);
        break;
    }
    case StmtKind::For:
    case StmtKind::While:
    case StmtKind::DoWhile:
        LowerLoop(s);
        break;
    case StmtKind::Return: {
        FunctionContext& fn = *functions_.back();
        if (s.expression) {
            Value v = Lower(*s.expression);
            // The value must be stored before the break below, since nothing after the break runs
            // in this iteration.
            Store(fn.result, v);
        }
        if (fn.hasFlag) Store(Value{fn.returned}, Value{Imm(1)});
        if (fn.loopDepth > 0) Emit(Op::Break);
        ReleaseScratch();
        break;
    }
    case StmtKind::Break:
        Emit(Op::Break);
        break;
    case StmtKind::Continue:
        // Nothing jumps here: the flag makes LowerList skip the rest of the body, so the loop's
        // step and closing test still run.
        if (!loops_.empty() && loops_.back().hasContinue) Store(Value{loops_.back().continued}, Value{Imm(1)});
        break;
    case StmtKind::Discard: {
        if (profile_.stage != shader::Stage::Pixel) {
            Error(s.location, code::kProfile, "'discard' is only allowed in pixel shaders");
            return;
        }
        // texkill drops the pixel when a tested component is below zero, so a constant -1 drops it
        // unconditionally.
        Kill(Value{Imm(-1)});
        break;
    }
    case StmtKind::Empty:
        break;
    }
}

// Gives a branch or loop body a scope of its own even when it is a single statement without
// braces.
void Lowering::LowerScoped(const Stmt& s)
{
    scopes_.emplace_back();
    LowerStatement(s);
    CloseScope();
}

// Returns a source that is a temporary or input register without a modifier, as texkill needs. A
// constant or a negated value is first copied to a register.
shader::Source Lowering::PlainSource(const Value& v, size_t offset, int n)
{
    shader::Source s = SourceOf(v, offset, n);
    if ((s.file == RegisterFile::Temp || s.file == RegisterFile::Input) && s.modifier == shader::SourceModifier::None)
        return s;
    Value copy = Materialize(Slice(v, offset, static_cast<size_t>(n)));
    return SourceOf(copy, 0, n);
}

void Lowering::Kill(const Value& v)
{
    // One texkill tests at most four components, so a value of six becomes two instructions, with
    // four and two components.
    for (size_t chunk = 0; chunk < v.size(); chunk += 4) {
        int m = static_cast<int>(std::min<size_t>(4, v.size() - chunk));
        shader::Source s = PlainSource(v, chunk, m);
        shader::Instruction& in = Emit(Op::TexKill);
        in.src[0] = s;
    }
    ReleaseScratch();
}

// Finds the value of an expression at compile time. When Fold cannot, the expression is lowered on
// trial and accepted if every component comes out constant.
bool Lowering::Known(const Expr& e, std::vector<double>* out)
{
    if (Fold(e, out)) return true;
    if (!Pure(e) || failed()) return false;
    size_t mark = prog_.code.size();
    Value v = Lower(e);
    bool known = !failed() && !v.empty() && AllConstant(v);
    // The trial's instructions are cut off again whether or not it succeeded. Only emitted code
    // can be taken back this way, which is why expressions with side effects are refused above.
    prog_.code.resize(mark);
    ReleaseScratch();
    if (!known) return false;
    out->clear();
    for (const Comp& c : v) out->push_back(*ConstantOf(c));
    return true;
}

// True when neither the expression nor its operands assign, increment, decrement or call a user
// function; an intrinsic call passes if its arguments do.
bool Lowering::Pure(const Expr& e)
{
    if (e.kind == ExprKind::Assign || (e.kind == ExprKind::Call && e.intrinsic < 0) ||
        ((e.kind == ExprKind::Unary || e.kind == ExprKind::Postfix) && (e.text == "++" || e.text == "--")))
        return false;
    for (const auto& a : e.args)
        if (!Pure(*a)) return false;
    return true;
}

// Lists the counter's value for each trip of a `for` loop whose start, bound and step are known.
// `for (int i = 0; i < 3; ++i)` gives 0, 1, 2. On false, `values` may hold a partial list and must
// not be used.
bool Lowering::StaticTrips(const Stmt& s, const VarDecl** counter, std::vector<double>* values)
{
    if (s.kind != StmtKind::For || !s.init || !s.condition || !s.expression) return false;
    const VarDecl* v = nullptr;
    std::vector<double> start;
    if (s.init->kind == StmtKind::Declaration && s.init->vars.size() == 1 && s.init->vars[0]->initializer) {
        v = s.init->vars[0].get();
        if (!Known(*v->initializer, &start)) return false;
    } else if (s.init->kind == StmtKind::Expression && s.init->expression->kind == ExprKind::Assign &&
               s.init->expression->text == "=") {
        const Expr* l = s.init->expression->args[0].get();
        if (l->kind != ExprKind::Name) return false;
        v = l->variable;
        if (!Known(*s.init->expression->args[1], &start)) return false;
    } else {
        return false;
    }
    if (!v || !v->type.IsScalar() || start.size() != 1) return false;
    const Expr* c = s.condition.get();
    if (c->kind == ExprKind::Cast) c = c->args[0].get();
    if (c->kind != ExprKind::Binary) return false;
    const Expr* lhs = StripCasts(c->args[0].get());
    if (lhs->kind != ExprKind::Name || lhs->variable != v) return false;
    std::vector<double> bound;
    if (!Known(*c->args[1], &bound) || bound.size() != 1) return false;
    const Expr* st = s.expression.get();
    double step;
    if ((st->kind == ExprKind::Postfix || st->kind == ExprKind::Unary) && (st->text == "++" || st->text == "--")) {
        step = st->text == "++" ? 1 : -1;
    } else if (st->kind == ExprKind::Assign && (st->text == "+=" || st->text == "-=")) {
        std::vector<double> k;
        if (!Known(*st->args[1], &k) || k.size() != 1) return false;
        step = st->text == "+=" ? k[0] : -k[0];
    } else {
        return false;
    }
    const Expr* target = StripCasts(st->args[0].get());
    if (target->kind != ExprKind::Name || target->variable != v) return false;
    // The list is computed from the header alone, so a body that changes the counter would make it
    // wrong.
    if (StmtWrites(*s.body[0], v)) return false;
    // Unrolled copies have no loop instruction around them, so a jump out of the body rules
    // unrolling out.
    if (ContainsKind(*s.body[0], StmtKind::Break, false) || ContainsKind(*s.body[0], StmtKind::Continue, false) ||
        ContainsKind(*s.body[0], StmtKind::Return, true))
        return false;
    double x = start[0];
    const std::string& op = c->text;
    // One check more than kMaxUnroll lets a loop of exactly kMaxUnroll trips reach the test that
    // ends it.
    for (int i = 0; i <= kMaxUnroll; ++i) {
        bool go = op == "<" ? x < bound[0] : op == "<=" ? x <= bound[0] : op == ">" ? x > bound[0]
                  : op == ">=" ? x >= bound[0] : op == "!=" ? x != bound[0] : false;
        // Without this, an operator such as `==` would leave `go` false and pass for a loop with
        // no trips.
        if (op != "<" && op != "<=" && op != ">" && op != ">=" && op != "!=") return false;
        if (!go) {
            *counter = v;
            return true;
        }
        values->push_back(x);
        x = ConvertComponent(x + step, v->type.base);
    }
    return false;  // too many trips to unroll
}

// Emits a loop, unrolled if possible. The run-time form is clear the continue flag, test, body,
// step, with the test moved to the end for do-while.
void Lowering::LowerLoop(const Stmt& s)
{
    FunctionContext& fn = *functions_.back();
    scopes_.emplace_back();
    const VarDecl* counter = nullptr;
    std::vector<double> trips;
    if (StaticTrips(s, &counter, &trips)) {
        bool declared = s.init->kind == StmtKind::Declaration;
        for (double x : trips) {
            // The counter is a plain constant during each copy of the body, so expressions and
            // nested loop headers that use it can fold.
            vars_[counter] = Value{Imm(x)};
            LowerScoped(*s.body[0]);
            if (failed()) break;
        }
        // The counter keeps its final value after the loop.
        double last = trips.empty() ? 0 : trips.back();
        std::vector<double> start;
        if (trips.empty()) {
            if (declared) Known(*counter->initializer, &start);
            else Known(*s.init->expression->args[1], &start);
            last = start.empty() ? 0 : start[0];
        } else {
            const Expr* st = s.expression.get();
            double step = 1;
            if (st->kind == ExprKind::Postfix || st->kind == ExprKind::Unary) step = st->text == "++" ? 1 : -1;
            else {
                std::vector<double> k;
                Known(*st->args[1], &k);
                step = st->text == "+=" ? k[0] : -k[0];
            }
            // One step past the last trip: after trips 0, 1, 2 with step 1 this is 3, the value
            // that failed the condition.
            last = ConvertComponent(last + step, counter->type.base);
        }
        if (declared) {
            vars_[counter] = Value{Imm(last)};
        } else {
            Value target = Lower(*StripCasts(s.init->expression->args[0].get()));
            if (!target.empty() && target[0].file == RegisterFile::Temp) Store(target, Value{Imm(last)});
            ReleaseScratch();
        }
        CloseScope();
        return;
    }
    if (s.init) {
        LowerStatement(*s.init);
        ReleaseScratch();
    }
    LoopContext loop;
    if (ContainsKind(*s.body[0], StmtKind::Continue, false)) {
        loop.hasContinue = true;
        loop.continued = AllocVariable(Type::Scalar(BaseType::Float))[0];
    }
    // ps_3_0 reaches parameter arrays at run-time indices through aL only: a loop counting
    // by one runs as `loop aL, i0` (aL = 0, 1, ... like rep's count) when no enclosing
    // loop holds aL already.
    bool aL = profile_.stage == shader::Stage::Pixel && profile_.major >= 3 &&
              std::none_of(loops_.begin(), loops_.end(), [](const LoopContext& l) { return l.counter != nullptr; }) &&
              CountsByOne(s, &loop.counter, &loop.start);
    if (!aL) loop.counter = nullptr;
    // Finish defines the integer constant i0 when this is set. Its count is only an upper limit;
    // the conditional breaks normally end the loop sooner.
    usesRep_ = true;
    shader::Instruction& rep = Emit(aL ? Op::Loop : Op::Rep);
    if (aL) {
        rep.src[0] = shader::Source{RegisterFile::LoopCounter, 0};
        rep.src[1] = shader::Source{RegisterFile::ConstInt, 0};
    } else {
        rep.src[0] = shader::Source{RegisterFile::ConstInt, 0};
    }
    // This stands inside the loop, so a continue in one iteration does not skip the body of the
    // next.
    if (loop.hasContinue) Store(Value{loop.continued}, Value{Imm(0)});
    if (s.kind != StmtKind::DoWhile && s.condition) BreakUnless(*s.condition);
    // The loop is on loops_ only while its body is lowered, because continue takes the innermost
    // entry as its target.
    loops_.push_back(loop);
    ++fn.loopDepth;
    LowerScoped(*s.body[0]);
    --fn.loopDepth;
    loops_.pop_back();
    // The step lies outside the guards of the body, so an iteration cut short by continue still
    // advances the counter.
    if (s.expression) {
        Lower(*s.expression);
        ReleaseScratch();
    }
    if (s.kind == StmtKind::DoWhile) BreakUnless(*s.condition);
    Emit(aL ? Op::EndLoop : Op::EndRep);
    // A return inside the loop broke out of it; leave the enclosing loop as well.
    if (fn.hasFlag && fn.loopDepth > 0 && ContainsKind(*s.body[0], StmtKind::Return, true)) {
        shader::Source a = SourceOf(Value{fn.returned}, 0, 1);
        shader::Source z = SourceOf(Value{Imm(0)}, 0, 1);
        shader::Instruction& b = Emit(Op::BreakC);
        b.compare = shader::Compare::Ne;
        b.src[0] = a;
        b.src[1] = z;
    }
    CloseScope();
}

// Recognizes a `for` whose counter starts at a known whole number and grows by one. With start 2
// the counter equals aL + 2 on every trip. Unlike StaticTrips it puts no demand on the condition,
// which may depend on run-time values.
bool Lowering::CountsByOne(const Stmt& s, const VarDecl** counter, int* start)
{
    if (s.kind != StmtKind::For || !s.init || !s.expression) return false;
    const VarDecl* v = nullptr;
    std::vector<double> k;
    if (s.init->kind == StmtKind::Declaration && s.init->vars.size() == 1 && s.init->vars[0]->initializer) {
        v = s.init->vars[0].get();
        if (!Known(*v->initializer, &k)) return false;
    } else if (s.init->kind == StmtKind::Expression && s.init->expression->kind == ExprKind::Assign &&
               s.init->expression->text == "=" && s.init->expression->args[0]->kind == ExprKind::Name) {
        v = s.init->expression->args[0]->variable;
        if (!Known(*s.init->expression->args[1], &k)) return false;
    } else {
        return false;
    }
    if (!v || !v->type.IsScalar() || k.size() != 1 || k[0] != std::floor(k[0]) || std::fabs(k[0]) > 4096) return false;
    const Expr* st = s.expression.get();
    std::vector<double> one;
    bool byOne = ((st->kind == ExprKind::Postfix || st->kind == ExprKind::Unary) && st->text == "++") ||
                 (st->kind == ExprKind::Assign && st->text == "+=" && Known(*st->args[1], &one) && one.size() == 1 &&
                  one[0] == 1);
    if (!byOne || StripCasts(st->args[0].get())->kind != ExprKind::Name || StripCasts(st->args[0].get())->variable != v)
        return false;
    // A write in the body would break the fixed distance between the counter and aL.
    if (StmtWrites(*s.body[0], v)) return false;
    *counter = v;
    *start = static_cast<int>(k[0]);
    return true;
}

// Leaves the innermost loop when the condition is 0. The instructions computing the condition are
// emitted first, so it is evaluated afresh in each iteration.
void Lowering::BreakUnless(const Expr& condition)
{
    Value c = Lower(condition);
    if (c.empty()) return;
    shader::Source a = SourceOf(c, 0, 1);
    shader::Source z = SourceOf(Value{Imm(0)}, 0, 1);
    shader::Instruction& b = Emit(Op::BreakC);
    b.compare = shader::Compare::Eq;
    b.src[0] = a;
    b.src[1] = z;
    ReleaseScratch();
}

}  // namespace hlsl
