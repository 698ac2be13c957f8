/*
 * Google Test cases for the select screen, covering mode choice, song choice, catalogue scrolling,
 * pad codes, joining, timers and drawing. The Select harness owns the config, coin box, session
 * and counters, hands the screen pointers to them, and drives it with panel presses and whole
 * frames. Results are read from the screen's public state, from the shared session, from the
 * drained event and sound queues, or from a draw list. The order matters: session values are set
 * before the screen is built, waits end before presses count as choices, and queues are emptied
 * before the step whose output is checked.
 */
#include "screens/select_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using kav::SelectScreen;

// Larger than the 80 test tracks, so a preview number with the offset added can't be mistaken for
// a plain track number.
constexpr int32_t kPreviewOffset = 100;

// Panels of one pad.
constexpr int kDownLeft = 0;
constexpr int kUpLeft = 1;
constexpr int kCenter = 2;
constexpr int kUpRight = 3;
constexpr int kDownRight = 4;

// Entry e, list l, song s is named "e<e>l<l>s<s>", plays track 10 e + 4 l + s + 1 and has level s + 1.
kav::StageConfig test_config() {
    kav::StageConfig config;
    // The preview offset sits at index 1. The preview tests expect it added to the track number,
    // as in 6 + 100.
    config.offsets = {7, kPreviewOffset, 28, 60};
    // A track number is used directly as an index here, so track 8 has the title "t8". The highest
    // number the songs use is 44 (entry 4, song 3), well inside the 80.
    for (int i = 0; i < 80; ++i) config.tracks.push_back({"m" + std::to_string(i), "t" + std::to_string(i)});
    // The lists are uneven on purpose for the tests: entry 0 fills seven lists, while entry 3 has
    // a single one, so catalogue positions beyond it meet a list that isn't there.
    const int lists_per_entry[] = {7, 4, 2, 1, 1};
    for (int e = 0; e < 5; ++e) {
        kav::StageMode mode;
        for (int l = 0; l < lists_per_entry[e]; ++l) {
            std::vector<kav::StageSong> songs;
            for (int s = 0; s < 4; ++s) {
                const std::string base = "e" + std::to_string(e) + "l" + std::to_string(l) + "s" + std::to_string(s);
                // Example: entry 0, list 1, song 3 gives level 4 and track 0 + 4 + 3 + 1 = 8.
                // Track numbers can repeat between entries (e0l2s2 and e1l0s0 are both 11), so
                // tests identify slots by base name instead.
                songs.push_back({s + 1, 10 * e + 4 * l + s + 1, base + "_1", base + "_2", base});
            }
            mode.lists.push_back(songs);
        }
        config.modes.push_back(mode);
    }
    return config;
}

// A Bga without layers contributes no quads, so a drawing test that swaps in its own cdsel can
// count exactly what that one adds.
std::shared_ptr<const kav::Bga> empty_bga() { return std::make_shared<const kav::Bga>(); }

// Starting values for one test. Cases use designated initializers, which must follow the order of
// declaration, so moving a field breaks the cases that name it.
struct Options {
    // A bit set: 1 is the first player alone, 3 is both. A second player joining turns 1 into 3.
    int32_t players = 1;
    int32_t stage = 1;  // as the engine leaves it before building the screen
    int32_t mode = 0;
    // 9 is none of the slots 0 to 3, so by default no earlier choice counts as made.
    int32_t prev_slot = 9;
    // In the cases below 1 is an S, 2 an A and 3 a B, so a smaller number is a better grade. 0 is
    // none of these.
    int32_t last_grade = 0;
    bool event_mode = false;
    int32_t stage_count = 4;
    // Without a value the screen gets a null pointer for its counters.
    std::optional<std::array<int32_t, 2>> counts = std::array<int32_t, 2>{0, 0};
    bool unlock_all = false;
    bool verada = false;
    int32_t coins_per_credit = 5;
    int32_t coins = 0;
};

// Owns what the screen works on. The Setup holds addresses of these members, so a Select must stay
// where it was built: a copy's screen would still point into the original.
struct Select {
    kav::StageConfig config = test_config();
    kav::CoinBox box;
    kav::SelectSession session;
    std::optional<std::array<int32_t, 2>> counts;
    kav::Assets assets;
    // Declared last so that it is destroyed first, before the members it points to. The optional
    // also lets build() replace the screen.
    std::optional<SelectScreen> screen;

    explicit Select(const Options& o = {}) : counts(o.counts) {
        box.coins_per_credit = o.coins_per_credit;
        box.coin_count = o.coins;
        // The session has to be complete before build(): construction already picks the first
        // state from it. Stage 2 opens on the song choice, and event mode on stage 1 changes the
        // mode.
        session = kav::SelectSession::new_credit(o.players);
        session.stage = o.stage;
        session.mode = o.mode;
        session.prev_slot = o.prev_slot;
        session.last_grade = o.last_grade;
        build(empty_bga(), o);
    }

    // Can be called again to swap in another cdsel: emplace destroys the old screen and starts a
    // new one. The session keeps its values, but event mode, stage count and the unlock flags come
    // from the argument, so a call without options resets them to their defaults.
    void build(std::shared_ptr<const kav::Bga> cdsel, const Options& o = {}) {
        screen.emplace(SelectScreen::Setup{.config = &config,
                                           .sel1 = empty_bga(),
                                           .sel2 = empty_bga(),
                                           .cdsel = std::move(cdsel),
                                           .coins = &box,
                                           .session = &session,
                                           .event_mode = o.event_mode,
                                           .stage_count = o.stage_count,
                                           .clear_counts = counts ? &*counts : nullptr,
                                           .unlock_all = o.unlock_all,
                                           .verada = o.verada},
                       assets);
    }

