#include "device/device_settings.h"

// The combination's fields; a half without a combination reads as zeros.

UINT DeviceSettings::CurrentAdapterOrdinal() const
{
    const FormatCombo* combo = CurrentCombo();
    return combo ? combo->adapterOrdinal : 0;
}

D3DDEVTYPE DeviceSettings::CurrentDeviceType() const
{
    const FormatCombo* combo = CurrentCombo();
    return combo ? combo->deviceType : static_cast<D3DDEVTYPE>(0);
}

D3DFORMAT DeviceSettings::CurrentBackBufferFormat() const
{
    const FormatCombo* combo = CurrentCombo();
    return combo ? combo->backBufferFormat : D3DFMT_UNKNOWN;
}
