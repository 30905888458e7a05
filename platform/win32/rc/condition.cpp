// A recursive-descent evaluator of preprocessor conditions (see condition.h). Macro
// replacement happens on the token list before parsing; `defined` is taken first, so that
// its operand is never replaced.
#include "win32/rc/condition.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace platform::rc {

namespace {

// Evaluates the expression of an #if to a signed 64-bit number. The text is split into tokens,
// then Replace answers `defined`, expands macros and turns the remaining names into 0, so the
// parser meets only numbers and operators. The parser has one method per precedence level, each
// reading its operands from the next tighter level and all sharing one position in the token list.
// An error at any stage is thrown as a Failure, which EvaluateCondition turns into an error text
// in its result.
struct Token {
    enum Kind { Number, Name, Operator, End } kind = End;
    std::string text;
    long long value = 0;
};

struct Failure {
    std::string message;
};

// Being noreturn, it lets Primary end in a call to it without returning a value.
[[noreturn]] void Fail(const std::string& message) { throw Failure{message}; }

// Splits an expression into numbers (with their u/l suffixes), names, character
// constants and operators, the longest operator first.
std::vector<Token> Tokenize(const std::string& s)
{
    // Two-character operators must stay ahead of their one-character prefixes, or "<<" would be
    // read as two "<" tokens. A single "=" is not listed and is refused.
    static const char* const kOperators[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "(", ")", "!", "~", "+",
                                             "-",  "*",  "/",  "%",  "<",  ">",  "&",  "^",  "|", "?", ":", ","};
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (s.compare(i, 2, "//") == 0) {
            break;
        } else if (s.compare(i, 2, "/*") == 0) {
            std::size_t end = s.find("*/", i + 2);
            if (end == std::string::npos)
                Fail("unterminated comment");
            i = end + 2;
        } else if (std::isdigit(c)) {
            std::size_t start = i;
            // Letters are taken along with the digits, so 0x1F and 10UL arrive whole; anything
            // strtoull cannot use, as in 12ab, is refused below.
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i]))))
                ++i;
            std::string digits = s.substr(start, i - start);
            // Suffix letters are cut from the end, so "10UL" becomes "10". Neither u nor l is a
            // hexadecimal digit, so no part of the value is lost.
            while (!digits.empty() && std::strchr("uUlL", digits.back()))
                digits.pop_back();
            char* end = nullptr;
            // strtoull sets errno only on failure, so an old value must be cleared for the ERANGE
            // test to mean anything.
            errno = 0;
            // Base 0 lets the prefix decide: 0x10 is 16, 010 is 8, and 08 fails because the 8 is
            // left unread.
            unsigned long long v = std::strtoull(digits.c_str(), &end, 0);
            if (digits.empty() || *end || errno == ERANGE)
                Fail("bad number '" + s.substr(start, i - start) + "'");
            // The value is kept as signed whatever its suffix, so 0xFFFFFFFFFFFFFFFF becomes -1.
            tokens.push_back({Token::Number, digits, static_cast<long long>(v)});
        } else if (std::isalpha(c) || c == '_') {
            std::size_t start = i;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
                ++i;
            tokens.push_back({Token::Name, s.substr(start, i - start), 0});
        } else if (c == '\'') {
            // 'x' and the simple escapes
            std::size_t end = s.find('\'', i + 1);
            if (end == std::string::npos || end == i + 1)
                Fail("bad character constant");
            std::string body = s.substr(i + 1, end - i - 1);
            // Going through unsigned char keeps characters above 127 positive.
            long long v = static_cast<unsigned char>(body[0]);
            if (body[0] == '\\' && body.size() == 2)
                v = body[1] == 'n' ? '\n' : body[1] == 't' ? '\t' : body[1] == '0' ? 0 : static_cast<unsigned char>(body[1]);
            else if (body.size() != 1)
                Fail("bad character constant '" + body + "'");
            tokens.push_back({Token::Number, body, v});
            i = end + 1;
        } else {
            bool matched = false;
            for (const char* op : kOperators) {
                std::size_t n = std::strlen(op);
                if (s.compare(i, n, op) == 0) {
                    tokens.push_back({Token::Operator, op, 0});
                    i += n;
                    matched = true;
                    break;
                }
            }
            if (!matched)
                Fail(std::string("unexpected character '") + s[i] + "'");
        }
    }
    // No End token is added; Peek supplies one when the position runs past the list.
    return tokens;
}

// Serves a single Run: the tokens and the position are not reset, so a second call would append to
// the first expression.
class Evaluator {
public:
    Evaluator(const std::function<bool(const std::string&)>& isDefined,
              const std::function<const std::string*(const std::string&)>& macroText)
        : isDefined_(isDefined), macroText_(macroText)
    {
    }

