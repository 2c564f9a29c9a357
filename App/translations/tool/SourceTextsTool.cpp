// Writes App/translations/RuntimeTexts.cpp from the sources below the given root, so that
// lupdate finds the texts that are looked up at run time. Used by scripts/update-translations.
#include "App/translations/SourceTexts.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: quill-source-texts SOURCE_ROOT\n";
        return 2;
    }
    namespace texts = quill::sourcetexts;
    const std::filesystem::path root = argv[1];
    const auto found = texts::scanSources(texts::readSources(root));
    std::ofstream out(root / texts::generatedPath, std::ios::binary | std::ios::trunc);
    out << texts::generatedFile(found);
    if (!out.flush()) {
        std::cerr << "quill-source-texts: cannot write " << (root / texts::generatedPath) << "\n";
        return 1;
    }
    std::cout << found.size() << " texts in " << texts::generatedPath << "\n";
    return 0;
}
