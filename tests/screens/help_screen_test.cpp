#include "screens/help_screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using kav::HelpScreen;

constexpr uint32_t kPictureTexture = 40;
constexpr uint32_t kHudTexture = 50;
constexpr uint32_t kFontTexture = 61;

// Makes a visible key at full colour and opacity, so any darkening seen in the drawn vertices
// comes from the screen's brightness.
kav::BgaKey key(float tick, float x) {
    kav::BgaKey k;
    k.tick = tick;
    k.x = x;
    k.scale = 1;
    k.red = k.green = k.blue = k.alpha = 1;
    k.visible = true;
    return k;
}

// One 16x16 picture that moves one pixel to the right per tick, so its x tells the tick drawn.
std::shared_ptr<const kav::Bga> moving_picture() {
    kav::Bga bga;
    bga.source = "help";
    // Two keys 2000 ticks apart and 2000 pixels apart give one pixel per tick. The layer's file
    // pic.ptx in the source help is looked up as help/pic, the name the tests register or find
    // missing.
    bga.layers = {{0, "pic.ptx", {key(0, 0), key(2000, 2000)}}};
    return std::make_shared<const kav::Bga>(std::move(bga));
}

// A credit display whose quad i stands at (i, 1000 + i), so a quad's y tells which one was drawn.
kav::CreditHud test_hud() {
    kav::CreditHud hud;
    for (int i = 0; i < 115; ++i) {
        hud.quads.push_back(
            {kav::Texture{kHudTexture, 256, 256}, static_cast<float>(i), 1000.0f + i, 10, 20, 0, 0, 10, 20});
    }
    hud.digits = kav::Texture{60, 256, 256};
    hud.font = kav::Texture{kFontTexture, 256, 256};
    return hud;
}

struct Drawn {
    uint32_t texture;
    float x, y;
    float red;
};

// The screen keeps reading the box it was given, so a test may add coins after construction. For
// the same reason a Help must not be copied: the copy's screen would still look at the first one's
// box.
struct Help {
    kav::CoinBox box;
    kav::Assets assets;
    // Optional because it can only be built once the texture is registered. Being declared last,
    // it is also destroyed before the box and the assets.
    std::optional<HelpScreen> screen;

    explicit Help(int32_t players, int32_t coins_per_credit = 5) {
        box.coins_per_credit = coins_per_credit;
        // Must come before the screen is built, because the constructor is what notes missing
        // pictures.
        assets.set_texture("help/pic", kav::Texture{kPictureTexture, 16, 16});
        screen.emplace(moving_picture(), assets, box, players);
        screen->hud = test_hud();
    }

