#include "win32/kernel/path_case.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace platform::kernel {

namespace {

bool Exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The entry of `folder` whose name equals `name` but for letter case; empty if none. With
// several (a case-sensitive folder may hold "a" and "A"), the first in byte order wins,
// so the choice does not depend on the directory's order.
std::string FindFolded(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string best;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0 && (best.empty() || std::strcmp(entry->d_name, best.c_str()) < 0))
            best = entry->d_name;
    }
    closedir(dir);
    return best;
}

}  // namespace

std::string ResolvePathCase(std::string_view path)
{
    std::string posix(path);
    std::replace(posix.begin(), posix.end(), '\\', '/');
    if (posix.empty() || Exists(posix))
        return posix;
    // Walk the components; "." and ".." and empty ones (doubled separators) stay as they are.
    std::string resolved = posix[0] == '/' ? "/" : "";
    std::size_t at = posix[0] == '/' ? 1 : 0;
    bool found = true;
    while (at <= posix.size()) {
        std::size_t end = posix.find('/', at);
        if (end == std::string::npos)
            end = posix.size();
        std::string part = posix.substr(at, end - at);
        const bool last = end == posix.size();
        if (!part.empty()) {
            std::string candidate = resolved + part;
            if (found && part != "." && part != ".." && !Exists(candidate)) {
                std::string folder = resolved.empty() ? "." : resolved;
                std::string match = FindFolded(folder, part);
                if (!match.empty())
                    candidate = resolved + match;
                else
                    found = false;  // the rest cannot exist either; keep it as written
            }
            resolved = candidate;
        }
        if (!last)
            resolved += '/';
        at = end + 1;
    }
    return resolved;
}

}  // namespace platform::kernel
