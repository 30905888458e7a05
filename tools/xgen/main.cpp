// xgen <folder>: writes the sample scene in every encoding (sample_txt.x, sample_bin.x,
// sample_tzip.x, sample_bzip.x, sample_txt64.x, sample_bin64.x) and its texture
// checker.bmp, and a grid scene (grid_txt.x, grid_bin.x) of `--grid N` quads per side.
#include "xwriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Binary mode keeps line ends and encoded bytes unchanged. The file is closed even after a short
// write, and the result of fclose counts too, because buffered data may fail to reach the disk
// only then.
bool Save(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: xgen <folder> [--grid N]\n");
        return 2;
    }
    std::string dir = argv[1];
    int grid = 0;
    // The bound guarantees that a value follows the option. The last --grid wins, and text that is
    // not a number becomes 0, which means no grid.
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--grid") == 0) grid = std::atoi(argv[i + 1]);
    using xgen::Encoding;
    const xgen::Scene scene = xgen::SampleScene();
    struct Out {
        const char* name;
        Encoding encoding;
        bool doubles;
    } outs[] = {{"sample_txt.x", Encoding::Text, false},           {"sample_bin.x", Encoding::Binary, false},
                {"sample_tzip.x", Encoding::TextCompressed, false}, {"sample_bzip.x", Encoding::BinaryCompressed, false},
                {"sample_txt64.x", Encoding::Text, true},          {"sample_bin64.x", Encoding::Binary, true}};
    bool ok = true;
    // The &= does not short-circuit: after one failure the remaining files are still written, and
    // the failure still reaches the exit code.
    for (const Out& o : outs) ok &= Save(dir + "/" + o.name, xgen::Write(scene, o.encoding, o.doubles));
    ok &= Save(dir + "/checker.bmp", xgen::CheckerBmp(64, 0xFFE0E0E0u, 0xFF4060A0u));
    if (grid > 0) {
        const xgen::Scene g = xgen::GridScene(grid);
        ok &= Save(dir + "/grid_txt.x", xgen::Write(g, Encoding::Text));
        ok &= Save(dir + "/grid_bin.x", xgen::Write(g, Encoding::Binary));
    }
    if (!ok) std::fprintf(stderr, "xgen: cannot write to %s\n", dir.c_str());
    return ok ? 0 : 1;
}
