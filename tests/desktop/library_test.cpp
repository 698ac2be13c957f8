/*
 * Checks how the desktop library maps files on disk to lookup keys, how its state files are read,
 * and how extraction and raw file reads answer bad input. Tests write small files with touch and
 * then ask the library code what it sees. They share one data folder on disk, so both fixtures'
 * tests empty it before they write anything. File contents are mostly a placeholder, because the
 * lookup tests compare only keys and paths.
 */
#include "desktop/library.h"

#include <gtest/gtest.h>

#include <fstream>

#include "desktop/files.h"
#include "temp_data.h"

namespace {

namespace fs = std::filesystem;
using kav::desktop::Library;

// Makes the missing parent folders first, since an ofstream does not create them. The temporary
// stream closes at the end of its statement, so the text is on disk before the caller goes on; an
// existing file is replaced.
void touch(const fs::path& path, const std::string& text = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class LibraryTest : public testing::Test {
protected:
    void SetUp() override {
        kav::test::test_data_home();
        fs::remove_all(kav::desktop::data_folder());
        root_ = kav::desktop::library_folder();
    }
    // Set to the library's path but not created by SetUp; a test that needs the folder makes it,
    // usually through touch.
    fs::path root_;
};

TEST_F(LibraryTest, AnEmptyOrMissingLibraryOpensToNothing) {
    Library library;
    EXPECT_FALSE(library.open());
    // The first open met no folder at all; this one meets a folder without files.
    fs::create_directories(root_);
    EXPECT_FALSE(library.open());
}

TEST_F(LibraryTest, KeysFollowTheFoldersAndLowerCasedStems) {
    touch(root_ / "png" / "title" / "LOGO.png");
    touch(root_ / "png" / "Arrow01.png");
    touch(root_ / "spr" / "gamescr.spr");
    touch(root_ / "spr" / "Select" / "panel.spr");
    touch(root_ / "wav" / "track02.wav");
    touch(root_ / "bga" / "vertanix.json");
    touch(root_ / "model" / "scene1.json");
    touch(root_ / "charts" / "Song_H.json");
    touch(root_ / "stage.cfg");
    touch(root_ / "kav.mtl");
    touch(root_ / "dancer" / "RAGE.3DM");
    touch(kav::desktop::sounds_folder() / "12.wav");
    touch(kav::desktop::sounds_folder() / "13.WAV");
    touch(kav::desktop::sounds_folder() / "notes.txt");
    Library library;
    ASSERT_TRUE(library.open());
    struct Expect {
        const char* key;
        fs::path path;
    };
    // A key is a prefix, then the path below its folder in lower case without extension:
    // png/title/LOGO.png gives png:title/logo. Exceptions are model, whose prefix is scene,
    // kav.mtl, which becomes cfg:mtl, and dancer files, which keep their extension.
    const Expect found[] = {
        {"png:title/logo", root_ / "png" / "title" / "LOGO.png"}, {"png:arrow01", root_ / "png" / "Arrow01.png"},
        {"spr:gamescr", root_ / "spr" / "gamescr.spr"},          {"spr:select/panel", root_ / "spr" / "Select" / "panel.spr"},
        {"wav:track02", root_ / "wav" / "track02.wav"},          {"bga:vertanix", root_ / "bga" / "vertanix.json"},
        {"scene:scene1", root_ / "model" / "scene1.json"},       {"cfg:stage", root_ / "stage.cfg"},
        {"cfg:mtl", root_ / "kav.mtl"},                          {"dancer:rage.3dm", root_ / "dancer" / "RAGE.3DM"},
        {"sfx:12", kav::desktop::sounds_folder() / "12.wav"}};
    for (const Expect& e : found) {
        const fs::path* path = library.find(e.key);
        // Stops the test on a null result, which the next line would dereference.
        ASSERT_TRUE(path) << e.key;
        EXPECT_EQ(*path, e.path) << e.key;
    }
    // Misses: a sound ending in .WAV or .txt, a name without its subfolder or in upper case, and a
    // chart, which only find_chart returns.
    for (const char* key : {"sfx:13", "sfx:notes", "png:logo", "png:LOGO", "charts:song_h"}) EXPECT_FALSE(library.find(key)) << key;
    ASSERT_TRUE(library.find_chart("song_h"));
    EXPECT_EQ(*library.find_chart("song_h"), root_ / "charts" / "Song_H.json");
    EXPECT_FALSE(library.find_chart("Song_H"));
}

struct StateCase {
    const char* text;
    bool extracted;
    const char* source;
};

class LibraryStates : public testing::TestWithParam<StateCase> {};

// Version 2.7 passes as 2, while the string "2", the number 3 and broken JSON do not; a refused
// file also leaves the source empty.
TEST_P(LibraryStates, NeedVersionTwo) {
    kav::test::test_data_home();
    fs::remove_all(kav::desktop::data_folder());
    touch(kav::desktop::library_folder() / "library.json", GetParam().text);
    kav::desktop::LibraryState state = kav::desktop::read_library_state();
    EXPECT_EQ(state.extracted, GetParam().extracted);
    EXPECT_EQ(state.source, GetParam().source);
    EXPECT_FALSE(state.sounds);
}

INSTANTIATE_TEST_SUITE_P(Desktop, LibraryStates, testing::Values(
    StateCase{R"({"version":2,"source":"game.chd","files":3})", true, "game.chd"},
    StateCase{R"({"version":2.7})", true, ""},
    StateCase{R"({"version":"2","source":"x"})", false, ""},
    StateCase{R"({"version":3,"source":"x"})", false, ""},
    StateCase{"{", false, ""}));

TEST_F(LibraryTest, SoundsAreReportedByTheirStateFile) {
    touch(kav::desktop::sounds_folder() / "sounds.json", "{\"count\":3}\n");
    EXPECT_TRUE(kav::desktop::read_library_state().sounds);
}

TEST_F(LibraryTest, AnImageThatIsNotAChdLeavesTheLibraryAlone) {
    touch(root_ / "library.json", "{\"version\":2,\"source\":\"old.chd\",\"files\":1}\n");
    touch(root_ / "png" / "a.png");
    const fs::path not_chd = kav::test::test_data_home() / "not-a-disc.chd";
    touch(not_chd, std::string(4096, 'x'));
    std::vector<int> progress;
    EXPECT_EQ(kav::desktop::extract_game(not_chd, [&](int p) { progress.push_back(p); }), "not-chd");
    // Passes {} in place of a callback, so the refusal has to come without reporting progress.
    EXPECT_EQ(kav::desktop::extract_game("/no/such/file.chd", {}), "not-chd");
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(fs::exists(root_ / "png" / "a.png"));
    EXPECT_EQ(kav::desktop::read_library_state().source, "old.chd");
}

TEST(DiscFile, ReadsAtOffsetsAndReportsItsSize) {
    const fs::path path = kav::test::make_temp_folder("solvane-disc") / "bytes.bin";
    touch(path, "0123456789");
    kav::desktop::DiscFile file(path);
    EXPECT_EQ(file.size(), 10u);
    char buffer[8] = {};
    EXPECT_EQ(file.read(3, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    // Eight bytes asked for at offset 8 of 10 leave two to read, so the count returned is short.
    EXPECT_EQ(file.read(8, buffer, 8), 2u);
    kav::desktop::DiscFile missing("/no/such/file");
    EXPECT_EQ(missing.size(), 0u);
    EXPECT_EQ(missing.read(0, buffer, 1), 0u);
}

}  // namespace