    long long Run(const std::string& text)
    {
        Replace(Tokenize(text), 0, &tokens_);
        // Reached for a blank line, for a comment alone, and for a macro whose text is empty.
        if (tokens_.empty())
            Fail("#if with no expression");
        long long v = Conditional();
        // A complete expression must use up all the tokens; "1 2" parses the 1 and is refused
        // here.
        if (Peek().kind != Token::End)
            Fail("unexpected '" + Peek().text + "' in the expression");
        return v;
    }

private:
    // `defined` operators are answered, then macros replaced by their text, recursively
    // (a macro is not replaced inside its own replacement).
    void Replace(const std::vector<Token>& in, int depth, std::vector<Token>* out)
    {
        // expanding_ already stops a macro from recursing into itself; this limit bounds long
        // chains of different macros.
        if (depth > 32)
            Fail("macros nest too deep in the expression");
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Token& t = in[i];
            if (t.kind == Token::Name && t.text == "defined") {
                bool parens = i + 1 < in.size() && in[i + 1].text == "(";
                // The name is one token on, or two after a parenthesis. In `defined(X)` at index 0
                // it is at 2, and i is then set to 3, the closing parenthesis, which the loop
                // steps past.
                std::size_t at = i + (parens ? 2 : 1);
                if (at >= in.size() || in[at].kind != Token::Name)
                    Fail("'defined' needs a macro name");
                if (parens && (at + 1 >= in.size() || in[at + 1].text != ")"))
                    Fail("')' expected after 'defined(" + in[at].text + "'");
                out->push_back({Token::Number, "", isDefined_(in[at].text) ? 1 : 0});
                i = at + (parens ? 1 : 0);
                continue;
            }
            // With A defined as "A + 1", the inner A is left alone and becomes 0 below, so the
            // result is 1.
            if (t.kind == Token::Name && !expanding_.count(t.text)) {
                if (const std::string* body = macroText_(t.text)) {
                    expanding_.insert(t.text);
                    // The text goes in as bare tokens, without parentheses: with M as "1 + 2", M *
                    // 3 is 1 + 2 * 3 = 7.
                    Replace(Tokenize(*body), depth + 1, out);
                    // Released again so that a second use beside the first, as in A + A, is also
                    // replaced.
                    expanding_.erase(t.text);
                    continue;
                }
            }
            // Without this check the name would become 0 and the parser would complain about the
            // parenthesis instead of naming the macro.
            if (t.kind == Token::Name && i + 1 < in.size() && in[i + 1].text == "(")
                Fail("'" + t.text + "' is not a function-like macro this compiler knows");
            out->push_back(t.kind == Token::Name ? Token{Token::Number, t.text, 0} : t);  // other names are 0
        }
    }

    const Token& Peek() const
    {
        // A shared End token stands for everything past the last one, so the parsing methods need
        // no bounds checks.
        static const Token end;
        return pos_ < tokens_.size() ? tokens_[pos_] : end;
    }
    // Steps forward only on a match, so callers can try one operator after another at the same
    // position.
    bool Accept(const char* op)
    {
        if (Peek().kind == Token::Operator && Peek().text == op) {
            ++pos_;
            return true;
        }
        return false;
    }

    // conditional -> or ['?' conditional ':' conditional]
    long long Conditional()
    {
        long long c = Or();
        if (!Accept("?"))
            return c;
        long long a = Conditional();
        if (!Accept(":"))
            Fail("':' expected in a conditional expression");
        // Recursing here groups to the right: 0 ? 1 : 0 ? 2 : 3 is 0 ? 1 : (0 ? 2 : 3), which
        // gives 3.
        long long b = Conditional();
        return c ? a : b;
    }
    // or -> and ('||' and)*
    long long Or()
    {
        long long v = And();
        while (Accept("||")) {
            // The right side is read before the test, because short-circuiting the call would
            // leave its tokens unread. And does the same.
            long long r = And();
            v = (v || r) ? 1 : 0;
        }
        return v;
    }
    // and -> bitor ('&&' bitor)*
    long long And()
    {
        long long v = BitOr();
        while (Accept("&&")) {
            long long r = BitOr();
            v = (v && r) ? 1 : 0;
        }
        return v;
    }
    // bitor -> bitxor ('|' bitxor)*; bitxor -> bitand ('^' bitand)*; bitand -> equality ('&' equality)*
    long long BitOr()
    {
        long long v = BitXor();
        while (Accept("|"))
            v |= BitXor();
        return v;
    }
    // Since & binds tighter, 6 ^ 3 & 1 is 6 ^ 1 = 7.
    long long BitXor()
    {
        long long v = BitAnd();
        while (Accept("^"))
            v ^= BitAnd();
        return v;
    }
    long long BitAnd()
    {
        long long v = Equality();
        while (Accept("&"))
            v &= Equality();
        return v;
    }
    // equality -> relational (('==' | '!=') relational)*
    long long Equality()
    {
        long long v = Relational();
        for (;;) {
            if (Accept("=="))
                v = v == Relational();
            else if (Accept("!="))
                v = v != Relational();
            else
                return v;
        }
    }
    // relational -> shift (('<' | '>' | '<=' | '>=') shift)*
    long long Relational()
    {
        // Comparisons group to the left and yield 0 or 1, so 3 > 2 > 1 is 1 > 1, which is 0.
        // Accept compares whole tokens, so the order of the tests does not matter.
        long long v = Shift();
        for (;;) {
            if (Accept("<="))
                v = v <= Shift();
            else if (Accept(">="))
                v = v >= Shift();
            else if (Accept("<"))
                v = v < Shift();
            else if (Accept(">"))
                v = v > Shift();
            else
                return v;
        }
    }
    // shift -> additive (('<<' | '>>') additive)*
    long long Shift()
    {
        long long v = Additive();
        for (;;) {
            if (Accept("<<")) {
                long long n = Additive();
                // Shifting a 64-bit value by a negative count or by 64 and more is undefined in
                // C++.
                if (n < 0 || n > 63)
                    Fail("shift count out of range");
                // Shifted as unsigned so that reaching the sign bit is well defined: 1 << 63 gives
                // the lowest negative value.
                v = static_cast<long long>(static_cast<unsigned long long>(v) << n);
            } else if (Accept(">>")) {
                long long n = Additive();
                if (n < 0 || n > 63)
                    Fail("shift count out of range");
                v >>= n;
            } else {
                return v;
            }
        }
    }
    // additive -> multiplicative (('+' | '-') multiplicative)*
    long long Additive()
    {
        // Sums and differences are formed as unsigned because signed overflow is undefined; the
        // largest value plus 1 wraps to the lowest.
        long long v = Multiplicative();
        for (;;) {
            if (Accept("+"))
                v = static_cast<long long>(static_cast<unsigned long long>(v) + static_cast<unsigned long long>(Multiplicative()));
            else if (Accept("-"))
                v = static_cast<long long>(static_cast<unsigned long long>(v) - static_cast<unsigned long long>(Multiplicative()));
            else
                return v;
        }
    }
    // multiplicative -> unary (('*' | '/' | '%') unary)*
    long long Multiplicative()
    {
        long long v = Unary();
        for (;;) {
            if (Accept("*")) {
                v = static_cast<long long>(static_cast<unsigned long long>(v) * static_cast<unsigned long long>(Unary()));
            } else if (Accept("/")) {
                long long d = NonZero(Unary());
                // The lowest value divided by -1 does not fit and can trap, so division by -1 is
                // done as a wrapping negation. The remainder below has the same special case,
                // where the answer is 0.
                v = d == -1 ? static_cast<long long>(0ull - static_cast<unsigned long long>(v)) : v / d;
            } else if (Accept("%")) {
                long long d = NonZero(Unary());
                v = d == -1 ? 0 : v % d;
            } else {
                return v;
            }
        }
    }
    static long long NonZero(long long d)
    {
        if (d == 0)
            Fail("division by zero in the expression");
        return d;
    }
    // unary -> ('+' | '-' | '!' | '~') unary | primary
    long long Unary()
    {
        // Each prefix operator reads another unary, so they stack from the right: -~0 is -(-1) =
        // 1.
        if (Accept("+"))
            return Unary();
        if (Accept("-"))
            return static_cast<long long>(0ull - static_cast<unsigned long long>(Unary()));
        if (Accept("!"))
            return !Unary();
        if (Accept("~"))
            return ~Unary();
        return Primary();
    }
    // primary -> number | '(' conditional ')'
    long long Primary()
    {
        const Token& t = Peek();
        if (t.kind == Token::Number) {
            ++pos_;
            return t.value;
        }
        if (Accept("(")) {
            // Starting again at the loosest level allows any expression, even a conditional,
            // inside parentheses.
            long long v = Conditional();
            if (!Accept(")"))
                Fail("')' expected in the expression");
            return v;
        }
        if (t.kind == Token::End)
            Fail("the expression ends too early");
        Fail("unexpected '" + t.text + "' in the expression");
    }

    // Only references are kept, so both functions must outlive the evaluator.
    const std::function<bool(const std::string&)>& isDefined_;
    const std::function<const std::string*(const std::string&)>& macroText_;
    std::set<std::string> expanding_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
};

}  // namespace

ConditionResult EvaluateCondition(const std::string& expression, const std::function<bool(const std::string&)>& isDefined,
                                  const std::function<const std::string*(const std::string&)>& macroText)
{
    ConditionResult result;
    try {
        Evaluator evaluator(isDefined, macroText);
        result.value = evaluator.Run(expression);
        // Reached only when the whole expression was read without a Failure. Exceptions of other
        // types, for instance from the two callbacks, are not caught here.
        result.ok = true;
    } catch (const Failure& f) {
        result.error = f.message;
    }
    return result;
}

}  // namespace platform::rc
