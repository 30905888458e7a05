// Draws the program's icon, a disc with its fading afterimages on a dark tile, and writes
// it as a Windows .ico file with 16x16 and 32x32 32-bit images (colour plus AND mask).
//   afterimage_icongen <output.ico>
// The committed afterimage.ico was made by this program.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

// Computes the icon's pixels from formulas and serialises them by hand. Colours are straight, not
// premultiplied, with components from 0 to 1 until they are rounded to bytes. main asks IconImage
// for one image per size; IconImage has Draw fill the pixels, where Coverage turns shapes into
// alpha and Over stacks the layers. The images must exist before the directory is written, since
// its offsets depend on their lengths.
struct Rgba {
    double r, g, b, a;
};

Rgba Over(Rgba top, Rgba under)
{
    // The lower layer counts for what the upper one lets through, and mix divides by the total
    // alpha to get back to straight colour. A half-opaque 1.0 over an opaque 0.0 gives a = 1 and
    // 0.5.
    double a = top.a + under.a * (1 - top.a);
    // Two fully transparent layers would make mix divide by zero.
    if (a <= 0)
        return {0, 0, 0, 0};
    auto mix = [&](double t, double u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

// Coverage of a pixel by a shape, from 4x4 samples.
template <class Inside>
double Coverage(int x, int y, Inside inside)
{
    int hits = 0;
    // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on both axes; 8 hits of 16 give
    // 0.5, which smooths the edges.
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            hits += inside(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0) ? 1 : 0;
    return hits / 16.0;
}

std::vector<Rgba> Draw(int size)
{
    // Shapes are laid out on a 32-unit grid; s is 0.5 for the 16-pixel image, so both sizes show
    // the same picture.
    const double s = size / 32.0;
    std::vector<Rgba> image(static_cast<std::size_t>(size * size), Rgba{0, 0, 0, 0});
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgba p{0, 0, 0, 0};
            // The tile: a rounded square, deep blue, lighter towards the top.
            double tile = Coverage(x, y, [&](double px, double py) {
                double r = 6 * s, lo = 1 * s, hi = 31 * s;
                // The nearest point of an inner square, 7 to 25 at size 32. The tile is what lies
                // within 6 of it: the corner (1, 1) is about 8.5 from (7, 7) and falls outside.
                double cx = std::clamp(px, lo + r, hi - r), cy = std::clamp(py, lo + r, hi - r);
                return px >= lo && px <= hi && py >= lo && py <= hi && std::hypot(px - cx, py - cy) <= r;
            });
            double shade = 0.55 + 0.45 * (1.0 - y / static_cast<double>(size));
            p = Over(Rgba{0.07 * shade, 0.12 * shade, 0.32 * shade, tile}, p);
            // Three fading afterimages, then the disc itself.
            const double xs[] = {9, 14, 19, 24};
            const double alphas[] = {0.22, 0.38, 0.6, 1.0};
            for (int k = 0; k < 4; ++k) {
                double c = Coverage(x, y, [&](double px, double py) {
                    double dx = (px - xs[k] * s) / (5.5 * s), dy = (py - 17 * s) / (3.6 * s);
                    return dx * dx + dy * dy <= 1.0;
                });
                // Multiplying by tile keeps the shape inside the rounded edge. Later discs cover
                // earlier ones.
                p = Over(Rgba{1.0, 0.62 + 0.08 * k, 0.15, c * alphas[k] * tile}, p);
            }
            // The dome on top of the disc.
            double dome = Coverage(x, y, [&](double px, double py) {
                double dx = (px - 24 * s) / (2.6 * s), dy = (py - 14.2 * s) / (2.6 * s);
                return dx * dx + dy * dy <= 1.0 && py <= 15 * s;
            });
            p = Over(Rgba{0.75, 0.92, 1.0, dome * tile}, p);
            image[static_cast<std::size_t>(y * size + x)] = p;
        }
    }
    return image;
}

void Put16(std::vector<std::uint8_t>& out, unsigned v)
{
    // Low byte first, as the .ico format wants, whatever the host's byte order.
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::vector<std::uint8_t> IconImage(int size)
{
    std::vector<Rgba> image = Draw(size);
    std::vector<std::uint8_t> out;
    // Mask rows hold one bit per pixel, padded to 32 bits: 4 bytes for both 16 and 32 pixels.
    const int maskStride = ((size + 31) / 32) * 4;
    Put32(out, 40);  // BITMAPINFOHEADER
    Put32(out, static_cast<std::uint32_t>(size));
    Put32(out, static_cast<std::uint32_t>(size * 2));  // colour and mask
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);
    // For size 16 this is 1024 colour bytes plus 64 mask bytes, 1088.
    Put32(out, static_cast<std::uint32_t>(size * size * 4 + maskStride * size));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = size - 1; y >= 0; --y)  // bottom-up
        for (int x = 0; x < size; ++x) {
            const Rgba& p = image[static_cast<std::size_t>(y * size + x)];
            auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
            out.push_back(byte(p.b));
            out.push_back(byte(p.g));
            out.push_back(byte(p.r));
            out.push_back(byte(p.a));
        }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(maskStride), 0);
        // A set bit means transparent, with the leftmost pixel in the top bit: x = 10 sets 0x20 in
        // byte 1.
        for (int x = 0; x < size; ++x)
            if (image[static_cast<std::size_t>(y * size + x)].a < 0.5)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: afterimage_icongen <output.ico>\n");
        return 2;
    }
    const int sizes[] = {16, 32};
    std::vector<std::vector<std::uint8_t>> images;
    for (int size : sizes)
        images.push_back(IconImage(size));
    std::vector<std::uint8_t> file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, static_cast<unsigned>(images.size()));
    // Image data follows the 6-byte header and one 16-byte entry per image, so the first starts at
    // 38 and the second at 38 + 1128 = 1166.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        file.push_back(static_cast<std::uint8_t>(sizes[i]));
        file.push_back(static_cast<std::uint8_t>(sizes[i]));
        file.push_back(0);
        file.push_back(0);
        Put16(file, 1);
        Put16(file, 32);
        Put32(file, static_cast<std::uint32_t>(images[i].size()));
        Put32(file, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images)
        file.insert(file.end(), image.begin(), image.end());
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return out ? 0 : 1;
}
