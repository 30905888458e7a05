// CGlyphFont on the reference device: the glyph texture and its layout, the device
// resources, and DrawString observed through a device that records the draws and the
// vertices each draw reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forwarding_device.h"
#include "test_device.h"
#include "golden.h"
#include "text/glyph_font.h"
#include "windows.h"

namespace {

// One recorded DrawPrimitive call. The vertex list stays empty when stream 0 is unbound, has
// another stride or cannot be locked.
struct Draw {
    D3DPRIMITIVETYPE type;
    UINT startVertex;
    UINT primitives;
    std::vector<ScreenGlyphVertex> vertices;  // what stream 0 held for this draw
};

// Records every DrawPrimitive with the vertices it reads; can cap the maximum texture
// width it reports and make creations fail.
class RecordingDevice final : public ForwardingDevice {
public:
    using ForwardingDevice::ForwardingDevice;

    // The real caps are fetched first and only the width is replaced, so a test can imitate a
    // smaller device while the other limits stay those of the inner one.
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS9* caps) override
    {
        HRESULT hr = inner->GetDeviceCaps(caps);
        if (SUCCEEDED(hr) && maxTextureWidth)
            caps->MaxTextureWidth = maxTextureWidth;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DTexture9** texture, HANDLE* shared) override
    {
        // The default S_OK is not a failure, so calls pass through until a test stores an error
        // code here. The output is nulled, as the caller would otherwise see an unset pointer.
        if (FAILED(failTexture)) {
            *texture = nullptr;
            return failTexture;
        }
        return inner->CreateTexture(w, h, levels, usage, format, pool, texture, shared);
    }
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                 IDirect3DVertexBuffer9** buffer, HANDLE* shared) override
    {
        // Works like failTexture but separately, so a test can let the texture succeed and fail
        // only the later vertex buffer.
        if (FAILED(failVertexBuffer)) {
            *buffer = nullptr;
            return failVertexBuffer;
        }
        return inner->CreateVertexBuffer(length, usage, fvf, pool, buffer, shared);
    }
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        // The vertices are copied before the call is forwarded, because the next batch of the same
        // string may overwrite the same part of the buffer.
        Draw draw{type, start, count, {}};
        IDirect3DVertexBuffer9* stream = nullptr;
        UINT offset = 0, stride = 0;
        if (SUCCEEDED(inner->GetStreamSource(0, &stream, &offset, &stride)) && stream) {
            void* data = nullptr;
            // The stride check guards the cast: start is counted in whole ScreenGlyphVertex
            // elements, so another stride would make the pointer arithmetic read the wrong bytes.
            if (stride == sizeof(ScreenGlyphVertex) && SUCCEEDED(stream->Lock(0, 0, &data, D3DLOCK_READONLY))) {
                const auto* first = static_cast<const ScreenGlyphVertex*>(data) + start;
                // Three vertices per primitive holds for triangle lists, the type the batch test
                // requires.
                draw.vertices.assign(first, first + count * 3);
                stream->Unlock();
            }
            // GetStreamSource added a reference; keeping it would show up in the count that
            // TearDown checks.
            stream->Release();
        }
        draws.push_back(std::move(draw));
        return inner->DrawPrimitive(type, start, count);
    }

    UINT maxTextureWidth = 0;  // 0: the inner device's
    HRESULT failTexture = S_OK;
    HRESULT failVertexBuffer = S_OK;
    // Grows with each draw until DrawText clears it.
    std::vector<Draw> draws;
};

// The golden image has this size too, so changing either constant makes the comparison fail on
// size until the golden file is rewritten.
constexpr UINT kTargetWidth = 256;
constexpr UINT kTargetHeight = 48;

// Gives each test its own window, reference device and recording wrapper. Fonts are locals of the
// test body, so they are destroyed before TearDown counts the references left on the device.
class GlyphFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(window, nullptr);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = testsupport::WindowedParameters(window, kTargetWidth, kTargetHeight);
        IDirect3DDevice9* real = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &real), D3D_OK);
        device = new RecordingDevice(real);
        // Gives up the reference from CreateDevice, so that from here the wrapper is what keeps
        // the real device alive.
        real->Release();
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed, so either pointer may still be
        // null.
        if (device) {
            IDirect3DDevice9* real = device->inner;
            // The extra reference keeps the real device alive past the wrapper's release. The
            // final Release then returns what others still hold: 0 if all is given back, more if,
            // say, a font's texture or state block survives.
            real->AddRef();
            device->Release();
            EXPECT_EQ(real->Release(), 0u) << "the font left references on the device";
        }
        if (d3d)
            d3d->Release();
    }

    // A font of the demo's kind with all its device objects.
    void Ready(CGlyphFont& font)
    {
        // The order matters: CreateDeviceObjects stores the device and builds the texture, and
        // ResetDeviceObjects, which fails without a device, adds the vertex buffer and state
        // blocks.
        ASSERT_EQ(font.CreateDeviceObjects(device), S_OK);
        ASSERT_EQ(font.ResetDeviceObjects(), S_OK);
    }

    // Draws one opaque yellow string in a scene of its own and returns only the draws it caused.
    // The result is a copy, so it stays valid when the next call clears the recorder.
    std::vector<Draw> DrawText(CGlyphFont& font, float x, float y, const char* text, DWORD flags = 0,
                               HRESULT expected = S_OK)
    {
        device->draws.clear();
        device->BeginScene();
        EXPECT_EQ(font.DrawString(x, y, 0xFFFFFF00, text, flags), expected) << text;
        device->EndScene();
        return device->draws;
    }

    // The vertices of all draws, in order.
    static std::vector<ScreenGlyphVertex> Vertices(const std::vector<Draw>& draws)
    {
        // Six vertices belong to each glyph quad, so quad n of the string starts at index 6 * n
        // even across batches.
        std::vector<ScreenGlyphVertex> all;
        for (const Draw& d : draws)
            all.insert(all.end(), d.vertices.begin(), d.vertices.end());
        return all;
    }

    testsupport::TestWindow testWindow{400, 200};
    HWND window = testWindow.hwnd();
    IDirect3D9* d3d = nullptr;
    RecordingDevice* device = nullptr;
};