    void frame() {
        // One frame is four steps. Waits in these tests are counted in frames, while the screen's
        // anim counts steps and reads 4 after a single frame.
        for (int i = 0; i < 4; ++i) screen->step();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void press(int player, int panel) {
        // Panels are numbered through both pads: 0 to 4 for player 0, 5 to 9 for player 1. No
        // release follows, so the panel stays held, which matters in the catalogue, where holding
        // scrolls again. The frame run here counts towards any wait measured afterwards.
        screen->press(5 * player + panel);
        frame();
    }
    // Frames until the predicate holds; -1 when it does not within the limit.
    template <typename F>
    int frames_until(F done, int limit = 5000) {
        // Asks before running a frame, so a condition that already holds gives 0 and the result is
        // the number of frames run. The default limit leaves room for the catalogue's 3600-frame
        // timer.
        for (int n = 0; n < limit; ++n) {
            if (done()) return n;
            frame();
        }
        return -1;
    }
    // Digits lie as on a numeric keypad: 7 and 9 on top, 5 in the center, 1 and 3 below. Any other
    // character is taken as 9. The presses also move the cursor, and the same corner twice in a
    // row would confirm a choice. The codes used here repeat no corner digit back to back.
    void type(int player, std::string_view code) {
        for (char c : code) {
            const int panel = c == '1' ? kDownLeft : c == '3' ? kDownRight : c == '5' ? kCenter : c == '7' ? kUpLeft : kUpRight;
            press(player, panel);
        }
    }
    // Empties the queue, so a later call returns just what came since. Tests call it once and drop
    // the result to clear what the setup produced.
    std::vector<int32_t> events() {
        std::vector<int32_t> out;
        while (auto e = screen->take_event()) out.push_back(*e);
        return out;
    }
    // Each call as sound * 100 + voice.
    std::vector<int32_t> sounds() {
        // Example: sound 3 on voice 2 becomes 302, and sound 255 on voice 6 becomes 25506. Reading
        // drains the queue, as with events().
        std::vector<int32_t> out;
        while (auto call = screen->sounds.next()) out.push_back(call->sound * 100 + call->voice);
        return out;
    }
    // Through the mode screen's appearing frame and the song choice's eleven.
    void settle() {
        // Stops at the first frame in which a slot can be chosen. The result of the wait isn't
        // checked, and the queues aren't cleared, so tests that compare events drain them
        // afterwards.
        frames_until([this] {
            return screen->state == SelectScreen::kSongChoice && screen->music_phase != SelectScreen::kSongsAppearing;
        });
    }
    // A slot without a song reads "-", which lets one comparison cover both the songs and the
    // gaps.
    std::vector<std::string> bases() const {
        std::vector<std::string> out;
        for (const auto& slot : screen->slots) out.push_back(slot.valid ? slot.song.base : "-");
        return out;
    }
};

int count_of(const std::vector<int32_t>& calls, int32_t call) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// Mode 7 takes its flag from the group: groups 1, 2 and 3 give the flags of modes 2, 3 and 5, and
// other groups, -1 included, give 0. Mode 6 ignores the group. The flag of mode 5 is the sum of
// the other two, 4 + 2048 = 2052.
TEST(SelectSession, ModeFlagAndPlayPlayersFollowTheMode) {
    const struct {
        int32_t mode;
        int32_t group;
        int32_t players;
        int32_t flag;
        int32_t play_players;
    } cases[] = {
        {0, 0, 3, 0, 3},     {1, 2, 1, 0, 1},    {2, 0, 1, 4, 1},    {3, 0, 2, 2048, 2}, {4, 0, 3, 1024, 3},
        {5, 0, 1, 2052, 1},  {6, 1, 3, 0, 3},    {7, 0, 3, 0, 3},    {7, 1, 3, 4, 1},    {7, 2, 2, 2048, 2},
        {7, 3, 3, 2052, 3},  {7, 4, 3, 0, 3},    {7, -1, 2, 0, 2},   {8, 0, 3, 0, 3},    {0, 0, 7, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " group " << c.group << " players " << c.players);
        kav::SelectSession session = kav::SelectSession::new_credit(c.players);
        session.mode = c.mode;
        session.group = c.group;
        EXPECT_EQ(kav::mode_flag(session), c.flag);
        // Usually the players as they are. Exceptions in the table: both players in mode 7 group 1
        // play as 1, and 7 comes back as 3, without the bit that belongs to no player.
        EXPECT_EQ(kav::play_players(session), c.play_players);
    }
}

// Follows the timeouts through a whole credit: mode screen, leaving it, songs appearing, song
// timer, chosen.
TEST(SelectScreen, NobodyTouchingAnythingOnStageOneTakesModeZeroThenSlotZero) {
    Select s;
    EXPECT_EQ(s.screen->state, SelectScreen::kModeScreen);
    EXPECT_EQ(s.screen->preview_track, 4);
    // The choice falls when fewer than 60 frames of the 1200 remain.
    EXPECT_EQ(s.frames_until([&] { return s.screen->mode_phase == SelectScreen::kModeChosen; }), 1141);
    EXPECT_EQ(s.session.mode, 0);
    // After 1141 frames 1200 - 1141 = 59 remain, less than one second, so the display reads 0.
    EXPECT_EQ(s.screen->seconds, 0);
    const std::vector<int32_t> mode_sounds = s.sounds();
    EXPECT_EQ(count_of(mode_sounds, 605), 20);  // 19 .. 0
    EXPECT_EQ(count_of(mode_sounds, 403), 1);
    EXPECT_EQ(s.frames_until([&] { return s.screen->state == SelectScreen::kSongChoice; }), 72);
    EXPECT_EQ(s.bases(), (std::vector<std::string>{"e0l0s0", "e0l0s1", "e0l0s2", "e0l0s3"}));
    EXPECT_EQ(s.frames_until([&] { return s.screen->music_phase == SelectScreen::kChoosingSlot; }), 11);
    // The timer counts from this frame number on the screen's own counter rather than from the
    // start of the song choice, so it is read once the slots can be chosen.
    const int32_t start = s.screen->timer_start;
    EXPECT_EQ(s.frames_until([&] { return s.screen->music_phase == SelectScreen::kSongChosen; }),
              start + 1141 - s.screen->frames);
    EXPECT_EQ(s.screen->cursor, 0);
    EXPECT_EQ(s.frames_until([&] { return s.screen->state == SelectScreen::kChosen; }), 30);
    EXPECT_EQ(s.screen->chosen_slot, 0);
    EXPECT_EQ(s.session.prev_slot, 0);
    EXPECT_EQ(s.screen->chart_name(), "e0l0s0_1");
    // One stop comes on entering the song choice and one when the song is chosen. There is no
    // preview, because the cursor didn't rest on a slot before the timer took one.
    EXPECT_EQ(s.events(), (std::vector<int32_t>{SelectScreen::kModeMusic, SelectScreen::kStopMusic,
                                                SelectScreen::kStopMusic, SelectScreen::kRequestTitle}));
}

// Up-left, up-right, down-left and down-right stand for modes 0, 1, 2 and 3. With both players in,
// down-left gives mode 4 instead. The cursor is shared, so one player can confirm what the other
// pointed at.
TEST(SelectScreen, PressesMoveTheModeCursorAndTheSamePanelTwiceConfirms) {
    struct Press {
        int player;
        int panel;
    };
    const struct {
        const char* name;
        int32_t players;
        std::vector<Press> presses;
        int32_t cursor;
        bool chosen;
    } cases[] = {
        {"one press moves", 1, {{0, kUpRight}}, 1, false},
        {"the same panel twice", 1, {{0, kUpLeft}, {0, kUpLeft}}, 0, true},
        {"another panel moves again", 1, {{0, kUpLeft}, {0, kDownRight}}, 3, false},
        {"back to a panel pressed before", 1, {{0, kUpLeft}, {0, kDownRight}, {0, kUpLeft}}, 0, false},
        {"down-left alone is mode 2", 1, {{0, kDownLeft}, {0, kDownLeft}}, 2, true},
        {"down-left with both in is mode 4", 3, {{1, kDownLeft}, {0, kDownLeft}}, 4, true},
        {"a player who is out is ignored", 1, {{1, kUpLeft}}, SelectScreen::kNothing, false},
        {"the center panel is no choice", 1, {{0, kCenter}}, SelectScreen::kNothing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select s({.players = c.players});
        // The mode screen spends its first frame appearing; a press counts as a choice after that.
        s.frame();
        s.sounds();
        for (const Press& p : c.presses) s.press(p.player, p.panel);
        EXPECT_EQ(s.screen->cursor, c.cursor);
        EXPECT_EQ(s.screen->mode_phase, c.chosen ? SelectScreen::kModeChosen : SelectScreen::kModeChoosing);
        const std::vector<int32_t> sounds = s.sounds();
        // The confirming press makes the move sound as well, so the moves equal the presses.
        // Presses that are ignored leave the cursor at kNothing and make none.
        const int moves = c.cursor == SelectScreen::kNothing ? 0 : static_cast<int>(c.presses.size());
        EXPECT_EQ(count_of(sounds, 302), moves);
        EXPECT_EQ(count_of(sounds, 403), c.chosen ? 1 : 0);
        // The session's mode changes on confirming, not on moving. For mode 0 this can't be told
        // apart from the starting value, which is why the phase is checked too.
        EXPECT_EQ(s.session.mode, c.chosen ? c.cursor : 0);
    }
}

// Mode 0 on stage 2 shows entry 0, list 1, so slot 3 holds e0l1s3.
TEST(SelectScreen, APressMovesTheSlotCursorAndASecondPressConfirms) {
    Select s({.stage = 2});
    s.settle();
    s.press(0, kDownLeft);
    EXPECT_EQ(s.screen->cursor, 2);
    EXPECT_EQ(s.screen->music_phase, SelectScreen::kChoosingSlot);
    // The order is fixed: the move sound, the two calls on voices 3 and 6, then the timer's tick,
    // which falls in the same frame.
    EXPECT_EQ(s.sounds(), (std::vector<int32_t>{302, 25503, 25506, 605}));
    s.press(0, kDownRight);
    EXPECT_EQ(s.screen->cursor, 3);
    s.press(0, kDownRight);
    EXPECT_EQ(s.screen->music_phase, SelectScreen::kSongChosen);
    s.frames(30);
    EXPECT_EQ(s.screen->state, SelectScreen::kChosen);
    EXPECT_EQ(s.screen->chosen_slot, 3);
    EXPECT_EQ(s.screen->chart_name(), "e0l1s3_1");
    EXPECT_EQ(s.screen->chosen_track(), 8);
    // One less than the song's level, which is 4 in the configuration.
    EXPECT_EQ(s.screen->chosen_level(), 3);
    EXPECT_EQ(s.screen->song_track().title, "t8");
}

// The center panel of a player who is out asks to join. A credit is taken from the box if it holds
// enough: 6 coins at 5 a credit leave 1. At 0 coins a credit joining is free. Modes 2 and 5 refuse
// a second player, and on the mode screen it is the mode under the cursor that decides.
TEST(SelectScreen, ASecondPlayerJoinsWhileTheBoxCanPayAndTheModeAllows) {
    const struct {
        const char* name;
        Options options;
        int cursor_panel;  // pressed by player 1 first on the mode screen; -1 none
        bool joins;
        int32_t coins_after;
    } cases[] = {
        {"one credit paid", {.coins = 6}, -1, true, 1},
        {"short of a credit", {.coins = 4}, -1, false, 4},
        {"free play", {.coins_per_credit = 0}, -1, true, 0},
        {"cursor on mode 2 closes joining", {.coins = 5}, kDownLeft, false, 5},
        {"cursor on mode 3 leaves it open", {.coins = 5}, kDownRight, true, 0},
        {"song choice of mode 2", {.stage = 2, .mode = 2, .coins = 5}, -1, false, 5},
        {"song choice of mode 5", {.stage = 2, .mode = 5, .coins = 5}, -1, false, 5},
        {"song choice of mode 0", {.stage = 2, .mode = 0, .coins = 5}, -1, true, 0},
        {"event mode spends nothing", {.stage = 2, .event_mode = true, .coins = 5}, -1, true, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select s(c.options);
        // A single frame is enough: in the song-choice cases the slots are still appearing at this
        // point, and joining is already open.
        s.frame();
        if (c.cursor_panel >= 0) s.press(0, c.cursor_panel);
        s.sounds();
        s.press(1, kCenter);
        EXPECT_EQ(s.session.players, c.joins ? 3 : 1);
        EXPECT_EQ(s.box.coin_count, c.coins_after);
        EXPECT_EQ(count_of(s.sounds(), 801), c.joins ? 1 : 0);
        // Joining in event mode also gives the new player the 0x1000 modifier, without touching
        // the coins.
        EXPECT_EQ(s.session.modifiers[1], c.joins && c.options.event_mode ? 0x1000 : 0);
    }
}

// Ten coins would pay for two more credits, so an unchanged box shows that the center panel was
// ignored rather than unaffordable.
TEST(SelectScreen, WithBothPlayersInNobodyJoinsOrPaysAgain) {
    Select s({.players = 3, .coins = 10});
    s.frame();
    s.press(0, kCenter);
    s.press(1, kCenter);
    EXPECT_EQ(s.box.coin_count, 10);
    EXPECT_EQ(count_of(s.sounds(), 801), 0);
}

// Some bits exclude each other. A code for 0x10, 0x20 or 0x40 clears the other two first: 0x8070
// with the code for 0x10 becomes 0x8010, and 0x8000 stays. 0x1000 and 0x2000 replace each other in
// the same way, so 0x1100 becomes 0x2100. The other setting codes add their bit and leave the rest
// alone, and 37913791 clears what was set.
TEST(SelectScreen, PadCodesChangeThePressingPlayersModifiers) {
    const struct {
        const char* code;
        int32_t before;
        int32_t after;
    } cases[] = {
        {"19371937", 0x40, 0x140},   {"73917391", 0, 0x200},       {"91739173", 0x110, 0x140},
        {"13971397", 0x40, 0x20},    {"39173917", 0x8070, 0x8010}, {"71937193", 0x2000, 0x1000},
        {"93719371", 0x1100, 0x2100}, {"17391739", 0, 0x4000},     {"13791379", 0x1, 0x8001},
        {"37913791", 0x7f7f, 0},     {"97139713", 0, 0},           {"55555555", 0x100, 0x100},
    };
    for (int player = 0; player < 2; ++player) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "player " << player + 1 << " code " << c.code);
            Select s({.players = 3, .stage = 2});
            s.settle();
            // Both players start from zero, so a change that lands on the wrong player shows up
            // below.
            s.session.modifiers = {0, 0};
            s.session.modifiers[static_cast<size_t>(player)] = c.before;
            s.sounds();
            s.type(player, c.code);
            EXPECT_EQ(s.session.modifiers[static_cast<size_t>(player)], c.after);
            EXPECT_EQ(s.session.modifiers[static_cast<size_t>(1 - player)], 0);
            // A recognised code plays its sound and empties the digits even if it changes nothing,
            // as 97139713 does in mode 0. Digits that match no code stay in the buffer.
            const bool known = std::string_view(c.code) != "55555555";
            EXPECT_EQ(count_of(s.sounds(), 201), known ? 1 : 0);
            EXPECT_EQ(s.screen->codes[static_cast<size_t>(player)], known ? "" : "55555555");
        }
    }
}

