// The arcade machine's twelve settings, always handled in this order.
#pragma once

#include <array>
#include <cstdint>

namespace kav {

struct MachineSettings {
    int32_t game_mode = 0;           // 0 normal, 1 event
    int32_t difficulty = 1;          // 0 easy, 1 normal, 2 hard
    int32_t stage_break = 1;         // zero-based stage number
    int32_t show_help = 1;
    int32_t demo_sound = 0;
    int32_t coin_setting = 5;        // coins per credit, 0 = free play
    int32_t stage_count = 4;
    int32_t battle_stage_count = 2;
    int32_t language = 0;            // 0 "KOREA", 1 "ENGLISH", 2 "CHINA"
    int32_t reserved = 0;
    std::array<int32_t, 2> clear_counts{0, 0};

    static constexpr int kCount = 12;

    std::array<int32_t, kCount> values() const;
    static MachineSettings from_values(const std::array<int32_t, kCount>& values);
    bool in_range() const;

    // The settings of an array: the first min(count, 12) values over the defaults, or the
    // defaults whole when any value is out of range.
    static MachineSettings load(const int32_t* values, int count);
};

}  // namespace kav
