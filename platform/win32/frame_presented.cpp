// The hook the Direct3D runtime calls after every Present.
#include "host/host.h"
#include "win32/kernel/clock.h"
#include "win32/run_control.h"

namespace platform::host {

void FramePresented(HWND window)
{
    ActiveBackend().OnFramePresented(win32::CountPresentedFrame());
    clock::AdvanceFrame();
    if (win32::Window* w = win32::FindWindow(window))
        win32::KeepFrameForCapture(*w);
    win32::CheckRunLength();
}

}  // namespace platform::host
