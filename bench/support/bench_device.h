// A window and a windowed device (the reference one unless another type is asked for)
// with a back buffer of the given size (no depth buffer, no blank wait), for the benchmarks
// that draw; `device` is null when it cannot be made.
#pragma once

#include "d3d9.h"
#include "windows.h"

class BenchDevice {
public:
    BenchDevice(UINT width, UINT height, DWORD behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                D3DDEVTYPE type = D3DDEVTYPE_REF);
    ~BenchDevice();
    BenchDevice(const BenchDevice&) = delete;
    BenchDevice& operator=(const BenchDevice&) = delete;

    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
};
