// The .x file grammar, driven by templates: the standard templates are built in, the
// file may declare more. Data objects of undeclared templates are skipped by their braces.
//
//   file      -> header { template | object }
//   template  -> "template" name "{" [guid] { member } [ "[" restrictions "]" ] "}"
//   member    -> [ "array" ] type [ name ] { "[" (integer | name) "]" } ";"
//   object    -> name [ name ] "{" [guid] values { object | reference } "}"
//   reference -> "{" [ name ] [ guid ] "}"
#include "d3dx/xfile/decompress.h"
#include "d3dx/xfile/document.h"
#include "d3dx/xfile/lexer.h"

#include <cstring>
#include <memory>
#include <unordered_map>

namespace d3dx::xfile {
namespace {

// Two recursions share this limit, each with its own depth from 0: ParseObject for children, and
// ReadMembers for template-typed members, which starts over for every object. The test is depth >
// 64, so depth 64 still passes. A template may name itself as a member type, and this limit is
// what ends that recursion.
constexpr int kMaxDepth = 64;  // nesting of objects and of template types within templates

// Widths are dropped here: WORD and DWORD are both Integer, FLOAT and DOUBLE both Float. None has
// two uses: in a Member it marks a template type, in Template::uniform it means the bulk path does
// not apply.
enum class Prim { None, Integer, Float, String };

// One bracket of an array member. matrix[16] gives constant 16 and member -1;
// faceVertexIndices[nFaceVertexIndices] gives member 0, the position of the count within its
// template.
struct Dim {
    std::uint32_t constant = 0;
    int member = -1;  // >= 0: the count is the value of this earlier member
};

// In a stored template dims is non-empty exactly when array is true, and the element count is the
// product of all dims. typeName stays a plain string until data is read, so the type it names may
// be declared later in the file.
struct Member {
    Prim prim = Prim::None;
    std::string typeName;  // a template type when prim is None
    std::string name;
    bool array = false;
    std::vector<Dim> dims;
};

// The two flags are derived from members by ClassifyUniform and choose the read path in
// ReadMembers. They have to be computed again if members ever changes after that.
struct Template {
    std::string name;
    std::vector<Member> members;
    // Every member a plain (non-array) primitive of one kind: Vector, Coords2d, ColorRGBA.
    // Arrays of such templates are read in bulk.
    Prim uniform = Prim::None;
    // Every member an integer (scalar or array), at most 8 members: MeshFace.
    bool integerRecord = false;
};

// Vector gets uniform Float. MeshFace gets integerRecord but no uniform, because its second member
// is an array. Boolean, a single WORD, gets both, and ReadMembers tries uniform first for arrays.
// Boolean2d gets neither, since its members are template types.
void ClassifyUniform(Template* t)
{
    // The limit of 8 is the size of the values arrays in WholeRecords and ReadIntegerRecord, which
    // are indexed by member position. Raise all three together.
    t->integerRecord = !t->members.empty() && t->members.size() <= 8;
    for (const Member& m : t->members)
        if (m.prim != Prim::Integer) t->integerRecord = false;
    t->uniform = Prim::None;
    if (t->members.empty()) return;
    Prim p = t->members[0].prim;
    // Strings vary in length and template types need a recursive read, so neither can be read as
    // one flat run of numbers.
    if (p != Prim::Integer && p != Prim::Float) return;
    for (const Member& m : t->members)
        if (m.prim != p || m.array) return;
    t->uniform = p;
}

// The standard templates of the format. They take precedence over declarations in a
// file, so that the readers of these objects can rely on their layout.
const char kStandardTemplates[] = R"(
template Header { <3D82AB43-62DA-11cf-AB39-0020AF71E433> WORD major; WORD minor; DWORD flags; }
template Vector { <3D82AB5E-62DA-11cf-AB39-0020AF71E433> FLOAT x; FLOAT y; FLOAT z; }
template Coords2d { <F6F23F44-7686-11cf-8F52-0040333594A3> FLOAT u; FLOAT v; }
template Matrix4x4 { <F6F23F45-7686-11cf-8F52-0040333594A3> array FLOAT matrix[16]; }
template ColorRGBA { <35FF44E0-6C7C-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; FLOAT alpha; }
template ColorRGB { <D3E16E81-7835-11cf-8F52-0040333594A3> FLOAT red; FLOAT green; FLOAT blue; }
template IndexedColor { <1630B820-7842-11cf-8F52-0040333594A3> DWORD index; ColorRGBA indexColor; }
template Boolean { <4885AE61-78E8-11cf-8F52-0040333594A3> WORD truefalse; }
template Boolean2d { <4885AE63-78E8-11cf-8F52-0040333594A3> Boolean u; Boolean v; }
template MaterialWrap { <4885AE60-78E8-11cf-8F52-0040333594A3> Boolean u; Boolean v; }
template TextureFilename { <A42790E1-7810-11cf-8F52-0040333594A3> STRING filename; }
template Material { <3D82AB4D-62DA-11cf-AB39-0020AF71E433> ColorRGBA faceColor; FLOAT power;
  ColorRGB specularColor; ColorRGB emissiveColor; [...] }
template MeshFace { <3D82AB5F-62DA-11cf-AB39-0020AF71E433> DWORD nFaceVertexIndices;
  array DWORD faceVertexIndices[nFaceVertexIndices]; }
template MeshFaceWraps { <4885AE62-78E8-11cf-8F52-0040333594A3> DWORD nFaceWrapValues;
  array Boolean2d faceWrapValues[nFaceWrapValues]; }
template MeshTextureCoords { <F6F23F40-7686-11cf-8F52-0040333594A3> DWORD nTextureCoords;
  array Coords2d textureCoords[nTextureCoords]; }
template MeshMaterialList { <F6F23F42-7686-11cf-8F52-0040333594A3> DWORD nMaterials; DWORD nFaceIndexes;
  array DWORD faceIndexes[nFaceIndexes]; [Material] }
template MeshNormals { <F6F23F43-7686-11cf-8F52-0040333594A3> DWORD nNormals; array Vector normals[nNormals];
  DWORD nFaceNormals; array MeshFace faceNormals[nFaceNormals]; }
template MeshVertexColors { <1630B821-7842-11cf-8F52-0040333594A3> DWORD nVertexColors;
  array IndexedColor vertexColors[nVertexColors]; }
template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; array Vector vertices[nVertices];
  DWORD nFaces; array MeshFace faces[nFaces]; [...] }
template FrameTransformMatrix { <F6F23F41-7686-11cf-8F52-0040333594A3> Matrix4x4 frameMatrix; }
template Frame { <3D82AB46-62DA-11cf-AB39-0020AF71E433> [...] }
template FloatKeys { <10DD46A9-775B-11cf-8F52-0040333594A3> DWORD nValues; array FLOAT values[nValues]; }
template TimedFloatKeys { <F406B180-7B3B-11cf-8F52-0040333594A3> DWORD time; FloatKeys tfkeys; }
template AnimationKey { <10DD46A8-775B-11cf-8F52-0040333594A3> DWORD keyType; DWORD nKeys;
  array TimedFloatKeys keys[nKeys]; }
template AnimationOptions { <E2BF56C0-840F-11cf-8F52-0040333594A3> DWORD openclosed; DWORD positionquality; }
template Animation { <3D82AB4F-62DA-11cf-AB39-0020AF71E433> [...] }
template AnimationSet { <3D82AB50-62DA-11cf-AB39-0020AF71E433> [Animation] }
template AnimTicksPerSecond { <9E415A43-7BA6-4a73-8743-B73D47E88476> DWORD AnimTicksPerSecond; }
template XSkinMeshHeader { <3CF169CE-FF7C-44ab-93C0-F78F62D172E2> WORD nMaxSkinWeightsPerVertex;
  WORD nMaxSkinWeightsPerFace; WORD nBones; }
template VertexDuplicationIndices { <B8D65549-D7C9-4995-89CF-53A9A8B031E3> DWORD nIndices;
  DWORD nOriginalVertices; array DWORD indices[nIndices]; }
template SkinWeights { <6F0D123B-BAD2-4167-A0D0-80224F25FABB> STRING transformNodeName; DWORD nWeights;
  array DWORD vertexIndices[nWeights]; array FLOAT weights[nWeights]; Matrix4x4 matrixOffset; }
template FVFData { <B6E70A0E-8EF9-4e83-94AD-ECC8B0C04897> DWORD dwFVF; DWORD nDWords; array DWORD data[nDWords]; }
template EffectFloats { <F1CFE2B3-0DE3-4e28-AFA1-155A750A282D> DWORD nFloats; array FLOAT Floats[nFloats]; }
template EffectString { <D55B097E-BDB6-4c52-B03D-6051C89D0E42> STRING Value; }
template EffectDWord { <622C0ED0-956E-4da9-908A-2AF94F3CE716> DWORD Value; }
template EffectParamFloats { <3014B9A0-62F5-478c-9B86-E4AC9F4E418B> STRING ParamName; DWORD nFloats;
  array FLOAT Floats[nFloats]; }
template EffectParamString { <1DBC4C88-94C1-46ee-9076-2C28818C9481> STRING ParamName; STRING Value; }
template EffectParamDWord { <E13963BC-AE51-4c5d-B00F-CFA3A9D97CE5> STRING ParamName; DWORD Value; }
template EffectInstance { <E331F7E4-0559-4cc2-8E99-1CEC1657928F> STRING EffectFilename; [...] }
)";

