/*
 * Builds the flat tables of an effect from a module the HLSL front end has parsed. Parameters,
 * shaders and techniques sit in vectors of EffectData and refer to one another by index, which
 * stays valid while the vectors grow. Work runs in stages, since each relies on the one before:
 * global parameters with their members and annotations, sampler states, shader variables, then
 * techniques and passes. Shaders are compiled when a state or variable asks for them, and equal
 * requests share one entry. Problems are reported to the front end's diagnostics and building
 * mostly carries on, so success is judged by the error count.
 */
#include "d3dx/effect/effect_data.h"

#include <cstring>
#include <map>

#include "shader/bytecode.h"
#include "shader/hlsl/fold.h"
#include "windows.h"

namespace d3dx_effect {
namespace {

using hlsl::BaseType;
using hlsl::Diagnostics;
using hlsl::Type;
namespace code = hlsl::code;

// Packs one component into the 32 bits a parameter value stores for it. The number 1 becomes 1 for
// Bool and Int but 0x3F800000 for Float; -1 becomes 0xFFFFFFFF for both integer types, and 2.7 is
// cut to 2.
DWORD Bits(double v, BaseType base)
{
    DWORD d = 0;
    switch (base) {
    case BaseType::Bool: d = v != 0 ? 1 : 0; break;
    case BaseType::Int:
    case BaseType::UInt: d = static_cast<DWORD>(static_cast<INT>(v)); break;
    // Half and Double land here too, so every non-integer component is kept in single precision.
    // The memcpy takes over the bit pattern, where a cast to DWORD would convert the number.
    default: {
        float f = static_cast<float>(v);
        std::memcpy(&d, &f, sizeof d);
        break;
    }
    }
    return d;
}

// D3DXPARAMETER_TYPE has no unsigned member, so UInt is reported as D3DXPT_INT. A struct shares
// D3DXPT_VOID with void, and only its class from ParameterClass tells the two apart.
D3DXPARAMETER_TYPE ParameterType(const Type& t)
{
    switch (t.base) {
    case BaseType::Void: return D3DXPT_VOID;
    case BaseType::Bool: return D3DXPT_BOOL;
    case BaseType::Int:
    case BaseType::UInt: return D3DXPT_INT;
    case BaseType::Half:
    case BaseType::Float:
    case BaseType::Double: return D3DXPT_FLOAT;
    case BaseType::String: return D3DXPT_STRING;
    case BaseType::Texture: return D3DXPT_TEXTURE;
    case BaseType::Sampler: return D3DXPT_SAMPLER2D;
    case BaseType::Sampler1D: return D3DXPT_SAMPLER1D;
    case BaseType::Sampler3D: return D3DXPT_SAMPLER3D;
    case BaseType::SamplerCube: return D3DXPT_SAMPLERCUBE;
    case BaseType::VertexShader: return D3DXPT_VERTEXSHADER;
    case BaseType::PixelShader: return D3DXPT_PIXELSHADER;
    case BaseType::Struct: return D3DXPT_VOID;
    default: return D3DXPT_UNSUPPORTED;
    }
}

// Expects an element type rather than an array, as Describe passes it. Anything that is not a
// struct, object, matrix or vector counts as a scalar.
D3DXPARAMETER_CLASS ParameterClass(const Type& t)
{
    if (t.base == BaseType::Struct) return D3DXPC_STRUCT;
    if (t.shape == hlsl::Shape::Object) return D3DXPC_OBJECT;
    if (t.shape == hlsl::Shape::Matrix) return t.rowMajor ? D3DXPC_MATRIX_ROWS : D3DXPC_MATRIX_COLUMNS;
    if (t.shape == hlsl::Shape::Vector) return D3DXPC_VECTOR;
    return D3DXPC_SCALAR;
}

// Does one build into one EffectData. Appending a parameter may reallocate the vector, so no
// reference to a Parameter may be kept across Children, Annotations or a push_back; the methods
// pass indices and look the element up again.
class Builder {
public:
    Builder(hlsl::FrontEnd& fe, EffectData* out) : fe_(fe), diag_(fe.diagnostics), out_(out) {}

