/*
 * Lets the user edit a copy of the device settings through a chain of dependent combo boxes. Each
 * handler stores its box's selection in the current half and refills the boxes that depend on it;
 * selecting an item posts a change notice, so the next handler runs from the message queue. The
 * order is adapter, device, windowed or full-screen, adapter format, then resolution with refresh
 * rate and back-buffer format; the last leads to depth/stencil, multisample type and quality.
 * Items carry values or pointers into the enumeration tree, so the tree must outlive the dialog.
 */
#include "device/settings_dialog.h"

#include <cstdio>
#include <cstring>

#include "device/display_names.h"
#include "util/media_search.h"

namespace {

// The instance StaticDialogProc forwards to.
CSettingsDialog* activeDialog = nullptr;

// Matches the size of the Description array in D3DADAPTER_IDENTIFIER9.
constexpr int kDescriptionCapacity = 512;
constexpr int kLabelCapacity = 50;
constexpr LRESULT kLongestComparedText = 200;  // longer item texts are not compared

// Packs a size into one item value, width in the low word and height in the high word: 1024 by 768
// becomes 0x03000400. OnResolutionChanged unpacks it, so the two must agree; a side above 65535
// would lose its upper bits.
LPARAM ResolutionData(UINT width, UINT height)
{
    return static_cast<LPARAM>(static_cast<DWORD>(width & 0xFFFF) | (static_cast<DWORD>(height & 0xFFFF) << 16));
}

// The parameter is a reference to the array, so sizeof gives 50 and not the size of a pointer. The
// text also serves to recognise duplicates, so equal sizes must give equal labels.
void FormatResolution(char (&text)[kLabelCapacity], UINT width, UINT height)
{
    std::snprintf(text, sizeof(text), "%d by %d", static_cast<int>(width), static_cast<int>(height));
}

void FormatRefreshRate(char (&text)[kLabelCapacity], UINT rate)
{
    // Direct3D uses a rate of 0 for the adapter's default, so "0 Hz" would mislead.
    if (rate == 0)
        std::snprintf(text, sizeof(text), "Default Rate");
    else
        std::snprintf(text, sizeof(text), "%d Hz", static_cast<int>(rate));
}

// For ByValue lists, where the list hands out a pointer to the stored element. ByReference lists
// hand out the record itself and are read with AtAs directly.
template <typename T>
T ValueAt(const CGrowArray* list, std::uint32_t index)
{
    return *list->AtAs<T>(index);
}

// A null list counts as empty, so loops bounded by this never touch it.
std::uint32_t SizeOf(const CGrowArray* list) { return list ? list->Size() : 0; }

}  // namespace

CSettingsDialog::CSettingsDialog(CDeviceEnumerator* enumerator_, const DeviceSettings& settings_)
    : enumerator(enumerator_), settings(settings_)
{
    // The dialog procedure gets no object pointer, so the instance is found through this variable.
    // The settings were copied above; edits don't reach the caller's record.
    activeDialog = this;
}

CSettingsDialog::~CSettingsDialog()
{
    // A dialog constructed later may have taken the place, and its registration must survive this
    // one's destruction.
    if (activeDialog == this)
        activeDialog = nullptr;
}

int CSettingsDialog::ShowModal(HWND parent)
{
    // Registers again, since another instance may have been constructed in the meantime. It must
    // come before DialogBoxParamA, which delivers WM_INITDIALOG before it returns.
    activeDialog = this;
    // Blocks until EndDialog and returns the id given there, IDOK or IDCANCEL, or -1 when the
    // dialog can't be created.
    return static_cast<int>(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kSettingsDialogResource),
                                            parent, StaticDialogProc, 0));
}

INT_PTR CALLBACK CSettingsDialog::StaticDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return activeDialog ? activeDialog->OnDialogMessage(window, message, wParam, lParam) : FALSE;
}

