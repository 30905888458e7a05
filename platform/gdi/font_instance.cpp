/*
 * Turns a LOGFONTA into a sized FreeType face with GDI cell metrics, and text bytes into glyph
 * coverage and advances. Create first looks for a live font with the same key; otherwise Resolve
 * picks a font file through fontconfig and Open sizes the face and derives the metrics. GlyphAt
 * then has CharacterAt decode the byte at an index as UTF-8 or Windows-1252, and GetGlyph renders
 * the glyph on first use and keeps it. Fonts share one FreeType library, and a face has one
 * current glyph slot, so pixels are copied out before the next load.
 */
#include "gdi/font_instance.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

namespace platform::gdi {
namespace {

FT_Library Library()
{
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

const char* kSans = "Liberation Sans";
const char* kSerif = "Liberation Serif";
const char* kMono = "Liberation Mono";

// Windows face names and the metric-compatible or like faces that serve them.
const char* AliasFor(const std::string& lowerName)
{
    static const std::map<std::string, const char*> aliases = {
        {"arial", kSans},           {"helvetica", kSans},        {"ms shell dlg", kSans},
        {"ms shell dlg 2", kSans},  {"ms sans serif", kSans},    {"microsoft sans serif", kSans},
        {"tahoma", kSans},          {"segoe ui", kSans},         {"system", kSans},
        {"verdana", kSans},         {"times new roman", kSerif}, {"times", kSerif},
        {"ms serif", kSerif},       {"courier new", kMono},      {"courier", kMono},
        {"fixedsys", kMono},        {"terminal", kMono},         {"lucida console", kMono},
        {"consolas", kMono},
    };
    auto it = aliases.find(lowerName);
    return it == aliases.end() ? nullptr : it->second;
}

const char* FallbackFor(BYTE pitchAndFamily)
{
    // The high four bits hold the family and the low two the pitch. Roman is tested first, so
    // FF_ROMAN with FIXED_PITCH (0x11) gives the serif face, not the monospaced one.
    if ((pitchAndFamily & 0xF0) == FF_ROMAN) return kSerif;
    if ((pitchAndFamily & 0xF0) == FF_MODERN || (pitchAndFamily & 0x3) == FIXED_PITCH) return kMono;
    return kSans;
}

struct Match {
    std::string path;
    int index = 0;
    std::string family;
    bool bold = false;    // the face file itself is bold
    bool italic = false;  // the face file itself is italic or oblique
};

// Asks fontconfig for `family` at the weight and slant; false when the best match is a
// face of another family (fontconfig always answers with something).
bool MatchFamily(const std::string& family, int weight, bool italic, Match* out)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before FcFontMatch, which expects a pattern completed by the
    // configuration and the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!found) return false;
    bool ok = false;
    FcChar8* file = nullptr;
    FcChar8* foundFamily = nullptr;
    // The strings belong to found, so they are copied before it is destroyed. Just the first
    // family name is compared, without regard to case.
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(found, FC_FAMILY, 0, &foundFamily) == FcResultMatch &&
        Lower(reinterpret_cast<const char*>(foundFamily)) == Lower(family)) {
        out->path = reinterpret_cast<const char*>(file);
        out->family = reinterpret_cast<const char*>(foundFamily);
        int index = 0, w = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(found, FC_INDEX, 0, &index);
        FcPatternGetInteger(found, FC_WEIGHT, 0, &w);
        FcPatternGetInteger(found, FC_SLANT, 0, &slant);
        out->index = index;
        out->bold = w >= FC_WEIGHT_DEMIBOLD;
        out->italic = slant != FC_SLANT_ROMAN;
        ok = true;
    }
    FcPatternDestroy(found);
    return ok;
}

bool Resolve(const LOGFONTA& lf, Match* out)
{
    // fontconfig's configuration is freed at exit, so leak checkers see no lost memory.
    static bool initialised = [] {
        if (FcInit() != FcTrue) return false;
        std::atexit([] { FcFini(); });
        return true;
    }();
    if (!initialised) return false;
    // A face name may fill its field without a terminator; the extra zero byte ends it.
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
    std::string requested = name;
    int weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 1, 1000);
    bool italic = lf.lfItalic != 0;
    std::string family = requested;
    if (const char* alias = AliasFor(Lower(requested))) family = alias;
    // Tries the requested or aliased family, then one chosen by the pitch and family bits, then
    // the sans face. An empty name goes straight to the second step. An alias replaces the name,
    // so an installed Arial is not looked for by its own name.
    if (!family.empty() && MatchFamily(family, weight, italic, out)) return true;
    if (MatchFamily(FallbackFor(lf.lfPitchAndFamily), weight, italic, out)) return true;
    return MatchFamily(kSans, weight, italic, out);
}

