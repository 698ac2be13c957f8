/*
 * Converts the settings to and from a flat array of twelve numbers and checks the arrays handed to
 * load. values and from_values must list the fields in the same order, since load passes the
 * defaults through both.
 */
#include "engine/machine_settings.h"

#include <algorithm>

namespace kav {

std::array<int32_t, MachineSettings::kCount> MachineSettings::values() const {
    return {game_mode, difficulty, stage_break, show_help, demo_sound, coin_setting,
            stage_count, battle_stage_count, language, reserved, clear_counts[0], clear_counts[1]};
}

MachineSettings MachineSettings::from_values(const std::array<int32_t, kCount>& v) {
    MachineSettings s;
    s.game_mode = v[0];
    s.difficulty = v[1];
    s.stage_break = v[2];
    s.show_help = v[3];
    s.demo_sound = v[4];
    s.coin_setting = v[5];
    s.stage_count = v[6];
    s.battle_stage_count = v[7];
    s.language = v[8];
    s.reserved = v[9];
    s.clear_counts = {v[10], v[11]};
    return s;
}

bool MachineSettings::in_range() const {
    // Unsigned compares: a negative value fails every test.
    auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
    // Subtracting 1 first makes a stage_count of 0 wrap to the largest unsigned value, so only 1
    // to 5 pass.
    return u(coin_setting) <= 10 && u(difficulty) <= 2 && u(show_help) <= 1 && u(stage_break) <= 4 &&
           u(stage_count) - 1 <= 4 && u(clear_counts[0]) <= 250 && u(clear_counts[1]) <= 250;
}

MachineSettings MachineSettings::load(const int32_t* values, int count) {
    std::array<int32_t, kCount> v = MachineSettings{}.values();
    // A short array keeps the defaults in its tail, and numbers past the twelfth are ignored.
    if (count > 0 && values) std::copy_n(values, std::min(count, kCount), v.begin());
    MachineSettings s = from_values(v);
    return s.in_range() ? s : MachineSettings{};
}

}  // namespace kav
