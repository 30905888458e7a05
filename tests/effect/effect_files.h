// Helpers shared by the tests that read effect files from this folder.
#pragma once

#include <string>
#include <vector>

#include "shader/hlsl/preprocessor.h"

namespace effecttest {

// The files with `extension` in `folder` (relative to the test's working folder), sorted.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& extension);
bool ReadText(const std::string& path, std::string* text);
bool WriteText(const std::string& path, const std::string& text);
bool UpdatingGoldens();  // AFTERIMAGE_UPDATE_GOLDEN=1

// #include from files next to the including file.
class FileIncludes : public hlsl::IncludeHandler {
public:
    explicit FileIncludes(std::string folder) : folder_(std::move(folder)) {}
    bool Open(bool system, const std::string& name, const std::string& includer, std::string* text,
              std::string* displayName) override;

private:
    std::string folder_;
};

// Compiles an effect (front end and every pass's shaders); returns the messages, and
// false when there was an error.
bool CompileEffect(const std::string& text, const std::string& name, const std::string& folder, std::string* messages,
                   std::string* shaderDump = nullptr);

}  // namespace effecttest
