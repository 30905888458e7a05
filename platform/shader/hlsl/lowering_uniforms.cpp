// Static globals, parameters in constant registers and samplers.
#include "shader/hlsl/lowerer.h"

namespace hlsl {

// Decides which registers a shader's globals, samplers, literals and temporaries occupy.
// CollectReferences finds what the entry function can reach, and PrepareStatics gives the statics
// and written parameters among it a value in vars_. Uniform and SamplerValue hand out numbers on
// first use and remember them. AllocateRegisters then maps virtual temporaries to physical ones,
// and Finish drops unread literals and places the rest behind the parameters. Finish must come
// after the last call to Uniform, because nextUniform_ is where the literals start.
void Lowering::CollectReferences(const Expr& e, std::set<const VarDecl*>* vars, std::set<const FunctionDecl*>* fns)
{
    if (e.kind == ExprKind::Name && e.variable) vars->insert(e.variable);
    // The function is recorded before its body is walked, so each body is visited once and
    // recursive functions do not loop here.
    if (e.kind == ExprKind::Call && e.function && !fns->count(e.function)) {
        fns->insert(e.function);
        if (e.function->body) CollectReferences(*e.function->body, vars, fns);
    }
    for (const auto& a : e.args) CollectReferences(*a, vars, fns);
}

void Lowering::CollectReferences(const Stmt& s, std::set<const VarDecl*>* vars, std::set<const FunctionDecl*>* fns)
{
    if (s.expression) CollectReferences(*s.expression, vars, fns);
    if (s.condition) CollectReferences(*s.condition, vars, fns);
    if (s.init) CollectReferences(*s.init, vars, fns);
    for (const auto& d : s.vars)
        if (d->initializer) CollectReferences(*d->initializer, vars, fns);
    for (const auto& b : s.body) CollectReferences(*b, vars, fns);
}

// Runs over the globals in declaration order, so a static whose initializer reads an earlier one
// finds it already in vars_. Globals the entry function cannot reach take no registers.
void Lowering::PrepareStatics(const FunctionDecl& entry)
{
    std::set<const VarDecl*> vars;
    std::set<const FunctionDecl*> fns{&entry};
    CollectReferences(*entry.body, &vars, &fns);
    for (const auto& g : module_.globals) {
        const VarDecl* v = g.get();
        if (!vars.count(v)) continue;
        if (!v->isStatic) {
            // A parameter the shader writes (legacy code, accepted with backwards
            // compatibility): a register copy of its value at the start.
            if (!v->written || !v->type.Element().IsNumeric()) continue;
            Value storage = AllocVariable(v->type);
            Store(storage, Uniform(*v, v->location));
            ReleaseScratch();
            vars_[v] = storage;
            continue;
        }
        std::vector<double> k;
        // A static that is never written and has a foldable initializer, or none, becomes literals
        // and needs no temporary. Without an initializer it is all zeros.
        if (!v->written && (!v->initializer || Fold(*v->initializer, &k))) {
            size_t n = ComponentBases(v->type).size();
            if (!v->initializer) k.assign(n, 0.0);
            Value val;
            for (double x : k) val.push_back(Imm(x));
            // If folding gives another number of values than the type has components, the variable
            // takes the general path below.
            if (val.size() == n) {
                vars_[v] = val;
                continue;
            }
        }
        Value storage = AllocVariable(v->type);
        if (v->initializer) Store(storage, Lower(*v->initializer));
        else Store(storage, Imms(0.0, storage.size()));
        ReleaseScratch();
        vars_[v] = storage;
    }
}

// Parameters take consecutive constant registers in order of first use: if the first needs four it
// gets 0 to 3, and the next starts at 4. Later uses return the same registers.
Value Lowering::Uniform(const VarDecl& v, SourceLocation at)
{
    auto it = uniformBase_.find(&v);
    int base;
    if (it != uniformBase_.end()) {
        base = it->second;
    } else {
        base = nextUniform_;
        nextUniform_ += RegisterCount(v.type);
        uniformBase_[&v] = base;
        if (nextUniform_ > profile_.MaxFloatConstants()) {
            Error(at, code::kResources,
                  "the shader uses more than the " + std::to_string(profile_.MaxFloatConstants()) +
                      " float constants of " + profile_.name);
        }
    }
    Value out;
    for (auto& [reg, c] : ConstantLayout(v.type))
        out.push_back(Comp{RegisterFile::Const, static_cast<std::uint16_t>(base + reg), static_cast<std::uint8_t>(c)});
    return out;
}

Value Lowering::SamplerValue(const VarDecl& v, SourceLocation at)
{
    if (v.type.IsArray()) {
        Error(at, code::kProfile, "'" + v.name + "': sampler arrays are not supported");
        return {};
    }
    auto it = samplerIndex_.find(&v);
    int index;
    if (it != samplerIndex_.end()) {
        index = it->second;
    } else {
        // Samplers are numbered from 0 by first use. One that is refused is not recorded, so it
        // takes no number.
        index = static_cast<int>(samplerIndex_.size());
        if (index >= shader::LimitsOf(profile_.stage).samplers) {
            Error(at, code::kResources, "the shader uses too many samplers for " + profile_.name);
            return {};
        }
        samplerIndex_[&v] = index;
        shader::TextureType tt = v.type.base == BaseType::SamplerCube ? shader::TextureType::Cube
                                 : v.type.base == BaseType::Sampler3D ? shader::TextureType::Volume
                                                                      : shader::TextureType::Texture2D;
        prog_.samplers.push_back(shader::SamplerDeclaration{static_cast<std::uint16_t>(index), tt});
    }
    return Value{Comp{RegisterFile::Sampler, static_cast<std::uint16_t>(index), 0}};
}

// Replaces virtual temporaries by physical ones with a linear scan. Each live range runs from the
// first to the last instruction that touches the register.
void Lowering::AllocateRegisters()
{
    std::vector<shader::Instruction>& code = prog_.code;
    const int kNone = -1;
    std::vector<int> first(nextVirtual_, kNone), last(nextVirtual_, kNone);
    auto touch = [&](std::uint16_t r, int i) {
        if (r >= nextVirtual_) return;
        if (first[r] == kNone) first[r] = i;
        last[r] = i;
    };
    std::vector<std::pair<int, int>> loops;
    std::vector<int> open;
    for (int i = 0; i < static_cast<int>(code.size()); ++i) {
        const shader::Instruction& in = code[static_cast<size_t>(i)];
        if (in.op == Op::Rep || in.op == Op::Loop) open.push_back(i);
        if ((in.op == Op::EndRep || in.op == Op::EndLoop) && !open.empty()) {
            loops.push_back({open.back(), i});
            open.pop_back();
        }
        for (const shader::Source& src : in.src)
            if (src.file == RegisterFile::Temp) touch(src.index, i);
        if (shader::Info(in.op).hasDestination && in.dst.file == RegisterFile::Temp) touch(in.dst.index, i);
    }
    // A register touched before a loop and last used inside it is needed again by the next
    // iteration, so it must live to the loop's end. With a loop at 5 to 20, a range 2 to 9 becomes
    // 2 to 20. That can carry it into an enclosing loop's range, hence the repeat until nothing
    // changes.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto [start, end] : loops)
            for (std::uint16_t r = 0; r < nextVirtual_; ++r)
                if (first[r] != kNone && first[r] < start && last[r] >= start && last[r] < end) {
                    last[r] = end;
                    changed = true;
                }
    }
    std::vector<std::uint16_t> order;
    for (std::uint16_t r = 0; r < nextVirtual_; ++r)
        if (first[r] != kNone) order.push_back(r);
    // Taking ranges by their start means a physical register is free once its last occupant has
    // ended. A range ending at 7 leaves its register to one starting at 8, not at 7.
    std::sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) { return first[a] < first[b]; });
    std::vector<std::uint16_t> physical(nextVirtual_, 0);
    std::array<int, 32> busyUntil;
    busyUntil.fill(kNone);
    const int limit = shader::LimitsOf(profile_.stage).temps;
    for (std::uint16_t r : order) {
        int chosen = -1;
        // A register dying at this instruction is not reused by it.
        for (int p = 0; p < limit && chosen < 0; ++p)
            if (busyUntil[static_cast<size_t>(p)] < first[r]) chosen = p;
        if (chosen < 0) {
            Error(at_, code::kResources, "the shader needs more than " + std::to_string(limit) + " temporary registers");
            return;
        }
        busyUntil[static_cast<size_t>(chosen)] = last[r];
        physical[r] = static_cast<std::uint16_t>(chosen);
    }
    for (shader::Instruction& in : code) {
        for (shader::Source& src : in.src)
            if (src.file == RegisterFile::Temp && src.index < nextVirtual_) src.index = physical[src.index];
        // The destination field counts only for instructions that have one, so the others are left
        // alone.
        if (shader::Info(in.op).hasDestination && in.dst.file == RegisterFile::Temp && in.dst.index < nextVirtual_)
            in.dst.index = physical[in.dst.index];
    }
}