    bool Run()
    {
        // Only errors added during this run make it fail; those counted earlier do not matter.
        int before = diag_.ErrorCount();
        auto& params = out_->parameters;
        // Top-level parameters first, so that index i < topLevel is GetParameter(NULL, i).
        std::vector<const hlsl::VarDecl*> globals;
        for (const auto& g : fe_.module.globals)
            if (g->IsEffectParameter()) globals.push_back(g.get());
        // All top-level slots are reserved before anything is appended. Members, elements and
        // annotations then land behind them and cannot disturb the indices below topLevel.
        params.resize(globals.size());
        out_->topLevel = globals.size();
        // Filled for all globals before any name is looked up, since ParameterNamed and the shader
        // bindings depend on it.
        for (size_t i = 0; i < globals.size(); ++i) byDecl_[globals[i]] = static_cast<int>(i);
        // The stages are separate loops because a declaration may refer to a later one. A sampler
        // declared before its texture, for instance, needs that texture's type, which MakeRoot
        // sets.
        for (size_t i = 0; i < globals.size(); ++i) MakeRoot(static_cast<int>(i), *globals[i]);
        for (size_t i = 0; i < globals.size(); ++i) SamplerStates(static_cast<int>(i), *globals[i]);
        for (size_t i = 0; i < globals.size(); ++i) ShaderVariable(static_cast<int>(i), *globals[i]);
        // Comes last, because passes name shaders through shaderVariables_, which the loop before
        // has filled.
        for (const hlsl::Technique& t : fe_.module.techniques) Technique(t);
        return diag_.ErrorCount() == before;
    }

private:
    // Fills a slot that Run has reserved. The root alone holds the component bases and the value;
    // its members and elements only describe a window into them by root, offset and count.
    void MakeRoot(int index, const hlsl::VarDecl& v)
    {
        {
            // This reference lives only in the inner block, because the calls after it append
            // parameters and could leave it dangling.
            Parameter& p = out_->parameters[index];
            p.name = v.name;
            p.fullName = v.name;
            p.semantic = v.semantic;
            p.type = v.type;
            p.shared = v.isShared;
            p.root = index;
            p.bases = hlsl::ComponentBases(v.type);
            p.count = p.bases.size();
            // One DWORD for each component, so a parameter without an initializer starts as all
            // zeros.
            p.value.assign(p.count, 0);
            std::vector<double> k;
            if (v.initializer && v.type.base == BaseType::String) {
                p.text = v.initializer->text;
            } else if (v.initializer) {
                // The folded constant must supply exactly one number per component: a float4 needs
                // four. Otherwise the error is reported and the zeros stay.
                if (hlsl::Fold(*v.initializer, &k) && k.size() == p.count) {
                    for (size_t c = 0; c < k.size(); ++c) p.value[c] = Bits(k[c], p.bases[c]);
                } else {
                    diag_.Error(v.initializer->location, code::kNotConstant,
                                "'" + v.name + "': the initial value of a parameter must be a constant expression");
                }
            }
        }
        Describe(index);
        Children(index);
        // Annotations appends to the parameter vector, so its result goes into a local first and
        // the element is looked up afterwards.
        std::vector<int> annotations = Annotations(v.annotations);
        out_->parameters[index].annotations = annotations;
    }

    // Class and type describe the element, so an array of float4 is reported as a float vector,
    // just like one of its elements. The type must be set before this is called.
    void Describe(int index)
    {
        Parameter& p = out_->parameters[index];
        p.cls = ParameterClass(p.type.Element());
        p.ptype = ParameterType(p.type.Element());
    }

    // Struct members and array elements, each with its own handle.
    void Children(int index)
    {
        // A copy, because the pushes below may move the parameter it comes from.
        Type t = out_->parameters[index].type;
        std::vector<int> kids;
        if (t.IsArray()) {
            Type e = t.Element();
            size_t per = hlsl::ComponentBases(e).size();
            for (int i = 0; i < t.arraySize; ++i) {
                // Looked up anew in each round, since the push_back at the end of the previous one
                // may have moved the parent.
                const Parameter& parent = out_->parameters[index];
                Parameter c;
                c.name = "[" + std::to_string(i) + "]";
                c.fullName = parent.fullName + c.name;
                // Elements take over the semantic of the array, whereas struct members below have
                // their own.
                c.semantic = parent.semantic;
                c.type = e;
                c.root = parent.root;
                // Offsets count components from the start of the root's value. For an array of
                // three float4 at offset 8 the elements start at 8, 12 and 16.
                c.offset = parent.offset + per * static_cast<size_t>(i);
                c.count = per;
                c.isAnnotation = parent.isAnnotation;
                out_->parameters.push_back(c);
                kids.push_back(static_cast<int>(out_->parameters.size() - 1));
            }
        } else if (t.IsStruct()) {
            // Runs on from member to member without padding. In a struct at offset 4 holding a
            // float3 and then a float, the members start at 4 and 7, and their counts are 3 and 1.
            size_t offset = out_->parameters[index].offset;
            for (const auto& f : t.structDecl->fields) {
                const Parameter& parent = out_->parameters[index];
                Parameter c;
                c.name = f->name;
                // Names build up along the path, so a nested member may be called
                // lights[1].position.
                c.fullName = parent.fullName + "." + f->name;
                c.semantic = f->semantic;
                c.type = f->type;
                c.root = parent.root;
                c.offset = offset;
                c.count = hlsl::ComponentBases(f->type).size();
                c.isAnnotation = parent.isAnnotation;
                offset += c.count;
                out_->parameters.push_back(c);
                kids.push_back(static_cast<int>(out_->parameters.size() - 1));
            }
        }
        // Stored before the recursion, which starts only when all direct children exist. Siblings
        // are therefore adjacent in the vector, with their own children behind them.
        out_->parameters[index].members = kids;
        for (int k : kids) {
            Describe(k);
            Children(k);
        }
    }

