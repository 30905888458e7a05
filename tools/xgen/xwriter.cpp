/*
 * Builds small 3D scenes in memory and serializes them as .x files in text or binary form,
 * optionally compressed, and also makes a checkerboard bitmap. Write walks the frames and meshes
 * once and sends their structure to a Sink; the text and binary sinks append to the same body
 * string, and only the chosen one is used. Where text punctuation depends on context, the walking
 * functions write through the TextSink directly. The header goes in front of the body last, once
 * its size is known.
 */
#include "xwriter.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace xgen {
namespace {

// "%.9g" (or "%.15g") with a decimal point always present, as exporters write reals.
std::string Real(double v, bool doubles)
{
    char buf[64];
    // Nine digits are enough to bring a float back exactly: 0.2f prints as 0.200000003.
    std::snprintf(buf, sizeof buf, doubles ? "%.15g" : "%.9g", v);
    std::string s = buf;
    // The letter n covers "nan" and "inf", and e covers exponents, so only plain whole numbers get
    // the suffix: 1 becomes "1.0", while "1e+20" stays as it is.
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    return s;
}

// TextSink copies these declarations verbatim to the start of the body. WriteMesh and WriteFrame
// emit members in the order declared here, so the two have to change together.
const char kTemplates[] = R"(template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}

template MeshFace {
 <3D82AB5F-62DA-11cf-AB39-0020AF71E433>
 DWORD nFaceVertexIndices;
 array DWORD faceVertexIndices[nFaceVertexIndices];
}

template Mesh {
 <3D82AB44-62DA-11cf-AB39-0020AF71E433>
 DWORD nVertices;
 array Vector vertices[nVertices];
 DWORD nFaces;
 array MeshFace faces[nFaces];
 [...]
}

template Coords2d {
 <F6F23F44-7686-11cf-8F52-0040333594A3>
 FLOAT u;
 FLOAT v;
}

template MeshTextureCoords {
 <F6F23F40-7686-11cf-8F52-0040333594A3>
 DWORD nTextureCoords;
 array Coords2d textureCoords[nTextureCoords];
}

template MeshNormals {
 <F6F23F43-7686-11cf-8F52-0040333594A3>
 DWORD nNormals;
 array Vector normals[nNormals];
 DWORD nFaceNormals;
 array MeshFace faceNormals[nFaceNormals];
}

template ColorRGBA {
 <35FF44E0-6C7C-11cf-8F52-0040333594A3>
 FLOAT red;
 FLOAT green;
 FLOAT blue;
 FLOAT alpha;
}

template ColorRGB {
 <D3E16E81-7835-11cf-8F52-0040333594A3>
 FLOAT red;
 FLOAT green;
 FLOAT blue;
}

template Material {
 <3D82AB4D-62DA-11cf-AB39-0020AF71E433>
 ColorRGBA faceColor;
 FLOAT power;
 ColorRGB specularColor;
 ColorRGB emissiveColor;
 [...]
}

template TextureFilename {
 <A42790E1-7810-11cf-8F52-0040333594A3>
 STRING filename;
}

template MeshMaterialList {
 <F6F23F42-7686-11cf-8F52-0040333594A3>
 DWORD nMaterials;
 DWORD nFaceIndexes;
 array DWORD faceIndexes[nFaceIndexes];
 [Material <3D82AB4D-62DA-11cf-AB39-0020AF71E433>]
}

template IndexedColor {
 <1630B820-7842-11cf-8F52-0040333594A3>
 DWORD index;
 ColorRGBA indexColor;
}

template MeshVertexColors {
 <1630B821-7842-11cf-8F52-0040333594A3>
 DWORD nVertexColors;
 array IndexedColor vertexColors[nVertexColors];
}

template Matrix4x4 {
 <F6F23F45-7686-11cf-8F52-0040333594A3>
 array FLOAT matrix[16];
}

template FrameTransformMatrix {
 <F6F23F41-7686-11cf-8F52-0040333594A3>
 Matrix4x4 frameMatrix;
}

template Frame {
 <3D82AB46-62DA-11cf-AB39-0020AF71E433>
 [...]
}

)";

