/*
 * Turns source text into one flat token list: directives are carried out, inactive branches
 * dropped and macros replaced, with an End token closing the list. Text tokens gather in a run
 * that is expanded before the next directive executes, so a directive affects only the text after
 * it. An include re-enters the same per-file routine, sharing macros, open conditionals and limits
 * with its includer. Expansion puts each macro's result back at the front of its input for
 * rescanning, while names hidden on the tokens prevent endless self-expansion. Fatal errors set a
 * stop flag that the loops check.
 */
#include "shader/hlsl/preprocessor.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>

#include "shader/hlsl/lexer.h"

namespace hlsl {
namespace {

// The main file has depth 0 and a file at depth 16 may not include another, so at most 17 files
// are nested.
constexpr int kMaxIncludeDepth = 16;
// Bounds on macro work so that self-multiplying macros end with an error, not exhaustion.
constexpr size_t kMaxExpansions = 200000;
constexpr size_t kMaxOutputTokens = 2000000;

// The body is stored unexpanded. Names inside it are looked up at each use, so they follow the
// definitions in force there, not those at the #define.
struct Macro {
    bool functionLike = false;
    // The "..." has no entry in params. Its argument takes index params.size(), one past the named
    // ones.
    bool variadic = false;
    std::vector<std::string> params;
    std::vector<Token> body;
};

// One entry per open #if, pushed even inside skipped text so that each #endif there closes its own
// #if and not an outer one.
struct Conditional {
    bool active;       // this branch emits
    bool taken;        // some branch of this #if has been taken
    // Saved on opening, because once this entry is on the stack Active() reports on it and no
    // longer on the enclosing one.
    bool parentActive;
    bool sawElse;
    SourceLocation at;
};

// A token carries the names of the macros whose expansion produced it; a null list means it
// carries none.
bool IsHidden(const Token& t, const std::string& name)
{
    return t.hidden && std::find(t.hidden->begin(), t.hidden->end(), name) != t.hidden->end();
}

// Builds a new list instead of extending the old one, because copies of a token share their list
// through the pointer.
std::shared_ptr<const std::vector<std::string>> WithHidden(const std::shared_ptr<const std::vector<std::string>>& base,
                                                           const std::string& name)
{
    auto v = std::make_shared<std::vector<std::string>>();
    if (base) *v = *base;
    v->push_back(name);
    return v;
}

// Gives the source form of a token. String literals are held without quotes, so these are put
// back, and inner quotes and backslashes are escaped.
std::string Spell(const Token& t)
{
    if (t.kind != TokenKind::StringLiteral) return t.text;
    std::string s = "\"";
    for (char c : t.text) {
        if (c == '"' || c == '\\') s += '\\';
        s += c;
    }
    return s + "\"";
}

class Preprocessor {
public:
    Preprocessor(IncludeHandler* includes, Diagnostics& d, std::vector<Token>* out, std::vector<PackMatrixPragma>* pack)
        : includes_(includes), diag_(d), out_(out), pack_(pack)
    {
    }

    // Always makes an object-like macro, replacing an earlier one of the same name. The lineStart
    // flags are cleared to match bodies taken from a #define, where no token begins a line.
    void Define(const MacroDefinition& m)
    {
        Macro macro;
        int file = diag_.AddFile("<command line>");
        Tokenize(m.value, file, diag_, &macro.body);
        for (Token& t : macro.body) t.lineStart = false;
        macros_[m.name] = std::move(macro);
    }

    void RunFile(const std::string& text, const std::string& name, int depth)
    {
        int file = diag_.AddFile(name);
        std::vector<Token> tokens;
        Tokenize(text, file, diag_, &tokens);
        FileState fs{file, 0, name};
        // Entries below this mark belong to the including files and must still be open when this
        // file ends.
        size_t conditionalBase = conditionals_.size();
        size_t i = 0;
        std::vector<Token> run;  // text lines waiting for macro expansion
        while (i < tokens.size() && !stop_) {
            // Directives are handled even in skipped text, since the conditional ones keep the
            // nesting right. A '#' that does not begin a line is ordinary text.
            if (tokens[i].lineStart && tokens[i].Is("#")) {
                // Must come before the directive: with X on one line and #undef X on the next, the
                // first X still expands. It also means that macro arguments may span lines but not
                // a directive.
                Flush(run);
                size_t end = i + 1;
                while (end < tokens.size() && !tokens[end].lineStart) ++end;
                std::vector<Token> line;
                for (size_t k = i; k < end; ++k) line.push_back(Mapped(tokens[k], fs));
                Directive(line, fs, depth);
                i = end;
                continue;
            }
            if (Active()) run.push_back(Mapped(tokens[i], fs));
            ++i;
        }
        Flush(run);
        // After a stop the rest of the file was not read, so an open #if says nothing about
        // whether its #endif exists.
        if (stop_) return;
        // Reports the innermost first and does not stop. Popping the entries gives the including
        // file back its own state.
        while (conditionals_.size() > conditionalBase) {
            diag_.Error(conditionals_.back().at, code::kPreprocessor, "unterminated #if");
            conditionals_.pop_back();
        }
    }