    // The work of a frame happens in the first of its four steps. Tests that call step()
    // themselves therefore have to mind where they are within the group of four.
    void frame() {
        for (int i = 0; i < 4; ++i) screen->step();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Frames until the screen reaches the state; -1 when it does not within the limit.
    int frames_until(int state, int limit = 3000) {
        for (int n = 0; n < limit; ++n) {
            // Tested before running a frame, so a state that is already reached gives 0.
            if (screen->state == state) return n;
            frame();
        }
        return -1;
    }
    // Empties the queue, so a second call reports only newer sounds. Each entry packs sound and
    // voice into one number: sound 8 on voice 1 is 801.
    std::vector<int32_t> sounds() {
        std::vector<int32_t> out;
        while (auto call = screen->sounds.next()) out.push_back(call->sound * 100 + call->voice);
        return out;
    }
    std::vector<Drawn> drawn() const {
        kav::DrawList list;
        screen->draw(list);
        std::vector<Drawn> out;
        for (const kav::Batch& b : list.batches) {
            // Six vertices make one quad; its first vertex supplies the corner and the colour.
            for (int64_t i = b.first; i < b.first + b.count; i += 6) {
                const kav::Vertex& v = list.vertices[static_cast<size_t>(i)];
                out.push_back({b.texture, v.x, v.y, v.r});
            }
        }
        return out;
    }
    std::vector<Drawn> drawn_with(uint32_t texture) const {
        std::vector<Drawn> out;
        for (const Drawn& d : drawn()) {
            if (d.texture == texture) out.push_back(d);
        }
        return out;
    }
};

TEST(HelpScreen, StartsShowingAtFullBrightness) {
    Help h(1);
    EXPECT_EQ(h.screen->state, HelpScreen::kShowing);
    EXPECT_EQ(h.screen->brightness, 1.0f);
    EXPECT_EQ(h.screen->tick, 0);
    EXPECT_EQ(h.screen->frames, 0);
    EXPECT_TRUE(h.screen->missing.empty());
}

TEST(HelpScreen, RecordsTheAnimationsMissingPictures) {
    kav::CoinBox box;
    kav::Assets assets;
    const HelpScreen screen(moving_picture(), assets, box, 1);
    EXPECT_EQ(screen.missing, std::vector<std::string>{"help/pic"});
}

// The number of frames is the number of steps divided by four, rounded up: 5 steps give 2 frames
// and 400 give 100.
TEST(HelpScreen, EveryFourthStepRunsAFrameBeginningWithTheFirst) {
    const struct {
        int steps;
        int32_t tick;
    } cases[] = {{0, 0}, {1, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {400, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps << " steps");
        Help h(1);
        for (int i = 0; i < c.steps; ++i) h.screen->step();
        EXPECT_EQ(h.screen->steps, c.steps);
        EXPECT_EQ(h.screen->tick, c.tick);
        EXPECT_EQ(h.screen->frames, c.tick);
    }
}

TEST(HelpScreen, WithoutAPressItShows1319FramesThenFadesSilently) {
    Help h(3);
    // Frame 1320 is the first to fade and already takes off its 0.02, so brightness goes from 1 to
    // 0.98 within it. Only a press makes a sound, so a timeout stays silent.
    h.frames(1319);
    EXPECT_EQ(h.screen->state, HelpScreen::kShowing);
    EXPECT_EQ(h.screen->brightness, 1.0f);
    h.frame();
    EXPECT_EQ(h.screen->state, HelpScreen::kFading);
    EXPECT_FLOAT_EQ(h.screen->brightness, 0.98f);
    EXPECT_TRUE(h.sounds().empty());
}

TEST(HelpScreen, TheFadeLosesAFiftiethPerFrameAndFinishesAtZero) {
    Help h(1);
    // The press is taken by the next frame, which counts as the first of the fade; that is why the
    // loop starts at 2.
    h.screen->press_center(0);
    h.frame();
    ASSERT_EQ(h.screen->state, HelpScreen::kFading);
    for (int n = 2; n <= 50; ++n) {
        h.frame();
        ASSERT_NEAR(h.screen->brightness, 1.0f - 0.02f * static_cast<float>(n), 1e-5f) << "frame " << n;
        ASSERT_EQ(h.screen->state, h.screen->brightness <= 0 ? HelpScreen::kFinished : HelpScreen::kFading);
    }
    // Fifty subtractions of 0.02 leave a float a hair above zero, so one more frame ends it.
    EXPECT_GT(h.screen->brightness, 0.0f);
    h.frame();
    EXPECT_EQ(h.screen->state, HelpScreen::kFinished);
    EXPECT_LE(h.screen->brightness, 0.0f);
    h.frames(10);
    EXPECT_EQ(h.screen->state, HelpScreen::kFinished);
}

TEST(HelpScreen, TheLongestHelpEndsAfterItsShowAndItsFade) {
    Help h(1);
    EXPECT_EQ(h.frames_until(HelpScreen::kFading), 1320);
    // Counting goes on from the first fading frame. The whole fade takes 51 frames because of the
    // float remainder, and 50 of them are left.
    EXPECT_EQ(h.frames_until(HelpScreen::kFinished), 50);  // the fade began in the frame above
}

// players is a bit mask of who is in, while player is the index passed to press_center, so player
// index 1 belongs to bit 2.
struct PressCase {
    const char* name;
    int32_t players;
    int player;
    bool ends;
};

TEST(HelpScreen, OnlyACenterPressOfAPlayerWhoIsInEndsIt) {
    const PressCase cases[] = {
        {"player 1 alone, presses", 1, 0, true},
        {"player 1 alone, player 2 presses", 1, 1, false},
        {"player 2 alone, presses", 2, 1, true},
        {"player 2 alone, player 1 presses", 2, 0, false},
        {"both in, player 1 presses", 3, 0, true},
        {"both in, player 2 presses", 3, 1, true},
        {"no such player", 3, 2, false},
        {"negative player", 3, -1, false},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        Help h(c.players);
        h.frames(100);
        // Player indexes of 2 and -1 are among the cases, so the call has to refuse anything
        // outside the two players.
        h.screen->press_center(c.player);
        h.frame();
        EXPECT_EQ(h.screen->state, c.ends ? HelpScreen::kFading : HelpScreen::kShowing);
        EXPECT_EQ(h.sounds(), c.ends ? std::vector<int32_t>{8 * 100 + 1} : std::vector<int32_t>{});
        EXPECT_FALSE(h.screen->pressed[0]);
        EXPECT_FALSE(h.screen->pressed[1]);
        // An ignored press is dropped, not kept for a later frame.
        h.frame();
        EXPECT_EQ(h.screen->state, c.ends ? HelpScreen::kFading : HelpScreen::kShowing);
    }
}

TEST(HelpScreen, PressesDuringTheFadeChangeNothing) {
    Help h(3);
    h.screen->press_center(0);
    h.frame();
    ASSERT_EQ(h.sounds().size(), 1u);
    for (int n = 2; n <= 10; ++n) {
        // Repeated presses must neither restart the fade nor speed it up, so brightness has to
        // stay on the same line of 0.02 per frame.
        h.screen->press_center(0);
        h.screen->press_center(1);
        h.frame();
        EXPECT_NEAR(h.screen->brightness, 1.0f - 0.02f * static_cast<float>(n), 1e-5f);
    }
    EXPECT_TRUE(h.sounds().empty());
}

TEST(HelpScreen, APressAfterTheFirstFrameLeavesThatPictureAtFullBrightness) {
    Help h(1);
    h.screen->step();
    // Pressed after the first step of a group, so three more steps pass without a frame. Only the
    // fifth step handles the press, and until then the picture stays fully bright.
    h.screen->press_center(0);
    h.screen->step();
    h.screen->step();
    h.screen->step();
    EXPECT_EQ(h.screen->state, HelpScreen::kShowing);
    ASSERT_EQ(h.drawn_with(kPictureTexture).size(), 1u);
    EXPECT_EQ(h.drawn_with(kPictureTexture)[0].red, 1.0f);
    h.screen->step();
    EXPECT_EQ(h.screen->state, HelpScreen::kFading);
    EXPECT_FLOAT_EQ(h.drawn_with(kPictureTexture)[0].red, 0.98f);
}

TEST(HelpScreen, APressBeforeTheFirstFrameIsTakenByIt) {
    Help h(2);
    h.screen->press_center(1);
    h.screen->step();
    EXPECT_EQ(h.screen->state, HelpScreen::kFading);
    EXPECT_FLOAT_EQ(h.screen->brightness, 0.98f);
    EXPECT_EQ(h.sounds(), std::vector<int32_t>{8 * 100 + 1});
}

TEST(HelpScreen, DrawsTheAnimationAtItsTickAndBrightness) {
    const struct {
        const char* name;
        bool press;
        int frames;
        float x;
        float red;
    } cases[] = {
        {"before the first frame", false, 0, 0, 1},
        {"after one frame", false, 1, 1, 1},
        {"late in the show", false, 1000, 1000, 1},
        {"ten frames into the fade", true, 10, 10, 0.8f},
        {"finished: black, never negative", true, 60, 60, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Help h(1);
        if (c.press) h.screen->press_center(0);
        h.frames(c.frames);
        const std::vector<Drawn> pictures = h.drawn_with(kPictureTexture);
        ASSERT_EQ(pictures.size(), 1u);
        // The tick keeps running during the fade and after it: at frame 60 the screen has been
        // finished for some frames, yet x is 60. Red is held at 0 there, although brightness
        // itself may lie below zero.
        EXPECT_EQ(pictures[0].x, c.x);
        EXPECT_NEAR(pictures[0].red, c.red, 1e-5f);
    }
}

TEST(HelpScreen, TheCreditDisplayAppearsAtTick11) {
    Help h(1, 0);  // free play: "FREE PLAY" in the font
    for (int n = 0; n < 11; ++n) {
        EXPECT_TRUE(h.drawn_with(kFontTexture).empty()) << "after " << n << " frames";
        h.frame();
    }
    // Nine characters, the space included, each drawn twice.
    EXPECT_EQ(h.drawn_with(kFontTexture).size(), 2u * 9u);  // shadow and text
}

TEST(HelpScreen, TheCreditDisplayShowsTheCreditsOfAPricedBox) {
    Help h(1, 1);
    // Set after the screen was built; the display has to pick up the new count.
    h.box.coin_count = 2;
    h.frames(11);
    bool label = false;
    for (const Drawn& d : h.drawn_with(kHudTexture)) label = label || d.y == 428.0f;
    EXPECT_TRUE(label);
    EXPECT_FALSE(h.drawn_with(60).empty());  // the credit count's digit
}

// With one player in, the prompt moves 180 toward the other side, which gives x 213 for player 1
// and -147 for player 2. With both in there is no free side and no prompt.
TEST(HelpScreen, TheNoCoinPromptBlinksWithTheFramesTowardTheFreeSide) {
    const struct {
        int32_t players;
        std::optional<float> x;  // of quad 33, which stands at x 33 of its own
    } cases[] = {{1, 33.0f + 180.0f}, {2, 33.0f - 180.0f}, {3, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "players " << c.players);
        Help h(c.players);
        auto prompt = [&h]() -> std::optional<float> {
            for (const Drawn& d : h.drawn_with(kHudTexture)) {
                if (d.y == 1033.0f) return d.x;
            }
            return std::nullopt;
        };
        h.frames(15);
        EXPECT_EQ(prompt(), std::nullopt);  // the first quarter of each second hides it
        h.frame();
        EXPECT_EQ(prompt(), c.x);
    }
}

}  // namespace
