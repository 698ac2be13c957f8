// The extraction as a user runs it: `solvane --extract` on a real chdman image of the synthetic
// game disc, its output read back by independent tools.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

#include "desktop/files.h"
#include "desktop/library.h"
#include "extract/res.h"
#include "tools/test_content/res_writer.h"
#include "game_disc.h"

namespace {

namespace fs = std::filesystem;
using kav::test::run_command;

fs::path solvane() { return fs::path(KAV_BINARY_DIR) / "solvane"; }

struct Outcome {
    int status = -1;
    std::string out;  // standard output and error together
};

Outcome extract(const fs::path& data_home, const fs::path& image) {
    Outcome run;
    run.out = run_command("XDG_DATA_HOME='" + data_home.string() + "' '" + solvane().string() + "' --extract '" +
                              image.string() + "' 2>&1",
                          &run.status);
    return run;
}

// `solvane --extract` started in the background, as a second terminal would; its output goes to a
// file.
class BackgroundExtraction {
public:
    BackgroundExtraction(const fs::path& image, const fs::path& output) : output_(output) {
        const std::string command = "exec '" + solvane().string() + "' --extract '" + image.string() + "' >'" +
                                    output.string() + "' 2>&1";
        char* const arguments[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()), nullptr};
        // With the stop signals at their defaults, as a terminal starts a program, even when this
        // process runs with them ignored.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGINT, SIGHUP, SIGTERM}) sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        if (posix_spawn(&pid_, "/bin/sh", nullptr, &attributes, arguments, environ) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
    }
    ~BackgroundExtraction() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    // Waits for the end: the raw wait status, and what it printed.
    int finish(std::string* printed) {
        int status = -1;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
        std::ifstream in(output_);
        printed->assign(std::istreambuf_iterator<char>(in), {});
        return status;
    }

private:
    pid_t pid_ = -1;
    fs::path output_;
};

// Waits until a path exists; false after a minute.
bool wait_for(const fs::path& path) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Every file below a folder, as paths relative to it.
std::set<std::string> files_below(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) files.insert(fs::relative(entry.path(), folder));
    return files;
}

std::string differences(const fs::path& a, const fs::path& b, int* status) {
    return run_command("diff -r '" + a.string() + "' '" + b.string() + "' 2>&1", status);
}

// The disc whose archives repeat names (make-game-disc --duplicates).
fs::path duplicates_disc() { return kav::test::shared_disc("duplicates", "--songs 1 --seconds 5 --duplicates"); }

class ExtractGame : public testing::Test {
protected:
    void SetUp() override {
        disc_ = kav::test::game_disc();
        ASSERT_TRUE(fs::exists(disc_)) << "the synthetic disc could not be built";
        // The program's data folder and the one this process computes are the same.
        home_ = kav::test::test_data_home();
        fs::remove_all(home_ / "solvane-2nd");
        library_ = home_ / "solvane-2nd" / "library";
        scratch_ = kav::test::make_temp_folder("solvane-extract");
    }
    void TearDown() override {
        fs::remove_all(home_ / "solvane-2nd");
        fs::remove_all(scratch_);
    }

    // A library as an extraction of a disc named `source` leaves it, under the given name.
    void make_library(const fs::path& folder, const std::string& source) {
        ASSERT_TRUE(kav::desktop::write_file_replacing(folder / "png" / "hud.png", "picture"));
        ASSERT_TRUE(kav::desktop::write_file_replacing(folder / "library.json",
                                                       "{\"version\":2,\"source\":\"" + source + "\",\"files\":1}\n"));
    }

    fs::path disc_, home_, library_, scratch_;
};