INT_PTR CSettingsDialog::OnDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        // The combo box helpers send to this handle, so it is stored before the boxes are first
        // filled.
        window = dialog;
        OnInitDialog();
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;

    const int id = LOWORD(wParam);
    // For a combo box the high word tells what happened. Notices such as opening the list or
    // gaining focus arrive under the same id and must not set off the cascade.
    const bool selectionChanged = HIWORD(wParam) == CBN_SELCHANGE;
    switch (id) {
    case IDOK: EndDialog(dialog, IDOK); break;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); break;
    case IDC_WINDOW:
    case IDC_FULLSCREEN: OnWindowedFullScreenChanged(); break;
    default:
        if (!selectionChanged)
            break;
        switch (id) {
        case IDC_ADAPTER_COMBO: OnAdapterChanged(); break;
        case IDC_DEVICE_COMBO: OnDeviceChanged(); break;
        case IDC_ADAPTERFORMAT_COMBO: OnAdapterFormatChanged(); break;
        case IDC_RESOLUTION_COMBO: OnResolutionChanged(); break;
        case IDC_REFRESHRATE_COMBO: OnRefreshRateChanged(); break;
        case IDC_BACKBUFFERFORMAT_COMBO: OnBackBufferFormatChanged(); break;
        case IDC_DEPTHSTENCILBUFFERFORMAT_COMBO: OnDepthStencilFormatChanged(); break;
        case IDC_MULTISAMPLE_COMBO: OnMultisampleTypeChanged(); break;
        case IDC_MULTISAMPLE_QUALITY_COMBO: OnMultisampleQualityChanged(); break;
        case IDC_VERTEXPROCESSING_COMBO: OnVertexProcessingChanged(); break;
        case IDC_PRESENTINTERVAL_COMBO: OnPresentIntervalChanged(); break;
        default: break;
        }
        break;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Combo boxes.

void CSettingsDialog::AddComboItem(int id, LPARAM data, const char* text)
{
    // The box reports where the text landed, which in a sorted box need not be the end, so the
    // data is attached at that index. A negative result means that nothing was added.
    const LRESULT index = SendDlgItemMessageA(window, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index >= 0)
        SendDlgItemMessageA(window, id, CB_SETITEMDATA, static_cast<WPARAM>(index), data);
}