// Only `a` is folded, and only its ASCII letters, so `b` must be given in upper case: "dword"
// matches "DWORD", but a lower-case letter in `b` can match nothing.
bool EqualsNoCase(std::string_view a, const char* b)
{
    std::size_t n = std::strlen(b);
    // Equal lengths are needed before the loop: they keep b[i] within the string and stop a mere
    // prefix from matching.
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i]) return false;
    }
    return true;
}

// The primitive type a type token names, or Prim::None for a template name.
Prim PrimitiveOf(const Token& t)
{
    // A type can arrive as a token kind of its own or as a plain name, so kinds are tried first
    // and spellings after. Punctuation and numbers also give Prim::None, so a caller must still
    // check for Tok::Name before taking the token as a template name.
    switch (t.kind) {
    case Tok::Word: case Tok::Dword: case Tok::Char: case Tok::UChar: case Tok::SWord: case Tok::SDword:
        return Prim::Integer;
    case Tok::FloatType: case Tok::DoubleType: return Prim::Float;
    case Tok::Lpstr: case Tok::Unicode: case Tok::Cstring: return Prim::String;
    case Tok::Name: break;
    default: return Prim::None;
    }
    static const char* const kIntegers[] = {"WORD", "DWORD", "CHAR", "UCHAR", "BYTE", "SWORD", "SDWORD", "ULONGLONG"};
    for (const char* k : kIntegers)
        if (EqualsNoCase(t.text, k)) return Prim::Integer;
    if (EqualsNoCase(t.text, "FLOAT") || EqualsNoCase(t.text, "DOUBLE")) return Prim::Float;
    if (EqualsNoCase(t.text, "STRING") || EqualsNoCase(t.text, "LPSTR") || EqualsNoCase(t.text, "CSTRING") ||
        EqualsNoCase(t.text, "UNICODE"))
        return Prim::String;
    return Prim::None;
}

