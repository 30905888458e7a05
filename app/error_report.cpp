// ReportError: a fixed text per result code in a message box captioned with the title,
// and for fatal failures the close of the main window.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/process_state.h"
#include "app/render_app.h"

namespace {

// Turns a result code into a message box and carries out the chosen reaction. TextOf searches a
// fixed table and falls back to a generic sentence; ReportError copies that text into a local
// buffer, appends a sentence for the two reactions that have one, and shows the box. A
// compile-time check over the same table ensures that the buffer holds text and sentence uncut.
// The first Exit report sets errorShown in the process state, after which reports only hand the
// code back.
struct ErrorText {
    HRESULT code;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {AppError::Direct3DUnavailable,
     "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly installed on "
     "your\nsystem.  Also make sure that this program\nwas compiled with header files that match\nthe installed DirectX "
     "DLLs."},
    {AppError::NoUsableDevice, "Could not find any compatible Direct3D\ndevices."},
    {AppError::DesktopFormatUnusable,
     "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your desktop "
     "settings to a\n16- or 32-bit display mode and re-run this\nsample."},
    {AppError::NoAcceleratedDevice, "No hardware-accelerated Direct3D devices\nwere found."},
    {AppError::AcceleratorLacksFeatures,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator."},
    {AppError::AcceleratorCannotWindow,
     "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running to see "
     "a\nlist of available devices and modes."},
    {AppError::AcceleratorCannotWindowOnDesktop,
     "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
     "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes."},
    {AppError::AcceleratorLacksFeaturesOnDesktop,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator with the "
     "current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of available devices and "
     "modes."},
    {AppError::ObjectsStillReferenced,
     "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up)."},
    {AppError::RequiredMediaMissing, "Could not load required media."},
    {AppError::DeviceResetFailed, "Could not reset the Direct3D device."},
    {AppError::ReducedReferenceDevice,
     "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer only has a "
     "reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the full\nreference "
     "device.\n"},
    {static_cast<HRESULT>(0x80070002u), "Could not load required media."},
    {E_OUTOFMEMORY, "Not enough memory."},
    {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
};

constexpr char kGenericText[] = "Generic application error. Enable\ndebug output for detailed information.";
constexpr char kExitSentence[] = "\n\nThis sample will now exit.";
constexpr char kReferenceSentence[] =
    "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D feature set, "
    "but runs very slowly.";

constexpr int kMessageCapacity = 512;

const char* TextOf(HRESULT code)
{
    for (const ErrorText& entry : kErrorTexts)
        if (entry.code == code)
            return entry.text;
    // An unlisted code gets this text, so the caller never receives null.
    return kGenericText;
}

// The longest text with the longest sentence fits.
constexpr std::size_t Longest()
{
    std::size_t longest = sizeof kGenericText - 1;
    // char_traits is used because its length works in a constant expression, which strlen does not
    // promise.
    for (const ErrorText& entry : kErrorTexts)
        longest = std::max(longest, std::char_traits<char>::length(entry.text));
    return longest;
}
// The reference sentence is the longer of the two, and its sizeof counts the terminator, so the
// exit sentence fits as well.
static_assert(Longest() + sizeof kReferenceSentence <= kMessageCapacity);

}  // namespace

// Returns the code unchanged so that a caller can report and fail in one return statement.
HRESULT CRenderApp::ReportError(HRESULT code, ErrorReaction reaction)
{
    ShellProcessState& state = ShellState();
    // Leaving here also skips the close request, so a leak found while closing does not send
    // WM_CLOSE again.
    if (state.errorShown)
        return code;

    char strMsg[kMessageCapacity];
    std::strncpy(strMsg, TextOf(code), kMessageCapacity - 1);
    // strncpy adds no terminator when the text fills the count.
    strMsg[kMessageCapacity - 1] = '\0';

    switch (reaction) {
    case ErrorReaction::Exit:
        std::strncat(strMsg, kExitSentence, kMessageCapacity - 1 - std::strlen(strMsg));
        // Set before the box opens: MessageBoxA runs its own message loop, so the window can
        // receive messages meanwhile, and a failure there must not open another box.
        state.errorShown = true;
        MessageBoxA(nullptr, strMsg, title, MB_ICONERROR);
        // Create can fail before the window exists; then the box is all that happens. SendMessageA
        // returns only after the close handler has run.
        if (mainWindow)
            SendMessageA(mainWindow, WM_CLOSE, 0, 0);
        break;
    case ErrorReaction::WarnSwitchToReference:
        std::strncat(strMsg, kReferenceSentence, kMessageCapacity - 1 - std::strlen(strMsg));
        MessageBoxA(nullptr, strMsg, title, MB_ICONWARNING);
        break;
    case ErrorReaction::Warn:
    default:
        MessageBoxA(nullptr, strMsg, title, MB_ICONWARNING);
        break;
    }
    return code;
}