// The eight digits would form a code if they shared one buffer. Dealt out by digit, player 0 gets
// 1 and 3, player 1 gets 9 and 7, and neither half matches.
TEST(SelectScreen, EachPlayerHasItsOwnDigits) {
    Select s({.players = 3, .stage = 2});
    s.settle();
    s.session.modifiers = {0, 0};
    for (char c : std::string("19371937")) s.type(c == '1' || c == '3' ? 0 : 1, std::string(1, c));
    EXPECT_EQ(s.session.modifiers, (std::array<int32_t, 2>{0, 0}));
    EXPECT_EQ(s.screen->codes[0], "1313");
    EXPECT_EQ(s.screen->codes[1], "9797");
}

// The buffer keeps the last eight digits. After 5 and 1937193 it is full with "51937193"; the
// final 7 pushes out the 5, which leaves "19371937", a code.
TEST(SelectScreen, ANinthDigitDropsTheOldestSoACodeAfterAStrayDigitStillMatches) {
    Select s({.stage = 2});
    s.settle();
    s.type(0, "5");
    s.type(0, "1937193");
    EXPECT_EQ(s.screen->codes[0], "51937193");
    EXPECT_EQ(s.session.modifiers[0], 0);
    s.type(0, "7");
    EXPECT_EQ(s.session.modifiers[0], 0x100);
    EXPECT_EQ(s.screen->codes[0], "");
}