// The file's structure, written by either encoding.
class Sink {
public:
    virtual ~Sink() = default;
    // Each Open needs a matching Close, and objects opened in between become children. An empty
    // name leaves the object anonymous.
    virtual void Open(const char* templ, const std::string& name) = 0;
    virtual void Close() = 0;
    virtual void Ints(const std::vector<std::uint32_t>& v) = 0;      // a run of integer members
    // perLine is the number of values in one element, and v.size() must be a multiple of it,
    // because the text form writes its separator or terminator only after a full row. The binary
    // form ignores it.
    virtual void Floats(const std::vector<double>& v, int perLine) = 0;
    virtual void String(const std::string& s) = 0;
    virtual void Templates() = 0;
    // An array of a primitive type: "a,b,c;" in text.
    virtual void FloatArray(const std::vector<double>& v, bool inStruct) { (void)inStruct; Floats(v, 4); }
    virtual void IntArray(const std::vector<std::uint32_t>& v) { Ints(v); }
};

// Writes punctuation as well as values: a semicolon ends a member, a comma separates array
// elements, and a further semicolon ends the array. depth_ follows the open objects and serves
// only for indentation.
class TextSink final : public Sink {
public:
    explicit TextSink(std::string* out, bool doubles) : out_(*out), doubles_(doubles) {}
    void Open(const char* templ, const std::string& name) override
    {
        Indent();
        out_ += templ;
        if (!name.empty()) out_ += " " + name;
        out_ += " {\n";
        ++depth_;
    }
    void Close() override
    {
        --depth_;
        Indent();
        out_ += "}\n";
    }
    void Ints(const std::vector<std::uint32_t>& v) override
    {
        Indent();
        // Each integer here is a member of its own and so gets its own semicolon: {4, 6} becomes
        // "4;6;". Elements of an array go through IntArray instead.
        for (std::size_t i = 0; i < v.size(); ++i) out_ += std::to_string(v[i]) + ";";
        out_ += "\n";
    }
    void Floats(const std::vector<double>& v, int perLine) override
    {
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i % perLine == 0) Indent();
            out_ += Real(v[i], doubles_) + ";";
            // Six values at three per line become "a;b;c;," and "d;e;f;;". The comma leads to the
            // next element, and the second semicolon closes the whole array.
            if (i % perLine == static_cast<std::size_t>(perLine - 1)) out_ += (i + 1 == v.size() ? ";\n" : ",\n");
        }
    }
    void String(const std::string& s) override
    {
        Indent();
        out_ += "\"" + s + "\";\n";
    }
    void Templates() override { out_ += kTemplates; }
    void FloatArray(const std::vector<double>& v, bool inStruct) override
    {
        Indent();
        for (std::size_t i = 0; i < v.size(); ++i) {
            out_ += Real(v[i], doubles_);
            // The last value ends the array with one semicolon; inside a struct member a second
            // one ends the struct, so {1, 2} becomes "1.0,2.0;;".
            out_ += i + 1 < v.size() ? "," : (inStruct ? ";;" : ";");
        }
        out_ += "\n";
    }
    void IntArray(const std::vector<std::uint32_t>& v) override
    {
        Indent();
        for (std::size_t i = 0; i < v.size(); ++i) out_ += std::to_string(v[i]) + (i + 1 < v.size() ? "," : ";");
        out_ += "\n";
    }

    // Text arrays are written by the callers below for readability.
    std::string& Out() { return out_; }
    void Indent() { out_.append(static_cast<std::size_t>(depth_), ' '); }

private:
    // The sink does not own the string it appends to, so the string must outlive it.
    std::string& out_;
    bool doubles_;
    int depth_ = 0;
};

