// The Microsoft C runtime extensions of crt_extensions.h, on the C library: the format
// functions rewrite the Microsoft conversions into the C library's before formatting.
#include "crt_extensions.h"

#include <algorithm>
#include <string>
#include <vector>

#include "win32/kernel/host_path.h"
#include "win32/kernel/unicode.h"

namespace {

// Supplies comparison, case mapping, bounded copying, number text, formatted output and file
// opening on top of the standard C library. Narrow and wide versions share templates, and the
// exported functions mostly check arguments and choose the limits. Formatting into a buffer runs
// in steps: translate the format, build the complete text in a temporary string, then store it
// under the rule of the function called. Narrow stream output goes straight to vfprintf instead.
// The variadic forms only collect their arguments for the va_list forms, and wide file names pass
// through fopen_s as UTF-8.
template <typename Char>
Char FoldAscii(Char c) { return c >= 'A' && c <= 'Z' ? static_cast<Char>(c + ('a' - 'A')) : c; }

// Only A to Z are folded, so "ABC" equals "abc" while other characters must match exactly. A
// string that is a prefix of the other sorts first, because its terminator is below any other
// unsigned value.
template <typename Char>
int CompareFolded(const Char* a, const Char* b, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // Compare as unsigned so that UTF-8 bytes order after ASCII.
        const auto x = static_cast<std::make_unsigned_t<Char>>(FoldAscii(a[i]));
        const auto y = static_cast<std::make_unsigned_t<Char>>(FoldAscii(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
        // Both strings end here, since x equals y; going on would read past their terminators.
        if (x == 0)
            return 0;
    }
    // A count of 0 also lands here, so it makes any two strings equal.
    return 0;
}

// Replaces characters one for one up to the terminator, so no extra room is needed. A null pointer
// is handed back as it came.
template <typename Char, typename Map>
Char* MapInPlace(Char* text, Map map)
{
    if (text)
        for (Char* p = text; *p; ++p)
            *p = map(*p);
    return text;
}

// Rewrites a Microsoft format string for the C library. In a wide format %s and %c are
// wide; in a narrow one they are narrow; h always means narrow and l or w wide; %S and
// %C are of the other width. I64 and I32 are sizes, I alone is size_t.
template <typename Char>
std::basic_string<Char> TranslateFormat(const Char* format, bool wideFunction)
{
    std::basic_string<Char> out;
    // The callers test for a null format themselves, because an empty format would count as a
    // success.
    if (!format)
        return out;
    // In a narrow format "%I64d" becomes "%lld", "%S" becomes "%ls" and "%hs" becomes "%s". In a
    // wide one "%s" becomes "%ls" and "%S" becomes "%s".
    for (const Char* f = format; *f; ++f) {
        out += *f;
        if (*f != '%')
            continue;
        ++f;
        if (*f == '%') {
            out += *f;
            continue;
        }
        // Flags, width and precision pass through unchanged.
        while (*f == '-' || *f == '+' || *f == ' ' || *f == '#' || *f == '0' || *f == '*' || *f == '.' ||
               (*f >= '1' && *f <= '9'))
            out += *f++;
        // A format that ends inside a conversion must stop here, or the loop's own increment would
        // step past the terminator.
        if (!*f)
            break;
        enum { None, Narrow, Wide } width = None;
        if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
            out += static_cast<Char>('l');
            out += static_cast<Char>('l');
            f += 3;
        } else if (f[0] == 'I' && f[1] == '3' && f[2] == '2') {
            // No prefix is written, because a plain int conversion already takes 32 bits.
            f += 3;
        } else if (f[0] == 'I') {
            out += static_cast<Char>('z');
            ++f;
        } else if ((f[0] == 'h' || f[0] == 'l' || f[0] == 'w') && (f[1] == 's' || f[1] == 'S' || f[1] == 'c' || f[1] == 'C')) {
            width = f[0] == 'h' ? Narrow : Wide;
            ++f;
        }
        if (!*f)
            break;
        const Char c = *f;
        if (c == 's' || c == 'S' || c == 'c' || c == 'C') {
            if (width == None) {
                const bool upper = c == 'S' || c == 'C';
                // A capital letter flips the function's own width: in a wide function s is wide
                // and S narrow, in a narrow function the reverse.
                width = (wideFunction != upper) ? Wide : Narrow;
            }
            // The C library marks wide text with l and leaves narrow text bare, so h and w
            // disappear and the letter goes out in lower case.
            if (width == Wide)
                out += static_cast<Char>('l');
            out += static_cast<Char>(c == 'S' || c == 's' ? 's' : 'c');
        } else {
            // This also copies a length prefix such as the l of "%ld"; the d then follows as
            // ordinary text on the next turn of the loop.
            out += c;
        }
    }
    return out;
}

std::string NarrowFormat(const char* format) { return TranslateFormat(format, false); }
std::wstring WideFormat(const wchar_t* format) { return TranslateFormat(format, true); }

// The length the formatted text needs, without its terminator (-1 for a bad format).
int NarrowLength(const std::string& format, va_list args)
{
    // Formatting uses up a va_list, so measuring works on a copy and the caller can still format
    // with the original.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format.c_str(), copy);
    va_end(copy);
    return n;
}

// Formats in two passes, one to measure and one to write. On failure the output string is left as
// it was.
int NarrowFormatInto(std::string* out, const std::string& format, va_list args)
{
    const int n = NarrowLength(format, args);
    if (n < 0)
        return -1;
    // vsnprintf writes a terminator, so "abc" needs 4 characters here; the resize below takes the
    // string back to 3.
    out->assign(static_cast<std::size_t>(n) + 1, '\0');
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(out->data(), out->size(), format.c_str(), copy);
    va_end(copy);
    out->resize(static_cast<std::size_t>(n));
    return n;
}

// The _snprintf_s rule: at most `count` characters (all that fit with _TRUNCATE) and a
// terminator; -1 when the text was cut, and an empty result when it cannot fit at all.
template <typename Char>
int StoreBounded(const std::basic_string<Char>& text, Char* buffer, std::size_t size, std::size_t count)
{
    // The size must be at least 1, or size - 1 would wrap; the callers check it. With "hello" and
    // size 4, a count of 2 stores "he", _TRUNCATE stores "hel" and a count of 4 stores an empty
    // string; all three return -1.
    std::size_t limit = count == _TRUNCATE || count >= size ? size - 1 : count;
    // _TRUNCATE is the largest size_t and so also satisfies count >= size, which is why it is
    // excluded by name.
    if (text.size() > limit && count != _TRUNCATE && count >= size) {
        buffer[0] = 0;
        return -1;
    }
    const std::size_t n = std::min(text.size(), limit);
    std::char_traits<Char>::copy(buffer, text.data(), n);
    buffer[n] = 0;
    return text.size() > limit ? -1 : static_cast<int>(n);
}

// The _snprintf rule: the text and its terminator as far as `count` goes; -1 when the
// text itself does not fit (then there is no terminator).
template <typename Char>
int StoreUnterminated(const std::basic_string<Char>& text, Char* buffer, std::size_t count)
{
    // With "abc", a count of 5 copies the terminator too and returns 3. A count of 3 also returns
    // 3 but leaves no terminator, and a count of 2 copies "ab" and returns -1.
    std::char_traits<Char>::copy(buffer, text.c_str(), std::min(count, text.size() + 1));
    return text.size() > count ? -1 : static_cast<int>(text.size());
}

// The wide C functions report only "did not fit", so the buffer grows until it does.
int WideFormatInto(std::wstring* out, const std::wstring& format, va_list args)
{
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // Each attempt needs a fresh copy, because the failed one has already consumed its
        // arguments.
        va_list copy;
        va_copy(copy, args);
        int n = std::vswprintf(buffer.data(), buffer.size(), format.c_str(), copy);
        va_end(copy);
        if (n >= 0) {
            out->assign(buffer.data(), static_cast<std::size_t>(n));
            return n;
        }
        // The buffer grows fourfold from 256 to 16777216 characters. A failure at that last size
        // ends the loop, so a bad conversion cannot keep it running; text too long for that buffer
        // gives -1 as well.
        if (buffer.size() >= (1u << 24))
            return -1;  // a conversion error, not a short buffer
        buffer.resize(buffer.size() * 4);
    }
}

