// DeviceSettings: what the device is to be created with. It keeps two complete choices
// side by side, one for windowed and one for full-screen operation, and a flag that says
// which is current, so that switching only flips the flag and the settings dialog can edit
// either half. The record points into the enumeration tree and owns nothing; it is copied
// as a whole. A half that no choice has filled is not read (its accessors give zeros).
#pragma once

#include "device/device_enumerator.h"

struct ModeChoice {
    AdapterEntry* adapter = nullptr;  // in the enumeration tree, not owned
    DeviceEntry* device = nullptr;    // a device of `adapter`
    FormatCombo* combo = nullptr;     // a combination of `device`; its `windowed` matches the half
    D3DDISPLAYMODE displayMode{};     // windowed: the primary desktop mode; full-screen: the mode to switch to
    D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;  // used only when the enumerator needs a depth buffer
    D3DMULTISAMPLE_TYPE multisampleType = D3DMULTISAMPLE_NONE;
    DWORD multisampleQuality = 0;     // below the count recorded for the type
    VertexProcessingType vertexProcessing = SOFTWARE_VP;
    DWORD presentInterval = D3DPRESENT_INTERVAL_DEFAULT;
};

struct DeviceSettings {
    bool windowed = false;  // true: windowedChoice is current
    ModeChoice windowedChoice;
    ModeChoice fullScreenChoice;

    ModeChoice& CurrentChoice() { return windowed ? windowedChoice : fullScreenChoice; }
    const ModeChoice& CurrentChoice() const { return windowed ? windowedChoice : fullScreenChoice; }

    AdapterEntry* CurrentAdapter() const { return CurrentChoice().adapter; }
    DeviceEntry* CurrentDevice() const { return CurrentChoice().device; }
    FormatCombo* CurrentCombo() const { return CurrentChoice().combo; }
    UINT CurrentAdapterOrdinal() const;
    D3DDEVTYPE CurrentDeviceType() const;
    D3DFORMAT CurrentBackBufferFormat() const;
    D3DDISPLAYMODE CurrentDisplayMode() const { return CurrentChoice().displayMode; }
    D3DFORMAT CurrentDepthStencilFormat() const { return CurrentChoice().depthStencilFormat; }
    D3DMULTISAMPLE_TYPE CurrentMultisampleType() const { return CurrentChoice().multisampleType; }
    DWORD CurrentMultisampleQuality() const { return CurrentChoice().multisampleQuality; }
    VertexProcessingType CurrentVertexProcessing() const { return CurrentChoice().vertexProcessing; }
    DWORD CurrentPresentInterval() const { return CurrentChoice().presentInterval; }

    void SetCurrentDepthStencilFormat(D3DFORMAT format) { CurrentChoice().depthStencilFormat = format; }
    void SetCurrentMultisampleType(D3DMULTISAMPLE_TYPE type) { CurrentChoice().multisampleType = type; }
    void SetCurrentMultisampleQuality(DWORD quality) { CurrentChoice().multisampleQuality = quality; }
    void SetCurrentVertexProcessing(VertexProcessingType type) { CurrentChoice().vertexProcessing = type; }
    void SetCurrentPresentInterval(DWORD interval) { CurrentChoice().presentInterval = interval; }
};