// Writes a stream of 16-bit tokens, with counts and values after those that carry data. No
// separators are needed between numbers, because each list states its own length.
class BinarySink final : public Sink {
public:
    explicit BinarySink(std::string* out, bool doubles) : out_(*out), doubles_(doubles) {}
    void Open(const char* templ, const std::string& name) override
    {
        Name(templ);
        if (!name.empty()) Name(name);
        Token(10);
    }
    void Close() override { Token(11); }
    void Ints(const std::vector<std::uint32_t>& v) override
    {
        // One token and one count cover the whole run, so {4, 6} takes 2 + 4 + 8 = 14 bytes.
        Token(6);
        U32(static_cast<std::uint32_t>(v.size()));
        for (std::uint32_t x : v) U32(x);
    }
    void Floats(const std::vector<double>& v, int) override
    {
        Token(7);
        U32(static_cast<std::uint32_t>(v.size()));
        for (double d : v) {
            // The width has to agree with the "0064" or "0032" that Write puts in the header,
            // since a reader learns the size of a real from there.
            if (doubles_) {
                out_.append(reinterpret_cast<const char*>(&d), 8);
            } else {
                float f = static_cast<float>(d);
                out_.append(reinterpret_cast<const char*>(&f), 4);
            }
        }
    }
    void String(const std::string& s) override
    {
        Token(2);
        U32(static_cast<std::uint32_t>(s.size()));
        out_ += s;
        Token(20);
    }
    void Templates() override {}  // binary files here rely on the standard templates

private:
    // Copies the value's bytes as the host stores them. Binary .x files are little-endian, so the
    // host has to be as well; the same goes for U32 and the reals.
    void Token(std::uint16_t t) { out_.append(reinterpret_cast<const char*>(&t), 2); }
    void U32(std::uint32_t v) { out_.append(reinterpret_cast<const char*>(&v), 4); }
    void Name(const std::string& n)
    {
        Token(1);
        U32(static_cast<std::uint32_t>(n.size()));
        out_ += n;
    }
    std::string& out_;
    bool doubles_;
};

// In text mode s and ts are the same sink; ts gives access to the raw output, because a face mixes
// commas and semicolons in a way Ints cannot produce. In binary mode ts is not touched.
void WriteFaces(Sink& s, const std::vector<std::vector<std::uint32_t>>& faces, bool text, TextSink* ts)
{
    if (text) {
        ts->Indent();
        ts->Out() += std::to_string(faces.size()) + ";\n";
        for (std::size_t f = 0; f < faces.size(); ++f) {
            ts->Indent();
            std::string line = std::to_string(faces[f].size()) + ";";
            for (std::size_t k = 0; k < faces[f].size(); ++k)
                line += std::to_string(faces[f][k]) + (k + 1 < faces[f].size() ? "," : "");
            // A face {0, 3, 2, 1} becomes "4;0,3,2,1;," when another follows and "4;0,3,2,1;;"
            // when it is the last.
            line += f + 1 < faces.size() ? ";,\n" : ";;\n";
            ts->Out() += line;
        }
        return;
    }
    // Binary lists run across member boundaries, so the counts and indices of all faces go into
    // one list: a single triangle {0, 1, 2} gives 1, 3, 0, 1, 2.
    std::vector<std::uint32_t> v;
    v.push_back(static_cast<std::uint32_t>(faces.size()));
    for (const auto& f : faces) {
        v.push_back(static_cast<std::uint32_t>(f.size()));
        v.insert(v.end(), f.begin(), f.end());
    }
    s.Ints(v);
}

