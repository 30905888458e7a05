// Image files as the texture loader decodes them: formats chosen from the file, DDS with
// its levels, DXT blocks, box-filtered mip chains, and corrupt files.
#include "d3dx/texture/dxt.h"
#include "d3dx/texture/image.h"
#include "golden.h"
#include "xwriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using d3dx::Image;

// Feeds the image decoder whole files held in strings, many of them built byte by byte here, and
// checks the format, level sizes and single pixels of the result, or the refusal. Dds and Png,
// with Chunk and Bytes, assemble input files; Decode hands them to d3dx::DecodeImage and Pixel
// reads 32-bit results back. CorpusFile gives an empty string when it cannot read a sample, so the
// tests check for that first: an empty input is refused too and would pass as a corrupt one. Block
// compression and mip building are tested directly on images filled in memory.
std::string Dds(std::uint32_t w, std::uint32_t h, std::uint32_t mips, std::uint32_t fourCC, std::uint32_t bits,
                const std::uint32_t masks[4], std::uint32_t pfFlags, const std::string& payload)
{
    // 31 words are the 124 bytes that hdr[0] states; hdr[n] lands at file offset 4 + 4n, after the
    // magic.
    std::uint32_t hdr[31] = {};
    hdr[0] = 124;
    // Caps, height, width and pixel-format flags; the mip-count flag is added only when there is
    // more than one level.
    hdr[1] = 0x1007 | (mips > 1 ? 0x20000u : 0u);
    hdr[2] = h;
    hdr[3] = w;
    hdr[6] = mips;
    hdr[18] = 32;  // pixel format
    hdr[19] = pfFlags;
    hdr[20] = fourCC;
    hdr[21] = bits;
    if (masks) std::memcpy(&hdr[22], masks, 16);
    hdr[26] = 0x1000;
    std::string out = "DDS ";
    out.append(reinterpret_cast<const char*>(hdr), sizeof hdr);
    return out + payload;
}

bool Decode(const std::string& file, Image* image, std::string* error)
{
    return d3dx::DecodeImage(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), image, error);
}

// Only for 32-bit formats: i counts pixels from the top left, row after row, with no range check.
// The copy avoids a 32-bit read from bytes that need not be aligned for it.
std::uint32_t Pixel(const Image& im, std::size_t level, std::size_t i)
{
    std::uint32_t p;
    std::memcpy(&p, im.levels[level].data() + i * 4, 4);
    return p;
}