TEST_F(ExtractGame, TheWholeDiscBecomesTheLibrary) {
    const Outcome run = extract(home_, disc_);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "OK\n");

    const char* expected[] = {
        "stage.cfg", "kav.bin", "kav.mtl", "spr/gamescr.spr", "png/arrow01.png", "png/arrow06.png", "png/dec2.png",
        "png/dec4.png", "png/hfont1.png", "png/hud.png", "png/intro.png", "png/title/title1_1.png", "png/title/title3_5.png",
        "png/vertanix/back.png", "spr/vertanix/mark.spr", "bga/vertanix.json", "bga/start.json", "bga/gameview.json",
        "bga/song3.json", "charts/song1_1.json", "charts/song3_2.json", "dancer/rage.3dm", "dancer/nonstop.cam",
        "dancer/rage.con", "dancer/b17.mcf", "dancer/b33.ski", "wav/track02.wav", "wav/track08.wav", "library.json"};
    for (const char* file : expected) EXPECT_TRUE(fs::is_regular_file(library_ / file)) << file;
    EXPECT_FALSE(fs::exists(library_ / "wav" / "track01.wav"));  // the data track
    EXPECT_FALSE(fs::exists(home_ / "solvane-2nd" / "library.new"));

    std::ifstream index(library_ / "library.json");
    std::string line;
    std::getline(index, line);
    EXPECT_EQ(line.rfind("{\"version\":2,\"source\":\"" + disc_.filename().string() + "\",\"files\":", 0), 0u) << line;

    // Independent readers accept what was written.
    int status = -1;
    const std::string size = run_command("/usr/bin/identify -format '%w %h' '" + (library_ / "png" / "intro.png").string() + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(size, "2560 2280");
    run_command("/usr/bin/convert '" + (library_ / "png" / "hud.png").string() + "' rgba:/dev/null 2>&1", &status);
    EXPECT_EQ(status, 0);
    const std::string wav = (library_ / "wav" / "track06.wav").string();  // song 1's music
    EXPECT_EQ(run_command("sox --i -r '" + wav + "'", &status), "44100\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run_command("sox --i -c '" + wav + "'", &status), "2\n");
    EXPECT_EQ(run_command("sox --i -s '" + wav + "'"), std::to_string((kav::test::kGameDiscSongSeconds + kav::test::kSongTrailSeconds) * 75 * 588) + "\n");
    run_command("python3 -c \"import json,glob,sys; [json.load(open(f)) for f in glob.glob(sys.argv[1] + '/**/*.json', "
                "recursive=True)]\" '" + library_.string() + "'",
                &status);
    EXPECT_EQ(status, 0);
}

TEST_F(ExtractGame, TheIndexFindsEveryKindOfFile) {
    ASSERT_EQ(extract(home_, disc_).status, 0);
    ASSERT_EQ(kav::desktop::data_folder(), home_ / "solvane-2nd");
    kav::desktop::Library library;
    ASSERT_TRUE(library.open());
    for (const char* key : {"png:arrow01", "png:title/title2_4", "png:vertanix/back", "spr:gamescr", "spr:help/mark",
                            "wav:track06", "bga:cdsel", "cfg:stage", "cfg:mtl", "dancer:rage.3dm", "dancer:b17.ski"}) {
        EXPECT_TRUE(library.find(key)) << key;
    }
    EXPECT_TRUE(library.find_chart("song2_1"));
    kav::desktop::LibraryState state = kav::desktop::read_library_state();
    EXPECT_TRUE(state.extracted);
    EXPECT_EQ(state.source, disc_.filename().string());
}

TEST_F(ExtractGame, ProgressStartsAtOnceNeverRepeatsAndEndsAt100) {
    std::vector<int> seen;
    EXPECT_EQ(kav::desktop::extract_game(disc_, [&](int p) { seen.push_back(p); }), "");
    ASSERT_FALSE(seen.empty());
    EXPECT_LE(seen.front(), 1);
    EXPECT_EQ(seen.back(), 100);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
}

TEST_F(ExtractGame, FourWorkersMakeTheLibraryOneWorkerMakes) {
    ASSERT_EQ(kav::desktop::extract_game(disc_, {}, 1), "");
    const fs::path one = scratch_ / "one-worker";
    fs::rename(library_, one);
    std::vector<int> seen;
    ASSERT_EQ(kav::desktop::extract_game(disc_, [&](int p) { seen.push_back(p); }, 4), "");
    int status = -1;
    const std::string differences = run_command("diff -r '" + one.string() + "' '" + library_.string() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << differences;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]) << "progress from four workers";
}

TEST_F(ExtractGame, FailuresKeepTheOldLibraryAndPrintTheirCode) {
    ASSERT_EQ(extract(home_, disc_).status, 0);
    const auto before = fs::last_write_time(library_ / "library.json");

    Outcome missing = extract(home_, scratch_ / "no-such-disc.chd");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "not-chd\n");

    const fs::path hard_disk = scratch_ / "hard-disk.chd";
    int status = -1;
    run_command("python3 '" + std::string(KAV_SOURCE_DIR) + "/tools/make-test-disc' -o '" + hard_disk.string() +
                    "' --hard-disk 1048576 2>&1",
                &status);
    ASSERT_EQ(status, 0);
    Outcome not_cd = extract(home_, hard_disk);
    EXPECT_EQ(not_cd.status, 1);
    EXPECT_EQ(not_cd.out, "not-cd\n");

    EXPECT_TRUE(fs::exists(library_ / "png" / "hud.png"));
    EXPECT_EQ(fs::last_write_time(library_ / "library.json"), before);
}

