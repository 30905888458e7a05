/*
 * Reads .x data in its text or binary encoding, both as single tokens and as runs of numbers. Next
 * and Peek hand out tokens, while the Read functions take member values and skip the separators
 * between them. Both work on one position, p_, plus one token of lookahead and, for binary data,
 * the count of elements left in an open number list. A peeked token must therefore be used up
 * before raw data is read at p_, and an open list must be finished before the next token. Failures
 * go through Fail, which keeps the first message with its position.
 */
#include "d3dx/xfile/lexer.h"

#include <charconv>
#include <cstring>

namespace d3dx::xfile {
namespace {

// Token codes of the binary encoding.
enum : std::uint16_t {
    kName = 1, kString = 2, kInteger = 3, kGuid = 5, kIntegerList = 6, kFloatList = 7,
    kOBrace = 10, kCBrace = 11, kOParen = 12, kCParen = 13, kOBracket = 14, kCBracket = 15,
    kOAngle = 16, kCAngle = 17, kDot = 18, kComma = 19, kSemicolon = 20, kTemplate = 31,
    kWord = 40, kDword = 41, kFloat = 42, kDouble = 43, kChar = 44, kUChar = 45, kSWord = 46,
    kSDword = 47, kVoid = 48, kLpstr = 49, kUnicode = 50, kCstring = 51, kArray = 52,
};

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
// '-' and '.' may continue a name but not start one, so "a.b-1" is a single name while "-1" is a
// number.
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }


// Character classes of the text encoding's white space and separators.
enum : unsigned char { kOther, kSpace, kNewline, kCommentStart, kSeparator };
// A 256-entry table built at compile time, so classifying a character is one lookup. Characters
// not set here stay 0, which is kOther.
struct CharClasses {
    unsigned char of[256] = {};
    constexpr CharClasses()
    {
        Set(" \t\r\f\v", kSpace);
        Set("\n", kNewline);
        Set("#/", kCommentStart);  // '/' only when doubled
        Set(",;", kSeparator);
    }
    constexpr void Set(const char* chars, unsigned char c)
    {
        for (; *chars; ++chars) of[static_cast<unsigned char>(*chars)] = c;
    }
};
constexpr CharClasses kClasses;

// The cast matters where char is signed: a byte from 0x80 up would otherwise index below the
// table.
unsigned char ClassOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

// 1e22 is the largest power of ten that a double holds exactly, which sets the -22 to 22 limit in
// FastDecimal.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common decimal forms, [sign] digits [. digits] [e [sign] digits], converted without
// a library call when the digits make an integer that a double holds exactly and the
// power of ten is exact too: one multiplication or division then rounds once, which is
// the correctly rounded result that from_chars gives. False for every other form (too
// many digits, a large exponent, an 'e' without digits), which from_chars then reads.
bool FastDecimal(const char* s, const char* end, double* out, const char** stop)
{
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+')) {
        negative = *s == '-';
        ++s;
    }
    std::uint64_t mantissa = 0;
    int digits = 0, significant = 0, scale = 0;
    for (; s < end && IsDigit(*s); ++s, ++digits) {
        // Leading zeros do not count as significant, so 0.00012 has two significant digits however
        // many zeros precede them.
        if (mantissa != 0 || *s != '0') ++significant;
        mantissa = mantissa * 10 + static_cast<unsigned>(*s - '0');
    }
    if (s < end && *s == '.') {
        // A fractional digit joins the mantissa and lowers the scale by one. "-12.5e2" gives
        // mantissa 125 and scale -1, the exponent makes that 1, and the result is -(125 * 10) =
        // -1250.
        for (++s; s < end && IsDigit(*s); ++s, ++digits, --scale) {
            if (mantissa != 0 || *s != '0') ++significant;
            mantissa = mantissa * 10 + static_cast<unsigned>(*s - '0');
        }
    }
    // Past 19 significant digits the mantissa has wrapped; it is not used then.
    if (digits == 0 || significant > 19 || mantissa > (1ull << 53)) return false;
    if (s < end && (*s == 'e' || *s == 'E')) {
        const char* e = s + 1;
        bool negativeExponent = false;
        if (e < end && (*e == '-' || *e == '+')) {
            negativeExponent = *e == '-';
            ++e;
        }
        if (e >= end || !IsDigit(*e)) return false;
        int exponent = 0;
        // The exponent stops growing once it reaches 100000, so a long run of digits cannot
        // overflow the int. The digits are still consumed.
        for (; e < end && IsDigit(*e); ++e)
            if (exponent < 100000) exponent = exponent * 10 + (*e - '0');
        scale += negativeExponent ? -exponent : exponent;
        s = e;
    }
    double v = static_cast<double>(mantissa);
    // Zero skips the scale check, so "0e999" is read here as 0. The sign is applied afterwards,
    // which makes "-0.0" a negative zero.
    if (mantissa != 0) {
        if (scale < -22 || scale > 22) return false;
        v = scale < 0 ? v / kPowersOfTen[-scale] : v * kPowersOfTen[scale];
    }
    *out = negative ? -v : v;
    *stop = s;
    return true;
}