    bool stopped() const { return stop_; }

private:
    struct FileState {
        int file;
        int lineDelta;  // from #line
        std::string name;
    };

    // Applies the current #line settings, so tokens carry reported positions and no longer
    // physical ones.
    Token Mapped(const Token& t, const FileState& fs) const
    {
        Token m = t;
        m.location.file = fs.file;
        m.location.line += fs.lineDelta;
        return m;
    }

    // The innermost entry is enough, because an entry is made active only when its parent is
    // active too.
    bool Active() const { return conditionals_.empty() || conditionals_.back().active; }

    // Only sets the flag; callers must return by themselves, and loops that expand text test stop_
    // to unwind.
    void Fail(SourceLocation at, int c, const std::string& message)
    {
        diag_.Error(at, c, message);
        stop_ = true;
    }

    // Leaves the run empty in every case, so the caller can go on filling it.
    void Flush(std::vector<Token>& run)
    {
        if (run.empty() || stop_) {
            run.clear();
            return;
        }
        std::deque<Token> in(run.begin(), run.end());
        run.clear();
        std::vector<Token> expanded;
        Expand(in, expanded);
        for (Token& t : expanded) {
            if (out_->size() >= kMaxOutputTokens) {
                Fail(t.location, code::kPreprocessor, "source too large after macro expansion");
                return;
            }
            out_->push_back(std::move(t));
        }
    }

    // Expands every macro in `in`, appending the result to `out`.
    void Expand(std::deque<Token>& in, std::vector<Token>& out)
    {
        while (!in.empty() && !stop_) {
            Token t = std::move(in.front());
            in.pop_front();
            if (t.kind != TokenKind::Identifier) {
                out.push_back(std::move(t));
                continue;
            }
            auto it = macros_.find(t.text);
            // A hidden name is passed through as plain text. With #define X X + 1, the use X gives
            // X + 1, whose inner X is hidden and stays.
            if (it == macros_.end() || IsHidden(t, t.text)) {
                out.push_back(std::move(t));
                continue;
            }
            // The reference stays valid while expanding, since macros_ changes only in directives
            // and none runs during expansion.
            const Macro& m = it->second;
            // The counter covers the whole run. It alone would still allow 200000 expansions of a
            // very long body, so the finished and pending tokens are bounded as well.
            if (++expansions_ > kMaxExpansions || out.size() + in.size() > kMaxOutputTokens) {
                Fail(t.location, code::kPreprocessor, "macro expansion of '" + t.text + "' does not end");
                return;
            }
            std::vector<Token> result;
            if (!m.functionLike) {
                result = m.body;
            } else {
                // A function-like name without a following "(" is an ordinary identifier. The "("
                // may stand on a later line, as line ends play no part here.
                if (in.empty() || !in.front().Is("(")) {
                    out.push_back(std::move(t));
                    continue;
                }
                std::vector<std::vector<Token>> args;
                if (!CollectArguments(in, t, m, &args)) return;
                result = Substitute(m, args, t);
                if (stop_) return;
            }
            // The result inherits what was hidden at the use, plus this macro's own name. That
            // also ends cycles such as A to B to A.
            auto hidden = WithHidden(t.hidden, t.text);
            for (Token& r : result) {
                // Messages about expanded text thus point at the use, not at the definition.
                r.location = t.location;
                r.lineStart = false;
                // Tokens from arguments may already have hidden names of their own; dropping those
                // would let a finished macro expand again.
                if (r.hidden) {
                    auto merged = std::make_shared<std::vector<std::string>>(*hidden);
                    merged->insert(merged->end(), r.hidden->begin(), r.hidden->end());
                    r.hidden = merged;
                } else {
                    r.hidden = hidden;
                }
            }
            if (!result.empty()) result.front().leadingSpace = t.leadingSpace;
            // Rescanning together with the remaining input lets a result pick up arguments that
            // follow it: if F is defined as G and G is function-like, F(1) becomes G(1) and then
            // expands.
            in.insert(in.begin(), result.begin(), result.end());
        }
    }

