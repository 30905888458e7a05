// Layout of a vertex described by an FVF code: where each component sits.
#pragma once

#include <d3d9.h>

namespace d3dx {

struct FvfLayout {
    UINT stride = 0;
    UINT positionSize = 0;  // bytes of the position block (xyz, xyzw/rhw, weights)
    int normal = -1;        // byte offsets, -1 when absent
    int pointSize = -1;
    int diffuse = -1;
    int specular = -1;
    UINT texCount = 0;
    int texOffset[8] = {};
    UINT texFloats[8] = {};  // 1 to 4 floats per set
};

// False for codes that no vertex can have (unknown bits, more than 8 texture sets).
bool DescribeFvf(DWORD fvf, FvfLayout* layout);

// Copies `count` vertices of layout `from` into layout `to`, component by component;
// components that `from` lacks are zero-filled.
void ConvertVertices(const FvfLayout& from, const void* src, const FvfLayout& to, void* dst, UINT count);

}  // namespace d3dx
