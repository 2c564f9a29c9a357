#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quill::sourcetexts {

// A user text as the translator looks it up: its context and its English key.
struct SourceText {
    std::string context;
    std::string key;
    auto operator<=>(const SourceText&) const = default;
};

// One source file, its path relative to the source root ("Cleanup/Cleaner.cpp").
struct SourceFile {
    std::string path;
    std::string text;
};

// The texts that reach QCoreApplication::translate at run time where lupdate cannot see them:
// the engines' keys handed to the translation hook (translate() and every function that passes
// its parameter on to it, such as scanText or cleanupText), and in the application the calls of
// small wrappers around QCoreApplication::translate with a fixed context. A wrapper defined in a
// header counts everywhere, one defined in a .cpp file only there. Application files contribute
// only their wrapper calls: lupdate finds their tr() and translate() calls itself.
// Sorted, without duplicates.
std::vector<SourceText> scanSources(const std::vector<SourceFile>& files);

// The engine and application sources below `root` (Platform, ScanCore, Treemap, Cleanup, App),
// without tests, test helpers and benchmarks. The knowledge engine's texts stay English.
std::vector<SourceFile> readSources(const std::filesystem::path& root);

// The C++ file that hands these texts to lupdate, one QT_TRANSLATE_NOOP per text.
std::string generatedFile(const std::vector<SourceText>& texts);

// The texts that a generated file lists.
std::vector<SourceText> listedTexts(std::string_view fileText);

// Where the generated file lives, relative to the source root.
inline constexpr std::string_view generatedPath = "App/translations/RuntimeTexts.cpp";

} // namespace quill::sourcetexts
