// The game's play clock as the game itself reports it: with SOLVANE_MUSIC_CLOCK set the game
// prints, every frame of a play, the system's monotonic clock against the song position its
// judgment reads (desktop/music_clock_log.h). A player follows that clock where no music is heard
// to follow: a play without an audio output runs on the host clock alone.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "audio_tap.h"

namespace kav::test {

class PlayClock {
public:
    // Reads what the game prints from now on: frames of earlier plays (the attract's demos) are
    // already in the log.
    explicit PlayClock(std::filesystem::path log) : log_(std::move(log)) {
        std::error_code error;
        const uintmax_t size = std::filesystem::file_size(log_, error);
        if (!error) read_ = size;
    }

    // The song position now, in milliseconds, from the last frame the game printed; -1 before the
    // play's first frame. The position stands still once the game has printed nothing for half a
    // second (the play ended). Takes the same argument as AudioTap::music_ms, which it ignores.
    double music_ms(int64_t = 0) {
        read_new_lines();
        if (!last_) return -1;
        const double since = AudioTap::now_ms() - (*last_)[0];
        return (*last_)[1] + (since < kStoppedAfterMs ? since : 0);
    }

private:
    static constexpr double kStoppedAfterMs = 500;

    // Reads on from where the last call stopped, through the one open file.
    void read_new_lines() {
        if (!in_.is_open()) {
            in_.open(log_, std::ios::binary);
            if (!in_) return;
            in_.seekg(static_cast<std::streamoff>(read_));
        }
        in_.clear();
        char buffer[4096];
        while (in_.read(buffer, sizeof buffer) || in_.gcount() > 0) {
            pending_.append(buffer, static_cast<size_t>(in_.gcount()));
            read_ += static_cast<uint64_t>(in_.gcount());
        }
        for (size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
            double monotonic = 0, music = 0, engine = 0;
            if (std::sscanf(pending_.substr(0, end).c_str(), "music-clock %lf %lf %lf", &monotonic, &music, &engine) == 3) {
                last_ = std::array<double, 2>{monotonic, engine};
            }
            pending_.erase(0, end + 1);
        }
    }

    std::filesystem::path log_;
    std::ifstream in_;
    uint64_t read_ = 0;
    std::string pending_;
    std::optional<std::array<double, 2>> last_;  // the last frame's monotonic ms and position
};

}  // namespace kav::test
