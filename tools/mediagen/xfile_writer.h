// Writing .x files. A model is emitted once, member by member, through XWriter; the text
// and binary encoders turn the same calls into their own syntax, so both files describe
// their data the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model.h"

namespace mediagen {

// One member of a template declaration: `DWORD nVertices;` or
// `array Vector vertices[nVertices];`. Dimensions are member names or numbers.
struct XMember {
  bool array = false;
  std::string type;  // WORD DWORD FLOAT DOUBLE CHAR UCHAR STRING, or a template name
  std::string name;
  std::vector<std::string> dimensions;
};

struct XTemplate {
  enum class Restriction { Closed, Open, Restricted };
  std::string name;
  std::string guid;  // 8-4-4-4-12 hex digits
  std::vector<XMember> members;
  Restriction restriction = Restriction::Closed;
  std::vector<std::string> options;  // for Restricted: template names (their GUIDs are looked up)
};

// The standard templates, as the format's public description gives them.
const XTemplate& StandardTemplate(const std::string& name);

class XWriter {
 public:
  virtual ~XWriter() = default;
  virtual void Template(const XTemplate& t) = 0;
  virtual void Open(const std::string& type, const std::string& name) = 0;
  virtual void Close() = 0;
  virtual void Reference(const std::string& name) = 0;

  virtual void Dword(uint32_t v) = 0;
  virtual void Float(float v) = 0;
  virtual void String(const std::string& s) = 0;
  // A member whose type is a template of float members only (ColorRGB, ColorRGBA).
  virtual void FloatRecord(std::span<const float> fields) = 0;
  // A member whose type is a template holding one float array (Matrix4x4).
  virtual void FloatArrayRecord(std::span<const float> values) = 0;
  virtual void DwordArray(std::span<const uint32_t> values) = 0;
  // An array of records of `fields` floats each (Vector, Coords2d).
  virtual void FloatRecordArray(std::span<const float> values, int fields) = 0;
  // An array of MeshFace: a count and that many indices each.
  virtual void FaceArray(const std::vector<std::vector<uint32_t>>& faces) = 0;

  virtual std::string Finish() = 0;  // the whole file
};

std::unique_ptr<XWriter> MakeTextXWriter();
std::unique_ptr<XWriter> MakeBinaryXWriter();

// Declares every template the model uses, then writes its materials (when referenced) and
// its frame tree.
std::string WriteXFile(const Model& model, XWriter& writer);

}  // namespace mediagen
