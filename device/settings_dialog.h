// CSettingsDialog: the modal "Direct3D Settings" dialog (resource 144) in which the user
// picks adapter, device, windowed or full-screen operation, display mode, formats,
// multisampling, vertex processing and present interval. Each drop-down list narrows the
// ones below it: a selection posts the box's CBN_SELCHANGE notice, and the handler of
// that notice refills the next boxes from the enumeration tree and selects in them, so
// the whole cascade runs from the dialog's message queue in posting order, exactly as a
// selection by the user does. Selections are kept by equal item data wherever the new
// lists still offer them.
//
// The dialog works on its own copy of the settings; the caller's record changes only
// through CopySettingsOut (after IDOK). The pointers in the copy point into the
// enumeration tree, which outlives the dialog. One instance is active at a time: the
// constructor records it for StaticDialogProc.
#pragma once

#include "device/device_settings.h"
#include "windows.h"

// Control ids of dialog template 144.
enum SettingsDialogControl : int {
    IDC_DEVICE_COMBO = 1000,
    IDC_ADAPTER_COMBO = 1002,
    IDC_ADAPTERFORMAT_COMBO = 1003,
    IDC_RESOLUTION_COMBO = 1004,
    IDC_MULTISAMPLE_COMBO = 1005,
    IDC_REFRESHRATE_COMBO = 1006,
    IDC_BACKBUFFERFORMAT_COMBO = 1007,
    IDC_DEPTHSTENCILBUFFERFORMAT_COMBO = 1008,
    IDC_VERTEXPROCESSING_COMBO = 1009,
    IDC_PRESENTINTERVAL_COMBO = 1010,
    IDC_MULTISAMPLE_QUALITY_COMBO = 1011,
    IDC_WINDOW = 1016,
    IDC_FULLSCREEN = 1018,
};

inline constexpr int kSettingsDialogResource = 144;

class CSettingsDialog {
public:
    CSettingsDialog(CDeviceEnumerator* enumerator, const DeviceSettings& settings);
    ~CSettingsDialog();
    CSettingsDialog(const CSettingsDialog&) = delete;
    CSettingsDialog& operator=(const CSettingsDialog&) = delete;

    // Runs dialog 144 of the program's module modally; IDOK or IDCANCEL (or what the
    // dialog manager returns when the dialog cannot be made).
    int ShowModal(HWND parent);
    void CopySettingsOut(DeviceSettings& out) const { out = settings; }

    static INT_PTR CALLBACK StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE for WM_INITDIALOG and WM_COMMAND, FALSE for everything else.
    INT_PTR OnDialogMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // Combo boxes, by control id.
    void AddComboItem(int id, LPARAM data, const char* text);
    void SelectComboItemByData(int id, LPARAM data);
    void SelectComboIndex(int id, int index);
    LPARAM SelectedComboData(int id) const;
    bool ComboHasSelection(int id) const;
    int ComboCount(int id) const;
    void ClearCombo(int id);
    bool ComboContainsText(int id, const char* text) const;
    void SelectFirstIfNone(int id);
    // Refills a box with the values of a ByValue list of T under their names, selecting the
    // one equal to `current`, or else the first.
    template <typename T, typename NameOf>
    void RefillCombo(int id, const CGrowArray* list, T current, NameOf nameOf);
    void EnableControl(int id, bool enable);
    bool WindowedChecked() const;

    void OnInitDialog();
    void OnAdapterChanged();
    void OnDeviceChanged();
    void OnWindowedFullScreenChanged();
    void OnAdapterFormatChanged();
    void OnResolutionChanged();
    void OnRefreshRateChanged();
    void OnBackBufferFormatChanged();
    void OnDepthStencilFormatChanged();
    void OnMultisampleTypeChanged();
    void OnMultisampleQualityChanged();
    void OnVertexProcessingChanged();
    void OnPresentIntervalChanged();

    AdapterEntry* SelectedAdapter() const;
    DeviceEntry* SelectedDevice() const;

    HWND window = nullptr;                    // the dialog window, from WM_INITDIALOG
    CDeviceEnumerator* enumerator = nullptr;  // not owned
    DeviceSettings settings;                  // the working copy
};
