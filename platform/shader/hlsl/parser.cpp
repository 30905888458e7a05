// Invariants: `Peek()` is the next unconsumed token and is never past the End token;
// once `failed_` is set every production returns at once, so only the first syntax error
// is reported.
#include "shader/hlsl/parser.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

namespace hlsl {

// Builds a Module from a token list by recursive descent, with one method for most grammar rules.
// Parse creates a Parser, whose ParseModule calls TopLevel until the End token; from there control
// passes to declarations, statements and expressions, which hand their nodes up by unique_ptr. The
// productions share the position pos_, the failed_ flag and the tables typeNames_ and constants_,
// filled as declarations are read, so a type or array size must be declared before use.
// ParseBuiltinTypeName recognizes the built-in types without that state and leaves `*type` alone
// when it returns false.
bool ParseBuiltinTypeName(const std::string& name, Type* type)
{
    static const struct {
        const char* name;
        BaseType base;
    } kScalars[] = {{"bool", BaseType::Bool},   {"int", BaseType::Int},     {"uint", BaseType::UInt},
                    {"dword", BaseType::UInt},  {"half", BaseType::Half},   {"float", BaseType::Float},
                    {"double", BaseType::Double}};
    // A quick rejection for the many identifiers that are not types. A type added to the tables
    // below whose first letter is not in this string would never be found.
    if (name.empty() || !std::strchr("bidhfuvmsTtSVPp", name[0])) return false;  // no type starts otherwise
    for (const auto& s : kScalars) {
        // Scalars, vectors and matrices share the scalar name as prefix, and what follows it
        // decides the shape: nothing in `float`, one digit in `float3`, digit, x, digit in
        // `float4x4`. Any other remainder, as in `floats`, goes on to the next entry.
        size_t n = std::strlen(s.name);
        if (name.compare(0, n, s.name) != 0) continue;
        std::string_view rest = std::string_view(name).substr(n);
        if (rest.empty()) {
            *type = Type::Scalar(s.base);
            return true;
        }
        if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
            *type = Type::Vector(s.base, rest[0] - '0');
            return true;
        }
        // `half3x4` leaves `3x4`, which gives a matrix with dimensions 3 and 4 in that order.
        if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' && rest[2] <= '4') {
            *type = Type::Matrix(s.base, rest[0] - '0', rest[2] - '0');
            return true;
        }
    }
    static const struct {
        const char* name;
        BaseType base;
    } kObjects[] = {{"sampler", BaseType::Sampler},       {"sampler2D", BaseType::Sampler},
                    {"sampler1D", BaseType::Sampler1D},   {"sampler3D", BaseType::Sampler3D},
                    {"samplerCUBE", BaseType::SamplerCube}, {"texture", BaseType::Texture},
                    {"Texture", BaseType::Texture},       {"texture1D", BaseType::Texture},
                    {"texture2D", BaseType::Texture},     {"texture3D", BaseType::Texture},
                    {"textureCUBE", BaseType::Texture},   {"string", BaseType::String},
                    // the later compilers' names, accepted in Direct3D 9 effects
                    {"Texture1D", BaseType::Texture},     {"Texture2D", BaseType::Texture},
                    {"Texture3D", BaseType::Texture},     {"TextureCube", BaseType::Texture},
                    {"SamplerState", BaseType::Sampler},
                    {"VertexShader", BaseType::VertexShader}, {"vertexshader", BaseType::VertexShader},
                    {"PixelShader", BaseType::PixelShader},   {"pixelshader", BaseType::PixelShader},
                    {"void", BaseType::Void}};
    // Object names must match exactly, including case.
    for (const auto& o : kObjects)
        if (name == o.name) {
            *type = Type::Object(o.base);
            return true;
        }
    // Without dimensions `vector` means float4 and `matrix` means float4x4. ParseType handles the
    // forms with `<` before it gets here.
    if (name == "vector") {
        *type = Type::Vector(BaseType::Float, 4);
        return true;
    }
    if (name == "matrix") {
        *type = Type::Matrix(BaseType::Float, 4, 4);
        return true;
    }
    return false;
}

namespace {

// Limits the recursion, so that deeply nested input ends in a syntax error instead of exhausting
// the stack. One pair of parentheses costs two levels, one in ParseAssignment and one in
// ParseUnary.
constexpr int kMaxDepth = 256;

// Every word listed here is accepted in front of a type. ParseModifiers keeps only some of them,
// so `extern`, `volatile` or `linear` are read and dropped.
bool IsModifier(const std::string& s)
{
    static const char* const kModifiers[] = {"static", "const", "uniform", "extern", "shared", "volatile",
                                             "inline", "row_major", "column_major", "in", "out", "inout",
                                             "nointerpolation", "linear", "centroid", "precise", "noperspective"};
    for (const char* m : kModifiers)
        if (s == m) return true;
    return false;
}

// What ParseModifiers found. `inout` is stored as both `in` and `out`, and with neither set
// ParseFunction makes an input parameter.
struct Modifiers {
    bool isStatic = false, isConst = false, isUniform = false, rowMajor = false, columnMajor = false;
    bool in = false, out = false, isShared = false;
};

class Parser {
public:
    Parser(const std::vector<Token>& t, Diagnostics& d, Module* m, bool rowMajor, const std::vector<PackMatrixPragma>& pack)
        : tokens_(t), diag_(d), module_(m), rowMajorByDefault_(rowMajor), pack_(pack)
    {
    }

    // module -> { topLevelDeclaration } End
    bool ParseModule()
    {
        while (!failed_ && Peek().kind != TokenKind::End) TopLevel();
        return !failed_;
    }

private:
    // ---- token helpers
    const Token& Peek(size_t ahead = 0) const
    {
        // Looking ahead past the end gives the last token again, so callers may ask for Peek(1) or
        // Peek(2) without checking how many tokens remain.
        size_t i = pos_ + ahead;
        return i < tokens_.size() ? tokens_[i] : tokens_.back();
    }
    const Token& Next()
    {
        // The returned reference points into the token list and stays valid while parsing goes on,
        // which lets callers use a token's text and location after moving past it.
        const Token& t = Peek();
        // The position stops at the last token. A loop that skips tokens must therefore test for
        // End itself, or it would never finish.
        if (pos_ + 1 < tokens_.size()) ++pos_;
        return t;
    }
    bool Accept(const char* punct)
    {
        if (Peek().Is(punct)) {
            Next();
            return true;
        }
        return false;
    }
    bool AcceptIdent(const char* name)
    {
        if (Peek().IsIdent(name)) {
            Next();
            return true;
        }
        return false;
    }
    void Fail(const Token& at, const std::string& message)
    {
        // Later errors are mostly consequences of the first, so they are dropped.
        if (failed_) return;
        failed_ = true;
        diag_.Error(at.location, code::kSyntax, message);
    }
    // Reports the next token without consuming it. A missing semicolon before a brace reads:
    // syntax error: unexpected token '}', ';' expected.
    void Unexpected(const std::string& expected)
    {
        const Token& t = Peek();
        std::string what;
        if (t.kind == TokenKind::End) what = "unexpected end of file";
        else if (t.kind == TokenKind::Invalid) what = "unexpected character '" + t.text + "'";
        else if (t.kind == TokenKind::StringLiteral) what = "unexpected string \"" + t.text + "\"";
        else what = "unexpected token '" + t.text + "'";
        Fail(t, "syntax error: " + what + (expected.empty() ? "" : ", " + expected + " expected"));
    }
    // Consumes the token or records the error. Some callers ignore the result when nothing follows
    // in their rule, since failed_ already stops the parse.
    bool Expect(const char* punct)
    {
        if (Accept(punct)) return true;
        Unexpected(std::string("'") + punct + "'");
        return false;
    }
    // A closing bracket, naming the opening one in the message.
    bool ExpectClose(const char* punct, const Token& open)
    {
        if (Accept(punct)) return true;
        Unexpected(std::string("'") + punct + "' (to close '" + open.text + "' at line " +
                   std::to_string(open.location.line) + ")");
        return false;
    }
    bool ExpectIdentifier(std::string* name, SourceLocation* at = nullptr)
    {
        // Keywords and type names are identifiers for the lexer too, so this accepts them; rules
        // that care about the difference must look first.
        if (Peek().kind != TokenKind::Identifier) {
            Unexpected("identifier");
            return false;
        }
        if (at) *at = Peek().location;
        *name = Next().text;
        return true;
    }
    // Counts one level for as long as the object lives, so every way out of a production gives the
    // level back.
    struct DepthGuard {
        Parser& p;
        explicit DepthGuard(Parser& parser) : p(parser)
        {
            // Passing the limit only sets failed_. The production that made the guard goes on, and
            // stops at its next check or in a deeper production.
            if (++p.depth_ > kMaxDepth) p.Fail(p.Peek(), "syntax error: nesting too deep");
        }
        ~DepthGuard() { --p.depth_; }
    };