using TemplateMap = std::unordered_map<std::string, Template>;

// Recursive descent over one lexer. A method that returns false has left its message in the lexer,
// and callers pass the false straight up; ParseDocument then fetches the text with lex.Error().
// The lexer, the template map and the document are held by reference and must outlive the parser.
class Parser {
public:
    Parser(Lexer* lex, TemplateMap* templates, Document* doc, bool builtIn)
        : lex_(*lex), templates_(*templates), doc_(*doc), builtIn_(builtIn)
    {
    }

    // End of input is a success only here, between top-level items; inside a template or an object
    // it is an error.
    bool ParseFile()
    {
        for (;;) {
            Token t;
            if (!lex_.Next(&t)) return false;
            if (t.kind == Tok::End) return true;
            if (t.kind == Tok::Comma || t.kind == Tok::Semicolon) continue;
            // This test must come before the one for object names, because the keyword may itself
            // arrive as a plain name.
            if (t.kind == Tok::Template || (t.kind == Tok::Name && EqualsNoCase(t.text, "TEMPLATE"))) {
                if (!ParseTemplate()) return false;
                continue;
            }
            if (t.kind != Tok::Name) return lex_.Fail("expected a template or a data object");
            // Only roots go into topLevel. Nested objects land in the same doc_.objects list, but
            // are reached through the children of their parent.
            int index = -1;
            if (!ParseObject(std::string(t.text), 0, &index)) return false;
            doc_.topLevel.push_back(index);
        }
    }

private:
    bool Expect(Tok kind, const char* what)
    {
        Token t;
        if (!lex_.Next(&t)) return false;
        if (t.kind != kind) return lex_.Fail(std::string("expected ") + what);
        return true;
    }

