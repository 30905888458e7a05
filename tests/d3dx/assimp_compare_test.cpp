// The .x reader against a reader this project did not write: assimp (the `assimp`
// command). For generated scenes in every encoding, the positions, triangle counts and
// material counts must agree with what assimp reads (assimp merges equal positions in
// its OBJ export and splits vertices its own way, so positions are compared as sets;
// it also makes the coordinates right-handed by negating z).
#include "d3dx/xfile/document.h"
#include "d3dx/xfile/model.h"
#include "xwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

namespace {

using Point = std::tuple<long, long, long>;

// Rounds each coordinate to a step of 0.0001, so 1.23456 becomes 12346 and small differences from
// printing and reading text vanish. Integers also make -0 and 0 equal, which matters because z is
// negated for one of the two sides.
Point Key(float x, float y, float z)
{
    auto q = [](float v) { return std::lround(v * 1e4f); };
    return {q(x), q(y), q(z)};
}

// The shell returns 0 only when it finds the command.
bool HaveAssimp() { return std::system("command -v assimp >/dev/null 2>&1") == 0; }

// Returns what the command prints to standard output. The exit status is not passed on, and a
// command that cannot be started gives an empty string.
std::string Run(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// What assimp found in one file. A material count of -1 means its report had no such line, and as
// no model has that count, the comparison then fails.
struct AssimpView {
    std::set<Point> positions;
    std::size_t triangles = 0;
    int materials = -1;
};

// Gets the geometry by having assimp convert the file to OBJ beside it and reading the text back,
// and gets the material count from the info command. Returns false only when the export fails.
bool ReadWithAssimp(const std::string& path, AssimpView* view)
{
    const std::string obj = path + ".obj";
    if (std::system(("assimp export '" + path + "' '" + obj + "' >/dev/null 2>&1").c_str()) != 0) return false;
    std::ifstream in(obj);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        // The tag is compared as a whole word, so normals (vn) and texture coordinates (vt) are
        // passed over.
        if (tag == "v") {
            float x, y, z;
            ls >> x >> y >> z;
            // assimp turns the file's left-handed coordinates right-handed by negating z.
            view->positions.insert(Key(x, y, -z));
        } else if (tag == "f") {
            std::size_t corners = 0;
            std::string c;
            while (ls >> c) ++corners;
            // A polygon with n corners splits into n - 2 triangles, so a quad adds 2. The check
            // also keeps the unsigned subtraction from wrapping when a face has fewer than 2
            // corners.
            if (corners >= 3) view->triangles += corners - 2;
        }
    }
    const std::string info = Run("assimp info '" + path + "' 2>/dev/null");
    const std::size_t at = info.find("Materials:");
    // The 10 steps over the label "Materials:", and atoi skips the blanks that follow it.
    if (at != std::string::npos) view->materials = std::atoi(info.c_str() + at + 10);
    return true;
}

TEST(AssimpComparison, PositionsTrianglesAndMaterialsAgreeInEveryEncoding)
{
    if (!HaveAssimp()) GTEST_SKIP() << "the assimp command is not installed (Debian package assimp-utils)";
    using xgen::Encoding;
    const std::pair<const char*, xgen::Scene> scenes[] = {{"sample", xgen::SampleScene()}, {"grid", xgen::GridScene(6)}};
    const std::pair<Encoding, bool> encodings[] = {{Encoding::Text, false},           {Encoding::Binary, false},
                                                   {Encoding::TextCompressed, false}, {Encoding::BinaryCompressed, false},
                                                   {Encoding::Text, true},            {Encoding::Binary, true}};
    const std::string dir = testing::TempDir();
    for (const auto& [name, scene] : scenes) {
        for (auto [encoding, doubles] : encodings) {
            const std::string file = xgen::Write(scene, encoding, doubles);
            // The encoding's number and the _64 suffix give each combination a file of its own.
            const std::string path = dir + "cmp_" + name + "_" + std::to_string(static_cast<int>(encoding)) +
                                     (doubles ? "_64" : "") + ".x";
            SCOPED_TRACE(path);
            // The temporary stream is closed at the end of this statement, so the whole file is on
            // disk before assimp opens it.
            std::ofstream(path, std::ios::binary) << file;

            d3dx::xfile::Document doc;
            d3dx::xfile::Model model;
            std::string error;
            // BuildModel runs only when parsing succeeded, so error holds the message of the step
            // that failed.
            ASSERT_TRUE(d3dx::xfile::ParseDocument(file.data(), file.size(), &doc, &error) &&
                        d3dx::xfile::BuildModel(doc, &model, &error))
                << error;
            // Positions are stored as three floats per vertex. The set drops repeated points, so
            // vertices split by either side do not affect the comparison.
            std::set<Point> ours;
            for (std::size_t v = 0; v < model.VertexCount(); ++v)
                ours.insert(Key(model.positions[v * 3], model.positions[v * 3 + 1], model.positions[v * 3 + 2]));

            AssimpView theirs;
            ASSERT_TRUE(ReadWithAssimp(path, &theirs)) << "assimp could not read the file";
            EXPECT_EQ(ours, theirs.positions);
            EXPECT_EQ(model.TriangleCount(), theirs.triangles);
            EXPECT_EQ(static_cast<int>(model.materials.size()), theirs.materials);
        }
    }
}

TEST(AssimpComparison, TheDemosMediaAgree)
{
    if (!HaveAssimp()) GTEST_SKIP() << "the assimp command is not installed (Debian package assimp-utils)";
    const char* root = std::getenv("AFTERIMAGE_SOURCE_DIR");
    // Without the variable the test fails instead of being skipped, since the media cannot be
    // found.
    ASSERT_NE(root, nullptr);
    for (const char* name : {"ufo.x", "map.x"}) {
        const std::string path = std::string(root) + "/media/" + name;
        SCOPED_TRACE(path);
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in);
        // The extra parentheses around the first argument keep this from being read as a function
        // declaration.
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        d3dx::xfile::Document doc;
        d3dx::xfile::Model model;
        std::string error;
        ASSERT_TRUE(d3dx::xfile::ParseDocument(file.data(), file.size(), &doc, &error) &&
                    d3dx::xfile::BuildModel(doc, &model, &error))
            << error;
        std::set<Point> ours;
        for (std::size_t v = 0; v < model.VertexCount(); ++v)
            ours.insert(Key(model.positions[v * 3], model.positions[v * 3 + 1], model.positions[v * 3 + 2]));
        // assimp's export goes to a scratch copy, not next to the media.
        const std::string copy = testing::TempDir() + "media_" + name;
        std::ofstream(copy, std::ios::binary) << file;
        AssimpView theirs;
        ASSERT_TRUE(ReadWithAssimp(copy, &theirs));
        EXPECT_EQ(ours, theirs.positions);
        EXPECT_EQ(model.TriangleCount(), theirs.triangles);
        EXPECT_EQ(static_cast<int>(model.materials.size()), theirs.materials);
    }
}

}  // namespace
