// Parsing of the platform's options (the README's table): `--name=value` arguments on the
// command line win over the AFTERIMAGE_* environment variables. Arguments that are not
// platform options are passed through, in order, to the program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/options.h"

namespace platform {

using EnvironmentLookup = std::function<const char*(const char*)>;

// False with a message for a malformed value or an unknown --backend etc.
bool ParsePlatformOptions(const std::vector<std::string>& args, const EnvironmentLookup& environment,
                          Options* options, std::vector<std::string>* rest, std::string* error);

// "WxH@HZ[:FORMAT]", FORMAT one of X8R8G8B8, R5G6B5, X1R5G5B5, A2R10G10B10 or a D3DFORMAT
// number.
bool ParseDesktopMode(const std::string& text, DesktopModeOption* mode);

}  // namespace platform
