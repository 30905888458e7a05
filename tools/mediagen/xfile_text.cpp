// The text encoding: every member ends in a semicolon, array elements are separated by
// commas, and a record used as a member adds its own semicolon after its fields'.
#include <cstdio>

#include "xfile_writer.h"

namespace mediagen {
namespace {

// Six decimals, with negative zero folded into zero: -0.0000001 prints as "-0.000000" and is
// returned as "0.000000".
std::string FormatFloat(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(v));
  std::string s = buf;
  if (s == "-0.000000") s = "0.000000";
  return s;
}

// Text is appended to out_ as the calls arrive. depth_ counts the open objects and serves as the
// indent, one space per level.
class TextXWriter : public XWriter {
 public:
  TextXWriter() { out_ = "xof 0303txt 0032\n"; }

  void Template(const XTemplate& t) override {
    out_ += "\ntemplate " + t.name + " {\n <" + t.guid + ">\n";
    for (const XMember& m : t.members) {
      out_ += " ";
      if (m.array) out_ += "array ";
      out_ += m.type + " " + m.name;
      for (const std::string& d : m.dimensions) out_ += "[" + d + "]";
      out_ += ";\n";
    }
    switch (t.restriction) {
      case XTemplate::Restriction::Closed: break;
      case XTemplate::Restriction::Open: out_ += " [...]\n"; break;
      case XTemplate::Restriction::Restricted: {
        out_ += " [";
        for (size_t i = 0; i < t.options.size(); ++i) {
          if (i) out_ += ", ";
          // The reader gets both name and GUID for each option, so the option must be a standard
          // template or the lookup throws.
          out_ += t.options[i] + " <" + StandardTemplate(t.options[i]).guid + ">";
        }
        out_ += "]\n";
        break;
      }
    }
    out_ += "}\n";
  }

  void Open(const std::string& type, const std::string& name) override {
    // A blank line sets off top-level objects; nested ones follow directly.
    if (depth_ == 0) out_ += "\n";
    Line(name.empty() ? type + " {" : type + " " + name + " {");
    ++depth_;
  }
  void Close() override {
    // Lowered before the line is written, so the brace aligns with its opening line. Each Close()
    // needs an earlier Open(), as Line() uses depth_ as an unsigned count.
    --depth_;
    Line("}");
  }
  void Reference(const std::string& name) override { Line("{" + name + "}"); }

  void Dword(uint32_t v) override { Line(std::to_string(v) + ";"); }
  void Float(float v) override { Line(FormatFloat(v) + ";"); }
  void String(const std::string& s) override { Line("\"" + s + "\";"); }

  // Each field ends in a semicolon and the record adds one: 1, 0.5, 0 becomes
  // "1.000000;0.500000;0.000000;;".
  void FloatRecord(std::span<const float> fields) override {
    std::string s;
    for (float f : fields) s += FormatFloat(f) + ";";
    Line(s + ";");
  }
  void FloatArrayRecord(std::span<const float> values) override {
    std::string s;
    for (size_t i = 0; i < values.size(); ++i) s += (i ? "," : "") + FormatFloat(values[i]);
    // The first semicolon ends the array, the second the record that holds it.
    Line(s + ";;");
  }
  // Breaks lines after 16 values, but the separator depends on the position in the whole array.
  // With 20 values the first line ends in a comma and the second, holding four, in a semicolon.
  void DwordArray(std::span<const uint32_t> values) override {
    const size_t perLine = 16;
    for (size_t i = 0; i < values.size(); i += perLine) {
      std::string s;
      for (size_t k = i; k < values.size() && k < i + perLine; ++k)
        s += std::to_string(values[k]) + (k + 1 == values.size() ? ";" : ",");
      Line(s);
    }
  }
  // values must hold a whole number of records. For two pairs the lines end in ";," and ";;": the
  // field's own semicolon, then the separator or the end of the array.
  void FloatRecordArray(std::span<const float> values, int fields) override {
    size_t n = values.size() / static_cast<size_t>(fields);
    for (size_t i = 0; i < n; ++i) {
      std::string s;
      for (int f = 0; f < fields; ++f) s += FormatFloat(values[i * fields + f]) + ";";
      Line(s + (i + 1 == n ? ";" : ","));
    }
  }
  // The triangles 0, 1, 2 and 0, 2, 3 come out as "3;0,1,2;," and "3;0,2,3;;".
  void FaceArray(const std::vector<std::vector<uint32_t>>& faces) override {
    for (size_t i = 0; i < faces.size(); ++i) {
      std::string s = std::to_string(faces[i].size()) + ";";
      for (size_t k = 0; k < faces[i].size(); ++k) s += (k ? "," : "") + std::to_string(faces[i][k]);
      Line(s + ";" + (i + 1 == faces.size() ? ";" : ","));
    }
  }

  // Moves the text out, so this must be the last call on the writer.
  std::string Finish() override { return std::move(out_); }

 private:
  void Line(const std::string& s) {
    out_.append(static_cast<size_t>(depth_), ' ');
    out_ += s;
    out_ += "\n";
  }

  std::string out_;
  int depth_ = 0;
};

}  // namespace

std::unique_ptr<XWriter> MakeTextXWriter() { return std::make_unique<TextXWriter>(); }

}  // namespace mediagen
