// The .x reader: the same scene in every encoding, the format's features, and malformed
// input, checked on the merged model that the mesh loader builds its mesh from.
#include "d3dx/xfile/document.h"
#include "d3dx/xfile/model.h"
#include "xwriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using d3dx::xfile::Model;

bool Load(const std::string& file, Model* model, std::string* error)
{
    d3dx::xfile::Document doc;
    return d3dx::xfile::ParseDocument(file.data(), file.size(), &doc, error) &&
           d3dx::xfile::BuildModel(doc, model, error);
}

Model MustLoad(const std::string& file)
{
    Model m;
    std::string error;
    EXPECT_TRUE(Load(file, &m, &error)) << error;
    return m;
}

std::string Text(const std::string& body) { return "xof 0303txt 0032\n" + body; }

TEST(XFile, EveryEncodingLoadsTheSameModel)
{
    using xgen::Encoding;
    const xgen::Scene scene = xgen::SampleScene();
    const Model reference = MustLoad(xgen::Write(scene, Encoding::Text));
    const std::pair<Encoding, bool> encodings[] = {{Encoding::Binary, false}, {Encoding::TextCompressed, false},
                                                   {Encoding::BinaryCompressed, false}, {Encoding::Text, true},
                                                   {Encoding::Binary, true}};
    for (auto [encoding, doubles] : encodings) {
        SCOPED_TRACE(static_cast<int>(encoding) * 2 + doubles);
        const Model m = MustLoad(xgen::Write(scene, encoding, doubles));
        EXPECT_EQ(m.positions, reference.positions);
        EXPECT_EQ(m.normals, reference.normals);
        EXPECT_EQ(m.texCoords, reference.texCoords);
        EXPECT_EQ(m.indices, reference.indices);
        EXPECT_EQ(m.attributes, reference.attributes);
        ASSERT_EQ(m.materials.size(), reference.materials.size());
        for (std::size_t i = 0; i < m.materials.size(); ++i) {
            EXPECT_EQ(m.materials[i].texture, reference.materials[i].texture);
            EXPECT_EQ(m.materials[i].diffuse[2], reference.materials[i].diffuse[2]);
        }
    }
}

TEST(XFile, SampleSceneMergesFramesSplitsVerticesAndKeepsMaterials)
{
    const Model m = MustLoad(xgen::Write(xgen::SampleScene(), xgen::Encoding::Text));
    // The cap (a pentagon: 3 fan triangles, 5 vertices) comes first in the root frame, then
    // the box in the child frame: flat normals split its 8 corners into 24 vertices.
    EXPECT_EQ(m.VertexCount(), 5u + 24u);
    EXPECT_EQ(m.TriangleCount(), 3u + 12u);
    EXPECT_TRUE(m.hasNormals);
    EXPECT_TRUE(m.hasTexCoords);
    EXPECT_FALSE(m.hasColors);
    EXPECT_EQ(std::vector<std::uint32_t>(m.indices.begin(), m.indices.begin() + 9),
              (std::vector<std::uint32_t>{0, 4, 3, 0, 3, 2, 0, 2, 1}));

    // Root: scale 0.5 then y -= 0.25. The cap's first vertex (1, 2, 0) lands on (0.5, 0.75, 0).
    EXPECT_FLOAT_EQ(m.positions[0], 0.5f);
    EXPECT_FLOAT_EQ(m.positions[1], 0.75f);
    // Box vertex 0 (-1,-1,-1): rotation about y by 0.5, y += 0.5, then the root's transform.
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    const float* p = &m.positions[5 * 3];
    EXPECT_NEAR(p[0], 0.5f * (-c + -s), 1e-6f);
    EXPECT_NEAR(p[1], 0.5f * (-1 + 0.5f) - 0.25f, 1e-6f);
    EXPECT_NEAR(p[2], 0.5f * (s - c), 1e-6f);
    // Normals go through the inverse transpose and stay unit length; cap vertices have none.
    EXPECT_EQ(m.normals[0], 0.0f);
    const float* n = &m.normals[5 * 3];  // box face 0's normal (0,0,-1), rotated
    EXPECT_NEAR(n[0], -s, 1e-6f);
    EXPECT_NEAR(n[2], -c, 1e-6f);
    EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0f, 1e-6f);

    // Materials: the cap's one, then the box's four (its faces' indices offset by one).
    ASSERT_EQ(m.materials.size(), 5u);
    EXPECT_FALSE(m.materials[0].hasTexture);
    EXPECT_EQ(m.materials[1].texture, "checker.bmp");
    EXPECT_EQ(m.materials[3].texture, "missing.bmp");
    EXPECT_EQ(m.materials[3].diffuse[3], 0.5f);
    EXPECT_EQ(m.materials[2].power, 20.0f);
    EXPECT_EQ(m.materials[4].emissive[0], 0.25f);
    EXPECT_EQ(m.attributes, (std::vector<std::uint32_t>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4}));
}