// The on-screen width of a glyph's quad, with the margin on both sides included. Rectangles hold
// left, top, right and bottom as fractions of the texture; multiplying by the texture width gives
// raster texels, and dividing by rasterScale gives pixels. At a scale of 0.5, 20 texels cover 40
// pixels. The code must lie in 32 to 127, the range the table is indexed by here.
float GlyphWidth(const CGlyphFont& f, char c)
{
    const float* r = f.glyphRects[c - 32];
    return (r[2] - r[0]) * static_cast<float>(f.textureWidth) / f.rasterScale;
}

// Works as GlyphWidth does, but the rectangle has no vertical margin, so this is the plain cell
// height.
float GlyphHeight(const CGlyphFont& f, char c)
{
    const float* r = f.glyphRects[c - 32];
    return (r[3] - r[1]) * static_cast<float>(f.textureHeight) / f.rasterScale;
}

// The distance a newline moves, taken from the space's rectangle. It is not divided by
// rasterScale, unlike GlyphHeight, so the two differ once the raster has been shrunk.
float LineHeight(const CGlyphFont& f) { return (f.glyphRects[0][3] - f.glyphRects[0][1]) * f.textureHeight; }

// GDI's measure of one character in the font the glyph texture is made from.
SIZE MeasureInGdi(int gdiHeight, const char* text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // A negative height asks GDI for a character height rather than a cell height, so the measured
    // cy can be larger than its absolute value.
    HFONT font = CreateFontA(gdiHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    // The font has to be deselected first, as a GDI object must not be deleted while a device
    // context uses it.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return size;
}

// ---------------------------------------------------------------------------------------
// The rules of the glyph texture.

TEST(GlyphRules, TextureSizeFollowsThePointSize)
{
    // The pairs 15/16, 30/31 and 60/61 sit on both sides of each step, and 400 points shows that
    // the size stops growing at 2048.
    const struct {
        std::uint32_t points, size;
    } cases[] = {{1, 256}, {15, 256}, {16, 512}, {30, 512}, {31, 1024}, {60, 1024}, {61, 2048}, {400, 2048}};
    for (const auto& c : cases)
        EXPECT_EQ(GlyphTextureSize(c.points), c.size) << c.points << " points";
}

TEST(GlyphRules, MarginIsTheCeilingOfThreeTenthsOfTheSpaceHeightInSinglePrecision)
{
    // 10 x 0.3f is slightly above 3.
    const struct {
        // Height 16 gives 4.8 and so 5, and 19 gives 5.7 and so 6. An exact 0.3 would yield 3 for
        // height 10 and 6 for 20; the expected 4 and 7 pin down the rounding of the constant.
        LONG height;
        std::uint32_t margin;
    } cases[] = {{0, 0}, {1, 1}, {10, 4}, {16, 5}, {19, 6}, {20, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(GlyphMarginFor(c.height), c.margin) << c.height;
}

TEST(GlyphRules, TexelsTakeTheTopFourBitsOfTheBlueByteAsAlphaOverWhite)
{
    // Only the lowest byte counts: 0xA7 keeps its high digit A and becomes 0xAFFF, while
    // 0xFFFFFF0F has high digit 0 and gives 0. A texel without coverage is 0x0000, not white with
    // zero alpha.
    const struct {
        DWORD pixel;
        WORD texel;
    } cases[] = {{0x00000000, 0x0000}, {0x0000000F, 0x0000}, {0x00000010, 0x1FFF}, {0x000000FF, 0xFFFF},
                 {0x000000A7, 0xAFFF}, {0xFFFFFF0F, 0x0000}, {0x00FFFF80, 0x8FFF}};
    for (const auto& c : cases)
        EXPECT_EQ(GlyphTexelFromDib(c.pixel), c.texel) << std::hex << c.pixel;
}

TEST(GlyphRules, AGlyphEndingExactlyAtTheEdgeStaysOnItsRowAndOneTexelMoreWraps)
{
    // Margin 2 in a 20-texel row: the first glyph starts at x 2 and the pen moves on by
    // width + 4.
    const struct {
        // The rows form one sequence and cannot be reordered, as each position depends on the pen
        // left by the row before. The drop to a new row uses the height of the glyph being placed:
        // the last one, 9 high, goes from y 12 to 12 + 9 + 1 = 22.
        std::uint32_t width, height;
        std::uint32_t x, y;
    } placements[] = {
        {6, 5, 2, 0},    // ends at 2 + 6 + 2 = 10
        {6, 5, 12, 0},   // ends at 12 + 6 + 2 = 20, the edge itself: stays
        {1, 5, 2, 6},    // 22 + 1 + 2 > 20: a new row, 5 + 1 lower
        {7, 5, 7, 6},    // ends at 7 + 7 + 2 = 16
        {1, 5, 2, 12},   // 18 + 1 + 2 = 21, one texel past the edge: wraps
        {30, 9, 2, 22},  // wider than the texture: a row of its own, not checked further
    };
    // One layout object serves the whole loop, because it carries the pen from glyph to glyph.
    GlyphLayout layout(2, 20);
    for (const auto& p : placements) {
        const GlyphLayout::Position at = layout.Place(p.width, p.height);
        EXPECT_EQ(at.x, p.x) << p.width;
        EXPECT_EQ(at.y, p.y) << p.width;
    }
}

// ---------------------------------------------------------------------------------------
// Construction and the device lifecycle.

TEST(GlyphFontObject, KeepsAtMost79CharactersOfTheFaceName)
{
    // 100 characters show the cut and exactly 79 show that nothing is lost at the limit itself.
    const std::string longName(100, 'f');
    CGlyphFont font(longName.c_str(), 12, Bold);
    EXPECT_EQ(std::string(font.typeface), longName.substr(0, 79));
    CGlyphFont exact(std::string(79, 'g').c_str(), 12, 0);
    EXPECT_EQ(std::string(exact.typeface), std::string(79, 'g'));
    EXPECT_EQ(font.pointSize, 12u);
    EXPECT_EQ(font.styleFlags, static_cast<std::uint32_t>(Bold));
    // The margin comes from measuring the space, which happens in CreateDeviceObjects, so a new
    // font still has 0.
    EXPECT_EQ(font.glyphMargin, 0u);
    EXPECT_EQ(font.device, nullptr);
    EXPECT_EQ(font.glyphTexture, nullptr);
}

TEST(GlyphFontObject, ReleasesWithoutADeviceAndDrawsNothing)
{
    // Releasing what was never created succeeds, so cleanup code needs no checks, whereas drawing
    // and resetting without a device report E_FAIL.
    CGlyphFont font("Arial", 12, Bold);
    EXPECT_EQ(font.LoseDeviceObjects(), S_OK);
    EXPECT_EQ(font.DestroyDeviceObjects(), S_OK);
    EXPECT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "text", 0), E_FAIL);
    EXPECT_EQ(font.ResetDeviceObjects(), E_FAIL);
}

TEST_F(GlyphFontTest, CreatesAManagedA4R4G4B4TextureOfTheRuleSize)
{
    // The two sizes fall on different steps of the size rule, 256 and 512 texels.
    for (std::uint32_t points : {12u, 16u}) {
        CGlyphFont font("Arial", points, Bold);
        ASSERT_EQ(font.CreateDeviceObjects(device), S_OK);
        EXPECT_EQ(font.device, device);
        EXPECT_FLOAT_EQ(font.rasterScale, 1.0f);
        ASSERT_NE(font.glyphTexture, nullptr);
        D3DSURFACE_DESC desc{};
        font.glyphTexture->GetLevelDesc(0, &desc);
        EXPECT_EQ(font.glyphTexture->GetLevelCount(), 1u);
        EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        EXPECT_EQ(desc.Width, GlyphTextureSize(points));
        EXPECT_EQ(desc.Height, desc.Width);
        // The font's own copy of the size must agree with the real texture, since the glyph
        // rectangles are fractions of it.
        EXPECT_EQ(font.textureWidth, desc.Width);
        EXPECT_EQ(font.textureHeight, desc.Width);
        EXPECT_EQ(font.DestroyDeviceObjects(), S_OK);
        EXPECT_EQ(font.device, nullptr);
        EXPECT_EQ(font.glyphTexture, nullptr);
    }
}

TEST_F(GlyphFontTest, LaysTheGlyphsOutInRowsWithTheMarginOfTheMeasuredSpace)
{
    CGlyphFont font("Arial", 12, Bold);
    ASSERT_EQ(font.CreateDeviceObjects(device), S_OK);
    // 12 points at 96 pixels per inch: a GDI height of -16.
    const SIZE space = MeasureInGdi(-16, " ");
    EXPECT_EQ(font.glyphMargin, GlyphMarginFor(space.cy));
    // The texture is square, so the one factor T converts both horizontal and vertical fractions
    // to texels.
    const float T = static_cast<float>(font.textureWidth);
    const float m = static_cast<float>(font.glyphMargin);

    // The space comes first, at x = margin: its rectangle starts at the corner.
    EXPECT_EQ(font.glyphRects[0][0], 0.0f);
    EXPECT_EQ(font.glyphRects[0][1], 0.0f);
    EXPECT_FLOAT_EQ(font.glyphRects[0][3] * T, static_cast<float>(space.cy));
    int rows = 1;
    // Each glyph is checked against its predecessor, so the space, code 32, serves as the first
    // neighbour.
    for (int c = 33; c <= 126; ++c) {
        const float* prev = font.glyphRects[c - 33];
        const float* rect = font.glyphRects[c - 32];
        const char text[2] = {static_cast<char>(c), 0};
        const SIZE size = MeasureInGdi(-16, text);
        // The rectangle is the GDI advance plus a margin on the left and on the right, while the
        // height below carries no margin.
        EXPECT_FLOAT_EQ((rect[2] - rect[0]) * T, size.cx + 2 * m) << text;
        EXPECT_FLOAT_EQ((rect[3] - rect[1]) * T, static_cast<float>(size.cy)) << text;
        EXPECT_LE(rect[2] * T, T) << text << " ends inside the texture";
        // An equal top edge means the same row. There the rectangles touch, because the pen moves
        // on by the width plus two margins.
        if (rect[1] == prev[1]) {
            EXPECT_FLOAT_EQ(rect[0], prev[2]) << text << " follows its neighbour on the row";
        } else {
            ++rows;
            EXPECT_EQ(rect[0], 0.0f) << text << " starts a row";
            // The row step is the height of this glyph plus one empty texel. The check after it
            // adds a margin to the neighbour's right edge, which is where the pen stood before the
            // wrap.
            EXPECT_FLOAT_EQ(rect[1] * T, (prev[1] * T) + size.cy + 1) << text;
            // It did not fit after its neighbour: x + w + margin would pass the edge.
            EXPECT_GT(prev[2] * T + m + size.cx + m, T) << text;
        }
    }
    // Without at least one wrap the branch for new rows would have gone unchecked.
    EXPECT_GT(rows, 1);
    // Code 127 has no glyph: it takes the space's rectangle.
    EXPECT_EQ(std::memcmp(font.glyphRects[95], font.glyphRects[0], sizeof(font.glyphRects[0])), 0);
}

TEST_F(GlyphFontTest, TexelsAreWhiteWithCoverageInsideTheGlyphsAndZeroElsewhere)
{
    CGlyphFont font("Arial", 12, Bold);
    ASSERT_EQ(font.CreateDeviceObjects(device), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(font.glyphTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    auto texel = [&](UINT x, UINT y) {
        // Pitch counts bytes, so the row offset is added to a byte pointer before the cast to
        // 16-bit texels.
        return reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
    };
    std::vector<bool> inked(font.textureWidth * font.textureHeight, false);
    int notWhite = 0;
    for (UINT y = 0; y < font.textureHeight; ++y)
        for (UINT x = 0; x < font.textureWidth; ++x) {
            const WORD t = texel(x, y);
            // A4R4G4B4 keeps alpha in the top four bits; a texel that is not zero must have all
            // twelve colour bits set.
            notWhite += t != 0 && (t & 0x0FFF) != 0x0FFF;
            inked[y * font.textureWidth + x] = t != 0;
        }
    EXPECT_EQ(notWhite, 0);
    // 'W' has ink; the space has none.
    auto inkIn = [&](char c) {
        // Scales the fractions back to texels and counts inked ones over the whole rectangle,
        // margins included.
        const float* r = font.glyphRects[c - 32];
        int count = 0;
        for (UINT y = UINT(r[1] * font.textureHeight); y < UINT(r[3] * font.textureHeight); ++y)
            for (UINT x = UINT(r[0] * font.textureWidth); x < UINT(r[2] * font.textureWidth); ++x)
                count += inked[y * font.textureWidth + x];
        return count;
    };
    // The threshold only asks for a visible letter, so it does not depend on the exact coverage of
    // the font rasteriser.
    EXPECT_GT(inkIn('W'), 20);
    EXPECT_EQ(inkIn(' '), 0);
    font.glyphTexture->UnlockRect(0);
}

TEST_F(GlyphFontTest, ShrinksTheRasterToTheDevicesMaximumTextureWidth)
{
    // 61 points ask for a 2048 texture, so a limit of 1024 halves the raster and gives the scale
    // of 0.5 checked below.
    device->maxTextureWidth = 1024;
    CGlyphFont font("Arial", 61, Bold);
    ASSERT_EQ(font.CreateDeviceObjects(device), S_OK);
    EXPECT_EQ(font.textureWidth, 1024u);
    EXPECT_EQ(font.textureHeight, 1024u);
    EXPECT_FLOAT_EQ(font.rasterScale, 0.5f);
    // The GDI height comes from half of the 96 pixels per inch: -MulDiv(61, 48, 72) = -41.
    const SIZE space = MeasureInGdi(-41, " ");
    // LineHeight does not divide by the scale, so it equals the GDI height of the shrunken font
    // directly.
    EXPECT_FLOAT_EQ(LineHeight(font), static_cast<float>(space.cy));

    // Glyphs are drawn at twice their raster size; a newline moves one raster line.
    ASSERT_EQ(font.ResetDeviceObjects(), S_OK);
    const std::vector<ScreenGlyphVertex> v = Vertices(DrawText(font, 0, 0, "A\nA"));
    ASSERT_EQ(v.size(), 12u);
    // In each quad vertex 0 is the bottom left and vertex 1 the top left, so their difference is
    // the drawn height. Index 7 is the top left of the second A.
    EXPECT_FLOAT_EQ(v[0].y - v[1].y, 2.0f * space.cy);
    EXPECT_FLOAT_EQ(v[7].y - v[1].y, static_cast<float>(space.cy));
}

TEST_F(GlyphFontTest, ATextureCreationFailureIsReturnedAndLeavesNoTexture)
{
    device->failTexture = D3DERR_OUTOFVIDEOMEMORY;
    CGlyphFont font("Arial", 12, Bold);
    EXPECT_EQ(font.CreateDeviceObjects(device), D3DERR_OUTOFVIDEOMEMORY);
    // The device is kept although the texture failed, which is why ResetDeviceObjects can still
    // succeed below while DrawString refuses to draw.
    EXPECT_EQ(font.device, device);
    EXPECT_EQ(font.glyphTexture, nullptr);
    // Without a texture nothing is drawn (the quads would be solid boxes).
    ASSERT_EQ(font.ResetDeviceObjects(), S_OK);
    EXPECT_TRUE(DrawText(font, 0, 0, "AB", 0, E_FAIL).empty());
}

TEST_F(GlyphFontTest, AVertexBufferFailureIsReturnedWithNoStateBlock)
{
    CGlyphFont font("Arial", 12, Bold);
    ASSERT_EQ(font.CreateDeviceObjects(device), S_OK);
    // Set after CreateDeviceObjects, so the texture exists and only the vertex buffer step of
    // ResetDeviceObjects fails.
    device->failVertexBuffer = D3DERR_OUTOFVIDEOMEMORY;
    EXPECT_EQ(font.ResetDeviceObjects(), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(font.vertexBuffer, nullptr);
    // Both blocks must be null as well, so a failed reset leaves no half-built set of objects, and
    // drawing then returns E_FAIL without a draw call.
    EXPECT_EQ(font.restoreBlock, nullptr);
    EXPECT_EQ(font.textBlock, nullptr);
    EXPECT_TRUE(DrawText(font, 0, 0, "AB", 0, E_FAIL).empty());
}

TEST_F(GlyphFontTest, TheLifecycleRepeatsAndEveryReleaseMayRepeat)
{
    CGlyphFont font("Arial", 12, Bold);
    Ready(font);
    EXPECT_NE(font.vertexBuffer, nullptr);
    EXPECT_NE(font.restoreBlock, nullptr);
    EXPECT_NE(font.textBlock, nullptr);
    D3DVERTEXBUFFER_DESC desc{};
    font.vertexBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Size, kGlyphVertexBufferBytes);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    // An FVF of 0 leaves the vertex layout out of the buffer; it is set on the device when
    // drawing, as the caller-state test reads back.
    EXPECT_EQ(desc.FVF, 0u);

    // A device reset: default-pool objects go before it and come back after it.
    EXPECT_EQ(font.LoseDeviceObjects(), S_OK);
    EXPECT_EQ(font.LoseDeviceObjects(), S_OK);
    EXPECT_EQ(font.vertexBuffer, nullptr);
    D3DPRESENT_PARAMETERS pp = testsupport::WindowedParameters(window, kTargetWidth, kTargetHeight);
    // Direct3D 9 refuses a reset while default-pool resources are alive, so D3D_OK here also shows
    // that LoseDeviceObjects let go of its objects.
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(font.ResetDeviceObjects(), S_OK);
    // Six vertices, one quad, prove that the recreated buffer and blocks are usable and not merely
    // present.
    EXPECT_EQ(Vertices(DrawText(font, 0, 0, "A")).size(), 6u);
    EXPECT_EQ(font.ResetDeviceObjects(), S_OK);  // a second reset without a lose leaks nothing

    // Default-pool objects go first and the texture and device second, the reverse of the order in
    // Ready.
    EXPECT_EQ(font.LoseDeviceObjects(), S_OK);
    EXPECT_EQ(font.DestroyDeviceObjects(), S_OK);
    EXPECT_EQ(font.DestroyDeviceObjects(), S_OK);
    EXPECT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "A", 0), E_FAIL);
    // TearDown checks that no reference on the device is left.
}

// ---------------------------------------------------------------------------------------
// DrawString.

TEST_F(GlyphFontTest, DrawsUpTo50CharactersPerDrawOfATriangleList)
{
    CGlyphFont font("Arial", 12, Bold);
    Ready(font);
    // A character takes two triangles, so 50 fill a draw of 100 and the 51st opens a second draw
    // of 2. The rows for 100 characters and for trailing spaces show that no empty draw follows a
    // full batch.
    const struct {
        const char* what;
        std::string text;
        std::vector<UINT> draws;  // triangles per draw
    } cases[] = {
        {"empty", "", {}},
        {"spaces only", "     ", {}},
        {"one", "A", {2}},
        {"49", std::string(49, 'x'), {98}},
        {"50", std::string(50, 'x'), {100}},
        {"51", std::string(51, 'x'), {100, 2}},
        {"100", std::string(100, 'x'), {100, 100}},
        {"spaces do not count", std::string(50, 'x') + "   ", {100}},
    };
    for (const auto& c : cases) {
        const std::vector<Draw> draws = DrawText(font, 4, 4, c.text.c_str());
        std::vector<UINT> triangles;
        for (const Draw& d : draws) {
            EXPECT_EQ(d.type, D3DPT_TRIANGLELIST) << c.what;
            // Each batch is expected at the start of the buffer, which is why the recorder must
            // copy the vertices at draw time.
            EXPECT_EQ(d.startVertex, 0u) << c.what;
            triangles.push_back(d.primitives);
        }
        EXPECT_EQ(triangles, c.draws) << c.what;
    }
}

TEST_F(GlyphFontTest, AQuadSpansTheGlyphAndItsMarginsAtHalfPixelOffsets)
{
    CGlyphFont font("Arial", 12, Bold);
    Ready(font);
    const std::vector<ScreenGlyphVertex> v = Vertices(DrawText(font, 10, 20, "A"));
    ASSERT_EQ(v.size(), 6u);
    const float* r = font.glyphRects['A' - 32];
    // The pen is at x 10, but the quad starts a margin earlier so that the rectangle's left margin
    // falls outside the advance. With a margin of 5 the left edge is 10 - 5 - 0.5 = 4.5. The half
    // pixel lines texels up with pixel centres in Direct3D 9; vertically there is no margin, hence
    // 20 - 0.5 = 19.5.
    const float left = 10.0f - font.glyphMargin - 0.5f, top = 19.5f;
    const float right = left + GlyphWidth(font, 'A'), bottom = top + GlyphHeight(font, 'A');
    // Two triangles, bottom left, top left, bottom right and then top right, bottom right, top
    // left, both wound clockwise on the screen.
    const ScreenGlyphVertex expected[6] = {
        {left, bottom, 0.9f, 1.0f, 0xFFFFFF00, r[0], r[3]}, {left, top, 0.9f, 1.0f, 0xFFFFFF00, r[0], r[1]},
        {right, bottom, 0.9f, 1.0f, 0xFFFFFF00, r[2], r[3]}, {right, top, 0.9f, 1.0f, 0xFFFFFF00, r[2], r[1]},
        {right, bottom, 0.9f, 1.0f, 0xFFFFFF00, r[2], r[3]}, {left, top, 0.9f, 1.0f, 0xFFFFFF00, r[0], r[1]},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i].y) << i;
        EXPECT_EQ(v[i].z, 0.9f) << i;
        EXPECT_EQ(v[i].rhw, 1.0f) << i;
        EXPECT_EQ(v[i].colour, 0xFFFFFF00u) << i;
        // Texture coordinates are compared exactly, since they should be the stored rectangle
        // values, whereas the positions are computed and get a rounding allowance.
        EXPECT_EQ(v[i].u, expected[i].u) << i;
        EXPECT_EQ(v[i].v, expected[i].v) << i;
    }
}

