// PNG through libpng. libpng reports errors by longjmp: everything that lives across the
// setjmp is plain data owned by the caller, so a jump skips no destructor.
#include "d3dx/texture/image_codecs.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace d3dx {
namespace {

struct PngInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
    char message[128];
};

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    std::snprintf(input->message, sizeof input->message, "%s", message ? message : "corrupt PNG file");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void Read(png_structp png, png_bytep out, png_size_t length)
{
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (length > input->size - input->at) png_error(png, "truncated PNG file");
    std::memcpy(out, input->data + input->at, length);
    input->at += length;
}

// Reads the header, sets the transforms to 8-bit B, G, R, A, then reads the rows into
// `pixels`. No local set after the setjmp is read after a jump back to it.
bool ReadPng(PngInput* input, std::vector<std::uint8_t>* pixels, std::vector<png_bytep>* rows,
             png_uint_32* width, png_uint_32* height, bool* alpha)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, input, OnError, OnWarning);
    if (!png) {
        std::snprintf(input->message, sizeof input->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(input->message, sizeof input->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, input, Read);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    *alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
        *alpha = true;
    }
    if (depth == 16) png_set_strip_16(png);
    if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    if (!*alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(*width) * 4) png_error(png, "unexpected PNG layout");
    // Rows are added as they decode, so that a forged size in a short file fails before
    // its whole image is allocated; interlaced images need every row from the start.
    const std::size_t rowBytes = static_cast<std::size_t>(*width) * 4;
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    bool allocated = true;  // the jump goes from outside the handler
    try {
        pixels->reserve(rowBytes * *height);
        if (interlaced) {
            pixels->resize(rowBytes * *height);
            rows->resize(*height);
            for (png_uint_32 y = 0; y < *height; ++y) (*rows)[y] = pixels->data() + y * rowBytes;
        }
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) png_error(png, "out of memory");
    if (interlaced) {
        png_read_image(png, rows->data());
    } else {
        for (png_uint_32 y = 0; y < *height; ++y) {
            pixels->resize(pixels->size() + rowBytes);  // within the reserved capacity
            png_read_row(png, pixels->data() + y * rowBytes, nullptr);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, Image* image, std::string* error)
{
    PngInput input{data, size, 0, {}};
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0, height = 0;
    bool alpha = false;
    if (!ReadPng(&input, &pixels, &rows, &width, &height, &alpha)) {
        *error = std::string("cannot decode PNG: ") + input.message;
        return false;
    }
    image->width = width;
    image->height = height;
    image->format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    image->fileFormat = FileFormat::Png;
    image->levels.assign(1, std::move(pixels));
    return true;
}

}  // namespace d3dx