const char kTriangle[] = "Mesh tri { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; ";

struct FeatureCase {
    const char* name;
    std::string body;
    std::size_t vertices, triangles, materials;
};

TEST(XFile, FormatFeatures)
{
    const FeatureCase cases[] = {
        {"comments of both kinds", "// a comment\n# another\n" + std::string(kTriangle) + "}", 3, 1, 0},
        {"material by reference",
         "Material red { 1;0;0;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { \"red.png\"; } }\n" + std::string(kTriangle) +
             "MeshMaterialList { 1; 1; 0;; { red } } }",
         3, 1, 1},
        {"a template declared in the file, its objects skipped by the declaration",
         "template Extra { <01020304-0000-0000-0000-000000000000> DWORD n; array FLOAT v[n]; STRING s; }\n"
         "Extra { 2; 1.0, 2.0; \"}\"; }\n" + std::string(kTriangle) + "Extra { 1; 3.0; \"x\"; } }",
         3, 1, 0},
        {"undeclared objects skipped by their braces",
         "Unknown { 1; { nested 2; } }\n" + std::string(kTriangle) + "Mystery { { } } }", 3, 1, 0},
        {"skin, duplication indices and animation accepted",
         std::string(kTriangle) +
             "VertexDuplicationIndices { 3; 3; 0, 1, 2;; }\n"
             "XSkinMeshHeader { 1; 1; 1; }\n"
             "SkinWeights { \"bone\"; 1; 0;; 1.0;; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\n"
             "AnimationSet { Animation { { tri } AnimationKey { 0; 1; 0; 4; 1.0, 0.0, 0.0, 0.0;;; } } }",
         3, 1, 0},
        {"a short material index list repeats its last index",
         "Mesh quadpair { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;; "
         "MeshMaterialList { 2; 1; 1;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } Material { 0;0;0;1;; 0; 0;0;0;; 0;0;0;; } } }",
         4, 2, 2},
        {"a reference to a mesh inside a frame", std::string(kTriangle) + "}\nFrame f { { tri } }", 6, 2, 0},
        {"a frame whose transform is a GUID-referenced object",
         std::string("Frame f { <11111111-0000-0000-0000-000000000000> FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,5,0,0,1;; } ") +
             kTriangle + "} }",
         3, 1, 0},
    };
    for (const FeatureCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        Model m;
        std::string error;
        ASSERT_TRUE(Load(Text(fc.body), &m, &error)) << error;
        EXPECT_EQ(m.VertexCount(), fc.vertices);
        EXPECT_EQ(m.TriangleCount(), fc.triangles);
        EXPECT_EQ(m.materials.size(), fc.materials);
    }
}

TEST(XFile, MaterialsMeshesAndAttributesLineUp)
{
    Model m = MustLoad(Text(
        "Material red { 1;0;0;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { \"maps\\red.png\"; } }\n"
        "Mesh quadpair { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 2; 3;0,1,2;, 3;0,2,3;; "
        "MeshMaterialList { 2; 1; 1;; { red } Material { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; } } }\n"
        "Frame moved { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,5,0,0,1;; } " +
        std::string(kTriangle) + "} }"));
    EXPECT_EQ(m.materials[0].texture, "maps\\red.png");  // the name exactly as stored
    EXPECT_EQ(m.materials[1].diffuse[2], 1.0f);
    // The short index list gives both faces material 1; the second mesh has no list: 0.
    EXPECT_EQ(m.attributes, (std::vector<std::uint32_t>{1, 1, 0}));
    EXPECT_EQ(m.positions[4 * 3], 5.0f);  // the frame's translation
}

struct ErrorCase {
    const char* name;
    std::string file;
    const char* where;  // expected in the message
};

