// Tokens of the .x file format, in its text and binary encodings.
//
// The lexer serves two kinds of reads. Structural reads (Next/Peek) return tokens:
// names, braces, GUIDs, template keywords. Data reads (ReadInteger/ReadFloat/ReadString)
// return the next value of a data object, skipping the ',' and ';' separators; in the
// binary encoding values come packed in integer and float lists, which the lexer drains
// one value at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace d3dx::xfile {

enum class Tok {
    End,
    Name,       // text: an identifier, also keywords such as "template" and "DWORD"
    String,     // a quoted string (text) or TOKEN_STRING (binary)
    Integer,
    Float,
    Guid,
    OBrace, CBrace, OParen, CParen, OBracket, CBracket, OAngle, CAngle, Dot, Comma, Semicolon,
    // Keywords that the binary encoding gives their own tokens.
    Template, Word, Dword, FloatType, DoubleType, Char, UChar, SWord, SDword, Void, Lpstr, Unicode,
    Cstring, Array,
    IntegerList, FloatList,  // binary only; data reads consume them
};

struct Token {
    Tok kind = Tok::End;
    std::string_view text;  // Name and String: the characters (points into the input)
    std::uint32_t integer = 0;
    double number = 0;
};

class Lexer {
public:
    // `data` is the file after its 16-byte header (decompressed when it was compressed).
    Lexer(const char* data, std::size_t size, bool binary, bool doubles);

    bool Next(Token* t);  // false on a lexical error or a data value where a token belongs
    bool Peek(Token* t);
    // Binary: steps over the values of a list token that Next returned.
    bool SkipList(const Token& list);

    bool ReadInteger(std::uint32_t* v);
    bool ReadFloat(float* v);
    bool ReadString(std::string* v);
    // n values at once (binary lists are copied in bulk).
    bool ReadIntegers(std::uint32_t* v, std::size_t n);
    bool ReadFloats(float* v, std::size_t n);

    // Binary: the values of the open integer list that the next data reads would take, in
    // place (little-endian DWORDs at `*data`); 0 when no integer list is open or a token
    // is peeked. TakeIntegers steps over n <= that many of them.
    std::size_t OpenIntegers(const char** data) const
    {
        if (!binary_ || peeked_ || pendingFloats_) return 0;
        *data = p_;
        return pending_;
    }
    void TakeIntegers(std::size_t n)
    {
        p_ += n * 4;
        pending_ -= n;
    }

    // Upper bound on the values that the rest of the input can still hold: a count
    // larger than this cannot be satisfied, so callers reject it before allocating.
    std::size_t Remaining() const { return static_cast<std::size_t>(end_ - p_) + pending_; }

    // "line N" (text) or "offset N" (binary) of the current read position.
    std::string Position() const;
    // Records a message at the current position; returns false for use in returns.
    bool Fail(const std::string& message);
    const std::string& Error() const { return error_; }

private:
    bool LexText(Token* t);
    bool LexBinary(Token* t);
    void SkipTextSpace();
    void SkipTextSeparators();  // white space, comments, ',' and ';' before a data value
    void SkipText(bool separators);
    bool TextNumber(double* d, bool* isInteger, std::uint32_t* asInt);
    bool BinaryNumber(double* d, std::uint32_t* i);
    bool TakePeeked(double* d, std::uint32_t* i, bool* done);
    bool ReadU16(std::uint16_t* v);
    bool ReadU32(std::uint32_t* v);

    const char* begin_;
    const char* p_;
    const char* end_;
    bool binary_;
    bool doubles_;
    int line_ = 1;  // text: the line of p_

    bool peeked_ = false;
    Token peek_;
    // Binary: values still unread in the current integer or float list.
    std::size_t pending_ = 0;
    bool pendingFloats_ = false;
    std::string error_;
};

}  // namespace d3dx::xfile
