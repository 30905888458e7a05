// The binary encoding: a stream of little-endian tokens. Data members carry no
// separators; runs of integers and of floats go out as one list token each, which is how
// a reader takes them back member by member.
#include <cstdio>
#include <cstring>
#include <map>

#include "xfile_writer.h"

namespace mediagen {
namespace {

// These numbers are written to the file as they stand, so they belong to the format and must not
// be renumbered.
enum Token : uint16_t {
  kName = 1,
  kString = 2,
  kInteger = 3,
  kGuid = 5,
  kIntegerList = 6,
  kFloatList = 7,
  kOpenBrace = 10,
  kCloseBrace = 11,
  kOpenBracket = 14,
  kCloseBracket = 15,
  kDot = 18,
  kComma = 19,
  kSemicolon = 20,
  kTemplate = 31,
  kWord = 40,
  kDword = 41,
  kFloat = 42,
  kDouble = 43,
  kChar = 44,
  kUchar = 45,
  kLpstr = 49,
  kArray = 52,
};

// Type names found here get a token of their own; Template() writes all others as names, which
// refer to earlier templates.
const std::map<std::string, Token>& PrimitiveTokens() {
  static const std::map<std::string, Token> tokens = {
      {"WORD", kWord},   {"DWORD", kDword}, {"FLOAT", kFloat},  {"DOUBLE", kDouble},
      {"CHAR", kChar},   {"UCHAR", kUchar}, {"STRING", kLpstr},
  };
  return tokens;
}

// Integers and floats wait in ints_ and floats_ until something else has to be written. At most
// one of the two holds data at a time, and every method that writes a token directly calls Flush()
// first so the output keeps the order of the calls.
class BinaryXWriter : public XWriter {
 public:
  // The header is exactly 16 bytes, four fields of four, so the space after "bin" counts. The
  // closing 0032 announces 32-bit floats, matching what Flush() writes.
  BinaryXWriter() { out_ = "xof 0303bin 0032"; }

  void Template(const XTemplate& t) override {
    Flush();
    Put16(kTemplate);
    Name(t.name);
    Put16(kOpenBrace);
    Guid(t.guid);
    for (const XMember& m : t.members) {
      if (m.array) Put16(kArray);
      auto p = PrimitiveTokens().find(m.type);
      if (p != PrimitiveTokens().end())
        Put16(p->second);
      else
        Name(m.type);
      Name(m.name);
      for (const std::string& d : m.dimensions) {
        Put16(kOpenBracket);
        // A leading digit means a fixed size, otherwise the dimension names a count member. "16"
        // becomes an integer token with the value 16, while "nVertices" becomes a name token.
        if (!d.empty() && d[0] >= '0' && d[0] <= '9') {
          Put16(kInteger);
          Put32(static_cast<uint32_t>(std::stoul(d)));
        } else {
          Name(d);
        }
        Put16(kCloseBracket);
      }
      Put16(kSemicolon);
    }
    switch (t.restriction) {
      // A closed template gets no bracket at all.
      case XTemplate::Restriction::Closed: break;
      case XTemplate::Restriction::Open:
        Put16(kOpenBracket);
        Put16(kDot);
        Put16(kDot);
        Put16(kDot);
        Put16(kCloseBracket);
        break;
      case XTemplate::Restriction::Restricted:
        Put16(kOpenBracket);
        for (size_t i = 0; i < t.options.size(); ++i) {
          if (i) Put16(kComma);
          Name(t.options[i]);
          Guid(StandardTemplate(t.options[i]).guid);
        }
        Put16(kCloseBracket);
        break;
    }
    Put16(kCloseBrace);
  }

  void Open(const std::string& type, const std::string& name) override {
    Flush();
    Name(type);
    // An unnamed object has no name token, so the brace follows its type directly.
    if (!name.empty()) Name(name);
    Put16(kOpenBrace);
  }
  void Close() override {
    Flush();
    Put16(kCloseBrace);
  }
  void Reference(const std::string& name) override {
    Flush();
    Put16(kOpenBrace);
    Name(name);
    Put16(kCloseBrace);
  }

