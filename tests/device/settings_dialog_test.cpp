// CSettingsDialog driven through its message queue on the headless host, over an
// enumeration of virtual adapters. A script of steps runs inside the modal loop: each
// step waits until the dialog's posted notices have all been handled, then looks at the
// boxes or acts as the user would.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "d3d9/test_control.h"
#include "device/display_names.h"
#include "device/initial_choice.h"
#include "device/settings_dialog.h"
#include "ui/dialog.h"
#include "windows.h"

namespace {

using Step = std::function<void(HWND dialog)>;

// It lies in the WM_APP range, outside WM_COMMAND and the key messages, so the script's own step
// messages never count as waiting work in Busy.
constexpr UINT kRunStep = WM_APP + 1;

// Runs the steps one by one from a window of its own, each once no command or key
// message is waiting any more, then ends the dialog with `endWith`.
class DialogScript {
public:
    // The window procedure is a plain callback with no object to call, so it finds the running
    // script here. One pointer means one script at a time; while it is null, a step message falls
    // through to DefWindowProcA.
    static DialogScript* current;

    // `atStart` runs right after WM_INITDIALOG, before the modal loop has handled anything.
    DialogScript(std::vector<Step> steps, int endWith, Step atStart = nullptr)
        : steps_(std::move(steps)), endWith_(endWith)
    {
        // A window class name can be registered once per process, while a script is built for each
        // dialog. The static result registers it on the first use and is checked again by every
        // later script.
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "Dialog script";
            return RegisterClassA(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        // The runner is a hidden top-level window, not part of the dialog. Its messages are pulled
        // from the same thread queue by the dialog's modal loop, which is how steps run while
        // ShowModal blocks.
        runner_ = CreateWindowExA(0, "Dialog script", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        current = this;
        // The hook must be in place before ShowModal, so a script is built ahead of that call. It
        // captures `this`, hence its removal in the destructor, and copies `atStart`, since the
        // parameter is gone when the dialog opens.
        platform::ui::SetDialogStartHook([this, atStart](HWND dialog) {
            dialog_ = dialog;
            if (atStart)
                atStart(dialog);
            // Posted messages are taken in order, so the first step queues up behind the notices
            // the dialog posted to itself during initialisation.
            PostMessageA(runner_, kRunStep, 0, 0);
        });
    }
    ~DialogScript()
    {
        // The hook and `current` are cleared before the window goes, so neither a later dialog nor
        // a message arriving during DestroyWindow can reach a script that is being destroyed.
        platform::ui::SetDialogStartHook(nullptr);
        current = nullptr;
        DestroyWindow(runner_);
    }
    // False when the dialog closed with steps left, or when the queue never became quiet. It says
    // nothing of how the dialog ended; the answer of ShowModal tells that.
    bool Finished() const { return next_ == steps_.size() && !gaveUp_; }

private:
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        if (m == kRunStep && current) {
            current->Advance();
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
    // Peeks without removing, so the messages stay for the modal loop. The null window covers all
    // windows of the thread. Paint, timer and other messages are not looked for and do not hold up
    // a step.
    static bool Busy()
    {
        MSG msg;
        return PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) ||
               PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE);
    }
    void Advance()
    {
        // Posting again puts this message behind the waiting notices, which are then handled
        // first. A handler may post further notices, so several rounds can pass. `waits_` grows
        // only while busy; the 100000th busy round falls through and gives up.
        if (Busy() && ++waits_ < 100000) {
            PostMessageA(runner_, kRunStep, 0, 0);
            return;
        }
        // After giving up, the remaining steps are skipped but the dialog is still ended below, so
        // notices that feed each other make Finished false instead of hanging the test.
        if (waits_ >= 100000)
            gaveUp_ = true;
        // Starting again from 0 makes the limit apply to each step, not to the whole script.
        waits_ = 0;
        if (next_ < steps_.size() && !gaveUp_) {
            // The index moves on before the step's body runs, so a last step that makes the dialog
            // close still counts as done.
            steps_[next_++](dialog_);
            // Posted after the last step too: its consequences must settle before the next call to
            // Advance finds no step left and ends the dialog.
            PostMessageA(runner_, kRunStep, 0, 0);
            return;
        }
        // Ends the dialog as a button press would, with the button's id in the low word and
        // BN_CLICKED in the high word, so the dialog's own command handling decides the answer.
        PostMessageA(dialog_, WM_COMMAND, MAKEWPARAM(endWith_, BN_CLICKED), 0);
    }

    std::vector<Step> steps_;
    int endWith_;
    // Index of the next step to run; it equals the number of steps once all have run.
    std::size_t next_ = 0;
    int waits_ = 0;
    bool gaveUp_ = false;
    HWND runner_ = nullptr;
    // Null until the start hook delivers the handle; the first step message is posted after that.
    HWND dialog_ = nullptr;
};
DialogScript* DialogScript::current = nullptr;

// Reads the list through combo box messages, in the order shown. A count of 0, or CB_ERR (-1),
// skips the loop and gives an empty vector.
std::vector<std::string> Items(HWND dialog, int id)
{
    std::vector<std::string> items;
    const LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // CB_GETLBTEXT is given no buffer size, so item texts must stay below 256 characters
        // including the terminator.
        char text[256] = {};
        SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.emplace_back(text);
    }
    return items;
}

std::string Selection(HWND dialog, int id)
{
    const LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    // CB_ERR is negative and means that nothing is selected, which also happens when the box is
    // empty. The text returned then differs from the dialog's own entry "(not used)".
    if (index < 0)
        return "(none)";
    char text[256] = {};
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// A selection by the user: the box changes and notifies its dialog.
void Choose(HWND dialog, int id, const std::string& text)
{
    const std::vector<std::string> items = Items(dialog, id);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text) {
            // CB_SETCURSEL changes the selection without notifying the parent, so the notice a
            // user's choice would cause has to be sent separately.
            SendDlgItemMessageA(dialog, id, CB_SETCURSEL, i, 0);
            // Sent, not posted: the dialog's handler has run when Choose returns. Notices that the
            // handler posts are still waiting then, so tests look at dependent boxes in the next
            // step.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
            return;
        }
    }
    // A non-fatal failure: the script goes on and still ends the dialog, so a missing item fails
    // the test without leaving ShowModal waiting.
    ADD_FAILURE() << "box " << id << " has no item " << text;
}

