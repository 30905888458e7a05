// D3DXAssembleShader: shader assembly read by the IR's text parser and written as
// bytecode. The parser reads the shader model 3 register forms, so the named registers
// of the older models are declared and renamed first: vs oPos, oD#, oT#, oFog and oPts
// become o# outputs with their semantics; ps_2_x t# and v# become texcoord and colour
// inputs.
#include <d3dx9.h>

#include "d3dx/file_io.h"
#include "d3dx/shader/shader_source.h"
#include "shader/bytecode.h"
#include "shader/ir.h"

#include <cctype>
#include <cstring>
#include <map>
#include <regex>
#include <sstream>

namespace d3dx {
namespace {

// Cuts each line at the first comment mark and ends it with a newline, the last line included.
// Rename finds the end of the version line by that newline.
std::string StripComments(const std::string& text)
{
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // npos is the largest value, so the minimum is the earlier mark, or npos when the line has
        // neither.
        std::size_t cut = std::min(line.find("//"), line.find(';'));
        if (cut != std::string::npos) line.resize(cut);
        out += line + "\n";
    }
    return out;
}

// Replaces whole words, so a macro N leaves a name like N2 alone. The list ends at the entry with
// a null Name. Macros apply in list order, each to the result of the one before: with N defined as
// M and then M as 4, N ends up as 4. A null definition removes the word.
std::string Substitute(std::string text, const D3DXMACRO* defines)
{
    for (const D3DXMACRO* m = defines; m && m->Name; ++m) {
        const std::regex word("\\b" + std::string(m->Name) + "\\b");
        text = std::regex_replace(text, word, m->Definition ? m->Definition : "");
    }
    return text;
}

// Declarations of the renamed registers go right after the version line.
std::string Rename(const std::string& text, bool pixel, int major)
{
    // Model 3 sources already use the register forms the parser reads, so they pass through
    // unchanged.
    if (major >= 3) return text;
    const std::size_t versionEnd = text.find('\n');
    std::string head = text.substr(0, versionEnd == std::string::npos ? text.size() : versionEnd + 1);
    std::string body = versionEnd == std::string::npos ? std::string() : text.substr(versionEnd + 1);
    std::string declarations;
    if (!pixel) {
        static const std::regex named("\\bo(pos|d[01]|t[0-7]|fog|pts)\\b", std::regex::icase);
        // Maps each old register name to its output number, counted in order of first use. The
        // sequence oPos, oT3, oPos gives o0, o1, o0 with the declarations "dcl_position o0" and
        // "dcl_texcoord3 o1".
        std::map<std::string, int> index;
        std::string out;
        auto begin = std::sregex_iterator(body.begin(), body.end(), named);
        std::size_t last = 0;
        for (auto it = begin; it != std::sregex_iterator(); ++it) {
            std::string name = (*it)[1].str();
            // Matching ignores case, so the name is lowered first; otherwise oPos and opos would
            // get two outputs.
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The size is read before the insertion, so the first name gets 0. For a name already
            // present, emplace returns the existing entry and added is false.
            auto [slot, added] = index.emplace(name, static_cast<int>(index.size()));
            if (added) {
                const std::string o = " o" + std::to_string(slot->second) + "\n";
                if (name == "pos") declarations += "dcl_position" + o;
                else if (name == "fog") declarations += "dcl_fog" + o;
                else if (name == "pts") declarations += "dcl_psize" + o;
                else declarations += (name[0] == 'd' ? "dcl_color" : "dcl_texcoord") + name.substr(1) + o;
            }
            // Copies the text between matches and puts the new name in place of the old. The
            // output is built apart from body because the iterator and its positions refer to the
            // unchanged text.
            out += body.substr(last, it->position() - last) + "o" + std::to_string(slot->second);
            last = it->position() + it->length();
        }
        body = out + body.substr(last);
    } else {
        // "dcl t0.xy" / "dcl v0": colour inputs keep v0-v1, texture coordinates follow.
        static const std::regex dcl("\\bdcl\\s+([tv])([0-7])", std::regex::icase);
        // Three passes, each relying on the last: "dcl t0.xy" becomes "dcl_t0 t0.xy" and then
        // "dcl_texcoord0 t0.xy", while "dcl v0" ends as "dcl_color0 v0". The register letter picks
        // the semantic, so this must come before the t registers are renamed.
        body = std::regex_replace(body, dcl, "dcl_$1$2 $1$2");
        body = std::regex_replace(body, std::regex("\\bdcl_[tT]([0-7])"), "dcl_texcoord$1");
        body = std::regex_replace(body, std::regex("\\bdcl_[vV]([0-7])"), "dcl_color$1");
        std::string out;
        static const std::regex reg("\\b([tT])([0-7])\\b");
        auto begin = std::sregex_iterator(body.begin(), body.end(), reg);
        std::size_t last = 0;
        for (auto it = begin; it != std::sregex_iterator(); ++it) {
            // Texture coordinates move up by two to stay clear of the colours in v0 and v1: t0
            // becomes v2 and t7 becomes v9.
            out += body.substr(last, it->position() - last) + "v" + std::to_string(2 + std::stoi((*it)[2].str()));
            last = it->position() + it->length();
        }
        body = out + body.substr(last);
    }
    return head + declarations + body;
}

// Takes the source through cleaning, macro replacement, the version check, renaming, parsing and
// writing. Each rejection of the source goes through FailWith with the given name in front of the
// message.
HRESULT Assemble(const std::string& source, const std::string& name, CONST D3DXMACRO* defines, LPD3DXBUFFER* ppShader,
                 LPD3DXBUFFER* ppErrors)
{
    // Comments go first, so macros are replaced in code alone.
    std::string text = Substitute(StripComments(source), defines);
    // The version line: the first word of the text.
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return FailWith(name + ": error X5000: no shader version\n", D3DXERR_INVALIDDATA, ppErrors);
    // With the leading blanks gone the version sits at offset 0, which the replace below relies
    // on, and the first newline is the end of the version line, which Rename relies on.
    text.erase(0, start);
    std::string version = text.substr(0, text.find_first_of(" \t\r\n"));
    for (char& c : version) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool pixel = version.rfind("ps_", 0) == 0;
    // Six characters is the length of "vs_2_0"; the size check also guarantees that version[3]
    // exists.
    if ((!pixel && version.rfind("vs_", 0) != 0) || version.size() < 6)
        return FailWith(name + ": error X5000: unknown shader version '" + version + "'\n", D3DXERR_INVALIDDATA, ppErrors);
    // One digit is read: "ps_2_x" gives 2.
    const int major = version[3] - '0';
    // Vertex shaders have no such limit here, so a vs_1_1 source goes on to Rename and the parser.
    if (pixel && major < 2)
        return FailWith(name + ": error X5000: " + version + " is not supported; use ps_2_0 or later\n", D3DXERR_INVALIDDATA,
                        ppErrors);
    // Puts the lower-cased version back into the text; the length is the same, so nothing else
    // moves.
    text.replace(0, version.size(), version);
    text = Rename(text, pixel, major);

    shader::Program program;
    std::string error;
    std::vector<std::uint32_t> tokens;
    // Bytecode is written only if the parse succeeded, and error carries the message of whichever
    // step failed.
    if (!shader::Parse(text, &program, &error) || !shader::WriteBytecode(program, &tokens, &error))
        return FailWith(name + ": error X5000: " + error + "\n", D3DXERR_INVALIDDATA, ppErrors);
    // Without an output pointer the source has still been fully checked, and success is reported.
    if (!ppShader) return S_OK;
    HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(tokens.size() * 4), ppShader);
    if (SUCCEEDED(hr)) std::memcpy((*ppShader)->GetBufferPointer(), tokens.data(), tokens.size() * 4);
    return hr;
}

}  // namespace
}  // namespace d3dx

