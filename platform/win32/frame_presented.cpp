// The hook the Direct3D runtime calls after every Present.
#include "host/host.h"
#include "win32/kernel/clock.h"
#include "win32/run_control.h"
#include "win32/window_manager.h"

namespace platform::host {

void FramePresented(HWND window)
{
    win32::System().emptyPolls = 0;
    win32::System().clockStepWhileWaiting = false;
    ActiveBackend().OnFramePresented(win32::CountPresentedFrame());
    clock::AdvanceFrame();
    if (win32::Window* w = win32::LookupWindow(window))
        win32::KeepFrameForCapture(*w);
    win32::CheckRunLength();
}

}  // namespace platform::host