// The plain forms that bulk text reads meet nearly always, parsed with the position in
// registers: separators and new lines before the value, then an optional '-' and digits
// (an integer), or digits with a '.' and more digits (a decimal). Each returns null at
// anything else (another space character, a comment, '+', an exponent, too many digits,
// fewer than 24 bytes left), and the general path then reads that value; where they
// return a value it is the one the general path gives.
const char* SkipPlainSeparators(const char* p, const char* end, int* line)
{
    // Counts new lines through `line` because the caller holds the position outside p_. A tab, a
    // carriage return or a comment ends the loop and is left for SkipTextSeparators.
    while (p < end) {
        const char c = *p;
        if (c == ',' || c == ';' || c == ' ') {
            ++p;
        } else if (c == '\n') {
            ++*line;
            ++p;
        } else {
            break;
        }
    }
    return p;
}

constexpr std::ptrdiff_t kPlainMargin = 24;  // a sign, 19 digits, a '.' and the character after

// An integer of at most 13 digits: the general path adds every digit up to then too.
const char* PlainInteger(const char* s, const char* end, std::uint32_t* v)
{
    // This one check replaces an end test per character: a sign, 13 digits and the character after
    // them take 15 bytes at most.
    if (end - s < kPlainMargin) return nullptr;
    const bool negative = *s == '-';
    s += negative;
    if (!IsDigit(*s)) return nullptr;
    std::uint64_t value = static_cast<unsigned>(*s++ - '0');
    // TextNumber adds digits while its value is below 2^40 = 1,099,511,627,776. A 12-digit value
    // is below that, so the 13th digit still counts there and both paths agree.
    for (int k = 1; k < 13 && IsDigit(*s); ++k) value = value * 10 + static_cast<unsigned>(*s++ - '0');
    if (IsDigit(*s) || *s == '.' || *s == 'e' || *s == 'E') return nullptr;
    *v = static_cast<std::uint32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
    return s;
}

// A float value: an integer as above (read as one, so "-0" is +0 as there), or a decimal
// of at most 19 digits, which is an exact integer divided once by an exact power of ten,
// as FastDecimal does.
const char* PlainFloat(const char* s, const char* end, double* d)
{
    // At most a sign, 19 digits, a '.' and the following character are looked at, 22 bytes in all,
    // so the margin covers the unchecked reads below.
    if (end - s < kPlainMargin) return nullptr;
    const bool negative = *s == '-';
    s += negative;
    if (!IsDigit(*s)) return nullptr;
    std::uint64_t mantissa = static_cast<unsigned>(*s++ - '0');
    int digits = 1;
    for (; digits < 19 && IsDigit(*s); ++digits) mantissa = mantissa * 10 + static_cast<unsigned>(*s++ - '0');
    if (*s != '.') {
        // Beyond 13 digits the general path may stop adding digits to an integer, so such a value
        // is left to it. With a '.', up to 19 digits are fine.
        if (digits > 13 || IsDigit(*s) || *s == 'e' || *s == 'E') return nullptr;
        const std::int64_t value = static_cast<std::int64_t>(mantissa);
        *d = static_cast<double>(negative ? -value : value);
        return s;
    }
    ++s;
    int scale = 0;
    // `digits` runs on from the integer part, so the limit of 19 holds for both parts together and
    // the scale goes no lower than -18, inside the power table. "1.25" becomes 125 / 100.
    for (; digits < 19 && IsDigit(*s); ++digits, --scale) mantissa = mantissa * 10 + static_cast<unsigned>(*s++ - '0');
    if (IsDigit(*s) || *s == 'e' || *s == 'E' || mantissa > (1ull << 53)) return nullptr;
    const double v = static_cast<double>(mantissa) / kPowersOfTen[-scale];
    *d = negative ? -v : v;
    return s;
}
}  // namespace