// The shared core of the bounded copy and append functions. Once the destination is known to be
// usable, an error leaves it an empty string, except for STRUNCATE, which keeps the part that
// fits.
template <typename Char>
errno_t CopyBounded(Char* dest, std::size_t size, const Char* src, std::size_t count, bool append)
{
    if (!dest || size == 0)
        return EINVAL;
    if (!src) {
        dest[0] = 0;
        return EINVAL;
    }
    std::size_t start = 0;
    if (append) {
        // The search for the end stays within size, so an unterminated destination is noticed
        // rather than read beyond its room.
        while (start < size && dest[start])
            ++start;
        if (start == size) {
            dest[0] = 0;  // the destination was not terminated
            return EINVAL;
        }
    }
    // At most count characters are read, so the source needs a terminator only when it is shorter
    // than count.
    std::size_t length = 0;
    while (length < count && src[length])
        ++length;
    // The comparison keeps one place for the terminator: with size 4 and an empty start, "abc"
    // fits and "abcd" does not.
    if (start + length >= size) {
        if (count == _TRUNCATE) {
            // With size 8 and "hello" already in place, 8 - 1 - 5 leaves room for 2 more
            // characters.
            std::size_t fit = size - 1 - start;
            std::char_traits<Char>::copy(dest + start, src, fit);
            dest[start + fit] = 0;
            return STRUNCATE;
        }
        dest[0] = 0;
        return ERANGE;
    }
    std::char_traits<Char>::copy(dest + start, src, length);
    dest[start + length] = 0;
    return 0;
}