TEST_F(GlyphFontTest, CharactersAdvanceByTheirWidthAndSpacesAdvanceWithoutQuads)
{
    CGlyphFont font("Arial", 12, Bold);
    Ready(font);
    const std::vector<ScreenGlyphVertex> v = Vertices(DrawText(font, 0, 0, "A B"));
    // Two quads for three characters: the space adds none.
    ASSERT_EQ(v.size(), 12u);
    const float m = static_cast<float>(font.glyphMargin);
    // The advance is the quad width less both margins. The offset of a margin and half a pixel is
    // the same for both letters, so starting from the first quad's left edge cancels it.
    const float expectedB = v[0].x + (GlyphWidth(font, 'A') - 2 * m) + (GlyphWidth(font, ' ') - 2 * m);
    EXPECT_FLOAT_EQ(v[6].x, expectedB);
}

TEST_F(GlyphFontTest, CharactersWithoutAGlyphDrawNothingAndDoNotAdvance)
{
    CGlyphFont font("Arial", 12, Bold);
    Ready(font);
    const std::vector<ScreenGlyphVertex> plain = Vertices(DrawText(font, 3, 5, "AB"));
    ASSERT_EQ(plain.size(), 12u);
    // The literals are split before the B because it is a hex digit and would otherwise be read as
    // part of the escape. 0x80, 0x9f and 0xff are negative where char is signed, so they also test
    // the range check below code 32.
    for (const char* text : {"A\tB", "A\x01\x1f" "B", "A\x80\xff" "B", "\rA\x9f" "B"}) {
        const std::vector<ScreenGlyphVertex> v = Vertices(DrawText(font, 3, 5, text));
        ASSERT_EQ(v.size(), plain.size()) << text;
        // A byte-for-byte match with the plain string shows that the skipped codes changed neither
        // the positions nor the texture coordinates.
        EXPECT_EQ(std::memcmp(v.data(), plain.data(), v.size() * sizeof(v[0])), 0) << text;
    }
    // Code 127 draws as a space: an invisible quad, and the space's advance.
    const std::vector<ScreenGlyphVertex> del = Vertices(DrawText(font, 3, 5, "A\x7f" "B"));
    const std::vector<ScreenGlyphVertex> space = Vertices(DrawText(font, 3, 5, "A B"));
    // Code 127 adds a third quad, so B starts at vertex 12 here but at vertex 6 in the string with
    // a real space.
    ASSERT_EQ(del.size(), 18u);
    EXPECT_FLOAT_EQ(del[12].x, space[6].x);
}

