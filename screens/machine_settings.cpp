/*
 * Moves the machine's settings between named fields and a flat array, and checks an array before
 * it is used. load lays the given values over the defaults, turns them into fields with
 * from_values and keeps them only if in_range agrees.
 */
#include "screens/machine_settings.h"

#include <algorithm>

namespace kav {

// The inverse of from_values: a setting added to one must be added to the other, or it is lost on
// the way through the array.
std::array<int32_t, MachineSettings::kCount> MachineSettings::values() const {
    std::array<int32_t, kCount> v{};
    v[KAV_SETTING_GAME_MODE] = game_mode;
    v[KAV_SETTING_DIFFICULTY] = difficulty;
    v[KAV_SETTING_STAGE_BREAK] = stage_break;
    v[KAV_SETTING_SHOW_HELP] = show_help;
    v[KAV_SETTING_DEMO_SOUND] = demo_sound;
    v[KAV_SETTING_COIN_SETTING] = coin_setting;
    v[KAV_SETTING_STAGE_COUNT] = stage_count;
    v[KAV_SETTING_BATTLE_STAGE_COUNT] = battle_stage_count;
    v[KAV_SETTING_LANGUAGE] = language;
    v[KAV_SETTING_RESERVED] = reserved;
    v[KAV_SETTING_CLEAR_COUNT_1] = clear_counts[0];
    v[KAV_SETTING_CLEAR_COUNT_2] = clear_counts[1];
    return v;
}

MachineSettings MachineSettings::from_values(const std::array<int32_t, kCount>& v) {
    MachineSettings s;
    s.game_mode = v[KAV_SETTING_GAME_MODE];
    s.difficulty = v[KAV_SETTING_DIFFICULTY];
    s.stage_break = v[KAV_SETTING_STAGE_BREAK];
    s.show_help = v[KAV_SETTING_SHOW_HELP];
    s.demo_sound = v[KAV_SETTING_DEMO_SOUND];
    s.coin_setting = v[KAV_SETTING_COIN_SETTING];
    s.stage_count = v[KAV_SETTING_STAGE_COUNT];
    s.battle_stage_count = v[KAV_SETTING_BATTLE_STAGE_COUNT];
    s.language = v[KAV_SETTING_LANGUAGE];
    s.reserved = v[KAV_SETTING_RESERVED];
    s.clear_counts = {v[KAV_SETTING_CLEAR_COUNT_1], v[KAV_SETTING_CLEAR_COUNT_2]};
    return s;
}

bool MachineSettings::in_range() const {
    // Unsigned compares: a negative value fails every test.
    auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
    // For stage_count the subtraction is unsigned too: 0 wraps to a huge number and fails, so only
    // 1 to 5 pass.
    return u(coin_setting) <= 10 && u(difficulty) <= 2 && u(show_help) <= 1 && u(stage_break) <= 4 &&
           u(stage_count) - 1 <= 4 && u(clear_counts[0]) <= 250 && u(clear_counts[1]) <= 250;
}

MachineSettings MachineSettings::load(const int32_t* values, int count) {
    // Starting from the defaults lets a short array work: with a count of 3, the other settings
    // keep their default values.
    std::array<int32_t, kCount> v = MachineSettings{}.values();
    // A null array or a count of zero or less copies nothing, and values beyond kCount are
    // ignored.
    if (count > 0 && values) std::copy_n(values, std::min(count, kCount), v.begin());
    MachineSettings s = from_values(v);
    return s.in_range() ? s : MachineSettings{};
}

}  // namespace kav