    // ---- types
    bool IsTypeStart(size_t ahead = 0) const
    {
        // Looks only at the token's text, so it can be asked about a token further ahead without
        // moving. The parsed type itself is thrown away.
        const Token& t = Peek(ahead);
        if (t.kind != TokenKind::Identifier) return false;
        Type dummy;
        return ParseBuiltinTypeName(t.text, &dummy) || typeNames_.count(t.text) || t.text == "struct";
    }
    bool IsDeclarationStart() const
    {
        // A modifier can only begin a declaration, so no further lookahead is needed.
        if (Peek().kind == TokenKind::Identifier && IsModifier(Peek().text)) return true;
        if (!IsTypeStart()) return false;
        // type Name ... ; a generic type (vector<...>) also starts one.
        size_t k = 1;
        // A type name alone does not settle it: `float3 a;` is a declaration, while `float3(1, 2,
        // 3).x;` is an expression. The token after the type decides, an identifier or the `<` of a
        // generic type.
        if (Peek(1).Is("<")) return true;
        return Peek(k).kind == TokenKind::Identifier;
    }

    // modifiers -> { static | const | uniform | extern | in | out | inout | row_major | ... }
    Modifiers ParseModifiers()
    {
        Modifiers m;
        // Modifiers may come in any order and may repeat. Conflicts are not reported here;
        // ApplyLayout, for example, prefers row_major when both layouts were given.
        while (Peek().kind == TokenKind::Identifier && IsModifier(Peek().text)) {
            std::string s = Next().text;
            if (s == "static") m.isStatic = true;
            else if (s == "const") m.isConst = true;
            else if (s == "uniform") m.isUniform = true;
            else if (s == "shared") m.isShared = true;
            else if (s == "row_major") m.rowMajor = true;
            else if (s == "column_major") m.columnMajor = true;
            else if (s == "in") m.in = true;
            else if (s == "out") m.out = true;
            else if (s == "inout") m.in = m.out = true;
        }
        return m;
    }

    // type -> builtinName | 'vector' '<' base ',' n '>' | 'matrix' '<' base ',' r ',' c '>'
    //       | structName | typedefName | 'struct' structBody
    bool ParseType(Type* type)
    {
        // On success the type's tokens are consumed and `*type` is set. An array dimension belongs
        // to the declarator and is left for the caller.
        const Token& t = Peek();
        if (t.kind != TokenKind::Identifier) {
            Unexpected("type");
            return false;
        }
        // A struct may be defined right where a type is expected. This path needs a name and a
        // body, as ParseStructBody demands both.
        if (t.text == "struct") {
            Next();
            const StructDecl* s = ParseStructBody();
            if (!s) return false;
            *type = Type::Struct(s);
            return true;
        }
        // Only `vector` or `matrix` followed by `<` is handled here; the bare words are built-in
        // names with default dimensions.
        if ((t.text == "vector" || t.text == "matrix") && Peek(1).Is("<")) {
            bool isVector = t.text == "vector";
            Next();
            Next();
            std::string baseName;
            if (!ExpectIdentifier(&baseName)) return false;
            Type base;
            // The element must be a scalar such as `float`; `float3` is refused because a vector
            // of vectors has no meaning here.
            if (!ParseBuiltinTypeName(baseName, &base) || !base.IsScalar()) {
                Fail(t, "syntax error: scalar type expected in '" + t.text + "<...>'");
                return false;
            }
            int dims[2] = {1, 1};
            // A vector reads one dimension and a matrix two: `vector<float, 3>` sets dims[0] to 3,
            // and `matrix<half, 2, 4>` sets 2 and 4.
            for (int i = 0; i < (isVector ? 1 : 2); ++i) {
                if (!Expect(",")) return false;
                const Token& n = Peek();
                // The text is compared instead of the value, so only the single digits 1 to 4
                // pass, and spellings such as `4u` or `0x4` are errors.
                if (n.kind != TokenKind::IntLiteral || n.text.size() != 1 || n.text[0] < '1' || n.text[0] > '4') {
                    Unexpected("dimension 1 to 4");
                    return false;
                }
                dims[i] = Next().text[0] - '0';
            }
            if (!Expect(">")) return false;
            *type = isVector ? Type::Vector(base.base, dims[0]) : Type::Matrix(base.base, dims[0], dims[1]);
            return true;
        }
        if (ParseBuiltinTypeName(t.text, type)) {
            Next();
            return true;
        }
        // User names are looked up last, so a struct or typedef cannot replace a built-in type of
        // the same name.
        auto it = typeNames_.find(t.text);
        if (it != typeNames_.end()) {
            Next();
            *type = it->second;
            return true;
        }
        Unexpected("type");
        return false;
    }

    // structBody -> Name '{' { modifiers type Name [arrayDim] [':' semantic] ';' } '}'
    const StructDecl* ParseStructBody()
    {
        auto s = std::make_unique<StructDecl>();
        if (!ExpectIdentifier(&s->name, &s->location)) return nullptr;
        const Token& open = Peek();
        if (!Expect("{")) return nullptr;
        // The module takes ownership of the declaration before its fields are read. The plain
        // pointer stays valid, because moving the unique_ptr does not move the object.
        StructDecl* raw = s.get();
        typeNames_[s->name] = Type::Struct(raw);  // members may not refer to it, but messages may
        module_->structs.push_back(std::move(s));
        while (!failed_ && !Peek().Is("}")) {
            if (Peek().kind == TokenKind::End) {
                ExpectClose("}", open);
                return nullptr;
            }
            // Modifiers and type are read once per line and shared by all its names. Apart from
            // the matrix layout, the modifiers of a field are not kept.
            Modifiers m = ParseModifiers();
            Type ft;
            if (!ParseType(&ft)) return nullptr;
            ApplyLayout(&ft, m);
            // Each name starts from a fresh copy of the type, so in `float a[2], b;` only `a`
            // becomes an array.
            do {
                auto f = std::make_unique<VarDecl>();
                f->type = ft;
                if (!ExpectIdentifier(&f->name, &f->location)) return nullptr;
                if (!ParseArrayDimension(&f->type)) return nullptr;
                if (Accept(":")) {
                    if (!ParseSemantic(f.get())) return nullptr;
                }
                raw->fields.push_back(std::move(f));
            } while (Accept(","));
            if (!Expect(";")) return nullptr;
        }
        Next();  // }
        return raw;
    }

    // Sets the storage order of a type. An explicit modifier wins; without one, a matrix or an
    // array of matrices takes the default in force at this point.
    void ApplyLayout(Type* t, const Modifiers& m) const
    {
        if (m.rowMajor) t->rowMajor = true;
        else if (m.columnMajor) t->rowMajor = false;
        else if (t->IsMatrix() || (t->Element().shape == Shape::Matrix)) t->rowMajor = DefaultRowMajor();
    }
    bool DefaultRowMajor() const
    {
        bool row = rowMajorByDefault_;
        for (const PackMatrixPragma& p : pack_)
            if (p.token <= pos_) row = p.rowMajor;
        return row;
    }

