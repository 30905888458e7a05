// The constant table of shader bytecode: written by the compiler as a 'CTAB' comment,
// read back into ID3DXConstantTable.
#pragma once

#include <d3dx9.h>

#include <cstdint>
#include <string>
#include <vector>

namespace d3dx {

struct TableConstant {
    std::string name;
    D3DXREGISTER_SET registerSet = D3DXRS_FLOAT4;
    UINT registerIndex = 0;
    UINT registerCount = 0;
    D3DXPARAMETER_CLASS parameterClass = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE type = D3DXPT_FLOAT;
    UINT rows = 1, columns = 1, elements = 1;
    std::vector<float> defaults;  // registerCount x 4, or empty
};

// The comment tokens (comment header included) of a table for `version` (the shader's
// version token), to go right after the version token.
std::vector<std::uint32_t> WriteConstantTable(const std::vector<TableConstant>& constants, DWORD version,
                                              const std::string& target);

// The table of bytecode whose first comment block tagged 'CTAB' holds one; null when
// there is none or it is malformed (every offset is checked against the comment's size).
HRESULT ReadConstantTable(const DWORD* function, ID3DXConstantTable** table);

}  // namespace d3dx