    // Expects "(" at the front and consumes input through the matching ")". Arguments are kept
    // unexpanded, because # and ## need them as written.
    bool CollectArguments(std::deque<Token>& in, const Token& name, const Macro& m,
                          std::vector<std::vector<Token>>* args)
    {
        in.pop_front();  // (
        int depth = 0;
        args->emplace_back();
        for (;;) {
            if (in.empty()) {
                Fail(name.location, code::kPreprocessor, "unexpected end of file in macro '" + name.text + "' arguments");
                return false;
            }
            Token t = std::move(in.front());
            in.pop_front();
            // Only round brackets protect commas: F((a,b)) has one argument, while F({a,b}) has
            // two.
            if (t.Is("(")) ++depth;
            if (t.Is(")")) {
                if (depth == 0) break;
                --depth;
            }
            // Once the variadic argument has begun, commas belong to it. With one named parameter,
            // F(1,2,3) splits at the first comma only and gives "1" and "2,3".
            if (t.Is(",") && depth == 0 && !(m.variadic && args->size() > m.params.size())) {
                args->emplace_back();
                continue;
            }
            args->back().push_back(std::move(t));
        }
        size_t expected = m.params.size() + (m.variadic ? 1 : 0);
        // Empty brackets first yield one empty argument. That is right for a macro with one
        // parameter but must be dropped for a macro with none.
        if (args->size() == 1 && args->front().empty() && expected == 0) args->clear();
        // The variadic part may be left out: with one named parameter, F(1) gets an empty second
        // argument and passes the count check.
        if (m.variadic && args->size() == m.params.size()) args->emplace_back();
        if (args->size() != expected) {
            Fail(name.location, code::kPreprocessor,
                 "macro '" + name.text + "' expects " + std::to_string(expected) + " arguments, not " +
                     std::to_string(args->size()));
            return false;
        }
        return true;
    }

    // Returns the position in the argument list, or -1 if the token is not a parameter.
    int ParamIndex(const Macro& m, const Token& t) const
    {
        if (t.kind != TokenKind::Identifier) return -1;
        for (size_t i = 0; i < m.params.size(); ++i)
            if (m.params[i] == t.text) return static_cast<int>(i);
        if (m.variadic && t.text == "__VA_ARGS__") return static_cast<int>(m.params.size());
        return -1;
    }

