/*
 * Gives types to the syntax tree of an effect and reports what does not fit. Run first records
 * every function, then checks the globals in order, then the function bodies. Each expression goes
 * through Check, which dispatches on its kind, checks the operands first and stores the resulting
 * type in the node; Convert then fits operands to the wanted type by wrapping them in Cast nodes,
 * which is why expressions are passed as references to their owning pointers. An error type passes
 * upwards silently, so one mistake is not reported again at each level. Names are resolved through
 * a stack of scopes and then the globals, and the lookups offered to callers need Run to have
 * filled those tables.
 */
#include "shader/hlsl/checker.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "shader/hlsl/intrinsics.h"

namespace hlsl {

// Only trailing digits count as the index: "texcoord12" gives "TEXCOORD" and 12, "COLOR" gives
// index 0, and "A1B" stays whole. A string of digits alone leaves an empty name.
void SplitSemantic(const std::string& semantic, std::string* name, int* index)
{
    size_t end = semantic.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(semantic[end - 1]))) --end;
    *name = UpperCase(semantic.substr(0, end));
    *index = end < semantic.size() ? std::atoi(semantic.c_str() + end) : 0;
}

std::string UpperCase(const std::string& s)
{
    std::string r = s;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // plain char can hold for bytes above 127.
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

namespace {

// Orders the numeric types for promotion, so mixing two of them gives the one with the higher
// rank. Types that are not numeric rank below them all with -1.
int Rank(BaseType b)
{
    switch (b) {
    case BaseType::Bool: return 0;
    case BaseType::Int: return 1;
    case BaseType::UInt: return 2;
    case BaseType::Half: return 3;
    case BaseType::Float: return 4;
    case BaseType::Double: return 5;
    default: return -1;
    }
}

BaseType Higher(BaseType a, BaseType b) { return Rank(a) >= Rank(b) ? a : b; }

bool IsComparison(const std::string& op)
{
    return op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=";
}
// The compound assignment forms are listed as well because CheckAssign asks the same question as
// CheckBinary.
bool IsBitwise(const std::string& op)
{
    return op == "&" || op == "|" || op == "^" || op == "<<" || op == ">>" || op == "&=" || op == "|=" ||
           op == "^=" || op == "<<=" || op == ">>=";
}

// Takes ownership of e and returns the node that now owns it. The type is filled in already, so
// the new node needs no further check. It is marked implicit in every case; CheckCast clears the
// mark for casts the source spelled out.
ExprPtr WrapCast(ExprPtr e, const Type& to)
{
    auto c = std::make_unique<Expr>();
    c->kind = ExprKind::Cast;
    c->location = e->location;
    c->typeSpec = to;
    c->type = to;
    c->implicit = true;
    c->args.push_back(std::move(e));
    return c;
}

// Keeps the dimensions of shape but swaps the base type and drops any array or struct part:
// Shaped(Bool, float3) is bool3.
Type Shaped(BaseType b, const Type& shape)
{
    Type t = shape;
    t.base = b;
    t.arraySize = 0;
    t.structDecl = nullptr;
    return t;
}

// The variable an l-value expression writes, if any.
const VarDecl* RootVariable(const Expr& e)
{
    // Walks down through members and indices, so a.b[2].xy leads to a. Anything else at the
    // bottom, such as a call, gives null. The variable pointer is set by CheckName, so the
    // expression must have been checked before.
    const Expr* x = &e;
    while (x->kind == ExprKind::Member || x->kind == ExprKind::Index) x = x->args[0].get();
    return x->kind == ExprKind::Name ? x->variable : nullptr;
}

// Counts the numbers needed to fill a value: float3x3[2] needs 18, and a struct needs the sum of
// its fields. Objects such as samplers count as 0, which FlattenInitList relies on to refuse them.
// An arraySize of 0 means the type is not an array.
int TotalComponents(const Type& t)
{
    int one = 0;
    if (t.IsStruct() || (t.base == BaseType::Struct && t.structDecl)) {
        for (const auto& f : t.structDecl->fields) one += TotalComponents(f->type);
    } else if (t.base == BaseType::Struct) {
        one = 0;
    } else {
        one = t.Element().IsNumeric() ? t.rows * t.cols : 0;
    }
    return t.arraySize ? one * t.arraySize : one;
}

// Bound on the components of one variable: registers are few, and values of this size
// are never real shaders (nested arrays could otherwise ask for gigabytes).
constexpr long long kMaxComponents = 65536;

long long ComponentsOf(const Type& t, int depth = 0)
{
    // Stops the recursion at deeply nested structs by treating them as too large.
    if (depth > 16) return kMaxComponents + 1;
    long long one = 0;
    if (t.base == BaseType::Struct && t.structDecl) {
        for (const auto& f : t.structDecl->fields) one += ComponentsOf(f->type, depth + 1);
    } else if (t.Element().IsNumeric()) {
        one = t.rows * t.cols;
    } else {
        // An object counts as one here, unlike in TotalComponents, so that an array of samplers is
        // held to the limit too.
        one = 1;
    }
    long long n = t.arraySize ? one * t.arraySize : one;
    // Any result over the limit is cut to 65537, so outer arrays and structs multiply and add
    // small numbers and cannot overflow. A float4[20000] comes to 80000 and is returned as 65537,
    // which still reads as too large.
    return n > kMaxComponents ? kMaxComponents + 1 : n;
}

}  // namespace

bool Checker::SizeAllowed(const VarDecl& v)
{
    if (ComponentsOf(v.type) <= kMaxComponents) return true;
    diag_.Error(v.location, code::kArraySize, "'" + v.name + "' is too large");
    return false;
}

Checker::Checker(Module& module, Diagnostics& diagnostics) : module_(module), diag_(diagnostics) {}

bool Checker::Run()
{
    // Only errors added by this run decide the result, so errors that were already in the
    // diagnostics do not make it fail.
    int before = diag_.ErrorCount();
    // Functions are all entered before anything is checked, so a call may name a function defined
    // further down. Globals are entered one by one instead, so an initialiser cannot see the
    // globals declared after it.
    for (auto& f : module_.functions) functions_.insert({f->name, f.get()});
    for (auto& g : module_.globals) CheckGlobal(*g);
    for (auto& f : module_.functions) CheckFunction(*f);
    return diag_.ErrorCount() == before;
}

const VarDecl* Checker::FindGlobal(const std::string& name) const
{
    auto it = globals_.find(name);
    return it == globals_.end() ? nullptr : it->second;
}

// Picks the definition whose parameters fit the given arguments most cheaply, or null when none
// fits. The arguments must already have been checked, since their types drive the choice.
const FunctionDecl* Checker::FindEntry(const std::string& name, const std::vector<ExprPtr>& arguments) const
{
    auto range = functions_.equal_range(name);
    const FunctionDecl* best = nullptr;
    int bestCost = 0;
    for (auto it = range.first; it != range.second; ++it) {
        const FunctionDecl* f = it->second;
        // A prototype has nothing to run, so it cannot be an entry point.
        if (!f->body) continue;
        // Mirrors how lowering binds: parameters without a semantic (and not structs of
        // inputs) take the arguments in order; the rest of them need defaults.
        size_t next = 0;
        int cost = 0;
        bool fits = true;
        for (const auto& p : f->params) {
            if (p->direction == ParamDirection::Out || !p->semantic.empty() || p->type.IsStruct()) continue;
            if (next < arguments.size()) {
                int c = ConversionCost(arguments[next]->type, p->type);
                if (c < 0) fits = false;
                // A negative cost may be added here, but the total is then ignored because fits
                // has become false.
                cost += c;
                ++next;
            } else if (!p->initializer) {
                fits = false;
            }
        }
        // Arguments left over after the last bindable parameter rule the function out, just like a
        // missing argument without a default.
        if (!fits || next < arguments.size()) continue;
        // The comparison is strict, so of two equally cheap functions the one met first stays.
        // Given an int, an int parameter costs 0 and wins over a float one at cost 1.
        if (!best || cost < bestCost) {
            best = f;
            bestCost = cost;
        }
    }
    return best;
}

// Looks at the name alone, not at parameters. A definition is preferred, and the first prototype
// is the fallback.
const FunctionDecl* Checker::FindFunction(const std::string& name) const
{
    auto range = functions_.equal_range(name);
    const FunctionDecl* first = nullptr;
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second->body) return it->second;
        if (!first) first = it->second;
    }
    return first;
}

