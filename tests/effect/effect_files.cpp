/*
 * Reads and writes the text files of the effect tests and compiles effect source without a device.
 * CompileEffect runs the front end, with FileIncludes answering its includes through ReadText,
 * then builds the effect data and can print the shaders as text.
 */
#include "effect_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "d3dx/effect/effect_data.h"
#include "shader/hlsl/compiler.h"

namespace effecttest {

std::vector<std::string> FilesIn(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An empty file counts as success and gives empty text. When the file cannot be opened, the text
// is left as it was.
bool ReadText(const std::string& path, std::string* text)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    *text = s.str();
    return true;
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
    return static_cast<bool>(f);
}

bool UpdatingGoldens()
{
    const char* v = std::getenv("AFTERIMAGE_UPDATE_GOLDEN");
    return v && std::string(v) == "1";
}

// Looks in the one folder given at construction, whichever file holds the include; the system flag
// and the includer's name are ignored.
bool FileIncludes::Open(bool, const std::string& name, const std::string&, std::string* text, std::string* displayName)
{
    *displayName = name;
    return ReadText(folder_ + "/" + name, text);
}

bool CompileEffect(const std::string& text, const std::string& name, const std::string& folder, std::string* messages,
                   std::string* shaderDump)
{
    FileIncludes includes(folder);
    hlsl::FrontEnd fe;
    d3dx_effect::EffectData data;
    // BuildEffect is skipped when the front end fails. The messages are copied in both cases, so
    // warnings from a good compile are returned too.
    bool ok = fe.Compile(text, name, {}, &includes) && d3dx_effect::BuildEffect(fe, &data);
    *messages = fe.diagnostics.Text();
    // Appends to the dump without clearing it. A constant named tint at register 4 spanning 2
    // registers adds the line "// c4 (2): tint".
    if (ok && shaderDump) {
        for (const d3dx_effect::Shader& s : data.shaders) {
            *shaderDump += "// " + s.key + "\n" + shader::Dump(s.program);
            for (const d3dx_effect::ConstantUse& c : s.constants)
                *shaderDump += "// c" + std::to_string(c.firstRegister) + " (" + std::to_string(c.registerCount) +
                               "): " + data.parameters[c.parameter].name + "\n";
            for (const d3dx_effect::SamplerUse& u : s.samplers)
                *shaderDump += "// s" + std::to_string(u.index) + ": " + data.parameters[u.parameter].name + "\n";
            *shaderDump += "\n";
        }
    }
    return ok;
}

}  // namespace effecttest
