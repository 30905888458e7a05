#include "win32/kernel/command_line.h"

#include <cwchar>
#include <fstream>
#include <iterator>
#include <vector>

#include "shellapi.h"
#include "win32/kernel/unicode.h"
#include "windows.h"

namespace platform::kernel {

namespace {

std::string& Stored()
{
    static std::string line;
    return line;
}

// A separate flag, so that an empty line given to SetCommandLine still counts as set.
bool& IsSet()
{
    static bool set = false;
    return set;
}

}  // namespace

void SetCommandLine(std::string line)
{
    Stored() = std::move(line);
    IsSet() = true;
}

std::string JoinCommandLine(const std::string* args, std::size_t count)
{
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            line += ' ';
        const std::string& a = args[i];
        line += a.empty() || a.find_first_of(" \t") != std::string::npos ? '"' + a + '"' : a;
    }
    return line;
}

}  // namespace platform::kernel

LPSTR WINAPI GetCommandLineA()
{
    using namespace platform::kernel;
    if (!IsSet()) {
        // A program with a main() of its own: the process's arguments as the system has them.
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        // A NUL ends each argument, so "a\0\0b\0" gives "a", an empty argument and "b".
        for (std::size_t start = 0; start < raw.size();) {
            std::size_t end = raw.find('\0', start);
            if (end == std::string::npos)
                end = raw.size();
            args.push_back(raw.substr(start, end - start));
            start = end + 1;
        }
        SetCommandLine(JoinCommandLine(args.data(), args.size()));
    }
    return Stored().data();
}

LPWSTR WINAPI GetCommandLineW()
{
    // Converted once: the line does not change after start-up.
    static std::wstring wide = platform::kernel::WideFromUtf8(GetCommandLineA());
    return wide.data();
}

// The rules of the C runtime: white space separates arguments outside quotes; 2n
// backslashes before a quote give n backslashes and the quote toggles quoting, 2n + 1 give
// n and a literal quote; other backslashes are literal. The first argument, the program
// name, ends at the first white space or closing quote, backslashes and all.
LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs)
{
    if (!pNumArgs) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::vector<std::wstring> args;
    if (!lpCmdLine || !*lpCmdLine) {
        // An empty line gives the program's own path.
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        args.emplace_back(path);
    } else {
        const wchar_t* p = lpCmdLine;
        std::wstring first;
        if (*p == L'"') {
            for (++p; *p && *p != L'"'; ++p)
                first += *p;
            if (*p == L'"')
                ++p;
        } else {
            for (; *p && *p != L' ' && *p != L'\t'; ++p)
                first += *p;
        }
        args.push_back(first);
        for (;;) {
            while (*p == L' ' || *p == L'\t')
                ++p;
            if (!*p)
                break;
            std::wstring arg;
            bool quoted = false;
            for (; *p && (quoted || (*p != L' ' && *p != L'\t'));) {
                if (*p == L'\\') {
                    std::size_t slashes = 0;
                    while (*p == L'\\') {
                        ++slashes;
                        ++p;
                    }
                    if (*p == L'"') {
                        arg.append(slashes / 2, L'\\');
                        if (slashes % 2) {
                            arg += L'"';
                            ++p;
                        }
                    } else {
                        arg.append(slashes, L'\\');
                    }
                } else if (*p == L'"') {
                    // A doubled quote inside quotes is a literal quote.
                    if (quoted && p[1] == L'"') {
                        arg += L'"';
                        p += 2;
                    } else {
                        quoted = !quoted;
                        ++p;
                    }
                } else {
                    arg += *p++;
                }
            }
            args.push_back(std::move(arg));
        }
    }
    // One block: the pointer array, then the strings.
    std::size_t bytes = (args.size() + 1) * sizeof(LPWSTR);
    for (const std::wstring& a : args)
        bytes += (a.size() + 1) * sizeof(wchar_t);
    auto** argv = static_cast<LPWSTR*>(LocalAlloc(LMEM_FIXED, bytes));
    if (!argv)
        return nullptr;
    auto* text = reinterpret_cast<wchar_t*>(argv + args.size() + 1);
    for (std::size_t i = 0; i < args.size(); ++i) {
        argv[i] = text;
        std::wmemcpy(text, args[i].c_str(), args[i].size() + 1);
        text += args[i].size() + 1;
    }
    argv[args.size()] = nullptr;
    *pNumArgs = static_cast<int>(args.size());
    return argv;
}
