// wsprintfA and wvsprintfA: the Windows format set, without floating point. The W forms
// format into UTF-8 with wide arguments as the default and convert the result.
#include <cwchar>
#include <string>

#include "win32/kernel/unicode.h"
#include "winbase.h"

namespace {

// wvsprintfA passes this as its limit because it is given no buffer size, so the caller's buffer
// must have room for whatever the format produces, up to this many characters.
constexpr int kMaxOutput = 1024;  // characters including the terminator

// A bounded writer over a buffer it does not own. length_ never passes limit_ - 1, which keeps one
// place free for the terminator; limit must therefore be at least 1.
class Output {
public:
    Output(char* buffer, int limit) : buffer_(buffer), limit_(limit) {}
    void Put(char c)
    {
        // Characters past the limit are dropped without an error, so formatting runs on to the end
        // and Finish returns the length actually stored, not the length the full text would have
        // had.
        if (length_ < limit_ - 1)
            buffer_[length_++] = c;
    }
    void Repeat(char c, int times)
    {
        for (int i = 0; i < times; ++i)
            Put(c);
    }
    int Finish()
    {
        buffer_[length_] = '\0';
        return length_;
    }

private:
    char* buffer_;
    int limit_;
    int length_ = 0;
};

// What stands between '%' and the conversion letter. A precision of -1 means none was given, which
// differs from an explicit 0.
struct Conversion {
    bool left = false;
    bool zero = false;
    bool alternate = false;
    int width = 0;
    int precision = -1;
};

// Pads `body` (already formatted, with `prefix` before it) to the field width.
void Emit(Output& out, const Conversion& conv, const char* prefix, int prefixLength, const char* body, int bodyLength,
          int leadingZeros)
{
    // The parts come out as spaces, prefix, zeros, body, spaces. For -42, "%8.4d" has length 1 + 2
    // + 2 = 5 and gives three spaces and "-0042"; "%08d" has length 3 and gives "-0000042".
    int length = prefixLength + leadingZeros + bodyLength;
    int padding = conv.width > length ? conv.width - length : 0;
    // The '0' flag gives way to '-' and to any precision; the padding is then made of spaces.
    bool zeroPad = conv.zero && !conv.left && conv.precision < 0;
    if (!conv.left && !zeroPad)
        out.Repeat(' ', padding);
    for (int i = 0; i < prefixLength; ++i)
        out.Put(prefix[i]);
    // Padding zeros go after the prefix, so that a sign or "0x" stays in front of them.
    if (zeroPad)
        out.Repeat('0', padding);
    out.Repeat('0', leadingZeros);
    for (int i = 0; i < bodyLength; ++i)
        out.Put(body[i]);
    if (conv.left)
        out.Repeat(' ', padding);
}

void EmitNumber(Output& out, const Conversion& conv, std::uint64_t magnitude, bool negative, unsigned base, bool upper)
{
    // The largest 64-bit value takes 20 decimal digits, so 24 places are enough for both bases in
    // use.
    char digits[24];
    int count = 0;
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits come lowest first and are stored from the end of the array backwards: 255 in base 16
    // fills the last two places with "ff". The do loop lets 0 still produce one digit.
    do {
        digits[sizeof digits - 1 - count++] = alphabet[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    if (conv.precision == 0 && count == 1 && digits[sizeof digits - 1] == '0')
        count = 0;  // precision 0 prints no digits for 0, as printf does
    char prefix[2];
    int prefixLength = 0;
    if (negative)
        prefix[prefixLength++] = '-';
    else if (conv.alternate && base == 16) {
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = upper ? 'X' : 'x';
    }
    // Precision is a minimum number of digits: 42 with precision 4 has a count of 2 and gets two
    // zeros. The sign and "0x" are not counted.
    int leadingZeros = conv.precision > count ? conv.precision - count : 0;
    Emit(out, conv, prefix, prefixLength, digits + sizeof digits - count, count, leadingZeros);
}

// `wideArguments`: %s and %c take wide arguments unless marked h (the W forms), else
// narrow ones unless marked l or w, or written %S, %C.
int FormatWindows(char* buffer, int limit, LPCSTR lpFmt, va_list arglist, bool wideArguments)
{
    Output out(buffer, limit);
    va_list args;
    // Arguments are read from a copy, so the caller's list is not advanced.
    va_copy(args, arglist);
    for (const char* f = lpFmt; *f; ++f) {
        if (*f != '%') {
            out.Put(*f);
            continue;
        }
        ++f;
        Conversion conv;
        // Flags may come in any order and may repeat. A '0' here is always a flag, so the width
        // starts at the first other digit.
        for (;; ++f) {
            if (*f == '-')
                conv.left = true;
            else if (*f == '0')
                conv.zero = true;
            else if (*f == '#')
                conv.alternate = true;
            else
                break;
        }
        // Once the width reaches 100000, further digits are consumed but no longer added, so the
        // value stays below 1000000 and the int cannot overflow.
        for (; *f >= '0' && *f <= '9'; ++f)
            conv.width = conv.width < 100000 ? conv.width * 10 + (*f - '0') : conv.width;
        if (*f == '.') {
            // A '.' without digits means precision 0.
            conv.precision = 0;
            for (++f; *f >= '0' && *f <= '9'; ++f)
                conv.precision = conv.precision < 100000 ? conv.precision * 10 + (*f - '0') : conv.precision;
        }
        // For integers only I64 changes how much is read: l and w still fetch an int, and h
        // fetches an int and narrows it afterwards. For text, h selects narrow and l or w selects
        // wide.
        enum { Default, Short, Long, Wide64 } size = Default;
        if (*f == 'h') {
            size = Short;
            ++f;
        } else if (*f == 'l' || *f == 'w') {
            size = Long;
            ++f;
        } else if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
            size = Wide64;
            f += 3;
        }
        // A format that ends inside a conversion, such as "50%", ends the output there. Without
        // this check the loop's ++f would step over the terminator.
        if (!*f)
            break;
        switch (*f) {
        case 'd':
        case 'i': {
            std::int64_t value = size == Wide64 ? va_arg(args, std::int64_t) : va_arg(args, int);
            // A short is passed through the variable arguments as an int, so it is cut down after
            // reading: 70000 prints as 4464.
            if (size == Short)
                value = static_cast<short>(value);
            bool negative = value < 0;
            // The negation is done in unsigned arithmetic because the lowest 64-bit value has no
            // positive counterpart in the signed type.
            std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
            EmitNumber(out, conv, magnitude, negative, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            std::uint64_t value = size == Wide64 ? va_arg(args, std::uint64_t) : va_arg(args, unsigned int);
            if (size == Short)
                value = static_cast<unsigned short>(value);
            EmitNumber(out, conv, value, false, *f == 'u' ? 10 : 16, *f == 'X');
            break;
        }
        case 'c':
        case 'C': {
            int value = va_arg(args, int);
            // With no size given, the letter's case and wideArguments decide together: in the A
            // forms %c is narrow and %C wide, in the W forms the reverse.
            bool wide = size == Long || (size != Short && ((*f == 'C') != wideArguments));
            std::string c;
            if (wide)
                platform::kernel::AppendUtf8(c, static_cast<char32_t>(value));
            else
                c += static_cast<char>(value);
            Emit(out, conv, nullptr, 0, c.data(), static_cast<int>(c.size()), 0);
            break;
        }
        case 's':
        case 'S': {
            bool wide = size == Long || (size != Short && ((*f == 'S') != wideArguments));
            if (wide) {
                const wchar_t* text = va_arg(args, const wchar_t*);
                if (!text)
                    text = L"(null)";
                // The precision counts characters, as in the wide string.
                std::wstring_view chars(text);
                // The cut is made before the conversion to UTF-8, so it cannot split a character's
                // bytes.
                if (conv.precision >= 0 && chars.size() > static_cast<std::size_t>(conv.precision))
                    chars = chars.substr(0, static_cast<std::size_t>(conv.precision));
                const std::string narrow = platform::kernel::Utf8FromWide(chars);
                Emit(out, conv, nullptr, 0, narrow.data(), static_cast<int>(narrow.size()), 0);
            } else {
                const char* text = va_arg(args, const char*);
                if (!text)
                    text = "(null)";
                int length = 0;
                while (text[length] && (conv.precision < 0 || length < conv.precision))
                    ++length;
                Emit(out, conv, nullptr, 0, text, length, 0);
            }
            break;
        }
        default:
            out.Put(*f);  // "%%", and any character that is not a conversion, stands for itself
            break;
        }
    }
    va_end(args);
    return out.Finish();
}

}  // namespace

int WINAPI wvsprintfA(LPSTR lpOut, LPCSTR lpFmt, va_list arglist)
{
    if (!lpOut || !lpFmt) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return FormatWindows(lpOut, kMaxOutput, lpFmt, arglist, false);
}

// Converts the format to UTF-8, formats into a temporary buffer and converts that back. The count
// returned is in wide characters, at most kMaxOutput - 1.
int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist)
{
    if (!lpOut || !lpFmt) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // Room for kMaxOutput characters of up to four bytes each.
    std::string narrow(static_cast<std::size_t>(kMaxOutput) * 4, '\0');
    // The converted format is a temporary that lives until this full expression ends, which covers
    // the whole call.
    int n = FormatWindows(narrow.data(), static_cast<int>(narrow.size()), platform::kernel::Utf8FromWide(lpFmt).c_str(),
                          arglist, true);
    // Drops the unused zero bytes, which would otherwise be converted as characters and counted in
    // the result.
    narrow.resize(static_cast<std::size_t>(n));
    return platform::kernel::CopyToBuffer(platform::kernel::WideFromUtf8(narrow), lpOut, kMaxOutput);
}

int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...)
{
    va_list args;
    va_start(args, lpFmt);
    int result = wvsprintfW(lpOut, lpFmt, args);
    va_end(args);
    return result;
}

int WINAPIV wsprintfA(LPSTR lpOut, LPCSTR lpFmt, ...)
{
    va_list args;
    va_start(args, lpFmt);
    int result = wvsprintfA(lpOut, lpFmt, args);
    va_end(args);
    return result;
}
