// Present on the device: the frame goes from the back buffer to a native window over the
// client area without passing through the CPU. Whatever this path cannot honour (no native
// window, the device cursor over a full-screen frame, a capture file to write) takes the
// runtime's own path, which reads the frame back.
#include "d3d9/window_present.h"

#include <algorithm>

#include "d3d9/device.h"
#include "d3d9/host_link.h"
#include "d3d9/resources.h"
#include "host/options.h"

namespace d3d9 {

NativeWindows::~NativeWindows()
{
    if (windows_.empty()) return;
    host_link::UnwatchNativeWindows(this);
    for (HWND w : windows_) host_link::HideNativeOverlay(w);
}

void NativeWindows::Used(HWND window)
{
    if (std::find(windows_.begin(), windows_.end(), window) != windows_.end()) return;
    if (windows_.empty()) host_link::WatchNativeWindows(this, &NativeWindows::Gone);
    windows_.push_back(window);
}

void NativeWindows::NotUsed(HWND window)
{
    auto it = std::find(windows_.begin(), windows_.end(), window);
    if (it == windows_.end()) return;
    windows_.erase(it);
    host_link::HideNativeOverlay(window);
    if (windows_.empty()) host_link::UnwatchNativeWindows(this);
}

void NativeWindows::Gone(void* user, std::uint64_t nativeWindow)
{
    auto* self = static_cast<NativeWindows*>(user);
    if (*self->backend_) (*self->backend_)->ForgetWindow(nativeWindow);
}

bool Device::PresentOnDevice(HWND window, const RECT& source, const RECT* dest, UINT intervals)
{
    const bool cursor = FullScreen() && cursorVisible_ && !cursorPixels_.empty();
    if (cursor || !platform::GetOptions().capturePath.empty() || backBuffer_->view().samples > 1) return false;
    if (!backend_->PresentsInto(host_link::NativeDisplay(window))) return false;
    host_link::NativeTarget target;
    if (!host_link::ShowNativeOverlay(window, dest, &target)) return false;
    if (target.width > 0) {
        WindowPresent p;
        p.display = target.display;
        p.window = target.window;
        p.visual = target.visual;
        p.width = target.width;
        p.height = target.height;
        p.source = {std::int32_t(source.left), std::int32_t(source.top), std::int32_t(source.right),
                    std::int32_t(source.bottom)};
        p.dest = {std::int32_t(target.dest.left), std::int32_t(target.dest.top), std::int32_t(target.dest.right),
                  std::int32_t(target.dest.bottom)};
        p.interval = platform::GetOptions().immediateVBlank ? 0 : intervals;
        if (!backend_->PresentToWindow(backBuffer_->backing(), p)) {
            nativeWindows_.NotUsed(window);
            host_link::HideNativeOverlay(window);
            return false;
        }
        nativeWindows_.Used(window);
        if (!p.paced) WaitForVBlanks(intervals);
    }
    host_link::FramePresented(window);
    return true;
}

}  // namespace d3d9