    // Builds the body with arguments filled in; Expand rescans the result. Indexing args is in
    // range because CollectArguments has checked the count. An empty result after an error is told
    // apart by stop_.
    std::vector<Token> Substitute(const Macro& m, const std::vector<std::vector<Token>>& args, const Token& use)
    {
        std::vector<Token> r;
        const std::vector<Token>& b = m.body;
        for (size_t i = 0; i < b.size(); ++i) {
            if (b[i].Is("#") && i + 1 < b.size() && ParamIndex(m, b[i + 1]) >= 0) {
                Token s;
                s.kind = TokenKind::StringLiteral;
                s.location = use.location;
                // Uses the argument as written, without expansion. Spacing between tokens shrinks
                // to one blank and leading space is dropped, so "a  +  b" becomes "a + b".
                for (const Token& a : args[ParamIndex(m, b[i + 1])]) {
                    if (a.leadingSpace && !s.text.empty()) s.text += ' ';
                    s.text += Spell(a);
                }
                r.push_back(s);
                ++i;
                continue;
            }
            // Joins the last token produced so far with the first token of the right operand. The
            // result goes back to the end of r, so a chain such as a##b##c joins from left to
            // right.
            if (b[i].Is("##") && !r.empty() && i + 1 < b.size()) {
                Token left = r.back();
                r.pop_back();
                std::vector<Token> right;
                int p = ParamIndex(m, b[i + 1]);
                if (p >= 0) right = args[p];
                else right.push_back(b[i + 1]);
                ++i;
                // Pasting with an empty argument leaves the left token as it was.
                if (right.empty()) {
                    r.push_back(left);
                    continue;
                }
                std::vector<Token> pasted;
                int file = use.location.file;
                Tokenize(Spell(left) + Spell(right.front()), file, diag_, &pasted);
                // The joined spelling is read again and must form exactly one token: "tex" and "1"
                // give tex1, but "tex" and "+" give two and fail.
                if (pasted.size() != 1) {
                    Fail(use.location, code::kPreprocessor,
                         "pasting '" + Spell(left) + "' and '" + Spell(right.front()) + "' does not give a token");
                    return {};
                }
                pasted[0].location = use.location;
                pasted[0].lineStart = false;
                r.push_back(pasted[0]);
                r.insert(r.end(), right.begin() + 1, right.end());
                continue;
            }
            int p = ParamIndex(m, b[i]);
            if (p >= 0) {
                // An operand of ## goes in unexpanded. With N defined as 3 and CAT(a,b) as a##b,
                // CAT(x,N) gives xN, not x3.
                bool beforePaste = i + 1 < b.size() && b[i + 1].Is("##");
                if (beforePaste) {
                    r.insert(r.end(), args[p].begin(), args[p].end());
                } else {
                    // Other arguments are expanded completely on their own, so they cannot take
                    // tokens from the body around them. A copy is used because the parameter may
                    // occur again.
                    std::deque<Token> in(args[p].begin(), args[p].end());
                    std::vector<Token> expanded;
                    Expand(in, expanded);
                    if (stop_) return {};
                    if (!expanded.empty()) expanded.front().leadingSpace = b[i].leadingSpace;
                    r.insert(r.end(), expanded.begin(), expanded.end());
                }
                continue;
            }
            r.push_back(b[i]);
        }
        return r;
    }

    // Takes one whole line with its '#' first. The conditional directives come before the Active()
    // test because they must work in skipped text too.
    void Directive(const std::vector<Token>& line, FileState& fs, int depth)
    {
        if (line.size() < 2) return;  // a lone '#'
        // Messages about a directive point at its '#'.
        Token d = line[1];
        d.location = line[0].location;
        const std::string& name = d.text;
        std::vector<Token> rest(line.begin() + 2, line.end());

        if (name == "if" || name == "ifdef" || name == "ifndef") {
            bool parent = Active();
            bool value = false;
            // In skipped text the condition is not evaluated, so a malformed one there causes no
            // error.
            if (parent) {
                if (name == "if") {
                    long long v = 0;
                    if (!Evaluate(rest, d, &v)) return;
                    value = v != 0;
                } else {
                    if (rest.empty() || rest[0].kind != TokenKind::Identifier) {
                        Fail(d.location, code::kPreprocessor, "#" + name + " needs a macro name");
                        return;
                    }
                    // Compares two truths: for #ifndef with a defined name this is true == false,
                    // so the branch is skipped.
                    value = (macros_.count(rest[0].text) != 0) == (name == "ifdef");
                }
            }
            conditionals_.push_back({parent && value, value, parent, false, d.location});
            return;
        }
        if (name == "elif" || name == "else" || name == "endif") {
            if (conditionals_.empty()) {
                Fail(d.location, code::kPreprocessor, "#" + name + " without #if");
                return;
            }
            Conditional& c = conditionals_.back();
            if (name == "endif") {
                conditionals_.pop_back();
                return;
            }
            if (c.sawElse) {
                Fail(d.location, code::kPreprocessor, "#" + name + " after #else");
                return;
            }
            if (name == "else") {
                c.sawElse = true;
                // Set before taken is updated, since it depends on whether an earlier branch was
                // chosen.
                c.active = c.parentActive && !c.taken;
                c.taken = true;
                return;
            }
            // The condition is not evaluated once a branch was taken: #elif 1/0 after #if 1 is no
            // error.
            if (!c.parentActive || c.taken) {
                c.active = false;
                return;
            }
            long long v = 0;
            if (!Evaluate(rest, d, &v)) return;
            c.active = v != 0;
            c.taken = c.active;
            return;
        }
        // From here on, directives in skipped text have no effect, not even #error or unknown
        // ones.
        if (!Active()) return;

        if (name == "define") {
            DefineDirective(rest, d);
        } else if (name == "undef") {
            if (rest.empty() || rest[0].kind != TokenKind::Identifier)
                Fail(d.location, code::kPreprocessor, "#undef needs a macro name");
            else
                macros_.erase(rest[0].text);
        } else if (name == "include") {
            IncludeDirective(rest, d, fs, depth);
        } else if (name == "error") {
            std::string text;
            for (const Token& t : rest) text += (text.empty() ? "" : " ") + Spell(t);
            Fail(d.location, code::kErrorDirective, "#error: " + text);
        } else if (name == "line") {
            std::deque<Token> in(rest.begin(), rest.end());
            std::vector<Token> e;
            Expand(in, e);
            if (e.empty() || e[0].kind != TokenKind::IntLiteral) {
                Fail(d.location, code::kPreprocessor, "#line needs a line number");
                return;
            }
            long n = std::strtol(e[0].text.c_str(), nullptr, 10);
            // The physical line of the directive's source text, before earlier #line shifts.
            int physical = d.location.line - fs.lineDelta;
            fs.lineDelta = static_cast<int>(n) - (physical + 1);
            if (e.size() > 1 && e[1].kind == TokenKind::StringLiteral) {
                // The new name is also what later includes in this file pass to the handler as the
                // including file.
                fs.name = e[1].text;
                fs.file = diag_.AddFile(e[1].text);
            }
        } else if (name == "pragma") {
            // pack_matrix changes the default matrix layout; others (warning, message) change
            // nothing the compiler relies on.
            if (rest.size() == 4 && rest[0].IsIdent("pack_matrix") && rest[1].Is("(") && rest[3].Is(")") &&
                (rest[2].IsIdent("row_major") || rest[2].IsIdent("column_major"))) {
                if (pack_) pack_->push_back({out_->size(), rest[2].IsIdent("row_major")});
            }
        } else {
            Fail(d.location, code::kPreprocessor, "unknown preprocessor directive '#" + name + "'");
        }
    }

