/*
 * Covers the coin counter behind the C interface and the credit display that draws it. The Coins
 * tests call the kav_coin functions and then look at the global engine's coin box, its text and
 * its sound queue, which is why the engine is created before each test. The CreditHud tests need
 * no engine: they fill a CoinBox by hand, draw into a DrawList and recognise each quad by its
 * texture and position.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "include/kav.h"
#include "screens/credit_hud.h"

namespace {

class Coins : public testing::Test {
protected:
    // The tests expect exact coin counts and an empty sound queue, so coins from an earlier test
    // must not carry over.
    void SetUp() override { kav::create_engine(); }
};

// Values are limited to 0 through 10, so 15 becomes 10 and -3 becomes 0. Zero is not an error but
// selects free play.
TEST_F(Coins, ConfiguringClampsTheCoinsPerCredit) {
    kav_coin_configure(15, 0);
    EXPECT_EQ(kav::engine->coins.coins_per_credit, 10);
    kav_coin_configure(-3, 0);
    EXPECT_EQ(kav::engine->coins.coins_per_credit, 0);
    EXPECT_STREQ(kav_coin_text(), "FREE PLAY");
}

TEST_F(Coins, TheCoinThatCompletesACreditSoundsDifferently) {
    kav_coin_configure(3, 0);
    const char* texts[] = {"0(1/3)", "0(2/3)", "1", "1(1/3)"};
    const int sounds[] = {0, 0, 21, 0};
    // At three coins per credit the text shows whole credits and then the remainder, so the fourth
    // coin reads 1(1/3). Reading the sound removes it from the queue, and -1 means that none is
    // left.
    for (int i = 0; i < 4; ++i) {
        kav_coin_insert();
        EXPECT_EQ(kav_next_sound(), sounds[i]) << i;  // voice 0, no loop
        EXPECT_STREQ(kav_coin_text(), texts[i]);
    }
    EXPECT_EQ(kav_next_sound(), -1);
}

TEST_F(Coins, FreePlayTakesNoCoins) {
    kav_coin_configure(0, 0);
    kav_coin_insert();
    EXPECT_EQ(kav_next_sound(), -1);
    EXPECT_EQ(kav::engine->coins.coin_count, 0);
    EXPECT_EQ(kav_coin_can_start(2), 1);
    EXPECT_EQ(kav_coin_consume(), 1);
}

TEST_F(Coins, EventModeSpendsNothing) {
    kav_coin_configure(2, 1);
    // Adds one credit, not one coin, so at a price of 2 the count rises to 2.
    kav_coin_add(1);
    EXPECT_EQ(kav::engine->coins.coin_count, 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(kav_coin_consume(), 1);
    EXPECT_EQ(kav::engine->coins.coin_count, 2);
}

TEST_F(Coins, StartingNeedsACreditPerPlayerAndConsumingTakesOne) {
    kav_coin_configure(2, 0);
    // Three coins at a price of 2 are one credit and one spare coin. Two players would need four
    // coins, and after one credit is spent, the refused second attempt must leave the spare coin
    // alone.
    for (int i = 0; i < 3; ++i) kav_coin_insert();
    EXPECT_EQ(kav_coin_can_start(1), 1);
    EXPECT_EQ(kav_coin_can_start(0), 1);
    EXPECT_EQ(kav_coin_can_start(2), 0);
    EXPECT_EQ(kav_coin_consume(), 1);
    EXPECT_EQ(kav::engine->coins.coin_count, 1);
    EXPECT_EQ(kav_coin_consume(), 0);
    EXPECT_EQ(kav::engine->coins.coin_count, 1);
    kav_coin_reset();
    EXPECT_EQ(kav::engine->coins.coin_count, 0);
}

TEST_F(Coins, OneCoinPerCreditShowsJustTheNumber) {
    kav_coin_configure(1, 0);
    for (int i = 0; i < 7; ++i) kav_coin_insert();
    EXPECT_STREQ(kav_coin_text(), "7");
}

// A HUD whose quad i stands at (i, 1000 + i) on texture 50, with digits on texture 60.
kav::CreditHud test_hud() {
    kav::CreditHud hud;
    for (int i = 0; i < 115; ++i) {
        hud.quads.push_back({kav::Texture{50, 256, 256}, static_cast<float>(i), 1000.0f + i, 10, 20, 0, 0, 10, 20});
    }
    hud.digits = kav::Texture{60, 256, 256};
    hud.font = kav::Texture{61, 256, 256};
    return hud;
}

struct Drawn {
    uint32_t texture;
    float x, y;
};

std::vector<Drawn> drawn(const kav::DrawList& list) {
    std::vector<Drawn> out;
    for (const kav::Batch& b : list.batches) {
        // A quad takes six vertices, so each step lands on the first vertex of the next quad,
        // which gives its corner. The quads come out in drawing order, which the tests compare.
        for (int64_t i = b.first; i < b.first + b.count; i += 6) {
            out.push_back({b.texture, list.vertices[static_cast<size_t>(i)].x, list.vertices[static_cast<size_t>(i)].y});
        }
    }
    return out;
}

TEST(CreditHud, AOneCharacterCreditLinePutsTheLabelAt269AndTheDigitAt359) {
    kav::CoinBox box;
    box.coins_per_credit = 1;
    box.coin_count = 3;
    kav::DrawList list;
    // The label ignores the place its quad has in the sheet and goes to a fixed position, while
    // the digit comes from the other texture.
    test_hud().credit_text(list, box);
    std::vector<Drawn> d = drawn(list);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].texture, 50u);
    EXPECT_EQ(d[0].x, 269.0f);
    EXPECT_EQ(d[0].y, 428.0f);
    EXPECT_EQ(d[1].texture, 60u);
    EXPECT_EQ(d[1].x, 359.0f);
    EXPECT_EQ(d[1].y, 430.0f);
}

TEST(CreditHud, WithBothPlayersInNoPromptIsDrawn) {
    kav::CoinBox box;
    box.coin_count = 5;  // one credit: a player who is not in would be asked to start
    auto sheet_quads = [&](bool player1_in, bool player2_in) {
        kav::DrawList list;
        test_hud().draw(list, box, kav::CreditHud::kSelect, player1_in, player2_in, false, 30, 0);
        std::vector<std::pair<float, float>> corners;
        for (const Drawn& d : drawn(list)) {
            // Leaves out the digit quads, so the lists below hold only sheet pieces in drawing
            // order.
            if (d.texture == 50) corners.emplace_back(d.x, d.y);
        }
        return corners;
    };
    using Corners = std::vector<std::pair<float, float>>;
    // Only the credit line's label (quad 32, its digit is on the digit texture).
    EXPECT_EQ(sheet_quads(true, true), (Corners{{269, 428}}));
    // With player 2 out, player 2's prompt (quad 27, 40 right and 90 down of its place) shows too.
    EXPECT_EQ(sheet_quads(true, false), (Corners{{269, 428}, {27 + 40, 1027 + 90}}));
}

TEST(CreditHud, TheNoCoinPromptMovesTowardTheFreeSide) {
    kav::CoinBox box;
    kav::DrawList list;
    // The box is empty and only player 1 is in, so the prompt moves 180 to the right, toward
    // player 2. Frame 20 is one at which the blinking prompt is visible.
    test_hud().draw(list, box, kav::CreditHud::kAttract, true, false, false, 20, 0);
    bool found = false;
    for (const Drawn& d : drawn(list)) {
        if (d.texture == 50 && d.y == 1033.0f) {
            found = true;
            EXPECT_EQ(d.x, 33.0f + 180.0f);
        }
    }
    EXPECT_TRUE(found);
}

TEST(CreditHud, PromptsBlinkWithTheFrame) {
    kav::CoinBox box;
    box.coins_per_credit = 1;
    box.coin_count = 1;
    auto alpha_at = [&](int frame) {
        kav::DrawList list;
        test_hud().draw(list, box, kav::CreditHud::kAttract, false, false, false, frame, 0);
        for (const kav::Batch& b : list.batches) {
            for (int64_t i = b.first; i < b.first + b.count; i += 6) {
                // Finds quad 28 by its shifted height. The -1 returned when it is absent cannot be
                // mistaken for an alpha value.
                if (list.vertices[static_cast<size_t>(i)].y == 1028.0f + 90.0f) return list.vertices[static_cast<size_t>(i)].a;
            }
        }
        return -1.0f;
    };
    // The samples fit a fall of 1/30 per frame: 2/3 less 15/30 is 1/6 at frame 15, and one step up
    // gives 1/5 at frame 16. Frames 40 and 100 lie 60 apart and both show it fully opaque.
    EXPECT_NEAR(alpha_at(0), 2.0f / 3.0f, 1e-6);
    EXPECT_NEAR(alpha_at(15), 1.0f / 6.0f, 1e-6);
    EXPECT_NEAR(alpha_at(16), 0.2f, 1e-6);
    EXPECT_EQ(alpha_at(40), 1.0f);
    EXPECT_EQ(alpha_at(100), 1.0f);
}

}  // namespace
