/*
 * Keeps the process's single host backend in a function-local static and creates it the first time
 * it is asked for. An explicit choice therefore counts only while that slot is still empty.
 * Without one, the options decide, and SDL falls back to the headless host when it cannot start.
 */
#include "host/backend.h"

#include <cstdio>
#include <cstdlib>

#include "host/options.h"

namespace platform::host {

namespace {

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

std::unique_ptr<Backend> CreateFromOptions()
{
    switch (GetOptions().backend) {
    case platform::Backend::Headless:
        return CreateHeadlessBackend();
    case platform::Backend::Sdl:
        if (auto sdl = CreateSdlBackend())
            return sdl;
        std::fprintf(stderr, "afterimage: the SDL host cannot start; using the headless host\n");
        return CreateHeadlessBackend();
    case platform::Backend::Auto:
        break;
    }
    // With neither display variable set, SDL is not even tried.
    if (DisplayReachable())
        if (auto sdl = CreateSdlBackend())
            return sdl;
    return CreateHeadlessBackend();
}

}  // namespace

Backend& ActiveBackend()
{
    std::unique_ptr<Backend>& backend = Slot();
    if (!backend)
        backend = CreateFromOptions();
    return *backend;
}

void SelectBackend(std::unique_ptr<Backend> backend)
{
    // If a backend already exists, the one passed in is destroyed on return.
    if (!Slot())
        Slot() = std::move(backend);
}

void ShutdownBackend() { Slot().reset(); }

const char* ActiveHostName() { return ActiveBackend().Name(); }

}  // namespace platform::host
