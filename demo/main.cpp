// The program's entry routine: one CDemoApp on the shell. When a run that rendered long
// enough to measure its frame rate is over, it prints the overlay's three lines as they
// were last drawn, top to bottom, so that a run without a window shows what it said.
#include <cstdio>

#include "app/entry.h"
#include "demo/demo_app.h"
#include "windows.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    CDemoApp app;
    const int code = RunRenderApp(app, instance);
    if (app.frameRateLine[0] != '\0') {
        std::printf("%s\n%s\n%s\n", app.frameRateLine, app.deviceLine, kOverlayHintLine);
        std::fflush(stdout);
    }
    return code;
}