// Works out the digits in a local array first, so a result that is too long is found before any
// digit reaches the buffer.
template <typename Char>
errno_t IntegerText(long long value, Char* buffer, std::size_t size, int radix, bool asUnsigned)
{
    if (!buffer || size == 0 || radix < 2 || radix > 36)
        return EINVAL;
    // Negative numbers are signed only in base 10, as the Microsoft functions do.
    bool negative = !asUnsigned && radix == 10 && value < 0;
    // Subtracting from zero in unsigned arithmetic also works for the smallest long long, whose
    // negation would overflow. In other bases a signed value is cut to 32 bits, so -1 in base 16
    // gives "ffffffff" and not sixteen digits.
    unsigned long long magnitude =
        negative ? 0ull - static_cast<unsigned long long>(value)
                 : (asUnsigned || radix == 10 ? static_cast<unsigned long long>(value)
                                              : static_cast<unsigned long long>(static_cast<unsigned int>(value)));
    // The longest result is 64 binary digits; a sign occurs only in base 10, where the digits are
    // far fewer.
    Char digits[72];
    int n = 0;
    // The loop runs at least once so that 0 gives "0". Digits come out lowest first: 26 in base 16
    // yields "a", then "1", and the copy below reverses them to "1a".
    do {
        const unsigned d = static_cast<unsigned>(magnitude % static_cast<unsigned>(radix));
        digits[n++] = static_cast<Char>(d < 10 ? '0' + d : 'a' + d - 10);
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude);
    if (negative)
        digits[n++] = '-';
    // n already counts the sign; the extra 1 is for the terminator.
    if (static_cast<std::size_t>(n) + 1 > size) {
        buffer[0] = 0;
        return ERANGE;
    }
    for (int i = 0; i < n; ++i)
        buffer[i] = digits[n - 1 - i];
    buffer[n] = 0;
    return 0;
}

}  // namespace

