// The window side of the shell: the base message handler, the window style and menu for
// each mode, back-buffer rebuilds on size changes, the windowed/full-screen switch, the
// settings dialog's rebuild and the orderly close.
#include "app/render_app.h"
#include "device/settings_dialog.h"

namespace {

// SetWindowLongA replaces the whole style word, so WS_VISIBLE has to be in it or the window's
// visible bit would be cleared.
constexpr DWORD kFullScreenStyle = WS_POPUP | WS_SYSMENU | WS_VISIBLE;

LONG WidthOf(const RECT& r) { return r.right - r.left; }
LONG HeightOf(const RECT& r) { return r.bottom - r.top; }

// Every failure to rebuild the device says so, except running out of video memory.
HRESULT RebuildFailure(HRESULT code)
{
    // D3DERR_OUTOFVIDEOMEMORY passes through unchanged; D3DERR_INVALIDCALL, for one, comes out as
    // DeviceResetFailed.
    return code == D3DERR_OUTOFVIDEOMEMORY ? code : AppError::DeviceResetFailed;
}

}  // namespace

// Cases that end in break still reach DefWindowProcA; cases that return have answered the message
// themselves. The menu commands and WM_CLOSE work synchronously, so the device may be rebuilt or
// gone by the time a call comes back.
LRESULT CRenderApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        // While paused the loop draws nothing: repaint from the scene.
        if (device && !active && windowed && deviceObjectsCreated && deviceObjectsReset) {
            OnRender();
            device->Present(nullptr, nullptr, nullptr, nullptr);
        }
        // DefWindowProcA validates the update region. Returning here instead would leave it
        // invalid, and WM_PAINT would keep coming.
        break;

    case WM_GETMINMAXINFO:
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {100, 100};
        break;

    case WM_ENTERSIZEMOVE:
        Pause(true);
        break;

    case WM_EXITSIZEMOVE:
        // Size messages during the drag rebuild nothing unless the window was maximized or
        // minimized, so a drag normally costs one rebuild, here. After a plain move
        // ApplyClientSizeChange finds the same client size and leaves the device alone.
        Pause(false);
        ApplyClientSizeChange();
        break;

    case WM_ENTERMENULOOP:
        Pause(true);
        break;

    case WM_EXITMENULOOP:
        Pause(false);
        break;

    case WM_SIZE:
        // AdjustWindowForMode puts this style back on the return from full-screen operation, so it
        // is recorded in windowed mode only. WM_SIZE can also arrive while the window is still
        // being created, before mainWindow is set.
        if (windowed && mainWindow)
            windowedStyle = static_cast<DWORD>(GetWindowLongA(mainWindow, GWL_STYLE));
        if (wParam == SIZE_MINIMIZED) {
            if (confineCursorInFullScreen && !windowed)
                ClipCursor(nullptr);
            Pause(true);
            minimized = true;
            maximized = false;
        } else if (wParam == SIZE_MAXIMIZED) {
            // A window that was maximized before it was minimized comes back with SIZE_MAXIMIZED,
            // not SIZE_RESTORED, so the pause made on minimizing must be lifted here too.
            if (minimized)
                Pause(false);
            minimized = false;
            maximized = true;
            ApplyClientSizeChange();
        } else if (wParam == SIZE_RESTORED) {
            // A restore during a drag of the frame is handled at WM_EXITSIZEMOVE.
            if (maximized) {
                maximized = false;
                ApplyClientSizeChange();
            } else if (minimized) {
                Pause(false);
                minimized = false;
                ApplyClientSizeChange();
            }
        }
        break;

    case WM_MOUSEMOVE:
        if (active && device) {
            POINT ptCursor{};
            GetCursorPos(&ptCursor);
            // SetCursorPosition expects desktop coordinates in windowed mode and back-buffer
            // coordinates in full-screen mode, so only the latter are converted.
            if (!windowed)
                ScreenToClient(mainWindow, &ptCursor);
            device->SetCursorPosition(ptCursor.x, ptCursor.y, 0);
        }
        break;

    case WM_SETCURSOR:
        if (active && !windowed) {
            // The Windows cursor is hidden, and returning TRUE keeps DefWindowProcA from setting
            // the class cursor again.
            SetCursor(nullptr);
            if (deviceCursorInFullScreen && device)
                device->ShowCursor(TRUE);
            return TRUE;
        }
        break;

    case WM_NCHITTEST:
        // With every point reported as client area, the mouse can't start a move, a resize or a
        // caption action.
        if (!windowed)
            return HTCLIENT;
        break;

    case WM_POWERBROADCAST:
        if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND)
            return TRUE;
        break;

    case WM_SYSCOMMAND:
        // Full-screen operation has no frame to move or size and no menu to open.
        if (!windowed && (wParam == SC_MOVE || wParam == SC_SIZE || wParam == SC_MAXIMIZE || wParam == SC_KEYMENU ||
                          wParam == SC_MONITORPOWER))
            return TRUE;
        break;

    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case CommandConfigureDisplay:
            Pause(true);
            ChooseDeviceByDialog();
            Pause(false);
            return 0;
        case CommandToggleFullScreen:
            Pause(true);
            if (FAILED(ToggleWindowMode()))
                ReportError(AppError::DeviceResetFailed, ErrorReaction::Exit);
            Pause(false);
            return 0;
        case CommandExit:
            // Sent rather than posted, so the close runs through WM_CLOSE and CloseSequence before
            // this returns, the same path as the window's close box.
            SendMessageA(window, WM_CLOSE, 0, 0);
            return 0;
        default:
            break;
        }
        break;

    case WM_CLOSE:
        // DefWindowProcA would answer WM_CLOSE by destroying the window, which CloseSequence has
        // already done.
        CloseSequence(window);
        return 0;

    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void CRenderApp::CloseSequence(HWND window)
{
    // The device goes first, while the window and the Direct3D object it was made from still
    // exist.
    TearDownDevice();
    // A leak reported by the teardown has already closed the window from inside it.
    if (!IsWindow(window))
        return;
    if (direct3d) {
        direct3d->Release();
        // A null direct3d also tells ToggleWindowMode and ChooseDeviceByDialog that a close ran
        // inside their teardown.
        direct3d = nullptr;
    }
    OnShutdown();
    if (HMENU menu = GetMenu(window))
        DestroyMenu(menu);
    // A close from full-screen operation holds the menu here, not on the window.
    if (savedMenu) {
        // DestroyWindow frees only a menu that is attached to the window, so a detached one has to
        // be destroyed by hand.
        DestroyMenu(savedMenu);
        savedMenu = nullptr;
    }
    DestroyWindow(window);
    PostQuitMessage(0);
    mainWindow = nullptr;
}