const VarDecl* Checker::Lookup(const std::string& name) const
{
    // Searching from the innermost scope outwards lets a local hide an outer local, and any local
    // hide a global.
    for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
        auto f = it->names.find(name);
        if (f != it->names.end()) return f->second;
    }
    return FindGlobal(name);
}

void Checker::CheckGlobal(VarDecl& v)
{
    // The first declaration stays in the table, and the repeated one is not checked any further.
    if (globals_.count(v.name)) {
        diag_.Error(v.location, code::kRedefinition, "redefinition of '" + v.name + "'");
        return;
    }
    if (v.type.IsVoid()) {
        diag_.Error(v.location, code::kTypeMismatch, "'" + v.name + "': variables cannot be of type void");
        return;
    }
    // The name is entered before the remaining checks, so a global with a bad size or initialiser
    // is still found later and does not cause a run of undeclared identifier errors.
    globals_[v.name] = &v;
    if (!SizeAllowed(v)) return;
    if (v.hasSamplerState && !v.type.Element().IsSampler()) {
        diag_.Error(v.location, code::kTypeMismatch, "'" + v.name + "': sampler_state initialises only samplers");
    }
    for (Annotation& a : v.annotations) {
        // Brace lists are skipped because Check reports every InitList it meets as a syntax error.
        if (a.value && a.value->kind != ExprKind::InitList) Check(a.value);
    }
    if (v.initializer) {
        if (v.type.Element().IsSampler() || v.type.IsTexture()) {
            // `sampler s = sampler_state {...}` is the only initialiser objects take; a
            // string initialises only a string.
            diag_.Error(v.initializer->location, code::kTypeMismatch,
                        "'" + v.name + "': cannot initialise a " + v.type.Name() + " with a value");
            return;
        }
        // From here on the initialiser is left to the same routine that serves locals.
        CheckInitializer(v);
    } else if (v.isStatic && v.isConst) {
        diag_.Error(v.location, code::kNotConstant, "'" + v.name + "': static const variables need an initialiser");
    }
}

// A string accepts nothing but a string literal, a brace list goes to FlattenInitList, and any
// other expression is checked and converted to the variable's type.
bool Checker::CheckInitializer(VarDecl& v)
{
    if (v.type.base == BaseType::String) {
        if (v.initializer->kind != ExprKind::StringLiteral) {
            diag_.Error(v.initializer->location, code::kCannotConvert, "cannot convert to string");
            return false;
        }
        v.initializer->type = v.type;
        return true;
    }
    if (v.initializer->kind == ExprKind::InitList) return FlattenInitList(v.initializer, v.type);
    Type t = Check(v.initializer);
    if (t.IsError()) return false;
    return Convert(v.initializer, v.type, false);
}

// Checks the items of { ... } and flattens nested lists into one, whose component total
// must be that of the target.
bool Checker::FlattenInitList(ExprPtr& list, const Type& to)
{
    std::vector<ExprPtr> flat;
    std::vector<ExprPtr> pending;
    for (auto& a : list->args) pending.push_back(std::move(a));
    // pending is used as a stack, so it is reversed to pop items in source order. For {1, {2, 3},
    // 4} the 1 comes off first, then the inner list is replaced by 3 and 2 pushed in that order,
    // which pop as 2, 3, and the 4 comes last.
    std::reverse(pending.begin(), pending.end());
    int depth = 0;
    while (!pending.empty()) {
        ExprPtr e = std::move(pending.back());
        pending.pop_back();
        if (e->kind == ExprKind::InitList) {
            if (++depth > 256) break;
            for (auto it = e->args.rbegin(); it != e->args.rend(); ++it) pending.push_back(std::move(*it));
            continue;
        }
        Type t = Check(e);
        if (t.IsError()) return false;
        if (!t.IsNumeric()) {
            diag_.Error(e->location, code::kCannotConvert, "cannot convert from '" + t.Name() + "' in an initialiser list");
            return false;
        }
        flat.push_back(std::move(e));
    }
    int have = 0;
    for (auto& e : flat) have += e->type.Components();
    int want = TotalComponents(to);
    // Only the number of components has to agree: a float3 accepts {v.xy, 1} because 2 + 1 = 3. A
    // target with no numeric components gives want = 0 and is refused even for an empty list.
    if (have != want || want == 0) {
        diag_.Error(list->location, code::kConstructorArgs,
                    "initialiser of '" + to.Name() + "' has " + std::to_string(have) + " components, " +
                        std::to_string(want) + " expected");
        return false;
    }
    // The list node is rewritten in place, so later readers find a single level of items under the
    // target's type. The items keep their own types; no cast is inserted for them here.
    list->args = std::move(flat);
    list->type = to;
    return true;
}

void Checker::CheckFunction(FunctionDecl& f)
{
    // The return type belongs to no variable, so it is measured here directly instead of through
    // SizeAllowed.
    if (ComponentsOf(f.returnType) > kMaxComponents) {
        diag_.Error(f.location, code::kArraySize, "'" + f.name + "': the return type is too large");
        return;
    }
    // Return statements read function_ to learn the expected type, so it must be set before the
    // body is walked. It is cleared at the end together with the scopes.
    function_ = &f;
    scopes_.clear();
    scopes_.emplace_back();
    for (auto& p : f.params) {
        if (p->type.IsVoid()) {
            diag_.Error(p->location, code::kTypeMismatch, "'" + p->name + "': parameters cannot be void");
            continue;
        }
        if (!SizeAllowed(*p)) continue;
        if (scopes_.back().names.count(p->name))
            diag_.Error(p->location, code::kRedefinition, "redefinition of '" + p->name + "'");
        scopes_.back().names[p->name] = p.get();
        if (p->initializer) {
            Type t = Check(p->initializer);
            // A default value is converted once here, at the declaration, not again at each call
            // that leaves the argument out.
            if (!t.IsError()) Convert(p->initializer, p->type, false);
        }
    }
    if (f.body) {
        // The parameters share the body's scope.
        for (auto& s : f.body->body) CheckStatement(*s, 0);
        if (!f.returnType.IsVoid() && !AllPathsReturn(*f.body))
            diag_.Error(f.location, code::kMissingReturn, "'" + f.name + "': function must return a value");
    }
    scopes_.clear();
    function_ = nullptr;
}

// Decides whether control can run off the end of a function that must return a value. It looks at
// the shape of the statements only and does not evaluate conditions.
bool Checker::AllPathsReturn(const Stmt& s) const
{
    switch (s.kind) {
    case StmtKind::Return:
    case StmtKind::Discard: return true;
    case StmtKind::Block:
        // One returning statement is enough for a block, since nothing after it in the block can
        // be reached.
        for (const auto& b : s.body)
            if (AllPathsReturn(*b)) return true;
        return false;
    // An if without an else can be passed over, so both branches must exist and both must return.
    case StmtKind::If: return s.body.size() == 2 && AllPathsReturn(*s.body[0]) && AllPathsReturn(*s.body[1]);
    case StmtKind::DoWhile: return AllPathsReturn(*s.body[0]);
    // for and while loops end up here too: their bodies may run zero times, so a return inside
    // them guarantees nothing.
    default: return false;
    }
}