void Lowering::Finish()
{
    // Literals that folding left unread take no register.
    int total = static_cast<int>((immediates_.size() + 3) / 4);
    // An entry is -1 for a literal register no instruction reads, and otherwise becomes its new
    // number. If 0 and 2 of three are read, 2 moves to 1.
    std::vector<int> renumber(static_cast<size_t>(total), -1);
    for (const shader::Instruction& in : prog_.code)
        for (const shader::Source& s : in.src)
            if (s.file == RegisterFile::Const && s.index >= kImmediateBase && s.index - kImmediateBase < total)
                renumber[static_cast<size_t>(s.index - kImmediateBase)] = 0;
    std::vector<float> kept;
    int regs = 0;
    for (int r = 0; r < total; ++r) {
        if (renumber[static_cast<size_t>(r)] < 0) continue;
        renumber[static_cast<size_t>(r)] = regs++;
        for (int c = 0; c < 4; ++c) {
            size_t i = static_cast<size_t>(r) * 4 + c;
            kept.push_back(i < immediates_.size() ? immediates_[i] : 0.0f);
        }
    }
    for (shader::Instruction& in : prog_.code)
        for (shader::Source& s : in.src)
            if (s.file == RegisterFile::Const && s.index >= kImmediateBase && s.index - kImmediateBase < total)
                s.index = static_cast<std::uint16_t>(kImmediateBase + renumber[static_cast<size_t>(s.index - kImmediateBase)]);
    immediates_ = kept;
    std::uint16_t base = static_cast<std::uint16_t>(nextUniform_);
    // Parameters and literals share one constant file, so the limit applies to their sum.
    if (nextUniform_ + regs > profile_.MaxFloatConstants()) {
        Error(at_, code::kResources,
              "the shader uses more than the " + std::to_string(profile_.MaxFloatConstants()) +
                  " float constants of " + profile_.name + " (" + std::to_string(nextUniform_) + " parameters, " +
                  std::to_string(regs) + " literals)");
        return;
    }
    for (int r = 0; r < regs; ++r) {
        shader::FloatDefinition d;
        d.index = static_cast<std::uint16_t>(base + r);
        for (int c = 0; c < 4; ++c) {
            size_t i = static_cast<size_t>(r) * 4 + c;
            d.value[c] = i < immediates_.size() ? immediates_[i] : 0.0f;
        }
        prog_.floatDefinitions.push_back(d);
    }
    // Until now literals were numbered from kImmediateBase, as the number of parameters was still
    // open. With three parameter registers, literal register 1 becomes constant 4.
    for (shader::Instruction& in : prog_.code)
        for (shader::Source& s : in.src)
            if (s.file == RegisterFile::Const && s.index >= kImmediateBase)
                s.index = static_cast<std::uint16_t>(s.index - kImmediateBase + base);
    // i0 holds the iteration count, the start value 0 and the step 1, so aL counts 0, 1, 2 as
    // LowerLoop expects. A rep reads only the count.
    if (usesRep_) prog_.intDefinitions.push_back(shader::IntDefinition{0, {shader::kMaxLoopIterations, 0, 1, 0}});
}

}  // namespace hlsl
