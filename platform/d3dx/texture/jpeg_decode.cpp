// JPEG through libjpeg-turbo. Its errors arrive by longjmp: everything that lives across
// the setjmp is plain data owned by the caller, so a jump skips no destructor.
#include "d3dx/texture/image_codecs.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include <new>
#include <vector>

namespace d3dx {
namespace {

// A progressive file keeps every coefficient in memory: a forged frame size is refused
// by the memory manager (which has no backing store) instead of being allocated.
constexpr long kMaxDecoderMemory = 512L << 20;

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    cinfo->err->format_message(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings are quiet, except the end of the data before the end of the image: a
// truncated file is refused rather than finished in grey.
void OnMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) OnError(cinfo);
}

// Adobe CMYK files store the inks inverted; YCCK comes out as the same CMYK.
void CmykToBgra(std::uint8_t* row, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x) {
        std::uint8_t* p = row + x * 4;
        unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        p[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        p[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        p[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
        p[3] = 0xFF;
    }
}

bool ReadJpeg(const std::uint8_t* data, std::size_t size, JpegErrors* errors, std::vector<std::uint8_t>* pixels,
              JDIMENSION* width, JDIMENSION* height)
{
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&errors->manager);
    errors->manager.error_exit = OnError;
    errors->manager.emit_message = OnMessage;
    if (setjmp(errors->jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > kMaxImageSide || cinfo.image_height > kMaxImageSide)
        ERREXIT1(&cinfo, JERR_IMAGE_TOO_BIG, kMaxImageSide);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    *width = cinfo.output_width;
    *height = cinfo.output_height;
    // Rows are added as they decode, so that a forged size in a short file fails before
    // its whole image is allocated.
    const std::size_t rowBytes = static_cast<std::size_t>(*width) * 4;
    bool allocated = true;  // the jump goes from outside the handler
    try {
        pixels->reserve(rowBytes * *height);
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        pixels->resize(pixels->size() + rowBytes);  // within the reserved capacity
        JSAMPROW row = pixels->data() + static_cast<std::size_t>(cinfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) CmykToBgra(row, *width, cinfo.saw_Adobe_marker);
    }
    // The rows are all there: what follows them (or its absence) does not matter.
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Image* image, std::string* error)
{
    JpegErrors errors{};
    std::vector<std::uint8_t> pixels;
    JDIMENSION width = 0, height = 0;
    if (!ReadJpeg(data, size, &errors, &pixels, &width, &height)) {
        *error = std::string("cannot decode JPEG: ") + errors.message;
        return false;
    }
    image->width = width;
    image->height = height;
    image->format = D3DFMT_X8R8G8B8;
    image->fileFormat = FileFormat::Jpg;
    image->levels.assign(1, std::move(pixels));
    return true;
}

}  // namespace d3dx
