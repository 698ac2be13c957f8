// The sound effects as a user extracts them: `solvane --sounds` on the synthetic machine's sound
// ROM, after `--extract` put the disc's sound table into the library; the WAVE files read back by
// sox.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "desktop/library.h"
#include "game_disc.h"
#include "tools/test_content/sound_rom_writer.h"

namespace {

namespace fs = std::filesystem;
using kav::test::run_command;

std::string solvane() { return (fs::path(KAV_BINARY_DIR) / "solvane").string(); }

class ExtractSounds : public testing::Test {
protected:
    void SetUp() override {
        rom_ = kav::test::game_sound_rom();
        ASSERT_TRUE(fs::exists(rom_)) << "the synthetic sound ROM could not be built";
        // The program's data folder and the one this process computes are the same.
        home_ = kav::test::test_data_home();
        data_ = home_ / "solvane-2nd";
        sfx_ = data_ / "sfx";
        fs::remove_all(data_);
        scratch_ = kav::test::make_temp_folder("solvane-sounds");
    }
    void TearDown() override {
        fs::remove_all(data_);
        fs::remove_all(scratch_);
    }

    // Runs the program with the data folder under `home`; the exit status and everything printed.
    std::pair<int, std::string> run(const std::string& arguments, const std::string& wrapper = "") {
        int status = -1;
        const std::string out = run_command(wrapper + "env XDG_DATA_HOME='" + home_.string() + "' '" + solvane() + "' " +
                                                arguments + " 2>&1",
                                            &status);
        return {status, out};
    }
    void extract_library() {
        ASSERT_EQ(run("--extract '" + kav::test::game_disc().string() + "'"), (std::pair<int, std::string>{0, "OK\n"}));
    }
    std::vector<std::string> sfx_files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(sfx_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path rom_, home_, data_, sfx_, scratch_;
};

TEST_F(ExtractSounds, EverySoundOfTheRomBecomesAWaveFileNamedByItsNumber) {
    extract_library();
    EXPECT_EQ(run("--sounds '" + rom_.string() + "'"), (std::pair<int, std::string>{0, "OK\n"}));
    std::vector<std::string> expected = {"sounds.json"};
    for (int n = 0; n < kav::test_content::kSyntheticEffects; ++n) expected.push_back(std::to_string(n) + ".wav");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sfx_files(), expected);
    EXPECT_EQ(run_command("cat '" + (sfx_ / "sounds.json").string() + "'"),
              "{\"count\":" + std::to_string(kav::test_content::kSyntheticEffects) + "}\n");
    EXPECT_TRUE(kav::desktop::read_library_state().sounds);

    // sox reads each file as what it is: a mono 16-bit tone of a fifth of a second at its rate.
    const struct {
        int sound;
        const char* rate;
    } cases[] = {{0, "22050"}, {1, "44100"}, {21, "44100"}};
    for (const auto& c : cases) {
        const std::string wav = (sfx_ / (std::to_string(c.sound) + ".wav")).string();
        int status = -1;
        EXPECT_EQ(run_command("sox --i -r '" + wav + "'", &status), std::string(c.rate) + "\n") << c.sound;
        EXPECT_EQ(status, 0);
        EXPECT_EQ(run_command("sox --i -c '" + wav + "'"), "1\n");
        EXPECT_EQ(run_command("sox --i -b '" + wav + "'"), "16\n");
        const double seconds = std::stod(run_command("sox --i -D '" + wav + "'"));
        EXPECT_NEAR(seconds, 0.2, 0.01) << c.sound;
    }
}

TEST_F(ExtractSounds, ASecondRunReplacesTheWholeFolder) {
    extract_library();
    ASSERT_EQ(run("--sounds '" + rom_.string() + "'").first, 0);
    std::ofstream(sfx_ / "99.wav") << "left over";
    ASSERT_EQ(run("--sounds '" + rom_.string() + "'").first, 0);
    EXPECT_FALSE(fs::exists(sfx_ / "99.wav"));
    EXPECT_EQ(sfx_files().size(), size_t(kav::test_content::kSyntheticEffects) + 1);
}

TEST_F(ExtractSounds, ARomThatDoesNotFitIsRefusedAndTheOldSoundsStay) {
    // Without the disc's table there is nothing to decode with.
    EXPECT_EQ(run("--sounds '" + rom_.string() + "'"), (std::pair<int, std::string>{1, "wrong-sound-rom\n"}));
    EXPECT_FALSE(fs::exists(sfx_));
    EXPECT_FALSE(kav::desktop::read_library_state().sounds);

    extract_library();
    ASSERT_EQ(run("--sounds '" + rom_.string() + "'").first, 0);
    const auto before = fs::last_write_time(sfx_ / "sounds.json");
    const fs::path rom = scratch_ / "other.rom";
    const struct {
        const char* name;
        std::vector<char> bytes;
    } cases[] = {
        {"too short: the table points past it", std::vector<char>(1000, '\x08')},
        {"noise that clips", std::vector<char>(size_t(fs::file_size(rom_)), '\x77')},
        {"no file at all", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(rom);
        if (!c.bytes.empty()) std::ofstream(rom, std::ios::binary).write(c.bytes.data(), std::streamsize(c.bytes.size()));
        EXPECT_EQ(run("--sounds '" + rom.string() + "'"), (std::pair<int, std::string>{1, "wrong-sound-rom\n"}));
        EXPECT_EQ(fs::last_write_time(sfx_ / "sounds.json"), before);
        EXPECT_EQ(sfx_files().size(), size_t(kav::test_content::kSyntheticEffects) + 1);
    }
}

TEST_F(ExtractSounds, AFullDiskGivesNoSpaceAndKeepsTheOldSounds) {
    extract_library();
    ASSERT_EQ(run("--sounds '" + rom_.string() + "'").first, 0);
    // A data folder on a small file system of its own, filled up after the sound table and the old
    // sounds went in; a mount namespace keeps the mount to this one command.
    const std::string small = (scratch_ / "small").string();
    const std::string data = small + "/solvane-2nd";
    fs::create_directories(small);
    const std::string script = "mount -t tmpfs -o size=8m tmpfs '" + small + "' && mkdir -p '" + data +
                               "/library' && cp '" + (data_ / "library" / "kav.bin").string() + "' '" + data +
                               "/library/' && cp -a '" + sfx_.string() + "' '" + data + "/' && (head -c 100M /dev/zero > '" +
                               data + "/filler' 2>/dev/null; true) && XDG_DATA_HOME='" + small + "' '" + solvane() +
                               "' --sounds '" + rom_.string() + "' 2>&1; ls '" + data + "/sfx' | wc -l; ls '" + data + "'";
    const std::string out = run_command("unshare --mount sh -c \"" + script + "\"");
    EXPECT_EQ(out, "no-space\n" + std::to_string(kav::test_content::kSyntheticEffects + 1) + "\nfiller\nlibrary\nsfx\n");
}

}  // namespace
