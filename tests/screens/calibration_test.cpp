/*
 * Checks how tap times become a lag in milliseconds, how the calibration screen gathers taps and
 * offers its result, and what the generated click track contains. Taps count as positions within a
 * 600 ms beat, so the helpers build series around a chosen lag, either for measure_taps directly
 * or for the screen's tap(). The screen tests call tap() and click() in order and then read its
 * public state: twenty taps have to arrive before Save or Repeat can act. The track is compared
 * sample by sample, then written to a temporary file and examined with the sox command line tools,
 * which must be installed.
 */
#include "screens/calibration.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/run_command.h"

namespace {

using kav::CalibrationScreen;
using kav::measure_taps;

const kav::Texture kAtlas = {3, 1024, 273};

// Sixteen taps at `lag` after each beat, moved by the pattern's deviations in turn, as positions
// within the beat.
std::vector<double> taps_at(double lag, const std::vector<double>& deviations = {0}, size_t count = 16) {
    std::vector<double> taps;
    for (size_t i = 0; i < count; ++i) {
        // The pattern is used cyclically, so it must not be empty: the index is taken modulo its
        // size. Lag 100 with {25, -25} gives 125, 75, 125, 75 and so on.
        const double t = lag + deviations[i % deviations.size()];
        // Adding ten whole beats keeps the operand positive, because fmod keeps the sign of its
        // first argument. Lag -30 becomes 5970 and wraps to 570; without the addition it would
        // stay -30, which is no position within a beat.
        taps.push_back(std::fmod(t + 6000, 600));
    }
    return taps;
}

struct MeasureCase {
    const char* name;
    std::vector<double> taps;
    int offset;
    bool steady;
};

class MeasureTaps : public testing::TestWithParam<MeasureCase> {};

TEST_P(MeasureTaps, FindsTheLagAndItsSteadiness) {
    const kav::TapMeasure m = measure_taps(GetParam().taps);
    EXPECT_EQ(m.offset_ms, GetParam().offset) << GetParam().name;
    EXPECT_EQ(m.steady, GetParam().steady) << GetParam().name;
}

// Overwrites the first taps of its own copy and leaves the rest at their lag. The replacements
// must not outnumber the taps, since the index is not checked.
std::vector<double> with(std::vector<double> taps, const std::vector<double>& replacements) {
    for (size_t i = 0; i < replacements.size(); ++i) taps[i] = replacements[i];
    return taps;
}

// With five outliers, the two lowest and two highest positions around the lag go, leaving eleven
// taps at 40 and one at 240: 680 / 12 is 56.67, reported as 57 but not steady. In the five-tap
// case 580 and 590 count as -20 and -10, so the order is -20, -10, 10, 20, 70 and the middle is
// 10. Deviations of 25 ms still pass as steady, 40 ms do not.
INSTANTIATE_TEST_SUITE_P(Calibration, MeasureTaps, testing::Values(
    // 599.5 and 0.5 are neighbours across the beat boundary.
    MeasureCase{"on the beat", taps_at(0, {0.5, -0.5}), 0, true},
    MeasureCase{"30 ms late", taps_at(30), 30, true},
    MeasureCase{"30 ms early", taps_at(-30), -30, true},
    MeasureCase{"500 ms late is 100 early", taps_at(500), -100, true},
    MeasureCase{"450 ms late is 150 early", taps_at(450), -150, true},
    MeasureCase{"280 ms late", taps_at(280), 280, true},
    MeasureCase{"ragged but steady", taps_at(100, {25, -25}), 100, true},
    MeasureCase{"too ragged", taps_at(100, {40, -40}), 100, false},
    MeasureCase{"rounded to the nearest", taps_at(40.6), 41, true},
    // Two wild taps on each side are dropped; the twelve others agree.
    MeasureCase{"four outliers", with(taps_at(40), {440, 450, 240, 250}), 40, true},
    // A fifth one stays among the twelve and spoils the series.
    MeasureCase{"five outliers", with(taps_at(40), {440, 450, 240, 250, 260}), 57, false},
    MeasureCase{"four taps", taps_at(40, {0}, 4), 0, false},
    // Five taps keep the middle one alone.
    MeasureCase{"five taps", std::vector<double>{10, 20, 70, 580, 590}, 10, true}));

// Sweeps the whole beat in steps of 7 ms, including lags between 400 and 450. A lag of 406, for
// example, may come out neither as 406 nor as its early equivalent, -194.
TEST(Calibration, NoLagBeyondTheLimitsCanResult) {
    for (int lag = 0; lag < 600; lag += 7) {
        const kav::TapMeasure m = measure_taps(taps_at(lag, {3, -3}));
        EXPECT_GE(m.offset_ms, -150) << lag;
        EXPECT_LE(m.offset_ms, 400) << lag;
    }
}

// Positive values carry an explicit plus sign, while zero has no sign at all.
TEST(Calibration, SignedMilliseconds) {
    EXPECT_EQ(kav::signed_ms(35), "+35 ms");
    EXPECT_EQ(kav::signed_ms(0), "0 ms");
    EXPECT_EQ(kav::signed_ms(-12), "-12 ms");
}

TEST(CalibrationScreen, TheFirstFourTapsWarmUpAndTheTwentiethMeasures) {
    CalibrationScreen screen(12, false, kAtlas);
    EXPECT_TRUE(screen.wants_audio());
    for (double t : {310.0, 95.0, 450.0, 1.0}) screen.tap(t);  // far from the rest: not measured
    // Each time reduces to 70, since 1270 is two beats and 70 ms. These fifteen and the four
    // warm-up taps make nineteen, one short of a measurement.
    for (int beat = 0; beat < 15; ++beat) screen.tap(beat * 600.0 + 1270.0);
    EXPECT_FALSE(screen.measured);
    EXPECT_EQ(screen.taps.size(), 19u);
    // Warm-up taps are stored too, so index 4 holds the first tap that counts.
    EXPECT_DOUBLE_EQ(screen.taps[4], 70);  // a position within the beat
    // 99000 is 165 whole beats, so a long pause before the last tap does not change its position
    // of 70.
    screen.tap(99000 + 70);
    ASSERT_TRUE(screen.measured);
    EXPECT_TRUE(screen.steady);
    EXPECT_EQ(screen.measured_offset_ms, 70);
    EXPECT_FALSE(screen.wants_audio());
    EXPECT_EQ(screen.offset_ms, 12);  // not saved yet
    screen.tap(170);                  // taps after the measurement are ignored
    EXPECT_EQ(screen.taps.size(), 20u);
}

// Such times must be dropped before they are stored, because fmod of NaN or infinity is NaN and
// would spoil the series.
TEST(CalibrationScreen, NegativeAndEndlessPositionsAreIgnored) {
    CalibrationScreen screen(0, false, kAtlas);
    screen.tap(-1);
    screen.tap(std::nan(""));
    screen.tap(INFINITY);
    EXPECT_TRUE(screen.taps.empty());
}

// Returns a screen that has taken four warm-up and sixteen measured taps, with 25 as the offset it
// was opened with. Callers use that 25 to tell a saved result from an untouched one.
CalibrationScreen measured(double lag, const std::vector<double>& deviations) {
    CalibrationScreen screen(25, true, kAtlas);
    const std::vector<double> taps = taps_at(lag, deviations, 20);
    // taps_at returns positions within the beat, so each one is moved to a beat of its own. Even
    // lag -20 starts with a valid time, 580, instead of a negative one that tap() would ignore.
    for (size_t i = 0; i < taps.size(); ++i) screen.tap(static_cast<double>(i) * 600 + taps[i]);
    return screen;
}

TEST(CalibrationScreen, SaveTakesASteadyMeasurement) {
    CalibrationScreen screen = measured(-20, {0});
    ASSERT_TRUE(screen.measured && screen.steady);
    screen.click(470, 430);
    EXPECT_EQ(screen.result, CalibrationScreen::kAccepted);
    EXPECT_EQ(screen.offset_ms, -20);
}

// Deviations of 80 ms make the series unsteady, which blocks Save but not Repeat. Repeat drops the
// taps and the measurement, asks for audio again and keeps the earlier offset of 25.
TEST(CalibrationScreen, AnUnevenSeriesCanOnlyBeRepeated) {
    CalibrationScreen screen = measured(100, {80, -80});
    ASSERT_TRUE(screen.measured);
    ASSERT_FALSE(screen.steady);
    screen.click(470, 430);  // Save is disabled
    EXPECT_EQ(screen.result, CalibrationScreen::kRunning);
    screen.click(245, 412);  // Repeat
    EXPECT_FALSE(screen.measured);
    EXPECT_TRUE(screen.taps.empty());
    EXPECT_TRUE(screen.wants_audio());
    EXPECT_EQ(screen.offset_ms, 25);
}

TEST(CalibrationScreen, BeforeTheMeasurementOnlySetToZeroActs) {
    CalibrationScreen screen(25, false, kAtlas);
    for (int i = 0; i < 6; ++i) screen.tap(i * 600.0 + 50);
    screen.click(470, 430);  // Save
    screen.click(300, 430);  // where Repeat appears later
    EXPECT_EQ(screen.result, CalibrationScreen::kRunning);
    EXPECT_EQ(screen.taps.size(), 6u);
    // Close to the right and bottom edges of the button, so this also pins down its extent. It
    // accepts an offset of 0 at once, without a finished measurement.
    screen.click(181.9f, 447.9f);  // Set to 0
    EXPECT_EQ(screen.result, CalibrationScreen::kAccepted);
    EXPECT_EQ(screen.offset_ms, 0);
    EXPECT_FALSE(screen.wants_audio());
}

// A quad using another texture would need a batch with a different texture id, so checking the
// batches covers everything drawn.
TEST(CalibrationScreen, DrawsFromTheAtlasAlone) {
    CalibrationScreen screen = measured(30, {0});
    kav::DrawList list;
    screen.draw(list);
    ASSERT_FALSE(list.batches.empty());
    for (const kav::Batch& batch : list.batches) EXPECT_EQ(batch.texture, kAtlas.id);
}

// The vertices drawn in the warning colour inside the title row, right of the title.
std::vector<kav::Vertex> warnings_in_title_row(const CalibrationScreen& screen) {
    kav::DrawList list;
    screen.draw(list);
    std::vector<kav::Vertex> found;
    for (const kav::Vertex& v : list.vertices) {
        const bool warning = v.r == kav::ui::kWarning.r && v.g == kav::ui::kWarning.g && v.b == kav::ui::kWarning.b;
        // The left limit of 200 keeps the title itself out, so the count covers only the status
        // text beside it.
        if (warning && v.y >= 24 && v.y <= 50 && v.x >= 200 && v.x <= 608) found.push_back(v);
    }
    return found;
}

TEST(CalibrationScreen, WithoutSoundTheStatusLineSaysSoAndTapsAreNotMeasured) {
    for (const bool spanish : {false, true}) {
        CalibrationScreen screen(25, spanish, kAtlas);
        EXPECT_TRUE(warnings_in_title_row(screen).empty()) << "a warning while the click track sounds";
        screen.sound = false;
        // One glyph quad per letter: the English and the Spanish line are each over 20 letters long.
        EXPECT_GT(warnings_in_title_row(screen).size(), 20u * 6) << (spanish ? "Spanish" : "English");
        // Twenty-five taps would be more than enough for a measurement with sound on, so an empty
        // list shows that each one was refused.
        for (int i = 0; i < 25; ++i) screen.tap(i * 600.0 + 50);
        EXPECT_TRUE(screen.taps.empty());
        EXPECT_FALSE(screen.measured);
        screen.sound = true;
        // Turning the sound back on is enough to resume: the next tap is stored, without a repeat
        // or a new screen.
        screen.tap(650);
        EXPECT_EQ(screen.taps.size(), 1u);
        EXPECT_TRUE(warnings_in_title_row(screen).empty());
    }
}

std::vector<int16_t> samples_of(const std::vector<uint8_t>& wave) {
    std::vector<int16_t> samples;
    // Samples start after the 44 header bytes, low byte first. The test on i + 1 leaves out a
    // trailing odd byte instead of reading past the end.
    for (size_t i = 44; i + 1 < wave.size(); i += 2) {
        samples.push_back(static_cast<int16_t>(wave[i] | wave[i + 1] << 8));
    }
    return samples;
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to unsigned before the shift, because a byte promotes to int and a
    // value of 128 or more shifted by 24 would not fit. The caller must make sure that four bytes
    // exist at the position.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(ClickTrack, IsAWaveFileOfFortyClicks) {
    const std::vector<uint8_t> wave = kav::make_click_track();
    // Forty beats of 26460 samples (600 ms at 44100 Hz), two bytes each, make 2116800 bytes of
    // data, and the header adds 44. The size in the RIFF header leaves out its own first 8 bytes,
    // hence 2116836 below.
    ASSERT_EQ(wave.size(), 2116844u);
    EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
    EXPECT_EQ(le32(wave, 4), 2116836u);
    EXPECT_EQ(std::string(wave.begin() + 8, wave.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(wave, 16), 16u);
    EXPECT_EQ(le32(wave, 20), 1u | 1u << 16);  // PCM, one channel
    EXPECT_EQ(le32(wave, 24), 44100u);
    EXPECT_EQ(le32(wave, 28), 88200u);
    EXPECT_EQ(le32(wave, 32), 2u | 16u << 16);
    EXPECT_EQ(std::string(wave.begin() + 36, wave.begin() + 40), "data");
    EXPECT_EQ(le32(wave, 40), 2116800u);

    const std::vector<int16_t> s = samples_of(wave);
    ASSERT_EQ(s.size(), 1058400u);
    EXPECT_EQ(s[0], 0);
    // The last sample of a click, which lasts 3969 samples or 90 ms. The decaying sine is about
    // -32.8 here, so -32 shows that values are cut toward zero, not rounded.
    EXPECT_EQ(s[3968], -32);
    EXPECT_EQ(s[7], static_cast<int16_t>(std::sin(2 * M_PI * 1500 * 7 / 44100.0) * std::exp(-7 / 44100.0 / 0.018) * 0.7 * 32767));
    int peak = 0;
    for (int n = 0; n < 26460; ++n) {
        // Each later beat must equal the first one exactly, so the remaining checks need to look
        // at the first beat only.
        for (int beat = 1; beat < 40; ++beat) {
            ASSERT_EQ(s[static_cast<size_t>(beat * 26460 + n)], s[static_cast<size_t>(n)]) << beat << " " << n;
        }
        if (n >= 3969) {
            ASSERT_EQ(s[static_cast<size_t>(n)], 0) << n;
        }
        peak = std::max(peak, std::abs(static_cast<int>(s[static_cast<size_t>(n)])));
    }
    EXPECT_GT(peak, 0.6 * 32767);
    EXPECT_LT(peak, 0.7 * 32767);
}

TEST(ClickTrack, SoxHearsTwentyFourSecondsOfClicksAt1500Hertz) {
    const std::vector<uint8_t> wave = kav::make_click_track();
    // A name of this process's own: two builds may test at once.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("solvane-click-track-" + std::to_string(::getpid()) + ".wav");
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // tools below read a complete file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
    EXPECT_EQ(kav::test::run_command("soxi -D '" + file.string() + "'"), "24.000000\n");
    EXPECT_EQ(kav::test::run_command("soxi -r '" + file.string() + "'"), "44100\n");
    EXPECT_EQ(kav::test::run_command("soxi -c '" + file.string() + "'"), "1\n");
    // The first click alone: its rough frequency, as sox estimates it.
    const std::string stat = kav::test::run_command("sox '" + file.string() + "' -n trim 0 0.09 stat 2>&1");
    const size_t at = stat.find("Rough   frequency:");
    ASSERT_NE(at, std::string::npos) << stat;
    // The label is 18 characters long, and stod skips the blanks before the number. The estimate
    // is rough, so 60 Hz either way is accepted.
    EXPECT_NEAR(std::stod(stat.substr(at + 18)), 1500, 60);
    std::filesystem::remove(file);
}

}  // namespace
