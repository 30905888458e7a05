/*
 * Gathers the errors and warnings of one compilation and turns them into text. A location carries
 * a file index that AddFile hands out and that FileName turns back into a name when Text prints
 * the list. Errors and warnings share items_ in order of arrival, but only errors are counted.
 */
#include "shader/hlsl/diagnostics.h"

namespace hlsl {

int Diagnostics::AddFile(const std::string& name)
{
    // A name seen before gets its old index back, so a file included twice keeps one entry.
    for (size_t i = 0; i < files_.size(); ++i)
        if (files_[i] == name) return static_cast<int>(i);
    files_.push_back(name);
    return static_cast<int>(files_.size() - 1);
}

const std::string& Diagnostics::FileName(int file) const
{
    static const std::string kNone = "memory";
    if (file < 0 || static_cast<size_t>(file) >= files_.size()) return kNone;
    return files_[file];
}

void Diagnostics::Error(SourceLocation at, int c, const std::string& message)
{
    // The count rises before the test, so error 65 is dropped yet still makes Text add its closing
    // line.
    if (++errorCount_ > kMaxErrors) return;
    items_.push_back({Severity::Error, at, c, message});
}

void Diagnostics::Warning(SourceLocation at, int c, const std::string& message)
{
    // Stored errors fill this room too: no warning is added once the list holds 257 items.
    if (items_.size() > 4 * kMaxErrors) return;
    for (const Diagnostic& d : items_)  // one warning per place is enough
        if (d.severity == Severity::Warning && d.code == c && d.location.file == at.file &&
            d.location.line == at.line && d.location.column == at.column)
            return;
    items_.push_back({Severity::Warning, at, c, message});
}

std::string Diagnostics::Format(const Diagnostic& d, const std::string& fileName)
{
    std::string s = fileName + "(" + std::to_string(d.location.line) + "," + std::to_string(d.location.column) +
                    "): " + (d.severity == Severity::Error ? "error" : "warning") + " X" + std::to_string(d.code) +
                    ": " + d.message;
    return s;
}

std::string Diagnostics::Text() const
{
    std::string text;
    for (const Diagnostic& d : items_) text += Format(d, FileName(d.location.file)) + "\n";
    if (errorCount_ > kMaxErrors) text += "compilation aborted: too many errors\n";
    return text;
}

}  // namespace hlsl