    // arrayDim -> '[' constantInteger ']' | '[' ']' (only before an initializer list)
    bool ParseArrayDimension(Type* t, bool allowUnsized = false)
    {
        // A missing dimension is not an error: the type stays as it is and the result is true.
        // Only one dimension is read, so a second `[` is left to the caller.
        if (!Peek().Is("[")) return true;
        const Token& open = Next();
        // The size may be left out only when `= {` follows at once, since the list is the one
        // place it can come from. kUnsized marks the type until ParseVariables has read that list.
        if (allowUnsized && Peek().Is("]") && Peek(1).Is("=") && Peek(2).Is("{")) {
            Next();
            t->arraySize = kUnsized;
            return true;
        }
        const Token& n = Peek();
        ExprPtr size = ParseConditional();
        if (!size) return false;
        long long v = 0;
        // The size is needed during parsing, so it is worked out from the tree here rather than in
        // a later stage.
        if (!ConstantInteger(*size, &v)) {
            diag_.Error(n.location, code::kArraySize, "array dimension must be a literal integer or a static const int");
            // The error is reported directly because it has its own code, which Fail does not
            // take; failed_ must then be set by hand to stop the parse.
            failed_ = true;
            return false;
        }
        // The lower limit also rejects zero and negative results, such as that of `a[2 - 3]`.
        if (v < 1 || v > 4096) {
            diag_.Error(n.location, code::kArraySize, "array dimension must be between 1 and 4096");
            failed_ = true;
            return false;
        }
        if (!ExpectClose("]", open)) return false;
        t->arraySize = static_cast<int>(v);
        return true;
    }

    // The value of an integer expression made of literals and `static const` integers
    // declared before it, as array dimensions need while parsing.
    bool ConstantInteger(const Expr& e, long long* out, int depth = 0) const
    {
        // Limits the recursion on long operator chains. `1 + 1 + 1` is a tree that leans left, so
        // each further term adds a level.
        if (depth > 64) return false;
        switch (e.kind) {
        case ExprKind::IntLiteral:
        case ExprKind::BoolLiteral: *out = static_cast<long long>(e.number); return true;
        case ExprKind::FloatLiteral:
            // A literal such as 4.0 counts as an integer, while 4.5 does not.
            if (e.number != static_cast<double>(static_cast<long long>(e.number))) return false;
            *out = static_cast<long long>(e.number);
            return true;
        case ExprKind::Name: {
            // Only constants that ParseVariables has already recorded are known, so the
            // declaration must stand before the array that uses it.
            auto it = constants_.find(e.text);
            if (it == constants_.end()) return false;
            *out = it->second;
            return true;
        }
        case ExprKind::Cast:
            return e.args.size() == 1 && e.typeSpec.IsScalar() && ConstantInteger(*e.args[0], out, depth + 1);
        case ExprKind::Unary: {
            long long a;
            if (!ConstantInteger(*e.args[0], &a, depth + 1)) return false;
            // Other unary operators, such as `!` and `~`, make the expression unusable as a size.
            if (e.text == "-") *out = -a;
            else if (e.text == "+") *out = a;
            else return false;
            return true;
        }
        case ExprKind::Binary: {
            long long a, b;
            if (!ConstantInteger(*e.args[0], &a, depth + 1) || !ConstantInteger(*e.args[1], &b, depth + 1)) return false;
            // Operands beyond 2^20 in magnitude are refused, so a product stays within 2^40 and
            // cannot overflow.
            if (a < -(1 << 20) || a > (1 << 20) || b < -(1 << 20) || b > (1 << 20)) return false;
            if (e.text == "+") *out = a + b;
            else if (e.text == "-") *out = a - b;
            else if (e.text == "*") *out = a * b;
            else if ((e.text == "/" || e.text == "%") && b != 0) *out = e.text == "/" ? a / b : a % b;
            else return false;
            return true;
        }
        default: return false;
        }
    }

    // Components a scalar initializer item stands for, when the parser can tell.
    static bool ItemComponents(const Expr& e, long long* n)
    {
        switch (e.kind) {
        case ExprKind::IntLiteral:
        case ExprKind::FloatLiteral:
        case ExprKind::BoolLiteral: *n = 1; return true;
        // A sign does not change how many components its operand has, so `-1` counts as one.
        case ExprKind::Unary: return e.args.size() == 1 && ItemComponents(*e.args[0], n);
        // A constructor counts by its type: `float3(0, 0, 1)` stands for three components however
        // many arguments it has.
        case ExprKind::Constructor: *n = e.typeSpec.Components(); return *n > 0;
        // Nested braces are summed, so `{{1, 2}, {3, 4}}` gives four, the same as the flat list.
        // One item that cannot be measured makes the whole list unmeasurable.
        case ExprKind::InitList: {
            long long sum = 0;
            for (const auto& a : e.args) {
                long long k;
                if (!ItemComponents(*a, &k)) return false;
                sum += k;
            }
            *n = sum;
            return true;
        }
        default: return false;
        }
    }

    // `float4 a[] = {...}`: the size the initializer list gives. Items the parser cannot
    // measure count as one element each.
    static int UnsizedLength(const Type& element, const Expr& list)
    {
        // For float4 elements `{1, 2, 3, 4, 5, 6, 7, 8}` has eight components, four per element,
        // and gives length 2. `{a, b}` holds names that cannot be measured, so its two items give
        // 2. A total that does not divide evenly also falls back to the number of items.
        long long per = element.IsNumeric() ? element.Components() : 0;
        long long total = 0;
        if (per > 0 && ItemComponents(list, &total) && total % per == 0 && total > 0) return static_cast<int>(total / per);
        return static_cast<int>(list.args.size());
    }

    // semantic -> Name | 'register' '(' Name ')'
    bool ParseSemantic(VarDecl* v)
    {
        // The caller has already consumed the colon. A register binding and a semantic go to
        // different fields, so `: NAME : register(c0)` keeps both, while a second semantic
        // replaces the first.
        std::string name;
        if (!ExpectIdentifier(&name)) return false;
        if (name == "register") {
            const Token& open = Peek();
            if (!Expect("(")) return false;
            if (!ExpectIdentifier(&v->registerBinding)) return false;
            return ExpectClose(")", open);
        }
        v->semantic = name;
        return true;
    }

    // annotations -> '<' { type Name '=' annotationValue ';' } '>'
    bool ParseAnnotations(std::vector<Annotation>* out)
    {
        // Annotations are optional, so their absence counts as success and leaves `out` unchanged.
        if (!Peek().Is("<")) return true;
        const Token& open = Next();
        while (!failed_ && !Peek().Is(">")) {
            // Without this test the loop would run into the end of the input; ExpectClose fails
            // here and names the opening `<`.
            if (Peek().kind == TokenKind::End) return ExpectClose(">", open);
            Annotation a;
            if (!ParseType(&a.type)) return false;
            if (!ExpectIdentifier(&a.name, &a.location)) return false;
            if (!Expect("=")) return false;
            if (Peek().Is("{")) a.value = ParseInitList();
            else a.value = ParseBinary(kAdditiveLevel);  // a '>' here would end the list
            if (!a.value || !Expect(";")) return false;
            out->push_back(std::move(a));
        }
        Next();
        return true;
    }

