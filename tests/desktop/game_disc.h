// The synthetic game disc, built once by tools/make-game-disc and shared by every test process
// (ctest runs each test case in a process of its own): the first process that needs it builds it
// under a file lock; a rebuilt tool makes a new one.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../support/run_command.h"
#include "temp_data.h"

namespace kav::test {

inline std::filesystem::path game_disc_tool() { return std::filesystem::path(KAV_BINARY_DIR) / "tools" / "make-game-disc"; }

// Builds a disc with the given arguments once; later calls return the same image. The image's
// folder stands for the arguments and its name carries the tool's build time, so that other
// arguments or a rebuilt tool make a new one (the launcher tests read the name as it shows it).
inline std::filesystem::path shared_disc(const std::string& name, const std::string& arguments) {
    namespace fs = std::filesystem;
    const auto stamp = fs::last_write_time(game_disc_tool()).time_since_epoch().count();
    const fs::path folder =
        fs::path(KAV_BINARY_DIR) / "test-discs" / std::to_string(std::hash<std::string>{}(arguments));
    fs::create_directories(folder);
    const fs::path disc = folder / (name + "-" + std::to_string(stamp) + ".chd");
    const int lock = ::open((folder / (name + ".lock")).c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0) flock(lock, LOCK_EX);
    const fs::path rom = fs::path(disc).replace_extension(".rom");
    if (!fs::exists(disc) || !fs::exists(rom)) {
        const fs::path partial = disc.string() + ".partial";
        int status = -1;
        run_command("'" + game_disc_tool().string() + "' -o '" + partial.string() + "' --sound-rom '" + rom.string() +
                        "' " + arguments + " 2>&1",
                    &status);
        if (status == 0) fs::rename(partial, disc);
    }
    if (lock >= 0) ::close(lock);
    return disc;
}

// How long each of the game disc's songs steps: with a step on every half beat, long enough for a
// chart of more than twenty steps on one pad, short enough that the window tests, which play songs
// in real time, stay quick. A song's audio track lasts kSongTrailSeconds longer than its chart.
constexpr int kGameDiscSongSeconds = 8;
constexpr int kSongTrailSeconds = 4;

inline std::filesystem::path game_disc() {
    return shared_disc("game", "--songs 3 --steps-per-beat 2 --seconds " + std::to_string(kGameDiscSongSeconds));
}

// The game disc as the program, as it is built now, extracts it: a data folder holding
// solvane-2nd/library, made once beside the disc under the same lock; empty when the extraction
// failed. Tests copy it rather than wait for an extraction each.
inline std::filesystem::path extracted_game_disc() {
    namespace fs = std::filesystem;
    const fs::path disc = game_disc();
    const fs::path program = fs::path(KAV_BINARY_DIR) / "solvane";
    const auto stamp = fs::last_write_time(program).time_since_epoch().count();
    const fs::path data = disc.parent_path() / (disc.stem().string() + "-extracted-" + std::to_string(stamp));
    const int lock = ::open((disc.parent_path() / "game.lock").c_str(), O_CREAT | O_RDWR, 0644);
    if (lock >= 0) flock(lock, LOCK_EX);
    if (!fs::exists(data / "complete")) {
        fs::remove_all(data);
        int status = -1;
        run_command("XDG_DATA_HOME='" + data.string() + "' '" + program.string() + "' --extract '" + disc.string() + "' 2>&1", &status);
        if (status == 0) std::ofstream(data / "complete").put('\n');
        // Extractions by programs built before this one are not used again.
        for (const fs::directory_entry& entry : fs::directory_iterator(disc.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (entry.path() != data && name.find("-extracted-") != std::string::npos) fs::remove_all(entry.path());
        }
    }
    if (lock >= 0) ::close(lock);
    return fs::exists(data / "complete") ? data : fs::path();
}

// The machine's sound ROM that belongs to the game disc's sound table, made beside the disc.
inline std::filesystem::path game_sound_rom() { return game_disc().replace_extension(".rom"); }

}  // namespace kav::test