// The largest size_t stands for no limit, so the comparison ends at a difference or at the
// terminators.
int _stricmp(const char* a, const char* b) { return CompareFolded(a, b, static_cast<std::size_t>(-1)); }
int _strnicmp(const char* a, const char* b, std::size_t count) { return CompareFolded(a, b, count); }
int _wcsicmp(const wchar_t* a, const wchar_t* b) { return CompareFolded(a, b, static_cast<std::size_t>(-1)); }
int _wcsnicmp(const wchar_t* a, const wchar_t* b, std::size_t count) { return CompareFolded(a, b, count); }

// Changing only ASCII letters keeps multi-byte UTF-8 characters whole, since their bytes all lie
// above the ASCII range.
char* _strlwr(char* text) { return MapInPlace(text, [](char c) { return FoldAscii(c); }); }
char* _strupr(char* text) { return MapInPlace(text, [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }); }
// The wide versions use the C library's mapping, which follows the current locale and may change
// letters outside ASCII too.
wchar_t* _wcslwr(wchar_t* text) { return MapInPlace(text, [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); }); }
wchar_t* _wcsupr(wchar_t* text) { return MapInPlace(text, [](wchar_t c) { return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c))); }); }

namespace {
// Looks for a terminator within size before calling the map, because the map itself runs to the
// terminator and knows no limit. Without one, the text is emptied and EINVAL returned.
template <typename Char, typename Map>
errno_t MapBounded(Char* text, std::size_t size, Map map)
{
    if (!text || size == 0)
        return EINVAL;
    for (std::size_t i = 0; i < size; ++i)
        if (!text[i]) {
            map(text);
            return 0;
        }
    text[0] = 0;
    return EINVAL;
}
}  // namespace

errno_t _strlwr_s(char* text, std::size_t size) { return MapBounded(text, size, _strlwr); }
errno_t _strupr_s(char* text, std::size_t size) { return MapBounded(text, size, _strupr); }
errno_t _wcslwr_s(wchar_t* text, std::size_t size) { return MapBounded(text, size, _wcslwr); }
errno_t _wcsupr_s(wchar_t* text, std::size_t size) { return MapBounded(text, size, _wcsupr); }

// The copy comes from malloc, so the caller owns it and releases it with free. The result is null
// for null text or when memory runs out.
wchar_t* _wcsdup(const wchar_t* text)
{
    if (!text)
        return nullptr;
    const std::size_t n = std::wcslen(text) + 1;
    auto* copy = static_cast<wchar_t*>(std::malloc(n * sizeof(wchar_t)));
    if (copy)
        std::wmemcpy(copy, text, n);
    return copy;
}

// The size is assumed, not known: 32 binary digits and a terminator take 33 characters, and the
// caller must provide the room the result needs. The error code is dropped, so an invalid radix
// returns the buffer unchanged.
char* _itoa(int value, char* buffer, int radix) { IntegerText(value, buffer, 34, radix, false); return buffer; }
char* _ltoa(long value, char* buffer, int radix) { IntegerText(value, buffer, 34, radix, false); return buffer; }
char* _ultoa(unsigned long value, char* buffer, int radix)
{
    // 64 binary digits and a terminator take 65 characters. The cast to long long keeps the bits,
    // and the last argument has them read as unsigned again.
    IntegerText(static_cast<long long>(value), buffer, 66, radix, true);
    return buffer;
}
wchar_t* _itow(int value, wchar_t* buffer, int radix) { IntegerText(value, buffer, 34, radix, false); return buffer; }
// Here the caller's real size is the limit, and the error code is returned.
errno_t _itoa_s(int value, char* buffer, std::size_t size, int radix) { return IntegerText(value, buffer, size, radix, false); }
errno_t _itow_s(int value, wchar_t* buffer, std::size_t size, int radix) { return IntegerText(value, buffer, size, radix, false); }