    // Appends a parameter for each valid annotation and returns the indices. An invalid one is
    // reported and skipped, so the result can be shorter than the list.
    std::vector<int> Annotations(const std::vector<hlsl::Annotation>& constList)
    {
        // Checking annotation values fills in their types.
        auto& list = const_cast<std::vector<hlsl::Annotation>&>(constList);
        std::vector<int> ids;
        for (hlsl::Annotation& a : list) {
            if (!a.type.IsNumeric() && a.type.base != BaseType::String) {
                diag_.Error(a.location, code::kTypeMismatch, "annotation '" + a.name + "' must be a number or a string");
                continue;
            }
            Parameter p;
            p.name = a.name;
            p.fullName = a.name;
            p.type = a.type;
            p.isAnnotation = true;
            p.bases = hlsl::ComponentBases(a.type);
            p.count = p.bases.size();
            p.value.assign(p.count, 0);
            if (a.type.base == BaseType::String) {
                // Only a literal is accepted here; the text is taken straight from it and nothing
                // is folded.
                if (!a.value || a.value->kind != hlsl::ExprKind::StringLiteral) {
                    diag_.Error(a.location, code::kCannotConvert, "annotation '" + a.name + "' must be a string");
                    continue;
                }
                p.text = a.value->text;
            } else if (a.type.IsNumeric()) {
                std::vector<double> k;
                bool ok = false;
                // Items of a brace list are checked and folded one by one, and their numbers
                // joined in order. The total must match the type, so { 1 } does not fill a float3.
                if (a.value->kind == hlsl::ExprKind::InitList) {
                    ok = true;
                    for (auto& item : a.value->args) {
                        std::vector<double> one;
                        if (!fe_.checker->CheckGlobalExpression(item) || !hlsl::Fold(*item, &one)) {
                            ok = false;
                            break;
                        }
                        k.insert(k.end(), one.begin(), one.end());
                    }
                } else {
                    // An expression that already has a type is not checked again; one still marked
                    // with the error type must pass the check before it is folded.
                    ok = (!a.value->type.IsError() || fe_.checker->CheckGlobalExpression(a.value)) && hlsl::Fold(*a.value, &k);
                    // A single number spreads over all components: a float3 annotation set to 1
                    // becomes 1, 1, 1.
                    if (ok && k.size() == 1 && p.count > 1) k.assign(p.count, k[0]);
                }
                if (!ok || k.size() != p.count) {
                    diag_.Error(a.location, code::kNotConstant, "annotation '" + a.name + "' needs a constant value of type '" + a.type.Name() + "'");
                    continue;
                }
                for (size_t c = 0; c < k.size(); ++c) p.value[c] = Bits(k[c], p.bases[c]);
            } else {
                diag_.Error(a.location, code::kTypeMismatch, "annotation '" + a.name + "' must be a number or a string");
                continue;
            }
            // Appended only once all checks have passed, so a rejected annotation leaves no
            // parameter behind. Its root is its own index, which is known only after the push.
            out_->parameters.push_back(p);
            int id = static_cast<int>(out_->parameters.size() - 1);
            out_->parameters[id].root = id;
            Describe(id);
            ids.push_back(id);
        }
        return ids;
    }