void Checker::DeclareLocal(VarDecl& v)
{
    BaseType b = v.type.base;
    if (v.type.IsVoid() || v.type.Element().IsSampler() || v.type.IsTexture() || b == BaseType::VertexShader ||
        b == BaseType::PixelShader) {
        diag_.Error(v.location, code::kTypeMismatch, "'" + v.name + "': local variables cannot be of type " + v.type.Name());
        return;
    }
    if (!SizeAllowed(v)) return;
    // The initialiser is checked before the name is entered, so in "float x = x;" the right-hand x
    // means an outer variable, if there is one.
    if (v.initializer) CheckInitializer(v);
    else if (v.isConst) diag_.Error(v.location, code::kNotConstant, "'" + v.name + "': const variables need an initialiser");
    if (scopes_.back().names.count(v.name)) {
        diag_.Error(v.location, code::kRedefinition, "redefinition of '" + v.name + "'");
        return;
    }
    scopes_.back().names[v.name] = &v;
}

// loops is the number of loops around the statement. It grows by one for a loop body and passes
// unchanged through blocks and branches, so a break inside an if inside a loop is accepted.
void Checker::CheckStatement(Stmt& s, int loops)
{
    switch (s.kind) {
    case StmtKind::Block:
        scopes_.emplace_back();
        for (auto& b : s.body) CheckStatement(*b, loops);
        scopes_.pop_back();
        break;
    case StmtKind::Expression:
        Check(s.expression);
        break;
    case StmtKind::Declaration:
        for (auto& v : s.vars) DeclareLocal(*v);
        break;
    case StmtKind::If:
        if (!Check(s.condition).IsError()) Convert(s.condition, Type::Scalar(BaseType::Bool), false, "if condition");
        // Each branch gets a scope of its own even without braces, so a bare declaration used as a
        // branch does not leak into the code after it.
        for (auto& b : s.body) {
            scopes_.emplace_back();
            CheckStatement(*b, loops);
            scopes_.pop_back();
        }
        break;
    case StmtKind::For:
    case StmtKind::While:
    case StmtKind::DoWhile:
        // The outer scope holds the variables of the for header, visible to condition, step and
        // body. The body gets a second scope, so it may declare the same name again without a
        // redefinition error.
        scopes_.emplace_back();
        if (s.init) CheckStatement(*s.init, loops);
        if (s.condition && !Check(s.condition).IsError())
            Convert(s.condition, Type::Scalar(BaseType::Bool), false, "loop condition");
        // Condition and step are checked before the body, so they cannot refer to names declared
        // inside it. This holds for do-while as well.
        if (s.expression) Check(s.expression);
        scopes_.emplace_back();
        CheckStatement(*s.body[0], loops + 1);
        scopes_.pop_back();
        scopes_.pop_back();
        break;
    case StmtKind::Return: {
        const Type& rt = function_->returnType;
        if (!s.expression) {
            if (!rt.IsVoid())
                diag_.Error(s.location, code::kMissingReturn, "'" + function_->name + "': function must return a value");
            break;
        }
        Type t = Check(s.expression);
        // The error was reported when the expression was checked, so nothing more is said about
        // the return itself.
        if (t.IsError()) break;
        if (rt.IsVoid()) {
            diag_.Error(s.location, code::kTypeMismatch, "void functions cannot return a value");
            break;
        }
        Convert(s.expression, rt, false, "return value");
        break;
    }
    case StmtKind::Break:
    case StmtKind::Continue:
        if (loops == 0)
            diag_.Error(s.location, code::kSyntax,
                        std::string(s.kind == StmtKind::Break ? "break" : "continue") + " must be inside a loop");
        break;
    case StmtKind::Discard:
    case StmtKind::Empty:
        break;
    }
}

bool Checker::CheckGlobalExpression(ExprPtr& e)
{
    // Clearing the scopes makes names resolve to globals alone. For the same reason this must not
    // be called while a function body is being checked, as its locals would be lost.
    scopes_.clear();
    return !Check(e).IsError();
}

bool Checker::ConvertTo(ExprPtr& e, const Type& to) { return Convert(e, to, false); }

// Checks one expression and everything below it. The pointer is passed by reference because a
// check may put another node in its place.
Type Checker::Check(ExprPtr& p)
{
    Expr& e = *p;
    Type t;
    switch (e.kind) {
    case ExprKind::IntLiteral: t = Type::Scalar(BaseType::Int); break;
    case ExprKind::FloatLiteral: t = Type::Scalar(BaseType::Float); break;
    case ExprKind::BoolLiteral: t = Type::Scalar(BaseType::Bool); break;
    case ExprKind::StringLiteral: t = Type::Object(BaseType::String); break;
    case ExprKind::Name: t = CheckName(e); break;
    case ExprKind::Unary:
    case ExprKind::Postfix: t = CheckUnary(p); break;
    case ExprKind::Binary: t = CheckBinary(p); break;
    case ExprKind::Assign: t = CheckAssign(p); break;
    case ExprKind::Conditional: t = CheckConditional(p); break;
    case ExprKind::Call: t = CheckCall(p); break;
    case ExprKind::Constructor: t = CheckConstructor(p); break;
    case ExprKind::Cast: t = CheckCast(p); break;
    case ExprKind::Member: t = CheckMember(p); break;
    case ExprKind::Index: t = CheckIndex(p); break;
    case ExprKind::InitList:
        diag_.Error(e.location, code::kSyntax, "syntax error: initialiser lists are allowed only in declarations");
        t = Type::ErrorType();
        break;
    }
    // The type is stored through p rather than e, because CheckCast may have replaced the node and
    // destroyed the one e refers to.
    p->type = t;
    return t;
}

Type Checker::CheckName(Expr& e)
{
    const VarDecl* v = Lookup(e.text);
    if (!v) {
        // Naming a function without calling it gets its own message, so the user is not told that
        // an existing function is undeclared.
        if (FindFunction(e.text) || FindIntrinsic(e.text))
            diag_.Error(e.location, code::kNotAFunction, "'" + e.text + "': a function name is not a value");
        else
            diag_.Error(e.location, code::kUndeclared, "undeclared identifier '" + e.text + "'");
        return Type::ErrorType();
    }
    e.variable = v;
    // Every variable counts as an l-value at this point. Whether it may really be written is
    // decided by RequireLValue, which looks at const and at effect parameters.
    e.lvalue = true;
    return v->type;
}

// Must be passed before an expression is used as the target of a write. It reports the reason for
// a refusal at the given place, except for operands that already failed, where it stays silent.
bool Checker::RequireLValue(Expr& e, SourceLocation at)
{
    if (e.type.IsError()) return false;
    const VarDecl* v = RootVariable(e);
    if (!e.lvalue || !v) {
        diag_.Error(at, code::kNotLValue, "l-value expected");
        return false;
    }
    if (v->isConst) {
        diag_.Error(at, code::kNotLValue, "l-value specifies const object");
        return false;
    }
    // Effect parameters are set from outside and are read-only in code, unless writableGlobals_ is
    // on, and even then only numeric ones can be written.
    if (v->IsEffectParameter() && !(writableGlobals_ && v->type.Element().IsNumeric())) {
        diag_.Error(at, code::kNotLValue,
                    "'" + v->name + "': global variables are implicitly constant, declare them static to modify them");
        return false;
    }
    // This mark is a side effect the rest of the tree depends on: a variable without it is taken
    // as unmodified. The tree holds its variables as const pointers, hence the const_cast.
    const_cast<VarDecl*>(v)->written = true;
    return true;
}