// A file of the image fuzzer's corpus; empty when missing.
std::string CorpusFile(const std::string& name)
{
    const char* root = std::getenv("AFTERIMAGE_SOURCE_DIR");
    if (!root) return std::string();
    std::ifstream in(std::string(root) + "/tests/fuzz/image/corpus/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(Image, FormatComesFromTheFile)
{
    Image im;
    std::string error;
    ASSERT_TRUE(Decode(xgen::CheckerBmp(16, 0xFF102030u, 0xFFFFFFFFu), &im, &error)) << error;
    EXPECT_EQ(im.format, D3DFMT_X8R8G8B8);  // 24-bit BMP: no alpha
    EXPECT_EQ(im.width, 16u);
    EXPECT_EQ(im.fileFormat, d3dx::FileFormat::Bmp);
    EXPECT_EQ(Pixel(im, 0, 0), 0xFF102030u);  // the top row is the last one stored

    // A PNG with an alpha channel.
    testsupport::Image png;
    png.width = 2;
    png.height = 1;
    png.pixels = {0x80FF0000u, 0xFF00FF00u};
    const std::string path = testing::TempDir() + "image_test_alpha.png";
    ASSERT_TRUE(testsupport::SavePng(path, png, true));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(Decode(bytes, &im, &error)) << error;
    EXPECT_EQ(im.format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(im.fileFormat, d3dx::FileFormat::Png);
    EXPECT_EQ(Pixel(im, 0, 0), 0x80FF0000u);
    EXPECT_EQ(Pixel(im, 0, 1), 0xFF00FF00u);
}

TEST(Image, DdsKeepsDxtBlocksAndItsMipLevels)
{
    // 8x8 DXT1 with 4 levels: 4 + 1 + 1 + 1 blocks of 8 bytes.
    std::string blocks(7 * 8, '\x11');
    Image im;
    std::string error;
    // 0x4 in the pixel-format flags says the format is the four-character code, so the bit count
    // and the masks stay empty.
    ASSERT_TRUE(Decode(Dds(8, 8, 4, D3DFMT_DXT1, 0, nullptr, 0x4, blocks), &im, &error)) << error;
    EXPECT_EQ(im.format, D3DFMT_DXT1);
    ASSERT_EQ(im.levels.size(), 4u);
    // Level 0 is 2x2 blocks of 8 bytes; the 4x4, 2x2 and 1x1 levels still take one whole block
    // each. The cut at 48 bytes below leaves six blocks, so the last level has no data.
    EXPECT_EQ(im.levels[0].size(), 32u);
    EXPECT_EQ(im.levels[3].size(), 8u);
    // A level missing from the data is a truncated file.
    EXPECT_FALSE(Decode(Dds(8, 8, 4, D3DFMT_DXT1, 0, nullptr, 0x4, blocks.substr(0, 48)), &im, &error));
}

TEST(Image, DdsUncompressedPixelsGoThroughTheirMasks)
{
    const std::uint32_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0};
    // The length is explicit because the data starts with a zero byte. Little-endian, 00 F8 is
    // 0xF800 and E0 07 is 0x07E0; the full 5-bit and 6-bit fields widen to 0xFF.
    std::string px("\x00\xF8\xE0\x07", 4);  // red, green
    Image im;
    std::string error;
    ASSERT_TRUE(Decode(Dds(2, 1, 1, 0, 16, rgb565, 0x40, px), &im, &error)) << error;
    EXPECT_EQ(im.format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(Pixel(im, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(im, 0, 1), 0xFF00FF00u);

    const std::uint32_t abgr[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    // As a little-endian word the bytes are 0x40302010, and the red mask picks the low byte, so
    // the masks and not the byte order give 0x40102030. Flag 0x41 adds alpha to the RGB flag.
    std::string px32("\x10\x20\x30\x40", 4);  // R=0x10 G=0x20 B=0x30 A=0x40
    ASSERT_TRUE(Decode(Dds(1, 1, 1, 0, 32, abgr, 0x41, px32), &im, &error)) << error;
    EXPECT_EQ(im.format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(Pixel(im, 0, 0), 0x40102030u);
}

TEST(Image, DxtBlocksDecodeAndSurviveARoundTrip)
{
    // DXT1: colour0 red, colour1 blue, indices 0,1,2,3 in the first row.
    const std::uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    std::uint8_t px[16 * 4];
    // 0xE4 is 11 10 01 00 in binary, read from the low bits: indices 0, 1, 2, 3. Colour 0 (0xF800)
    // is greater than colour 1 (0x001F), which selects the mode with two blended colours instead
    // of one blend and transparent black.
    d3dx::DecodeDxt(D3DFMT_DXT1, block, 4, 4, px);
    auto at = [&](int i) {
        std::uint32_t p;
        std::memcpy(&p, px + i * 4, 4);
        return p;
    };
    EXPECT_EQ(at(0), 0xFFFF0000u);
    EXPECT_EQ(at(1), 0xFF0000FFu);
    EXPECT_EQ(at(2), 0xFFAA0055u);  // 2/3 red + 1/3 blue
    EXPECT_EQ(at(3), 0xFF5500AAu);
    EXPECT_EQ(at(4), 0xFFFF0000u);

    // Flat colours survive encode + decode in DXT5, alpha included.
    Image im;
    im.width = im.height = 4;
    im.format = D3DFMT_A8R8G8B8;
    im.levels.assign(1, std::vector<std::uint8_t>(64));
    for (int i = 0; i < 16; ++i) {
        // Two rows of half-transparent red over two of opaque blue: two colours and two alphas fit
        // the endpoints of a single block, so nothing depends on interpolation.
        std::uint32_t p = i < 8 ? 0x80FF0000u : 0xFF0000FFu;
        std::memcpy(im.levels[0].data() + i * 4, &p, 4);
    }
    // Both calls rewrite im in place: 64 bytes become one 16-byte block and then 32-bit pixels
    // again, which Pixel needs.
    d3dx::CompressTo(&im, D3DFMT_DXT5);
    EXPECT_EQ(im.levels[0].size(), 16u);
    d3dx::Decompress(&im);
    EXPECT_EQ(Pixel(im, 0, 0), 0x80FF0000u);
    EXPECT_EQ(Pixel(im, 0, 15), 0xFF0000FFu);
}

TEST(Image, MipChainsAreBoxFilteredDownToOnePixel)
{
    Image im;
    im.width = 3;
    im.height = 2;
    im.format = D3DFMT_A8R8G8B8;
    const std::uint32_t src[6] = {0xFF000000u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF0000FFu, 0xFFFFFFFFu};
    im.levels.assign(1, std::vector<std::uint8_t>(24));
    std::memcpy(im.levels[0].data(), src, 24);
    EXPECT_EQ(d3dx::FullChainLength(3, 2), 2u);
    EXPECT_EQ(d3dx::FullChainLength(256, 64), 9u);
    d3dx::BuildMips(&im, 8);
    ASSERT_EQ(im.levels.size(), 2u);  // 3x2 -> 1x1
    // Width 3 halves to 1, so the white third column is not sampled. Blue is (0 + 255 + 0 + 255) /
    // 4 = 127.5, rounded up to 0x80.
    EXPECT_EQ(Pixel(im, 1, 0), 0xFF000080u);  // the average of black and blue columns
}

TEST(Image, CorruptFilesAreRefused)
{
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(40, 'x');
    const std::string bmp = xgen::CheckerBmp(8, 0, 0).substr(0, 60);
    const std::uint32_t masks[4] = {0xFF0000, 0xFF00, 0xFF, 0};
    // The 8-byte payloads are one full DXT1 block and the 64-byte one is enough for 16 pixels, so
    // in those rows the zero width, the unknown code or the 12-bit depth is at fault, not a short
    // file.
    const std::string cases[] = {
        "", "hello", png, bmp, "DDS " + std::string(20, '\0'),
        Dds(0, 4, 1, D3DFMT_DXT1, 0, nullptr, 0x4, std::string(8, '\0')),
        Dds(100000, 100000, 1, D3DFMT_DXT1, 0, nullptr, 0x4, ""),
        Dds(4, 4, 1, 0x12345678, 0, nullptr, 0x4, std::string(8, '\0')),
        Dds(4, 4, 1, 0xFFFFFFFF, 0, nullptr, 0x4, std::string(8, '\0')),  // found by the fuzzer
        Dds(4, 4, 1, 0, 12, masks, 0x40, std::string(64, '\0')),
    };
    for (const std::string& c : cases) {
        // Fresh for each case, so an error text left by an earlier file cannot satisfy the check
        // below.
        Image im;
        std::string error;
        EXPECT_FALSE(Decode(c, &im, &error)) << c.size() << " bytes: " << c.substr(0, 4);
        EXPECT_FALSE(error.empty());
    }
}

TEST(Image, AJpegWhoseScanUsesAnUndefinedQuantisationTableIsRefused)
{
    // The decoder would dequantise with whatever its table memory held.
    const std::string jpeg = CorpusFile("checker.jpg");
    ASSERT_FALSE(jpeg.empty());
    Image im;
    std::string error;
    // The intact file must decode, so that the refusal at the end can be put down to the tables
    // taken out.
    ASSERT_TRUE(Decode(jpeg, &im, &error)) << error;
    std::string stripped = jpeg.substr(0, 2);  // SOI, then every segment but the DQTs up to the scan
    std::size_t i = 2;
    while (i + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[i + 1]) != 0xDA) {
        // A segment is a two-byte marker and a big-endian length that counts itself but not the
        // marker, hence 2 + length: a table with length 67 takes 69 bytes. The casts matter
        // because char may be signed, and 0xDB or 0xDA would then compare as negative.
        const std::size_t length = (static_cast<unsigned char>(jpeg[i + 2]) << 8) | static_cast<unsigned char>(jpeg[i + 3]);
        if (static_cast<unsigned char>(jpeg[i + 1]) != 0xDB) stripped += jpeg.substr(i, 2 + length);
        i += 2 + length;
    }
    // i is how much of the original was walked, so the difference is what was dropped; more than
    // 64 bytes means that at least one table went.
    ASSERT_LT(stripped.size() + 64, i) << "checker.jpg has a quantisation table";
    stripped += jpeg.substr(i);
    EXPECT_FALSE(Decode(stripped, &im, &error));
}

TEST(Image, FuzzerFindingsAreRefused)
{
    // Inputs that once crashed a decoder; they live with the fuzzer's corpus.
    for (const char* name : {"regression-fourcc.dds", "regression-huffman.jpg", "regression-huffman-fill.jpg",
                             "regression-bmp-size.bmp", "regression-empty-idat.png",
                             "regression-zero-width.bmp", "regression-jpeg-frame.jpg",
                             "regression-png-chunk-size.png", "regression-jpeg-tables.jpg",
                             "regression-jpeg-sequential-ac-table.jpg", "regression-jpeg-no-quant-table.jpg",
                             "regression-bmp-unknown-compression.bmp", "regression-bmp-os2-size.bmp"}) {
        const std::string bytes = CorpusFile(name);
        ASSERT_FALSE(bytes.empty()) << name;
        Image im;
        std::string error;
        EXPECT_FALSE(Decode(bytes, &im, &error)) << name;
    }
}

}  // namespace

namespace {

// A PNG of one IDAT from raw scanlines (each with its filter byte), with `extra` chunks
// (already framed) before the data.
std::string Chunk(const char* type, const std::string& body)
{
    std::string c;
    for (int s = 24; s >= 0; s -= 8) c += static_cast<char>(body.size() >> s);
    c += std::string(type, 4) + body;
    // The checksum covers type and body but not the length, hence the skip of 4 bytes; the inner
    // crc32 call gives zlib's starting value.
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(c.data() + 4), static_cast<uInt>(c.size() - 4));
    for (int s = 24; s >= 0; s -= 8) c += static_cast<char>(crc >> s);
    return c;
}

// w, h and depth are written as given and not checked against rows, so the caller must size the
// scanlines to match; extra lands between IHDR and IDAT, where PLTE and tRNS have to be.
std::string Png(std::uint32_t w, std::uint32_t h, int depth, int colorType, const std::string& rows,
                const std::string& extra = "", int interlace = 0)
{
    std::string ihdr;
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) ihdr += static_cast<char>(v >> s);
    ihdr += {static_cast<char>(depth), static_cast<char>(colorType), 0, 0, static_cast<char>(interlace)};
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(size);
    return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", ihdr) + extra + Chunk("IDAT", packed) + Chunk("IEND", "");
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

TEST(Image, PngPixelLayoutsDecodeToEightBitBgra)
{
    struct Case {
        const char* what;
        std::string file;
        D3DFORMAT format;
        std::uint32_t first, second;
    };
    const std::string palette = Chunk("PLTE", Bytes({255, 0, 0, 0, 0, 255}));
    // In the 1-bit row 0x40 is 01000000, so the first pixel is 0 and the second 1, widened to
    // 0xFF. The one-byte tRNS chunk covers palette entry 0; entry 1 stays opaque. The colour key
    // 1, 2, 3 equals the first pixel, which gets alpha 0. In the interlaced 1x2 image the two
    // pixels fall in different passes, so each has its own filter byte.
    const Case cases[] = {
        {"grey", Png(2, 1, 8, 0, Bytes({0, 0x40, 0xC0})), D3DFMT_X8R8G8B8, 0xFF404040u, 0xFFC0C0C0u},
        {"1-bit grey", Png(2, 1, 1, 0, Bytes({0, 0x40})), D3DFMT_X8R8G8B8, 0xFF000000u, 0xFFFFFFFFu},
        {"grey and alpha", Png(2, 1, 8, 4, Bytes({0, 0x10, 0x80, 0x20, 0xFF})), D3DFMT_A8R8G8B8, 0x80101010u,
         0xFF202020u},
        {"16-bit colour keeps the high bytes",
         Png(2, 1, 16, 2, Bytes({0, 0x12, 0xFF, 0x34, 0xFF, 0x56, 0xFF, 0xAB, 0, 0xCD, 0, 0xEF, 0})),
         D3DFMT_X8R8G8B8, 0xFF123456u, 0xFFABCDEFu},
        {"palette", Png(2, 1, 8, 3, Bytes({0, 0, 1}), palette), D3DFMT_X8R8G8B8, 0xFFFF0000u, 0xFF0000FFu},
        {"palette with transparency", Png(2, 1, 8, 3, Bytes({0, 0, 1}), palette + Chunk("tRNS", Bytes({0x40}))),
         D3DFMT_A8R8G8B8, 0x40FF0000u, 0xFF0000FFu},
        {"colour key", Png(2, 1, 8, 2, Bytes({0, 1, 2, 3, 4, 5, 6}), Chunk("tRNS", Bytes({0, 1, 0, 2, 0, 3}))),
         D3DFMT_A8R8G8B8, 0x00010203u, 0xFF040506u},
        {"interlaced", Png(1, 2, 8, 6, Bytes({0, 9, 8, 7, 0x60, 0, 1, 2, 3, 0x70}), "", 1), D3DFMT_A8R8G8B8,
         0x60090807u, 0x70010203u},
    };
    for (const Case& c : cases) {
        Image im;
        std::string error;
        ASSERT_TRUE(Decode(c.file, &im, &error)) << c.what << ": " << error;
        EXPECT_EQ(im.fileFormat, d3dx::FileFormat::Png) << c.what;
        EXPECT_EQ(im.format, c.format) << c.what;
        EXPECT_EQ(Pixel(im, 0, 0), c.first) << c.what;
        EXPECT_EQ(Pixel(im, 0, 1), c.second) << c.what;
    }
}

TEST(Image, DamagedPngAndJpegFilesGiveTheDecodersReason)
{
    const std::string good = Png(2, 1, 8, 0, Bytes({0, 0x40, 0xC0}));
    std::string badCrc = good;
    // 8 bytes of signature, 4 of length, 4 of type and 13 of data put the checksum at offset 29.
    badCrc[29] ^= 1;  // inside the IHDR's checksum
    const std::string jpeg = CorpusFile("checker.jpg");
    ASSERT_FALSE(jpeg.empty());
    ASSERT_GT(jpeg.size(), 200u);
    struct Case {
        const char* what;
        std::string file;
        const char* reason;
    };
    // The last 12 bytes of a PNG are the IEND chunk, so cutting 20 also removes the checksum and
    // last 4 data bytes of IDAT. The 9000-pixel row carries its full 9001 bytes, so just the width
    // is refused.
    const Case cases[] = {
        {"PNG cut inside its data", good.substr(0, good.size() - 20), "cannot decode PNG: "},
        {"PNG with a wrong checksum", badCrc, "cannot decode PNG: "},
        {"PNG wider than the limit", Png(9000, 1, 8, 0, std::string(9001, '\0')), "cannot decode PNG: "},
        {"JPEG cut inside its scan", jpeg.substr(0, jpeg.size() - 40), "cannot decode JPEG: Premature end"},
        {"JPEG with only its start marker", jpeg.substr(0, 2), "cannot decode JPEG: "},
    };
    for (const Case& c : cases) {
        Image im;
        std::string error;
        EXPECT_FALSE(Decode(c.file, &im, &error)) << c.what;
        EXPECT_EQ(error.rfind(c.reason, 0), 0u) << c.what << ": " << error;
    }
}

// Print files come as Adobe CMYK JPEGs: they decode to the colour they print.
TEST(Image, CmykJpegDecodesToItsColour)
{
    const std::string jpeg = CorpusFile("cmyk.jpg");
    ASSERT_FALSE(jpeg.empty());
    Image im;
    std::string error;
    ASSERT_TRUE(Decode(jpeg, &im, &error)) << error;
    EXPECT_EQ(im.fileFormat, d3dx::FileFormat::Jpg);
    EXPECT_EQ(im.format, D3DFMT_X8R8G8B8);
    ASSERT_EQ(im.width, 8u);
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint32_t p = Pixel(im, 0, i);
        EXPECT_GE(p >> 16 & 0xFF, 0xF8u) << i;  // red, within the codec's rounding
        EXPECT_LE(p >> 8 & 0xFF, 0x08u) << i;
        EXPECT_LE(p & 0xFF, 0x08u) << i;
        EXPECT_EQ(p >> 24, 0xFFu) << i;
    }
}

}  // namespace