    // Gives the index of a top-level parameter, or -1 when no global has that name or the global
    // is not an effect parameter. Callers must test for -1 before indexing.
    int ParameterNamed(const std::string& name)
    {
        const hlsl::VarDecl* v = fe_.checker->FindGlobal(name);
        if (!v) return -1;
        auto it = byDecl_.find(v);
        return it == byDecl_.end() ? -1 : it->second;
    }

    // The texture parameter a Texture state names: <t>, (t) or t.
    bool TextureReference(hlsl::StateAssignment& s, int* texture)
    {
        std::string name;
        if (s.kind == hlsl::StateAssignment::Kind::Reference) name = s.reference;
        else if (s.kind == hlsl::StateAssignment::Kind::Null) {
            *texture = -1;
            // NULL is a valid texture: it succeeds with -1, whereas an unknown name fails below.
            return true;
        } else if (s.kind == hlsl::StateAssignment::Kind::Expression && s.value->kind == hlsl::ExprKind::Name)
            name = s.value->text;
        int p = name.empty() ? -1 : ParameterNamed(name);
        // The test for a negative index must come first, as it guards the lookup. An expression
        // other than a plain name leaves the name empty and gets the first message.
        if (p < 0 || !out_->parameters[p].type.IsTexture()) {
            diag_.Error(s.valueLocation, code::kStateAssignment,
                        name.empty() ? "'" + s.name + "' expects a texture parameter"
                                     : "'" + name + "' is not a texture parameter");
            return false;
        }
        *texture = p;
        return true;
    }

    // The numbers of a constant value: an expression or a (nested) brace list.
    bool Numbers(hlsl::ExprPtr& e, std::vector<double>* out)
    {
        // Nested lists are flattened depth first, so {{1, 2}, 3} yields 1, 2, 3. After a failure
        // the output may hold part of the numbers, and the caller has to discard it.
        if (e->kind == hlsl::ExprKind::InitList) {
            for (auto& item : e->args)
                if (!Numbers(item, out)) return false;
            return true;
        }
        std::vector<double> k;
        if (!fe_.checker->CheckGlobalExpression(e) || !hlsl::Fold(*e, &k)) return false;
        out->insert(out->end(), k.begin(), k.end());
        return true;
    }

    // Colours, vectors and matrices: a parameter of that many components (its value at
    // the time the pass is applied), or constant numbers.
    bool VectorValue(hlsl::StateAssignment& s, const StateInfo& info, StateOp* op)
    {
        std::string name = s.kind == hlsl::StateAssignment::Kind::Reference ? s.reference
                           : (s.value && s.value->kind == hlsl::ExprKind::Name) ? s.value->text : "";
        std::string what = "'" + s.name + "' needs " + std::to_string(info.count) + " numbers";
        // A name that belongs to no effect parameter falls through to the constant path, where it
        // may still fold to numbers.
        if (!name.empty() && ParameterNamed(name) >= 0) {
            int p = ParameterNamed(name);
            const Parameter& q = out_->parameters[p];
            // The count must match exactly, and arrays are refused even when their total would
            // fit.
            if (!q.type.Element().IsNumeric() || q.type.IsArray() || q.count != static_cast<size_t>(info.count)) {
                diag_.Error(s.valueLocation, code::kStateAssignment, what + ", and '" + name + "' has " + std::to_string(q.count));
                return false;
            }
            // Only the index is recorded and the floats stay empty, because the value is read when
            // the pass is applied.
            op->parameter = p;
            return true;
        }
        std::vector<double> k;
        // Checking an expression may already report its own error. The general message is added
        // only if the count has not moved, which avoids reporting one mistake twice.
        int errors = diag_.ErrorCount();
        if (s.kind != hlsl::StateAssignment::Kind::Expression || !Numbers(s.value, &k) ||
            k.size() != static_cast<size_t>(info.count)) {
            if (diag_.ErrorCount() == errors) diag_.Error(s.valueLocation, code::kStateAssignment, what);
            return false;
        }
        for (double x : k) op->floats.push_back(static_cast<float>(x));
        return true;
    }

