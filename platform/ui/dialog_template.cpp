/*
 * Turns the bytes of a dialog resource into a DialogTemplate that holds the header fields and the
 * list of controls. ParseDialogTemplate first tells the two layouts apart, then makes one forward
 * pass through a ResourceReader, so the order of the reads is the format itself. Control classes
 * given by number become names through PredefinedClassName, and every rejection leaves through
 * Fail. On failure the output keeps whatever was read up to that point, so callers must go by the
 * return value.
 */
#include "ui/dialog_template.h"

#include "ui/resource_text.h"

namespace platform::ui {

std::string PredefinedClassName(WORD ordinal)
{
    switch (ordinal) {
    case 0x0080: return "BUTTON";
    case 0x0081: return "EDIT";
    case 0x0082: return "STATIC";
    case 0x0083: return "LISTBOX";
    case 0x0084: return "SCROLLBAR";
    case 0x0085: return "COMBOBOX";
    default: return "";
    }
}

namespace {

bool Fail(std::string* error, const char* what)
{
    if (error) *error = what;
    return false;
}

}  // namespace

bool ParseDialogTemplate(const void* data, std::size_t size, DialogTemplate* out, std::string* error)
{
    *out = DialogTemplate{};
    ResourceReader r(data, size);
    // DLGTEMPLATEEX begins with dlgVer 1 and signature 0xFFFF.
    const bool extended = size >= 4 && r.Word() == 1 && r.Word() == 0xFFFF;
    // The probe above has consumed up to two words, so reading restarts at offset 0 for either
    // layout.
    r = ResourceReader(data, size);
    out->extended = extended;
    WORD count = 0;
    if (extended) {
        r.Word();
        r.Word();
        r.Dword();  // help id
        out->exStyle = r.Dword();
        out->style = r.Dword();
    } else {
        out->style = r.Dword();
        out->exStyle = r.Dword();
    }
    count = r.Word();
    out->x = r.Short();
    out->y = r.Short();
    out->cx = r.Short();
    out->cy = r.Short();
    out->menuOrdinal = r.NameOrOrdinal(&out->menuName);
    WORD classOrdinal = r.NameOrOrdinal(&out->className);
    // A numeric window class is kept in "#number" form, so ordinal 300 becomes "#300".
    if (classOrdinal) out->className = "#" + std::to_string(classOrdinal);
    out->title = r.String();
    if (out->style & DS_SETFONT) {
        out->hasFont = true;
        out->pointSize = r.Word();
        if (extended) {
            out->weight = r.Word();
            std::uint16_t italicCharset = r.Word();
            // The low byte is the italic flag and the high byte the charset, which is dropped:
            // 0x0100 is not italic, 0x0101 is.
            out->italic = (italicCharset & 0xFF) != 0;
        }
        out->faceName = r.String();
    }
    if (!r.Ok()) return Fail(error, "dialog header is truncated");
    if (out->cx < 0 || out->cy < 0) return Fail(error, "dialog size is negative");
    for (WORD i = 0; i < count; ++i) {
        // Each item starts on a DWORD boundary, while the strings or creation data before it may
        // end on any word.
        r.AlignTo(4);
        DialogItemTemplate item;
        if (extended) {
            r.Dword();  // help id
            item.exStyle = r.Dword();
            item.style = r.Dword();
        } else {
            item.style = r.Dword();
            item.exStyle = r.Dword();
        }
        item.x = r.Short();
        item.y = r.Short();
        item.cx = r.Short();
        item.cy = r.Short();
        item.id = extended ? r.Dword() : r.Word();
        WORD cls = r.NameOrOrdinal(&item.className);
        if (cls) {
            item.className = PredefinedClassName(cls);
            if (item.className.empty()) return Fail(error, "control class ordinal is unknown");
        }
        if (item.className.empty()) return Fail(error, "control has no class");
        std::string text;
        WORD textOrdinal = r.NameOrOrdinal(&text);
        item.text = text;
        item.textIsOrdinal = textOrdinal != 0;
        item.textOrdinal = textOrdinal;
        WORD extra = r.Word();
        if (extra) {
            // Old templates count the size word itself in the creation data.
            std::size_t bytes = extended ? extra : (extra >= 2 ? extra - 2u : 0u);
            // Checked before the copy below, because that reads from the raw buffer and not
            // through the reader.
            if (r.Offset() + bytes > size) return Fail(error, "control creation data is truncated");
            const auto* p = static_cast<const std::uint8_t*>(data) + r.Offset();
            item.creationData.assign(p, p + bytes);
            r.Skip(bytes);
        }
        if (!r.Ok()) return Fail(error, "control entry is truncated");
        out->items.push_back(std::move(item));
    }
    return true;
}

}  // namespace platform::ui