TEST_F(GlyphFontTest, ANewlineReturnsToTheLineStartOneSpaceHeightLower)
{
    CGlyphFont font("Arial", 12, Bold);
    Ready(font);
    const std::vector<ScreenGlyphVertex> v = Vertices(DrawText(font, 7, 9, "AB\nCD"));
    // The quads of A, B, C and D start at vertices 0, 6, 12 and 18; the next index after each
    // start is its top left corner.
    ASSERT_EQ(v.size(), 24u);
    const float lineHeight = LineHeight(font);
    EXPECT_FLOAT_EQ(v[12].x, v[0].x);  // C starts where A did
    EXPECT_FLOAT_EQ(v[13].y, v[1].y + lineHeight);
    EXPECT_FLOAT_EQ(v[18].x - v[12].x, GlyphWidth(font, 'C') - 2.0f * font.glyphMargin);
}

TEST_F(GlyphFontTest, CentringMeasuresTheFirstLineInTheViewport)
{
    CGlyphFont font("Arial", 12, Bold);
    Ready(font);
    // The viewport differs from the 256 x 48 back buffer in both directions, so centring on the
    // wrong one would give other coordinates.
    D3DVIEWPORT9 viewport{0, 0, 200, 40, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    const float m = static_cast<float>(font.glyphMargin);
    // The tab in the string adds no width, so the first line is just the advances of A and B.
    const float firstLine = (GlyphWidth(font, 'A') - 2 * m) + (GlyphWidth(font, 'B') - 2 * m);

    // The second line is much wider than the first, so measuring the whole text or its widest line
    // would move x. The passed x of 1000 must be ignored, while the y of 1000 must be kept.
    std::vector<ScreenGlyphVertex> v = Vertices(DrawText(font, 1000, 1000, "A\tB\nWWWWWW", CenterX));
    // Eight visible characters, two on the first line and six on the second, at six vertices each.
    ASSERT_EQ(v.size(), 48u);
    const float x = (200.0f - firstLine) / 2.0f;
    EXPECT_FLOAT_EQ(v[0].x, x - m - 0.5f);
    EXPECT_FLOAT_EQ(v[1].y, 1000.0f - 0.5f);
    EXPECT_FLOAT_EQ(v[12].x, v[0].x);  // the second line starts at the same x

    // Now the roles are swapped: y is replaced by the centred position and x is kept.
    v = Vertices(DrawText(font, 10, 1000, "A", CenterY));
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[1].y, (40.0f - LineHeight(font)) / 2.0f - 0.5f);
    EXPECT_FLOAT_EQ(v[0].x, 10.0f - m - 0.5f);
}

