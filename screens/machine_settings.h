// The arcade machine's twelve settings, always handled in the order of their KAV_SETTING_ indices.
#pragma once

#include <array>
#include <cstdint>

#include "include/kav.h"

namespace kav {

struct MachineSettings {
    int32_t game_mode = 0;           // 0 normal, 1 event (free play, credits never end)
    int32_t difficulty = 1;          // 0 easy, 1 normal, 2 hard
    int32_t stage_break = 1;         // 0..4, zero-based: nobody fails up to stage_break + 1
    int32_t show_help = 1;           // 0..1: the help screen before the selection
    int32_t demo_sound = 0;          // nonzero: attract demos play music
    int32_t coin_setting = 5;        // 0..10 coins per credit, 0 = free play
    int32_t stage_count = 4;         // 1..5 stages per credit
    int32_t battle_stage_count = 2;  // stages per credit in battle
    int32_t language = 0;            // 0 "KOREA", 1 "ENGLISH", 2 "CHINA"
    int32_t reserved = 0;            // kept, read by nobody
    std::array<int32_t, 2> clear_counts{0, 0};  // 0..250 each: play counters toward hidden songs

    static constexpr int kCount = KAV_SETTING_COUNT;

    std::array<int32_t, kCount> values() const;
    static MachineSettings from_values(const std::array<int32_t, kCount>& values);
    bool in_range() const;

    // The settings of an array: the first min(count, 12) values over the defaults, or the
    // defaults whole when any value is out of range.
    static MachineSettings load(const int32_t* values, int count);
};

}  // namespace kav