TEST(XFile, MalformedInputFailsWithAPosition)
{
    const std::string tri(kTriangle);
    const ErrorCase cases[] = {
        {"not an .x file", "hello world, this is text", "xof"},
        {"unknown encoding", "xof 0303abc 0032 Mesh {}", "encoding"},
        {"unknown float size", "xof 0303txt 0016 Mesh {}", "float size"},
        {"vertex index out of range", Text("Mesh m { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }"), "uses vertex 7"},
        {"missing closing brace", Text(tri), "line 2"},  // the header is line 1
        {"a count larger than the file", Text("Mesh m { 4000000000; 0;0;0;; 0; }"), "larger than the rest"},
        {"a letter where a number belongs", Text("Mesh m {\n3;\n0;0;0;,\n1;x;0;,\n0;1;0;; 1; 3;0,1,2;; }"), "line 5"},
        {"normals that do not match the faces",
         Text(tri + "MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }"), "MeshNormals"},
        {"a material index beyond the list",
         Text(tri + "MeshMaterialList { 1; 1; 3;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"), "material 3"},
        {"texture coordinates for too few vertices", Text(tri + "MeshTextureCoords { 2; 0;0;, 1;1;; } }"),
         "MeshTextureCoords"},
        {"a template that contains itself", Text("template Loop { Loop inner; }\nLoop { }\n" + tri + "}"), "deeply"},
        {"no mesh at all", Text("Material m { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }"), "no mesh"},
        {"an unterminated string", Text("TextureFilename { \"abc"), "unterminated"},
        {"an unknown binary token", std::string("xof 0303bin 0032") + std::string("\x63\x00", 2), "token 99"},
        {"a binary list longer than the file", std::string("xof 0303bin 0032") + std::string("\x01\x00\x04\x00\x00\x00Mesh\x0a\x00\x06\x00\xff\xff\xff\x7f", 18),
         "past the end"},
        {"a compressed file without blocks", std::string("xof 0303tzip0032") + std::string("\x40\x00\x00\x00", 4),
         "block"},
        {"a compressed block that is not deflate",
         std::string("xof 0303tzip0032") + std::string("\x20\x00\x00\x00\x10\x00\x06\x00" "CK\xff\xff\xff\xff", 14),
         "corrupt"},
    };
    for (const ErrorCase& ec : cases) {
        SCOPED_TRACE(ec.name);
        Model m;
        std::string error;
        EXPECT_FALSE(Load(ec.file, &m, &error));
        EXPECT_NE(error.find(ec.where), std::string::npos) << error;
    }
    // References that would instance frames without end, or very many times.
    const ErrorCase references[] = {
        {"a frame that contains itself", Text(tri + "}\nFrame loop { { tri } { loop } }"), "contains itself"},
        {"frames that instance each other exponentially",
         Text(tri + "}\nFrame f0 { { tri } { tri } }\n" + [] {
             std::string s;
             for (int i = 1; i < 40; ++i)
                 s += "Frame f" + std::to_string(i) + " { { f" + std::to_string(i - 1) + " } { f" +
                      std::to_string(i - 1) + " } }\n";
             return s;
         }()),
         "too many"},
    };
    for (const ErrorCase& ec : references) {
        SCOPED_TRACE(ec.name);
        Model m;
        std::string error;
        EXPECT_FALSE(Load(ec.file, &m, &error));
        EXPECT_NE(error.find(ec.where), std::string::npos) << error;
    }
    // Frames nested past the limit are refused instead of exhausting the stack.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "Frame {";
    Model m;
    std::string error;
    EXPECT_FALSE(Load(Text(deep), &m, &error));
}

TEST(XFile, EveryTruncationOfEveryEncodingIsRejected)
{
    using xgen::Encoding;
    for (Encoding e : {Encoding::Text, Encoding::Binary, Encoding::TextCompressed, Encoding::BinaryCompressed}) {
        const std::string file = xgen::Write(xgen::SampleScene(), e);
        for (std::size_t n = 0; n + 1 < file.size(); ++n) {
            // Cutting only trailing white space leaves a whole file.
            if (file.find_first_not_of(" \n", n) == std::string::npos) break;
            Model m;
            std::string error;
            ASSERT_FALSE(Load(file.substr(0, n), &m, &error)) << "encoding " << static_cast<int>(e) << " cut at " << n;
        }
    }
}