    // topLevelDeclaration -> structBody ';' | technique | 'typedef' type Name ';' | function | variables
    void TopLevel()
    {
        // Tries the forms that a single keyword identifies first. What remains must begin with a
        // modifier or a type, and is a function or a list of variables depending on what follows
        // the first name.
        DepthGuard g(*this);
        if (Accept(";")) return;
        const Token& t = Peek();
        if (t.IsIdent("technique") || t.IsIdent("technique9") || t.IsIdent("Technique")) {
            ParseTechnique();
            return;
        }
        // These techniques are skipped instead of parsed, so their contents need not follow the
        // grammar known here.
        if (t.IsIdent("technique10") || t.IsIdent("technique11")) {
            SkipTechnique();
            return;
        }
        // The state objects of Direct3D 10 techniques: only those techniques use them.
        if ((t.IsIdent("BlendState") || t.IsIdent("DepthStencilState") || t.IsIdent("RasterizerState")) &&
            Peek(1).kind == TokenKind::Identifier) {
            SkipTechnique();
            Accept(";");
            return;
        }
        // The word starts a buffer only when a name follows it.
        if ((t.IsIdent("cbuffer") || t.IsIdent("tbuffer")) && Peek(1).kind == TokenKind::Identifier) {
            ParseConstantBuffer();
            return;
        }
        if (t.IsIdent("typedef")) {
            Next();
            Modifiers m = ParseModifiers();
            Type ty;
            if (!ParseType(&ty)) return;
            ApplyLayout(&ty, m);
            std::string name;
            if (!ExpectIdentifier(&name)) return;
            // A typedef may include an array size, which becomes part of the named type.
            if (!ParseArrayDimension(&ty)) return;
            // From here on IsTypeStart accepts the name, which also changes how an expression
            // beginning with it is read.
            typeNames_[name] = ty;
            Expect(";");
            return;
        }
        // All three tokens are checked before anything is consumed. A `struct` in another form
        // goes through ParseType below.
        if (t.IsIdent("struct") && Peek(1).kind == TokenKind::Identifier && Peek(2).Is("{")) {
            Next();
            if (!ParseStructBody()) return;
            if (Peek().kind == TokenKind::Identifier) {
                // struct S { ... } variable;
                Type ty = Type::Struct(module_->structs.back().get());
                ParseVariables(Modifiers{}, ty, true, nullptr);
                return;
            }
            Expect(";");
            return;
        }
        if (t.kind != TokenKind::Identifier || (!IsModifier(t.text) && !IsTypeStart())) {
            Unexpected("declaration");
            return;
        }
        Modifiers m = ParseModifiers();
        Type ty;
        if (!ParseType(&ty)) return;
        ApplyLayout(&ty, m);
        // A function and a variable begin alike, with modifiers, type and name; the parenthesis
        // after the name tells them apart.
        if (Peek().kind == TokenKind::Identifier && Peek(1).Is("(")) {
            ParseFunction(m, ty);
            return;
        }
        ParseVariables(m, ty, true, nullptr);
    }

    // variables -> declarator { ',' declarator } ';'
    // declarator -> Name [arrayDim] { ':' semantic } [annotations] [ '=' initializer ]
    // initializer -> assignment | initList | 'sampler_state' '{' { state } '}'
    void ParseVariables(const Modifiers& m, const Type& ty, bool global, std::vector<std::unique_ptr<VarDecl>>* local)
    {
        // Every declarator gets its own copy of the type and modifiers, so an array size on one
        // name does not carry over to the next.
        do {
            auto v = std::make_unique<VarDecl>();
            v->type = ty;
            v->isGlobal = global;
            v->isStatic = m.isStatic;
            v->isConst = m.isConst;
            v->isUniform = m.isUniform;
            v->isShared = m.isShared;
            if (!ExpectIdentifier(&v->name, &v->location)) return;
            if (!ParseArrayDimension(&v->type, true)) return;
            // A variable may have several colon parts, for instance a semantic and a register
            // binding.
            while (Accept(":"))
                if (!ParseSemantic(v.get())) return;
            if (!ParseAnnotations(&v->annotations)) return;
            if (Accept("=")) {
                // A shader variable holds compile requests instead of an expression, so its
                // initializer has its own grammar and goes to shaderValues.
                bool shader = ty.base == BaseType::VertexShader || ty.base == BaseType::PixelShader;
                if (shader) {
                    // shaderInitializer -> shaderValue | '{' shaderValue { ',' shaderValue } '}'
                    // shaderValue -> 'compile' Name Name '(' arguments ')' | 'NULL'
                    bool list = Accept("{");
                    // Only a braced list may hold several values. Without braces the comma is not
                    // consumed here, so it separates the next declarator.
                    do {
                        hlsl::StateAssignment c;
                        c.name = BaseTypeName(ty.base);
                        c.location = v->location;
                        if (!ParseShaderValue(&c)) return;
                        v->shaderValues.push_back(std::move(c));
                    } while (list && Accept(","));
                    if (list && !Expect("}")) return;
                } else if (Peek().IsIdent("sampler_state")) {
                    // Sampler states use the same syntax as the states in a pass, so both are read
                    // by ParseStateBlock.
                    Next();
                    v->hasSamplerState = true;
                    if (!ParseStateBlock(&v->samplerStates)) return;
                } else if (Peek().Is("{")) {
                    v->initializer = ParseInitList();
                } else {
                    v->initializer = ParseAssignment();
                }
                if (failed_) return;
            }
            // The size is settled only now, when the initializer is known. An empty list is
            // refused, as it would give length 0.
            if (v->type.arraySize == kUnsized) {
                if (!v->initializer || v->initializer->kind != ExprKind::InitList || v->initializer->args.empty()) {
                    diag_.Error(v->location, code::kArraySize, "'" + v->name + "': an unsized array needs an initializer list");
                    failed_ = true;
                    return;
                }
                // The length is capped at 4096, the same upper limit that ParseArrayDimension sets
                // for written sizes.
                v->type.arraySize = std::min(4096, UnsizedLength(v->type.Element(), *v->initializer));
            }
            long long k = 0;
            // A const scalar with a computable value is recorded for later array sizes: after
            // `static const int N = 4;` the declaration `float a[N]` has four elements. This must
            // happen before the variable is moved away below.
            if (v->isConst && v->type.IsScalar() && v->initializer && ConstantInteger(*v->initializer, &k))
                constants_[v->name] = k;
            // Locals go to the list of their declaration statement and globals to the module,
            // which owns them from then on.
            if (local) local->push_back(std::move(v));
            else module_->globals.push_back(std::move(v));
        } while (Accept(","));
        Expect(";");
    }

    // initList -> '{' [ (initList | assignment) { ',' (initList | assignment) } [','] ] '}'
    ExprPtr ParseInitList()
    {
        DepthGuard g(*this);
        auto e = std::make_unique<Expr>();
        e->kind = ExprKind::InitList;
        const Token& open = Peek();
        e->location = open.location;
        if (!Expect("{")) return nullptr;
        while (!failed_ && !Peek().Is("}")) {
            // A brace starts a nested list. Other items are read as assignments, so the comma
            // separates items and does not become the comma operator.
            ExprPtr item = Peek().Is("{") ? ParseInitList() : ParseAssignment();
            if (!item) return nullptr;
            e->args.push_back(std::move(item));
            // After a comma the loop tests for `}` again, which is what allows a trailing comma as
            // in `{1, 2,}`.
            if (!Accept(",")) break;
        }
        if (!ExpectClose("}", open)) return nullptr;
        return e;
    }

