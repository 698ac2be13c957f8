// The disc's stage configuration: song tracks, modes and each mode's song lists per stage.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

struct StageTrack {
    std::string music;  // the song's background animation name
    std::string title;  // the title picture
};

struct StageSong {
    int32_t level = 0;
    int32_t track = 0;   // index into the tracks
    std::string chart1;
    std::string chart2;
    std::string base;
};

struct StageMode {
    std::string name;
    std::vector<std::vector<StageSong>> lists;
};

struct StageConfig {
    std::array<int32_t, 4> offsets{};
    std::vector<StageTrack> tracks;
    std::vector<StageMode> modes;
};

// Track indexes stay below this: the game's song table is far smaller (a CD holds 99 tracks), and
// a larger index would grow the table to any size.
constexpr uint32_t kStageTrackLimit = 1000;

// Empty on any malformed line (a track index of kStageTrackLimit or more among them), or without
// a mode or a track.
std::optional<StageConfig> parse_stage_cfg(std::string_view text);

}  // namespace kav