Type Checker::CheckUnary(ExprPtr& p)
{
    Expr& e = *p;
    Type a = Check(e.args[0]);
    if (a.IsError()) return a;
    if (!a.IsNumeric()) {
        diag_.Error(e.location, code::kTypeMismatch, "unary '" + e.text + "' is not defined on '" + a.Name() + "'");
        return Type::ErrorType();
    }
    if (e.text == "++" || e.text == "--") {
        if (!RequireLValue(*e.args[0], e.location)) return Type::ErrorType();
        return a;
    }
    // Logical not works per component, so !v on a float3 first converts v to bool3 and gives a
    // bool3.
    if (e.text == "!") {
        Type b = Shaped(BaseType::Bool, a);
        Convert(e.args[0], b, false);
        return b;
    }
    if (e.text == "~") {
        diag_.Error(e.location, code::kProfile, "bitwise operations are not supported by shader model 3 targets");
        return Type::ErrorType();
    }
    // Sign operators have no meaning on bool, so the operand is raised to int in the same shape:
    // -b on a bool is an int.
    if (a.base == BaseType::Bool) {
        Type i = Shaped(BaseType::Int, a);
        Convert(e.args[0], i, false);
        return i;
    }
    return a;
}

// Finds the type both operands are brought to before an operation. The base type is the higher
// ranked of the two, and the shape follows from the first rule below that fits. Nothing is
// converted here; callers do that with the result.
bool Checker::CommonType(const Expr& ea, const Expr& eb, SourceLocation at, Type* out)
{
    const Type& a = ea.type;
    const Type& b = eb.type;
    if (!a.IsNumeric() || !b.IsNumeric()) {
        diag_.Error(at, code::kTypeMismatch,
                    "type mismatch between '" + a.Name() + "' and '" + b.Name() + "'");
        return false;
    }
    // A scalar takes on the shape of the other side, so int3 with float gives float3.
    BaseType base = Higher(a.base, b.base);
    if (a.IsScalar()) *out = Shaped(base, b);
    else if (b.IsScalar()) *out = Shaped(base, a);
    else if (a.shape == b.shape) {
        *out = Shaped(base, a);
        // With the same kind of shape the smaller extent wins in each direction: float4 with
        // float2 gives float2. Converting the wider operand afterwards is what raises the
        // truncation warning.
        out->rows = std::min(a.rows, b.rows);
        out->cols = std::min(a.cols, b.cols);
    } else if (a.Components() == b.Components()) {
        *out = Shaped(base, a.IsVector() ? a : b);
    } else if ((a.IsVector() && b.IsMatrix() && (b.rows == 1 || b.cols == 1)) ||
               (b.IsVector() && a.IsMatrix() && (a.rows == 1 || a.cols == 1))) {
        // A vector meets a matrix of a single row or column, which is treated as a vector: float3
        // with float1x4 gives min(3, 4) = 3 components.
        const Type& v = a.IsVector() ? a : b;
        const Type& m = a.IsVector() ? b : a;
        *out = Type::Vector(base, std::min<int>(v.cols, m.Components()));
    } else {
        diag_.Error(at, code::kTypeMismatch, "type mismatch between '" + a.Name() + "' and '" + b.Name() + "'");
        return false;
    }
    return true;
}

Type Checker::CheckBinary(ExprPtr& p)
{
    Expr& e = *p;
    Type a = Check(e.args[0]);
    Type b = Check(e.args[1]);
    if (a.IsError() || b.IsError()) return Type::ErrorType();
    // The comma operator yields its right operand as it is, so the two sides need no common type.
    if (e.text == ",") return b;
    if (IsBitwise(e.text)) {
        diag_.Error(e.location, code::kProfile, "bitwise operations are not supported by shader model 3 targets");
        return Type::ErrorType();
    }
    Type common;
    if (!CommonType(*e.args[0], *e.args[1], e.location, &common)) return Type::ErrorType();
    if (e.text == "&&" || e.text == "||") {
        Type bt = Shaped(BaseType::Bool, common);
        Convert(e.args[0], bt, false);
        Convert(e.args[1], bt, false);
        return bt;
    }
    if (IsComparison(e.text)) {
        // Operands are compared in their common type, and the answer is one bool per component:
        // float3 < int gives bool3.
        Convert(e.args[0], common, false);
        Convert(e.args[1], common, false);
        return Shaped(BaseType::Bool, common);
    }
    // Arithmetic on two bools is done in int, so true + true has type int.
    if (common.base == BaseType::Bool) common.base = BaseType::Int;
    Convert(e.args[0], common, false);
    Convert(e.args[1], common, false);
    return common;
}

Type Checker::CheckAssign(ExprPtr& p)
{
    Expr& e = *p;
    Type a = Check(e.args[0]);
    Type b = Check(e.args[1]);
    if (a.IsError() || b.IsError()) return Type::ErrorType();
    // This also marks the target variable as written, so it comes after both operands are known to
    // be free of errors.
    if (!RequireLValue(*e.args[0], e.location)) return Type::ErrorType();
    if (IsBitwise(e.text)) {
        diag_.Error(e.location, code::kProfile, "bitwise operations are not supported by shader model 3 targets");
        return Type::ErrorType();
    }
    if (e.text != "=" && (!a.IsNumeric() || !b.IsNumeric())) {
        diag_.Error(e.location, code::kTypeMismatch, "'" + e.text + "' needs numeric operands");
        return Type::ErrorType();
    }
    // Only the right side is ever converted; the target keeps its type. For a plain "=" this is
    // also the test that struct and other object types agree.
    if (!Convert(e.args[1], a, false)) return Type::ErrorType();
    return a;
}

Type Checker::CheckConditional(ExprPtr& p)
{
    Expr& e = *p;
    Type c = Check(e.args[0]);
    Type a = Check(e.args[1]);
    Type b = Check(e.args[2]);
    if (c.IsError() || a.IsError() || b.IsError()) return Type::ErrorType();
    // Structs need a separate path because CommonType refuses whatever is not numeric. They can be
    // chosen only as a whole, hence the scalar condition.
    if (a.IsStruct() && SameType(a, b) && c.IsScalar()) {
        Convert(e.args[0], Type::Scalar(BaseType::Bool), false);
        return a;
    }
    Type common;
    if (!CommonType(*e.args[1], *e.args[2], e.location, &common)) return Type::ErrorType();
    // A vector condition chooses per component, so the result can be no wider than the condition:
    // bool2 ? float4 : float4 gives float2. Only the extents and the shape are taken over; the
    // base type stays that of the two values.
    if (!c.IsScalar()) {
        Type shaped;
        if (!CommonType(*e.args[0], *e.args[1], e.location, &shaped)) return Type::ErrorType();
        common.rows = shaped.rows;
        common.cols = shaped.cols;
        common.shape = shaped.shape;
    }
    Convert(e.args[0], c.IsScalar() ? Type::Scalar(BaseType::Bool) : Shaped(BaseType::Bool, common), false);
    Convert(e.args[1], common, false);
    Convert(e.args[2], common, false);
    return common;
}

// Rates a conversion for overload choice, lower being better, with -1 for impossible. A change of
// base type costs 1; spreading a scalar or reshaping the same number of components adds 2; losing
// components adds 3. So int to float is 1, float to float3 is 2 and int4 to float2 is 1 + 3 = 4.
int Checker::ConversionCost(const Type& from, const Type& to) const
{
    // Operands that already failed cost nothing, so they do not cause a second error about a
    // missing overload.
    if (from.IsError() || to.IsError()) return 0;
    if (SameType(from, to)) return 0;
    if (from.IsArray() || to.IsArray() || from.IsStruct() || to.IsStruct()) return -1;
    if (!from.IsNumeric() || !to.IsNumeric()) {
        if (from.IsSampler() && to.IsSampler()) return 1;
        return -1;
    }
    int cost = from.base == to.base ? 0 : 1;
    if (from.shape == to.shape && from.rows == to.rows && from.cols == to.cols) return cost;
    if (from.IsScalar()) return cost + 2;
    if (to.IsScalar()) return cost + 3;
    if (from.shape == to.shape && from.rows >= to.rows && from.cols >= to.cols) return cost + 3;
    if (from.Components() == to.Components()) return cost + 2;
    return -1;
}