    // Consumes any run of commas and semicolons, even an empty one. It peeks first so that the
    // token after the run is left for the caller.
    bool SkipSeparators()
    {
        for (;;) {
            Token t;
            if (!lex_.Peek(&t)) return false;
            if (t.kind != Tok::Comma && t.kind != Tok::Semicolon) return true;
            lex_.Next(&t);
        }
    }

    // template -> "template" name "{" [guid] { member } [ "[" restrictions "]" ] "}"
    bool ParseTemplate()
    {
        Token t;
        if (!lex_.Next(&t)) return false;
        if (t.kind != Tok::Name) return lex_.Fail("expected a template name");
        // Built locally and put into the map only after its closing brace, so a declaration that
        // fails halfway registers nothing.
        Template tpl;
        tpl.name = std::string(t.text);
        if (!Expect(Tok::OBrace, "'{' after the template name")) return false;
        if (!lex_.Peek(&t)) return false;
        // The GUID is optional and is dropped: objects find their template by name alone.
        if (t.kind == Tok::Guid) lex_.Next(&t);
        for (;;) {
            if (!lex_.Next(&t)) return false;
            if (t.kind == Tok::CBrace) break;
            if (t.kind == Tok::Comma || t.kind == Tok::Semicolon) continue;
            if (t.kind == Tok::End) return lex_.Fail("end of file inside template " + tpl.name);
            // Restrictions are passed over up to the first ']' and not stored, so ParseObject
            // accepts a child of any template in any object.
            if (t.kind == Tok::OBracket) {  // restrictions: "[...]" or a list of template names
                do {
                    if (!lex_.Next(&t)) return false;
                    if (t.kind == Tok::End) return lex_.Fail("end of file inside template restrictions");
                } while (t.kind != Tok::CBracket);
                continue;
            }
            Member m;
            if (t.kind == Tok::Array || (t.kind == Tok::Name && EqualsNoCase(t.text, "ARRAY"))) {
                m.array = true;
                if (!lex_.Next(&t)) return false;
            }
            m.prim = PrimitiveOf(t);
            if (m.prim == Prim::None) {
                if (t.kind != Tok::Name) return lex_.Fail("expected a member type in template " + tpl.name);
                m.typeName = std::string(t.text);
            }
            // The member name is optional, hence the peek. It overwrites `t`, which is why the
            // type was copied into `m` beforehand.
            if (!lex_.Peek(&t)) return false;
            if (t.kind == Tok::Name) {
                lex_.Next(&t);
                m.name = std::string(t.text);
            }
            // Each pass takes one bracket, so several sizes make a multi-dimensional array.
            // Without `array` the loop does not run, and a following bracket falls to the outer
            // loop as restrictions.
            while (m.array) {
                if (!lex_.Peek(&t)) return false;
                if (t.kind != Tok::OBracket) break;
                lex_.Next(&t);
                if (!lex_.Next(&t)) return false;
                Dim d;
                if (t.kind == Tok::Integer) {
                    d.constant = t.integer;
                } else if (t.kind == Tok::Name) {
                    // Only members already stored can match, so a count always precedes its array
                    // in the data. In MeshNormals the size nFaceNormals resolves to member 2.
                    // There is no early exit: if names repeat, the last match wins.
                    for (std::size_t i = 0; i < tpl.members.size(); ++i)
                        if (tpl.members[i].name == t.text && !tpl.members[i].array) d.member = static_cast<int>(i);
                    if (d.member < 0) return lex_.Fail("array size '" + std::string(t.text) + "' is not an earlier member");
                } else {
                    return lex_.Fail("expected an array size");
                }
                m.dims.push_back(d);
                if (!Expect(Tok::CBracket, "']'")) return false;
            }
            if (m.array && m.dims.empty()) return lex_.Fail("array member without a size");
            tpl.members.push_back(std::move(m));
        }
        // Needs the complete member list and must run before `tpl` is moved into the map.
        ClassifyUniform(&tpl);
        // Declarations of the standard templates do not replace the built-in ones.
        if (builtIn_ || templates_.find(tpl.name) == templates_.end()) templates_[tpl.name] = std::move(tpl);
        return true;
    }

