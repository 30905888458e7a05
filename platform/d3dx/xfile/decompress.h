// The compressed .x encodings ("tzip", "bzip"): MSZIP blocks of raw deflate data.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace d3dx::xfile {

// `data` is what follows the 16-byte header: the uncompressed size of the whole file (a
// DWORD that counts the header too), then blocks of { WORD uncompressed size, WORD
// compressed size, "CK", deflate data }, where the compressed size counts the "CK".
// Each block may refer back to the previous 32 KiB of output. Writes the decompressed
// body (without the header) to `out`.
bool Decompress(const unsigned char* data, std::size_t size, std::vector<char>* out, std::string* error);

}  // namespace d3dx::xfile