void CSettingsDialog::SelectComboItemByData(int id, LPARAM data)
{
    const int count = ComboCount(id);
    for (int i = 0; i < count; ++i) {
        // The first item with equal data wins. Without a match the selection stays as it is and no
        // notice goes out.
        if (SendDlgItemMessageA(window, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == data) {
            SelectComboIndex(id, i);
            return;
        }
    }
}

// The notice is posted, so the box's handler runs later from the queue, in order.
void CSettingsDialog::SelectComboIndex(int id, int index)
{
    // CB_SETCURSEL sends no CBN_SELCHANGE for a selection made by the program, so the next line
    // supplies one in the form a user's click would give. Without it the dependent boxes would
    // keep their old content.
    SendDlgItemMessageA(window, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

LPARAM CSettingsDialog::SelectedComboData(int id) const
{
    const LRESULT index = SendDlgItemMessageA(window, id, CB_GETCURSEL, 0, 0);
    // No selection reads as 0, which is a null adapter or device pointer. For quality levels,
    // vertex processing and present intervals 0 is also a real value, so their handlers ask
    // ComboHasSelection first.
    if (index < 0)
        return 0;
    // The result isn't tested for being negative, because the data may be:
    // D3DPRESENT_INTERVAL_IMMEDIATE is 0x80000000, a negative number in a 32-bit LPARAM.
    return SendDlgItemMessageA(window, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
}

bool CSettingsDialog::ComboHasSelection(int id) const
{
    return SendDlgItemMessageA(window, id, CB_GETCURSEL, 0, 0) >= 0;
}

int CSettingsDialog::ComboCount(int id) const
{
    const LRESULT count = SendDlgItemMessageA(window, id, CB_GETCOUNT, 0, 0);
    return count > 0 ? static_cast<int>(count) : 0;
}

// Clears the selection along with the items and sends no change notice, so a refill has to select
// something for the cascade to go on.
void CSettingsDialog::ClearCombo(int id) { SendDlgItemMessageA(window, id, CB_RESETCONTENT, 0, 0); }

bool CSettingsDialog::ComboContainsText(int id, const char* text) const
{
    char item[kLongestComparedText];
    const int count = ComboCount(id);
    for (int i = 0; i < count; ++i) {
        const LRESULT length = SendDlgItemMessageA(window, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        // The length leaves out the terminator: 199 characters still fit the 200-byte buffer, 200
        // would overrun it.
        if (length < 0 || length >= kLongestComparedText)
            continue;
        SendDlgItemMessageA(window, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        if (std::strcmp(item, text) == 0)
            return true;
    }
    return false;
}

void CSettingsDialog::SelectFirstIfNone(int id)
{
    // An existing selection has already posted its notice, and a second one would run the handler
    // twice. An empty box posts nothing, so the cascade stops there.
    if (!ComboHasSelection(id) && ComboCount(id) != 0)
        SelectComboIndex(id, 0);
}

template <typename T, typename NameOf>
void CSettingsDialog::RefillCombo(int id, const CGrowArray* list, T current, NameOf nameOf)
{
    // Refills a box while keeping the user's value where the new list offers it, else taking the
    // first item. With MIXED_VP current and a list of HARDWARE_VP and SOFTWARE_VP, nothing matches
    // in the loop and the last line selects item 0. Either way one notice is posted and the box's
    // own handler stores the value.
    ClearCombo(id);
    for (std::uint32_t i = 0; i < SizeOf(list); ++i) {
        const T value = ValueAt<T>(list, i);
        AddComboItem(id, static_cast<LPARAM>(value), nameOf(value));
        if (value == current)
            SelectComboItemByData(id, static_cast<LPARAM>(value));
    }
    SelectFirstIfNone(id);
}

void CSettingsDialog::EnableControl(int id, bool enable) { EnableWindow(GetDlgItem(window, id), enable ? TRUE : FALSE); }

bool CSettingsDialog::WindowedChecked() const { return IsDlgButtonChecked(window, IDC_WINDOW) == BST_CHECKED; }

AdapterEntry* CSettingsDialog::SelectedAdapter() const
{
    // The item data is the tree record's address, stored as a number; null when nothing is
    // selected.
    return reinterpret_cast<AdapterEntry*>(SelectedComboData(IDC_ADAPTER_COMBO));
}

DeviceEntry* CSettingsDialog::SelectedDevice() const
{
    return reinterpret_cast<DeviceEntry*>(SelectedComboData(IDC_DEVICE_COMBO));
}

// ---------------------------------------------------------------------------------------
// The cascade.

void CSettingsDialog::OnInitDialog()
{
    // Without an enumerator, or before it has run, the box stays empty and no handler is set off.
    const CGrowArray* adapters = enumerator ? enumerator->adapters : nullptr;
    for (std::uint32_t i = 0; i < SizeOf(adapters); ++i) {
        AdapterEntry* adapter = adapters->AtAs<AdapterEntry>(i);
        char description[kDescriptionCapacity];
        CopyToAnsi(description, adapter->identifier.Description, kDescriptionCapacity);
        AddComboItem(IDC_ADAPTER_COMBO, reinterpret_cast<LPARAM>(adapter), description);
        // Compared by ordinal through the current combination, which reads as 0, the primary
        // adapter, when there is none yet.
        if (adapter->ordinal == settings.CurrentAdapterOrdinal())
            SelectComboItemByData(IDC_ADAPTER_COMBO, reinterpret_cast<LPARAM>(adapter));
    }
    // Selecting the adapter posts the first notice; the remaining boxes are filled from there once
    // the dialog handles its messages.
    SelectFirstIfNone(IDC_ADAPTER_COMBO);
}

void CSettingsDialog::OnAdapterChanged()
{
    AdapterEntry* adapter = SelectedAdapter();
    if (!adapter)
        return;
    // Replaces the adapter alone. The half's device and combination still belong to the earlier
    // adapter until the later handlers have run, so the three may disagree in between.
    settings.CurrentChoice().adapter = adapter;
    ClearCombo(IDC_DEVICE_COMBO);
    for (std::uint32_t i = 0; i < SizeOf(adapter->devices); ++i) {
        DeviceEntry* device = adapter->devices->AtAs<DeviceEntry>(i);
        AddComboItem(IDC_DEVICE_COMBO, reinterpret_cast<LPARAM>(device), DeviceTypeName(device->deviceType));
        // The device type comes from the old combination, which is still in place. A user on a REF
        // device therefore stays on REF after changing adapters, if the new adapter has one.
        if (device->deviceType == settings.CurrentDeviceType())
            SelectComboItemByData(IDC_DEVICE_COMBO, reinterpret_cast<LPARAM>(device));
    }
    SelectFirstIfNone(IDC_DEVICE_COMBO);
}

void CSettingsDialog::OnDeviceChanged()
{
    DeviceEntry* device = SelectedDevice();
    if (!device)
        return;
    settings.CurrentChoice().device = device;
    // Finds out which kinds of operation the device has combinations for, so that a radio button
    // without any is greyed out.
    bool hasWindowed = false, hasFullScreen = false;
    for (std::uint32_t i = 0; i < SizeOf(device->formatCombos); ++i) {
        if (device->formatCombos->AtAs<FormatCombo>(i)->windowed)
            hasWindowed = true;
        else
            hasFullScreen = true;
    }
    EnableControl(IDC_WINDOW, hasWindowed);
    EnableControl(IDC_FULLSCREEN, hasFullScreen);
    // Checking the button by program sends no command message, so the handler is called directly
    // below. It reads the button's state, hence this order.
    CheckRadioButton(window, IDC_WINDOW, IDC_FULLSCREEN,
                     settings.windowed && hasWindowed ? IDC_WINDOW : IDC_FULLSCREEN);
    OnWindowedFullScreenChanged();
}

void CSettingsDialog::OnWindowedFullScreenChanged()
{
    AdapterEntry* adapter = SelectedAdapter();
    DeviceEntry* device = SelectedDevice();
    if (!adapter || !device)
        return;

    char text[kLabelCapacity];
    if (WindowedChecked()) {
        // The flag decides which half the Current accessors reach, so it changes before the queued
        // handlers of the boxes filled below can run.
        settings.windowed = true;
        settings.windowedChoice.adapter = adapter;
        settings.windowedChoice.device = device;
        // Windowed operation takes the desktop mode stored in the half and offers nothing to
        // choose: format, resolution and refresh rate get one item each and are disabled. Their
        // notices still arrive, and the one for the adapter format goes on to fill the back-buffer
        // box.
        const D3DDISPLAYMODE& mode = settings.windowedChoice.displayMode;

        ClearCombo(IDC_ADAPTERFORMAT_COMBO);
        AddComboItem(IDC_ADAPTERFORMAT_COMBO, mode.Format, FormatName(mode.Format, true));
        SelectComboIndex(IDC_ADAPTERFORMAT_COMBO, 0);
        EnableControl(IDC_ADAPTERFORMAT_COMBO, false);

        ClearCombo(IDC_RESOLUTION_COMBO);
        FormatResolution(text, mode.Width, mode.Height);
        AddComboItem(IDC_RESOLUTION_COMBO, ResolutionData(mode.Width, mode.Height), text);
        SelectComboIndex(IDC_RESOLUTION_COMBO, 0);
        EnableControl(IDC_RESOLUTION_COMBO, false);

        ClearCombo(IDC_REFRESHRATE_COMBO);
        FormatRefreshRate(text, mode.RefreshRate);
        AddComboItem(IDC_REFRESHRATE_COMBO, static_cast<LPARAM>(mode.RefreshRate), text);
        SelectComboIndex(IDC_REFRESHRATE_COMBO, 0);
        EnableControl(IDC_REFRESHRATE_COMBO, false);
        return;
    }

    settings.windowed = false;
    settings.fullScreenChoice.adapter = adapter;
    settings.fullScreenChoice.device = device;
    ClearCombo(IDC_ADAPTERFORMAT_COMBO);
    // Every combination counts here, the windowed ones too.
    for (std::uint32_t i = 0; i < SizeOf(device->formatCombos); ++i) {
        const D3DFORMAT format = device->formatCombos->AtAs<FormatCombo>(i)->adapterFormat;
        const char* name = FormatName(format, true);
        // The tree repeats an adapter format for each back-buffer format it pairs with, and the
        // box should show it once.
        if (ComboContainsText(IDC_ADAPTERFORMAT_COMBO, name))
            continue;
        AddComboItem(IDC_ADAPTERFORMAT_COMBO, format, name);
        if (format == settings.fullScreenChoice.displayMode.Format)
            SelectComboItemByData(IDC_ADAPTERFORMAT_COMBO, format);
    }
    SelectFirstIfNone(IDC_ADAPTERFORMAT_COMBO);
    // Undoes the disabling done by the windowed branch.
    EnableControl(IDC_ADAPTERFORMAT_COMBO, true);
    EnableControl(IDC_RESOLUTION_COMBO, true);
    EnableControl(IDC_REFRESHRATE_COMBO, true);
}

void CSettingsDialog::OnAdapterFormatChanged()
{
    char text[kLabelCapacity];
    // In windowed operation the resolution box already holds its one item, so just the back-buffer
    // part below runs.
    if (!WindowedChecked()) {
        AdapterEntry* adapter = SelectedAdapter();
        if (adapter && ComboHasSelection(IDC_ADAPTERFORMAT_COMBO)) {
            const auto format = static_cast<D3DFORMAT>(SelectedComboData(IDC_ADAPTERFORMAT_COMBO));
            D3DDISPLAYMODE& chosen = settings.fullScreenChoice.displayMode;
            // Stored at once because the back-buffer part below reads the format back through
            // CurrentDisplayMode.
            chosen.Format = format;
            ClearCombo(IDC_RESOLUTION_COMBO);
            for (std::uint32_t i = 0; i < SizeOf(adapter->displayModes); ++i) {
                const D3DDISPLAYMODE mode = ValueAt<D3DDISPLAYMODE>(adapter->displayModes, i);
                if (mode.Format != format)
                    continue;
                FormatResolution(text, mode.Width, mode.Height);
                // A size appears in the mode list once per refresh rate: 1024 by 768 at 60 and at
                // 75 Hz gives one item here, and the rates are separated in OnResolutionChanged.
                if (ComboContainsText(IDC_RESOLUTION_COMBO, text))
                    continue;
                AddComboItem(IDC_RESOLUTION_COMBO, ResolutionData(mode.Width, mode.Height), text);
                // Keeps the earlier resolution when the new format has it too; otherwise the first
                // item is taken below.
                if (mode.Width == chosen.Width && mode.Height == chosen.Height)
                    SelectComboItemByData(IDC_RESOLUTION_COMBO, ResolutionData(mode.Width, mode.Height));
            }
            SelectFirstIfNone(IDC_RESOLUTION_COMBO);
        }
    }

    DeviceEntry* device = SelectedDevice();
    if (!device)
        return;
    ClearCombo(IDC_BACKBUFFERFORMAT_COMBO);
    // Serves both halves: the desktop's format when windowed, the format just stored when
    // full-screen.
    const D3DFORMAT adapterFormat = settings.CurrentDisplayMode().Format;
    for (std::uint32_t i = 0; i < SizeOf(device->formatCombos); ++i) {
        const FormatCombo* combo = device->formatCombos->AtAs<FormatCombo>(i);
        // Offers just the back-buffer formats that form an accepted combination with this adapter
        // format and kind of operation, so OnBackBufferFormatChanged can find the record again.
        if (combo->windowed != settings.windowed || combo->adapterFormat != adapterFormat)
            continue;
        const char* name = FormatName(combo->backBufferFormat, true);
        if (ComboContainsText(IDC_BACKBUFFERFORMAT_COMBO, name))
            continue;
        AddComboItem(IDC_BACKBUFFERFORMAT_COMBO, combo->backBufferFormat, name);
        if (combo->backBufferFormat == settings.CurrentBackBufferFormat())
            SelectComboItemByData(IDC_BACKBUFFERFORMAT_COMBO, combo->backBufferFormat);
    }
    SelectFirstIfNone(IDC_BACKBUFFERFORMAT_COMBO);
}

void CSettingsDialog::OnResolutionChanged()
{
    // The windowed display mode mustn't be edited, though the notice for its single item still
    // arrives here.
    if (settings.windowed)
        return;
    AdapterEntry* adapter = SelectedAdapter();
    if (!adapter || !ComboHasSelection(IDC_RESOLUTION_COMBO))
        return;
    const auto size = static_cast<DWORD>(SelectedComboData(IDC_RESOLUTION_COMBO));
    D3DDISPLAYMODE& chosen = settings.fullScreenChoice.displayMode;
    // Reverses ResolutionData: 0x03000400 gives width 1024 and height 768. The size is stored
    // before the loop below, which compares the modes against it.
    chosen.Width = LOWORD(size);
    chosen.Height = HIWORD(size);

    const auto format = static_cast<D3DFORMAT>(SelectedComboData(IDC_ADAPTERFORMAT_COMBO));
    char text[kLabelCapacity];
    ClearCombo(IDC_REFRESHRATE_COMBO);
    for (std::uint32_t i = 0; i < SizeOf(adapter->displayModes); ++i) {
        const D3DDISPLAYMODE mode = ValueAt<D3DDISPLAYMODE>(adapter->displayModes, i);
        if (mode.Format != format || mode.Width != chosen.Width || mode.Height != chosen.Height)
            continue;
        FormatRefreshRate(text, mode.RefreshRate);
        if (ComboContainsText(IDC_REFRESHRATE_COMBO, text))
            continue;
        AddComboItem(IDC_REFRESHRATE_COMBO, static_cast<LPARAM>(mode.RefreshRate), text);
        // The earlier refresh rate survives a change of size if the new size offers it.
        if (mode.RefreshRate == chosen.RefreshRate)
            SelectComboItemByData(IDC_REFRESHRATE_COMBO, static_cast<LPARAM>(mode.RefreshRate));
    }
    SelectFirstIfNone(IDC_REFRESHRATE_COMBO);
}

void CSettingsDialog::OnRefreshRateChanged()
{
    if (settings.windowed || !ComboHasSelection(IDC_REFRESHRATE_COMBO))
        return;
    settings.fullScreenChoice.displayMode.RefreshRate = static_cast<UINT>(SelectedComboData(IDC_REFRESHRATE_COMBO));
}

void CSettingsDialog::OnBackBufferFormatChanged()
{
    DeviceEntry* device = SelectedDevice();
    if (!device || !ComboHasSelection(IDC_BACKBUFFERFORMAT_COMBO))
        return;
    const auto adapterFormat = static_cast<D3DFORMAT>(SelectedComboData(IDC_ADAPTERFORMAT_COMBO));
    const auto backBufferFormat = static_cast<D3DFORMAT>(SelectedComboData(IDC_BACKBUFFERFORMAT_COMBO));
    FormatCombo* combo = nullptr;
    // Adapter format, back-buffer format and kind of operation together identify a combination of
    // the device. The search stops at the first hit; without one the earlier combination stays
    // current and no box is refilled.
    for (std::uint32_t i = 0; i < SizeOf(device->formatCombos) && !combo; ++i) {
        FormatCombo* candidate = device->formatCombos->AtAs<FormatCombo>(i);
        if (candidate->windowed == settings.windowed && candidate->adapterFormat == adapterFormat &&
            candidate->backBufferFormat == backBufferFormat)
            combo = candidate;
    }
    if (!combo)
        return;
    // Must precede the refills: the handlers they set off read their lists from the current
    // combination.
    settings.CurrentChoice().combo = combo;

    if (enumerator->needsDepthBuffer) {
        RefillCombo(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, combo->depthStencilFormats, settings.CurrentDepthStencilFormat(),
                    [](D3DFORMAT format) { return FormatName(format, true); });
    } else {
        // The box still gets one selected item when no depth buffer is used. Its notice runs
        // OnDepthStencilFormatChanged, which fills the multisample box; with nothing selected that
        // box would stay out of date.
        ClearCombo(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO);
        EnableControl(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, false);
        AddComboItem(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, 0, "(not used)");
        SelectComboIndex(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO, 0);
    }
    // Vertex processing and present interval depend on the combination alone and not on the
    // depth/stencil format, so both are refilled here, and their handlers end their branch of the
    // cascade.
    RefillCombo(IDC_VERTEXPROCESSING_COMBO, combo->vertexProcessingTypes, settings.CurrentVertexProcessing(),
                VertexProcessingName);
    RefillCombo(IDC_PRESENTINTERVAL_COMBO, combo->presentIntervals, settings.CurrentPresentInterval(),
                PresentIntervalName);
}

void CSettingsDialog::OnDepthStencilFormatChanged()
{
    if (!ComboHasSelection(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO))
        return;
    const auto depthFormat = static_cast<D3DFORMAT>(SelectedComboData(IDC_DEPTHSTENCILBUFFERFORMAT_COMBO));
    // Without a depth buffer the selected item is the "(not used)" entry with data 0, which must
    // not overwrite the stored format.
    if (enumerator->needsDepthBuffer)
        settings.SetCurrentDepthStencilFormat(depthFormat);

    ClearCombo(IDC_MULTISAMPLE_COMBO);
    const FormatCombo* combo = settings.CurrentCombo();
    if (combo) {
        for (std::uint32_t i = 0; i < SizeOf(combo->multisampleTypes); ++i) {
            const auto type = ValueAt<D3DMULTISAMPLE_TYPE>(combo->multisampleTypes, i);
            const DSMSConflict conflict{depthFormat, type};
            // Leaves out types that can't go with the chosen depth/stencil format. If D24S8
            // conflicts with four samples, that entry disappears while D24S8 is selected and
            // returns with a format that has no such conflict. A null conflict list excludes
            // nothing.
            if (combo->conflicts && combo->conflicts->Contains(&conflict))
                continue;
            AddComboItem(IDC_MULTISAMPLE_COMBO, type, MultisampleTypeName(type));
            if (type == settings.CurrentMultisampleType())
                SelectComboItemByData(IDC_MULTISAMPLE_COMBO, type);
        }
    }
    // Takes over when the earlier type was left out by a conflict or isn't in this combination's
    // list.
    SelectFirstIfNone(IDC_MULTISAMPLE_COMBO);
}

void CSettingsDialog::OnMultisampleTypeChanged()
{
    if (!ComboHasSelection(IDC_MULTISAMPLE_COMBO))
        return;
    const auto type = static_cast<D3DMULTISAMPLE_TYPE>(SelectedComboData(IDC_MULTISAMPLE_COMBO));
    settings.SetCurrentMultisampleType(type);

    // Stays 0 without a combination or a matching type; the quality box is then left empty and the
    // stored quality unchanged.
    DWORD levels = 0;
    const FormatCombo* combo = settings.CurrentCombo();
    if (combo) {
        for (std::uint32_t i = 0; i < SizeOf(combo->multisampleTypes); ++i) {
            if (ValueAt<D3DMULTISAMPLE_TYPE>(combo->multisampleTypes, i) == type) {
                // The two lists run in parallel: the count at index i belongs to the type at index
                // i. The bound covers a quality list that is null or shorter.
                if (i < SizeOf(combo->multisampleQualities))
                    levels = ValueAt<DWORD>(combo->multisampleQualities, i);
                break;
            }
        }
    }

    ClearCombo(IDC_MULTISAMPLE_QUALITY_COMBO);
    char text[kLabelCapacity];
    // The count is one more than the highest level, so a count of 3 offers 0, 1 and 2. A stored
    // quality of 3 under a type with a count of 2 finds no match, and the box falls back to its
    // first item, 0.
    for (DWORD level = 0; level < levels; ++level) {
        std::snprintf(text, sizeof(text), "%d", static_cast<int>(level));
        AddComboItem(IDC_MULTISAMPLE_QUALITY_COMBO, static_cast<LPARAM>(level), text);
        if (level == settings.CurrentMultisampleQuality())
            SelectComboItemByData(IDC_MULTISAMPLE_QUALITY_COMBO, static_cast<LPARAM>(level));
    }
    SelectFirstIfNone(IDC_MULTISAMPLE_QUALITY_COMBO);
}

void CSettingsDialog::OnMultisampleQualityChanged()
{
    // Ends the multisample branch of the cascade. Without a selection the stored level stays,
    // where reading the box would give 0.
    if (ComboHasSelection(IDC_MULTISAMPLE_QUALITY_COMBO))
        settings.SetCurrentMultisampleQuality(static_cast<DWORD>(SelectedComboData(IDC_MULTISAMPLE_QUALITY_COMBO)));
}

void CSettingsDialog::OnVertexProcessingChanged()
{
    // An empty box would read as 0, which is SOFTWARE_VP, and quietly replace the stored type.
    if (ComboHasSelection(IDC_VERTEXPROCESSING_COMBO))
        settings.SetCurrentVertexProcessing(
            static_cast<VertexProcessingType>(SelectedComboData(IDC_VERTEXPROCESSING_COMBO)));
}

void CSettingsDialog::OnPresentIntervalChanged()
{
    // The same guard matters here because 0 is D3DPRESENT_INTERVAL_DEFAULT. The cast back to DWORD
    // restores 0x80000000 for the immediate interval whatever the width of LPARAM.
    if (ComboHasSelection(IDC_PRESENTINTERVAL_COMBO))
        settings.SetCurrentPresentInterval(static_cast<DWORD>(SelectedComboData(IDC_PRESENTINTERVAL_COMBO)));
}
