/*
 * Checks the twelve integer settings and the separate switches through the C ABI. Values go in as
 * an array or as six arguments and are read back one index at a time, then compared with the
 * defaults. A load starts from the defaults and not from the current values, and a single value
 * out of range discards the whole load. The state lives in the global engine, so each test creates
 * a new one first.
 */
#include "engine/engine.h"
#include "include/kav.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::vector<int32_t> kDefaults = {0, 1, 1, 1, 0, 5, 4, 2, 0, 0, 0, 0};

std::vector<int32_t> current() {
    std::vector<int32_t> v;
    for (int i = 0; i < kav_settings_count(); ++i) v.push_back(kav_settings_get(i));
    return v;
}

class Settings : public testing::Test {
protected:
    void SetUp() override { kav::create_engine(); }
};

TEST_F(Settings, StartAtTheDefaults) {
    EXPECT_EQ(kav_settings_count(), 12);
    EXPECT_EQ(current(), kDefaults);
}

TEST_F(Settings, OutOfRangeIndexesReadZero) {
    // 12 is the first index past the end. Index 5 is read as well, since its default of 5 can't be
    // confused with the zero for a bad index.
    EXPECT_EQ(kav_settings_get(12), 0);
    EXPECT_EQ(kav_settings_get(-1), 0);
    EXPECT_EQ(kav_settings_get(5), 5);
}

TEST_F(Settings, APartialArrayKeepsTheDefaultsForTheRest) {
    const int32_t values[] = {1, 2, 3};
    kav_settings_load_values(values, 3);
    std::vector<int32_t> expected = kDefaults;
    expected[0] = 1, expected[1] = 2, expected[2] = 3;
    EXPECT_EQ(current(), expected);
}

TEST_F(Settings, ValuesBeyondTwelveAreIgnored) {
    // The thirteenth value, 999, is neither stored nor checked, so it doesn't cause a reset. The
    // -9 shows that index 9 accepts negative numbers.
    const int32_t values[] = {1, 0, 4, 0, 7, 10, 5, 3, 2, -9, 250, 0, 999};
    kav_settings_load_values(values, 13);
    EXPECT_EQ(current(), std::vector<int32_t>(values, values + 12));
}

TEST_F(Settings, NoValuesGiveTheDefaults) {
    const int32_t values[] = {1, 2, 3};
    kav_settings_load_values(values, 3);
    // The load before this one moved three values off their defaults, so a load of nothing that
    // merely did nothing would fail here.
    kav_settings_load_values(values, 0);
    EXPECT_EQ(current(), kDefaults);
}

struct OutOfRange {
    int index;
    int32_t value;
};

class SettingsOutOfRange : public testing::TestWithParam<OutOfRange> {};

// Valid values are loaded first, then the same array with one entry spoiled. Clamping that entry,
// or keeping the earlier values, would both fail the comparison.
TEST_P(SettingsOutOfRange, ResetAllTwelveToTheDefaults) {
    kav::create_engine();
    std::vector<int32_t> values = {1, 2, 4, 0, 1, 10, 5, 3, 2, 7, 250, 250};
    kav_settings_load_values(values.data(), 12);
    ASSERT_EQ(current(), values);  // every value at its upper limit is kept
    values[GetParam().index] = GetParam().value;
    kav_settings_load_values(values.data(), 12);
    EXPECT_EQ(current(), kDefaults);
}

// Index 6 has a lower limit above zero: 0 is refused just as 6 is.
INSTANTIATE_TEST_SUITE_P(Engine, SettingsOutOfRange, testing::Values(
    OutOfRange{6, 0}, OutOfRange{6, 6}, OutOfRange{5, 11}, OutOfRange{5, -1}, OutOfRange{1, 3},
    OutOfRange{3, 2}, OutOfRange{2, 5}, OutOfRange{10, 251}, OutOfRange{11, -1}, OutOfRange{1, INT32_MIN}));

TEST_F(Settings, SixValuesTakeTheirArgumentsAndResetTheRest) {
    const int32_t values[] = {1, 2, 4, 0, 1, 10, 5, 3, 2, 7, 250, 250};
    kav_settings_load_values(values, 12);
    // The six arguments fill indexes 0 to 5. Indexes 6 to 11 return to 4, 2, 0, 0, 0, 0 and don't
    // keep the 5, 3, 2, 7, 250, 250 loaded before.
    kav_settings_load(1, 0, 3, 0, 9, 2);
    EXPECT_EQ(current(), (std::vector<int32_t>{1, 0, 3, 0, 9, 2, 4, 2, 0, 0, 0, 0}));
}

TEST_F(Settings, SixValuesOutOfRangeGiveTheDefaults) {
    kav_settings_load(1, 0, 5, 0, 9, 2);
    EXPECT_EQ(current(), kDefaults);
    kav_settings_load(1, -1, 0, 0, 9, 2);
    EXPECT_EQ(current(), kDefaults);
}

TEST_F(Settings, SwitchesReachTheEngine) {
    // 2 switches wide on just as 1 would, and the 0 further down switches it off again.
    kav_set_wide(2);
    kav_set_unlock_all(1);
    kav_set_verada(1);
    kav_set_audio_offset(-37);
    // The opacity is given in percent and held as a fraction: 55 becomes 0.55.
    kav_set_scene_opacity(55);
    EXPECT_TRUE(kav::engine->renderer.wide);
    EXPECT_TRUE(kav::engine->unlock_all);
    EXPECT_TRUE(kav::engine->verada);
    EXPECT_EQ(kav::engine->audio_offset_ms, -37);
    EXPECT_FLOAT_EQ(kav::engine->renderer.scene_opacity, 0.55f);
    kav_set_wide(0);
    EXPECT_FALSE(kav::engine->renderer.wide);
}

}  // namespace
