/*
 * Drives the attract loop frame by frame and checks its round of logo, intro, title and demo, and
 * how coins and center presses break out of it. The tests reach into a fixture that owns the coin
 * box and settings: they change the coin count between frames, and the loop reads it and takes its
 * charge from the same box. Presses are queued by a call and take effect on the next frame.
 * Results are read from the loop's public state, from its event queue, which empties as it is
 * read, and in one test from a draw list.
 */
#include "screens/attract_loop.h"

#include <gtest/gtest.h>

namespace {

using kav::AttractLoop;

// The loop works on this very box, so the box has to outlive it; as the last member the loop is
// destroyed first.
struct Attract {
    kav::CoinBox box;
    kav::MachineSettings settings;
    kav::Assets assets;
    std::optional<AttractLoop> loop;

    explicit Attract(int coins_per_credit, bool sound = true) {
        box.coins_per_credit = coins_per_credit;
        settings.demo_sound = sound ? 1 : 0;
        loop.emplace(std::make_shared<const kav::Bga>(), std::make_shared<const kav::Bga>(), assets, box, settings);
    }

    // A frame is four steps of the loop, and the counts in these tests are frames.
    void frame() {
        for (int i = 0; i < 4; ++i) loop->step();
    }
    // Frames until the loop reaches the state; -1 when it does not within the limit.
    int frames_until(int state, int limit = 5000) {
        // The state is tested before the first frame runs, so a state already reached gives 0.
        for (int n = 0; n < limit; ++n) {
            if (loop->state == state) return n;
            frame();
        }
        return -1;
    }
    // Takes the events out, so each call returns only those since the call before.
    std::vector<int32_t> events() {
        std::vector<int32_t> out;
        while (auto e = loop->take_event()) out.push_back(*e);
        return out;
    }
};

TEST(AttractLoop, APricedBoxWithoutCoinsCyclesLogoIntroTitleAndDemo) {
    Attract a(5);
    EXPECT_EQ(a.frames_until(AttractLoop::kIntro), 425);
    EXPECT_EQ(a.events(), (std::vector<int32_t>{AttractLoop::kIntroMusic}));
    EXPECT_EQ(a.frames_until(AttractLoop::kTitle), 608);
    EXPECT_EQ(a.events(), (std::vector<int32_t>{AttractLoop::kIntroOver}));
    // The title starts 112 ticks after its base, here 960. After 488 frames it is at 112 + 488 =
    // 600, and 25 more lead to the demo at 625, the offset checked for the second title.
    EXPECT_EQ(a.loop->title_tick, 960 + 112);
    EXPECT_EQ(a.frames_until(AttractLoop::kDemo), 488 + 25);
    EXPECT_EQ(a.events(), (std::vector<int32_t>{AttractLoop::kStartDemo}));
    EXPECT_EQ(a.loop->demo_index, 0);
    // The change to the logo needs no frame; the call itself makes it.
    a.loop->demo_finished();
    EXPECT_EQ(a.loop->state, AttractLoop::kLogo);
    EXPECT_EQ(a.frames_until(AttractLoop::kDemo), 425 + 608 + 513);
    EXPECT_EQ(a.loop->demo_index, 1);
    EXPECT_EQ(a.loop->title_tick - a.loop->title_base, 600 + 25);
    EXPECT_EQ(a.loop->title_base, 0);  // the second title shows the other variant
}

TEST(AttractLoop, TheLogoFadesOverItsLastFrames) {
    Attract a(5);
    for (int i = 0; i < 364; ++i) a.frame();
    EXPECT_EQ(a.loop->logo_brightness, 1.0f);
    a.frame();
    EXPECT_FLOAT_EQ(a.loop->logo_brightness, 0.98f);
    // At 0.02 a frame, 49 more frames bring 0.98 down to 0 and the fiftieth would go below, so
    // this also shows that the brightness stops at 0.
    for (int i = 0; i < 50; ++i) a.frame();
    EXPECT_EQ(a.loop->logo_brightness, 0.0f);
}

TEST(AttractLoop, WithoutDemoSoundNoMusicEvents) {
    Attract a(5, false);
    EXPECT_EQ(a.frames_until(AttractLoop::kDemo), 425 + 608 + 513);
    EXPECT_EQ(a.events(), (std::vector<int32_t>{AttractLoop::kStartDemo}));
}

// A price of 0 counts as credit without any coin, so the logo is left on the first frame.
TEST(AttractLoop, FreePlayGoesToTheTitleAtOnceAndNeverToADemo) {
    Attract a(0);
    a.frame();
    EXPECT_EQ(a.loop->state, AttractLoop::kTitle);
    EXPECT_EQ(a.frames_until(AttractLoop::kDemo, 3000), -1);
    a.loop->press_center(0);
    a.frame();
    EXPECT_TRUE(a.loop->started[0]);
    EXPECT_EQ(a.loop->sounds.next()->sound, 8);
    // A second press by the same player ends the wait for a partner.
    a.loop->press_center(0);
    a.frame();
    EXPECT_EQ(a.loop->state, AttractLoop::kStarted);
    EXPECT_EQ(a.events(), (std::vector<int32_t>{AttractLoop::kPlayersStarted}));
    EXPECT_EQ(a.loop->players_started(), 1);
}

TEST(AttractLoop, ACoinDuringTheIntroEndsItAndTheTitleNeverFades) {
    Attract a(5);
    ASSERT_EQ(a.frames_until(AttractLoop::kIntro), 425);
    for (int i = 0; i < 10; ++i) a.frame();
    // One coin of five buys nothing yet, but it is enough to end the intro and hold the title.
    a.box.coin_count = 1;
    a.frame();
    EXPECT_EQ(a.loop->state, AttractLoop::kTitle);
    EXPECT_EQ(a.frames_until(AttractLoop::kDemo, 3000), -1);
    EXPECT_FALSE(a.loop->fading);
}

TEST(AttractLoop, OneCreditAtOneCoinStartsAtOnce) {
    Attract a(1);
    a.box.coin_count = 1;
    a.frame();
    ASSERT_EQ(a.loop->state, AttractLoop::kTitle);
    a.loop->press_center(0);
    a.frame();
    // No credit is left for a second player, so there is no wait.
    EXPECT_EQ(a.loop->state, AttractLoop::kStarted);
    EXPECT_EQ(a.box.coin_count, 0);
    EXPECT_EQ(a.events(), (std::vector<int32_t>{AttractLoop::kPlayersStarted}));
}

TEST(AttractLoop, WithTwoCreditsTheSecondPlayerHas120FramesToJoin) {
    Attract a(1);
    a.box.coin_count = 2;
    a.frame();
    a.loop->press_center(0);
    a.frame();
    ASSERT_TRUE(a.loop->started[0]);
    // The frame that started player 0 was the first of the 120.
    EXPECT_EQ(a.frames_until(AttractLoop::kStarted), 119);
    EXPECT_EQ(a.loop->players_started(), 1);
    EXPECT_EQ(a.box.coin_count, 1);
}

TEST(AttractLoop, TheSecondPlayerJoinsAndPays) {
    Attract a(1);
    a.box.coin_count = 2;
    a.frame();
    a.loop->press_center(0);
    a.frame();
    for (int i = 0; i < 30; ++i) a.frame();
    a.loop->press_center(1);
    a.frame();
    EXPECT_EQ(a.loop->state, AttractLoop::kStarted);
    // One bit per player: 1 for the first plus 2 for the second.
    EXPECT_EQ(a.loop->players_started(), 3);
    EXPECT_EQ(a.box.coin_count, 0);
}

TEST(AttractLoop, EventModeChargesNothingButNeedsACreditsWorth) {
    Attract a(2);
    a.box.event_mode = true;
    a.box.coin_count = 1;
    a.frame();
    a.loop->press_center(0);
    a.frame();
    EXPECT_FALSE(a.loop->started[0]);
    a.box.coin_count = 2;
    // Pressed again because the earlier press was refused for want of a second coin.
    a.loop->press_center(0);
    a.frame();
    EXPECT_TRUE(a.loop->started[0]);
    EXPECT_EQ(a.box.coin_count, 2);
}

TEST(AttractLoop, CenterPressesBeforeTheTitleAreDropped) {
    Attract a(1);
    a.loop->press_center(0);
    a.frame();
    a.box.coin_count = 1;
    a.loop->press_center(0);
    a.frame();  // leaves the logo for the title
    ASSERT_EQ(a.loop->state, AttractLoop::kTitle);
    // Had either press been kept, this frame would start player 0, as the coin now covers the
    // price.
    a.frame();
    EXPECT_FALSE(a.loop->started[0]);
}

TEST(AttractLoop, TheIntroShowsItsSheetUnderScanLines) {
    Attract a(5);
    a.assets.set_texture("intro", kav::Texture{9, 2560, 2280});
    a.assets.set_texture("white", kav::Texture{8, 1, 1});
    // The fixture built its loop before these textures were set, so it is built again with them in
    // place.
    a.loop.emplace(std::make_shared<const kav::Bga>(), std::make_shared<const kav::Bga>(), a.assets, a.box, a.settings);
    ASSERT_EQ(a.frames_until(AttractLoop::kIntro), 425);
    // Each picture stays for two frames, so 34 frames lead to picture 17. The sheet has 2560 / 160
    // = 16 columns, which puts 17 at column 1, row 1; the extra 0.5 starts it half a texel inside
    // its cell.
    for (int i = 0; i < 2 * 17; ++i) a.frame();
    kav::DrawList list;
    a.loop->draw(list);
    ASSERT_EQ(list.batches.size(), 2u);
    EXPECT_EQ(list.batches[0].texture, 9u);
    EXPECT_EQ(list.batches[1].count, (240 + 160) * 6);
    // Picture 17: column 1, row 1 of the sheet.
    EXPECT_FLOAT_EQ(list.vertices[0].u, (160.5f) / 2560.0f);
    EXPECT_FLOAT_EQ(list.vertices[0].v, (120.5f) / 2280.0f);
    // Vertex 6 follows the picture's six and opens the second batch; 0.5 is the middle of the
    // one-texel white texture.
    EXPECT_EQ(list.vertices[6].u, 0.5f);
}

}  // namespace