// BM_CLICK makes the button act as if pressed and notify its parent, so unlike Choose this needs
// no separate notice.
void Click(HWND dialog, int id) { SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Multisample answers of the virtual HAL device: NONE with 1 level, 2 samples with a
// quality count of 0, 4 samples with 4 levels; D24S8 cannot be multisampled 4 times.
HRESULT MultisampleChecks(const d3d9::test::Check& check, HRESULT reference, DWORD* levels)
{
    // Every other kind of check keeps the answer worked out for the reference device.
    if (check.kind != d3d9::test::Check::MultiSampleType)
        return reference;
    switch (check.multiSampleType) {
    case D3DMULTISAMPLE_NONE: *levels = 1; return D3D_OK;
    // The type is accepted but has no quality levels, so the dialog offers it with an empty
    // quality box.
    case D3DMULTISAMPLE_2_SAMPLES: *levels = 0; return D3D_OK;
    case D3DMULTISAMPLE_4_SAMPLES:
        *levels = 4;
        // The level count is filled in for the refused format as well; the returned code alone
        // decides. Thus 4 samples work with D16 and not with D24S8.
        return check.format == D3DFMT_D24S8 ? D3DERR_NOTAVAILABLE : D3D_OK;
    default: return D3DERR_NOTAVAILABLE;
    }
}

// Starts from the reference capabilities and adds hardware transform and lighting, while the
// present intervals are replaced outright by two. A test may pass its own hook to refuse more,
// usually handing the rest on to MultisampleChecks.
d3d9::test::VirtualDevice Hal(d3d9::test::CheckHook hook = MultisampleChecks)
{
    D3DCAPS9 caps = d3d9::test::ReferenceCaps();
    caps.DevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    return d3d9::test::VirtualDevice::Hal(caps, std::move(hook));
}

d3d9::test::VirtualAdapter AdapterA()
{
    d3d9::test::VirtualAdapter a;
    a.description = "Adapter A";
    a.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    // The order matters to the tests: 800 by 600 comes at 85, 60 and 75 Hz, so a sorted rate list
    // proves sorting, and repeated sizes prove that each is listed once. R5G6B5 has no 1024 by
    // 768.
    a.modes = {{640, 480, 75, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 85, D3DFMT_X8R8G8B8},
               {800, 600, 60, D3DFMT_X8R8G8B8}, {800, 600, 75, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8},
               {640, 480, 60, D3DFMT_R5G6B5},   {800, 600, 60, D3DFMT_R5G6B5}};
    a.devices = {Hal(), d3d9::test::VirtualDevice::Reference()};
    return a;
}

// Tests call Enumerate first, which fills `enumerator` and `settings`, then usually Run, which
// shows a dialog on them and fills `result`. Tests that need the dialog object itself, or a hook
// at its start, build the dialog and script directly.
class SettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = DefWindowProcA;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "Settings dialog owner";
            return RegisterClassA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        owner = CreateWindowExA(0, "Settings dialog owner", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 520, 560,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override
    {
        // Null when Enumerate was never reached or when the test has released the object itself.
        if (d3d)
            d3d->Release();
        DestroyWindow(owner);
    }

    // Enumerates the adapters and makes the initial choice.
    void Enumerate(std::vector<d3d9::test::VirtualAdapter> adapters, bool needsDepthBuffer = true,
                   bool preferFullScreen = false)
    {
        d3d9::test::SetAdapters(std::move(adapters));
        // Overwrites the pointer, so a test that enumerates twice must release the first object
        // before the second call.
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        // A failed ASSERT returns from this helper alone, which is also why it returns void. Run
        // has a result to return and therefore uses EXPECT.
        ASSERT_NE(d3d, nullptr);
        enumerator.SetDirect3D(d3d);
        enumerator.needsDepthBuffer = needsDepthBuffer;
        ASSERT_EQ(enumerator.Enumerate(), S_OK);
        ASSERT_EQ(PickInitialSettings(d3d, enumerator, settings, preferFullScreen), S_OK);
    }

    // Shows the dialog on `settings`, runs the steps and ends it with `endWith`; returns
    // what ShowModal returned and leaves the dialog's settings in `result`.
    int Run(std::vector<Step> steps, int endWith = IDOK)
    {
        CSettingsDialog dialog(&enumerator, settings);
        // Built after the dialog and before ShowModal: the start hook is set in time, and on
        // return the script is destroyed before the dialog.
        DialogScript script(std::move(steps), endWith);
        const int answer = dialog.ShowModal(owner);
        EXPECT_TRUE(script.Finished()) << "the dialog ended before the script or never settled";
        // Done whatever the answer was, so after IDCANCEL `result` still holds the dialog's own
        // edited copy.
        dialog.CopySettingsOut(result);
        return answer;
    }

    // Declared first and therefore destroyed last, after the enumerator and both settings.
    d3d9::test::ScopedTestControl control;
    HWND owner = nullptr;
    IDirect3D9* d3d = nullptr;
    CDeviceEnumerator enumerator;
    DeviceSettings settings;
    DeviceSettings result;
};

bool SameChoice(const ModeChoice& a, const ModeChoice& b)
{
    // Adapter, device and combination are compared by address, so this suits choices taken from
    // one enumeration. The display mode consists of four 32-bit fields without padding, so
    // comparing its bytes equals comparing the fields.
    return a.adapter == b.adapter && a.device == b.device && a.combo == b.combo &&
           std::memcmp(&a.displayMode, &b.displayMode, sizeof(a.displayMode)) == 0 &&
           a.depthStencilFormat == b.depthStencilFormat && a.multisampleType == b.multisampleType &&
           a.multisampleQuality == b.multisampleQuality && a.vertexProcessing == b.vertexProcessing &&
           a.presentInterval == b.presentInterval;
}

bool SameSettings(const DeviceSettings& a, const DeviceSettings& b)
{
    // Both halves count, including the one for the mode that is not active, so a change there is
    // noticed too.
    return a.windowed == b.windowed && SameChoice(a.windowedChoice, b.windowedChoice) &&
           SameChoice(a.fullScreenChoice, b.fullScreenChoice);
}

TEST_F(SettingsDialogTest, TheStartCascadeShowsTheCurrentSettingsAndChangesNothing)
{
    Enumerate({AdapterA()});
    ASSERT_TRUE(settings.windowed);
    // By the time this step runs, each box has been filled by the notice of the one before it. The
    // handlers store selections as they go, so a box falling back to its first item would show up
    // in the final comparison.
    EXPECT_EQ(Run({[&](HWND d) {
                  EXPECT_EQ(Items(d, IDC_ADAPTER_COMBO), std::vector<std::string>{"Adapter A"});
                  EXPECT_EQ(Selection(d, IDC_ADAPTER_COMBO), "Adapter A");
                  EXPECT_EQ(Items(d, IDC_DEVICE_COMBO),
                            (std::vector<std::string>{"D3DDEVTYPE_HAL", "D3DDEVTYPE_REF"}));
                  EXPECT_EQ(Selection(d, IDC_DEVICE_COMBO), "D3DDEVTYPE_HAL");
                  EXPECT_TRUE(Checked(d, IDC_WINDOW));
                  EXPECT_FALSE(Checked(d, IDC_FULLSCREEN));
                  EXPECT_TRUE(Enabled(d, IDC_WINDOW));
                  EXPECT_TRUE(Enabled(d, IDC_FULLSCREEN));
                  // The selected format is the second item of the list, so a box that merely took
                  // its first item would fail here.
                  EXPECT_EQ(Selection(d, IDC_BACKBUFFERFORMAT_COMBO), "D3DFMT_X8R8G8B8");
                  EXPECT_EQ(Items(d, IDC_BACKBUFFERFORMAT_COMBO),
                            (std::vector<std::string>{"D3DFMT_A8R8G8B8", "D3DFMT_X8R8G8B8"}));
                  EXPECT_EQ(Selection(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO),
                            FormatName(settings.CurrentDepthStencilFormat(), true));
                  EXPECT_TRUE(Enabled(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO));
                  EXPECT_EQ(Selection(d, IDC_MULTISAMPLE_COMBO), "D3DMULTISAMPLE_NONE");
                  // The list runs from 0 to the level count minus 1; NONE has 1 level, which
                  // leaves just "0".
                  EXPECT_EQ(Items(d, IDC_MULTISAMPLE_QUALITY_COMBO), std::vector<std::string>{"0"});
                  EXPECT_EQ(Selection(d, IDC_VERTEXPROCESSING_COMBO),
                            VertexProcessingName(settings.CurrentVertexProcessing()));
                  EXPECT_EQ(Items(d, IDC_VERTEXPROCESSING_COMBO),
                            (std::vector<std::string>{"PURE_HARDWARE_VP", "HARDWARE_VP", "SOFTWARE_VP"}));
                  EXPECT_EQ(Selection(d, IDC_PRESENTINTERVAL_COMBO),
                            PresentIntervalName(settings.CurrentPresentInterval()));
              }}),
              IDOK);
    EXPECT_TRUE(SameSettings(result, settings));
}

TEST_F(SettingsDialogTest, SelectionsMadeByTheDialogRunTheirHandlersLaterFromTheQueue)
{
    Enumerate({AdapterA()});
    CSettingsDialog dialog(&enumerator, settings);
    bool initialised = false;
    // The last argument runs in the start hook, before the queue is read, and sees the half-filled
    // dialog. The step runs after the cascade and sees both devices.
    DialogScript script({[&](HWND d) { EXPECT_EQ(Items(d, IDC_DEVICE_COMBO).size(), 2u); }}, IDOK, [&](HWND d) {
        // The adapter is selected, but its notice is still waiting in the queue.
        initialised = true;
        EXPECT_EQ(Selection(d, IDC_ADAPTER_COMBO), "Adapter A");
        EXPECT_TRUE(Items(d, IDC_DEVICE_COMBO).empty());
        MSG notice{};
        // The notice must stay in the queue: taking it out would stop the cascade, and the device
        // box would never be filled.
        ASSERT_TRUE(PeekMessageA(&notice, d, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
        EXPECT_EQ(notice.wParam, MAKEWPARAM(IDC_ADAPTER_COMBO, CBN_SELCHANGE));
        EXPECT_EQ(notice.lParam, reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_ADAPTER_COMBO)));
    });
    EXPECT_EQ(dialog.ShowModal(owner), IDOK);
    // Without this, a hook that never ran would let its checks pass unnoticed.
    EXPECT_TRUE(initialised);
    EXPECT_TRUE(script.Finished());
}

TEST_F(SettingsDialogTest, WindowedOperationShowsTheDesktopModeInThreeDisabledBoxes)
{
    // In Direct3D a refresh rate of 0 stands for the adapter's default, so it gets a text of its
    // own instead of "0 Hz".
    const struct {
        UINT rate;
        const char* text;
    } cases[] = {{60, "60 Hz"}, {0, "Default Rate"}};
    for (const auto& c : cases) {
        d3d9::test::VirtualAdapter adapter = AdapterA();
        adapter.desktop.RefreshRate = c.rate;
        Enumerate({adapter});
        Run({[&](HWND d) {
            EXPECT_EQ(Items(d, IDC_ADAPTERFORMAT_COMBO), std::vector<std::string>{"D3DFMT_X8R8G8B8"});
            EXPECT_EQ(Items(d, IDC_RESOLUTION_COMBO), std::vector<std::string>{"1024 by 768"});
            EXPECT_EQ(Items(d, IDC_REFRESHRATE_COMBO), std::vector<std::string>{c.text});
            for (int id : {IDC_ADAPTERFORMAT_COMBO, IDC_RESOLUTION_COMBO, IDC_REFRESHRATE_COMBO}) {
                EXPECT_EQ(Selection(d, id), Items(d, id)[0]);
                EXPECT_FALSE(Enabled(d, id)) << id;
            }
        }});
        // The rate survives the trip through the box as a number: the 0 shown as "Default Rate"
        // comes back as 0.
        EXPECT_EQ(result.windowedChoice.displayMode.RefreshRate, c.rate);
        // The next round's Enumerate overwrites the pointer, and the null keeps TearDown from
        // releasing the object again after the last round.
        d3d->Release();
        d3d = nullptr;
    }
}

TEST_F(SettingsDialogTest, FullScreenListsEachResolutionOnceAndTheRatesOfTheSelectedSizeAscending)
{
    Enumerate({AdapterA()});
    Run({[&](HWND d) { Click(d, IDC_FULLSCREEN); },
         [&](HWND d) {
             EXPECT_TRUE(Checked(d, IDC_FULLSCREEN));
             for (int id : {IDC_ADAPTERFORMAT_COMBO, IDC_RESOLUTION_COMBO, IDC_REFRESHRATE_COMBO})
                 EXPECT_TRUE(Enabled(d, id)) << id;
             EXPECT_EQ(Items(d, IDC_ADAPTERFORMAT_COMBO),
                       (std::vector<std::string>{"D3DFMT_X8R8G8B8", "D3DFMT_R5G6B5"}));
             EXPECT_EQ(Selection(d, IDC_ADAPTERFORMAT_COMBO), "D3DFMT_X8R8G8B8");
             // The six X8R8G8B8 modes shrink to three sizes, since 640 by 480 occurs twice and 800
             // by 600 three times.
             EXPECT_EQ(Items(d, IDC_RESOLUTION_COMBO),
                       (std::vector<std::string>{"640 by 480", "800 by 600", "1024 by 768"}));
             EXPECT_EQ(Selection(d, IDC_RESOLUTION_COMBO), "1024 by 768");
             EXPECT_EQ(Items(d, IDC_REFRESHRATE_COMBO), std::vector<std::string>{"60 Hz"});
             Choose(d, IDC_RESOLUTION_COMBO, "800 by 600");
         },
         [&](HWND d) {
             // Listed by the adapter as 85, 60, 75.
             EXPECT_EQ(Items(d, IDC_REFRESHRATE_COMBO), (std::vector<std::string>{"60 Hz", "75 Hz", "85 Hz"}));
             EXPECT_EQ(Selection(d, IDC_REFRESHRATE_COMBO), "60 Hz");  // the rate chosen before
             Choose(d, IDC_REFRESHRATE_COMBO, "85 Hz");
         },
         [&](HWND d) {
             Choose(d, IDC_ADAPTERFORMAT_COMBO, "D3DFMT_R5G6B5");
         },
         [&](HWND d) {
             // 800 by 600 is offered in R5G6B5 too, so it stays; its only rate is 60 Hz.
             EXPECT_EQ(Items(d, IDC_RESOLUTION_COMBO), (std::vector<std::string>{"640 by 480", "800 by 600"}));
             EXPECT_EQ(Selection(d, IDC_RESOLUTION_COMBO), "800 by 600");
             // The 85 Hz chosen before does not exist in this format, so the selection has to move
             // to 60 Hz, as the result confirms.
             EXPECT_EQ(Items(d, IDC_REFRESHRATE_COMBO), std::vector<std::string>{"60 Hz"});
             EXPECT_EQ(Items(d, IDC_BACKBUFFERFORMAT_COMBO), std::vector<std::string>{"D3DFMT_R5G6B5"});
         }});
    EXPECT_FALSE(result.windowed);
    EXPECT_EQ(result.fullScreenChoice.displayMode.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(result.fullScreenChoice.displayMode.Width, 800u);
    EXPECT_EQ(result.fullScreenChoice.displayMode.Height, 600u);
    EXPECT_EQ(result.fullScreenChoice.displayMode.RefreshRate, 60u);
    ASSERT_NE(result.fullScreenChoice.combo, nullptr);
    EXPECT_EQ(result.fullScreenChoice.combo->backBufferFormat, D3DFMT_R5G6B5);
    EXPECT_FALSE(result.fullScreenChoice.combo->windowed);
    // The windowed half is untouched by the full-screen choices.
    EXPECT_TRUE(SameChoice(result.windowedChoice, settings.windowedChoice));
}

TEST_F(SettingsDialogTest, TheFullScreenAdapterFormatsIncludeThoseOfWindowedCombinations)
{
    // Full-screen operation is refused in X8R8G8B8: only the windowed combinations have it.
    d3d9::test::VirtualAdapter adapter = AdapterA();
    // This replaces the whole device list, so there is no reference device that could supply
    // X8R8G8B8 full-screen combinations. The other checks are answered as usual.
    adapter.devices = {Hal([](const d3d9::test::Check& check, HRESULT reference, DWORD* levels) {
        if (check.kind == d3d9::test::Check::DeviceType && !check.windowed && check.adapterFormat == D3DFMT_X8R8G8B8)
            return D3DERR_NOTAVAILABLE;
        return MultisampleChecks(check, reference, levels);
    })};
    Enumerate({adapter});
    Run({[&](HWND d) { Click(d, IDC_FULLSCREEN); },
         [&](HWND d) {
             // X8R8G8B8 comes from the windowed combinations alone.
             EXPECT_EQ(Items(d, IDC_ADAPTERFORMAT_COMBO),
                       (std::vector<std::string>{"D3DFMT_X8R8G8B8", "D3DFMT_R5G6B5"}));
         }},
        IDCANCEL);
}

TEST_F(SettingsDialogTest, MultisampleTypesThatConflictWithTheDepthFormatAreNotOffered)
{
    Enumerate({AdapterA()});
    // D16 comes first because the hook accepts 4 samples with it, which gives the later switch to
    // D24S8 something to take away.
    Run({[&](HWND d) { Choose(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, "D3DFMT_D16"); },
         [&](HWND d) {
             EXPECT_EQ(Items(d, IDC_MULTISAMPLE_COMBO),
                       (std::vector<std::string>{"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_2_SAMPLES",
                                                 "D3DMULTISAMPLE_4_SAMPLES"}));
             Choose(d, IDC_MULTISAMPLE_COMBO, "D3DMULTISAMPLE_4_SAMPLES");
         },
         [&](HWND d) {
             EXPECT_EQ(Items(d, IDC_MULTISAMPLE_QUALITY_COMBO), (std::vector<std::string>{"0", "1", "2", "3"}));
             Choose(d, IDC_MULTISAMPLE_QUALITY_COMBO, "2");
         },
         [&](HWND d) { Choose(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, "D3DFMT_D24S8"); },
         [&](HWND d) {
             // 4 samples is gone, so the box falls back to its first type and the quality list follows.
             EXPECT_EQ(Items(d, IDC_MULTISAMPLE_COMBO),
                       (std::vector<std::string>{"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_2_SAMPLES"}));
             EXPECT_EQ(Selection(d, IDC_MULTISAMPLE_COMBO), "D3DMULTISAMPLE_NONE");
             // Quality 2 was valid among the 4 levels of 4 samples, but NONE has 1 level, so the
             // quality falls back to 0.
             EXPECT_EQ(Items(d, IDC_MULTISAMPLE_QUALITY_COMBO), std::vector<std::string>{"0"});
             Choose(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, "D3DFMT_D16");
         },
         [&](HWND d) {
             EXPECT_EQ(Items(d, IDC_MULTISAMPLE_COMBO).size(), 3u);
             // The type is on offer again, but the earlier choice of 4 samples is not remembered.
             EXPECT_EQ(Selection(d, IDC_MULTISAMPLE_COMBO), "D3DMULTISAMPLE_NONE");
         }});
    EXPECT_EQ(result.windowedChoice.depthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(result.windowedChoice.multisampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(result.windowedChoice.multisampleQuality, 0u);
}

TEST_F(SettingsDialogTest, TheReferenceDeviceOffersItsSampleCountsAndNonmaskableQualities)
{
    Enumerate({AdapterA()});
    Run({[&](HWND d) { Choose(d, IDC_DEVICE_COMBO, "D3DDEVTYPE_REF"); },
         [&](HWND d) {
             // The order is that of the enumeration values, which puts NONMASKABLE (1) between
             // NONE (0) and 2 samples (2).
             EXPECT_EQ(Items(d, IDC_MULTISAMPLE_COMBO),
                       (std::vector<std::string>{"D3DMULTISAMPLE_NONE", "D3DMULTISAMPLE_NONMASKABLE",
                                                 "D3DMULTISAMPLE_2_SAMPLES", "D3DMULTISAMPLE_4_SAMPLES",
                                                 "D3DMULTISAMPLE_8_SAMPLES", "D3DMULTISAMPLE_16_SAMPLES"}));
             Choose(d, IDC_MULTISAMPLE_COMBO, "D3DMULTISAMPLE_NONMASKABLE");
         },
         [&](HWND d) {
             EXPECT_EQ(Items(d, IDC_MULTISAMPLE_QUALITY_COMBO), (std::vector<std::string>{"0", "1", "2", "3"}));
             Choose(d, IDC_MULTISAMPLE_QUALITY_COMBO, "1");
         },
         [&](HWND d) { Choose(d, IDC_MULTISAMPLE_COMBO, "D3DMULTISAMPLE_4_SAMPLES"); },
         [&](HWND d) { EXPECT_EQ(Items(d, IDC_MULTISAMPLE_QUALITY_COMBO), std::vector<std::string>{"0"}); }});
    EXPECT_EQ(result.windowedChoice.device->deviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(result.windowedChoice.multisampleType, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(result.windowedChoice.multisampleQuality, 0u);
}

TEST_F(SettingsDialogTest, ATypeWithoutQualityLevelsLeavesTheQualityBoxEmptyAndTheQualityAsItWas)
{
    Enumerate({AdapterA()});
    Run({[&](HWND d) { Choose(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, "D3DFMT_D16"); },
         [&](HWND d) { Choose(d, IDC_MULTISAMPLE_COMBO, "D3DMULTISAMPLE_4_SAMPLES"); },
         [&](HWND d) { Choose(d, IDC_MULTISAMPLE_QUALITY_COMBO, "3"); },
         [&](HWND d) { Choose(d, IDC_MULTISAMPLE_COMBO, "D3DMULTISAMPLE_2_SAMPLES"); },
         [&](HWND d) {
             // With 0 levels there is nothing to select, so no new quality is stored and the 3
             // chosen for 4 samples remains in the result.
             EXPECT_TRUE(Items(d, IDC_MULTISAMPLE_QUALITY_COMBO).empty());
             EXPECT_EQ(Selection(d, IDC_MULTISAMPLE_QUALITY_COMBO), "(none)");
         }});
    EXPECT_EQ(result.windowedChoice.multisampleType, D3DMULTISAMPLE_2_SAMPLES);
    EXPECT_EQ(result.windowedChoice.multisampleQuality, 3u);
}

TEST_F(SettingsDialogTest, WithoutADepthRequirementTheDepthBoxIsDisabledAndEveryTypeIsOffered)
{
    Enumerate({AdapterA()}, /*needsDepthBuffer=*/false);
    Run({[&](HWND d) {
        EXPECT_EQ(Items(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO), std::vector<std::string>{"(not used)"});
        EXPECT_EQ(Selection(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO), "(not used)");
        EXPECT_FALSE(Enabled(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO));
        // No depth format is in use, so the conflict between D24S8 and 4 samples removes nothing.
        EXPECT_EQ(Items(d, IDC_MULTISAMPLE_COMBO).size(), 3u);
    }});
    // The "(not used)" entry is for display and must not overwrite the stored format.
    EXPECT_EQ(result.windowedChoice.depthStencilFormat, settings.windowedChoice.depthStencilFormat);
}

TEST_F(SettingsDialogTest, TheRadioButtonsFollowTheOperationsTheDeviceHas)
{
    // Builds a hook that refuses one kind of operation: FALSE refuses full screen and leaves a
    // windowed device, TRUE the reverse. The flag is captured by value because the hook outlives
    // this call.
    const auto refuse = [](BOOL windowed) {
        return [windowed](const d3d9::test::Check& check, HRESULT reference, DWORD* levels) {
            if (check.kind == d3d9::test::Check::DeviceType && check.windowed == windowed)
                return D3DERR_NOTAVAILABLE;
            return MultisampleChecks(check, reference, levels);
        };
    };
    d3d9::test::VirtualAdapter adapter = AdapterA();
    adapter.devices = {Hal(refuse(FALSE)), Hal(refuse(TRUE))};
    // Both devices are made by Hal; the changed type gives the second its own name in the device
    // box.
    adapter.devices[1].type = D3DDEVTYPE_REF;
    Enumerate({adapter});
    ASSERT_TRUE(settings.windowed);
    Run({[&](HWND d) {
             // The HAL device is windowed only.
             EXPECT_EQ(Selection(d, IDC_DEVICE_COMBO), "D3DDEVTYPE_HAL");
             EXPECT_TRUE(Enabled(d, IDC_WINDOW));
             EXPECT_FALSE(Enabled(d, IDC_FULLSCREEN));
             EXPECT_TRUE(Checked(d, IDC_WINDOW));
             Choose(d, IDC_DEVICE_COMBO, "D3DDEVTYPE_REF");
         },
         [&](HWND d) {
             // The REF device is full-screen only: Fullscreen although the settings were windowed.
             EXPECT_FALSE(Enabled(d, IDC_WINDOW));
             EXPECT_TRUE(Enabled(d, IDC_FULLSCREEN));
             // The button for the missing operation cannot stay checked, so the dialog switches
             // mode by itself and opens the resolution box with it.
             EXPECT_TRUE(Checked(d, IDC_FULLSCREEN));
             EXPECT_FALSE(Checked(d, IDC_WINDOW));
             EXPECT_TRUE(Enabled(d, IDC_RESOLUTION_COMBO));
         }});
    EXPECT_FALSE(result.windowed);
    ASSERT_NE(result.fullScreenChoice.device, nullptr);
    EXPECT_EQ(result.fullScreenChoice.device->deviceType, D3DDEVTYPE_REF);
}

TEST_F(SettingsDialogTest, AnotherAdapterOrDeviceKeepsTheChoicesItStillOffers)
{
    d3d9::test::VirtualAdapter second = AdapterA();
    second.description = "Adapter B";
    // The second adapter has the same modes but a reference device only, so moving to it tests
    // that choices survive a change of adapter while the device list shrinks.
    second.devices = {d3d9::test::VirtualDevice::Reference()};
    Enumerate({AdapterA(), second});
    Run({[&](HWND d) {
             EXPECT_EQ(Items(d, IDC_ADAPTER_COMBO), (std::vector<std::string>{"Adapter A", "Adapter B"}));
             Click(d, IDC_FULLSCREEN);
         },
         [&](HWND d) { Choose(d, IDC_RESOLUTION_COMBO, "800 by 600"); },
         [&](HWND d) { Choose(d, IDC_REFRESHRATE_COMBO, "75 Hz"); },
         [&](HWND d) { Choose(d, IDC_BACKBUFFERFORMAT_COMBO, "D3DFMT_A8R8G8B8"); },
         [&](HWND d) { Choose(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, "D3DFMT_D24X8"); },
         [&](HWND d) { Choose(d, IDC_VERTEXPROCESSING_COMBO, "SOFTWARE_VP"); },
         [&](HWND d) { Choose(d, IDC_PRESENTINTERVAL_COMBO, "D3DPRESENT_INTERVAL_IMMEDIATE"); },
         [&](HWND d) { Choose(d, IDC_DEVICE_COMBO, "D3DDEVTYPE_REF"); },
         [&](HWND d) {
             // The HAL to REF switch refills these boxes. Software processing and 75 Hz are not
             // first in their lists, so seeing them again shows that they were looked up, not
             // defaulted.
             EXPECT_TRUE(Checked(d, IDC_FULLSCREEN));
             EXPECT_EQ(Selection(d, IDC_RESOLUTION_COMBO), "800 by 600");
             EXPECT_EQ(Selection(d, IDC_REFRESHRATE_COMBO), "75 Hz");
             EXPECT_EQ(Selection(d, IDC_BACKBUFFERFORMAT_COMBO), "D3DFMT_A8R8G8B8");
             EXPECT_EQ(Selection(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO), "D3DFMT_D24X8");
             EXPECT_EQ(Selection(d, IDC_VERTEXPROCESSING_COMBO), "SOFTWARE_VP");
             EXPECT_EQ(Selection(d, IDC_PRESENTINTERVAL_COMBO), "D3DPRESENT_INTERVAL_IMMEDIATE");
             Choose(d, IDC_ADAPTER_COMBO, "Adapter B");
         },
         [&](HWND d) {
             EXPECT_EQ(Items(d, IDC_DEVICE_COMBO), std::vector<std::string>{"D3DDEVTYPE_REF"});
             EXPECT_EQ(Selection(d, IDC_RESOLUTION_COMBO), "800 by 600");
             EXPECT_EQ(Selection(d, IDC_REFRESHRATE_COMBO), "75 Hz");
             EXPECT_EQ(Selection(d, IDC_DEPTHSTENCILBUFFERFORMAT_COMBO), "D3DFMT_D24X8");
             EXPECT_EQ(Selection(d, IDC_PRESENTINTERVAL_COMBO), "D3DPRESENT_INTERVAL_IMMEDIATE");
         }});
    EXPECT_FALSE(result.windowed);
    const ModeChoice& c = result.fullScreenChoice;
    ASSERT_NE(c.adapter, nullptr);
    EXPECT_EQ(c.adapter->ordinal, 1u);
    ASSERT_NE(c.combo, nullptr);
    // The combination must belong to the new adapter (ordinal 1). Keeping the old one with equal
    // formats would look right in the boxes but name the wrong adapter.
    EXPECT_EQ(c.combo->adapterOrdinal, 1u);
    EXPECT_EQ(c.combo->deviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(c.combo->backBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_EQ(c.displayMode.Width, 800u);
    EXPECT_EQ(c.displayMode.RefreshRate, 75u);
    EXPECT_EQ(c.depthStencilFormat, D3DFMT_D24X8);
    EXPECT_EQ(c.vertexProcessing, SOFTWARE_VP);
    EXPECT_EQ(c.presentInterval, DWORD(D3DPRESENT_INTERVAL_IMMEDIATE));
}

TEST_F(SettingsDialogTest, CancelAfterChangesLeavesTheApplicationsSettingsAlone)
{
    Enumerate({AdapterA()});
    // A copy taken before the dialog opens, to compare with afterwards; `settings` itself is what
    // the dialog was given.
    const DeviceSettings before = settings;
    CSettingsDialog dialog(&enumerator, settings);
    int answer = 0;
    {
        // Run is not used here because the dialog must outlive the script, so that its own copy
        // can be read after the cancel.
        DialogScript script({[&](HWND d) { Click(d, IDC_FULLSCREEN); },
                             [&](HWND d) { Choose(d, IDC_RESOLUTION_COMBO, "640 by 480"); },
                             [&](HWND d) { Choose(d, IDC_DEVICE_COMBO, "D3DDEVTYPE_REF"); }},
                            IDCANCEL);
        answer = dialog.ShowModal(owner);
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_TRUE(SameSettings(settings, before));
    // The dialog's own copy did change; only CopySettingsOut would hand it over.
    DeviceSettings copy;
    dialog.CopySettingsOut(copy);
    EXPECT_FALSE(copy.windowed);
    EXPECT_EQ(copy.fullScreenChoice.displayMode.Width, 640u);
}

TEST_F(SettingsDialogTest, EscapeCancelsAndEnterConfirms)
{
    Enumerate({AdapterA()});
    const struct {
        UINT key;
        int answer;
    } cases[] = {{VK_ESCAPE, IDCANCEL}, {VK_RETURN, IDOK}};
    for (const auto& c : cases) {
        CSettingsDialog dialog(&enumerator, settings);
        // The key is posted so that it passes through the modal loop, where dialog keys are turned
        // into commands. The script's own ending is IDCANCEL, so in the Enter case IDOK can come
        // only from the key.
        DialogScript script({[&](HWND d) { PostMessageA(d, WM_KEYDOWN, c.key, 1); }}, IDCANCEL);
        EXPECT_EQ(dialog.ShowModal(owner), c.answer) << c.key;
    }
}

}  // namespace