// Keeps pointers into `data` without copying it. Tokens carry views of the same bytes, so the
// buffer must outlive both the lexer and its tokens.
Lexer::Lexer(const char* data, std::size_t size, bool binary, bool doubles)
    : begin_(data), p_(data), end_(data + size), binary_(binary), doubles_(doubles)
{
}

std::string Lexer::Position() const
{
    // Binary offsets start at 16 for the first byte of the data, as the error messages of the
    // decompressor do.
    if (binary_) return "offset " + std::to_string(16 + (p_ - begin_));
    return "line " + std::to_string(line_);
}

bool Lexer::Fail(const std::string& message)
{
    // Only the first failure is recorded; a later one met while unwinding does not replace it.
    // Returning false lets callers write `return Fail(...)`.
    if (error_.empty()) error_ = Position() + ": " + message;
    return false;
}

bool Lexer::Peek(Token* t)
{
    // Repeated calls return the same token. p_ already stands behind it, which is why the value
    // readers check peeked_ before they read at p_.
    if (!peeked_) {
        if (!Next(&peek_)) return false;
        peeked_ = true;
    }
    *t = peek_;
    return true;
}

bool Lexer::Next(Token* t)
{
    if (peeked_) {
        peeked_ = false;
        *t = peek_;
        return true;
    }
    // With a list open, p_ points at raw elements, and lexing there would take number bytes for a
    // token code.
    if (pending_) return Fail("more data values than the template has members");
    return binary_ ? LexBinary(t) : LexText(t);
}

// To be called while p_ still stands at the first element of `list`, that is, right after Next
// returned it. For a list the token's `integer` is the element count.
bool Lexer::SkipList(const Token& list)
{
    std::size_t width = list.kind == Tok::IntegerList ? 4 : (doubles_ ? 8 : 4);
    p_ += static_cast<std::size_t>(list.integer) * width;  // LexBinary checked that it fits
    return true;
}

// ---- text ------------------------------------------------------------------------------

void Lexer::SkipTextSpace() { SkipText(false); }

void Lexer::SkipTextSeparators() { SkipText(true); }

void Lexer::SkipText(bool separators)
{
    while (p_ < end_) {
        switch (ClassOf(*p_)) {
        case kSeparator:
            // When only space is to be skipped, separators stay in place so that LexText can
            // return them as tokens.
            if (!separators) return;
            ++p_;
            continue;
        case kSpace: ++p_; continue;
        case kNewline: ++line_; ++p_; continue;
        case kCommentStart:
            if (*p_ == '#' || (p_ + 1 < end_ && p_[1] == '/')) {
                const void* eol = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_));
                // Stops at the new line instead of after it, so the next round counts the line. A
                // comment without one runs to the end of the data.
                p_ = eol ? static_cast<const char*>(eol) : end_;
                continue;
            }
            // A lone '/' is not a comment. It stays at p_, where the caller rejects it.
            return;
        default: return;
        }
    }
}