    // Unlike the keywords, template names are case-sensitive. The pointer stays valid while an
    // object is read, since templates are added only between top-level objects. Null means
    // undeclared.
    const Template* Find(const std::string& name) const
    {
        auto it = templates_.find(name);
        return it == templates_.end() ? nullptr : &it->second;
    }

    // Values of one instance of `tpl`, appended to `obj`'s streams.
    bool ReadMembers(const Template& tpl, Object& obj, int depth)
    {
        if (depth > kMaxDepth) return lex_.Fail("templates nest too deeply in " + tpl.name);
        // Holds the scalar integers read so far, by member position, for the array sizes that
        // refer to them. Templates of up to 64 members use the stack, larger ones the heap.
        std::int64_t scalars[64];
        const std::size_t n = tpl.members.size();
        std::unique_ptr<std::int64_t[]> heap;
        std::int64_t* values = scalars;
        if (n > 64) {
            heap.reset(new std::int64_t[n]);
            values = heap.get();
        }
        for (std::size_t i = 0; i < n; ++i) {
            const Member& m = tpl.members[i];
            values[i] = 0;
            // A member that is not an array keeps the count 1 and so shares the loop below with
            // arrays.
            std::uint64_t count = 1;
            if (m.array) {
                // The check follows every factor rather than the final product. That keeps count
                // no larger than the remaining data before the next 32-bit factor is applied, so
                // with less than 4 GiB left the 64-bit product cannot wrap. A size of 0 is valid
                // and reads nothing.
                for (const Dim& d : m.dims) {
                    std::uint64_t dim = d.member >= 0 ? static_cast<std::uint64_t>(values[d.member]) : d.constant;
                    count *= dim;
                    // Every value takes at least one byte: a larger count is truncated data.
                    if (count > lex_.Remaining()) return lex_.Fail("array '" + m.name + "' is larger than the rest of the file");
                }
            }
            const Template* sub = nullptr;
            if (m.prim == Prim::None) {
                // Looked up only when data of this type is read, so a template with an unknown
                // member type does no harm until an object uses it.
                sub = Find(m.typeName);
                if (!sub) return lex_.Fail("unknown member type '" + m.typeName + "' in template " + tpl.name);
            }
            // Arrays of numbers, or of templates made only of numbers of one kind: in bulk.
            const Prim bulk = m.array ? (sub ? sub->uniform : m.prim) : Prim::None;
            if (bulk == Prim::Integer || bulk == Prim::Float) {
                // This `n` counts single numbers and hides the member count outside: 100 vertices
                // of type Vector make 100 * 3 = 300 floats.
                const std::size_t n = static_cast<std::size_t>(count) * (sub ? sub->members.size() : 1);
                // Checked again because the earlier test counted elements, not numbers: 100
                // vectors may pass where 300 floats do not. It must come before the resize, so
                // that a corrupt count cannot ask for a huge allocation.
                if (n > lex_.Remaining()) return lex_.Fail("array '" + m.name + "' is larger than the rest of the file");
                if (bulk == Prim::Integer) {
                    const std::size_t at = obj.ints.size();
                    obj.ints.resize(at + n);
                    if (!lex_.ReadIntegers(obj.ints.data() + at, n)) return false;
                } else {
                    const std::size_t at = obj.floats.size();
                    obj.floats.resize(at + n);
                    if (!lex_.ReadFloats(obj.floats.data() + at, n)) return false;
                }
                continue;
            }
            if (sub && sub->integerRecord) {
                // Records of integers such as MeshFace ("n; n indices"): a tight loop.
                obj.ints.reserve(obj.ints.size() + static_cast<std::size_t>(count) * (sub->members.size() + 2));
                if (!ReadIntegerRecords(*sub, obj, count)) return false;
                continue;
            }
            // What is left for this loop is scalars, strings, and templates that fit neither fast
            // path, such as IndexedColor with its integer and its color.
            for (std::uint64_t k = 0; k < count; ++k) {
                switch (m.prim) {
                case Prim::Integer: {
                    std::uint32_t v;
                    if (!lex_.ReadInteger(&v)) return false;
                    obj.ints.push_back(v);
                    // Arrays of integers take the bulk path, so this is always a scalar, kept for
                    // later members that use it as their size.
                    values[i] = v;
                    break;
                }
                case Prim::Float: {
                    float v;
                    if (!lex_.ReadFloat(&v)) return false;
                    obj.floats.push_back(v);
                    break;
                }
                case Prim::String: {
                    std::string v;
                    if (!lex_.ReadString(&v)) return false;
                    obj.strings.push_back(std::move(v));
                    break;
                }
                case Prim::None:
                    // Nested values go to the same object, flattened in member order. A Material
                    // therefore yields 4 + 1 + 3 + 3 = 11 floats: face color, power, specular,
                    // emissive. The nested call has its own `values`, so sizes refer only to
                    // members of its own template.
                    if (!ReadMembers(*sub, obj, depth + 1)) return false;
                    break;
                }
            }
        }
        return true;
    }