    void DefineDirective(const std::vector<Token>& rest, const Token& d)
    {
        if (rest.empty() || rest[0].kind != TokenKind::Identifier) {
            Fail(d.location, code::kPreprocessor, "#define needs a macro name");
            return;
        }
        Macro m;
        size_t i = 1;
        // The space decides the kind: F(x) declares a parameter, while F (x) is an object-like
        // macro whose body starts with "(".
        if (rest.size() > 1 && rest[1].Is("(") && !rest[1].leadingSpace) {
            m.functionLike = true;
            i = 2;
            bool closed = false;
            while (i < rest.size()) {
                const Token& t = rest[i++];
                if (t.Is(")")) {
                    closed = true;
                    break;
                }
                if (t.Is(",")) continue;
                if (t.Is("...")) {
                    m.variadic = true;
                } else if (t.kind == TokenKind::Identifier) {
                    m.params.push_back(t.text);
                } else {
                    // Leaves closed false, so an unexpected token is reported like a missing ")".
                    break;
                }
            }
            if (!closed) {
                Fail(d.location, code::kPreprocessor, "bad parameter list of macro '" + rest[0].text + "'");
                return;
            }
        }
        // Here i is 1, or just past the ")". The body may be empty, which makes uses vanish, and
        // an existing macro is replaced without a message.
        m.body.assign(rest.begin() + static_cast<long>(i), rest.end());
        macros_[rest[0].text] = std::move(m);
    }

    void IncludeDirective(const std::vector<Token>& rest, const Token& d, const FileState& fs, int depth)
    {
        std::deque<Token> in(rest.begin(), rest.end());
        std::vector<Token> e;
        // Expanded first, so the file name may come from a macro.
        Expand(in, e);
        std::string target;
        bool system = false;
        if (!e.empty() && e[0].kind == TokenKind::StringLiteral) {
            target = e[0].text;
        } else if (!e.empty() && e[0].Is("<")) {
            system = true;
            size_t k = 1;
            // The name is put together again from its tokens, which drops any spaces. Without a
            // closing ">" it is cleared and reported below.
            for (; k < e.size() && !e[k].Is(">"); ++k) target += e[k].text;
            if (k == e.size()) target.clear();
        }
        if (target.empty()) {
            Fail(d.location, code::kPreprocessor, "#include expects \"file\" or <file>");
            return;
        }
        // Ends the recursion of a file that includes itself without a guard.
        if (depth >= kMaxIncludeDepth) {
            Fail(d.location, code::kPreprocessor, "#include nested too deeply");
            return;
        }
        std::string text, display;
        if (!includes_ || !includes_->Open(system, target, fs.name, &text, &display)) {
            Fail(d.location, code::kIncludeNotFound, "failed to open source file: '" + target + "'");
            return;
        }
        // The display name is used in messages and is handed to the handler for includes nested in
        // that file.
        RunFile(text, display.empty() ? target : display, depth + 1);
    }