TEST_F(ExtractGame, ADamagedArchiveFailsWithDamagedAndKeepsTheOldLibrary) {
    ASSERT_EQ(extract(home_, disc_).status, 0);
    // The same content with one picture of an archive garbled.
    const fs::path tree = scratch_ / "tree";
    int status = -1;
    run_command("'" + kav::test::game_disc_tool().string() + "' -o '" + (scratch_ / "first.chd").string() + "' --songs 1 --seconds 10 --tree '" +
                    tree.string() + "' 2>&1",
                &status);
    ASSERT_EQ(status, 0);
    const fs::path archive = tree / "KAV" / "DATAS" / "KAV.DAT";
    {
        std::fstream f(archive, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(fs::file_size(archive) / 2));
        const std::string junk(64, '\xFF');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    const fs::path damaged = scratch_ / "damaged.chd";
    run_command("python3 '" + std::string(KAV_SOURCE_DIR) + "/tools/make-test-disc' -o '" + damaged.string() +
                    "' --iso-level 2 --data '" + tree.string() + "' --audio 600 2>&1",
                &status);
    ASSERT_EQ(status, 0);
    Outcome run = extract(home_, damaged);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "damaged\n");
    EXPECT_TRUE(kav::desktop::read_library_state().extracted);
    EXPECT_TRUE(fs::exists(library_ / "bga" / "song3.json"));
    EXPECT_FALSE(fs::exists(home_ / "solvane-2nd" / "library.new"));
}

TEST_F(ExtractGame, NamesFromTheDiscNeverLeaveTheLibrary) {
    // A one-song disc's tree, and the data folder five levels below a folder that is watched: a
    // name that climbs out of the library's picture folder would land in it.
    const fs::path work = scratch_ / "work", tree = work / "tree", watched = scratch_ / "a";
    const fs::path data_home = watched / "b" / "c" / "d";
    fs::create_directories(data_home);
    int status = -1;
    run_command("'" + kav::test::game_disc_tool().string() + "' -o '" + (work / "good.chd").string() +
                    "' --songs 1 --seconds 10 --tree '" + tree.string() + "' 2>&1",
                &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(extract(data_home, work / "good.chd").status, 0);
    const fs::path library = data_home / "solvane-2nd" / "library";
    const auto before = fs::last_write_time(library / "library.json");
    const std::set<std::string> listing = files_below(watched);

    const fs::path archive = tree / "KAV" / "DATAS" / "KAV.DAT";
    const std::vector<uint8_t> original = kav::desktop::read_file(archive).value();
    // An absolute name of this process's own, where the extraction must not write: two builds may
    // test at once.
    const std::string outside = "/tmp/kav-abs-" + std::to_string(::getpid());
    const fs::path absolute = outside + ".png";
    for (const std::string& bad : {std::string("../../../../../x"), outside + ".ptx", std::string(""), std::string("png/inner.ptx"),
                                  std::string("..\\..\\x.ptx")}) {
        SCOPED_TRACE(bad);
        // KAV.DAT again, with its first picture under the crafted name.
        std::vector<kav::test_content::ResFile> files;
        const std::optional<std::vector<kav::extract::ResEntry>> entries = kav::extract::parse_res(original);
        ASSERT_TRUE(entries.has_value());
        for (const kav::extract::ResEntry& entry : *entries) {
            files.push_back({entry.name, std::vector<uint8_t>(original.begin() + long(entry.offset),
                                                              original.begin() + long(entry.offset + entry.size))});
        }
        files[0].name = bad;
        const std::vector<uint8_t> crafted = kav::test_content::make_res(files);
        ASSERT_TRUE(kav::desktop::write_file(archive, crafted.data(), crafted.size()));
        fs::remove(absolute);
        const fs::path disc = work / "crafted.chd";
        fs::remove(disc);
        run_command("python3 '" + std::string(KAV_SOURCE_DIR) + "/tools/make-test-disc' -o '" + disc.string() +
                        "' --iso-level 2 --data '" + tree.string() + "' --audio 600 2>&1",
                    &status);
        ASSERT_EQ(status, 0);
        const Outcome run = extract(data_home, disc);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "damaged\n");
        EXPECT_EQ(files_below(watched), listing);
        EXPECT_FALSE(fs::exists(absolute));
        EXPECT_EQ(fs::last_write_time(library / "library.json"), before);
    }
}