// Where an expression starts, for messages about the whole of it.
static SourceLocation StartOf(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Member:
    case ExprKind::Index:
    case ExprKind::Binary:
    case ExprKind::Assign:
    case ExprKind::Conditional:
    case ExprKind::Postfix:
        // For operators the text begins with the left operand, so a * b + c is followed down to a.
        return e.args.empty() ? e.location : StartOf(*e.args[0]);
    case ExprKind::Cast:
        // A cast the checker inserted has no text of its own, so the search continues inside it.
        return e.implicit && !e.args.empty() ? StartOf(*e.args[0]) : e.location;
    default:
        return e.location;
    }
}

// Makes e have type to, replacing it by a Cast that owns the old expression, or reports why it
// cannot and returns false. e must have been checked. Equal types return true with no new node,
// and error types return false with no message.
bool Checker::Convert(ExprPtr& e, const Type& to, bool explicitCast, const char* context)
{
    const Type from = e->type;
    if (from.IsError() || to.IsError()) return false;
    if (SameType(from, to)) return true;
    auto fail = [&]() {
        diag_.Error(StartOf(*e), code::kCannotConvert,
                    std::string("cannot convert from '") + from.Name() + "' to '" + to.Name() + "'" +
                        (context ? std::string(" in ") + context : ""));
        return false;
    };
    // Equal types were handled above, so any array that gets this far differs in size or element
    // and cannot be converted.
    if (from.IsArray() || to.IsArray()) return fail();
    if (to.IsStruct()) {
        // (S)0 fills a struct with one scalar.
        if (explicitCast && from.IsScalar()) {
            e = WrapCast(std::move(e), to);
            return true;
        }
        return fail();
    }
    // Sampler kinds pass without a cast node, so e keeps its own sampler type.
    if (from.IsSampler() && to.IsSampler()) return true;
    if (!from.IsNumeric() || !to.IsNumeric()) return fail();
    bool truncates = false;
    // The empty branches are conversions that lose no components: the same extents, a scalar
    // spread over all of them, and an equal count in another shape, such as float4 to float2x2.
    // They must stay in this order, because each later test assumes the earlier ones failed.
    if (from.shape == to.shape && from.rows == to.rows && from.cols == to.cols) {
    } else if (from.IsScalar()) {
    } else if (to.IsScalar()) {
        truncates = true;
    } else if (from.shape == to.shape && from.rows >= to.rows && from.cols >= to.cols) {
        truncates = true;
    } else if (from.Components() == to.Components()) {
    } else if (explicitCast && from.Components() > to.Components() &&
               (to.IsVector() || (from.IsVector() && to.IsMatrix()))) {
        // Only a written cast gets here, for example (float3) on a float4x4, where 16 components
        // drop to 3. The same conversion without the cast falls through to the error.
        truncates = true;
    } else {
        return fail();
    }
    if (!explicitCast) {
        // A written cast states that the loss is wanted, so only implicit conversions warn.
        // Truncation is tested first, so a float4 going into an int2 gives the truncation warning
        // alone.
        if (truncates) diag_.Warning(StartOf(*e), code::kTruncation, "implicit truncation of vector type");
        else if (from.IsFloatLike() && to.IsIntLike())
            diag_.Warning(StartOf(*e), code::kPrecisionLoss, "conversion from larger type to smaller, possible loss of data");
    }
    e = WrapCast(std::move(e), to);
    return true;
}

Type Checker::CheckCall(ExprPtr& p)
{
    Expr& e = *p;
    // A variable hides an intrinsic of the same name, so calling it is an error. If a user
    // function shares the name, the call goes to the function.
    if (Lookup(e.text) && !FindFunction(e.text)) {
        diag_.Error(e.location, code::kNotAFunction, "'" + e.text + "': not a function");
        return Type::ErrorType();
    }
    // Overloads are chosen by argument type, so all arguments are checked before any candidate is
    // looked at.
    for (auto& a : e.args)
        if (Check(a).IsError()) return Type::ErrorType();
    auto range = functions_.equal_range(e.text);
    // Intrinsics are consulted only when no user function has the name, so a user function
    // replaces an intrinsic completely, even where its parameters do not fit.
    if (range.first == range.second) {
        if (const IntrinsicInfo* in = FindIntrinsic(e.text)) return CheckIntrinsic(p, static_cast<int>(in->id));
        diag_.Error(e.location, code::kUndeclared, "undeclared identifier '" + e.text + "'");
        return Type::ErrorType();
    }
    FunctionDecl* best = nullptr;
    int bestCost = 1 << 30;
    for (auto it = range.first; it != range.second; ++it) {
        FunctionDecl* f = it->second;
        size_t required = 0;
        for (auto& prm : f->params)
            if (!prm->initializer) ++required;
        // Parameters with defaults may be left out: with three parameters, one of them defaulted,
        // calls with two or three arguments are considered.
        if (e.args.size() < required || e.args.size() > f->params.size()) continue;
        int cost = 0;
        for (size_t i = 0; i < e.args.size() && cost >= 0; ++i) {
            int c = ConversionCost(e.args[i]->type, f->params[i]->type);
            if (c < 0) cost = -1;
            else cost += c;
        }
        // One argument that cannot be converted rules out the whole candidate. Otherwise the costs
        // are added up, and f(1) prefers f(int) at 0 over f(float) at 1.
        if (cost < 0) continue;
        // A definition beats a prototype of the same signature.
        if (cost < bestCost || (cost == bestCost && f->body && best && !best->body)) {
            best = f;
            bestCost = cost;
        }
    }
    if (!best) {
        diag_.Error(e.location, code::kNoOverload,
                    "'" + e.text + "': no matching " + std::to_string(e.args.size()) + " parameter function");
        return Type::ErrorType();
    }
    if (!best->body) {
        // Look for a later definition with the same parameter types.
        for (auto it = range.first; it != range.second; ++it) {
            FunctionDecl* f = it->second;
            if (!f->body || f->params.size() != best->params.size()) continue;
            bool same = true;
            for (size_t i = 0; i < f->params.size(); ++i) same = same && SameType(f->params[i]->type, best->params[i]->type);
            if (same) best = f;
        }
    }
    e.function = best;
    // Goes through the given arguments only. Parameters that were left out add nothing to the call
    // node.
    for (size_t i = 0; i < e.args.size(); ++i) {
        const VarDecl& prm = *best->params[i];
        if (prm.direction != ParamDirection::In) {
            if (!RequireLValue(*e.args[i], e.args[i]->location)) return Type::ErrorType();
            // The value of an out parameter flows back from the function, so the conversion is
            // tested from parameter to argument.
            if (!SameType(e.args[i]->type, prm.type) && ConversionCost(prm.type, e.args[i]->type) < 0) {
                diag_.Error(e.args[i]->location, code::kCannotConvert,
                            "cannot convert output parameter from '" + prm.type.Name() + "' to '" +
                                e.args[i]->type.Name() + "'");
                return Type::ErrorType();
            }
            // No cast is wrapped around such an argument, since a Cast node is not something that
            // can be written to.
            continue;
        }
        if (!Convert(e.args[i], prm.type, false)) return Type::ErrorType();
    }
    return best->returnType;
}

