// Reading the binary resource templates that the resource compiler emits: little-endian
// 16- and 32-bit fields and NUL-terminated UTF-16 strings, with every read bounded by
// the resource's size so that a malformed template is refused, not overrun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::ui {

class ResourceReader {
public:
    ResourceReader(const void* data, std::size_t size) : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

    bool Ok() const { return ok_; }
    std::size_t Offset() const { return offset_; }
    bool AtEnd() const { return offset_ >= size_; }

    std::uint16_t Word();
    std::uint32_t Dword();
    std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
    // A UTF-16 string converted to UTF-8, the ANSI code page.
    std::string String();
    // A name-or-ordinal field: 0xFFFF followed by an ordinal, or a string. Returns the
    // ordinal (and an empty string) or 0 and the string; `present` is false for 0x0000.
    std::uint16_t NameOrOrdinal(std::string* name);
    void AlignTo(std::size_t boundary);
    void Skip(std::size_t bytes);

private:
    std::string Rest(std::u16string units);  // the string whose first units are read already

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

}  // namespace platform::ui
