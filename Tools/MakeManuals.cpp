// Sets one user manual as a PDF file from the guide's source text in one language, with the
// pictures of the program's windows the text names. The same text and pictures give the same
// bytes on every build.
//
//   qx-make-manuals <language: en or ja> <guide.md> <manual.pdf>

#include "Platform/Draw/TextLayout.h"
#include "Tools/Manual/GuideSource.h"
#include "Tools/Manual/ManualTypesetter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace {

// Far beyond any guide; a larger file is not one.
constexpr std::uintmax_t kMostGuideBytes = 1 << 20;

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc != 4 || (std::string(argv[1]) != "en" && std::string(argv[1]) != "ja")) {
        std::fprintf(stderr, "usage: %s <en|ja> <guide.md> <manual.pdf>\n", argv[0]);
        return 2;
    }
    const std::string language = argv[1];
    const fs::path guide = argv[2];
    const fs::path manual = argv[3];
    const std::string name = guide.filename().string();

    std::error_code sizeError;
    const std::uintmax_t size = fs::file_size(guide, sizeError);
    std::ifstream in(guide, std::ios::binary);
    if (sizeError || !in || size > kMostGuideBytes) {
        std::fprintf(stderr, "%s: cannot read the guide %s\n", argv[0], guide.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::vector<SGuideBlock> blocks;
    SGuideError error;
    if (!ReadGuide(text, blocks, error)) {
        std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), error.line, error.message.c_str());
        return 1;
    }
    // Without it the Japanese text would print as boxes.
    if (!Draw::IsFaceInstalled(Draw::DefaultFace())) {
        std::fprintf(stderr, "%s: the font \"%s\" is not installed (Debian: fonts-noto-cjk)\n", argv[0],
                     Draw::DefaultFace());
        return 1;
    }
    // Written beside the manual and put in its place whole, so a failed run leaves no half file.
    const fs::path part = manual.string() + ".part";
    if (!TypesetManual(blocks, guide.parent_path().string(), language, part.string(), error)) {
        if (error.line > 0)
            std::fprintf(stderr, "%s:%d: %s\n", name.c_str(), error.line, error.message.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", argv[0], error.message.c_str());
        std::error_code ignored;
        fs::remove(part, ignored);
        return 1;
    }
    std::error_code renameError;
    fs::rename(part, manual, renameError);
    if (renameError) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], manual.c_str(), renameError.message().c_str());
        return 1;
    }
    return 0;
}