    // A state value: enumerators (or'ed together with |), constants, or a parameter.
    bool Value(hlsl::ExprPtr& e, const StateInfo& info, const std::string& stateName, StateOp* op)
    {
        if (e->kind == hlsl::ExprKind::Name) {
            DWORD v;
            // Enumerators of the state win over a parameter of the same name.
            if (FindEnumerator(info, e->text, &v)) {
                op->value = v;
                return true;
            }
            int p = ParameterNamed(e->text);
            if (p >= 0 && out_->parameters[p].type.IsScalar()) {
                op->parameter = p;
                return true;
            }
            // A known global that is not a scalar parameter is left to the constant folding below.
            // Only a name that matches nothing is reported here.
            if (!fe_.checker->FindGlobal(e->text)) {
                diag_.Error(e->location, code::kStateAssignment,
                            "'" + e->text + "' is not a value of state '" + stateName + "'");
                return false;
            }
        }
        if (e->kind == hlsl::ExprKind::Binary && e->text == "|") {
            // Each side is evaluated into its own copy, so that a parameter index found on one
            // side cannot leak into the other or into the result.
            StateOp a = *op, b = *op;
            if (!Value(e->args[0], info, stateName, &a) || !Value(e->args[1], info, stateName, &b)) return false;
            if (a.parameter >= 0 || b.parameter >= 0 || info.value == ValueKind::Float) {
                diag_.Error(e->location, code::kStateAssignment, "'|' combines only constant values of '" + stateName + "'");
                return false;
            }
            // Sides with values 1 and 4 give 5. Longer chains work through the recursion, since
            // each side may itself be a combination.
            op->value = a.value | b.value;
            return true;
        }
        int errors = diag_.ErrorCount();
        std::vector<double> k;
        if (!fe_.checker->CheckGlobalExpression(e) || !hlsl::Fold(*e, &k) || k.size() != 1) {
            if (diag_.ErrorCount() == errors)
                diag_.Error(e->location, code::kStateAssignment, "invalid value for state '" + stateName + "'");
            return false;
        }
        if (info.value == ValueKind::Float) {
            // Float states travel in the same DWORD as the others, as a bit pattern: 1.0 is stored
            // as 0x3F800000.
            float f = static_cast<float>(k[0]);
            std::memcpy(&op->value, &f, sizeof f);
        } else if (info.value == ValueKind::Bool) {
            op->value = k[0] != 0 ? TRUE : FALSE;
        } else {
            // Going through long long lets the full unsigned range survive. 4294967295 stays
            // 0xFFFFFFFF, which would not fit a 32-bit signed integer, and -1 wraps to the same
            // bits.
            op->value = static_cast<DWORD>(static_cast<long long>(k[0]));
        }
        return true;
    }

    // Translates one assignment of a pass or a sampler block. The name decides the kind, the index
    // is checked against it, and the value then goes to the method for that kind. When it returns
    // false, op may be half filled and the callers drop it.
    bool State(hlsl::StateAssignment& s, bool inSampler, StateOp* op)
    {
        const StateInfo* info = FindState(s.name);
        // A sampler block accepts only sampler states and the texture; the remaining states belong
        // to passes.
        bool allowed = info && (!inSampler || info->kind == StateKind::Sampler || info->kind == StateKind::Texture);
        if (!allowed) {
            diag_.Error(s.location, code::kStateAssignment,
                        "unknown " + std::string(inSampler ? "sampler" : "pass") + " state '" + s.name + "'");
            return false;
        }
        op->kind = info->kind;
        op->state = info->state;
        op->valueKind = info->value;
        if (s.index >= 0) {
            bool indexed = !inSampler && (info->indexed || info->kind == StateKind::Sampler ||
                                          info->kind == StateKind::TextureStage || info->kind == StateKind::Texture ||
                                          info->kind == StateKind::SamplerObject);
            // The highest index allowed: 7 for texture transforms, 5 for clip planes, 255 for
            // other indexed states and 15 for stages and samplers. The kind is tested along with
            // D3DTS_TEXTURE0 because state numbers of different kinds overlap.
            int most = info->state == D3DTS_TEXTURE0 && info->kind == StateKind::Transform ? 7
                       : info->kind == StateKind::ClipPlane                                 ? 5
                       : info->indexed                                                      ? 255
                                                                                            : 15;
            if (!indexed || s.index > most) {
                diag_.Error(s.location, code::kStateAssignment, "'" + s.name + "' does not take the index [" + std::to_string(s.index) + "]");
                return false;
            }
            op->index = static_cast<DWORD>(s.index);
            // Indexed transforms are consecutive state numbers, so the index is added to the state
            // itself: D3DTS_TEXTURE0 with index 3 becomes D3DTS_TEXTURE3.
            if (info->kind == StateKind::Transform) op->state += op->index;
        }
        switch (info->kind) {
        case StateKind::Texture: return TextureReference(s, &op->parameter);
        case StateKind::SamplerObject: {
            std::string name = s.kind == hlsl::StateAssignment::Kind::Reference ? s.reference
                               : (s.value && s.value->kind == hlsl::ExprKind::Name) ? s.value->text : "";
            int p = name.empty() ? -1 : ParameterNamed(name);
            if (p < 0 || !out_->parameters[p].type.IsSampler()) {
                diag_.Error(s.valueLocation, code::kStateAssignment, "'Sampler' expects a sampler parameter");
                return false;
            }
            op->parameter = p;
            return true;
        }
        case StateKind::VertexShader:
        case StateKind::PixelShader: {
            if (s.kind == hlsl::StateAssignment::Kind::Null) {
                // A shader index of -1 stands for NULL.
                op->shader = -1;
                return true;
            }
            if (s.kind != hlsl::StateAssignment::Kind::Compile)
                return ShaderReference(s, info->kind == StateKind::PixelShader, &op->shader);
            return CompileShader(s, info->kind == StateKind::PixelShader, &op->shader);
        }
        default:
            break;
        }
        // Has to precede the reference case below, which accepts only scalar parameters;
        // VectorValue resolves references on its own.
        if (info->value == ValueKind::Vector) return VectorValue(s, *info, op);
        if (s.kind == hlsl::StateAssignment::Kind::Reference) {
            // `SrcBlend = <blendParam>;`: the parameter's value, as with the bare name
            int p = ParameterNamed(s.reference);
            if (p < 0 || !out_->parameters[p].type.IsScalar()) {
                diag_.Error(s.valueLocation, code::kStateAssignment,
                            "'" + s.reference + "' is not a scalar parameter for state '" + s.name + "'");
                return false;
            }
            op->parameter = p;
            return true;
        }
        if (s.kind == hlsl::StateAssignment::Kind::Compile) {
            diag_.Error(s.valueLocation, code::kStateAssignment, "invalid value for state '" + s.name + "'");
            return false;
        }
        if (s.kind == hlsl::StateAssignment::Kind::Null) {
            op->value = 0;
            return true;
        }
        return Value(s.value, *info, s.name, op);
    }