// A number at p_: integer digits, or a float with '.' and/or an exponent.
bool Lexer::TextNumber(double* d, bool* isInteger, std::uint32_t* asInt)
{
    const char* s = p_;
    bool negative = false;
    if (s < end_ && (*s == '-' || *s == '+')) {
        negative = *s == '-';
        ++s;
    }
    const char* digits = s;
    std::uint64_t value = 0;
    while (s < end_ && IsDigit(*s)) {
        // Growth stops once the value reaches 2^40, so an endless run of digits cannot overflow;
        // the remaining digits are consumed without being added.
        if (value < (1ull << 40)) value = value * 10 + static_cast<unsigned>(*s - '0');
        ++s;
    }
    // The character after the leading digits decides the kind: "12" is an integer, while "12.5"
    // and "12e3" are read again from p_ as floats.
    bool integer = s == end_ || (*s != '.' && *s != 'e' && *s != 'E');
    if (integer) {
        // Reached by a sign without digits, and also when a value reader meets something like '}'
        // where a number should be.
        if (s == digits) return Fail("expected a number");
        p_ = s;
        *isInteger = true;
        // The sign is applied in 64 bits and the result then cut to 32, so "-1" yields 0xFFFFFFFF
        // in *asInt and -1.0 in *d.
        std::int64_t signedValue = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
        *asInt = static_cast<std::uint32_t>(signedValue);
        *d = static_cast<double>(signedValue);
        return true;
    }
    double v = 0;
    const char* stop = nullptr;
    if (!FastDecimal(p_, end_, &v, &stop)) {
        // from_chars takes no leading '+'.
        const char* start = p_ + ((p_ < end_ && *p_ == '+') ? 1 : 0);
        auto result = std::from_chars(start, end_, v);
        if (result.ec == std::errc::result_out_of_range) {
            // Overflow or underflow: let the number stand as an infinity or zero.
            const char* q = start;
            while (q < end_ && (IsDigit(*q) || *q == '.' || *q == 'e' || *q == 'E' || *q == '-' || *q == '+')) ++q;
            result.ptr = q;
            v = 0;
        } else if (result.ec != std::errc()) {
            return Fail("malformed number");
        }
        stop = result.ptr;
    }
    // The integer form below falls back to 0 outside the int64 range, since converting such a
    // double would be undefined. A NaN fails both comparisons and gives 0 too.
    p_ = stop;
    *isInteger = false;
    *d = v;
    *asInt = static_cast<std::uint32_t>(static_cast<std::int64_t>(v > -9e18 && v < 9e18 ? v : 0));
    return true;
}

bool Lexer::LexText(Token* t)
{
    SkipTextSpace();
    *t = Token();
    if (p_ >= end_) {
        t->kind = Tok::End;
        return true;
    }
    char c = *p_;
    switch (c) {
    case '{': t->kind = Tok::OBrace; ++p_; return true;
    case '}': t->kind = Tok::CBrace; ++p_; return true;
    case '(': t->kind = Tok::OParen; ++p_; return true;
    case ')': t->kind = Tok::CParen; ++p_; return true;
    case '[': t->kind = Tok::OBracket; ++p_; return true;
    case ']': t->kind = Tok::CBracket; ++p_; return true;
    case ',': t->kind = Tok::Comma; ++p_; return true;
    case ';': t->kind = Tok::Semicolon; ++p_; return true;
    case '<': {
        // <XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX>
        const char* close = static_cast<const char*>(std::memchr(p_, '>', static_cast<std::size_t>(end_ - p_)));
        // The length limit keeps a stray '<' from pairing with a '>' far further on.
        if (!close || close - p_ > 64) return Fail("unterminated GUID");
        t->kind = Tok::Guid;
        // The view leaves out the angle brackets. Text GUIDs stay in their written form, whereas
        // LexBinary returns 16 raw bytes.
        t->text = std::string_view(p_ + 1, static_cast<std::size_t>(close - p_ - 1));
        p_ = close + 1;
        return true;
    }
    case '"': {
        const char* s = p_ + 1;
        const char* q = s;
        while (q < end_ && *q != '"') {
            // A string may span lines, and counting them here keeps later error positions right.
            // There are no escapes: the next '"' ends the string.
            if (*q == '\n') ++line_;
            ++q;
        }
        if (q >= end_) return Fail("unterminated string");
        t->kind = Tok::String;
        t->text = std::string_view(s, static_cast<std::size_t>(q - s));
        p_ = q + 1;
        return true;
    }
    default: break;
    }
    // A '.' before a digit starts a number such as ".5"; otherwise it is a token of its own.
    if (c == '.' && !(p_ + 1 < end_ && IsDigit(p_[1]))) {
        t->kind = Tok::Dot;
        ++p_;
        return true;
    }
    if (IsDigit(c) || c == '-' || c == '+' || c == '.') {
        bool isInteger = false;
        if (!TextNumber(&t->number, &isInteger, &t->integer)) return false;
        t->kind = isInteger ? Tok::Integer : Tok::Float;
        return true;
    }
    if (IsNameStart(c)) {
        const char* s = p_;
        while (p_ < end_ && IsNameChar(*p_)) ++p_;
        // Words such as "template" or "DWORD" also come out as Name here, while the binary
        // encoding has separate token kinds for them. Users of the tokens must handle both.
        t->kind = Tok::Name;
        t->text = std::string_view(s, static_cast<std::size_t>(p_ - s));
        return true;
    }
    return Fail(std::string("unexpected character '") + c + "'");
}