TEST(XFile, CompressedBlocksMayReferToEarlierOutput)
{
    // A body larger than one block whose later blocks copy from the first.
    const std::string body = xgen::Write(xgen::GridScene(40), xgen::Encoding::Text).substr(16);
    ASSERT_GT(body.size(), 3u * 32768u);
    std::string file = "xof 0303tzip0032";
    std::uint32_t total = static_cast<std::uint32_t>(16 + body.size());
    file.append(reinterpret_cast<const char*>(&total), 4);
    file += xgen::Compress(body, true);
    const Model m = MustLoad(file);
    EXPECT_EQ(m.TriangleCount(), 2u * 40 * 40);
}


// The reader's number rules: an integer token is read as an integer (so "-0" is +0), a
// decimal one as the correctly rounded double, then narrowed to float.
TEST(XFile, TextNumbersFollowOneRuleInEveryForm)
{
    struct NumberCase {
        const char* text;
        float expected;
    };
    const NumberCase cases[] = {
        {"0.5", 0.5f},
        {"-0.0", -0.0f},
        {"-0", 0.0f},
        {"5.", 5.0f},
        {"-.5", -0.5f},
        {"+3", 3.0f},
        {"1e5", 1e5f},
        {"1.00000001e-05", static_cast<float>(1.00000001e-05)},
        {"-0.0186362267", static_cast<float>(-0.0186362267)},
        {"0.30000000000000004", static_cast<float>(0.30000000000000004)},
        {"0.1234567890123456789", static_cast<float>(0.1234567890123456789)},
        {"123456.789012345678", static_cast<float>(123456.789012345678)},
        {"1234567890123", static_cast<float>(1234567890123.0)},
        {"0.1e-30", static_cast<float>(0.1e-30)},
        {"0.000000000000000000000000000001", static_cast<float>(1e-30)},
        {"3.4028235e38", 3.4028235e38f},
        {"1e39", std::numeric_limits<float>::infinity()},
    };
    for (const NumberCase& nc : cases) {
        SCOPED_TRACE(nc.text);
        // The number as a vertex coordinate, with more values after it: the bulk read;
        // and as the last value of a texture coordinate list near the end of the file.
        const Model m = MustLoad(Text(std::string("Mesh m { 3; ") + nc.text +
                                      ";0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 3; 0;0;, 0;0;, 0;" +
                                      nc.text + ";; } }"));
        ASSERT_EQ(m.positions.size(), 9u);
        EXPECT_EQ(std::memcmp(&m.positions[0], &nc.expected, 4), 0) << m.positions[0];
        EXPECT_EQ(std::memcmp(&m.texCoords[5], &nc.expected, 4), 0) << m.texCoords[5];
    }
}

TEST(XFile, SeparatorsCommentsAndLineCountsBetweenValues)
{
    // Tabs, carriage returns and comments between values, and many plain lines before
    // an error: the error names the line it is on.
    std::string body = "Mesh m {\n3;\n0;\t0;\r\n0;, # a comment\n1;0;0;, // another\n0;1;0;;\n2;\n3;0,\t1, 2;,\n3;\n2 ,1 , 0;;\n"
                       "MeshMaterialList { 1; 201;\n";
    for (int i = 0; i < 200; ++i) body += "0,\n";  // more indexes than faces: the list reads them all
    const Model m = MustLoad(Text(body + "0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }"));
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 0}));
    // Header line 1, "Mesh m {" line 2; the material list opens on line 12, its indexes
    // run from line 13 and the bad one stands on line 13 + 150.
    std::string bad = body.substr(0, body.find("0,\n", body.find("MeshMaterialList")));
    for (int i = 0; i < 200; ++i) bad += i == 150 ? "x,\n" : "0,\n";
    Model broken;
    std::string error;
    EXPECT_FALSE(Load(Text(bad + "0;; } }"), &broken, &error));
    EXPECT_NE(error.find("line 163:"), std::string::npos) << error;
}

// A binary file built token by token.
class BinaryFile {
public:
    BinaryFile() : bytes_("xof 0303bin 0032") {}
    BinaryFile& Token(std::uint16_t t) { return Raw(&t, 2); }
    BinaryFile& Name(const std::string& n) { return Token(1).U32(static_cast<std::uint32_t>(n.size())).Raw(n.data(), n.size()); }
    BinaryFile& Ints(const std::vector<std::uint32_t>& v)
    {
        Token(6).U32(static_cast<std::uint32_t>(v.size()));
        for (std::uint32_t x : v) U32(x);
        return *this;
    }
    BinaryFile& Floats(const std::vector<float>& v)
    {
        Token(7).U32(static_cast<std::uint32_t>(v.size()));
        return Raw(v.data(), v.size() * 4);
    }
    const std::string& Bytes() const { return bytes_; }

private:
    BinaryFile& U32(std::uint32_t v) { return Raw(&v, 4); }
    BinaryFile& Raw(const void* p, std::size_t n)
    {
        bytes_.append(static_cast<const char*>(p), n);
        return *this;
    }
    std::string bytes_;
};

