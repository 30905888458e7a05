// The platform's own options: read by platform_main from the command line and the
// environment before WinMain runs, and read by the platform's subsystems. The program's
// own code never sees them.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class Backend { Auto, Sdl, Headless };

// How the rasterizer runs shader programs: compiled to machine code once a worker has
// compiled them (the interpreter until then), always interpreted (the reference mode), or
// compiled before the first draw that needs them.
enum class RasterTier { Auto, Interpreter, Compiled };

struct DesktopModeOption {
    std::uint32_t width = 1024;
    std::uint32_t height = 768;
    std::uint32_t refreshRate = 60;
    std::uint32_t format = 22;  // D3DFMT_X8R8G8B8
};

struct Options {
    Backend backend = Backend::Auto;  // Auto: SDL when a display is reachable, else headless
    std::uint64_t runFrames = 0;      // close the main window after this many presented frames (0: no limit)
    double runSeconds = 0.0;          // close the main window after this long (0: no limit)
    std::string capturePath;          // write the last presented frame here as PNG (empty: no capture)
    std::string inputScript;          // headless input script file (empty: none)
    DesktopModeOption desktop;        // the headless virtual display's desktop mode
    double fixedStepSeconds = 0.0;    // > 0: the clock advances by this step per presented frame only
    bool immediateVBlank = false;     // the simulated raster always reports the vertical blank
    unsigned rasterThreads = 0;       // worker threads of the rasterizer (0: one per core)
    RasterTier rasterTier = RasterTier::Auto;
    std::string registryFile;         // the read-only registry's text file (empty: the default location)
    bool halDevice = true;            // D3DDEVTYPE_HAL may be offered (where a GPU context can be made)
    bool refDevice = true;            // D3DDEVTYPE_REF is offered
};

// The process-wide options; defaults until platform_main (or a test) sets them.
Options& MutableOptions();
inline const Options& GetOptions() { return MutableOptions(); }

}  // namespace platform