// Every state the blocks cover, set to a value the font does not use.
struct StateValue {
    // Selects the device call a row goes through: a render state, texture stage 0 or 1, or sampler
    // 0.
    enum Kind { Render, Stage0, Stage1, Sampler0 } kind;
    // Held as a plain number and cast to the enumeration that belongs to kind, so one table can
    // mix all of them.
    DWORD state;
    DWORD value;
};
// The same table is used to set the states and to check them, so a new row is covered on both
// sides. Its value must be one the device returns unchanged.
const StateValue kCallerStates[] = {
    {StateValue::Render, D3DRS_ZENABLE, D3DZB_TRUE},
    {StateValue::Render, D3DRS_ALPHABLENDENABLE, FALSE},
    {StateValue::Render, D3DRS_SRCBLEND, D3DBLEND_ONE},
    {StateValue::Render, D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {StateValue::Render, D3DRS_ALPHATESTENABLE, FALSE},
    {StateValue::Render, D3DRS_ALPHAREF, 0x40},
    {StateValue::Render, D3DRS_ALPHAFUNC, D3DCMP_LESS},
    {StateValue::Render, D3DRS_FILLMODE, D3DFILL_WIREFRAME},
    {StateValue::Render, D3DRS_CULLMODE, D3DCULL_CW},
    {StateValue::Render, D3DRS_STENCILENABLE, TRUE},
    {StateValue::Render, D3DRS_CLIPPING, FALSE},
    {StateValue::Render, D3DRS_CLIPPLANEENABLE, 1},
    {StateValue::Render, D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS},
    {StateValue::Render, D3DRS_INDEXEDVERTEXBLENDENABLE, TRUE},
    {StateValue::Render, D3DRS_FOGENABLE, TRUE},
    {StateValue::Render, D3DRS_COLORWRITEENABLE, 0x7},
    {StateValue::Stage0, D3DTSS_COLOROP, D3DTOP_SELECTARG2},
    {StateValue::Stage0, D3DTSS_COLORARG1, D3DTA_DIFFUSE},
    {StateValue::Stage0, D3DTSS_COLORARG2, D3DTA_TEXTURE},
    {StateValue::Stage0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2},
    {StateValue::Stage0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
    {StateValue::Stage0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE},
    {StateValue::Stage0, D3DTSS_TEXCOORDINDEX, 1},
    {StateValue::Stage0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2},
    {StateValue::Stage1, D3DTSS_COLOROP, D3DTOP_ADD},
    {StateValue::Stage1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
    {StateValue::Sampler0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC},
    {StateValue::Sampler0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
    {StateValue::Sampler0, D3DSAMP_MIPFILTER, D3DTEXF_POINT},
};

// The cast must match kind, as the same number names different states in the three enumerations.
void SetState(IDirect3DDevice9* d, const StateValue& s)
{
    switch (s.kind) {
    case StateValue::Render: d->SetRenderState(D3DRENDERSTATETYPE(s.state), s.value); break;
    case StateValue::Stage0: d->SetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(s.state), s.value); break;
    case StateValue::Stage1: d->SetTextureStageState(1, D3DTEXTURESTAGESTATETYPE(s.state), s.value); break;
    case StateValue::Sampler0: d->SetSamplerState(0, D3DSAMPLERSTATETYPE(s.state), s.value); break;
    }
}

DWORD GetState(IDirect3DDevice9* d, const StateValue& s)
{
    // If a getter fails, this marker stays in place; no row of the table uses it, so the
    // comparison fails instead of passing by chance.
    DWORD value = 0xDEADBEEF;
    switch (s.kind) {
    case StateValue::Render: d->GetRenderState(D3DRENDERSTATETYPE(s.state), &value); break;
    case StateValue::Stage0: d->GetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(s.state), &value); break;
    case StateValue::Stage1: d->GetTextureStageState(1, D3DTEXTURESTAGESTATETYPE(s.state), &value); break;
    case StateValue::Sampler0: d->GetSamplerState(0, D3DSAMPLERSTATETYPE(s.state), &value); break;
    }
    return value;
}

TEST_F(GlyphFontTest, TheCallersStatesReadBackUnchangedAfterDrawing)
{
    CGlyphFont font("Arial", 12, Bold | DepthTest);
    Ready(font);
    IDirect3DTexture9* callerTexture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &callerTexture, nullptr), D3D_OK);

    // The empty string is included because the states must also survive a call that issues no
    // draw.
    for (const char* text : {"", "Some text\nand more", "x"}) {
        for (DWORD flags : {DWORD(0), DWORD(Filtered | CenterX | CenterY)}) {
            // Set again for each combination, so that a state spoiled by one call cannot carry
            // over into the next check.
            for (const StateValue& s : kCallerStates)
                SetState(device, s);
            device->SetTexture(0, callerTexture);
            // Deliberately not the font's own format, so that reading kScreenGlyphFvf afterwards
            // proves that DrawString set it.
            device->SetFVF(D3DFVF_XYZ);
            DrawText(font, 5, 5, text, flags);

            for (const StateValue& s : kCallerStates)
                EXPECT_EQ(GetState(device, s), s.value) << "state " << s.state << " kind " << s.kind << " after \""
                                                        << text << "\" flags " << flags;
            // GetTexture adds a reference to what it returns, which is released below once the
            // pointers have been compared.
            IDirect3DBaseTexture9* bound = nullptr;
            device->GetTexture(0, &bound);
            EXPECT_EQ(bound, callerTexture);
            if (bound)
                bound->Release();
            // The three settings outside the blocks stay as the font left them.
            DWORD fvf = 0;
            device->GetFVF(&fvf);
            EXPECT_EQ(fvf, kScreenGlyphFvf);
            IDirect3DVertexBuffer9* stream = nullptr;
            UINT offset = 1, stride = 0;
            // The offset starts as 1 and the stride as 0, so the expected values can only come
            // from the device.
            device->GetStreamSource(0, &stream, &offset, &stride);
            EXPECT_EQ(stream, font.vertexBuffer);
            EXPECT_EQ(offset, 0u);
            EXPECT_EQ(stride, sizeof(ScreenGlyphVertex));
            if (stream)
                stream->Release();
        }
    }
    // Unbinding first stops the device from holding the texture and the font's vertex buffer when
    // their owners release them.
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    callerTexture->Release();
}