// Windows-1252 0x80..0x9F; 0 marks the holes of the code page.
constexpr std::uint16_t k1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::uint32_t CodePointFrom1252(unsigned char c)
{
    if (c >= 0x80 && c < 0xA0) return k1252High[c - 0x80];
    return c;
}

struct FontInstance::Impl {
    FT_Face face = nullptr;
    FT_Int32 loadFlags = FT_LOAD_DEFAULT;
    FT_Render_Mode renderMode = FT_RENDER_MODE_NORMAL;
};

FontInstance::~FontInstance()
{
    if (impl_ && impl_->face) FT_Done_Face(impl_->face);
}

std::shared_ptr<FontInstance> FontInstance::Create(const LOGFONTA& logFont)
{
    // Fonts are cached by what decides their pixels, so creating the same font twice
    // shares one face and one glyph cache.
    using Key = std::tuple<std::string, LONG, LONG, LONG, BYTE, BYTE, BYTE, BYTE>;
    // Weak pointers let a font die with its last user. An expired entry stays until the same key
    // is created again and overwrites it.
    static std::map<Key, std::weak_ptr<FontInstance>> cache;
    char name[LF_FACESIZE + 1] = {};
    std::memcpy(name, logFont.lfFaceName, LF_FACESIZE);
    Key key{Lower(name), logFont.lfHeight, logFont.lfWidth, logFont.lfWeight, logFont.lfItalic,
            logFont.lfQuality, logFont.lfPitchAndFamily, logFont.lfUnderline};
    auto it = cache.find(key);
    if (it != cache.end()) {
        if (auto alive = it->second.lock()) return alive;
    }
    if (!Library()) return nullptr;
    Match match;
    if (!Resolve(logFont, &match)) return nullptr;
    std::shared_ptr<FontInstance> font(new FontInstance());
    // A font enters the cache only after Open succeeds, so a failed request is tried afresh next
    // time; the destructor frees the face of a half-opened font.
    if (!font->Open(match.path, match.index, logFont, match.bold, match.italic)) return nullptr;
    font->family_ = match.family;
    cache[key] = font;
    return font;
}

