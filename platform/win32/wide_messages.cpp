// The conversions of text messages between A and W procedures (see wide_messages.h).
#include "win32/wide_messages.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "win32/kernel/unicode.h"
#include "windows.h"

namespace platform::win32 {

using kernel::Utf8FromWide;
using kernel::WideFromUtf8;

namespace {

// Converts window messages that carry text between UTF-8 and wide strings, in both directions.
// CallProcedure takes a UTF-8 message to a window's procedure: a narrow procedure gets it
// untouched, a wide one gets converted strings that live only as long as the call.
// CallWithAnsiMessage does the reverse for a wide message and a narrow handler. Text replies are
// converted back, and lengths are found by fetching and converting the text itself. Typed
// characters alone keep state between calls, in one pending sequence shared by the windows.
bool IsName(const void* text) { return text && !IS_INTRESOURCE(text); }

// UTF-8 bytes that the host typed as separate WM_CHAR messages come together here into
// one character for a wide procedure.
struct PendingCharacter {
    HWND window = nullptr;
    std::string bytes;
};
PendingCharacter& Pending()
{
    static PendingCharacter pending;
    return pending;
}

// The lead byte tells the length: 0xC3 gives 2, 0xE2 gives 3 and 0xF0 gives 4. ASCII and
// continuation bytes give 1, so a continuation byte without a lead is not held back to wait for
// more.
int SequenceLength(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// A character message's byte as a code point; false while a sequence is incomplete.
bool WideCharacter(HWND handle, WPARAM byte, WPARAM* character)
{
    PendingCharacter& p = Pending();
    const auto b = static_cast<unsigned char>(byte);
    // A value above 0xFF or an ASCII byte is a whole character already. It passes unchanged and
    // drops any half-finished sequence.
    if (byte > 0xFF || b < 0x80) {
        p.bytes.clear();
        *character = byte;
        return true;
    }
    // Only a continuation byte (10xxxxxx) for the same window may extend the sequence. A new lead
    // byte, or a byte for another window, starts over, so pieces of two characters are not joined.
    if (p.window != handle || (b & 0xC0) != 0x80)
        p.bytes.clear();
    p.window = handle;
    p.bytes += static_cast<char>(b);
    // For é the byte 0xC3 comes first: one byte is fewer than two, so the character waits. Then
    // 0xA9 completes the pair, which converts to 0xE9.
    if (static_cast<int>(p.bytes.size()) < SequenceLength(static_cast<unsigned char>(p.bytes[0])))
        return false;
    std::wstring wide = WideFromUtf8(p.bytes);
    p.bytes.clear();
    *character = wide.empty() ? 0xFFFD : static_cast<WPARAM>(wide[0]);
    return true;
}

// A text reply in one encoding copied into the caller's buffer in the other.
LRESULT ReplyNarrow(const std::wstring& text, WPARAM capacity, LPARAM buffer)
{
    return kernel::CopyToBuffer(Utf8FromWide(text), reinterpret_cast<char*>(buffer), static_cast<int>(capacity));
}

LRESULT ReplyWide(const std::string& text, WPARAM capacity, LPARAM buffer)
{
    return kernel::CopyToBuffer(WideFromUtf8(text), reinterpret_cast<wchar_t*>(buffer), static_cast<int>(capacity));
}

}  // namespace

LRESULT CallProcedure(const Window& window, HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = window.proc;
    if (!window.unicode)
        return proc(handle, message, wParam, lParam);
    switch (message) {
    case WM_NCCREATE:
    case WM_CREATE: {
        const auto* a = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // Without a structure there is nothing to convert; the message goes on unchanged through
        // the call at the end.
        if (!a)
            break;
        const std::wstring name = IsName(a->lpszName) ? WideFromUtf8(a->lpszName) : std::wstring();
        const std::wstring className = IsName(a->lpszClass) ? WideFromUtf8(a->lpszClass) : std::wstring();
        CREATESTRUCTW w;
        std::memcpy(&w, a, sizeof w);  // the same layout; only the two names differ
        // An integer name is a number in a pointer's place and must pass by value, not be read as
        // a string. The real strings are owned by the two locals, which have to outlive the call
        // below.
        w.lpszName = IsName(a->lpszName) ? name.c_str() : reinterpret_cast<LPCWSTR>(a->lpszName);
        w.lpszClass = IsName(a->lpszClass) ? className.c_str() : reinterpret_cast<LPCWSTR>(a->lpszClass);
        return proc(handle, message, wParam, reinterpret_cast<LPARAM>(&w));
    }
    case WM_SETTEXT: {
        if (!lParam)
            break;
        const std::wstring text = WideFromUtf8(reinterpret_cast<const char*>(lParam));
        return proc(handle, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
    }
    case WM_GETTEXT: {
        if (!lParam || wParam == 0)
            break;
        // The wide text can have no more characters than the narrow buffer has bytes.
        std::vector<wchar_t> wide(wParam, L'\0');
        LRESULT n = proc(handle, message, wParam, reinterpret_cast<LPARAM>(wide.data()));
        // The count comes from the window's own procedure, so it is held within the buffer: for
        // wParam 10 it can be at most 9, which leaves room for the terminator.
        n = std::clamp<LRESULT>(n, 0, static_cast<LRESULT>(wParam) - 1);
        // The converted text can still outgrow the caller's buffer, as nine é take 18 bytes, so
        // the capacity goes along to the copy.
        return ReplyNarrow(std::wstring(wide.data(), static_cast<std::size_t>(n)), wParam, lParam);
    }
    case WM_GETTEXTLENGTH: {
        // A count of wide characters is not a count of bytes: é has length 1 here but 2 in UTF-8.
        // The text is therefore fetched and converted just to be measured.
        LRESULT n = proc(handle, WM_GETTEXTLENGTH, 0, 0);
        if (n <= 0)
            return n;
        std::vector<wchar_t> wide(static_cast<std::size_t>(n) + 1, L'\0');
        n = proc(handle, WM_GETTEXT, wide.size(), reinterpret_cast<LPARAM>(wide.data()));
        n = std::clamp<LRESULT>(n, 0, static_cast<LRESULT>(wide.size()) - 1);
        return static_cast<LRESULT>(Utf8FromWide(std::wstring_view(wide.data(), static_cast<std::size_t>(n))).size());
    }
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR: {
        WPARAM character = 0;
        // While a sequence is incomplete the procedure is not called; it sees one message, on the
        // last byte.
        if (!WideCharacter(handle, wParam, &character))
            return 0;
        return proc(handle, message, character, lParam);
    }
    default:
        break;
    }
    return proc(handle, message, wParam, lParam);
}

// Messages without a case below reach the handler with their parameters unchanged, pointers
// included. A further message that carries text therefore needs its own case here.
LRESULT CallWithAnsiMessage(LRESULT (*ansi)(HWND, UINT, WPARAM, LPARAM), HWND handle, UINT message, WPARAM wParam,
                            LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
    case WM_CREATE: {
        const auto* w = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        if (!w)
            break;
        const std::string name = IsName(w->lpszName) ? Utf8FromWide(w->lpszName) : std::string();
        const std::string className = IsName(w->lpszClass) ? Utf8FromWide(w->lpszClass) : std::string();
        CREATESTRUCTA a;
        std::memcpy(&a, w, sizeof a);
        a.lpszName = IsName(w->lpszName) ? name.c_str() : reinterpret_cast<LPCSTR>(w->lpszName);
        a.lpszClass = IsName(w->lpszClass) ? className.c_str() : reinterpret_cast<LPCSTR>(w->lpszClass);
        return ansi(handle, message, wParam, reinterpret_cast<LPARAM>(&a));
    }
    case WM_SETTEXT:
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
    case CB_SELECTSTRING: {
        if (!lParam)
            break;
        const std::string text = Utf8FromWide(reinterpret_cast<const wchar_t*>(lParam));
        return ansi(handle, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
    }
    case WM_GETTEXT: {
        if (!lParam || wParam == 0)
            break;
        // The buffer is sized from the narrow length, not from wParam: a wide buffer of 10 holds
        // nine é, which are 18 bytes of UTF-8.
        LRESULT length = ansi(handle, WM_GETTEXTLENGTH, 0, 0);
        std::string narrow(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
        LRESULT n = ansi(handle, WM_GETTEXT, narrow.size(), reinterpret_cast<LPARAM>(narrow.data()));
        narrow.resize(static_cast<std::size_t>(std::clamp<LRESULT>(n, 0, static_cast<LRESULT>(narrow.size()) - 1)));
        return ReplyWide(narrow, wParam, lParam);
    }
    case WM_GETTEXTLENGTH: {
        LRESULT length = ansi(handle, WM_GETTEXTLENGTH, 0, 0);
        if (length <= 0)
            return length;
        std::string narrow(static_cast<std::size_t>(length) + 1, '\0');
        LRESULT n = ansi(handle, WM_GETTEXT, narrow.size(), reinterpret_cast<LPARAM>(narrow.data()));
        narrow.resize(static_cast<std::size_t>(std::clamp<LRESULT>(n, 0, length)));
        return static_cast<LRESULT>(WideFromUtf8(narrow).size());
    }
    case CB_GETLBTEXT: {
        if (!lParam)
            break;
        LRESULT length = ansi(handle, CB_GETLBTEXTLEN, wParam, 0);
        // A negative length is an error reply such as CB_ERR; it must not be used as a size.
        if (length < 0)
            return length;
        std::string narrow(static_cast<std::size_t>(length) + 1, '\0');
        LRESULT n = ansi(handle, CB_GETLBTEXT, wParam, reinterpret_cast<LPARAM>(narrow.data()));
        if (n < 0)
            return n;
        narrow.resize(static_cast<std::size_t>(std::min(n, length)));
        const std::wstring wide = WideFromUtf8(narrow);
        // The caller sized its buffer from CB_GETLBTEXTLEN, which is at least this long.
        std::wmemcpy(reinterpret_cast<wchar_t*>(lParam), wide.c_str(), wide.size() + 1);
        return static_cast<LRESULT>(wide.size());
    }
    case WM_CHAR:
    case WM_SYSCHAR:
        // The narrow side sees a character outside ASCII as its UTF-8 lead byte only.
        if (wParam >= 0x80) {
            std::string bytes;
            kernel::AppendUtf8(bytes, static_cast<char32_t>(wParam));
            // For é (0xE9) the bytes are C3 A9 and 0xC3 is sent. Going through unsigned char keeps
            // a signed char from turning into a huge WPARAM.
            return ansi(handle, message, static_cast<unsigned char>(bytes[0]), lParam);
        }
        break;
    default:
        break;
    }
    return ansi(handle, message, wParam, lParam);
}

}  // namespace platform::win32