TEST_F(ExtractGame, AnUnwritableDataFolderGivesNoSpace) {
    // /proc refuses new files even to root.
    Outcome run = extract("/proc/self", disc_);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "no-space\n");
}

// What a swap of two renames leaves when the process ends between them: the library aside as
// library.old, the sound folder as sfx.old, and a staging folder. Whatever starts next, and even
// when it fails, puts both back and clears the rest.
TEST_F(ExtractGame, AnInterruptedSwapIsUndoneByWhateverStartsNextEvenAFailingExtraction) {
    const fs::path junk = scratch_ / "junk.chd";
    ASSERT_TRUE(kav::desktop::write_file_replacing(junk, std::string(4096, 'x')));
    const std::string program = "'" + solvane().string() + "'";
    struct Case {
        const char* what;
        std::string command;
        std::string printed;  // all it prints, when it does not need a display
    };
    const Case cases[] = {
        {"a failing extraction", program + " --extract '" + junk.string() + "'", "not-chd\n"},
        {"a failing sound extraction", program + " --sounds '" + junk.string() + "'", "wrong-sound-rom\n"},
        {"the launcher", "env -u DISPLAY -u WAYLAND_DISPLAY " + program, ""},
        {"the game", "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 " + program + " --play", ""},
    };
    const fs::path data = home_ / "solvane-2nd";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data);
        make_library(data / "library.old", "kept.chd");
        ASSERT_TRUE(kav::desktop::write_file_replacing(data / "library.new" / "png" / "half.png", "half"));
        ASSERT_TRUE(kav::desktop::write_file_replacing(data / "sfx.old" / "sounds.json", "{\"count\":0}\n"));
        const std::set<std::string> kept = files_below(data / "library.old");

        int status = -1;
        const std::string printed = run_command(c.command + " 2>&1", &status);
        EXPECT_EQ(status, 1) << printed;
        if (!c.printed.empty()) {
            EXPECT_EQ(printed, c.printed);
        }
        EXPECT_EQ(files_below(library_), kept);
        EXPECT_FALSE(fs::exists(data / "library.old"));
        EXPECT_FALSE(fs::exists(data / "library.new"));
        EXPECT_TRUE(fs::exists(data / "sfx" / "sounds.json"));
        EXPECT_FALSE(fs::exists(data / "sfx.old"));
        const kav::desktop::LibraryState state = kav::desktop::read_library_state();
        EXPECT_TRUE(state.extracted);
        EXPECT_EQ(state.source, "kept.chd");
    }
}

// A swap that ended between its last rename and its clean-up: the library in place stays, the
// old one beside it goes.
TEST_F(ExtractGame, AfterAFinishedSwapTheOldLibraryBesideTheNewOneGoes) {
    const fs::path data = home_ / "solvane-2nd";
    make_library(library_, "new.chd");
    make_library(data / "library.old", "old.chd");
    int status = -1;
    EXPECT_EQ(run_command("'" + solvane().string() + "' --sounds /no/such.rom 2>&1", &status), "wrong-sound-rom\n");
    EXPECT_FALSE(fs::exists(data / "library.old"));
    EXPECT_EQ(kav::desktop::read_library_state().source, "new.chd");
}

// Two entries of one name in KAV.DAT, and two of each name (and two animations) in an archive:
// the entry the disc gives last is the library's, whatever the number of workers.
TEST_F(ExtractGame, RepeatedNamesGiveTheSameLibraryWithOneWorkerAndWithFour) {
    const fs::path disc = duplicates_disc();
    ASSERT_TRUE(fs::exists(disc)) << "the disc with repeated names could not be built";
    ASSERT_EQ(kav::desktop::extract_game(disc, {}, 1), "");
    const fs::path one = scratch_ / "one-worker";
    fs::rename(library_, one);
    ASSERT_EQ(kav::desktop::extract_game(disc, {}, 4), "");
    int status = -1;
    const std::string changed = differences(one, library_, &status);
    EXPECT_EQ(status, 0) << changed;

    // The last entry of each name, the small one.
    for (const char* picture : {"png/dup.png", "png/dup/pic.png"}) {
        EXPECT_EQ(run_command("/usr/bin/identify -format '%w %h' '" + (library_ / picture).string() + "'", &status), "32 32")
            << picture;
        EXPECT_EQ(status, 0);
    }
    const std::optional<std::vector<uint8_t>> sprite = kav::desktop::read_file(library_ / "spr" / "dup" / "mark.spr");
    ASSERT_TRUE(sprite.has_value());
    EXPECT_EQ(std::string(sprite->begin(), sprite->end()), "TYPE 0\nT pic.ptx 0 0 32 32 0 0 32 32\n");
    const std::optional<std::vector<uint8_t>> animation = kav::desktop::read_file(library_ / "bga" / "dup.json");
    ASSERT_TRUE(animation.has_value());
    const std::string json(animation->begin(), animation->end());
    EXPECT_NE(json.find("two.bga"), std::string::npos) << json;
    EXPECT_EQ(json.find("one.bga"), std::string::npos) << json;
}