HRESULT WINAPI D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, CONST D3DXMACRO* pDefines, LPD3DXINCLUDE,
                                  DWORD, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs)
{
    // The outputs are cleared before the checks, so an early return leaves null in them and not an
    // old pointer.
    if (ppShader) *ppShader = nullptr;
    if (ppErrorMsgs) *ppErrorMsgs = nullptr;
    if (!pSrcData) return D3DERR_INVALIDCALL;
    // The length bounds the source, so it needs no terminator. "memory" stands where a file name
    // would in error messages.
    return d3dx::Assemble(std::string(pSrcData, SrcDataLen), "memory", pDefines, ppShader, ppErrorMsgs);
}

HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, CONST D3DXMACRO* pDefines, LPD3DXINCLUDE, DWORD,
                                           LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs)
{
    if (ppShader) *ppShader = nullptr;
    if (ppErrorMsgs) *ppErrorMsgs = nullptr;
    if (!pSrcFile) return D3DERR_INVALIDCALL;
    std::vector<unsigned char> bytes;
    HRESULT hr = d3dx::ReadWholeFile(pSrcFile, &bytes);
    // A failed read returns its code without an error buffer; the messages begin with the shader
    // text.
    if (FAILED(hr)) return hr;
    return d3dx::Assemble(std::string(bytes.begin(), bytes.end()), pSrcFile, pDefines, ppShader, ppErrorMsgs);
}

HRESULT WINAPI D3DXAssembleShaderFromFileW(LPCWSTR pSrcFile, CONST D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                           DWORD Flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs)
{
    if (!pSrcFile) return D3DERR_INVALIDCALL;
    // The converted path lives until the end of this statement, which covers the whole call that
    // uses its characters.
    return D3DXAssembleShaderFromFileA(d3dx::PathFromWide(pSrcFile).c_str(), pDefines, pInclude, Flags, ppShader,
                                       ppErrorMsgs);
}