// Checks a call of a built-in function whose arguments CheckCall has already checked. The first
// switch deals with families that share one typing rule; functions of the Special form go on to
// the second switch, which treats them one by one.
Type Checker::CheckIntrinsic(ExprPtr& p, int which)
{
    Expr& e = *p;
    const IntrinsicInfo& info = IntrinsicInfoOf(static_cast<Intrinsic>(which));
    e.intrinsic = which;
    size_t n = e.args.size();
    auto arity = [&](size_t want) {
        if (n == want) return true;
        diag_.Error(e.location, code::kNoOverload,
                    std::string("'") + info.name + "': intrinsic function does not take " + std::to_string(n) +
                        " parameters");
        return false;
    };
    auto numeric = [&](size_t i) {
        if (e.args[i]->type.IsNumeric()) return true;
        diag_.Error(e.args[i]->location, code::kNoOverload,
                    std::string("'") + info.name + "': no matching overload for argument " + std::to_string(i + 1) +
                        " of type '" + e.args[i]->type.Name() + "'");
        return false;
    };
    auto vectorArg = [&](size_t i) {
        if (!numeric(i)) return false;
        if (e.args[i]->type.IsMatrix()) {
            diag_.Error(e.args[i]->location, code::kNoOverload,
                        std::string("'") + info.name + "': matrices are not accepted here");
            return false;
        }
        return true;
    };
    // Doubles stay double, and half, int and bool become float, with the shape unchanged.
    auto floatOf = [](const Type& t) { return Shaped(t.base == BaseType::Double ? BaseType::Double : BaseType::Float, t); };
    // The common shape of all arguments, in float.
    auto commonAll = [&](Type* out) {
        Type t = e.args[0]->type;
        // t is copied into a temporary expression so that CommonType can read the type so far
        // while it writes the new one to t. For float4, float and float2 the result goes from
        // float4 to float4 to float2.
        for (size_t i = 1; i < n; ++i) {
            Expr tmp;
            tmp.type = t;
            if (!CommonType(tmp, *e.args[i], e.location, &t)) return false;
        }
        *out = floatOf(t);
        return true;
    };

    switch (info.form) {
    case IntrinsicForm::UnaryFloat:
    case IntrinsicForm::UnarySame:
    case IntrinsicForm::Sign: {
        if (!arity(1) || !numeric(0)) return Type::ErrorType();
        Type t = e.args[0]->type;
        // This form keeps integers as integers and only lifts bool to int; the other two compute
        // in float or double. Sign then returns int in the shape of its argument.
        if (info.form == IntrinsicForm::UnarySame) {
            if (t.base == BaseType::Bool) t.base = BaseType::Int;
        } else {
            t = floatOf(t);
        }
        Convert(e.args[0], t, false);
        return info.form == IntrinsicForm::Sign ? Shaped(BaseType::Int, t) : t;
    }
    case IntrinsicForm::Binary:
    case IntrinsicForm::Ternary: {
        if (!arity(info.form == IntrinsicForm::Binary ? 2 : 3)) return Type::ErrorType();
        for (size_t i = 0; i < n; ++i)
            if (!numeric(i)) return Type::ErrorType();
        Type t;
        if (!commonAll(&t)) return Type::ErrorType();
        // commonAll gave a floating type. If no argument is floating, min and max go back to int,
        // so max(i, 2) is int while max(i, 2.0) is float.
        if (info.id == Intrinsic::Min || info.id == Intrinsic::Max) {
            bool allInt = true;
            for (auto& a : e.args) allInt = allInt && a->type.IsIntLike();
            if (allInt) t.base = BaseType::Int;
        }
        for (auto& a : e.args) Convert(a, t, false);
        return t;
    }
    case IntrinsicForm::Reduce: {
        if (!arity(1) || !numeric(0)) return Type::ErrorType();
        // The argument is left in its own type and shape, as only the single bool that comes out
        // is fixed.
        return Type::Scalar(BaseType::Bool);
    }
    case IntrinsicForm::Texture: {
        if (info.mode == TextureMode::Plain && n == 4) {
            // tex2D(s, uv, ddx, ddy) and its kin are the gradient forms.
            return CheckIntrinsic(p, static_cast<int>(TextureIntrinsic(info.sampler, TextureMode::Grad)));
        }
        bool grad = info.mode == TextureMode::Grad;
        if (!arity(grad ? 4 : 2)) return Type::ErrorType();
        const Type& s = e.args[0]->type;
        BaseType want = info.sampler;
        if (!s.IsSampler() || s.IsArray()) {
            diag_.Error(e.args[0]->location, code::kNoOverload,
                        std::string("'") + info.name + "': the first argument must be a sampler, not '" + s.Name() + "'");
            return Type::ErrorType();
        }
        // sampler and sampler2D are one type; the other kinds must match.
        bool ok = s.base == want || (want == BaseType::Sampler1D && s.base == BaseType::Sampler) ||
                  (s.base == BaseType::Sampler && e.args[0]->variable && want != BaseType::Sampler &&
                   e.args[0]->variable->type.base == BaseType::Sampler);
        // The last alternative lets a variable declared as plain sampler serve any kind of lookup,
        // but only when it is named directly: the variable pointer is set on Name nodes, so an
        // indexed element does not qualify through it.
        if (!ok) {
            diag_.Error(e.args[0]->location, code::kNoOverload,
                        std::string("'") + info.name + "': no matching overload for a " + s.Name());
            return Type::ErrorType();
        }
        // Coordinates and gradients all have the width the intrinsic asks for. With a width of 2,
        // a float4 is cut to float2 with a truncation warning.
        for (size_t i = 1; i < n; ++i) {
            if (!vectorArg(i)) return Type::ErrorType();
            int size = info.coordinates;
            Type c = size == 1 ? Type::Scalar(BaseType::Float) : Type::Vector(BaseType::Float, size);
            if (!Convert(e.args[i], c, false)) return Type::ErrorType();
        }
        return Type::Vector(BaseType::Float, 4);
    }
    case IntrinsicForm::Special:
        break;
    }

    switch (info.id) {
    case Intrinsic::Clip: {
        if (!arity(1) || !numeric(0)) return Type::ErrorType();
        Convert(e.args[0], floatOf(e.args[0]->type), false);
        return Type::Void();
    }
    // Both arguments are brought to one common vector first, so dot of a float3 and a float4 uses
    // three components. Reflect returns that vector type, the other two a scalar.
    case Intrinsic::Dot:
    case Intrinsic::Distance:
    case Intrinsic::Reflect: {
        if (!arity(2) || !vectorArg(0) || !vectorArg(1)) return Type::ErrorType();
        Type t;
        if (!commonAll(&t)) return Type::ErrorType();
        Convert(e.args[0], t, false);
        Convert(e.args[1], t, false);
        if (info.id == Intrinsic::Reflect) return t;
        return Type::Scalar(t.base == BaseType::Double ? BaseType::Double : BaseType::Float);
    }
    case Intrinsic::Refract: {
        if (!arity(3) || !vectorArg(0) || !vectorArg(1) || !numeric(2)) return Type::ErrorType();
        Type t;
        // The third argument is a scalar and must not influence the common shape, so it is taken
        // out while the first two are compared. commonAll reads n by reference, so n has to
        // follow, and the argument is put back before any return so that the node stays complete.
        ExprPtr third = std::move(e.args[2]);
        e.args.pop_back();
        n = 2;
        bool ok = commonAll(&t);
        e.args.push_back(std::move(third));
        n = 3;
        if (!ok) return Type::ErrorType();
        Convert(e.args[0], t, false);
        Convert(e.args[1], t, false);
        Convert(e.args[2], Type::Scalar(BaseType::Float), false);
        return t;
    }
    case Intrinsic::Length:
    case Intrinsic::Normalize: {
        if (!arity(1) || !vectorArg(0)) return Type::ErrorType();
        Type t = floatOf(e.args[0]->type);
        Convert(e.args[0], t, false);
        return info.id == Intrinsic::Length ? Type::Scalar(t.base) : t;
    }
    case Intrinsic::Cross: {
        if (!arity(2) || !vectorArg(0) || !vectorArg(1)) return Type::ErrorType();
        // The cross product exists only for three components. A float4 is cut down with a warning,
        // while a float2 cannot be converted and fails.
        Type t = Type::Vector(BaseType::Float, 3);
        if (!Convert(e.args[0], t, false) || !Convert(e.args[1], t, false)) return Type::ErrorType();
        return t;
    }
    case Intrinsic::Lit: {
        if (!arity(3)) return Type::ErrorType();
        for (size_t i = 0; i < 3; ++i)
            if (!numeric(i) || !Convert(e.args[i], Type::Scalar(BaseType::Float), false)) return Type::ErrorType();
        return Type::Vector(BaseType::Float, 4);
    }
    case Intrinsic::SinCos: {
        if (!arity(3) || !numeric(0)) return Type::ErrorType();
        Type t = floatOf(e.args[0]->type);
        Convert(e.args[0], t, false);
        for (size_t i = 1; i < 3; ++i) {
            // The two results are written into the arguments, so each must be an l-value, and each
            // is marked as written.
            if (!RequireLValue(*e.args[i], e.args[i]->location)) return Type::ErrorType();
            // Giving both sides the argument's own base type makes the comparison look at shape
            // alone. A half3 is thus accepted for a float3 result, while the second half of the
            // test refuses an int3.
            if (!SameType(Shaped(e.args[i]->type.base, e.args[i]->type), Shaped(e.args[i]->type.base, t)) ||
                !e.args[i]->type.IsFloatLike()) {
                diag_.Error(e.args[i]->location, code::kCannotConvert,
                            "'sincos': output parameter must be of type '" + t.Name() + "'");
                return Type::ErrorType();
            }
        }
        return Type::Void();
    }
    case Intrinsic::Modf:
    case Intrinsic::Frexp: {
        // (x, out whole) -> fraction; (x, out exponent) -> mantissa
        if (!arity(2) || !numeric(0)) return Type::ErrorType();
        Type t = floatOf(e.args[0]->type);
        Convert(e.args[0], t, false);
        if (!RequireLValue(*e.args[1], e.args[1]->location)) return Type::ErrorType();
        // The same shape-only comparison as for sincos: the base type may differ as long as it is
        // a floating one.
        if (!SameType(Shaped(e.args[1]->type.base, e.args[1]->type), Shaped(e.args[1]->type.base, t)) ||
            !e.args[1]->type.IsFloatLike()) {
            diag_.Error(e.args[1]->location, code::kCannotConvert,
                        std::string("'") + info.name + "': output parameter must be of type '" + t.Name() + "'");
            return Type::ErrorType();
        }
        return t;
    }
    case Intrinsic::IsFinite:
    case Intrinsic::IsInf:
    case Intrinsic::IsNan: {
        if (!arity(1) || !numeric(0)) return Type::ErrorType();
        Type t = floatOf(e.args[0]->type);
        Convert(e.args[0], t, false);
        return Shaped(BaseType::Bool, t);
    }
    case Intrinsic::Determinant: {
        if (!arity(1) || !numeric(0)) return Type::ErrorType();
        Type m = e.args[0]->type;
        if (!m.IsMatrix() || m.rows != m.cols) {
            diag_.Error(e.location, code::kNoOverload, "'determinant': the argument must be a square matrix");
            return Type::ErrorType();
        }
        Type f = floatOf(m);
        f.rowMajor = m.rowMajor;
        Convert(e.args[0], f, false);
        return Type::Scalar(f.base);
    }
    case Intrinsic::ColorToUbyte4: {
        if (!arity(1) || !numeric(0) || !Convert(e.args[0], Type::Vector(BaseType::Float, 4), false))
            return Type::ErrorType();
        return Type::Vector(BaseType::Int, 4);
    }
    case Intrinsic::Noise:
        diag_.Error(e.location, code::kProfile, "'noise' is only available to texture shaders (D3DXFillTextureTX)");
        return Type::ErrorType();
    case Intrinsic::Transpose: {
        if (!arity(1) || !numeric(0)) return Type::ErrorType();
        const Type& m = e.args[0]->type;
        if (!m.IsMatrix()) {
            diag_.Error(e.location, code::kNoOverload, "'transpose': the argument must be a matrix");
            return Type::ErrorType();
        }
        // Rows and columns change places, so a float2x3 gives a float3x2. The base type is kept
        // and the argument is not converted.
        return Type::Matrix(m.base, m.cols, m.rows);
    }
    case Intrinsic::Mul: {
        if (!arity(2) || !numeric(0) || !numeric(1)) return Type::ErrorType();
        Type a = e.args[0]->type, b = e.args[1]->type;
        BaseType base = Higher(a.base, b.base);
        if (base == BaseType::Bool) base = BaseType::Int;
        // A scalar factor scales every component, so the result takes the other operand's shape,
        // and the scalar stays a scalar instead of being spread out.
        if (a.IsScalar() || b.IsScalar()) {
            Type t = Shaped(base, a.IsScalar() ? b : a);
            Convert(e.args[0], a.IsScalar() ? Type::Scalar(base) : t, false);
            Convert(e.args[1], b.IsScalar() ? Type::Scalar(base) : t, false);
            return t;
        }
        // Row vector convention: a vector on the left is a row, on the right a column.
        int inner;
        Type ta, tb, result;
        if (a.IsVector() && b.IsVector()) {
            // Two vectors multiply to a scalar, as a dot product over the shorter length.
            inner = std::min(a.cols, b.cols);
            ta = Type::Vector(base, inner);
            tb = ta;
            result = Type::Scalar(base);
        } else if (a.IsVector()) {
            // The extents that meet are cut to the smaller one. For a float3 times a float4x4
            // inner is 3, the matrix becomes 3x4 and the result is a float4.
            inner = std::min<int>(a.cols, b.rows);
            ta = Type::Vector(base, inner);
            tb = Type::Matrix(base, inner, b.cols);
            result = b.cols == 1 ? Type::Scalar(base) : Type::Vector(base, b.cols);
        } else if (b.IsVector()) {
            // The mirrored case: a float4x4 times a float3 gives inner = 3, cuts the matrix to 4x3
            // and returns a float4, one component per row.
            inner = std::min<int>(a.cols, b.cols);
            ta = Type::Matrix(base, a.rows, inner);
            tb = Type::Vector(base, inner);
            result = a.rows == 1 ? Type::Scalar(base) : Type::Vector(base, a.rows);
        } else {
            // A float4x3 times a float4x4 has inner = min(3, 4) = 3, so the right matrix becomes
            // 3x4 and the result is 4x4.
            inner = std::min(a.cols, b.rows);
            ta = Type::Matrix(base, a.rows, inner);
            tb = Type::Matrix(base, inner, b.cols);
            result = Type::Matrix(base, a.rows, b.cols);
        }
        // The new types were built from extents alone, so the packing of the arguments is copied
        // over and the conversion changes only base type and size.
        ta.rowMajor = a.rowMajor;
        tb.rowMajor = b.rowMajor;
        Convert(e.args[0], ta, false);
        Convert(e.args[1], tb, false);
        return result;
    }
    default:
        break;
    }
    // Reached by an intrinsic of the Special form that has no case above, so a table entry without
    // a typing rule ends in an error instead of an untyped node.
    diag_.Error(e.location, code::kNoOverload, std::string("'") + info.name + "': not supported");
    return Type::ErrorType();
}