    // Puts the states of a sampler on its parameter. The texture is kept apart from the list as a
    // parameter index, and a state that fails is left out while its error makes Run fail.
    void SamplerStates(int index, const hlsl::VarDecl& v)
    {
        if (!v.hasSamplerState) return;
        // The cast is needed because checking a state's expressions works on them in place.
        for (hlsl::StateAssignment& s : const_cast<hlsl::VarDecl&>(v).samplerStates) {
            StateOp op;
            if (!State(s, true, &op)) continue;
            if (op.kind == StateKind::Texture) out_->parameters[index].samplerTexture = op.parameter;
            else out_->parameters[index].samplerStates.push_back(op);
        }
    }

    // `VertexShader vs = compile ...;` and arrays of them: shaders passes name later.
    void ShaderVariable(int index, const hlsl::VarDecl& v)
    {
        BaseType b = v.type.base;
        if (b != BaseType::VertexShader && b != BaseType::PixelShader) return;
        // An array size of 0 means a plain variable, which needs exactly one shader value.
        size_t want = v.type.arraySize ? static_cast<size_t>(v.type.arraySize) : 1;
        if (v.shaderValues.size() != want) {
            diag_.Error(v.location, code::kConstructorArgs,
                        "'" + v.name + "' needs " + std::to_string(want) + " shader value" + (want == 1 ? "" : "s"));
            return;
        }
        std::vector<int> shaders;
        for (hlsl::StateAssignment& s : const_cast<hlsl::VarDecl&>(v).shaderValues) {
            int shader = -1;
            // If one compilation fails, the variable gets no entry at all, so passes that name it
            // are reported as well.
            if (s.kind == hlsl::StateAssignment::Kind::Compile && !CompileShader(s, b == BaseType::PixelShader, &shader))
                return;
            shaders.push_back(shader);
        }
        shaderVariables_[index] = shaders;
    }