// Swaps the style and moves the menu between the window and savedMenu; size and position are left
// to the caller. A non-null savedMenu means the menu is detached. Testing it before GetMenu keeps
// a second full-screen call from overwriting the saved handle with null.
HRESULT CRenderApp::AdjustWindowForMode()
{
    if (windowed) {
        SetWindowLongA(mainWindow, GWL_STYLE, static_cast<LONG>(windowedStyle));
        if (savedMenu) {
            SetMenu(mainWindow, savedMenu);
            savedMenu = nullptr;
        }
    } else {
        SetWindowLongA(mainWindow, GWL_STYLE, static_cast<LONG>(kFullScreenStyle));
        if (!savedMenu) {
            savedMenu = GetMenu(mainWindow);
            SetMenu(mainWindow, nullptr);
        }
    }
    return S_OK;
}

HRESULT CRenderApp::ApplyClientSizeChange()
{
    RECT rcClientOld = clientRect;
    // While suspended, clientRect keeps its old value, so the first call afterwards still sees the
    // difference.
    if (sizeChangeSuspended || !mainWindow)
        return S_OK;
    // Read before the size test, so a plain move also refreshes windowedRect.
    GetWindowRect(mainWindow, &windowedRect);
    GetClientRect(mainWindow, &clientRect);
    if (WidthOf(clientRect) == WidthOf(rcClientOld) && HeightOf(clientRect) == HeightOf(rcClientOld))
        return S_OK;

    Pause(true);
    presentParams.BackBufferWidth = static_cast<UINT>(WidthOf(clientRect));
    presentParams.BackBufferHeight = static_cast<UINT>(HeightOf(clientRect));
    HRESULT hr = S_OK;
    if (device) {
        hr = ResetDevice();
        if (FAILED(hr))
            hr = ReportError(RebuildFailure(hr), ErrorReaction::Exit);
    }
    Pause(false);
    return hr;
}