    // function -> modifiers type Name '(' [ param { ',' param } ] ')' [ ':' semantic ] ( block | ';' )
    // param -> modifiers type Name [arrayDim] [ ':' semantic ] [ '=' assignment ]
    void ParseFunction(const Modifiers&, const Type& returnType)
    {
        auto f = std::make_unique<FunctionDecl>();
        f->returnType = returnType;
        // The results are ignored here because TopLevel has already seen the name and the
        // parenthesis.
        ExpectIdentifier(&f->name, &f->location);
        const Token& open = Peek();
        Expect("(");
        // `(void)` means an empty parameter list. Only the word is skipped, so the loop below ends
        // at once.
        if (Peek().IsIdent("void") && Peek(1).Is(")")) Next();
        while (!failed_ && !Peek().Is(")")) {
            Modifiers pm = ParseModifiers();
            auto p = std::make_unique<VarDecl>();
            p->isParameter = true;
            p->isUniform = pm.isUniform;
            p->isConst = pm.isConst;
            // `inout` and the pair `in out` both give InOut, `out` alone gives Out, and everything
            // else is an input.
            p->direction = pm.out ? (pm.in ? ParamDirection::InOut : ParamDirection::Out) : ParamDirection::In;
            if (!ParseType(&p->type)) return;
            ApplyLayout(&p->type, pm);
            if (!ExpectIdentifier(&p->name, &p->location)) return;
            if (!ParseArrayDimension(&p->type)) return;
            while (Accept(":"))
                if (!ParseSemantic(p.get())) return;
            if (Accept("=")) p->initializer = ParseAssignment();
            f->params.push_back(std::move(p));
            if (!Accept(",")) break;
        }
        if (!ExpectClose(")", open)) return;
        if (Accept(":")) {
            // ParseSemantic writes into a variable, so a temporary one receives the function's
            // semantic. A register binding given here is dropped with it.
            VarDecl tmp;
            if (!ParseSemantic(&tmp)) return;
            f->returnSemantic = tmp.semantic;
        }
        // A declaration without a body is stored with a null `body`. Code that walks functions
        // must test for that, as Lowering::Inline does.
        if (Accept(";")) {
            module_->functions.push_back(std::move(f));
            return;
        }
        f->body = ParseBlock();
        // A function enters the module only once its body has been read in full.
        if (!failed_) module_->functions.push_back(std::move(f));
    }

    // technique -> 'technique' [Name] [annotations] '{' { pass } '}'
    // pass -> 'pass' [Name] [annotations] '{' { state } '}'
    void ParseTechnique()
    {
        // Techniques and passes are built as local values and moved into their owner when
        // complete, so a failure leaves no half-read technique in the module.
        Technique t;
        t.location = Next().location;
        // The name is optional: `technique { ... }` is valid and leaves it empty. The same holds
        // for a pass.
        if (Peek().kind == TokenKind::Identifier) t.name = Next().text;
        if (!ParseAnnotations(&t.annotations)) return;
        const Token& open = Peek();
        if (!Expect("{")) return;
        while (!failed_ && !Peek().Is("}")) {
            if (!Peek().IsIdent("pass")) {
                // At the end of input the message names the unclosed brace, which helps more than
                // a demand for another pass.
                if (Peek().kind == TokenKind::End) ExpectClose("}", open);
                else Unexpected("'pass'");
                return;
            }
            Pass p;
            p.location = Next().location;
            if (Peek().kind == TokenKind::Identifier) p.name = Next().text;
            if (!ParseAnnotations(&p.annotations)) return;
            if (!ParseStateBlock(&p.states)) return;
            t.passes.push_back(std::move(p));
        }
        Next();
        module_->techniques.push_back(std::move(t));
    }

    // cbuffer -> ('cbuffer' | 'tbuffer') Name [':' semantic] '{' { variables } '}' [';']
    // Its variables are ordinary parameters, as the Direct3D 9 targets have no buffers.
    void ParseConstantBuffer()
    {
        // Skips the keyword and the buffer's name, both already checked by TopLevel. The name is
        // not kept.
        Next();
        Next();
        if (Accept(":")) {
            // A binding on the buffer is read and discarded, as there is no buffer to attach it
            // to.
            VarDecl ignored;
            if (!ParseSemantic(&ignored)) return;
        }
        const Token& open = Peek();
        if (!Expect("{")) return;
        while (!failed_ && !Peek().Is("}")) {
            if (Peek().kind == TokenKind::End) {
                ExpectClose("}", open);
                return;
            }
            // Stray semicolons between the members are allowed.
            if (Accept(";")) continue;
            Modifiers m = ParseModifiers();
            Type ty;
            if (!ParseType(&ty)) return;
            ApplyLayout(&ty, m);
            // The members are parsed as globals, so they join the module's list beside the
            // parameters declared outside any buffer.
            ParseVariables(m, ty, true, nullptr);
        }
        Next();
        Accept(";");
    }

    // A Direct3D 10 or 11 technique beside the Direct3D 9 ones (or a state object of
    // theirs): skipped whole, as the Direct3D 9 effect framework does; its body only has
    // to balance its braces.
    void SkipTechnique()
    {
        Next();
        // Skips the name and whatever else stands before the body. A semicolon or closing brace in
        // that place means there is no body, and going on would swallow the declarations that
        // follow.
        while (!Peek().Is("{")) {
            if (Peek().kind == TokenKind::End || Peek().Is(";") || Peek().Is("}")) {
                Unexpected("'{'");
                return;
            }
            Next();
        }
        const Token& open = Peek();
        // The first pass consumes the opening brace and raises the depth to 1. For `{ { } }` the
        // depth goes 1, 2, 1, 0, and the loop ends just behind the last brace.
        int depth = 0;
        do {
            if (Peek().kind == TokenKind::End) {
                ExpectClose("}", open);
                return;
            }
            if (Peek().Is("{")) ++depth;
            if (Peek().Is("}")) --depth;
            Next();
        } while (depth > 0);
    }

    // shaderValue -> 'compile' Name Name '(' [ assignment { ',' assignment } ] ')' | 'NULL'
    bool ParseShaderValue(StateAssignment* s)
    {
        // Reads one shader value for both shader variables and pass states. The caller sets the
        // name and location; only the value's own fields are filled here.
        s->valueLocation = Peek().location;
        if (AcceptIdent("NULL") || AcceptIdent("null")) {
            s->kind = StateAssignment::Kind::Null;
            return true;
        }
        if (!AcceptIdent("compile")) {
            Unexpected("'compile'");
            return false;
        }
        s->kind = StateAssignment::Kind::Compile;
        // The profile comes first and then the entry function, as in `compile ps_2_0 Main()`. Both
        // are kept as text and not checked here.
        if (!ExpectIdentifier(&s->profile) || !ExpectIdentifier(&s->entry)) return false;
        const Token& o = Peek();
        if (!Expect("(")) return false;
        while (!failed_ && !Peek().Is(")")) {
            // The arguments are kept as expression trees, one for each comma-separated item.
            ExprPtr a = ParseAssignment();
            if (!a) return false;
            s->compileArgs.push_back(std::move(a));
            if (!Accept(",")) break;
        }
        return ExpectClose(")", o);
    }

    // stateBlock -> '{' { state } '}'
    // state -> Name [ '[' IntLiteral ']' ] '=' stateValue ';'
    // stateValue -> 'compile' Name Name '(' [ assignment { ',' assignment } ] ')' | 'NULL'
    //             | '<' Name '>' | assignment
    bool ParseStateBlock(std::vector<StateAssignment>* out)
    {
        // Reads the assignments of a pass or of a `sampler_state`. States finished before an error
        // stay in `out`, so its contents count only when the result is true.
        const Token& open = Peek();
        if (!Expect("{")) return false;
        while (!failed_ && !Peek().Is("}")) {
            if (Peek().kind == TokenKind::End) return ExpectClose("}", open);
            StateAssignment s;
            if (!ExpectIdentifier(&s.name, &s.location)) return false;
            if (Peek().Is("[")) {
                const Token& o = Next();
                if (Peek().kind != TokenKind::IntLiteral) {
                    Unexpected("state index");
                    return false;
                }
                // Base 0 makes strtol accept hexadecimal too, so `[0x2]` and `[2]` are the same
                // index. Without brackets the index keeps its initial value.
                s.index = static_cast<int>(std::strtol(Next().text.c_str(), nullptr, 0));
                if (!ExpectClose("]", o)) return false;
            }
            if (!Expect("=")) return false;
            s.valueLocation = Peek().location;
            // This test must come before the one for a bare name, since `NULL;` is also an
            // identifier followed by a semicolon.
            if (Peek().IsIdent("compile") || Peek().IsIdent("NULL") || Peek().IsIdent("null")) {
                if (!ParseShaderValue(&s)) return false;
            } else if (Peek().Is("<")) {
                // `<Name>` refers to a variable by name. It is stored as text, since inside an
                // expression `<` would be read as a comparison.
                const Token& o = Next();
                s.kind = StateAssignment::Kind::Reference;
                if (!ExpectIdentifier(&s.reference) || !ExpectClose(">", o)) return false;
            } else if (Peek().IsIdent("asm")) {
                Fail(Peek(), "syntax error: assembly shaders are not supported, use 'compile'");
                return false;
            } else if (Peek().Is("{")) {
                s.value = ParseInitList();  // MaterialAmbient = {1, 1, 1, 1};
                if (!s.value) return false;
            } else if (Peek().kind == TokenKind::Identifier && Peek(1).Is(";")) {
                // A bare name: an enumerator (which may spell a type, as `Texture` does) or a
                // parameter.
                const Token& t = Next();
                // The name node is built directly, because ParsePrimary would take `Texture` for a
                // type and demand a constructor call.
                s.value = Make(ExprKind::Name, t.location, t.text);
            } else {
                s.value = ParseAssignment();
                if (!s.value) return false;
            }
            if (!Expect(";")) return false;
            out->push_back(std::move(s));
        }
        Next();
        return true;
    }

