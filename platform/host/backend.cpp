/*
 * Keeps the process's one host backend and decides which kind it is. ActiveBackend makes it on
 * first use: the close signals are hooked first, then the `backend` option picks headless, SDL or
 * automatic, and an SDL start that fails ends in a headless run. SelectBackend can fill the slot
 * beforehand. ShutdownBackend empties it, after which the next ActiveBackend call makes a new one
 * from the options.
 */
#include "host/backend.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/close_signals.h"
#include "host/options.h"

namespace platform::host {

namespace {

constexpr double kHeadlessFallbackSeconds = 5.0;  // as `make run` runs without a display

std::unique_ptr<Backend>& Slot()
{
    static std::unique_ptr<Backend> backend;
    return backend;
}

bool DisplayReachable()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// A display was named but cannot be used: the run goes headless as it would without a
// display, for a bounded time with its last frame kept, rather than for ever unseen.
std::unique_ptr<Backend> HeadlessInstead()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string name = x11 && *x11 ? x11 : wayland && *wayland ? wayland : "";
    Options& o = MutableOptions();
    std::string how;
    // Limits already set are kept: with runFrames at 300, runSeconds is left alone and the message
    // names no duration.
    if (o.runFrames == 0 && o.runSeconds <= 0.0) {
        o.runSeconds = kHeadlessFallbackSeconds;
        how = " for " + std::to_string(static_cast<int>(kHeadlessFallbackSeconds)) + " seconds";
    }
    if (o.capturePath.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        o.capturePath = std::string(tmp && *tmp ? tmp : "/tmp") + "/afterimage-last-frame.png";
        how += ", the last frame goes to " + o.capturePath;
    }
    std::fprintf(stderr, "afterimage: cannot open the display%s%s%s; running headless%s\n", name.empty() ? "" : " \"",
                 name.c_str(), name.empty() ? "" : "\"", how.c_str());
    return CreateHeadlessBackend();
}

std::unique_ptr<Backend> CreateFromOptions()
{
    switch (GetOptions().backend) {
    case platform::Backend::Headless:
        return CreateHeadlessBackend();
    case platform::Backend::Sdl:
        if (auto sdl = CreateSdlBackend())
            return sdl;
        return HeadlessInstead();
    case platform::Backend::Auto:
        break;
    }
    // With no display named, automatic choice is an ordinary headless run: no message, and the
    // options stay as they are.
    if (!DisplayReachable())
        return CreateHeadlessBackend();
    if (auto sdl = CreateSdlBackend())
        return sdl;
    return HeadlessInstead();
}

}  // namespace

Backend& ActiveBackend()
{
    std::unique_ptr<Backend>& backend = Slot();
    if (!backend) {
        InstallCloseSignals();
        backend = CreateFromOptions();
    }
    return *backend;
}

void SelectBackend(std::unique_ptr<Backend> backend)
{
    // Once a backend exists, the one passed in is dropped and destroyed on return.
    if (!Slot())
        Slot() = std::move(backend);
}

void ShutdownBackend() { Slot().reset(); }

const char* ActiveHostName() { return ActiveBackend().Name(); }

}  // namespace platform::host