// Positions, normals and texture coordinates are flat arrays, so their counts are the size divided
// by 3 or 2. The vertices and faces come first as the members of Mesh; the optional parts follow
// as child objects and are left out when empty.
void WriteMesh(Sink& s, const Mesh& m, bool text, TextSink* ts, bool doubles)
{
    s.Open("Mesh", m.name);
    s.Ints({static_cast<std::uint32_t>(m.positions.size() / 3)});
    s.Floats(std::vector<double>(m.positions.begin(), m.positions.end()), 3);
    WriteFaces(s, m.faces, text, ts);
    if (!m.normals.empty()) {
        s.Open("MeshNormals", "");
        s.Ints({static_cast<std::uint32_t>(m.normals.size() / 3)});
        s.Floats(std::vector<double>(m.normals.begin(), m.normals.end()), 3);
        // Normals have index lists of their own, so faces that share a position can still use
        // different normals there.
        WriteFaces(s, m.normalFaces, text, ts);
        s.Close();
    }
    if (!m.texCoords.empty()) {
        s.Open("MeshTextureCoords", "");
        s.Ints({static_cast<std::uint32_t>(m.texCoords.size() / 2)});
        s.Floats(std::vector<double>(m.texCoords.begin(), m.texCoords.end()), 2);
        s.Close();
    }
    if (!m.colors.empty()) {
        s.Open("MeshVertexColors", "");
        s.Ints({static_cast<std::uint32_t>(m.colors.size())});
        for (std::size_t v = 0; v < m.colors.size(); ++v) {
            // The colour is packed as alpha, red, green, blue from the top byte down, while the
            // file wants alpha last: 0x80FF0000 gives 1, 0, 0 and about 0.502.
            std::uint32_t c = m.colors[v];
            const double rgba[4] = {((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0,
                                    (c >> 24) / 255.0};
            if (text) {
                ts->Indent();
                // The first of the two semicolons after alpha ends that member and the second ends
                // the colour struct; the comma or semicolon after them belongs to the surrounding
                // array.
                ts->Out() += std::to_string(v) + ";" + Real(rgba[0], doubles) + ";" + Real(rgba[1], doubles) + ";" +
                             Real(rgba[2], doubles) + ";" + Real(rgba[3], doubles) + ";;" +
                             (v + 1 < m.colors.size() ? ",\n" : ";\n");
            } else {
                s.Ints({static_cast<std::uint32_t>(v)});
                s.Floats(std::vector<double>(rgba, rgba + 4), 4);
            }
        }
        s.Close();
    }
    if (!m.materials.empty()) {
        s.Open("MeshMaterialList", "");
        s.Ints({static_cast<std::uint32_t>(m.materials.size()), static_cast<std::uint32_t>(m.faces.size())});
        std::vector<std::uint32_t> indexes;
        // Without faceMaterials every face uses material 0; otherwise it must hold an entry for
        // each face, as it is indexed by face number.
        for (std::size_t f = 0; f < m.faces.size(); ++f) indexes.push_back(m.faceMaterials.empty() ? 0 : m.faceMaterials[f]);
        s.IntArray(indexes);
        for (const Material& mat : m.materials) {
            s.Open("Material", "");
            s.Floats({mat.diffuse[0], mat.diffuse[1], mat.diffuse[2], mat.diffuse[3]}, 4);
            // Floats would close this single value as if it were an array, with two semicolons, so
            // text mode writes it by hand.
            if (text) {
                ts->Indent();
                ts->Out() += Real(mat.power, doubles) + ";\n";  // a plain member: one ';'
            } else {
                s.Floats({mat.power}, 1);
            }
            s.Floats({mat.specular[0], mat.specular[1], mat.specular[2]}, 3);
            s.Floats({mat.emissive[0], mat.emissive[1], mat.emissive[2]}, 3);
            if (!mat.texture.empty()) {
                s.Open("TextureFilename", "");
                s.String(mat.texture);
                s.Close();
            }
            s.Close();
        }
        s.Close();
    }
    s.Close();
}

// Child frames are written before the parent's Close, so they nest inside it and their matrices
// are relative to it. The recursion goes as deep as the frame tree.
void WriteFrame(Sink& s, const Frame& f, bool text, TextSink* ts, bool doubles)
{
    s.Open("Frame", f.name);
    s.Open("FrameTransformMatrix", "");
    s.FloatArray(std::vector<double>(f.matrix, f.matrix + 16), true);  // the Matrix4x4 holds the array
    s.Close();
    for (const Mesh& m : f.meshes) WriteMesh(s, m, text, ts, doubles);
    for (const Frame& c : f.children) WriteFrame(s, c, text, ts, doubles);
    s.Close();
}

}  // namespace

// Cuts the body into blocks, each stored as its raw size, its stored size, the letters CK and a
// deflate stream. With history set, a block may refer back to the data before it, so a reader must
// keep that data to unpack it; Write passes false.
std::string Compress(const std::string& body, bool history)
{
    std::string out;
    // A block of 32768 bytes fits both the 16-bit size field and deflate's largest window. A body
    // of 70000 bytes gives blocks of 32768, 32768 and 4464.
    const std::size_t kBlock = 32768;
    for (std::size_t at = 0; at < body.size(); at += kBlock) {
        std::size_t n = body.size() - at < kBlock ? body.size() - at : kBlock;
        z_stream zs;
        std::memset(&zs, 0, sizeof zs);
        // Negative window bits select a raw deflate stream, without the zlib header and checksum.
        deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        if (history && at > 0) {
            // Since at advances in whole blocks, h is exactly the preceding block. The dictionary
            // is taken from the uncompressed body and must be set before deflate runs.
            std::size_t h = at < 32768 ? at : 32768;
            deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(body.data() + at - h), static_cast<uInt>(h));
        }
        // deflateBound gives the worst-case size, so one call with Z_FINISH can complete the
        // stream; the string is then cut to what was really written.
        std::string packed(deflateBound(&zs, static_cast<uLong>(n)) + 16, '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data() + at));
        zs.avail_in = static_cast<uInt>(n);
        zs.next_out = reinterpret_cast<Bytef*>(packed.data());
        zs.avail_out = static_cast<uInt>(packed.size());
        deflate(&zs, Z_FINISH);
        packed.resize(zs.total_out);
        deflateEnd(&zs);
        // The stored size includes the two letters CK. Even data that does not compress grows by
        // only a few bytes, so it still fits in 16 bits.
        std::uint16_t raw = static_cast<std::uint16_t>(n), size = static_cast<std::uint16_t>(packed.size() + 2);
        out.append(reinterpret_cast<const char*>(&raw), 2);
        out.append(reinterpret_cast<const char*>(&size), 2);
        out += "CK";
        out += packed;
    }
    return out;
}

// The body is built completely before the header, because the compressed forms need its length.
// doubles sets the width of reals in binary, their digits in text, and the header's last field.
std::string Write(const Scene& scene, Encoding encoding, bool doubles)
{
    const bool text = encoding == Encoding::Text || encoding == Encoding::TextCompressed;
    std::string body;
    TextSink ts(&body, doubles);
    BinarySink bs(&body, doubles);
    // Both sinks refer to the same body, but just one receives the calls. ts is passed on in
    // either case and used only when text is true.
    Sink& s = text ? static_cast<Sink&>(ts) : static_cast<Sink&>(bs);
    if (scene.declareTemplates) s.Templates();
    for (const Mesh& m : scene.meshes) WriteMesh(s, m, text, &ts, doubles);
    for (const Frame& f : scene.frames) WriteFrame(s, f, text, &ts, doubles);

    const char* format = encoding == Encoding::Text ? "txt " : encoding == Encoding::Binary ? "bin "
                         : encoding == Encoding::TextCompressed ? "tzip" : "bzip";
    // The header is always 16 characters: 8 of signature and version, 4 of format and 4 of real
    // size. The trailing space in "txt " and "bin " keeps that width.
    std::string file = std::string("xof 0303") + format + (doubles ? "0064" : "0032");
    if (encoding == Encoding::TextCompressed || encoding == Encoding::BinaryCompressed) {
        // The total is the uncompressed size with the 16-byte header but without this field
        // itself: a body of 1000 bytes gives 1016.
        std::uint32_t total = static_cast<std::uint32_t>(16 + body.size());
        file.append(reinterpret_cast<const char*>(&total), 4);
        file += Compress(body, false);
    } else {
        file += body;
    }
    return file;
}

Scene SampleScene()
{
    // A box of six quads (four materials, three textured) under a rotated, translated
    // child frame, with flat normals (so every corner splits), texture coordinates, and a
    // triangle fan cap (a pentagon) in a second mesh of the root frame.
    Mesh box;
    box.name = "Box";
    const float p[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (auto& v : p) box.positions.insert(box.positions.end(), v, v + 3);
    box.faces = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
    // One normal per face, in the order of box.faces; the loop below gives all four corners of
    // face f the index f.
    box.normals = {0, 0, -1, 0, 0, 1, 0, -1, 0, 0, 1, 0, -1, 0, 0, 1, 0, 0};
    for (std::uint32_t f = 0; f < 6; ++f) box.normalFaces.push_back({f, f, f, f});
    for (auto& v : p) {
        // Adding z to both coordinates makes the texture vary on the side faces too. Each sum is
        // -2, 0 or 2 and maps to 0, 0.5 or 1: corner (1, -1, -1) gets (0.5, 0).
        box.texCoords.push_back((v[0] + v[2]) * 0.25f + 0.5f);
        box.texCoords.push_back((v[1] + v[2]) * 0.25f + 0.5f);
    }
    box.faceMaterials = {0, 0, 1, 1, 2, 3};
    Material red, green, blue, plain;
    red.diffuse[0] = 1, red.diffuse[1] = 0.2f, red.diffuse[2] = 0.2f;
    red.texture = "checker.bmp";
    green.diffuse[0] = 0.2f, green.diffuse[1] = 1, green.diffuse[2] = 0.2f;
    green.power = 20, green.specular[0] = green.specular[1] = green.specular[2] = 0.5f;
    green.texture = "checker.bmp";
    blue.diffuse[0] = 0.3f, blue.diffuse[1] = 0.3f, blue.diffuse[2] = 1, blue.diffuse[3] = 0.5f;
    // xgen writes no bitmap of this name, so the sample also exercises a texture that cannot be
    // found.
    blue.texture = "missing.bmp";
    plain.emissive[0] = 0.25f;
    box.materials = {red, green, blue, plain};

    Mesh cap;
    cap.name = "Cap";
    for (int k = 0; k < 5; ++k) {
        // Five points on a unit circle, 72 degrees apart.
        float a = static_cast<float>(k) * 6.2831853f / 5;
        cap.positions.insert(cap.positions.end(), {std::cos(a), 2.0f, std::sin(a)});  // above the box
    }
    cap.faces = {{0, 4, 3, 2, 1}};  // clockwise seen from above: it faces up
    Material gold;
    gold.diffuse[0] = 1, gold.diffuse[1] = 0.8f, gold.diffuse[2] = 0.1f;
    cap.materials = {gold};

    Frame child;
    child.name = "Child";
    // Rotation of 0.5 rad about y, then translation (0, 0.5, 0).
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // Matrices are for row vectors, so the translation stands in the last row.
    const float m[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0.5f, 0, 1};
    std::memcpy(child.matrix, m, sizeof m);
    child.meshes.push_back(box);

    Frame root;
    root.name = "Root";
    // Halves the size, then moves down by 0.25, after the child's own transform. The box centre
    // goes from y = 0 to 0.5 in the child and then to 0.5 * 0.5 - 0.25 = 0.
    const float scale[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, -0.25f, 0, 1};
    std::memcpy(root.matrix, scale, sizeof scale);
    root.meshes.push_back(cap);
    root.children.push_back(child);
    Scene scene;
    scene.frames.push_back(root);
    return scene;
}

// n must be positive, since the coordinates are divided by it; main calls it only then. The result
// has (n + 1) squared vertices and 2 * n * n triangles: 9 and 8 for n = 2.
Scene GridScene(int n)
{
    Mesh grid;
    grid.name = "Grid";
    const int side = n + 1;
    grid.positions.reserve(static_cast<std::size_t>(side) * side * 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Maps the grid to the range -1 to 1 on both axes; the texture coordinates below bring
            // it back to 0 to 1.
            float fx = static_cast<float>(x) / n * 2 - 1, fy = static_cast<float>(y) / n * 2 - 1;
            grid.positions.insert(grid.positions.end(), {fx, fy, 0.1f * std::sin(fx * 7) * std::cos(fy * 5)});
            grid.texCoords.insert(grid.texCoords.end(), {fx * 0.5f + 0.5f, fy * 0.5f + 0.5f});
        }
    grid.faces.reserve(static_cast<std::size_t>(n) * n * 2);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // a and b are neighbours in one row, c and d the vertices one row further on. With n =
            // 2, x = 1, y = 0 they are 1, 2, 4 and 5, giving the triangles {1, 4, 2} and {2, 4,
            // 5}, which share the edge from b to c.
            std::uint32_t a = static_cast<std::uint32_t>(y * side + x), b = a + 1, c = a + static_cast<std::uint32_t>(side),
                          d = c + 1;
            grid.faces.push_back({a, c, b});
            grid.faces.push_back({b, c, d});
        }
    // A single normal serves the whole surface, waves included; every corner refers to index 0.
    grid.normals = {0, 0, -1};
    for (std::size_t f = 0; f < grid.faces.size(); ++f) grid.normalFaces.push_back({0, 0, 0});
    grid.materials.resize(2);
    grid.materials[1].diffuse[0] = 0.5f;  // distinct, so no reader merges the two
    grid.faceMaterials.resize(grid.faces.size());
    // f / 2 is the quad's number, so both triangles of a quad share a material and successive
    // quads alternate. An even n gives stripes, because each row starts with material 0; an odd n
    // gives a checkerboard.
    for (std::size_t f = 0; f < grid.faces.size(); ++f) grid.faceMaterials[f] = (f / 2) % 2 == 0 ? 0 : 1;
    Scene scene;
    scene.meshes.push_back(std::move(grid));
    return scene;
}

// Produces an uncompressed 24-bit bitmap of size by size pixels. The top byte of a and b is
// ignored, as the format has no alpha here.
std::string CheckerBmp(int size, std::uint32_t a, std::uint32_t b)
{
    // Bitmap rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and become 16,
    // while 64 pixels take 192 and need none.
    const int row = (size * 3 + 3) & ~3;
    const std::uint32_t imageBytes = static_cast<std::uint32_t>(row * size);
    std::string out;
    auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    out += "BM";
    // The pixels start after 14 bytes of file header and 40 of image header. For size 64 the file
    // has 54 + 12288 = 12342 bytes.
    u32(54 + imageBytes);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<std::uint32_t>(size));
    // A positive height means the rows are stored from the bottom up, so y = 0 below is the lowest
    // row of the picture.
    u32(static_cast<std::uint32_t>(size));
    u16(1);
    u16(24);
    u32(0);
    u32(imageBytes);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int y = 0; y < size; ++y) {
        std::string line;
        for (int x = 0; x < size; ++x) {
            // Splits the image into 8 by 8 cells whatever its size; at 64 pixels a cell is 8 wide.
            // The cell at x = 0, y = 0 has an even sum and gets b.
            std::uint32_t c = (((x * 8) / size + (y * 8) / size) % 2) ? a : b;
            // Bitmap pixels are stored blue first, then green and red, which is the low end of the
            // packed colour upwards.
            line += static_cast<char>(c & 255);
            line += static_cast<char>((c >> 8) & 255);
            line += static_cast<char>((c >> 16) & 255);
        }
        line.resize(static_cast<std::size_t>(row), '\0');
        out += line;
    }
    return out;
}

}  // namespace xgen
