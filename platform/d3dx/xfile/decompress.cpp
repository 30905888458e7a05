/*
 * Inflates the body of a compressed .x file block by block into one growing buffer. The stated
 * total fixes how much output is expected, and the loop runs until exactly that much exists.
 * Blocks are separate deflate streams, but the tail of the output so far is handed to the next one
 * as its dictionary, so they must be decoded in file order.
 */
#include "d3dx/xfile/decompress.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace d3dx::xfile {

namespace {
constexpr std::size_t kMaxBlock = 32768;
constexpr std::size_t kWindow = 32768;
}  // namespace

bool Decompress(const unsigned char* data, std::size_t size, std::vector<char>* out, std::string* error)
{
    if (size < 4) {
        *error = "compressed file has no size";
        return false;
    }
    std::uint32_t total;
    std::memcpy(&total, data, 4);
    if (total < 16) {
        *error = "compressed file gives a size smaller than its header";
        return false;
    }
    // The stated size counts the 16-byte header, so a total of 116 means 100 bytes of body.
    const std::size_t expected = total - 16;
    out->clear();
    // Reserve only what the input could plausibly inflate to; the size field is not trusted.
    out->reserve(expected < size * 8 ? expected : size * 8);

    std::size_t pos = 4;
    while (out->size() < expected) {
        if (size - pos < 6) {
            *error = "compressed file ends inside a block header";
            return false;
        }
        std::uint16_t raw, packed;
        std::memcpy(&raw, data + pos, 2);
        std::memcpy(&packed, data + pos + 2, 2);
        pos += 4;
        // The order of the tests matters: `packed` must be at least 2 and fit the remaining input
        // before the two signature bytes are read. It also keeps pos within size for the next
        // subtraction.
        if (raw == 0 || raw > kMaxBlock || packed < 2 || packed > size - pos || data[pos] != 'C' || data[pos + 1] != 'K') {
            *error = "malformed compressed block at offset " + std::to_string(16 + pos - 4);
            return false;
        }
        if (out->size() + raw > expected) {
            *error = "compressed blocks exceed the file's stated size";
            return false;
        }
        z_stream zs;
        std::memset(&zs, 0, sizeof zs);
        if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
            *error = "cannot start decompression";
            return false;
        }
        std::size_t history = out->size() < kWindow ? out->size() : kWindow;
        // Must come before the resize, which may move the buffer; zlib has copied the history by
        // then.
        if (history) inflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(out->data() + out->size() - history), static_cast<uInt>(history));
        std::size_t at = out->size();
        out->resize(at + raw);
        zs.next_in = const_cast<Bytef*>(data + pos + 2);
        zs.avail_in = packed - 2u;
        zs.next_out = reinterpret_cast<Bytef*>(out->data() + at);
        zs.avail_out = raw;
        int rc = inflate(&zs, Z_FINISH);
        std::size_t produced = raw - zs.avail_out;
        inflateEnd(&zs);
        // A block that does not report its stream end is still accepted if it filled its `raw`
        // bytes exactly.
        if ((rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR) || produced != raw) {
            *error = "corrupt compressed block at offset " + std::to_string(16 + pos - 4);
            return false;
        }
        pos += packed;
    }
    return true;
}

}  // namespace d3dx::xfile
