/*
 * Turns command-line arguments and environment variables into an Options record. Both sources go
 * through the same table of names and the same Apply function, so a value means the same in
 * either. ParsePlatformOptions takes the command line first and marks the options it found, then
 * asks the environment for the others. The first malformed value stops the parse with a message,
 * and the options applied before it stay changed.
 */
#include "host/option_parser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace platform {

namespace {

struct OptionSpec {
    const char* name;        // command-line name, after "--"
    const char* variable;    // environment variable
    bool flag;               // takes no value on the command line
};

// A row here needs a branch of the same name in Apply: a name without one is accepted there and
// has no effect. Names must not contain a colon, because ParsePlatformOptions cuts the error
// message at the first one.
constexpr OptionSpec kOptions[] = {
    {"backend", "AFTERIMAGE_BACKEND", false},
    {"frames", "AFTERIMAGE_FRAMES", false},
    {"seconds", "AFTERIMAGE_SECONDS", false},
    {"capture", "AFTERIMAGE_CAPTURE", false},
    {"input", "AFTERIMAGE_INPUT", false},
    {"desktop", "AFTERIMAGE_DESKTOP", false},
    {"fixed-step", "AFTERIMAGE_FIXED_STEP", false},
    {"immediate-vblank", "AFTERIMAGE_IMMEDIATE_VBLANK", true},
    {"threads", "AFTERIMAGE_THREADS", false},
    {"raster", "AFTERIMAGE_RASTER", false},
    {"registry", "AFTERIMAGE_REGISTRY", false},
    {"devices", "AFTERIMAGE_DEVICES", false},
};

bool ParseUnsigned(const std::string& text, std::uint64_t max, std::uint64_t* value)
{
    // strtoull itself would take leading blanks and a sign, and turn "-1" into a huge number, so
    // the text has to start with a digit.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // errno catches a number too large for 64 bits, *end catches trailing text such as "60fps".
    if (errno || *end || v > max)
        return false;
    *value = v;
    return true;
}

bool ParseSeconds(const std::string& text, double* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", which are refused here. Text with no number in it leaves
    // `end` at its start, so *end refuses that too.
    if (*end || !std::isfinite(v) || v < 0.0 || v > 1e9)
        return false;
    *value = v;
    return true;
}

// Empty text counts as true, so "--immediate-vblank=" switches the option on. An empty environment
// variable does not get this far, as the caller skips it.
bool ParseBool(const std::string& text, bool* value)
{
    if (text == "1" || text == "true" || text == "yes" || text == "on" || text.empty()) {
        *value = true;
        return true;
    }
    if (text == "0" || text == "false" || text == "no" || text == "off") {
        *value = false;
        return true;
    }
    return false;
}

// Sets the one field that `name` stands for. On a bad value it returns false, leaves that field
// alone and writes a message of the form "--name: what ('value')", whose start the caller replaces
// for environment variables.
bool Apply(const std::string& name, const std::string& value, Options* o, std::string* error)
{
    auto bad = [&](const char* what) {
        *error = "--" + name + ": " + what + " ('" + value + "')";
        return false;
    };
    if (name == "backend") {
        if (value == "auto")
            o->backend = Backend::Auto;
        else if (value == "sdl")
            o->backend = Backend::Sdl;
        else if (value == "headless")
            o->backend = Backend::Headless;
        else
            return bad("expected auto, sdl or headless");
    } else if (name == "frames") {
        if (!ParseUnsigned(value, 1ull << 40, &o->runFrames))
            return bad("expected a frame count");
    } else if (name == "seconds") {
        if (!ParseSeconds(value, &o->runSeconds))
            return bad("expected seconds");
    } else if (name == "capture") {
        o->capturePath = value;
    } else if (name == "input") {
        o->inputScript = value;
    } else if (name == "desktop") {
        if (!ParseDesktopMode(value, &o->desktop))
            return bad("expected WxH@HZ[:FORMAT]");
    } else if (name == "fixed-step") {
        if (!ParseSeconds(value, &o->fixedStepSeconds))
            return bad("expected seconds per frame");
    } else if (name == "immediate-vblank") {
        if (!ParseBool(value, &o->immediateVBlank))
            return bad("expected 1 or 0");
    } else if (name == "threads") {
        std::uint64_t n;
        if (!ParseUnsigned(value, 256, &n))
            return bad("expected a thread count from 0 to 256");
        o->rasterThreads = static_cast<unsigned>(n);
    } else if (name == "raster") {
        if (value == "auto")
            o->rasterTier = RasterTier::Auto;
        else if (value == "interpreter")
            o->rasterTier = RasterTier::Interpreter;
        else if (value == "compiled")
            o->rasterTier = RasterTier::Compiled;
        else
            return bad("expected auto, interpreter or compiled");
    } else if (name == "registry") {
        o->registryFile = value;
    } else if (name == "devices") {
        // The list replaces both defaults: "ref" alone switches the hal device off.
        bool hal = false, ref = false;
        std::size_t start = 0;
        // The <= lets an empty last item be looked at and refused: for "hal," the second round
        // starts at 4, the size of the text, and finds "". An empty value is refused in the same
        // way.
        while (start <= value.size()) {
            std::size_t comma = value.find(',', start);
            const std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (item == "hal")
                hal = true;
            else if (item == "ref")
                ref = true;
            else
                return bad("expected hal,ref, hal or ref");
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        o->halDevice = hal;
        o->refDevice = ref;
    }
    return true;
}

}  // namespace

// Writes `mode` only on success. In "1024x768@60:R5G6B5" the x is at 4, the @ at 8 and the colon
// at 11, which gives "1024", "768" and "60" as the numbers and "R5G6B5" as the format.
bool ParseDesktopMode(const std::string& text, DesktopModeOption* mode)
{
    std::size_t x = text.find('x'), at = text.find('@');
    if (x == std::string::npos || at == std::string::npos || at < x)
        return false;
    std::size_t colon = text.find(':', at);
    std::uint64_t w, h, hz;
    // A refresh rate of 0 is accepted, a width or height of 0 is not.
    if (!ParseUnsigned(text.substr(0, x), 16384, &w) || !ParseUnsigned(text.substr(x + 1, at - x - 1), 16384, &h) ||
        !ParseUnsigned(text.substr(at + 1, colon == std::string::npos ? std::string::npos : colon - at - 1), 1000, &hz) ||
        w == 0 || h == 0)
        return false;
    // Without a colon the format is X8R8G8B8. A numeric format is taken as it is, without a check
    // that it is one of the named four.
    std::uint32_t format = 22;
    if (colon != std::string::npos) {
        std::string f = text.substr(colon + 1);
        std::uint64_t n;
        if (f == "X8R8G8B8")
            format = 22;
        else if (f == "R5G6B5")
            format = 23;
        else if (f == "X1R5G5B5")
            format = 24;
        else if (f == "A2R10G10B10")
            format = 35;
        else if (ParseUnsigned(f, 0xFFFFFFFFull, &n))
            format = static_cast<std::uint32_t>(n);
        else
            return false;
    }
    *mode = {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(hz), format};
    return true;
}

// Appends to `rest` without clearing it. When an option is given twice on the command line, the
// later one wins.
bool ParsePlatformOptions(const std::vector<std::string>& args, const EnvironmentLookup& environment,
                          Options* options, std::vector<std::string>* rest, std::string* error)
{
    std::vector<bool> fromCommandLine(std::size(kOptions), false);
    for (const std::string& arg : args) {
        bool taken = false;
        for (std::size_t i = 0; i < std::size(kOptions) && !taken; ++i) {
            const std::string prefix = std::string("--") + kOptions[i].name;
            // Only a flag may stand without a value. Another option without "=", such as a bare
            // "--frames", is not taken and goes to the program.
            if (arg == prefix && kOptions[i].flag) {
                if (!Apply(kOptions[i].name, "1", options, error))
                    return false;
                taken = true;
            } else if (arg.compare(0, prefix.size() + 1, prefix + "=") == 0) {
                if (!Apply(kOptions[i].name, arg.substr(prefix.size() + 1), options, error))
                    return false;
                taken = true;
            }
            if (taken)
                fromCommandLine[i] = true;
        }
        if (!taken)
            rest->push_back(arg);
    }
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        // Skipped before the variable is read, so a malformed variable does no harm when the
        // command line sets the option.
        if (fromCommandLine[i])
            continue;
        const char* value = environment ? environment(kOptions[i].variable) : nullptr;
        if (value && *value) {
            if (!Apply(kOptions[i].name, value, options, error)) {
                *error = std::string(kOptions[i].variable) + error->substr(error->find(':'));
                return false;
            }
        }
    }
    return true;
}

}  // namespace platform