// Two `solvane --extract` at once: the second answers "busy" while the first is held in the middle
// of its work, and the first then makes the library it makes alone.
TEST_F(ExtractGame, ASecondExtractionDuringTheFirstFailsAtOnceAndTheFirstGoesOnUntouched) {
    const fs::path disc = duplicates_disc();
    ASSERT_EQ(kav::desktop::extract_game(disc, {}), "");
    const fs::path alone = scratch_ / "alone";
    fs::rename(library_, alone);
    make_library(library_, "before.chd");

    BackgroundExtraction first(disc, scratch_ / "first.txt");
    ASSERT_GT(first.pid(), 0);
    ASSERT_TRUE(wait_for(home_ / "solvane-2nd" / "library.new"));
    ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);

    const Outcome second = extract(home_, disc);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.out, "busy\n");
    EXPECT_EQ(kav::desktop::extract_sounds(fs::path(disc).replace_extension(".rom"), {}), "busy");
    EXPECT_EQ(kav::desktop::read_library_state().source, "before.chd");

    ASSERT_EQ(kill(first.pid(), SIGCONT), 0);
    std::string printed;
    const int status = first.finish(&printed);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(printed, "OK\n");
    int diff_status = -1;
    const std::string changed = differences(alone, library_, &diff_status);
    EXPECT_EQ(diff_status, 0) << changed;
}

// Ctrl-C during `solvane --extract`: it stops between two tasks, clears its staging folder, keeps
// the old library, says so and ends by the signal, as before.
TEST_F(ExtractGame, CtrlCStopsAnExtractionAndKeepsTheOldLibrary) {
    make_library(library_, "before.chd");
    const std::set<std::string> kept = files_below(library_);
    BackgroundExtraction run(duplicates_disc(), scratch_ / "run.txt");
    ASSERT_GT(run.pid(), 0);
    ASSERT_TRUE(wait_for(home_ / "solvane-2nd" / "library.new"));
    ASSERT_EQ(kill(run.pid(), SIGSTOP), 0);
    ASSERT_EQ(kill(run.pid(), SIGINT), 0);
    ASSERT_EQ(kill(run.pid(), SIGCONT), 0);
    std::string printed;
    const int status = run.finish(&printed);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(printed, "cancelled\n");
    EXPECT_EQ(files_below(library_), kept);
    EXPECT_EQ(kav::desktop::read_library_state().source, "before.chd");
    EXPECT_FALSE(fs::exists(home_ / "solvane-2nd" / "library.new"));
    EXPECT_FALSE(fs::exists(home_ / "solvane-2nd" / "library.old"));
}

// An exception in a worker (here the progress, which runs there, refusing memory or failing) is
// caught at the worker's edge and fails the extraction with its code, the old library kept.
TEST_F(ExtractGame, WhatAWorkerThrowsFailsTheExtractionAndKeepsTheOldLibrary) {
    make_library(library_, "before.chd");
    struct Case {
        std::function<void()> fault;
        std::string code;
    };
    const Case cases[] = {{[] { throw std::bad_alloc(); }, "no-memory"}, {[] { throw std::runtime_error("x"); }, "damaged"}};
    for (const Case& c : cases) {
        for (const int workers : {1, 4}) {
            SCOPED_TRACE(c.code + " with " + std::to_string(workers) + " workers");
            const auto fault_past_half = [&c](int percent) {
                if (percent > 50) c.fault();
            };
            EXPECT_EQ(kav::desktop::extract_game(duplicates_disc(), fault_past_half, workers), c.code);
            EXPECT_EQ(kav::desktop::read_library_state().source, "before.chd");
            EXPECT_FALSE(fs::exists(home_ / "solvane-2nd" / "library.new"));
        }
    }
}

}  // namespace