    // ---- statements

    // block -> '{' { statement } '}'
    StmtPtr ParseBlock()
    {
        // A block adds two levels of depth when it is reached through ParseStatement, one in each
        // method.
        DepthGuard g(*this);
        auto s = std::make_unique<Stmt>();
        s->kind = StmtKind::Block;
        const Token& open = Peek();
        s->location = open.location;
        if (!Expect("{")) return nullptr;
        while (!failed_ && !Peek().Is("}")) {
            // The end of input is caught here so that the message can name the line of the opening
            // brace.
            if (Peek().kind == TokenKind::End) {
                ExpectClose("}", open);
                return nullptr;
            }
            StmtPtr st = ParseStatement();
            if (!st) return nullptr;
            s->body.push_back(std::move(st));
        }
        Next();
        return s;
    }

    // statement -> block | ';' | if | for | while | do | 'return' [expression] ';' | 'break' ';'
    //            | 'continue' ';' | 'discard' ';' | '[' attribute ']' statement | declaration
    //            | expression ';'
    StmtPtr ParseStatement()
    {
        DepthGuard g(*this);
        // The guard above may just have recorded that the nesting is too deep; stopping here is
        // what ends the recursion.
        if (failed_) return nullptr;
        const Token& t = Peek();
        auto s = std::make_unique<Stmt>();
        s->location = t.location;
        if (t.Is("{")) return ParseBlock();
        // An empty statement is returned as a node with the default kind rather than as null,
        // because null means failure to every caller.
        if (Accept(";")) return s;
        // The attribute is checked for balanced brackets and then dropped, so `[unroll] for (...)`
        // gives the same tree as the loop alone.
        if (t.Is("[")) {  // [unroll], [loop(8)], [branch], [flatten]: hints only
            const Token& open = Next();
            std::string name;
            if (!ExpectIdentifier(&name)) return nullptr;
            if (Peek().Is("(")) {
                const Token& o = Next();
                while (!failed_ && !Peek().Is(")") && Peek().kind != TokenKind::End) Next();
                if (!ExpectClose(")", o)) return nullptr;
            }
            if (!ExpectClose("]", open)) return nullptr;
            return ParseStatement();
        }
        if (t.kind == TokenKind::Identifier) {
            if (t.text == "if") {
                // if -> 'if' '(' expression ')' statement [ 'else' statement ]
                Next();
                s->kind = StmtKind::If;
                if (!ParseCondition(&s->condition)) return nullptr;
                // The branches are stored by position: body[0] runs when the condition holds, and
                // body[1] exists only if there is an `else`.
                StmtPtr then = ParseStatement();
                if (!then) return nullptr;
                s->body.push_back(std::move(then));
                // The inner call looks for `else` before the outer one can, so in `if (a) if (b)
                // x; else y;` the `else` belongs to `if (b)`.
                if (AcceptIdent("else")) {
                    StmtPtr otherwise = ParseStatement();
                    if (!otherwise) return nullptr;
                    s->body.push_back(std::move(otherwise));
                }
                return s;
            }
            if (t.text == "for") {
                // for -> 'for' '(' [declaration | expression] ';' [expression] ';' [expression] ')' statement
                Next();
                s->kind = StmtKind::For;
                const Token& open = Peek();
                if (!Expect("(")) return nullptr;
                if (!Peek().Is(";")) {
                    // Both helpers consume the semicolon after the first part, so none is expected
                    // afterwards. The empty case skips it separately.
                    s->init = IsDeclarationStart() ? ParseDeclarationStatement() : ParseExpressionStatement();
                    if (!s->init) return nullptr;
                } else {
                    Next();
                }
                // A missing condition stays null, which LowerLoop treats as a loop without a test
                // at the top.
                if (!Peek().Is(";")) {
                    s->condition = ParseExpression();
                    if (!s->condition) return nullptr;
                }
                if (!Expect(";")) return nullptr;
                if (!Peek().Is(")")) {
                    // A full expression is allowed here, so a step such as `i++, j--` becomes one
                    // comma expression.
                    s->expression = ParseExpression();
                    if (!s->expression) return nullptr;
                }
                if (!ExpectClose(")", open)) return nullptr;
                StmtPtr body = ParseStatement();
                if (!body) return nullptr;
                s->body.push_back(std::move(body));
                return s;
            }
            if (t.text == "while") {
                // while -> 'while' '(' expression ')' statement
                Next();
                s->kind = StmtKind::While;
                if (!ParseCondition(&s->condition)) return nullptr;
                StmtPtr body = ParseStatement();
                if (!body) return nullptr;
                s->body.push_back(std::move(body));
                return s;
            }
            if (t.text == "do") {
                // do -> 'do' statement 'while' '(' expression ')' ';'
                Next();
                s->kind = StmtKind::DoWhile;
                StmtPtr body = ParseStatement();
                if (!body) return nullptr;
                s->body.push_back(std::move(body));
                // The word `while` is required after the body. It is read here as part of the `do`
                // and never starts a loop of its own.
                if (!AcceptIdent("while")) {
                    Unexpected("'while'");
                    return nullptr;
                }
                if (!ParseCondition(&s->condition) || !Expect(";")) return nullptr;
                return s;
            }
            if (t.text == "return") {
                Next();
                s->kind = StmtKind::Return;
                // `return;` leaves `expression` null. Whether that suits the function's return
                // type is not checked here.
                if (!Peek().Is(";")) {
                    s->expression = ParseExpression();
                    if (!s->expression) return nullptr;
                }
                if (!Expect(";")) return nullptr;
                return s;
            }
            if (t.text == "break" || t.text == "continue" || t.text == "discard") {
                s->kind = t.text == "break" ? StmtKind::Break
                                            : t.text == "continue" ? StmtKind::Continue : StmtKind::Discard;
                Next();
                if (!Expect(";")) return nullptr;
                return s;
            }
            // This comes after the keywords, and only what is not a declaration is read as an
            // expression.
            if (IsDeclarationStart()) return ParseDeclarationStatement();
        }
        return ParseExpressionStatement();
    }

    // Reads a parenthesized condition for if, while and do. `*out` may be set even when the
    // closing parenthesis is missing, so only the result tells whether it succeeded.
    bool ParseCondition(ExprPtr* out)
    {
        const Token& open = Peek();
        if (!Expect("(")) return false;
        *out = ParseExpression();
        return *out && ExpectClose(")", open);
    }

    // declaration -> modifiers type declarator { ',' declarator } ';'
    StmtPtr ParseDeclarationStatement()
    {
        auto s = std::make_unique<Stmt>();
        s->kind = StmtKind::Declaration;
        s->location = Peek().location;
        Modifiers m = ParseModifiers();
        Type ty;
        if (!ParseType(&ty)) return nullptr;
        ApplyLayout(&ty, m);
        // ParseVariables also consumes the semicolon. It returns nothing, so failed_ has to be
        // checked afterwards.
        ParseVariables(m, ty, false, &s->vars);
        if (failed_) return nullptr;
        return s;
    }