// Puts the window's frame and menu back before the error is reported, but only when the failed
// switch was heading for full screen. The device isn't rebuilt here, and the result is whatever
// ReportError returns.
HRESULT CRenderApp::SwitchBackToWindowedAfterFailure(HRESULT code, bool towardsFullScreen)
{
    if (towardsFullScreen) {
        windowed = true;
        settings.windowed = true;
        AdjustWindowForMode();
        PlaceWindowAtWindowedRect();
    }
    return ReportError(code, ErrorReaction::Exit);
}

HRESULT CRenderApp::ToggleWindowMode()
{
    // Without a choice for the other mode there is nothing to switch to.
    const ModeChoice& target = windowed ? settings.fullScreenChoice : settings.windowedChoice;
    if (!target.combo)
        return S_OK;

    // Both values are read before the mode flips; the same calls afterwards answer for the new
    // mode, and the comparison decides between reset and rebuild.
    UINT oldOrdinal = settings.CurrentAdapterOrdinal();
    D3DDEVTYPE oldType = settings.CurrentDeviceType();
    Pause(true);
    // Changing the style and menu can send WM_SIZE. Without this flag, ApplyClientSizeChange could
    // reset the device in the middle of the switch.
    sizeChangeSuspended = true;

    windowed = !windowed;
    settings.windowed = windowed;
    AdjustWindowForMode();

    HRESULT hr = S_OK;
    // A device is tied to its adapter and type at creation. If both stay the same, a reset with
    // new present parameters is enough; otherwise it must be torn down and created again.
    if (settings.CurrentAdapterOrdinal() == oldOrdinal && settings.CurrentDeviceType() == oldType) {
        FillPresentParameters();
        hr = ResetDevice();
    } else {
        TearDownDevice();
        // A leak reported by the teardown has closed the program: nothing is left to use.
        if (!direct3d)
            return AppError::ObjectsStillReferenced;
        hr = BringUpDevice();
    }

    if (FAILED(hr)) {
        // The failed rebuild may already have closed the program, leaving no window to restore or
        // report on.
        if (!direct3d || !mainWindow)
            return hr;
        sizeChangeSuspended = false;
        // The pause stays: the program is closing.
        return SwitchBackToWindowedAfterFailure(RebuildFailure(hr), !windowed);
    }
    sizeChangeSuspended = false;
    if (windowed)
        PlaceWindowAtWindowedRect();
    Pause(false);
    return S_OK;
}

HRESULT CRenderApp::ChooseDeviceByDialog()
{
    // The dialog is shown from windowed mode, so full-screen operation is left first. Cancelling
    // the dialog doesn't return to full screen.
    if (!windowed && FAILED(ToggleWindowMode())) {
        ReportError(AppError::DeviceResetFailed, ErrorReaction::Exit);
        return E_FAIL;
    }

    CSettingsDialog settingsDialog(&enumerator, settings);
    if (settingsDialog.ShowModal(mainWindow) != IDOK)
        return S_OK;
    // Settings are taken over only after IDOK, and windowed must follow at once because it
    // duplicates settings.windowed.
    settingsDialog.CopySettingsOut(settings);
    windowed = settings.windowed;
    bool towardsFullScreen = !settings.windowed;

    // Unlike ToggleWindowMode, this path has no reset shortcut: the device is rebuilt even when
    // the same choice is confirmed.
    TearDownDevice();
    if (!direct3d)
        return AppError::ObjectsStillReferenced;
    HRESULT hr = BringUpDevice();
    if (FAILED(hr)) {
        if (!direct3d || !mainWindow)
            return hr;
        return SwitchBackToWindowedAfterFailure(RebuildFailure(hr), towardsFullScreen);
    }

    StepOnceIfTimeStopped();
    return S_OK;
}