    // The shader a pass names through a variable: `vs`, `(vs)`, `<vs>` or `vsArray[2]`.
    bool ShaderReference(hlsl::StateAssignment& s, bool pixel, int* shader)
    {
        std::string name;
        // Without a subscript the first element is used.
        long element = 0;
        const hlsl::Expr* e = s.value.get();
        if (s.kind == hlsl::StateAssignment::Kind::Reference) {
            name = s.reference;
        } else if (e && e->kind == hlsl::ExprKind::Name) {
            name = e->text;
        } else if (e && e->kind == hlsl::ExprKind::Index && e->args[0]->kind == hlsl::ExprKind::Name &&
                   e->args[1]->kind == hlsl::ExprKind::IntLiteral) {
            name = e->args[0]->text;
            element = static_cast<long>(e->args[1]->number);
        }
        int p = name.empty() ? -1 : ParameterNamed(name);
        // Searching for -1 is harmless, as keys are parameter indices from 0 upwards. The map
        // lacks variables whose shaders failed to compile.
        auto it = shaderVariables_.find(p);
        BaseType want = pixel ? BaseType::PixelShader : BaseType::VertexShader;
        if (p < 0 || it == shaderVariables_.end() || out_->parameters[p].type.base != want) {
            diag_.Error(s.valueLocation, code::kStateAssignment,
                        "'" + s.name + "' expects 'compile <profile> <function>(...)', NULL or a " +
                            std::string(hlsl::BaseTypeName(want)) + " variable");
            return false;
        }
        // Element 2 needs an array of at least three shaders.
        if (element < 0 || static_cast<size_t>(element) >= it->second.size()) {
            diag_.Error(s.valueLocation, code::kInvalidSubscript, "array index out of bounds");
            return false;
        }
        *shader = it->second[static_cast<size_t>(element)];
        return true;
    }

    // Copies a technique and its passes in source order. Vertex and pixel shader are stored
    // separately from the other states, and a later assignment of the same shader kind in a pass
    // replaces an earlier one. A state that fails is skipped, but its pass is still recorded.
    void Technique(const hlsl::Technique& t)
    {
        TechniqueData td;
        td.name = t.name;
        td.annotations = Annotations(t.annotations);
        for (const hlsl::Pass& p : t.passes) {
            PassData pd;
            pd.name = p.name;
            pd.annotations = Annotations(p.annotations);
            for (hlsl::StateAssignment& s : const_cast<hlsl::Pass&>(p).states) {
                StateOp op;
                if (!State(s, false, &op)) continue;
                if (op.kind == StateKind::VertexShader) pd.vertexShader = op.shader;
                else if (op.kind == StateKind::PixelShader) pd.pixelShader = op.shader;
                else pd.states.push_back(op);
            }
            td.passes.push_back(std::move(pd));
        }
        out_->techniques.push_back(std::move(td));
    }