    // `count` instances of a template whose members are all integers, scalar or arrays
    // sized by constants or earlier scalar members.
    bool ReadIntegerRecords(const Template& tpl, Object& obj, std::uint64_t count)
    {
        // Each pass either takes a run of whole records at once or reads a single record through
        // the lexer, then tries the fast way again. A record split between two lists thus costs
        // one slow read, not the whole array.
        while (count > 0) {
            // Binary: the records that lie whole in the open integer list are found in
            // place and appended in one piece (their values are the list's, in order).
            const char* data = nullptr;
            const std::size_t open = lex_.OpenIntegers(&data);
            if (open > 0) {
                const std::uint64_t before = count;
                const std::size_t used = WholeRecords(tpl, data, open, &count);
                if (count < before) {
                    // Records can be found without using any values, when all their arrays have
                    // size 0. Progress is therefore judged by count, and the copy is skipped.
                    if (used > 0) {
                        const std::size_t at = obj.ints.size();
                        obj.ints.resize(at + used);
                        // The values are copied out before TakeIntegers moves the lexer past them.
                        std::memcpy(obj.ints.data() + at, data, used * 4);
                        lex_.TakeIntegers(used);
                    }
                    continue;
                }
            }
            // A record read value by value: text, or one that spans binary lists.
            if (!ReadIntegerRecord(tpl, obj)) return false;
            --count;
        }
        return true;
    }

    // The values that the leading records in `data` take, of at most `*count` records that
    // fit in `open` values; *count is reduced by the records found.
    static std::size_t WholeRecords(const Template& tpl, const char* data, std::size_t open, std::uint64_t* count)
    {
        // Copied with memcpy because a list may start at any byte offset, where a direct 32-bit
        // load could be misaligned.
        auto value = [data](std::size_t i) {
            std::uint32_t v;
            std::memcpy(&v, data + i * 4, 4);
            return v;
        };
        std::size_t used = 0;
        std::uint64_t left = *count;
        const std::vector<Member>& m = tpl.members;
        // Matches a scalar count followed by one array with exactly that size; other shapes take
        // the general loop below.
        if (m.size() == 2 && !m[0].array && m[1].array && m[1].dims.size() == 1 && m[1].dims[0].member == 0) {
            // A count and that many values, as MeshFace.
            while (left > 0 && used < open) {
                const std::uint32_t n = value(used);
                // used < open keeps the subtraction from wrapping. With open = 10 and triangles of
                // 4 values, two records give used = 8; the third has n = 3 > 10 - 8 - 1 = 1, so
                // the loop stops and the last 2 values stay in the list.
                if (n > open - used - 1) break;
                used += 1 + static_cast<std::size_t>(n);
                --left;
            }
        } else {
            std::uint32_t values[8];
            while (left > 0) {
                // `at` runs ahead through one record, and `used` follows only once the whole
                // record fits. A record cut off by the end of the list thus leaves nothing half
                // taken.
                std::size_t at = used;
                bool fits = true;
                for (std::size_t i = 0; i < m.size() && fits; ++i) {
                    if (!m[i].array) {
                        fits = at < open;
                        if (fits) values[i] = value(at++);
                        continue;
                    }
                    std::uint64_t size = 1;
                    for (const Dim& d : m[i].dims) size *= d.member >= 0 ? values[d.member] : d.constant;
                    // at <= open holds throughout, so the difference cannot wrap.
                    fits = size <= open - at;
                    if (fits) at += static_cast<std::size_t>(size);
                }
                if (!fits) break;
                used = at;
                --left;
            }
        }
        *count = left;
        return used;
    }