bool FontInstance::Open(const std::string& path, int index, const LOGFONTA& lf, bool faceIsBold, bool faceIsItalic)
{
    impl_ = std::make_unique<Impl>();
    if (FT_New_Face(Library(), path.c_str(), index, &impl_->face) != 0) {
        impl_->face = nullptr;
        return false;
    }
    FT_Face face = impl_->face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) return false;
    logFont_ = lf;
    filePath_ = path;
    weight_ = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
    // Styles are synthesised only where the file found lacks them, so a bold file is not thickened
    // again.
    emboldenSynthetic_ = weight_ >= FW_SEMIBOLD && !faceIsBold;
    obliqueSynthetic_ = lf.lfItalic && !faceIsItalic;
    antialiased_ = lf.lfQuality != NONANTIALIASED_QUALITY && lf.lfQuality != DRAFT_QUALITY;
    if (antialiased_) {
        impl_->loadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;
        impl_->renderMode = FT_RENDER_MODE_NORMAL;
    } else {
        impl_->loadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO;
        impl_->renderMode = FT_RENDER_MODE_MONO;
    }

    // GDI's cell is the Windows ascent plus descent of the OS/2 table; the em is the
    // cell less the internal leading.
    const double upm = face->units_per_EM;
    double winAscent = face->ascender, winDescent = -face->descender, lineGap = 0;
    double xAvg = 0;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        }
        xAvg = os2->xAvgCharWidth;
    }
    if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
        // The descender is negative here, so subtracting it adds: 1850 + 450 + 70 against a
        // Windows cell of 2300 leaves a gap of 70.
        double hheaHeight = hhea->Ascender - hhea->Descender + hhea->Line_Gap;
        lineGap = std::max(0.0, hheaHeight - (winAscent + winDescent));
    }
    double em;
    // A negative height is the em itself, a positive one the whole cell. With 2048 units per em
    // and a 2288-unit cell, -16 gives an em of 16, while 16 gives 14.3, rounded to 14.
    if (lf.lfHeight < 0) {
        em = -static_cast<double>(lf.lfHeight);
    } else if (lf.lfHeight > 0) {
        em = lf.lfHeight * upm / (winAscent + winDescent);
    } else {
        em = 16.0 * upm / (winAscent + winDescent);  // a 16-pixel cell, as the system font's
    }
    emPixels_ = std::max(1, static_cast<int>(std::lround(em)));
    const double scale = emPixels_ / upm;
    FT_UInt xPixels = emPixels_;
    if (lf.lfWidth > 0 && xAvg > 0) {
        // Scales the horizontal em by requested over natural average width: at a 16-pixel em, an
        // average of 1024 units in 2048 is 8 pixels, so lfWidth 12 gives 24.
        xPixels = std::max<FT_UInt>(1, static_cast<FT_UInt>(std::lround(emPixels_ * lf.lfWidth / (xAvg * scale))));
    }
    if (FT_Set_Pixel_Sizes(face, xPixels, emPixels_) != 0) return false;

    // The cell is rounded as a whole (Arial at a 16-pixel em has an 18-pixel cell) and
    // a positive height is the cell exactly; the descent takes what the ascent leaves.
    metrics_.ascent = static_cast<int>(std::lround(winAscent * scale));
    metrics_.height = lf.lfHeight > 0 ? lf.lfHeight : static_cast<int>(std::lround((winAscent + winDescent) * scale));
    // An ascent of 13 in a cell of 16 leaves a descent of 3. If the ascent exceeds the height, the
    // descent is 0 and the next line raises the height to the ascent, so the two still add up to
    // it.
    metrics_.descent = std::max(0, metrics_.height - metrics_.ascent);
    metrics_.height = metrics_.ascent + metrics_.descent;
    metrics_.internalLeading = std::max(0, metrics_.height - emPixels_);
    metrics_.externalLeading = static_cast<int>(std::lround(lineGap * scale));
    double xScale = static_cast<double>(xPixels) / upm;
    metrics_.aveCharWidth = xAvg > 0 ? static_cast<int>(std::lround(xAvg * xScale)) : Advance('x');
    metrics_.maxCharWidth = static_cast<int>(std::lround(face->max_advance_width * xScale));
    metrics_.underlinePosition = std::max(1, static_cast<int>(std::lround(-face->underline_position * scale)));
    metrics_.underlineThickness = std::max(1, static_cast<int>(std::lround(face->underline_thickness * scale)));
    metrics_.strikeoutPosition = std::max(1, static_cast<int>(std::lround(emPixels_ * 0.3)));
    if (emboldenSynthetic_) {
        metrics_.aveCharWidth += 1;
        metrics_.maxCharWidth += 1;
    }
    return true;
}

