// The source folders are layers: a folder includes only its own files and the folders below it
// that it may use. This is the one place that order is written down; DEVELOPING.md shows it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// From the bottom up: each source folder and the folders it may include besides its own. Tools,
// tests, benchmarks and fuzz targets stand above them all and are not listed: no source folder
// may include them.
const std::vector<std::pair<std::string, std::set<std::string>>> kLayers = {
    {"include", {}},
    {"base", {"include"}},
    {"documents", {"include", "base"}},
    {"extract", {"include", "base", "documents"}},
    {"render", {"include", "base", "documents"}},
    {"scenery", {"include", "base", "documents", "render"}},
    {"gameplay", {"include", "base", "documents", "render", "scenery"}},
    {"screens", {"include", "base", "documents", "render", "scenery", "gameplay"}},
    {"engine", {"include", "base", "documents", "render", "scenery", "gameplay", "screens"}},
    {"desktop", {"include", "base", "documents", "extract", "render", "scenery", "gameplay", "screens", "engine"}},
};

struct Include {
    fs::path file;
    int line = 0;
    std::string target;  // as written between the quotes
};

// The project's includes of a file: `#include "folder/..."` lines.
std::vector<Include> includes_of(const fs::path& file) {
    std::vector<Include> found;
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        const size_t hash = text.find_first_not_of(" \t");
        if (hash == std::string::npos || text.compare(hash, 1, "#") != 0) continue;
        const size_t word = text.find_first_not_of(" \t", hash + 1);
        if (word == std::string::npos || text.compare(word, 7, "include") != 0) continue;
        const size_t open = text.find('"', word);
        const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
        if (close == std::string::npos) continue;  // <system> headers
        found.push_back({file, line, text.substr(open + 1, close - open - 1)});
    }
    return found;
}

// The includes of a folder's sources that reach a folder it may not use. An include without a
// folder names a file beside the includer.
std::vector<Include> upward_includes(const fs::path& root) {
    std::vector<Include> upward;
    for (const auto& [folder, uses] : kLayers) {
        if (!fs::exists(root / folder)) continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".h" && extension != ".cpp" && extension != ".c") continue;
            for (const Include& include : includes_of(entry.path())) {
                const size_t slash = include.target.find('/');
                if (slash == std::string::npos) continue;
                const std::string target = include.target.substr(0, slash);
                if (target != folder && uses.count(target) == 0) upward.push_back(include);
            }
        }
    }
    return upward;
}

TEST(Layers, EveryIncludePointsDownTheOrderOfFolders) {
    const fs::path root = KAV_SOURCE_DIR;
    for (const auto& [folder, uses] : kLayers) EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
    for (const Include& include : upward_includes(root)) {
        ADD_FAILURE() << fs::relative(include.file, root).string() << ":" << include.line << " includes \""
                      << include.target << "\", which its folder may not use";
    }
}

// The check itself, on a small tree: an upward include is named with its file and line, an
// include of a folder below, of its own folder or of a file beside it is not.
TEST(Layers, AnUpwardIncludeIsNamedWithItsFileAndLine) {
    const fs::path root = fs::temp_directory_path() / ("kav-layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const auto& [folder, uses] : kLayers) fs::create_directories(root / folder);
    std::ofstream(root / "render" / "a.cpp") << "#include \"render/a.h\"\n#include \"base/image.h\"\n#include \"b.h\"\n"
                                                "#include <vector>\n  #  include \"screens/credit_hud.h\"\n";
    std::ofstream(root / "extract" / "c.h") << "#include \"tools/test_content/pictures.h\"\n";
    const std::vector<Include> upward = upward_includes(root);
    ASSERT_EQ(upward.size(), 2u);
    std::map<std::string, std::pair<int, std::string>> named;
    for (const Include& include : upward) named[fs::relative(include.file, root).string()] = {include.line, include.target};
    EXPECT_EQ(named["render/a.cpp"], std::make_pair(5, std::string("screens/credit_hud.h")));
    EXPECT_EQ(named["extract/c.h"], std::make_pair(1, std::string("tools/test_content/pictures.h")));
    fs::remove_all(root);
}

}  // namespace