// The count is one below _TRUNCATE: large enough to mean no limit, yet different from it. A source
// that is too long therefore gives ERANGE and an empty destination instead of a cut copy.
errno_t strcpy_s(char* dest, std::size_t size, const char* src) { return CopyBounded(dest, size, src, static_cast<std::size_t>(-2), false); }
errno_t strncpy_s(char* dest, std::size_t size, const char* src, std::size_t count) { return CopyBounded(dest, size, src, count, false); }
errno_t strcat_s(char* dest, std::size_t size, const char* src) { return CopyBounded(dest, size, src, static_cast<std::size_t>(-2), true); }
errno_t strncat_s(char* dest, std::size_t size, const char* src, std::size_t count) { return CopyBounded(dest, size, src, count, true); }
errno_t wcscpy_s(wchar_t* dest, std::size_t size, const wchar_t* src) { return CopyBounded(dest, size, src, static_cast<std::size_t>(-2), false); }
errno_t wcsncpy_s(wchar_t* dest, std::size_t size, const wchar_t* src, std::size_t count) { return CopyBounded(dest, size, src, count, false); }
errno_t wcscat_s(wchar_t* dest, std::size_t size, const wchar_t* src) { return CopyBounded(dest, size, src, static_cast<std::size_t>(-2), true); }
errno_t wcsncat_s(wchar_t* dest, std::size_t size, const wchar_t* src, std::size_t count) { return CopyBounded(dest, size, src, count, true); }

errno_t memcpy_s(void* dest, std::size_t size, const void* src, std::size_t count)
{
    // Tested first, so a count of 0 succeeds even with null pointers.
    if (count == 0)
        return 0;
    if (!dest)
        return EINVAL;
    // On failure the whole destination is zeroed, so the caller does not go on with its old
    // contents.
    if (!src || count > size) {
        std::memset(dest, 0, size);
        return src ? ERANGE : EINVAL;
    }
    std::memcpy(dest, src, count);
    return 0;
}

errno_t memmove_s(void* dest, std::size_t size, const void* src, std::size_t count)
{
    if (count == 0)
        return 0;
    if (!dest || !src)
        return EINVAL;
    // Unlike memcpy_s, a failure here leaves the destination as it was.
    if (count > size)
        return ERANGE;
    std::memmove(dest, src, count);
    return 0;
}

errno_t wmemcpy_s(wchar_t* dest, std::size_t size, const wchar_t* src, std::size_t count)
{
    // Both sizes arrive in characters and are turned into bytes, so the rules of memcpy_s apply,
    // including the clearing on failure.
    return memcpy_s(dest, size * sizeof(wchar_t), src, count * sizeof(wchar_t));
}

// ---------------------------------------------------------------------------------------
// Narrow formatting.

int _vscprintf(const char* format, va_list args) { return format ? NarrowLength(NarrowFormat(format), args) : -1; }

// size is the room in the buffer and count the most characters wanted; StoreBounded weighs the
// two.
int _vsnprintf_s(char* buffer, std::size_t size, std::size_t count, const char* format, va_list args)
{
    if (!buffer || size == 0 || !format)
        return -1;
    std::string text;
    if (NarrowFormatInto(&text, NarrowFormat(format), args) < 0) {
        // A failed conversion still leaves a terminated, empty string.
        buffer[0] = '\0';
        return -1;
    }
    return StoreBounded(text, buffer, size, count);
}

int vsprintf_s(char* buffer, std::size_t size, const char* format, va_list args)
{
    if (!buffer || size == 0 || !format)
        return -1;
    // Passing size as the count selects the branch of StoreBounded that empties the buffer: with
    // size 4, "abc" returns 3, while "hello" leaves "" and returns -1.
    return _vsnprintf_s(buffer, size, size, format, args);  // too long: an empty result
}

