/*
 * Checks the frame pacing behind kav_frame_due, the clock that counts fixed steps of 1/240 second,
 * and the correction that moves this clock towards the music. The pacing deadline lives in the
 * global engine, so each FramePacing test starts by creating one, while the clock tests use a
 * FixedClock of their own. A clock is restarted at an origin before it advances, and its steps are
 * counted from there.
 */
#include "engine/engine.h"
#include "engine/fixed_clock.h"
#include "include/kav.h"

#include <gtest/gtest.h>

namespace {

constexpr double kPeriod = 1000.0 / 60.0;

class FramePacing : public testing::Test {
protected:
    void SetUp() override { kav::create_engine(); }
};

TEST_F(FramePacing, FirstFrameIsDueAndALateStartSetsTheNextDeadlineOnePeriodAhead) {
    EXPECT_EQ(kav_frame_due(1000.0), 1);
    EXPECT_DOUBLE_EQ(kav::engine->next_frame_ms, 1000.0 + kPeriod);
}

// A first frame well after the start sets the next deadline one period ahead: at 500 here.
void first_frame_before(double deadline) { ASSERT_EQ(kav_frame_due(deadline - kPeriod), 1); }

TEST_F(FramePacing, AFrameMayComeUpToTwoMillisecondsEarly) {
    first_frame_before(500.0);
    // A refused frame leaves the deadline alone. An accepted one moves it on from the old
    // deadline, not from the time of the call, so early frames do not shorten the rhythm.
    EXPECT_EQ(kav_frame_due(497.999), 0);
    EXPECT_DOUBLE_EQ(kav::engine->next_frame_ms, 500.0);
    EXPECT_EQ(kav_frame_due(498.0), 1);
    EXPECT_DOUBLE_EQ(kav::engine->next_frame_ms, 500.0 + kPeriod);
}

TEST_F(FramePacing, OnTimeFramesAdvanceByOnePeriodAndLateOnesAreDropped) {
    first_frame_before(500.0);
    EXPECT_EQ(kav_frame_due(500.0 + 2 * kPeriod), 1);  // late, but not more than a whole period
    EXPECT_DOUBLE_EQ(kav::engine->next_frame_ms, 500.0 + kPeriod);
    EXPECT_EQ(kav_frame_due(500.0 + 3 * kPeriod), 1);  // exactly two periods behind the deadline
    EXPECT_DOUBLE_EQ(kav::engine->next_frame_ms, 500.0 + 2 * kPeriod);
    // The deadline was 500 plus two periods. Here the next one is counted from the call itself,
    // five periods plus one, so the missed frames are not made up.
    EXPECT_EQ(kav_frame_due(500.0 + 5 * kPeriod), 1);  // more than two periods behind: skip ahead
    EXPECT_DOUBLE_EQ(kav::engine->next_frame_ms, 500.0 + 6 * kPeriod);
}

TEST(FramePacingWithoutEngine, NothingIsDueAndFramesDoNothing) {
    delete kav::engine;
    // The pointer is cleared because the calls below test it; later tests that need an engine
    // create one.
    kav::engine = nullptr;
    EXPECT_EQ(kav_frame_due(0.0), 0);
    kav_frame(640, 480, 0.0, -1.0);
}

struct AdvanceCase {
    double now_ms;
    int64_t max_steps;
    int64_t expected_steps;
    double expected_origin;
};

class ClockAdvance : public testing::TestWithParam<AdvanceCase> {};

TEST_P(ClockAdvance, RunsTheDueStepsUpToTheCap) {
    kav::FixedClock clock;
    clock.restart(1000.0);
    const AdvanceCase& c = GetParam();
    EXPECT_EQ(clock.advance(c.now_ms, c.max_steps), c.expected_steps);
    EXPECT_DOUBLE_EQ(clock.origin_ms, c.expected_origin);
    EXPECT_EQ(clock.steps, c.expected_steps);
    EXPECT_GE(clock.alpha, 0.0);
    EXPECT_LE(clock.alpha, 1.0);
}

// 100 ms hold 100 * 240 / 1000 = 24 steps. After a full second 240 are due; a cap of 60 drops 180
// of them, and the origin moves on by their 750 ms so that they never run later. The added 1e-6
// keeps rounding from landing just below one whole step.
INSTANTIATE_TEST_SUITE_P(Engine, ClockAdvance, testing::Values(
    AdvanceCase{1000.0, 60, 0, 1000.0},
    AdvanceCase{1004.0, 60, 0, 1000.0},              // not yet one step (4.1666 ms)
    AdvanceCase{1000.0 + 1000.0 / 240 + 1e-6, 60, 1, 1000.0},
    AdvanceCase{1100.0, 60, 24, 1000.0},
    AdvanceCase{2000.0, 60, 60, 1750.0},             // a stall of one second drops 750 ms
    AdvanceCase{2000.0, 864000, 240, 1000.0},
    AdvanceCase{900.0, 60, 0, 1000.0}));             // time before the origin runs nothing

TEST(Clock, AlphaIsTheElapsedFractionOfTheNextStep) {
    kav::FixedClock clock;
    clock.restart(0.0);
    clock.advance(1000.0 / 240 * 2.5, 60);
    EXPECT_EQ(clock.steps, 2);
    EXPECT_NEAR(clock.alpha, 0.5, 1e-9);
    // No new step is due, yet alpha still moves on.
    EXPECT_EQ(clock.advance(1000.0 / 240 * 2.75, 60), 0);
    EXPECT_NEAR(clock.alpha, 0.75, 1e-9);
}

TEST(Clock, StepsAreNotRunTwice) {
    kav::FixedClock clock;
    clock.restart(0.0);
    int64_t total = 0;
    for (double t = 0; t <= 1000.0; t += 7.0) total += clock.advance(t, 60);
    EXPECT_EQ(total, clock.steps);
    // The last call comes at 994 ms, where 238.56 steps have passed, so 238 have run. Rounding
    // each 7 ms call down by itself would lose the 0.68 step left over every time.
    EXPECT_EQ(total, static_cast<int64_t>(994.0 * 240 / 1000));
}

struct DriftCase {
    double drift;
    double origin_moves_by;
};

class MusicDrift : public testing::TestWithParam<DriftCase> {};

// A positive drift moves the origin back, which puts the clock further ahead. The threshold itself
// still counts as small: 120 moves it by 6, while 121 moves it by all 121.
TEST_P(MusicDrift, SnapsAboveTheThresholdElsePullsFivePercent) {
    kav::FixedClock clock;
    clock.restart(1000.0);
    kav::correct_drift(clock, GetParam().drift);
    EXPECT_NEAR(clock.origin_ms, 1000.0 - GetParam().origin_moves_by, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Engine, MusicDrift, testing::Values(
    DriftCase{121.0, 121.0}, DriftCase{-121.0, -121.0}, DriftCase{100.0, 5.0},
    DriftCase{-100.0, -5.0}, DriftCase{120.0, 6.0}, DriftCase{0.0, 0.0}));

TEST(Frame, RendersEvenWithNoActiveScreen) {
    kav::Engine& e = kav::create_engine();
    // Leftovers from an earlier frame: the list is empty afterwards only if the frame clears it.
    e.draw_list.vertices.resize(6);
    e.draw_list.batches.resize(1);
    kav_frame(640, 480, 0.0, -1.0);
    EXPECT_TRUE(e.draw_list.vertices.empty());
    EXPECT_TRUE(e.draw_list.batches.empty());
}

}  // namespace