    // #if expressions: integer arithmetic over literals, with defined() and macros.
    bool Evaluate(const std::vector<Token>& rest, const Token& d, long long* value)
    {
        // Resolves defined() before expansion, which would otherwise replace its operand: with A
        // defined as 1, defined(A) would turn into defined(1).
        std::vector<Token> pre;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i].IsIdent("defined")) {
                size_t k = i + 1;
                bool paren = k < rest.size() && rest[k].Is("(");
                if (paren) ++k;
                if (k >= rest.size() || rest[k].kind != TokenKind::Identifier ||
                    (paren && (k + 1 >= rest.size() || !rest[k + 1].Is(")")))) {
                    Fail(d.location, code::kPreprocessor, "bad use of 'defined'");
                    return false;
                }
                Token one = rest[i];
                one.kind = TokenKind::IntLiteral;
                one.text = macros_.count(rest[k].text) ? "1" : "0";
                pre.push_back(one);
                // Leaves i on the last token used, as the loop then steps past it.
                i = paren ? k + 1 : k;
                continue;
            }
            pre.push_back(rest[i]);
        }
        std::deque<Token> in(pre.begin(), pre.end());
        std::vector<Token> e;
        Expand(in, e);
        if (stop_) return false;
        ExprEval ev{e, 0, false, ""};
        long long v = ev.Conditional();
        // The whole line must be used up, so "1 2" is an error and not the value 1.
        if (!ev.failed && ev.pos != e.size()) {
            ev.failed = true;
            ev.why = "unexpected '" + e[ev.pos].text + "'";
        }
        if (ev.failed) {
            Fail(d.location, code::kPreprocessor, "invalid #" + d.text + " expression: " + ev.why);
            return false;
        }
        *value = v;
        return true;
    }

    // Recursive descent over the expanded tokens, computing values while parsing. It only records
    // a reason for failure; Evaluate reports it. The token list is held by reference and must
    // outlive it.
    struct ExprEval {
        const std::vector<Token>& t;
        size_t pos;
        bool failed;
        std::string why;

        bool Accept(const char* p)
        {
            if (pos < t.size() && t[pos].Is(p)) {
                ++pos;
                return true;
            }
            return false;
        }
        // Keeps the first reason and jumps to the end of the tokens, so later Accept calls and
        // operator loops find nothing and the recursion unwinds.
        long long Fail(const std::string& w)
        {
            if (!failed) why = w;
            failed = true;
            pos = t.size();
            return 0;
        }
        // Both branches are computed whatever the condition is, so 1 ? 2 : 1/0 still fails.
        long long Conditional()
        {
            long long c = Binary(0);
            if (Accept("?")) {
                long long a = Conditional();
                if (!Accept(":")) return Fail("':' expected");
                long long b = Conditional();
                return c ? a : b;
            }
            return c;
        }
        static int Precedence(const std::string& op)
        {
            static const char* const levels[][4] = {{"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="},
                                                     {"<", ">", "<=", ">="}, {"<<", ">>"}, {"+", "-"},
                                                     {"*", "/", "%"}};
            // Level 0 binds loosest and 9 tightest. Shorter rows are filled with null pointers,
            // hence the test on o. The count of 10 must agree with the end of the recursion in
            // Binary.
            for (int l = 0; l < 10; ++l)
                for (const char* o : levels[l])
                    if (o && op == o) return l;
            return -1;
        }
        // Operands come from the next tighter level and the loop groups to the left: 10-4-3 is
        // (10-4)-3 = 3, and in 1+2*3 the right operand is read as 6 first.
        long long Binary(int level)
        {
            if (level == 10) return Unary();
            long long v = Binary(level + 1);
            while (pos < t.size() && t[pos].kind == TokenKind::Punctuator && Precedence(t[pos].text) == level) {
                std::string op = t[pos++].text;
                long long r = Binary(level + 1);
                if (failed) return 0;
                // There is no short-circuit, so 0 && 1/0 fails. Shift counts outside 0 to 62 give
                // 0, and +, - and * go through unsigned so that overflow wraps instead of being
                // undefined.
                if (op == "||") v = v || r;
                else if (op == "&&") v = v && r;
                else if (op == "|") v |= r;
                else if (op == "^") v ^= r;
                else if (op == "&") v &= r;
                else if (op == "==") v = v == r;
                else if (op == "!=") v = v != r;
                else if (op == "<") v = v < r;
                else if (op == ">") v = v > r;
                else if (op == "<=") v = v <= r;
                else if (op == ">=") v = v >= r;
                else if (op == "<<") v = (r < 0 || r > 62) ? 0 : static_cast<long long>(static_cast<unsigned long long>(v) << r);
                else if (op == ">>") v = (r < 0 || r > 62) ? 0 : v >> r;
                else if (op == "+") v = static_cast<long long>(static_cast<unsigned long long>(v) + static_cast<unsigned long long>(r));
                else if (op == "-") v = static_cast<long long>(static_cast<unsigned long long>(v) - static_cast<unsigned long long>(r));
                else if (op == "*") v = static_cast<long long>(static_cast<unsigned long long>(v) * static_cast<unsigned long long>(r));
                else {
                    if (r == 0) return Fail("division by zero");
                    // The quotient would be 2^63, which does not fit, and the division would be
                    // undefined.
                    if (v == INT64_MIN && r == -1) return Fail("overflow");
                    v = op == "/" ? v / r : v % r;
                }
            }
            return v;
        }
        long long Unary()
        {
            if (Accept("!")) return !Unary();
            // Negating in unsigned keeps the smallest value well defined; it stays itself.
            if (Accept("-")) return static_cast<long long>(0ull - static_cast<unsigned long long>(Unary()));
            if (Accept("+")) return Unary();
            if (Accept("~")) return ~Unary();
            if (Accept("(")) {
                long long v = Conditional();
                if (!Accept(")")) return Fail("')' expected");
                return v;
            }
            if (pos >= t.size()) return Fail("value expected");
            const Token& k = t[pos++];
            if (k.kind == TokenKind::Identifier) return 0;  // undefined names count as 0
            if (k.kind != TokenKind::IntLiteral) return Fail("unexpected '" + k.text + "'");
            char* end = nullptr;
            // Base 0 accepts hex and octal, so 0x10 is 16 and 010 is 8. Values above the signed
            // range turn negative, and anything left after the suffix letters is rejected.
            long long v = static_cast<long long>(std::strtoull(k.text.c_str(), &end, 0));
            while (*end == 'u' || *end == 'U' || *end == 'l' || *end == 'L') ++end;
            if (*end) return Fail("bad number '" + k.text + "'");
            return v;
        }
    };

    IncludeHandler* includes_;
    Diagnostics& diag_;
    std::vector<Token>* out_;
    std::vector<PackMatrixPragma>* pack_;
    std::map<std::string, Macro> macros_;
    std::vector<Conditional> conditionals_;
    // Never reset, so the limit holds for the main file and its includes together.
    size_t expansions_ = 0;
    bool stop_ = false;
};

}  // namespace

bool Preprocess(const std::string& text, const std::string& fileName, const std::vector<MacroDefinition>& defines,
                IncludeHandler* includes, Diagnostics& diagnostics, std::vector<Token>* out,
                std::vector<PackMatrixPragma>* packMatrix)
{
    // The diagnostics may already hold errors from earlier work, so only an increase counts as
    // failure.
    int before = diagnostics.ErrorCount();
    Preprocessor pp(includes, diagnostics, out, packMatrix);
    for (const MacroDefinition& m : defines) pp.Define(m);
    pp.RunFile(text, fileName, 0);
    Token end;
    end.kind = TokenKind::End;
    end.location = out->empty() ? SourceLocation{diagnostics.AddFile(fileName), 1, 1} : out->back().location;
    out->push_back(end);
    return diagnostics.ErrorCount() == before;
}

}  // namespace hlsl