int _vsnprintf(char* buffer, std::size_t count, const char* format, va_list args)
{
    // A null buffer is accepted with a count of 0; the result is then -1 unless the formatted text
    // is empty.
    if (!format || (!buffer && count > 0))
        return -1;
    std::string text;
    if (NarrowFormatInto(&text, NarrowFormat(format), args) < 0)
        return -1;
    return StoreUnterminated(text, buffer, count);
}

int vprintf_s(const char* format, va_list args) { return vfprintf_s(stdout, format, args); }
int vfprintf_s(std::FILE* stream, const char* format, va_list args)
{
    // The arguments are read only once here, so no copy of the list is needed.
    return stream && format ? std::vfprintf(stream, NarrowFormat(format).c_str(), args) : -1;
}

// ---------------------------------------------------------------------------------------
// Wide formatting.

int _vscwprintf(const wchar_t* format, va_list args)
{
    std::wstring text;
    // vswprintf cannot report the length it needs, so the text is formatted in full just to count
    // it.
    return format ? WideFormatInto(&text, WideFormat(format), args) : -1;
}

int _vsnwprintf_s(wchar_t* buffer, std::size_t size, std::size_t count, const wchar_t* format, va_list args)
{
    if (!buffer || size == 0 || !format)
        return -1;
    std::wstring text;
    if (WideFormatInto(&text, WideFormat(format), args) < 0) {
        buffer[0] = L'\0';
        return -1;
    }
    return StoreBounded(text, buffer, size, count);
}

int vswprintf_s(wchar_t* buffer, std::size_t size, const wchar_t* format, va_list args)
{
    if (!buffer || size == 0 || !format)
        return -1;
    // As in vsprintf_s, a count equal to size makes StoreBounded empty the buffer instead of
    // cutting the text.
    return _vsnwprintf_s(buffer, size, size, format, args);  // too long: an empty result
}

int _vsnwprintf(wchar_t* buffer, std::size_t count, const wchar_t* format, va_list args)
{
    if (!format || (!buffer && count > 0))
        return -1;
    std::wstring text;
    if (WideFormatInto(&text, WideFormat(format), args) < 0)
        return -1;
    return StoreUnterminated(text, buffer, count);
}

int _vswprintf(wchar_t* buffer, const wchar_t* format, va_list args)
{
    if (!buffer || !format)
        return -1;
    std::wstring text;
    if (WideFormatInto(&text, WideFormat(format), args) < 0)
        return -1;
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);  // the caller vouches for the room
    return static_cast<int>(text.size());
}

int vwprintf_s(const wchar_t* format, va_list args) { return vfwprintf_s(stdout, format, args); }

// Wide output goes out as UTF-8, so a stream is never switched to wide orientation.
int vfwprintf_s(std::FILE* stream, const wchar_t* format, va_list args)
{
    if (!stream || !format)
        return -1;
    std::wstring text;
    if (WideFormatInto(&text, WideFormat(format), args) < 0)
        return -1;
    const std::string bytes = platform::kernel::Utf8FromWide(text);
    // The result counts wide characters, not the bytes written: a single é returns 1 although it
    // takes 2 bytes in UTF-8. A short write gives -1.
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() ? static_cast<int>(text.size()) : -1;
}

// The variadic forms.
#define AFTERIMAGE_VARIADIC(call)      \
    va_list args;                      \
    va_start(args, format);            \
    int result = call;                 \
    va_end(args);                      \
    return result

