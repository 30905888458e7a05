/*
 * Decodes the fields of a resource template in order, with numbers, strings and names all built on
 * Word. Once a read or Skip runs past the end, ok_ stays false and Word returns 0, so a caller can
 * read a run of fields and check Ok() once afterwards.
 */
#include "ui/resource_text.h"

#include "gdi/font_instance.h"

namespace platform::ui {

std::uint16_t ResourceReader::Word()
{
    if (!ok_ || offset_ + 2 > size_) {
        ok_ = false;
        return 0;
    }
    std::uint16_t v = static_cast<std::uint16_t>(data_[offset_] | (data_[offset_ + 1] << 8));
    offset_ += 2;
    return v;
}

std::uint32_t ResourceReader::Dword()
{
    // Separate statements fix the order: words 0x5678 and 0x1234 give 0x12345678.
    std::uint32_t lo = Word();
    std::uint32_t hi = Word();
    return lo | (hi << 16);
}

std::string ResourceReader::String()
{
    std::string out;
    for (;;) {
        std::uint16_t c = Word();
        if (!ok_ || c == 0) break;
        out.push_back(CharFrom16(c));
    }
    return out;
}

std::uint16_t ResourceReader::NameOrOrdinal(std::string* name)
{
    name->clear();
    std::uint16_t first = Word();
    if (!ok_ || first == 0) return 0;
    if (first == 0xFFFF) return Word();
    name->push_back(CharFrom16(first));
    *name += String();
    return 0;
}

void ResourceReader::AlignTo(std::size_t boundary)
{
    // With a boundary of 4, offset 13 moves to 16 and 12 stays. Padding missing at the end of the
    // data is no error; the offset just stops there.
    std::size_t aligned = (offset_ + boundary - 1) / boundary * boundary;
    offset_ = aligned <= size_ ? aligned : size_;
}

void ResourceReader::Skip(std::size_t bytes)
{
    if (offset_ + bytes > size_) {
        ok_ = false;
        return;
    }
    offset_ += bytes;
}

char CharFrom16(std::uint32_t codePoint)
{
    // Windows-1252 differs from Unicode only in 0x80 to 0x9F, so only those bytes need a search.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint < 0x100)) return static_cast<char>(codePoint);
    for (unsigned c = 0x80; c < 0xA0; ++c)
        if (gdi::CodePointFrom1252(static_cast<unsigned char>(c)) == codePoint) return static_cast<char>(c);
    return '?';
}

}  // namespace platform::ui