// Outside modes 2 and 5 the code leaves the modifiers at 0.
TEST(SelectScreen, TheMode97139713CodeWorksOnlyInModesTwoAndFive) {
    for (int32_t mode : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        Select s({.stage = 2, .mode = mode});
        s.settle();
        s.type(0, "97139713");
        EXPECT_EQ(s.session.modifiers[0], mode == 2 || mode == 5 ? 0x80 : 0);
    }
}

TEST(SelectScreen, TheHiddenModeCodes) {
    {
        SCOPED_TRACE("31793179 on the mode screen starts the catalogue at once");
        Select s;
        s.frame();
        // Drops the mode music event, so that the stop caused by leaving the mode screen stands
        // alone.
        s.events();
        s.type(0, "31793179");
        EXPECT_EQ(s.session.mode, 6);
        // The code skips the 72 frames that a confirmed mode takes to leave the screen.
        EXPECT_EQ(s.screen->state, SelectScreen::kSongChoice);
        EXPECT_EQ(s.screen->time_limit, 3600);
        EXPECT_EQ(s.events(), std::vector<int32_t>{SelectScreen::kStopMusic});
        EXPECT_EQ(s.screen->anim, 4);  // that frame already ran as a song-choice frame
    }
    const struct {
        const char* name;
        int32_t players;
        int32_t mode;
        int32_t mode_after;
    } cases[] = {
        {"79317931 in mode 3 alone", 1, 3, 5},
        {"79317931 in mode 3 with both in", 3, 3, 3},
        {"79317931 in mode 0", 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Select s({.players = c.players, .stage = 2, .mode = c.mode});
        s.settle();
        s.sounds();
        s.type(0, "79317931");
        EXPECT_EQ(s.session.mode, c.mode_after);
        EXPECT_EQ(count_of(s.sounds(), 201), 1);
        // A change of mode loads other songs, so they have to appear again. If the mode stays, the
        // choice goes on undisturbed, though the code is still answered with its sound.
        EXPECT_EQ(s.screen->music_phase,
                  c.mode_after != c.mode ? SelectScreen::kSongsAppearing : SelectScreen::kChoosingSlot);
    }
    {
        SCOPED_TRACE("37913791 in mode 5 goes back to mode 3");
        Select s({.stage = 2, .mode = 5});
        s.settle();
        s.session.modifiers[0] = 0x80;
        s.type(0, "37913791");
        EXPECT_EQ(s.session.mode, 3);
        // The code clears the modifiers as it does elsewhere, including the 0x80 that 97139713
        // sets in this mode.
        EXPECT_EQ(s.session.modifiers[0], 0);
    }
}

// The press frame itself doesn't count towards the wait: 19 more frames stay quiet, and the 20th
// asks for the preview.
TEST(SelectScreen, ThePreviewIsAskedTwentyFramesAfterTheCursorSettledAndOncePerPosition) {
    Select s({.stage = 2});
    s.settle();
    s.events();
    s.press(0, kUpRight);
    EXPECT_EQ(s.events(), std::vector<int32_t>{SelectScreen::kStopMusic});
    s.frames(19);
    EXPECT_TRUE(s.events().empty());
    s.frame();
    EXPECT_EQ(s.events(), std::vector<int32_t>{SelectScreen::kPreview});
    // Slot 1 holds e0l1s1, track 4 + 1 + 1 = 6.
    EXPECT_EQ(s.screen->preview_track, 6 + kPreviewOffset);
    s.frames(200);
    EXPECT_TRUE(s.events().empty());

    s.press(0, kUpLeft);
    s.frames(10);
    s.press(0, kDownLeft);  // moving again restarts the wait
    s.frames(19);
    // Two stops and no preview: the ten frames spent on slot 0 aren't carried over to slot 2.
    EXPECT_EQ(s.events(), (std::vector<int32_t>{SelectScreen::kStopMusic, SelectScreen::kStopMusic}));
    s.frame();
    EXPECT_EQ(s.events(), std::vector<int32_t>{SelectScreen::kPreview});
    EXPECT_EQ(s.screen->preview_track, 7 + kPreviewOffset);
}

// A catalogue position counts songs, four to a list, and moves two at a time. Position 18 is list
// 4, song 2. Entry 0 covers 0 to 27, so mode 6 wraps at 28. Event mode goes on through groups 1, 2
// and 3 from positions 28, 44 and 52 and wraps at 60; position 58 falls in a second list of entry
// 3, which has one list.
TEST(SelectScreen, ScrollingTheCatalogueWrapsAndFillsFromTheGroups) {
    const struct {
        const char* name;
        int32_t mode;
        int32_t from;
        int32_t direction;
        int32_t count;
        bool unlock;
        int32_t to;
        int32_t group;
        std::string slot0, slot1;
    } cases[] = {
        {"back from 0 wraps to L - 2", 6, 0, SelectScreen::kBack, 0, false, 26, 0, "e0l6s2", "-"},
        {"forward from L - 2 wraps to 0", 6, 26, SelectScreen::kForward, 0, false, 0, 0, "e0l0s0", "e0l0s1"},
        {"forward in the list", 4, 0, SelectScreen::kForward, 0, false, 2, 0, "e0l0s2", "e0l0s3"},
        {"list 4 locked below 30", 6, 16, SelectScreen::kForward, 29, false, 18, 0, "e0l4s2", "-"},
        {"list 4 open at 30", 6, 16, SelectScreen::kForward, 30, false, 18, 0, "e0l4s2", "e0l4s3"},
        {"list 4 open when unlocked", 6, 16, SelectScreen::kForward, 0, true, 18, 0, "e0l4s2", "e0l4s3"},
        {"list 6 open at 20", 6, 24, SelectScreen::kForward, 20, false, 26, 0, "e0l6s2", "e0l6s3"},
        {"event mode wraps at its own length, onto a list that is lacking", 7, 0, SelectScreen::kBack, 0, false, 58, 3, "-", "-"},
        {"event mode never locks", 7, 16, SelectScreen::kForward, 0, false, 18, 0, "e0l4s2", "e0l4s3"},
        {"group 1", 7, 26, SelectScreen::kForward, 0, false, 28, 1, "e1l0s0", "e1l0s1"},
        {"group 2", 7, 42, SelectScreen::kForward, 0, false, 44, 2, "e2l0s0", "e2l0s1"},
        {"group 3", 7, 50, SelectScreen::kForward, 0, false, 52, 3, "e3l0s0", "e3l0s1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last songs of lists 4 and 6 stay locked until the first counter reaches 30 and 20,
        // unless everything is unlocked. A locked song leaves its slot empty.
        Select s({.stage = 2, .mode = c.mode, .counts = std::array<int32_t, 2>{c.count, 0}, .unlock_all = c.unlock});
        // The position and the old slots are set by hand and browse() is called directly, so no
        // timing or held panel takes part.
        s.screen->browse_pos = c.from;
        s.screen->slots[0] = {{1, 5, "", "", "old0"}, true};
        s.screen->slots[1] = {{1, 6, "", "", "old1"}, true};
        s.screen->cursor = 0;
        s.screen->browse(c.direction);
        EXPECT_EQ(s.screen->browse_pos, c.to);
        EXPECT_EQ(s.screen->browse_group, c.group);
        EXPECT_EQ(s.screen->browse_dir, c.direction);
        // The new pair goes into slots 0 and 1, and the old pair moves to 2 and 3 whichever way
        // the catalogue scrolls.
        EXPECT_EQ(s.bases(), (std::vector<std::string>{c.slot0, c.slot1, "old0", "old1"}));
        // The cursor is dropped because the slot it pointed at now holds another song.
        EXPECT_EQ(s.screen->cursor, SelectScreen::kNothing);
        EXPECT_EQ(s.screen->cursor_prev, 8);
    }
}

TEST(SelectScreen, TheCataloguePicksScrollsAndRepeatsWhileHeld) {
    Select s({.stage = 2, .mode = 6});
    s.settle();
    EXPECT_EQ(s.screen->music_phase, SelectScreen::kBrowsing);
    EXPECT_EQ(s.bases(), (std::vector<std::string>{"e0l0s0", "e0l0s1", "-", "-"}));
    s.sounds();
    // Pressed without the harness's helper to make the hold plain: the panel stays down until the
    // release below.
    s.screen->press(kDownRight);
    s.frame();
    EXPECT_EQ(s.screen->browse_pos, 2);
    EXPECT_EQ(count_of(s.sounds(), 302), 1);
    s.frames(28);
    EXPECT_EQ(s.screen->browse_pos, 2);
    s.frame();  // 29 frames after the press, still held
    EXPECT_EQ(s.screen->browse_pos, 4);
    // The repeat has its own sound, so the 302 counted above belongs to the press alone.
    EXPECT_EQ(count_of(s.sounds(), 1604), 1);
    s.screen->release(kDownRight);
    s.frames(60);
    EXPECT_EQ(s.screen->browse_pos, 4);
    // The direction is cleared once the scroll has finished, and with the panel released no
    // further repeat starts.
    EXPECT_EQ(s.screen->browse_dir, SelectScreen::kSettled);
    // Position 4 is list 1, song 0.
    EXPECT_EQ(s.bases()[0], "e0l1s0");
    s.press(0, kUpRight);
    s.press(0, kUpRight);
    s.frames(30);
    EXPECT_EQ(s.screen->state, SelectScreen::kChosen);
    EXPECT_EQ(s.screen->chart_name(), "e0l1s1_1");
    EXPECT_EQ(s.session.group, 0);
}

TEST(SelectScreen, ACataloguePressOnAnEmptySlotChoosesNothingButIsAnswered) {
    Select s({.stage = 2, .mode = 6});
    s.settle();
    s.press(0, kDownLeft);  // back from the start: the last list, whose second slot is empty
    // Without the release the held panel would scroll again during the 40 frames below, and the
    // empty slot would move away.
    s.screen->release(kDownLeft);
    ASSERT_EQ(s.bases(), (std::vector<std::string>{"e0l6s2", "-", "e0l0s0", "e0l0s1"}));
    s.frames(40);
    s.sounds();
    s.events();
    s.press(0, kUpRight);
    EXPECT_EQ(s.screen->cursor, SelectScreen::kNothing);
    // The press restarts the phase's frame count even though nothing was chosen: 40 frames went by
    // before it, and the count now stands at 1.
    EXPECT_EQ(s.screen->phase_frames, 1);
    const std::vector<int32_t> sounds = s.sounds();
    EXPECT_EQ(count_of(sounds, 302), 1);
    EXPECT_EQ(count_of(sounds, 25503), 1);
    EXPECT_EQ(count_of(sounds, 25506), 1);
    // The music is stopped as it is for a slot with a song.
    EXPECT_EQ(s.events(), std::vector<int32_t>{SelectScreen::kStopMusic});
    EXPECT_EQ(s.screen->music_phase, SelectScreen::kBrowsing);
}

// From the chosen state the screen goes on through title_ready(), which the caller makes in answer
// to kRequestTitle. The title then stands for 100 frames before the screen is done and asks to
// start play.
TEST(SelectScreen, TheEventsOfAWholeSongChoiceComeInOrder) {
    Select s({.stage = 2});
    s.settle();
    s.press(0, kUpLeft);
    // Longer than the 20-frame wait, so the preview is asked before the confirming press.
    s.frames(25);
    s.press(0, kUpLeft);
    EXPECT_EQ(s.frames_until([&] { return s.screen->state == SelectScreen::kChosen; }), 30);
    EXPECT_EQ(s.screen->title_textures(), (std::vector<std::string>{"t5_1", "t5_2", "t5_3", "t5_4", "t5_5"}));
    s.screen->title_ready(s.assets);
    EXPECT_EQ(s.screen->state, SelectScreen::kTitleShown);
    EXPECT_EQ(s.frames_until([&] { return s.screen->state == SelectScreen::kDone; }), 100);
    // Every slot press stops the music, the confirming one too.
    EXPECT_EQ(s.events(), (std::vector<int32_t>{SelectScreen::kStopMusic, SelectScreen::kStopMusic,
                                                SelectScreen::kPreview, SelectScreen::kStopMusic,
                                                SelectScreen::kStopMusic, SelectScreen::kRequestTitle,
                                                SelectScreen::kStartPlay}));
}

// Pictures 2 and 4 were not set and picture 3 is an empty texture; none of them gets a quad.
TEST(SelectScreen, TheTitlePictureUsesTheTexturesThatArrived) {
    Select s({.stage = 2});
    s.assets.set_texture("title/t5_1", kav::Texture{11, 256, 256});
    s.assets.set_texture("title/t5_5", kav::Texture{15, 256, 256});
    s.assets.set_texture("title/t5_3", kav::Texture{});
    s.screen->title_ready(s.assets);
    // Two pictures make three quads because the fifth is used twice: its left half for the upper
    // part of the right column, its right half, from 128 on, for the lower part.
    ASSERT_EQ(s.screen->title_quads.size(), 3u);
    EXPECT_EQ(s.screen->title_quads[0].texture.id, 11u);
    EXPECT_EQ(s.screen->title_quads[1].texture.id, 15u);
    EXPECT_EQ(s.screen->title_quads[1].y, 0.0f);
    EXPECT_EQ(s.screen->title_quads[2].y, 256.0f);
    EXPECT_EQ(s.screen->title_quads[2].left, 128.0f);
}

// Mode 0 takes list stage - 1, so stage 3 shows list 2. An A or better on the slot a case names
// can swap one song for another entry's, and B isn't enough. Lists 4 and 5 in mode 1 each raise
// their own counter unless everything is unlocked; list 6 raises none. Where a song is locked or
// the list doesn't exist, the slot stays empty.
TEST(SelectScreen, TheSongSlotsFollowTheModeStageAndCounters) {
    const struct {
        const char* name;
        Options options;
        std::vector<std::string> slots;
        std::array<int32_t, 2> counts_after;
    } cases[] = {
        {"mode 0 stage 3", {.stage = 3}, {"e0l2s0", "e0l2s1", "e0l2s2", "e0l2s3"}, {0, 0}},
        {"mode 0 stage 2 after slot 2 with an A", {.stage = 2, .prev_slot = 2, .last_grade = 2},
         {"e0l1s0", "e0l1s1", "e0l1s2", "e4l0s0"}, {0, 0}},
        {"mode 0 stage 2 after slot 2 with a B", {.stage = 2, .prev_slot = 2, .last_grade = 3},
         {"e0l1s0", "e0l1s1", "e0l1s2", "e0l1s3"}, {0, 0}},
        {"mode 0 stage 2 with verada", {.stage = 2, .verada = true}, {"e0l1s0", "e0l1s1", "e0l1s2", "e4l0s0"}, {0, 0}},
        {"mode 1 stage 2 locks list 4 and counts", {.stage = 2, .mode = 1, .prev_slot = 0, .last_grade = 3},
         {"e0l4s0", "e0l4s1", "e0l4s2", "-"}, {1, 0}},
        {"mode 1 stage 2 unlocked", {.stage = 2, .mode = 1, .prev_slot = 0, .last_grade = 3, .unlock_all = true},
         {"e0l4s0", "e0l4s1", "e0l4s2", "e0l4s3"}, {0, 0}},
        {"mode 1 with five stages", {.stage = 4, .mode = 1, .prev_slot = 3, .last_grade = 1, .stage_count = 5},
         {"e0l5s0", "e0l5s1", "e0l5s2", "e0l5s3"}, {0, 1}},
        {"mode 1 with three stages goes to list 6", {.stage = 3, .mode = 1, .prev_slot = 2, .stage_count = 3},
         {"e0l6s0", "e0l6s1", "e0l6s2", "-"}, {0, 0}},
        {"mode 2 stage 4 locked", {.stage = 4, .mode = 2}, {"-", "e1l3s1", "e1l3s2", "-"}, {0, 0}},
        {"mode 3 stage 2 after slot 3 with an S", {.stage = 2, .mode = 3, .prev_slot = 3, .last_grade = 1},
         {"e2l0s0", "e2l1s1", "e2l1s2", "e2l1s3"}, {0, 0}},
        {"mode 5 stage 2 with an A", {.stage = 2, .mode = 5, .last_grade = 2}, {"e2l1s0", "e2l1s1", "e2l1s2", "-"},
         {0, 0}},
        {"a list the configuration lacks", {.stage = 6, .mode = 3}, {"-", "-", "-", "-"}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filling the slots and counting happen while the screen is built, so no frame is needed
        // before the checks.
        Select s(c.options);
        EXPECT_EQ(s.screen->state, SelectScreen::kSongChoice);
        EXPECT_EQ(s.bases(), c.slots);
        EXPECT_EQ(*s.counts, c.counts_after);
    }
}

// Event mode replaces the session's mode with 7 and skips the mode screen. With both players in,
// the first one's modifiers also get 0x1000.
TEST(SelectScreen, EventModeStartsTheCatalogueOnStageOne) {
    const struct {
        int32_t players;
        std::array<int32_t, 2> modifiers;
    } cases[] = {{1, {0, 0}}, {3, {0x1000, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "players " << c.players);
        Select s({.players = c.players, .event_mode = true});
        EXPECT_EQ(s.session.mode, 7);
        EXPECT_EQ(s.session.modifiers, c.modifiers);
        EXPECT_EQ(s.screen->state, SelectScreen::kSongChoice);
        EXPECT_EQ(s.screen->time_limit, 3600);
    }
}

// The suffix is "_db" in modes 2 and 5, and in modes 6 and 7 when the group is 1 or 3. Otherwise
// it is "_2" for two players and "_1" for one. Mode 4, or 0x1000 or 0x2000 in the first player's
// modifiers, gives "_1" with both players in.
TEST(SelectScreen, TheChartNameSuffixFollowsModePlayersPairsAndGroup) {
    const struct {
        int32_t mode;
        int32_t players;
        int32_t modifiers0;
        int32_t group;
        const char* name;
    } cases[] = {
        {0, 1, 0, 0, "e0l1s0_1"},      {0, 3, 0, 0, "e0l1s0_2"},      {1, 3, 0x1000, 0, "e0l1s0_1"},
        {3, 3, 0x2000, 0, "e0l1s0_1"}, {4, 3, 0, 0, "e0l1s0_1"},      {2, 1, 0, 0, "e0l1s0_db"},
        {5, 3, 0, 0, "e0l1s0_db"},     {6, 3, 0, 0, "e0l1s0_2"},      {6, 3, 0, 1, "e0l1s0_db"},
        {7, 3, 0x1000, 2, "e0l1s0_1"}, {7, 1, 0, 3, "e0l1s0_db"},     {7, 3, 0, 2, "e0l1s0_2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " players " << c.players << " group " << c.group);
        Select s({.stage = 2});
        // Changed after the screen was built: the name is worked out from the session at the
        // moment of the call.
        s.session.mode = c.mode;
        s.session.players = c.players;
        s.session.modifiers = {c.modifiers0, 0};
        s.session.group = c.group;
        // The two chart strings are left empty, which shows that the name comes from the base and
        // a suffix.
        s.screen->slots[0] = {{1, 1, "", "", "e0l1s0"}, true};
        s.screen->chosen_slot = 0;
        EXPECT_EQ(s.screen->chart_name(), c.name);
    }
}

// The same rule as the short timer, with 3600 frames: after 3541 of them 59 remain, less than a
// second.
TEST(SelectScreen, TheCatalogueTimerRunsSixtySecondsThenTakesSlotZero) {
    Select s({.stage = 2, .mode = 6});
    const int32_t start = s.screen->timer_start;
    EXPECT_EQ(s.frames_until([&] { return s.screen->music_phase == SelectScreen::kSongChosen; }), start + 3541);
    EXPECT_EQ(s.screen->cursor, 0);
    EXPECT_EQ(count_of(s.sounds(), 605), 60);  // 59 .. 0
}

// Slot 0 is locked in this case, so the choice passes over it to slot 1.
TEST(SelectScreen, TheTimerTakesTheFirstSlotThatHoldsASong) {
    Select s({.stage = 4, .mode = 2});
    ASSERT_FALSE(s.screen->slots[0].valid);
    s.frames_until([&] { return s.screen->state == SelectScreen::kChosen; });
    EXPECT_EQ(s.screen->chosen_slot, 1);
    EXPECT_EQ(s.screen->chart_name(), "e1l3s1_db");
}


TEST(SelectScreen, DrawsTheCreditDisplayOnlyWhileChoosing) {
    constexpr uint32_t kFont = 61;
    Select s({.stage = 2, .coins_per_credit = 0});
    s.screen->hud.font = kav::Texture{kFont, 256, 256};
    auto font_quads = [&] {
        kav::DrawList list;
        s.screen->draw(list);
        // A quad is six vertices, hence the division. The font has a texture number of its own, so
        // other quads aren't counted.
        int64_t n = 0;
        for (const kav::Batch& b : list.batches) n += b.texture == kFont ? b.count / 6 : 0;
        return n;
    };
    EXPECT_EQ(font_quads(), 0);  // the slots slide in: no credit display yet
    s.settle();
    // Nine characters counting the space, which gets a quad too, drawn twice.
    EXPECT_EQ(font_quads(), 2 * 9);  // "FREE PLAY" and its shadow while choosing
    s.press(0, kUpLeft);
    s.press(0, kUpLeft);
    s.frames(30);
    ASSERT_EQ(s.screen->state, SelectScreen::kChosen);
    EXPECT_EQ(font_quads(), 0);
}

// The quads of a draw list that come from one texture, by their top-left corner.
std::vector<std::pair<float, float>> corners_of(const kav::DrawList& list, uint32_t texture) {
    std::vector<std::pair<float, float>> out;
    for (const kav::Batch& b : list.batches) {
        if (b.texture != texture) continue;
        // Six vertices make a quad and the first is its top-left corner, so stepping by six visits
        // each quad once.
        for (int64_t i = b.first; i < b.first + b.count; i += 6) {
            out.emplace_back(list.vertices[static_cast<size_t>(i)].x, list.vertices[static_cast<size_t>(i)].y);
        }
    }
    return out;
}

// The display shows the absolute value modulo 99: 99 becomes 00, 123 becomes 123 - 99 = 24, and -7
// becomes 07.
TEST(SelectDrawing, TheTimerWrapsAtNinetyNineAndShowsNoSign) {
    Select s({.stage = 2});
    s.settle();
    // HUD quad i stands at (i, 1000 + i) on texture 50.
    s.screen->hud.quads.clear();
    for (int i = 0; i < 115; ++i) {
        s.screen->hud.quads.push_back({kav::Texture{50, 256, 256}, float(i), 1000.0f + i, 8, 8, 0, 0, 8, 8});
    }
    struct Case {
        int32_t seconds;
        int tens, ones;
    };
    for (const Case& c : {Case{24, 2, 4}, Case{99, 0, 0}, Case{123, 2, 4}, Case{-7, 0, 7}}) {
        s.screen->seconds = c.seconds;
        kav::DrawList list;
        s.screen->draw(list);
        const auto corners = corners_of(list, 50);
        // A quad's own position tells which one it is. For 24 the tens digit is quad 2 moved by
        // (567, 11), so it must appear at (569, 1013).
        auto drawn = [&](int quad, float dx, float dy) {
            return std::count(corners.begin(), corners.end(), std::make_pair(quad + dx, 1000.0f + quad + dy)) > 0;
        };
        EXPECT_TRUE(drawn(c.tens, 567, 11)) << c.seconds;
        EXPECT_TRUE(drawn(c.ones, 599, 11)) << c.seconds;
        // These four are expected at the same shift whatever the number shown.
        for (int quad = 10; quad <= 13; ++quad) EXPECT_TRUE(drawn(quad, 455, 18)) << quad;
    }
}

// A song of level n gets n marks around the horizontal, 4 degrees apart in the two-mark case, so
// at -2 and +2 degrees. They lie on an ellipse 120 wide and 240 high in radius around the slot's
// place: (143, 142) for slot 0 and (494, 372) for slot 3.
TEST(SelectDrawing, LevelMarksFanOutFromTheirSlot) {
    Select s({.stage = 2});
    // cdsel's layer group 39 is the level mark: a texture shown from tick 0 on at the offset given.
    auto cdsel = std::make_shared<kav::Bga>();
    cdsel->source = "cdsel";
    kav::BgaLayer mark{39, "mark.tga", {}};
    mark.keys.push_back({0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, true});
    mark.keys.push_back({1000, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, true});
    cdsel->layers.push_back(mark);
    // The texture is looked up by the Bga's source and the layer's file name without its
    // extension.
    s.assets.set_texture("cdsel/mark", kav::Texture{77, 16, 16});
    s.build(cdsel);
    // Building again starts the song choice anew, so the wait has to come after it; otherwise the
    // slots would still be moving.
    s.settle();
    // The configured songs would add marks of their own, so the slots are emptied first.
    for (auto& slot : s.screen->slots) slot = {};
    s.screen->slots[0] = {kav::StageSong{1, 1, "a_1.stf", "a_2.stf", "a"}, true};  // one mark
    s.screen->slots[3] = {kav::StageSong{2, 1, "b_1.stf", "b_2.stf", "b"}, true};  // two marks
    kav::DrawList list;
    s.screen->draw(list);
    const auto marks = corners_of(list, 77);
    // One mark for slot 0 and two for slot 3, drawn in slot order.
    ASSERT_EQ(marks.size(), 3u);
    const double rad = 0.01745333333333334;
    EXPECT_FLOAT_EQ(marks[0].first, 143 + 120.0f);  // level 1: straight out to the right of a left slot
    EXPECT_FLOAT_EQ(marks[0].second, 142);
    EXPECT_FLOAT_EQ(marks[1].first, float(494 - 120 * std::cos(-2 * rad)));  // right slots fan out to the left
    EXPECT_FLOAT_EQ(marks[1].second, float(372 + 240 * std::sin(-2 * rad)));
    EXPECT_FLOAT_EQ(marks[2].second, float(372 + 240 * std::sin(2 * rad)));
}

// cdsel with one banner per track of the stage-2 slots (tracks 5 to 8): layer group t shows the
// texture numbered 100 + t at its offset from tick 0 on.
std::shared_ptr<kav::Bga> banner_bga(kav::Assets& assets) {
    auto cdsel = std::make_shared<kav::Bga>();
    cdsel->source = "cdsel";
    for (int track = 5; track <= 8; ++track) {
        const std::string name = "banner" + std::to_string(track);
        kav::BgaLayer banner{track, name + ".tga", {}};
        banner.keys.push_back({0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, true});
        banner.keys.push_back({1000, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, true});
        cdsel->layers.push_back(banner);
        // A texture number for each track makes each banner its own batch, so the order of batches
        // is the order of drawing.
        assets.set_texture("cdsel/" + name, kav::Texture{uint32_t(100 + track), 16, 16});
    }
    return cdsel;
}

TEST(SelectDrawing, TheChosenSlotsBannerFliesToTheCentreFirstWhileTheOthersSlideOut) {
    Select s({.stage = 2});
    // This cdsel has no layer group 39, so no level marks are drawn and the banners are the only
    // batches.
    s.build(banner_bga(s.assets));
    s.settle();
    s.press(0, kDownLeft);  // slot 2 holds track 7
    s.press(0, kDownLeft);
    ASSERT_EQ(s.screen->music_phase, SelectScreen::kSongChosen);
    s.frames(10);
    // Read from the screen instead of assumed, since the confirming press has already run a frame
    // of this phase.
    const int pf = s.screen->phase_frames;
    kav::DrawList list;
    s.screen->draw(list);
    ASSERT_EQ(list.batches.size(), 4u);
    // Drawn first, on its way from slot 2's place (143, 372) to the centre.
    EXPECT_EQ(list.batches[0].texture, 107u);
    const auto centre = corners_of(list, 107);
    ASSERT_EQ(centre.size(), 1u);
    // Example: at pf = 10 x is (19 * 143 + 320 * 10) / 30, about 197.2.
    EXPECT_FLOAT_EQ(centre[0].first, ((29 - pf) * 143.0f + 320.0f * pf) / 30.0f);
    EXPECT_FLOAT_EQ(centre[0].second, ((29 - pf) * 372.0f + 240.0f * pf) / 30.0f);
    // Then the others, sliding out sideways at their own height.
    const struct {
        uint32_t texture;
        // Left slots leave to the left and right slots to the right, 20 pixels a frame: at pf = 10
        // the left one stands at 143 - 200 = -57.
        float x, y;
    } others[] = {{105, 143.0f - 20 * pf, 142}, {106, 494.0f + 20 * pf, 142}, {108, 494.0f + 20 * pf, 372}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.batches[i + 1].texture, others[i].texture);
        EXPECT_EQ(corners_of(list, others[i].texture), (std::vector<std::pair<float, float>>{{others[i].x, others[i].y}}));
    }
}

// Four pictures cover the left 512 pixels and the fifth, cut in halves, the last 128, which makes
// 640 by 480. The lower row shows 224 of its 256 lines.
TEST(SelectDrawing, TheTitleTilesTheScreenFromFivePictures) {
    Select s({.stage = 2});
    // The state and the quads are set directly, so this checks drawing apart from the way
    // title_ready() fills them.
    s.screen->state = SelectScreen::kTitleShown;
    s.screen->title_quads.clear();
    const float pieces[6][8] = {{0, 0, 256, 256, 0, 0, 256, 256},     {256, 0, 256, 256, 0, 0, 256, 256},
                                {0, 256, 256, 224, 0, 0, 256, 224},   {256, 256, 256, 224, 0, 0, 256, 224},
                                {512, 0, 128, 256, 0, 0, 128, 256},   {512, 256, 128, 224, 128, 0, 256, 224}};
    for (int i = 0; i < 6; ++i) {
        const auto& p = pieces[i];
        // The third picture is missing: its piece has no size and leaves its part empty.
        const kav::Texture t = i == 2 ? kav::Texture{} : kav::Texture{uint32_t(90 + i), 256, 256};
        s.screen->title_quads.push_back({t, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]});
    }
    kav::DrawList list;
    s.screen->draw(list);
    // Five of the six pieces are drawn, at six vertices each.
    ASSERT_EQ(list.vertices.size(), 5u * 6u);
    EXPECT_EQ(list.vertices[0].x, 0.0f);
    EXPECT_EQ(list.vertices[2 * 6].x, 256.0f);  // the fourth piece follows the second
    EXPECT_EQ(list.vertices[2 * 6].y, 256.0f);
}

}  // namespace
