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

// How long each of the game disc's songs steps: long enough for a chart of more than twenty steps on
// one pad, short enough that the window tests, which play songs in real time, stay quick. A song's
// audio track lasts kSongTrailSeconds longer than its chart.
constexpr int kGameDiscSongSeconds = 15;
constexpr int kSongTrailSeconds = 4;

inline std::filesystem::path game_disc() {
    return shared_disc("game", "--songs 3 --seconds " + std::to_string(kGameDiscSongSeconds));
}

// The machine's sound ROM that belongs to the game disc's sound table, made beside the disc.
inline std::filesystem::path game_sound_rom() { return game_disc().replace_extension(".rom"); }

}  // namespace kav::test
