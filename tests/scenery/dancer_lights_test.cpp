// The stage lights' flashes: triggered, shrinking over ten dancer frames, dark.
#include <gtest/gtest.h>

#include "scenery/dancer_lights.h"

namespace {

using kav::DancerLights;

TEST(DancerLights, StartDark) {
    const DancerLights lights;
    for (int k = 0; k < DancerLights::kGroups; ++k) {
        EXPECT_FALSE(lights.groups[static_cast<size_t>(k)].active);
        EXPECT_EQ(lights.size(k), 0.0f);
    }
}

TEST(DancerLights, AFlashShrinksFromItsPeakToNothingInTenFrames) {
    DancerLights lights;
    // Group 3 is lit alone; group 2 is read beside it to show that the others stay dark.
    lights.trigger(3);
    EXPECT_EQ(lights.size(3), 3.0f);
    EXPECT_EQ(lights.size(2), 0.0f);
    std::vector<float> sizes;
    for (int i = 0; i < 10; ++i) {
        lights.tick();
        sizes.push_back(lights.size(3));
    }
    // After one tick 9 of the 10 frames remain, and 3.0 * 9 / 10 = 2.7. The sizes are compared
    // exactly.
    EXPECT_EQ(sizes, (std::vector<float>{2.7f, 2.4f, 2.1f, 1.8f, 1.5f, 1.2f, 0.9f, 0.6f, 0.3f, 0.0f}));
    EXPECT_FALSE(lights.groups[3].active);
    // A tick after the end must not take the size below zero.
    lights.tick();
    EXPECT_EQ(lights.size(3), 0.0f);
}

TEST(DancerLights, ATriggerDuringAFlashStartsItAgain) {
    DancerLights lights;
    lights.trigger(1);
    for (int i = 0; i < 4; ++i) lights.tick();
    // Six frames remain here; the trigger sets them back to ten and does not add ten.
    lights.trigger(1);
    EXPECT_EQ(lights.groups[1].remaining, 10);
    EXPECT_EQ(lights.size(1), 3.0f);
}

TEST(DancerLights, GroupNumbersAreClamped) {
    DancerLights lights;
    // The groups run from 0 to 6, so 9 lights the last and -1 the first; size() clamps the same
    // way.
    lights.trigger(9);
    EXPECT_TRUE(lights.groups[6].active);
    lights.trigger(-1);
    EXPECT_TRUE(lights.groups[0].active);
    EXPECT_EQ(lights.size(-5), 3.0f);
    EXPECT_EQ(lights.size(70), 3.0f);
}

TEST(DancerLights, AGroupOfNoDurationIsDark) {
    DancerLights lights;
    lights.groups[2].duration = 0;
    // Dark at once, before any tick has run.
    lights.trigger(2);
    EXPECT_EQ(lights.size(2), 0.0f);
    lights.tick();
    EXPECT_FALSE(lights.groups[2].active);
}

}  // namespace
