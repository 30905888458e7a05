// Builds binary resource templates (little-endian, UTF-16 strings) for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends to bytes in call order; the methods return the builder so that calls can be chained.
class TemplateBuilder {
public:
    TemplateBuilder& Word(std::uint16_t v)
    {
        // Low byte first: 0x1234 is stored as 34 12.
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        return *this;
    }
    TemplateBuilder& Dword(std::uint32_t v) { return Word(static_cast<std::uint16_t>(v)).Word(static_cast<std::uint16_t>(v >> 16)); }
    TemplateBuilder& String(const std::string& s)
    {
        // Unsigned, so bytes above 0x7F are not sign-extended.
        for (unsigned char c : s) Word(c);
        return Word(0);
    }
    // Pads from the start of bytes: 34 becomes 36 for n = 4. n must not be zero.
    TemplateBuilder& Align(std::size_t n)
    {
        while (bytes.size() % n) bytes.push_back(0);
        return *this;
    }
    std::vector<std::uint8_t> bytes;
};