    // Yields the index of a compiled shader, reusing an existing one when profile, function and
    // argument values give the same key. Nothing is added to the shader list on failure.
    bool CompileShader(hlsl::StateAssignment& s, bool pixel, int* shader)
    {
        hlsl::Profile profile;
        if (!hlsl::ParseProfile(s.profile, &profile)) {
            diag_.Error(s.valueLocation, code::kStateAssignment, "invalid profile '" + s.profile + "'");
            return false;
        }
        // The profile must match the kind of state or variable: a ps_2_0 shader cannot be assigned
        // to VertexShader.
        if ((profile.stage == shader::Stage::Pixel) != pixel) {
            diag_.Error(s.valueLocation, code::kStateAssignment,
                        "'" + s.name + "' cannot be compiled with the " + s.profile + " profile");
            return false;
        }
        // The promotion changes only the parsed profile and is announced on the debug output. It
        // is not an error and must not raise the error count.
        if (hlsl::PromoteLegacyProfile(&profile)) {
            const hlsl::SourceLocation& at = s.valueLocation;
            std::string line = diag_.FileName(at.file) + "(" + std::to_string(at.line) + "," + std::to_string(at.column) + "): " +
                               s.profile + " is compiled as ps_2_0\n";
            OutputDebugStringA(line.c_str());
        }
        if (!fe_.checker->FindFunction(s.entry)) {
            diag_.Error(s.valueLocation, code::kEntryNotFound, "'" + s.entry + "': entrypoint not found");
            return false;
        }
        // The arguments are checked before FindEntry, which selects the overload by them.
        for (auto& a : s.compileArgs)
            if (!fe_.checker->CheckGlobalExpression(a)) return false;
        // The overload the arguments select; without one, the first, whose lowering then
        // says what does not fit.
        const hlsl::FunctionDecl* entry = fe_.checker->FindEntry(s.entry, s.compileArgs);
        if (!entry) entry = fe_.checker->FindFunction(s.entry);
        std::string key = s.profile + " " + s.entry;
        // Counts the functions of this name with a body that come before the chosen one, so
        // overloads get different keys.
        int overload = 0;
        for (const auto& f : fe_.module.functions) {
            if (f.get() == entry) break;
            if (f->name == s.entry && f->body) ++overload;
        }
        if (overload > 0) key += "#" + std::to_string(overload);
        key += "(";
        std::vector<const hlsl::Expr*> args;
        for (auto& a : s.compileArgs) {
            std::vector<double> k;
            if (!hlsl::Fold(*a, &k)) {
                diag_.Error(a->location, code::kNotConstant, "arguments of 'compile' must be constant expressions");
                return false;
            }
            // The semicolon ends an argument and the comma a component. The second overload of
            // main with 1 and float2(2, 3) gets the key vs_2_0
            // main#1(1.000000,;2.000000,3.000000,;), and a float2 cannot be mistaken for two
            // scalars.
            for (double x : k) key += std::to_string(x) + ",";
            key += ";";
            args.push_back(a.get());
        }
        key += ")";
        // Found before any lowering, so several passes with the same compile expression share one
        // shader and pay for it once.
        for (size_t i = 0; i < out_->shaders.size(); ++i)
            if (out_->shaders[i].key == key) {
                *shader = static_cast<int>(i);
                return true;
            }
        Shader sh;
        sh.key = key;
        hlsl::CompiledShader compiled;
        if (!hlsl::LowerShader(fe_.module, *entry, profile, args, s.valueLocation, diag_, &compiled)) return false;
        sh.profile = compiled.profile;
        sh.program = compiled.program;
        std::vector<std::uint32_t> tokens;
        std::string error;
        if (!shader::WriteBytecode(compiled.program, &tokens, &error)) {
            diag_.Error(s.valueLocation, code::kResources, "'" + s.entry + "' cannot be written as shader code: " + error);
            return false;
        }
        sh.bytecode.assign(tokens.begin(), tokens.end());
        for (const hlsl::ConstantBinding& c : compiled.constants) {
            auto it = byDecl_.find(c.variable);
            // Bindings are recorded only for variables that are effect parameters, since others
            // have no index to upload from.
            if (it != byDecl_.end()) sh.constants.push_back(Use(it->second, c));
        }
        for (const hlsl::SamplerBinding& b : compiled.samplers) {
            auto it = byDecl_.find(b.sampler);
            if (it != byDecl_.end()) sh.samplers.push_back({it->second, b.index});
        }
        out_->shaders.push_back(std::move(sh));
        *shader = static_cast<int>(out_->shaders.size() - 1);
        return true;
    }

    // Where each component of the parameter goes in the registers it takes, worked out
    // once here so that uploading is a copy.
    ConstantUse Use(int parameter, const hlsl::ConstantBinding& c) const
    {
        ConstantUse use{parameter, c.firstRegister, c.registerCount, {}};
        const Parameter& p = out_->parameters[parameter];
        std::vector<std::pair<int, int>> layout = hlsl::ConstantLayout(p.type);
        // A slot of -1 marks a component that has no place in the registers the shader takes.
        use.slots.assign(p.count, -1);
        for (size_t i = 0; i < layout.size() && i < p.count; ++i) {
            // Four floats per register, counted from the first one taken: register 2, component 1
            // is slot 9. If the shader takes only two registers the limit is 8, so that component
            // keeps -1.
            int at = layout[i].first * 4 + layout[i].second;
            if (at < c.registerCount * 4) use.slots[i] = at;
        }
        return use;
    }

    hlsl::FrontEnd& fe_;
    Diagnostics& diag_;
    EffectData* out_;
    // Maps to top-level indices only; members, elements and annotations are not in it.
    std::map<const hlsl::VarDecl*, int> byDecl_;
    std::map<int, std::vector<int>> shaderVariables_;  // parameter -> shader per element (-1 NULL)
};

}  // namespace

// Run sizes the parameter list but only appends shaders and techniques, so out is expected to be
// empty on entry. On failure it holds whatever was built.
bool BuildEffect(hlsl::FrontEnd& frontEnd, EffectData* out)
{
    Builder b(frontEnd, out);
    bool ok = b.Run();
    // The struct declarations die with the front end; what the effect needs of them
    // (members, sizes, register layouts) was copied above.
    for (Parameter& p : out->parameters) {
        // Covers members, elements and annotations too, and also runs after a failed build, so
        // that no parameter is left with a pointer into the front end.
        const hlsl::StructDecl* s = p.type.structDecl;
        p.structMembers = s ? static_cast<int>(s->fields.size()) : 0;
        p.type.structDecl = nullptr;
    }
    return ok;
}

}  // namespace d3dx_effect