// ---------------------------------------------------------------------------------------
// The picture.

testsupport::Image ReadBackBuffer(IDirect3DDevice9* device)
{
    // Stays empty, with width 0, on each failure path, which the caller detects through its check
    // of the width.
    testsupport::Image image;
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)))
        return image;
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    // The && chain copies only when the surface was created. A surface whose copy failed is still
    // released further down.
    if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                      nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(back, copy))) {
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            image = testsupport::FromPixels(locked.pBits, int(desc.Width), int(desc.Height), locked.Pitch);
            copy->UnlockRect();
        }
    }
    if (copy)
        copy->Release();
    back->Release();
    return image;
}

TEST_F(GlyphFontTest, ALineOfTextOverAColouredBackgroundMatchesTheGoldenImage)
{
    CGlyphFont font("Arial", 12, Bold);
    Ready(font);
    // The background is 32, 64, 128, or 0x204080, the value the corner pixel is compared with
    // below.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(32, 64, 128), 1.0f, 0);
    DrawText(font, 2.0f, 4.0f, "Afterimage 0.9 fps: 60 {ok}!");
    // DrawText is fixed to opaque yellow, so the half-transparent line is drawn directly, in a
    // second scene over the same background.
    device->BeginScene();
    font.DrawString(2.0f, 24.0f, 0x80FFFFFF, "Half-transparent white", 0);
    device->EndScene();
    // Read without a Present in between, because D3DSWAPEFFECT_DISCARD leaves the back buffer
    // undefined after one.
    const testsupport::Image image = ReadBackBuffer(device);
    ASSERT_EQ(image.width, int(kTargetWidth));
    // Glyph edges are anti-aliased by FreeType; allow small differences of coverage.
    const testsupport::Tolerance tolerance{8, 0.002, false};
    // The target has 256 x 48 = 12288 pixels, and 0.002 of that is 24.6, so up to 24 pixels may
    // differ by more than 8 in a channel. Alpha is left out, as the top byte of an X8R8G8B8 pixel
    // carries no meaning.
    EXPECT_EQ(testsupport::MatchGolden("tests/text/golden/text_line.png", image, tolerance), "");
    // Yellow ink is there, and the background stays where no glyph is.
    EXPECT_EQ(image.At(kTargetWidth - 1, 0) & 0xFFFFFF, 0x204080u);
    // The search covers the rows from y 4 up to the second line at y 24. Exact yellow needs a
    // texel of full coverage, since partial coverage blends in the blue background.
    bool yellow = false;
    for (int x = 0; x < 100; ++x)
        for (int y = 4; y < 24; ++y)
            yellow |= (image.At(x, y) & 0xFFFFFF) == 0xFFFF00;
    EXPECT_TRUE(yellow);
}

}  // namespace