namespace {

// The code point of a valid UTF-8 sequence at text[i] (its length in *length), else -1.
long DecodeUtf8At(const char* text, int count, int i, int* length)
{
    const auto byte = [&](int k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The lead byte sets the length. 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could
    // start only overlong forms, and leads above 0xF4 lie past U+10FFFF, so these give 0.
    const int n = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > count) return -1;
    // The mask keeps the lead's payload bits: for C3 A9, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 is
    // 0xE9.
    long cp = n == 1 ? lead : lead & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return -1;
        cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    static const long kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, such as E0 80 80 for 0, values past U+10FFFF, and surrogates.
    if (cp < kMinimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    *length = n;
    return cp;
}

}  // namespace

// Text may mix UTF-8 and Windows-1252. length becomes the sequence's size at its first byte, 0 on
// its later bytes, and 1 for a byte read as Windows-1252; i must lie in 0 to count - 1.
std::uint32_t CharacterAt(const char* text, int count, int i, int* length)
{
    long cp = DecodeUtf8At(text, count, i, length);
    if (cp >= 0) return static_cast<std::uint32_t>(cp);
    // A continuation byte inside a valid sequence that began up to three bytes before.
    for (int j = i - 1; j >= 0 && j >= i - 3; --j) {
        int n = 0;
        // The sequence must also reach i: in C3 A9, byte 1 is covered from 0, but an A9 after a
        // plain letter is not and falls through to the code page.
        if (DecodeUtf8At(text, count, j, &n) >= 0 && j + n > i) {
            *length = 0;
            return 0;
        }
    }
    *length = 1;
    return CodePointFrom1252(static_cast<unsigned char>(text[i]));
}

const Glyph& FontInstance::GlyphAt(const char* text, int count, int i)
{
    // Later bytes of a sequence share this default glyph, so a character's own glyph is returned
    // once, at its first byte.
    static const Glyph kInside;
    int length = 0;
    std::uint32_t cp = CharacterAt(text, count, i, &length);
    return length == 0 ? kInside : GetGlyph(cp);
}

const Glyph& FontInstance::GetGlyph(std::uint32_t cp)
{
    std::unique_ptr<Glyph>& slot = cp < 256 ? glyphs_[cp] : otherGlyphs_[cp];
    if (slot) return *slot;
    // The slot is filled before anything can fail, so a glyph that does not load stays a default
    // one and is not tried again.
    slot = std::make_unique<Glyph>();
    FT_Face face = impl_->face;
    FT_UInt index = cp ? FT_Get_Char_Index(face, cp) : 0;
    if (index == 0 && cp != 0) index = FT_Get_Char_Index(face, '?');  // the font's default character
    if (FT_Load_Glyph(face, index, impl_->loadFlags) != 0) return *slot;
    FT_GlyphSlot g = face->glyph;
    // Both effects reshape the loaded outline, so they belong between loading and rendering.
    if (obliqueSynthetic_) FT_GlyphSlot_Oblique(g);
    if (emboldenSynthetic_) FT_GlyphSlot_Embolden(g);
    if (FT_Render_Glyph(g, impl_->renderMode) != 0) return *slot;
    Glyph& out = *slot;
    // Advances are in 64ths of a pixel; adding 32 rounds to nearest, so 500 gives 8.
    out.advance = static_cast<int>((g->advance.x + 32) >> 6);
    if (emboldenSynthetic_) out.advance = static_cast<int>((g->metrics.horiAdvance + 32) >> 6);
    out.left = g->bitmap_left;
    out.top = g->bitmap_top;
    out.width = static_cast<int>(g->bitmap.width);
    out.rows = static_cast<int>(g->bitmap.rows);
    out.coverage.assign(static_cast<std::size_t>(out.width) * out.rows, 0);
    const FT_Bitmap& bm = g->bitmap;
    for (int y = 0; y < out.rows; ++y) {
        // pitch may exceed the width or be negative, so rows are stepped by it in signed
        // arithmetic, while coverage is packed at width bytes a row.
        const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        std::uint8_t* dst = out.coverage.data() + static_cast<std::size_t>(y) * out.width;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            // One bit per pixel, leftmost highest: x = 10 reads byte 1 with mask 0x20.
            for (int x = 0; x < out.width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            unsigned levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
            for (int x = 0; x < out.width; ++x) dst[x] = static_cast<std::uint8_t>(src[x] * 255u / levels);
        }
    }
    return out;
}

int FontInstance::TextWidth(const char* text, int count)
{
    int w = 0;
    // AdvanceAt gets the whole text with each index, because a byte's meaning depends on its
    // neighbours.
    for (int i = 0; i < count; ++i) w += AdvanceAt(text, count, i);
    return w;
}

}  // namespace platform::gdi