// ---- binary ----------------------------------------------------------------------------

bool Lexer::ReadU16(std::uint16_t* v)
{
    if (end_ - p_ < 2) return Fail("truncated token");
    // Copied with memcpy because p_ need not be aligned. The bytes are taken in the order of the
    // host.
    std::memcpy(v, p_, 2);
    p_ += 2;
    return true;
}

bool Lexer::ReadU32(std::uint32_t* v)
{
    if (end_ - p_ < 4) return Fail("truncated token");
    std::memcpy(v, p_, 4);
    p_ += 4;
    return true;
}

bool Lexer::LexBinary(Token* t)
{
    *t = Token();
    if (p_ >= end_) {
        t->kind = Tok::End;
        return true;
    }
    std::uint16_t code = 0;
    if (!ReadU16(&code)) return false;
    switch (code) {
    case kName:
    case kString: {
        std::uint32_t n = 0;
        if (!ReadU32(&n)) return false;
        // Comparing n with the bytes left, instead of advancing first, avoids forming a pointer
        // past the buffer.
        if (n > static_cast<std::size_t>(end_ - p_)) return Fail("string runs past the end of the file");
        t->kind = code == kName ? Tok::Name : Tok::String;
        t->text = std::string_view(p_, n);
        p_ += n;
        return true;
    }
    case kInteger:
        t->kind = Tok::Integer;
        if (!ReadU32(&t->integer)) return false;
        t->number = t->integer;
        return true;
    case kGuid:
        if (end_ - p_ < 16) return Fail("truncated GUID");
        t->kind = Tok::Guid;
        t->text = std::string_view(p_, 16);
        p_ += 16;
        return true;
    case kIntegerList:
    case kFloatList: {
        std::uint32_t n = 0;
        if (!ReadU32(&n)) return false;
        std::size_t width = code == kIntegerList ? 4 : (doubles_ ? 8 : 4);
        // Dividing the bytes left, rather than multiplying n, rules out overflow: 100 bytes at
        // width 8 allow 12 elements. SkipList and the readers rely on this check and test no
        // bounds themselves.
        if (n > static_cast<std::size_t>(end_ - p_) / width) return Fail("list runs past the end of the file");
        t->kind = code == kIntegerList ? Tok::IntegerList : Tok::FloatList;
        // Only the code and count are consumed. p_ is left at the first element, for SkipList or
        // for a reader that opens the list.
        t->integer = n;
        return true;
    }
    case kOBrace: t->kind = Tok::OBrace; return true;
    case kCBrace: t->kind = Tok::CBrace; return true;
    case kOParen: t->kind = Tok::OParen; return true;
    case kCParen: t->kind = Tok::CParen; return true;
    case kOBracket: t->kind = Tok::OBracket; return true;
    case kCBracket: t->kind = Tok::CBracket; return true;
    case kOAngle: t->kind = Tok::OAngle; return true;
    case kCAngle: t->kind = Tok::CAngle; return true;
    case kDot: t->kind = Tok::Dot; return true;
    case kComma: t->kind = Tok::Comma; return true;
    case kSemicolon: t->kind = Tok::Semicolon; return true;
    case kTemplate: t->kind = Tok::Template; return true;
    case kWord: t->kind = Tok::Word; return true;
    case kDword: t->kind = Tok::Dword; return true;
    case kFloat: t->kind = Tok::FloatType; return true;
    case kDouble: t->kind = Tok::DoubleType; return true;
    case kChar: t->kind = Tok::Char; return true;
    case kUChar: t->kind = Tok::UChar; return true;
    case kSWord: t->kind = Tok::SWord; return true;
    case kSDword: t->kind = Tok::SDword; return true;
    case kVoid: t->kind = Tok::Void; return true;
    case kLpstr: t->kind = Tok::Lpstr; return true;
    case kUnicode: t->kind = Tok::Unicode; return true;
    case kCstring: t->kind = Tok::Cstring; return true;
    case kArray: t->kind = Tok::Array; return true;
    // Steps back over the code so that the reported offset is that of the unknown token.
    default: p_ -= 2; return Fail("unknown binary token " + std::to_string(code));
    }
}