Type Checker::CheckConstructor(ExprPtr& p)
{
    Expr& e = *p;
    Type t = e.typeSpec;
    if (!t.IsNumeric()) {
        diag_.Error(e.location, code::kConstructorArgs, "'" + t.Name() + "' cannot be constructed");
        return Type::ErrorType();
    }
    int have = 0;
    for (auto& a : e.args) {
        Type at = Check(a);
        if (at.IsError()) return at;
        if (!at.IsNumeric()) {
            diag_.Error(a->location, code::kCannotConvert,
                        "cannot convert from '" + at.Name() + "' to '" + t.Name() + "'");
            return Type::ErrorType();
        }
        have += at.Components();
    }
    // One scalar fills the whole value, as in float4(1). The argument is converted to the base
    // type only and stays a scalar under the constructor node.
    if (e.args.size() == 1 && e.args[0]->type.IsScalar()) {
        Convert(e.args[0], Type::Scalar(t.base), false);
        return t;
    }
    // Otherwise the components must add up exactly: float4(v.xyz, 1) has 3 + 1 = 4, while float3
    // of a single float4 is refused, unlike a cast.
    if (have != t.Components()) {
        diag_.Error(e.location, code::kConstructorArgs, "incorrect number of arguments to numeric-type constructor");
        return Type::ErrorType();
    }
    // Each argument keeps its own shape and changes only its base type; joining the pieces is left
    // to the constructor node.
    for (auto& a : e.args) Convert(a, Shaped(t.base, a->type), false);
    return t;
}