  void Dword(uint32_t v) override { Int(v); }
  void Float(float v) override { Real(v); }
  void String(const std::string& s) override {
    Flush();
    // The byte count goes before the text, so no terminating zero is written.
    Put16(kString);
    Put32(static_cast<uint32_t>(s.size()));
    out_ += s;
    // Some descriptions give the terminator as a DWORD; the readers in use (and the files
    // they were written against) take it as an ordinary two-byte separator token.
    Put16(kSemicolon);
  }
  void FloatRecord(std::span<const float> fields) override {
    for (float f : fields) Real(f);
  }
  void FloatArrayRecord(std::span<const float> values) override {
    for (float f : values) Real(f);
  }
  void DwordArray(std::span<const uint32_t> values) override {
    for (uint32_t v : values) Int(v);
  }
  // The record size is not needed: the reader knows the grouping from the template declaration.
  void FloatRecordArray(std::span<const float> values, int) override {
    for (float f : values) Real(f);
  }
  // Counts and indices join the pending integer run. For a mesh with the single triangle 0, 1, 2,
  // the face count before it joins too, giving one list of five: 1, 3, 0, 1, 2.
  void FaceArray(const std::vector<std::vector<uint32_t>>& faces) override {
    for (const auto& f : faces) {
      Int(static_cast<uint32_t>(f.size()));
      for (uint32_t i : f) Int(i);
    }
  }

  // Flushes the last run, then moves the buffer out, so call it once, after everything else.
  std::string Finish() override {
    Flush();
    return std::move(out_);
  }

 private:
  void Put16(uint16_t v) {
    out_ += static_cast<char>(v & 0xFF);
    out_ += static_cast<char>(v >> 8);
  }
  void Put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_ += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  void Name(const std::string& s) {
    Put16(kName);
    Put32(static_cast<uint32_t>(s.size()));
    out_ += s;
  }
  void Guid(const std::string& text) {
    // 8-4-4-4-12: Data1, Data2, Data3, then the eight bytes of Data4 in order.
    unsigned d1, d2, d3, b[8];
    // The text must have the full dashed form, because the scan result is not checked.
    // "3D82AB5E-62DA-11cf-AB39..." is stored as 5E AB 82 3D, DA 62, CF 11, then AB 39 and the rest
    // in reading order.
    std::sscanf(text.c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2, &d3, &b[0], &b[1],
                &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]);
    Put16(kGuid);
    Put32(d1);
    Put16(static_cast<uint16_t>(d2));
    Put16(static_cast<uint16_t>(d3));
    for (unsigned x : b) out_ += static_cast<char>(x);
  }
  void Int(uint32_t v) {
    // A change of kind ends the other run, which keeps mixed members in sequence.
    if (!floats_.empty()) Flush();
    ints_.push_back(v);
  }
  void Real(float v) {
    if (!ints_.empty()) Flush();
    floats_.push_back(v);
  }
  // Writes the pending run as token, count and values. With nothing pending it writes nothing, so
  // extra calls are harmless and no empty list appears.
  void Flush() {
    if (!ints_.empty()) {
      Put16(kIntegerList);
      Put32(static_cast<uint32_t>(ints_.size()));
      for (uint32_t v : ints_) Put32(v);
      ints_.clear();
    }
    if (!floats_.empty()) {
      Put16(kFloatList);
      Put32(static_cast<uint32_t>(floats_.size()));
      for (float f : floats_) {
        uint32_t bits;
        // Copies the bit pattern; a cast would convert the value to an integer.
        std::memcpy(&bits, &f, 4);
        Put32(bits);
      }
      floats_.clear();
    }
  }

  std::string out_;
  std::vector<uint32_t> ints_;
  std::vector<float> floats_;
};

}  // namespace

std::unique_ptr<XWriter> MakeBinaryXWriter() { return std::make_unique<BinaryXWriter>(); }

}  // namespace mediagen