    // Every value goes through the lexer, so a record may continue in the next binary list. Values
    // are appended as they are read; on failure a partial record stays in obj.ints, but the parse
    // ends there.
    bool ReadIntegerRecord(const Template& tpl, Object& obj)
    {
        std::uint32_t values[8];
        for (std::size_t i = 0; i < tpl.members.size(); ++i) {
            const Member& m = tpl.members[i];
            if (!m.array) {
                std::uint32_t v;
                if (!lex_.ReadInteger(&v)) return false;
                obj.ints.push_back(v);
                values[i] = v;
                continue;
            }
            std::uint64_t size = 1;
            for (const Dim& d : m.dims) size *= d.member >= 0 ? values[d.member] : d.constant;
            // Tested before the resize, so that a bad count fails instead of allocating.
            if (size > lex_.Remaining()) return lex_.Fail("array '" + m.name + "' is larger than the rest of the file");
            const std::size_t at = obj.ints.size();
            obj.ints.resize(at + static_cast<std::size_t>(size));
            if (!lex_.ReadIntegers(obj.ints.data() + at, static_cast<std::size_t>(size))) return false;
        }
        return true;
    }

    // The body of an object of an undeclared template, up to its closing brace.
    bool SkipBody()
    {
        // Starts at 1 because ParseObject has already consumed the opening brace. Objects nested
        // in the skipped body are not recorded in the document.
        int open = 1;
        while (open > 0) {
            Token t;
            if (!lex_.Next(&t)) return false;
            switch (t.kind) {
            case Tok::End: return lex_.Fail("end of file inside a data object");
            case Tok::OBrace: ++open; break;
            case Tok::CBrace: --open; break;
            // The values of a binary list are passed over as a block, since they are not tokens.
            case Tok::IntegerList:
            case Tok::FloatList: lex_.SkipList(t); break;
            default: break;
            }
        }
        return true;
    }

    // object -> name [ name ] "{" [guid] values { object | reference } "}"
    bool ParseObject(std::string templateName, int depth, int* index)
    {
        if (depth > kMaxDepth) return lex_.Fail("data objects nest too deeply");
        Token t;
        if (!lex_.Next(&t)) return false;
        std::string name;
        if (t.kind == Tok::Name) {
            name = std::string(t.text);
            if (!lex_.Next(&t)) return false;
        }
        if (t.kind != Tok::OBrace) return lex_.Fail("expected '{' to open " + templateName);
        *index = static_cast<int>(doc_.objects.size());
        // The object is added before its children are read, so a parent always has a lower index
        // than its descendants.
        doc_.objects.emplace_back();
        Object& obj = doc_.objects.back();  // a deque: stays valid while children are added
        obj.templateName = std::move(templateName);
        obj.name = std::move(name);
        // Only a peek: without a GUID, this token is already the first of the object's values or
        // its closing brace.
        if (!lex_.Peek(&t)) return false;
        if (t.kind == Tok::Guid) {
            lex_.Next(&t);
            obj.guid = std::string(t.text);
        }
        const Template* tpl = Find(obj.templateName);
        // The object stays in the document with its names and GUID, but without values or
        // children.
        if (!tpl) return SkipBody();
        if (!ReadMembers(*tpl, obj, 0)) return false;
        for (;;) {
            // Text files end their values with varying runs of ';' and ',', so separators are
            // skipped before every child and before the closing brace.
            if (!SkipSeparators() || !lex_.Next(&t)) return false;
            if (t.kind == Tok::CBrace) return true;
            if (t.kind == Tok::OBrace) {
                // References are stored unresolved and looked up later by Document::Resolve, so
                // they may name objects further on in the file. Empty braces are accepted and give
                // a reference with neither name nor GUID.
                Object::Child ref;
                for (;;) {
                    if (!lex_.Next(&t)) return false;
                    if (t.kind == Tok::CBrace) break;
                    if (t.kind == Tok::Name) ref.refName = std::string(t.text);
                    else if (t.kind == Tok::Guid) ref.refGuid = std::string(t.text);
                    else return lex_.Fail("expected a name in a reference");
                }
                obj.children.push_back(std::move(ref));
                continue;
            }
            if (t.kind == Tok::Name) {
                Object::Child child;
                if (!ParseObject(std::string(t.text), depth + 1, &child.object)) return false;
                obj.children.push_back(std::move(child));
                continue;
            }
            if (t.kind == Tok::End) return lex_.Fail("end of file inside " + obj.templateName);
            // Surplus values end up here, for example when a count is smaller than the number of
            // values that follow it.
            return lex_.Fail("unexpected data in " + obj.templateName);
        }
    }