// The next number of a binary data object: from the open list, else from the next
// INTEGER, INTEGER_LIST or FLOAT_LIST token (separators between them are skipped).
bool Lexer::BinaryNumber(double* d, std::uint32_t* i)
{
    // Loops because separators and empty lists yield no value; an empty list sets pending_ to 0
    // and the search goes on.
    while (pending_ == 0) {
        // p_ is already behind a peeked token, so reading on would pass over it.
        if (peeked_) return Fail("expected a data value");
        const char* at = p_;
        Token t;
        if (!LexBinary(&t)) return false;
        if (t.kind == Tok::Comma || t.kind == Tok::Semicolon) continue;
        if (t.kind == Tok::Integer) {
            *i = t.integer;
            *d = t.integer;
            return true;
        }
        if (t.kind == Tok::IntegerList || t.kind == Tok::FloatList) {
            pending_ = t.integer;
            pendingFloats_ = t.kind == Tok::FloatList;
            continue;
        }
        // Goes back to the start of the offending token, so the error names its offset rather than
        // the one after it.
        p_ = at;
        return Fail("expected a data value");
    }
    --pending_;
    // The list's type, not the caller, decides how the bytes are read. Both outputs are filled, so
    // integers can be read from a float list and the other way round.
    if (!pendingFloats_) {
        std::memcpy(i, p_, 4);
        p_ += 4;
        *d = *i;
    } else if (doubles_) {
        std::memcpy(d, p_, 8);
        p_ += 8;
        *i = static_cast<std::uint32_t>(static_cast<std::int64_t>(*d > -9e18 && *d < 9e18 ? *d : 0));
    } else {
        float f;
        std::memcpy(&f, p_, 4);
        p_ += 4;
        *d = f;
        *i = static_cast<std::uint32_t>(static_cast<std::int64_t>(f > -9e18f && f < 9e18f ? f : 0));
    }
    return true;
}

// ---- data values -----------------------------------------------------------------------

// A data read after a Peek: the peeked token may be the value itself (text numbers, a
// binary INTEGER), the start of a binary list, or a separator. Returns false when the
// peeked token is something else; *done tells that the value was taken.
bool Lexer::TakePeeked(double* d, std::uint32_t* i, bool* done)
{
    *done = false;
    if (!peeked_) return true;
    const Token t = peek_;
    switch (t.kind) {
    case Tok::Comma:
    // The separator is dropped with *done still false, so the caller goes on to read the value
    // itself.
    case Tok::Semicolon: peeked_ = false; return true;
    case Tok::Integer:
    case Tok::Float:
        peeked_ = false;
        *d = t.number;
        *i = t.integer;
        *done = true;
        return true;
    case Tok::IntegerList:
    case Tok::FloatList:
        peeked_ = false;
        // Opens the peeked list without taking an element. p_ is already at its first one, and the
        // caller's BinaryNumber call continues from there.
        pending_ = t.integer;
        pendingFloats_ = t.kind == Tok::FloatList;
        return true;
    default: return Fail("expected a data value");
    }
}

bool Lexer::ReadInteger(std::uint32_t* v)
{
    double d;
    if (peeked_) {
        bool done;
        if (!TakePeeked(&d, v, &done)) return false;
        // A peeked Float is accepted here too, as its value cut to an integer.
        if (done) return true;
    }
    if (binary_) return BinaryNumber(&d, v);
    SkipTextSeparators();
    bool isInteger;
    return TextNumber(&d, &isInteger, v);
}