    StmtPtr ParseExpressionStatement()
    {
        auto s = std::make_unique<Stmt>();
        s->kind = StmtKind::Expression;
        s->location = Peek().location;
        s->expression = ParseExpression();
        if (!s->expression || !Expect(";")) return nullptr;
        return s;
    }

    // ---- expressions

    static ExprPtr Make(ExprKind k, SourceLocation at, std::string text = {})
    {
        // Creates a node with kind, location and text; operands and type are added by the caller.
        // An operator node gets the location of its operator, not of its first operand.
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->location = at;
        e->text = std::move(text);
        return e;
    }

    // expression -> assignment { ',' assignment }
    ExprPtr ParseExpression()
    {
        ExprPtr e = ParseAssignment();
        // Comma operators group to the left: `a, b, c` becomes `(a, b), c`. Argument and
        // initializer lists call ParseAssignment instead, because their commas are separators.
        while (e && Peek().Is(",")) {
            SourceLocation at = Next().location;
            ExprPtr r = ParseAssignment();
            if (!r) return nullptr;
            ExprPtr c = Make(ExprKind::Binary, at, ",");
            c->args.push_back(std::move(e));
            c->args.push_back(std::move(r));
            e = std::move(c);
        }
        return e;
    }

    // assignment -> conditional [ ('=' | '+=' | '-=' | '*=' | '/=' | '%=' | ...) assignment ]
    ExprPtr ParseAssignment()
    {
        DepthGuard g(*this);
        ExprPtr lhs = ParseConditional();
        if (!lhs) return nullptr;
        // A cheap test that spares most expressions the table below: every assignment operator
        // ends in `=`.
        if (Peek().kind != TokenKind::Punctuator || Peek().text.back() != '=') return lhs;
        static const char* const kOps[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
        for (const char* op : kOps) {
            if (Peek().Is(op)) {
                SourceLocation at = Next().location;
                // The recursion on the right side makes assignment group to the right, so `a = b =
                // c` is `a = (b = c)`.
                ExprPtr rhs = ParseAssignment();
                if (!rhs) return nullptr;
                ExprPtr a = Make(ExprKind::Assign, at, op);
                a->args.push_back(std::move(lhs));
                a->args.push_back(std::move(rhs));
                return a;
            }
        }
        return lhs;
    }

    // conditional -> binary [ '?' assignment ':' conditional ]
    ExprPtr ParseConditional()
    {
        ExprPtr c = ParseBinary(0);
        if (!c || !Peek().Is("?")) return c;
        SourceLocation at = Next().location;
        ExprPtr a = ParseAssignment();
        if (!a || !Expect(":")) return nullptr;
        // The last part is again a conditional, so `a ? b : c ? d : e` reads as `a ? b : (c ? d :
        // e)`.
        ExprPtr b = ParseConditional();
        if (!b) return nullptr;
        ExprPtr e = Make(ExprKind::Conditional, at);
        // The order of the operands is condition, value if true, value if false.
        e->args.push_back(std::move(c));
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

    // Levels run from 0 for `||` to 9 for `*`, `/` and `%`. ParseBinary hands over to ParseUnary
    // at this number, so a new level means changing both this and LevelOf.
    static constexpr int kLevels = 10;
    // Starting at this level leaves out comparisons and shifts, which lie at 6 and 7. It has to
    // follow the level LevelOf gives to `+` and `-`.
    static constexpr int kAdditiveLevel = 8;
    // The precedence level of a binary operator, -1 for anything else. Hot: it is asked
    // at every level for every operand.
    static int LevelOf(const Token& t)
    {
        // The three-character operators `<<=` and `>>=` are assignments, so anything longer than
        // two characters is no binary operator.
        if (t.kind != TokenKind::Punctuator || t.text.size() > 2) return -1;
        char a = t.text[0], b = t.text.size() > 1 ? t.text[1] : '\0';
        switch (a) {
        // The second character separates operators that share the first: `||` is level 0, `|` is
        // level 2, and `|=` gives -1 and is left to ParseAssignment.
        case '|': return b == '|' ? 0 : b == '\0' ? 2 : -1;
        case '&': return b == '&' ? 1 : b == '\0' ? 4 : -1;
        case '^': return b == '\0' ? 3 : -1;
        case '=':
        // `==` and `!=` are level 5, while a lone `=` or `!` gives -1.
        case '!': return b == '=' ? 5 : -1;
        case '<':
        // `<` and `<=` compare at level 6, and a doubled character is a shift at level 7.
        case '>': return b == '\0' || b == '=' ? 6 : b == a ? 7 : -1;
        case '+':
        // `++`, `--`, `+=` and `-=` all have a second character and give -1.
        case '-': return b == '\0' ? 8 : -1;
        case '*':
        case '/':
        case '%': return b == '\0' ? 9 : -1;
        default: return -1;
        }
    }

    // binary(level) -> binary(level+1) { op(level) binary(level+1) }, from || down to * / %
    ExprPtr ParseBinary(int level)
    {
        // Each level first reads an operand of the next higher one, so tighter operators end up
        // deeper in the tree. `a - b * c` reads `b * c` whole as the right operand of the minus.
        if (level == kLevels) return ParseUnary();
        ExprPtr e = ParseBinary(level + 1);
        // Collecting operators of the same level in a loop groups them to the left: `a - b - c`
        // becomes `(a - b) - c`.
        while (e && LevelOf(Peek()) == level) {
            const Token& op = Next();
            ExprPtr r = ParseBinary(level + 1);
            if (!r) return nullptr;
            ExprPtr b = Make(ExprKind::Binary, op.location, op.text);
            b->args.push_back(std::move(e));
            b->args.push_back(std::move(r));
            e = std::move(b);
        }
        return e;
    }

    // unary -> ('-' | '+' | '!' | '~' | '++' | '--') unary | '(' type ')' unary | postfix
    ExprPtr ParseUnary()
    {
        DepthGuard g(*this);
        // This check ends the descent when the depth limit has been passed, as every nested
        // expression comes through here.
        if (failed_) return nullptr;
        const Token& t = Peek();
        static const char* const kOps[] = {"-", "+", "!", "~", "++", "--"};
        for (const char* op : kOps) {
            if (t.Is(op)) {
                Next();
                // The operand is itself a unary expression, so prefixes stack as in `-!x`. A
                // negative number is therefore a minus applied to a literal, not a literal.
                ExprPtr a = ParseUnary();
                if (!a) return nullptr;
                ExprPtr e = Make(ExprKind::Unary, t.location, op);
                e->args.push_back(std::move(a));
                return e;
            }
        }
        if (t.Is("(") && IsTypeStart(1) && !t.IsIdent("struct")) {
            // A cast when the type is followed by ')' (or its array dimension).
            size_t save = pos_;
            // The type is read on trial. In `(float3(1, 2, 3))` an opening parenthesis follows it,
            // so this is no cast, and the position is set back to read a parenthesized expression.
            Next();
            Type ty;
            if (ParseType(&ty) && !failed_ && (Peek().Is(")") || Peek().Is("["))) {
                if (!ParseArrayDimension(&ty)) return nullptr;
                if (!Expect(")")) return nullptr;
                // A cast binds less tightly than the postfix forms: `(float)a.x` converts `a.x`,
                // not `a`.
                ExprPtr a = ParseUnary();
                if (!a) return nullptr;
                ExprPtr e = Make(ExprKind::Cast, t.location);
                e->typeSpec = ty;
                e->args.push_back(std::move(a));
                return e;
            }
            if (failed_) return nullptr;
            pos_ = save;
        }
        return ParsePostfix();
    }

    // postfix -> primary { '[' expression ']' | '.' Name | '++' | '--' }
    ExprPtr ParsePostfix()
    {
        ExprPtr e = ParsePrimary();
        // Each suffix wraps what has been read so far, so `a[0].xy` is a member access whose
        // operand is the index expression.
        while (e && !failed_) {
            const Token& t = Peek();
            if (t.Is("[")) {
                Next();
                ExprPtr i = ParseExpression();
                if (!i || !ExpectClose("]", t)) return nullptr;
                ExprPtr x = Make(ExprKind::Index, t.location);
                x->args.push_back(std::move(e));
                x->args.push_back(std::move(i));
                e = std::move(x);
            } else if (t.Is(".")) {
                Next();
                std::string name;
                SourceLocation at;
                if (Peek().kind == TokenKind::IntLiteral || Peek().kind == TokenKind::FloatLiteral) {
                    // `.0` style is not HLSL; report as a syntax error
                    Unexpected("member name");
                    return nullptr;
                }
                if (!ExpectIdentifier(&name, &at)) return nullptr;
                // Fields and swizzles look the same here; both are stored as a member name in the
                // node's text.
                ExprPtr m = Make(ExprKind::Member, at, name);
                m->args.push_back(std::move(e));
                e = std::move(m);
            } else if (t.Is("++") || t.Is("--")) {
                Next();
                // The kind Postfix sets `x++` apart from the prefix form, which is a Unary node
                // with the same text.
                ExprPtr p = Make(ExprKind::Postfix, t.location, t.text);
                p->args.push_back(std::move(e));
                e = std::move(p);
            } else {
                break;
            }
        }
        return e;
    }

    bool ParseArguments(Expr* call)
    {
        // Adds the arguments to the call's `args`. Each is read without the comma operator, so
        // `f(a, b)` has two arguments.
        const Token& open = Peek();
        if (!Expect("(")) return false;
        while (!failed_ && !Peek().Is(")")) {
            ExprPtr a = ParseAssignment();
            if (!a) return false;
            call->args.push_back(std::move(a));
            if (!Accept(",")) break;
        }
        return ExpectClose(")", open);
    }

    // primary -> IntLiteral | FloatLiteral | StringLiteral | 'true' | 'false' | '(' expression ')'
    //          | type '(' arguments ')' | Name [ '(' arguments ')' ]
    ExprPtr ParsePrimary()
    {
        // The reference stays valid after Next, so the node made below still takes its text and
        // location from this token.
        const Token& t = Peek();
        switch (t.kind) {
        case TokenKind::IntLiteral:
        case TokenKind::FloatLiteral: {
            Next();
            return ParseNumber(t);
        }
        case TokenKind::StringLiteral: {
            Next();
            // Neighbouring string literals are joined into one, as in C.
            ExprPtr e = Make(ExprKind::StringLiteral, t.location, t.text);
            while (Peek().kind == TokenKind::StringLiteral) e->text += Next().text;
            return e;
        }
        case TokenKind::Punctuator:
            if (t.Is("(")) {
                Next();
                // Parentheses leave no node of their own, as the shape of the tree already shows
                // the grouping.
                ExprPtr e = ParseExpression();
                if (!e || !ExpectClose(")", t)) return nullptr;
                return e;
            }
            break;
        case TokenKind::Identifier: {
            if (t.text == "true" || t.text == "false") {
                Next();
                ExprPtr e = Make(ExprKind::BoolLiteral, t.location, t.text);
                // The value goes into `number` as 1 or 0, so constant evaluation treats booleans
                // like other literals.
                e->number = t.text == "true" ? 1 : 0;
                return e;
            }
            // In an expression a type name is useful only as a constructor such as `float3(0, 0,
            // 1)`.
            if (IsTypeStart() && t.text != "struct") {
                size_t save = pos_;
                Type ty;
                if (!ParseType(&ty)) return nullptr;
                if (Peek().Is("(")) {
                    ExprPtr e = Make(ExprKind::Constructor, t.location, t.text);
                    e->typeSpec = ty;
                    if (!ParseArguments(e.get())) return nullptr;
                    return e;
                }
                // The position is set back so that the message points at the type name and not at
                // the token behind it.
                pos_ = save;
                Unexpected("expression");
                return nullptr;
            }
            Next();
            if (Peek().Is("(")) {
                // Only the name is stored; which function or intrinsic it means is not decided
                // here.
                ExprPtr e = Make(ExprKind::Call, t.location, t.text);
                if (!ParseArguments(e.get())) return nullptr;
                return e;
            }
            return Make(ExprKind::Name, t.location, t.text);
        }
        default:
            break;
        }
        Unexpected("expression");
        return nullptr;
    }

    ExprPtr ParseNumber(const Token& t)
    {
        std::string s = t.text;
        if (t.kind == TokenKind::FloatLiteral) {
            // Suffixes are removed before conversion, so `1.5f` and `2.0h` are read as 1.5 and
            // 2.0.
            while (!s.empty() && (s.back() == 'f' || s.back() == 'F' || s.back() == 'h' || s.back() == 'H' ||
                                  s.back() == 'l' || s.back() == 'L'))
                s.pop_back();
            char* end = nullptr;
            errno = 0;
            double v = std::strtod(s.c_str(), &end);
            // The whole text must have been used up. strtod would also accept hexadecimal
            // floating-point numbers, so these are refused by looking for an x.
            if (s.empty() || *end != '\0' || s.find_first_of("xX") != std::string::npos) {
                Fail(t, "syntax error: bad number '" + t.text + "'");
                return nullptr;
            }
            ExprPtr e = Make(ExprKind::FloatLiteral, t.location, t.text);
            e->number = v;
            return e;
        }
        while (!s.empty() && (s.back() == 'u' || s.back() == 'U' || s.back() == 'l' || s.back() == 'L')) s.pop_back();
        char* end = nullptr;
        errno = 0;
        // Base 0 follows the C prefixes: `0x1F` is 31 and `010` is octal 8.
        unsigned long long v = std::strtoull(s.c_str(), &end, 0);
        // The value must fit 32 unsigned bits: 4294967295 is accepted and 4294967296 is an error.
        // ERANGE catches numbers too large even for strtoull.
        if (s.empty() || *end != '\0' || errno == ERANGE || v > 0xFFFFFFFFull) {
            Fail(t, "syntax error: bad integer '" + t.text + "'");
            return nullptr;
        }
        ExprPtr e = Make(ExprKind::IntLiteral, t.location, t.text);
        // A double holds every 32-bit integer exactly, so nothing is lost here.
        e->number = static_cast<double>(v);
        return e;
    }

    const std::vector<Token>& tokens_;
    Diagnostics& diag_;
    // Not owned. Declarations are added while parsing goes on, so after a failure it may hold
    // those read before the error.
    Module* module_;
    // Index of the next token. Besides Next, only the trial readings in ParseUnary and
    // ParsePrimary change it, by setting it back to a saved value.
    size_t pos_ = 0;
    int depth_ = 0;
    bool failed_ = false;
    // Names of structs and typedefs seen so far. Struct types point at declarations owned by the
    // module.
    std::map<std::string, Type> typeNames_;
    std::map<std::string, long long> constants_;  // const integers seen so far, for array dimensions
    static constexpr int kUnsized = -1;           // `a[]` until its initializer gives the size
    bool rowMajorByDefault_;
    const std::vector<PackMatrixPragma>& pack_;
};

}  // namespace

// Returns true when the whole token list was parsed without an error. On false the module may be
// partly filled and should not be used further.
bool Parse(const std::vector<Token>& tokens, Diagnostics& diagnostics, Module* module, bool rowMajorByDefault,
           const std::vector<PackMatrixPragma>& packMatrix)
{
    // The parser falls back on the last token when it looks past the end, so it needs at least
    // one. An empty list fails without a diagnostic.
    if (tokens.empty()) return false;
    Parser p(tokens, diagnostics, module, rowMajorByDefault, packMatrix);
    return p.ParseModule();
}

}  // namespace hlsl