TEST(XFile, BinaryIntegerListsMaySplitAnywhere)
{
    // Integer records, as the faces of a mesh (a count and its indices) and as the
    // members of a template the file declares (a count, that many values, one more),
    // flattened into one value sequence that the file cuts into lists at every place.
    const std::vector<std::uint32_t> faces = {3, 3, 0, 1, 2, 4, 0, 2, 3, 1, 3, 3, 1, 0};
    const std::vector<std::uint32_t> records = {3, 2, 7, 8, 9, 0, 10, 1, 11, 12};
    const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    enum : std::uint16_t { kOBrace = 10, kCBrace = 11, kOBracket = 14, kCBracket = 15, kComma = 19, kSemicolon = 20,
                           kTemplate = 31, kDword = 41, kArray = 52 };
    auto cut = [](BinaryFile& f, const std::vector<std::uint32_t>& v, std::size_t at, bool separate) {
        f.Ints(std::vector<std::uint32_t>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at)));
        if (separate) f.Token(kComma).Token(kSemicolon);
        // An empty list before the values is stepped over; after them it would be data
        // the object does not have.
        if (at < v.size()) f.Ints(std::vector<std::uint32_t>(v.begin() + static_cast<std::ptrdiff_t>(at), v.end()));
    };
    for (std::size_t at = 0; at <= faces.size(); ++at) {
        SCOPED_TRACE(at);
        BinaryFile f;
        // template Pair { DWORD n; array DWORD v[n]; DWORD tail; }  template Pairs { DWORD count; array Pair p[count]; }
        f.Token(kTemplate).Name("Pair").Token(kOBrace).Token(kDword).Name("n").Token(kSemicolon);
        f.Token(kArray).Token(kDword).Name("v").Token(kOBracket).Name("n").Token(kCBracket).Token(kSemicolon);
        f.Token(kDword).Name("tail").Token(kSemicolon).Token(kCBrace);
        f.Token(kTemplate).Name("Pairs").Token(kOBrace).Token(kDword).Name("count").Token(kSemicolon);
        f.Token(kArray).Name("Pair").Name("p").Token(kOBracket).Name("count").Token(kCBracket).Token(kSemicolon).Token(kCBrace);
        f.Name("Pairs").Token(kOBrace);
        cut(f, records, std::min(at, records.size()), at % 2 == 1);
        f.Token(kCBrace);
        f.Name("Mesh").Token(kOBrace).Ints({4}).Floats(positions);
        cut(f, faces, at, at % 2 == 0);
        f.Token(kCBrace);

        d3dx::xfile::Document doc;
        std::string error;
        ASSERT_TRUE(d3dx::xfile::ParseDocument(f.Bytes().data(), f.Bytes().size(), &doc, &error)) << error;
        ASSERT_EQ(doc.objects.size(), 2u);
        EXPECT_EQ(std::vector<std::uint32_t>(doc.objects[0].ints.begin(), doc.objects[0].ints.end()), records);
        std::vector<std::uint32_t> meshInts = {4};
        meshInts.insert(meshInts.end(), faces.begin(), faces.end());
        EXPECT_EQ(std::vector<std::uint32_t>(doc.objects[1].ints.begin(), doc.objects[1].ints.end()), meshInts);
        Model m;
        ASSERT_TRUE(d3dx::xfile::BuildModel(doc, &m, &error)) << error;
        EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 1, 3, 1, 0}));
    }
    // A record whose count runs past its list and the file is refused.
    BinaryFile f;
    f.Name("Mesh").Token(kOBrace).Ints({4}).Floats(positions).Ints({1, 3, 0, 1}).Token(kCBrace);
    d3dx::xfile::Document doc;
    std::string error;
    EXPECT_FALSE(d3dx::xfile::ParseDocument(f.Bytes().data(), f.Bytes().size(), &doc, &error));
}

}  // namespace
