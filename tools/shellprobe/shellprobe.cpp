// shellprobe: the shell's own test program. A CRenderApp subclass that clears the back
// buffer to a colour that changes with the scene time and draws nothing else, with the
// program's icon, menu and accelerators. It writes one line to standard output for each
// device event, so that tests can follow what the shell did:
//   device <device line>                     a device was created (OnCreateDeviceObjects)
//   reset <w>x<h> windowed|fullscreen menu|nomenu   its objects were reset (OnResetDeviceObjects)
//   lost | destroy | shutdown                the other hooks
//   size minimized|maximized|restored active|paused   a WM_SIZE, after the shell handled it
//                                            (only with the word "sizes" on the command line)
// Keys of its own, as the title-bar buttons would act: N minimizes the window (and restores
// it half a second later), M maximizes it, R restores it.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/entry.h"

namespace {

// One line per event, flushed at once: a test reads the output while the probe runs.
__attribute__((format(printf, 1, 2))) void Say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

constexpr UINT_PTR kRestoreTimer = 1;

class CShellProbe : public CRenderApp {
public:
    explicit CShellProbe(bool reportSizes) : reportSizes(reportSizes)
    {
        title = "shellprobe";
        width = 320;
        height = 240;
        enumerator.needsDepthBuffer = true;
    }

    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_KEYDOWN && (wParam == 'N' || wParam == 'M' || wParam == 'R')) {
            if (wParam == 'N') {
                ShowWindow(window, SW_MINIMIZE);
                SetTimer(window, kRestoreTimer, 500, nullptr);
            } else {
                ShowWindow(window, wParam == 'M' ? SW_MAXIMIZE : SW_RESTORE);
            }
            return 0;
        }
        if (message == WM_TIMER && wParam == kRestoreTimer) {
            KillTimer(window, kRestoreTimer);
            ShowWindow(window, SW_RESTORE);
            return 0;
        }
        LRESULT result = CRenderApp::HandleMessage(window, message, wParam, lParam);
        if (reportSizes && message == WM_SIZE && wParam <= SIZE_MAXIMIZED)
            Say("size %s %s", wParam == SIZE_MINIMIZED ? "minimized" : wParam == SIZE_MAXIMIZED ? "maximized" : "restored",
                active ? "active" : "paused");
        return result;
    }

protected:
    const bool reportSizes;

    HRESULT OnCreateDeviceObjects() override
    {
        Say("device %s", deviceLine);
        return S_OK;
    }

    HRESULT OnResetDeviceObjects() override
    {
        Say("reset %ux%u %s %s", backBufferDesc.Width, backBufferDesc.Height, windowed ? "windowed" : "fullscreen",
            GetMenu(mainWindow) ? "menu" : "nomenu");
        return S_OK;
    }

    HRESULT OnRender() override
    {
        // A slow cycle through the hues, one turn in six seconds.
        auto channel = [this](float phase) {
            return static_cast<int>(127.5f + 127.5f * std::sin(appTime * 1.0471976f + phase));
        };
        D3DCOLOR colour = D3DCOLOR_XRGB(channel(0.0f), channel(2.0943951f), channel(4.1887902f));
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
        return S_OK;
    }

    HRESULT OnLostDeviceObjects() override
    {
        Say("lost");
        return S_OK;
    }

    HRESULT OnDestroyDeviceObjects() override
    {
        Say("destroy");
        return S_OK;
    }

    HRESULT OnShutdown() override
    {
        Say("shutdown");
        return S_OK;
    }

};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int)
{
    CShellProbe app(commandLine && std::strstr(commandLine, "sizes"));
    return RunRenderApp(app, instance);
}
