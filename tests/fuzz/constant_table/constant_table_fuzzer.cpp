// The constant table reader on arbitrary comment contents: the input is the body of the
// first comment block of a vs_3_0 program (so it may or may not start with 'CTAB'),
// followed by the end token. Every constant the table reports is then described.
#include "d3dx/shader/constant_table.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t words = (size + 3) / 4;
    if (words > 0x7FFF) return 0;
    std::vector<DWORD> tokens(words + 3, 0);
    tokens[0] = 0xFFFE0300;
    tokens[1] = 0xFFFE | static_cast<DWORD>(words << 16);
    if (size) std::memcpy(&tokens[2], data, size);
    tokens[words + 2] = 0x0000FFFF;
    ID3DXConstantTable* table = nullptr;
    if (FAILED(d3dx::ReadConstantTable(tokens.data(), &table))) {
        if (table) std::abort();
        return 0;
    }
    D3DXCONSTANTTABLE_DESC desc;
    if (FAILED(table->GetDesc(&desc))) std::abort();
    for (UINT i = 0; i < desc.Constants; ++i) {
        D3DXHANDLE h = table->GetConstant(nullptr, i);
        D3DXCONSTANT_DESC c;
        UINT count = 1;
        if (!h || FAILED(table->GetConstantDesc(h, &c, &count))) std::abort();
        for (UINT e = 0; e < c.Elements && e < 4; ++e) table->GetConstantElement(h, e);
        table->GetConstantByName(nullptr, c.Name);
    }
    table->Release();
    return 0;
}
