// afterimage_rc <script.rc> <output.cpp>: compiles a resource script into the C++ source of
// the program's resource table.
#include <cstdio>
#include <fstream>

#include "win32/rc/resource_compiler.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: afterimage_rc <script.rc> <output.cpp>\n");
        return 2;
    }
    platform::rc::CompileResult result = platform::rc::CompileFile(argv[1]);
    if (!result.error.empty()) {
        std::fprintf(stderr, "%s\n", result.error.c_str());
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << platform::rc::GenerateSource(result.resources);
    if (!out) {
        std::fprintf(stderr, "afterimage_rc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
