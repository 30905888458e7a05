// The names of Direct3D enumeration values that the user sees: the public enumerator
// names ("D3DDEVTYPE_HAL", "D3DFMT_X8R8G8B8"). Each result is a constant string with
// static lifetime; an unknown value gives a fixed fall-back text.
#pragma once

#include "device/device_enumerator.h"

const char* DeviceTypeName(D3DDEVTYPE deviceType);
const char* MultisampleTypeName(D3DMULTISAMPLE_TYPE multisampleType);
const char* VertexProcessingName(VertexProcessingType vertexProcessing);
const char* PresentIntervalName(DWORD presentInterval);
// Without the prefix the "D3DFMT_" is dropped: "X8R8G8B8". "Unknown format" either way.
const char* FormatName(D3DFORMAT format, bool withPrefix);