    Lexer& lex_;
    TemplateMap& templates_;
    Document& doc_;
    // True only while the standard templates are loaded. When false, the first declaration of a
    // name stands, whether built in or from the file, and later ones are parsed but dropped.
    bool builtIn_;
};

// Parsed once, on the first call; C++ guarantees that concurrent first calls wait for the static
// to be initialized. The map is const and shared, so callers that add templates need a copy.
const TemplateMap& StandardTemplates()
{
    static const TemplateMap map = [] {
        TemplateMap m;
        Document unused;
        // The - 1 leaves out the literal's terminating zero, which is not part of the text.
        Lexer lex(kStandardTemplates, sizeof kStandardTemplates - 1, false, false);
        Parser p(&lex, &m, &unused, true);
        p.ParseFile();
        return m;
    }();
    return map;
}

}  // namespace

// A direct index wins, then the name, then the GUID. A name that is not found gives -1 at once,
// even if the reference also carries a GUID. Callers must check for -1 before indexing objects.
int Document::Resolve(const Object::Child& ref) const
{
    if (ref.object >= 0) return ref.object;
    if (!ref.refName.empty()) {
        auto it = byName.find(ref.refName);
        return it == byName.end() ? -1 : it->second;
    }
    if (!ref.refGuid.empty()) {
        auto it = byGuid.find(ref.refGuid);
        return it == byGuid.end() ? -1 : it->second;
    }
    return -1;
}

// The parser appends to `doc` without clearing it, so pass an empty document. On failure `error`
// is set and `doc` may hold the objects read up to that point, with the name and GUID maps not yet
// filled.
bool ParseDocument(const void* data, std::size_t size, Document* doc, std::string* error)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Header: "xof " major minor (2 digits each) format (4 chars) float size ("0032"/"0064").
    if (size < 16 || std::memcmp(bytes, "xof ", 4) != 0) {
        *error = "not an .x file (no \"xof \" header)";
        return false;
    }
    std::string format(reinterpret_cast<const char*>(bytes + 8), 4);
    std::string floatBits(reinterpret_cast<const char*>(bytes + 12), 4);
    if (floatBits != "0032" && floatBits != "0064") {
        *error = "unsupported float size \"" + floatBits + "\"";
        return false;
    }
    bool binary;
    bool compressed;
    // In the header "xof 0303bin 0032", bytes 8 to 11 are "bin ": the trailing space belongs to
    // the tag. The version in bytes 4 to 7 is not checked.
    if (format == "txt ") { binary = false; compressed = false; }
    else if (format == "bin ") { binary = true; compressed = false; }
    else if (format == "tzip") { binary = false; compressed = true; }
    else if (format == "bzip") { binary = true; compressed = true; }
    else {
        *error = "unknown encoding \"" + format + "\"";
        return false;
    }
    // Declared out here because `body` points into it and the lexer reads from there until parsing
    // ends.
    std::vector<char> inflated;
    const char* body = reinterpret_cast<const char*>(bytes + 16);
    std::size_t bodySize = size - 16;
    if (compressed) {
        // The 16 header bytes are stored uncompressed even in the compressed encodings, so
        // unpacking starts after them.
        if (!Decompress(bytes + 16, size - 16, &inflated, error)) return false;
        body = inflated.data();
        bodySize = inflated.size();
    }
    // A copy for this file alone: its own declarations are added here and do not carry over to the
    // next file.
    TemplateMap templates = StandardTemplates();
    Lexer lex(body, bodySize, binary, floatBits == "0064");
    Parser parser(&lex, &templates, doc, false);
    if (!parser.ParseFile()) {
        *error = lex.Error();
        return false;
    }
    // Nested objects are in this flat list too, so references reach any depth. try_emplace keeps
    // the first entry, so when names or GUIDs repeat, the object that opens earliest in the file
    // wins.
    for (std::size_t i = 0; i < doc->objects.size(); ++i) {
        const Object& o = doc->objects[i];
        if (!o.name.empty()) doc->byName.try_emplace(o.name, static_cast<int>(i));
        if (!o.guid.empty()) doc->byGuid.try_emplace(o.guid, static_cast<int>(i));
    }
    return true;
}

}  // namespace d3dx::xfile