bool Lexer::ReadFloat(float* v)
{
    double d;
    std::uint32_t i;
    if (peeked_) {
        bool done;
        if (!TakePeeked(&d, &i, &done)) return false;
        if (done) {
            *v = static_cast<float>(d);
            return true;
        }
    }
    // Both encodings deliver a double, which is narrowed once at the end, so integer values are
    // accepted as floats as well.
    if (binary_) {
        if (!BinaryNumber(&d, &i)) return false;
    } else {
        SkipTextSeparators();
        bool isInteger;
        if (!TextNumber(&d, &isInteger, &i)) return false;
    }
    *v = static_cast<float>(d);
    return true;
}

bool Lexer::ReadIntegers(std::uint32_t* v, std::size_t n)
{
    while (n > 0) {
        if (!peeked_ && !binary_) {
            for (; n > 0; --n, ++v) {
                const char* at = SkipPlainSeparators(p_, end_, &line_);
                const char* next = PlainInteger(at, end_, v);
                // p_ moves past the separators even when PlainInteger declines. line_ has already
                // counted their new lines, and skipping them again from the old position would
                // count them twice.
                p_ = next ? next : at;
                if (next) continue;
                SkipTextSeparators();
                double d;
                bool isInteger;
                if (!TextNumber(&d, &isInteger, v)) return false;
            }
            return true;
        }
        // Copies the rest of an open integer list in one block. With two lists of 10 and n = 12,
        // ReadInteger opens the first and takes 1 value, the block copy takes 9, ReadInteger takes
        // 1 from the second list and the copy 1 more, leaving 8 pending.
        if (binary_ && !peeked_ && pending_ && !pendingFloats_) {
            std::size_t k = pending_ < n ? pending_ : n;
            std::memcpy(v, p_, k * 4);
            p_ += k * 4;
            pending_ -= k;
            v += k;
            n -= k;
            continue;
        }
        // Takes one value the slow way: from a peeked token, from a list not opened yet, or from a
        // float list.
        if (!ReadInteger(v)) return false;
        ++v;
        --n;
    }
    return true;
}

bool Lexer::ReadFloats(float* v, std::size_t n)
{
    while (n > 0) {
        if (!peeked_ && !binary_) {
            for (; n > 0; --n, ++v) {
                double d;
                // Works as in ReadIntegers: the separators stay consumed when PlainFloat declines,
                // so line_ remains in step.
                const char* at = SkipPlainSeparators(p_, end_, &line_);
                const char* next = PlainFloat(at, end_, &d);
                p_ = next ? next : at;
                if (!next) {
                    SkipTextSeparators();
                    bool isInteger;
                    std::uint32_t i;
                    if (!TextNumber(&d, &isInteger, &i)) return false;
                }
                *v = static_cast<float>(d);
            }
            return true;
        }
        if (binary_ && !peeked_ && pending_ && pendingFloats_) {
            std::size_t k = pending_ < n ? pending_ : n;
            // Stored doubles must be narrowed one at a time, while stored floats already have the
            // target layout and are copied as a block.
            if (doubles_) {
                for (std::size_t i = 0; i < k; ++i) {
                    double d;
                    std::memcpy(&d, p_ + i * 8, 8);
                    v[i] = static_cast<float>(d);
                }
                p_ += k * 8;
            } else {
                std::memcpy(v, p_, k * 4);
                p_ += k * 4;
            }
            pending_ -= k;
            v += k;
            n -= k;
            continue;
        }
        if (!ReadFloat(v)) return false;
        ++v;
        --n;
    }
    return true;
}

bool Lexer::ReadString(std::string* v)
{
    // Values left in an open list mean that the data does not match the members being read, and a
    // string cannot start in the middle of one.
    if (pending_) return Fail("expected a string");
    for (;;) {
        Token t;
        if (!Next(&t)) return false;
        if (t.kind == Tok::Comma || t.kind == Tok::Semicolon) continue;
        if (t.kind != Tok::String) return Fail("expected a string");
        // Copies the characters, so the result does not depend on the input buffer staying alive.
        v->assign(t.text);
        return true;
    }
}

}  // namespace d3dx::xfile
