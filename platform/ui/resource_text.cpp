/*
 * Walks a binary resource front to back through one shared offset and one failure flag. Numbers
 * and strings alike are bounds-checked in Word(); once it or Skip() fails, further reads give 0,
 * so a caller can read a run of fields and check Ok() afterwards.
 */
#include "ui/resource_text.h"

#include "win32/kernel/unicode.h"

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
    std::uint32_t lo = Word();
    std::uint32_t hi = Word();
    return lo | (hi << 16);
}

std::string ResourceReader::String() { return Rest(std::u16string()); }

std::string ResourceReader::Rest(std::u16string units)
{
    for (;;) {
        std::uint16_t c = Word();
        if (!ok_ || c == 0) break;
        units.push_back(static_cast<char16_t>(c));
    }
    return kernel::Utf8FromUtf16(units);
}

std::uint16_t ResourceReader::NameOrOrdinal(std::string* name)
{
    name->clear();
    std::uint16_t first = Word();
    if (!ok_ || first == 0) return 0;
    if (first == 0xFFFF) return Word();
    *name = Rest(std::u16string(1, static_cast<char16_t>(first)));
    return 0;
}

void ResourceReader::AlignTo(std::size_t boundary)
{
    // Offset 6 with boundary 4 gives 9 / 4 * 4 = 8; padding that would pass the end stops at size_
    // without failing.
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

}  // namespace platform::ui