// The macro names format and args itself, so each function using it must call its last named
// parameter format. The result is kept in a variable so that va_end runs before the return.
int sprintf_s(char* buffer, std::size_t size, const char* format, ...) { AFTERIMAGE_VARIADIC(vsprintf_s(buffer, size, format, args)); }
int _snprintf(char* buffer, std::size_t count, const char* format, ...) { AFTERIMAGE_VARIADIC(_vsnprintf(buffer, count, format, args)); }
int _snprintf_s(char* buffer, std::size_t size, std::size_t count, const char* format, ...)
{
    AFTERIMAGE_VARIADIC(_vsnprintf_s(buffer, size, count, format, args));
}
int _scprintf(const char* format, ...) { AFTERIMAGE_VARIADIC(_vscprintf(format, args)); }
int swprintf_s(wchar_t* buffer, std::size_t size, const wchar_t* format, ...) { AFTERIMAGE_VARIADIC(vswprintf_s(buffer, size, format, args)); }
int _swprintf(wchar_t* buffer, const wchar_t* format, ...) { AFTERIMAGE_VARIADIC(_vswprintf(buffer, format, args)); }
int _snwprintf(wchar_t* buffer, std::size_t count, const wchar_t* format, ...) { AFTERIMAGE_VARIADIC(_vsnwprintf(buffer, count, format, args)); }
int _snwprintf_s(wchar_t* buffer, std::size_t size, std::size_t count, const wchar_t* format, ...)
{
    AFTERIMAGE_VARIADIC(_vsnwprintf_s(buffer, size, count, format, args));
}
int _scwprintf(const wchar_t* format, ...) { AFTERIMAGE_VARIADIC(_vscwprintf(format, args)); }
int printf_s(const char* format, ...) { AFTERIMAGE_VARIADIC(vprintf_s(format, args)); }
int fprintf_s(std::FILE* stream, const char* format, ...) { AFTERIMAGE_VARIADIC(vfprintf_s(stream, format, args)); }
int wprintf_s(const wchar_t* format, ...) { AFTERIMAGE_VARIADIC(vwprintf_s(format, args)); }
int fwprintf_s(std::FILE* stream, const wchar_t* format, ...) { AFTERIMAGE_VARIADIC(vfwprintf_s(stream, format, args)); }

#undef AFTERIMAGE_VARIADIC

// ---------------------------------------------------------------------------------------
// Files.

errno_t fopen_s(std::FILE** file, const char* name, const char* mode)
{
    if (!file)
        return EINVAL;
    *file = nullptr;
    // The caller's pointer is already null at this point, so every failure from here on leaves it
    // null.
    if (!name || !mode)
        return EINVAL;
    // 'b' and 't' mean nothing here; the C library takes 'b' and ignores it.
    std::string m;
    // Copying stops at a comma, which drops a trailing encoding clause: "rt, ccs=UTF-8" becomes
    // "r".
    for (const char* p = mode; *p && *p != ','; ++p)
        if (*p != 't')
            m += *p;
    *file = std::fopen(platform::kernel::ToHostPath(name).c_str(), m.c_str());
    return *file ? 0 : errno;
}

std::FILE* _wfopen(const wchar_t* name, const wchar_t* mode)
{
    std::FILE* file = nullptr;
    // The error code is dropped; a failure shows only as the null pointer.
    _wfopen_s(&file, name, mode);
    return file;
}

errno_t _wfopen_s(std::FILE** file, const wchar_t* name, const wchar_t* mode)
{
    // Checked before the conversion to UTF-8, which needs real strings. This path does not reach
    // fopen_s, so it clears the caller's pointer itself and must allow for that being null too.
    if (!name || !mode) {
        if (file)
            *file = nullptr;
        return EINVAL;
    }
    // The temporary UTF-8 strings live until fopen_s returns, so their c_str pointers stay valid
    // for the whole call.
    return fopen_s(file, platform::kernel::Utf8FromWide(name).c_str(), platform::kernel::Utf8FromWide(mode).c_str());
}

wchar_t* _wgetenv(const wchar_t* name)
{
    // The returned pointer refers to this one string, which callers share: the next successful
    // call replaces its contents, so a value needed longer must be copied. A name that is not
    // found leaves the string alone.
    static std::wstring value;
    const char* found = name ? std::getenv(platform::kernel::Utf8FromWide(name).c_str()) : nullptr;
    if (!found)
        return nullptr;
    value = platform::kernel::WideFromUtf8(found);
    return value.data();
}