Type Checker::CheckCast(ExprPtr& p)
{
    Expr& e = *p;
    Type a = Check(e.args[0]);
    if (a.IsError()) return a;
    Type to = e.typeSpec;
    // When the type does not change the node stays as it is, with its operand inside.
    if (SameType(a, to)) return to;
    ExprPtr inner = std::move(e.args[0]);
    if (!Convert(inner, to, true, "a cast")) return Type::ErrorType();
    // Convert wrapped the operand in its own cast node: keep that one in place of this.
    p = std::move(inner);
    // The old node, and with it the reference e, is gone by now, so only p may be used. The mark
    // is cleared because this cast was written in the source, which matters to StartOf.
    p->implicit = false;
    return to;
}

Type Checker::CheckMember(ExprPtr& p)
{
    Expr& e = *p;
    Type a = Check(e.args[0]);
    if (a.IsError()) return a;
    if (a.IsStruct()) {
        const auto& fields = a.structDecl->fields;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i]->name == e.text) {
                // Records the field's position in the struct, so later steps need not compare
                // names again. The field can be written if the struct expression can.
                e.field = static_cast<int>(i);
                e.lvalue = e.args[0]->lvalue;
                return fields[i]->type;
            }
        }
        diag_.Error(e.location, code::kInvalidSubscript, "invalid subscript '" + e.text + "'");
        return Type::ErrorType();
    }
    if (!a.IsNumeric()) {
        diag_.Error(e.location, code::kInvalidSubscript, "invalid subscript '" + e.text + "'");
        return Type::ErrorType();
    }
    const std::string& s = e.text;
    int count = 0;
    bool ok = true;
    if (a.IsMatrix()) {
        // _m00 (from 0) or _11 (from 1) groups.
        size_t i = 0;
        while (i < s.size() && ok) {
            // Every group starts with an underscore, and at most four fit, which also keeps the
            // writes inside the swizzle array.
            if (s[i] != '_' || count == 4) {
                ok = false;
                break;
            }
            ++i;
            int base = 1;
            if (i < s.size() && s[i] == 'm') {
                base = 0;
                ++i;
            }
            if (i + 2 > s.size()) {
                ok = false;
                break;
            }
            // The digits are made zero-based: in a float4x4, _m12 and _23 both give row 1, column
            // 2.
            int r = s[i] - '0' - base, c = s[i + 1] - '0' - base;
            if (r < 0 || r >= a.rows || c < 0 || c >= a.cols) {
                ok = false;
                break;
            }
            // Stored as one flat number, row times columns plus column, so row 1, column 2 of a
            // float4x4 is 1 * 4 + 2 = 6.
            e.swizzle[count++] = static_cast<std::uint8_t>(r * a.cols + c);
            i += 2;
        }
    } else {
        static const char* const kSets[] = {"xyzw", "rgba"};
        // A scalar counts as a vector of one, so f.xxx is allowed and gives three components,
        // while f.y is out of range.
        int size = a.IsScalar() ? 1 : a.cols;
        ok = !s.empty() && s.size() <= 4;
        for (const char* set : kSets) {
            if (!ok) break;
            bool inSet = true;
            // All letters must come from one set, so "xg" matches neither and is refused below
            // with a count of 0. strchr also finds the terminating zero, hence the extra test for
            // that character.
            for (char c : s) inSet = inSet && std::strchr(set, c) != nullptr && c != '\0';
            if (!inSet) continue;
            for (char c : s) {
                int idx = static_cast<int>(std::strchr(set, c) - set);
                if (idx >= size) ok = false;
                e.swizzle[count++] = static_cast<std::uint8_t>(idx);
            }
            break;
        }
        if (count == 0) ok = false;
    }
    if (!ok || count == 0) {
        diag_.Error(e.location, code::kInvalidSubscript, "invalid subscript '" + s + "'");
        return Type::ErrorType();
    }
    e.swizzleCount = count;
    bool repeats = false;
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j) repeats = repeats || e.swizzle[i] == e.swizzle[j];
    // v.xx can be read but not assigned, because two values would go to one component.
    e.lvalue = e.args[0]->lvalue && !repeats;
    BaseType b = a.base;
    return count == 1 ? Type::Scalar(b) : Type::Vector(b, count);
}

Type Checker::CheckIndex(ExprPtr& p)
{
    Expr& e = *p;
    Type a = Check(e.args[0]);
    Type i = Check(e.args[1]);
    if (a.IsError() || i.IsError()) return Type::ErrorType();
    if (!i.IsScalar()) {
        diag_.Error(e.args[1]->location, code::kInvalidSubscript, "array index must be a scalar");
        return Type::ErrorType();
    }
    // Converted as if by a written cast, so a float index raises no warning about lost precision.
    Convert(e.args[1], Type::Scalar(BaseType::Int), true);
    int bound;
    Type result;
    // The array test comes first, because the elements of a float4[8] are vectors themselves: the
    // first index picks the element, the next one a component.
    if (a.IsArray()) {
        bound = a.arraySize;
        result = a.Element();
    } else if (a.IsVector()) {
        bound = a.cols;
        result = Type::Scalar(a.base);
    } else if (a.IsMatrix()) {
        // Indexing a matrix picks a row, so a float4x3 accepts 0 to 3 and gives a float3.
        bound = a.rows;
        result = Type::Vector(a.base, a.cols);
    } else {
        diag_.Error(e.location, code::kInvalidSubscript, "'" + a.Name() + "' cannot be indexed");
        return Type::ErrorType();
    }
    const Expr* idx = e.args[1].get();
    // The conversion above may have wrapped the index, so the literal is looked for one level
    // down.
    if (idx->kind == ExprKind::Cast) idx = idx->args[0].get();
    // Only literal indices can be judged here: on an array of 8, a 7 passes and an 8 is an error.
    // Computed indices are not range-checked.
    if ((idx->kind == ExprKind::IntLiteral || idx->kind == ExprKind::FloatLiteral) &&
        (idx->number < 0 || idx->number >= bound)) {
        diag_.Error(e.args[1]->location, code::kInvalidSubscript, "array index out of bounds");
        return Type::ErrorType();
    }
    e.lvalue = e.args[0]->lvalue;
    return result;
}

}  // namespace hlsl
