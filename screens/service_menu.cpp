/*
 * Runs a menu of seven pages with two presses: one moves the current page's cursor, the other acts
 * on the row under it. The page number selects the handler, the draw method, the title and the
 * cursor, so the tables and switches have to agree. Edits go to working; save_and_leave copies
 * them to saved, and leave_without_saving copies saved back. CD changes wait in a one-place
 * request that the host collects with take_track_request. Drawing is const and builds the page
 * afresh from the members at each call.
 */
#include "screens/service_menu.h"

#include <cstdio>
#include <string>

#include "screens/credit_hud.h"

namespace kav {

namespace {

constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kYellow{1, 1, 0, 1};
constexpr Color kBlack{0, 0, 0, 1};

constexpr int kLeft = 0, kCentre = 1, kRight = 2;

constexpr const char* kTitles[ServiceMenu::kPages] = {"GAME SETTING", "I/O TEST",    "EEPROM TEST", "SCREEN TEST",
                                                      "GAME OPTION",  "COIN OPTION", "SOUND TEST"};
// Row r opens page r + 1, so the rows must keep the order of the Page values: row 3, "GAME
// OPTION", opens page 4.
constexpr const char* kMainRows[] = {"I/O TEST",    "EEPROM TEST", "SCREEN TEST", "GAME OPTION",
                                     "COIN OPTION", "SOUND TEST",  "EXIT"};
constexpr const char* kGameRows[] = {"GAME MODE",  "STAGE NUMBER", "BATTLE STAGE NUMBER", "LANGUAGE",
                                     "DIFFICULTY", "STAGE BREAK",  "SHOW HELP",           "DEMO SOUND",
                                     "DEFAULT SETTING", "CLEAR CONDITION", "SAVE AND EXIT", "EXIT"};
constexpr const char* kCoinRows[] = {"COIN SETTING", "DEFAULT SETTING", "SAVE AND EXIT", "EXIT"};
constexpr const char* kSoundRows[] = {"CD", "EFFECT", "EXIT"};
constexpr const char* kGameMode[] = {"NORMAL", "EVENT"};
constexpr const char* kLanguage[] = {"KOREA", "ENGLISH", "CHINA"};
constexpr const char* kDifficulty[] = {"EASY", "NORMAL", "HARD"};
constexpr const char* kOffOn[] = {"Off", "On"};

// How many rows Test cycles through on each page; 0 where it moves nothing.
constexpr int32_t kWrap[ServiceMenu::kPages] = {7, 0, 0, 0, 12, 4, 3};

// The values are cursor positions, so their order must follow kGameRows and their number must
// match kWrap: kGameDefaultRow is 8, and so is the index of "DEFAULT SETTING".
enum GameRow {
    kModeRow, kStagesRow, kBattleStagesRow, kLanguageRow, kDifficultyRow, kStageBreakRow, kHelpRow, kDemoSoundRow,
    kGameDefaultRow, kClearRow, kGameSaveRow, kGameExitRow
};
enum CoinRow { kCoinRow, kCoinDefaultRow, kCoinSaveRow, kCoinExitRow };
enum SoundRow { kCdRow, kEffectRow, kSoundExitRow };
constexpr int32_t kMainExitRow = 6;

constexpr const char* kExitLine = "SERVICE COIN BUTTON TO EXIT";

// The input test's panel boxes of one pad, and the panel each shows: up-left, up-right, center,
// down-left, down-right.
constexpr float kPanelBoxes[5][2] = {{40, 160}, {200, 160}, {120, 240}, {40, 320}, {200, 320}};
constexpr int kPanelOrder[5] = {1, 3, 2, 0, 4};

// value + 1, back to `first` after `last`.
int32_t cycled(int32_t value, int32_t first, int32_t last) { return value >= last ? first : value + 1; }

// The table's text at a stored index; empty when the index is out of its range.
template <size_t N>
const char* text_of(const char* const (&table)[N], int32_t index) {
    // The sign is tested before the cast, which would turn a negative index into a huge one. The
    // fallback is an empty string and not null because draw_text builds a string_view from it.
    return index >= 0 && static_cast<size_t>(index) < N ? table[index] : "";
}

}  // namespace

// Both copies start from the same values. The textures are copied out of the assets; a lookup that
// gives null leaves the member at its default.
ServiceMenu::ServiceMenu(const MachineSettings& settings, const Assets& assets) : working(settings), saved(settings) {
    if (const Texture* t = assets.texture("", "hfont1")) font = *t;
    if (const Texture* t = assets.texture("", "white")) white = *t;
}

// Moves the cursor down one row and wraps at the page's row count: on the main page 6 + 1 reaches
// 7, so the cursor goes back to 0. The silence and the stop request come before the early return,
// so Test asks for quiet even on a page without a cursor.
void ServiceMenu::press_test() {
    sounds.push(KAV_SOUND_SILENCE, 0);
    request_track(0);
    const int32_t wrap = kWrap[static_cast<size_t>(page)];
    if (wrap == 0) return;
    int32_t& cursor = cursors[static_cast<size_t>(page)];
    cursor = cursor + 1 >= wrap ? 0 : cursor + 1;
}

// On the three test pages Service just goes back. The main cursor is left alone, so the operator
// returns to the row that opened the page.
void ServiceMenu::press_service() {
    switch (page) {
        case kMain: choose_on_main(); break;
        case kIoTest:
        case kEepromTest:
        case kScreenTest: page = kMain; break;
        case kGameOption: choose_game_option(); break;
        case kCoinOption: choose_coin_option(); break;
        case kSoundTest: choose_sound_test(); break;
        default: break;
    }
}

void ServiceMenu::choose_on_main() {
    const int32_t cursor = cursors[kMain];
    if (cursor == kMainExitRow) {
        finished = true;
        return;
    }
    page = cursor + 1;
    // The cast folds two tests into one: a negative language becomes a large unsigned number and
    // fails the same comparison as 3 or more. The repair is made on entry, before the row can be
    // cycled or shown.
    if (page == kGameOption && static_cast<uint32_t>(working.language) >= 3) working.language = 0;
}

void ServiceMenu::choose_game_option() {
    MachineSettings& w = working;
    switch (cursors[kGameOption]) {
        case kModeRow: w.game_mode = w.game_mode == 0 ? 1 : 0; break;
        case kStagesRow:
            w.stage_count = cycled(w.stage_count, 3, 5);
            // stage_break is zero-based and must stay below stage_count. With 5 stages and a break
            // of 4, the next press gives 3 stages, and the break drops to 2.
            if (w.stage_break >= w.stage_count) w.stage_break = w.stage_count - 1;
            break;
        case kBattleStagesRow: w.battle_stage_count = cycled(w.battle_stage_count, 1, 3); break;
        case kLanguageRow: w.language = cycled(w.language, 0, 2); break;
        case kDifficultyRow: w.difficulty = cycled(w.difficulty, 0, 2); break;
        // Wraps after the last stage of the current count: with 3 stages the value goes 0, 1, 2
        // and then, as 2 + 2 exceeds 3, back to 0.
        case kStageBreakRow: w.stage_break = w.stage_break + 2 > w.stage_count ? 0 : w.stage_break + 1; break;
        case kHelpRow: w.show_help = cycled(w.show_help, 0, 1); break;
        case kDemoSoundRow: w.demo_sound = cycled(w.demo_sound, 0, 1); break;
        case kGameDefaultRow: {
            // Everything but the coins and the play counters.
            MachineSettings defaults;
            defaults.coin_setting = w.coin_setting;
            defaults.clear_counts = w.clear_counts;
            // Only working is replaced, so the exit row can still bring the saved values back.
            w = defaults;
            break;
        }
        case kClearRow: w.clear_counts = {0, 0}; break;
        case kGameSaveRow: save_and_leave(); break;
        case kGameExitRow: leave_without_saving(); break;
        default: break;
    }
}

void ServiceMenu::choose_coin_option() {
    switch (cursors[kCoinOption]) {
        // Runs from 0 to 10 and back to 0, which draw_coin_option shows as free play.
        case kCoinRow: working.coin_setting = cycled(working.coin_setting, 0, 10); break;
        case kCoinDefaultRow: working.coin_setting = MachineSettings{}.coin_setting; break;
        case kCoinSaveRow: save_and_leave(); break;
        case kCoinExitRow: leave_without_saving(); break;
        default: break;
    }
}

void ServiceMenu::choose_sound_test() {
    switch (cursors[kSoundTest]) {
        case kCdRow:
            // cd_track starts at 0, so the first press selects track 1. After kLastTrack the cycle
            // returns to 1 and not to 0, since a request for 0 would stop the music.
            cd_track = cycled(cd_track, 1, kLastTrack);
            request_track(cd_track);
            break;
        case kEffectRow:
            // The number is raised before it is queued, so the first press queues effect 1; 0
            // comes up after kLastEffect.
            effect = cycled(effect, 0, kLastEffect);
            sounds.push(effect, 0, true);
            break;
        case kSoundExitRow:
            // Stops a CD track started on this page before leaving it.
            request_track(0);
            page = kMain;
            break;
        default: break;
    }
}

// The option pages are left only through this method or leave_without_saving, and both make
// working and saved equal, so no unsaved edit is carried from one option page to the other.
void ServiceMenu::save_and_leave() {
    saved = working;
    page = kMain;
}

void ServiceMenu::leave_without_saving() {
    working = saved;
    // Restored values can themselves be out of range, as the constructor takes the settings
    // unchecked. In that case both copies become the defaults, so leaving without saving can still
    // change saved.
    if (!working.in_range()) working = saved = MachineSettings{};
    page = kMain;
}

// Keeps the newest request only: if Test asks for 0 and Service then asks for 5 before the host
// looks, the host gets just 5.
void ServiceMenu::request_track(int32_t track) {
    track_request = track;
    track_pending = true;
}

void ServiceMenu::set_panel(int panel, bool down) {
    if (panel >= 0 && panel < static_cast<int>(panels.size())) panels[static_cast<size_t>(panel)] = down;
}

// Clears the pending mark as it answers, so a request is handed over once. The separate mark is
// needed because 0 is itself a request.
std::optional<int32_t> ServiceMenu::take_track_request() {
    if (!track_pending) return std::nullopt;
    track_pending = false;
    return track_request;
}

// Places the line by a fixed 8 pixels per character; x is its left edge, middle or right edge
// according to align. The 7 characters of "SUCCESS" take 56 pixels, so centred at 320 they would
// start at 292. Any other align value counts as left.
void ServiceMenu::draw_text(DrawList& list, float x, float y, const char* text, Color color, int align) const {
    const std::string_view line(text);
    const float width = 8.0f * static_cast<float>(line.size());
    const float start = align == kCentre ? x - static_cast<float>(static_cast<int>(width) / 2)
                        : align == kRight ? x - width
                                          : x;
    draw_font_text(list, font, start, y, line, color, kLargeFont);
}

void ServiceMenu::draw_rect(DrawList& list, float x, float y, float w, float h, Color color) const {
    // Without a usable "white" texture, rectangles are skipped while text still appears.
    if (white.width > 0 && white.height > 0) emit_solid(list, white, x, y, w, h, color);
}

// Draws four one-pixel strips inside the given box, hence the - 1 on the bottom and right edges;
// the outline adds nothing to the box's size.
void ServiceMenu::draw_outline(DrawList& list, float x, float y, float w, float h, Color color) const {
    draw_rect(list, x, y, w, 1, color);
    draw_rect(list, x, y + h - 1, w, 1, color);
    draw_rect(list, x, y, 1, h, color);
    draw_rect(list, x + w - 1, y, 1, h, color);
}

// Reads the cursor of the current page, so it suits only the rows of the page being drawn.
Color ServiceMenu::row_color(int row) const { return cursors[static_cast<size_t>(page)] == row ? kRed : kWhite; }

void ServiceMenu::draw(DrawList& list) const {
    switch (page) {
        case kMain: draw_main(list); break;
        case kIoTest: draw_io_test(list); break;
        case kEepromTest: draw_eeprom_test(list); break;
        case kScreenTest: draw_screen_test(list); break;
        case kGameOption: draw_game_option(list); break;
        case kCoinOption: draw_coin_option(list); break;
        case kSoundTest: draw_sound_test(list); break;
        // Returning here also keeps an unknown page from indexing kTitles below.
        default: return;
    }
    draw_text(list, 320, 10, kTitles[static_cast<size_t>(page)], kWhite, kCentre);
}

void ServiceMenu::draw_main(DrawList& list) const {
    for (int row = 0; row < 6; ++row) draw_text(list, 320, static_cast<float>(150 + 20 * row), kMainRows[row], row_color(row), kCentre);
    draw_text(list, 320, 270, kMainRows[6], row_color(6), kCentre);
    draw_text(list, 320, 420, "MOVE - TEST MODE BUTTON", kWhite, kCentre);
    draw_text(list, 320, 440, "SELECT - SERVICE BUTTON", kWhite, kCentre);
    draw_text(list, 640, 460, "Build : Feb 28 2000 ", kWhite, kRight);
}

void ServiceMenu::draw_io_test(DrawList& list) const {
    for (int player = 0; player < 2; ++player) {
        const float shift = 320.0f * static_cast<float>(player);
        draw_outline(list, 35 + shift, 155, 250, 250, kWhite);
        for (size_t box = 0; box < 5; ++box) {
            const float x = kPanelBoxes[box][0] + shift, y = kPanelBoxes[box][1];
            draw_outline(list, x, y, 80, 80, kWhite);
            // The second pad's panels follow the first pad's five: its up-right box is box 1,
            // which maps to panel 3, so the index is 5 * 1 + 3 = 8.
            const bool held = panels[static_cast<size_t>(5 * player + kPanelOrder[box])];
            // The four bars form a frame 5 pixels inside the 80-pixel box. Each is 8 thick and 54
            // long, so they meet at the corners without overlapping: 5 + 8 = 13 and 13 + 54 = 67.
            const float bars[4][4] = {{x + 13, y + 5, 54, 8}, {x + 13, y + 67, 54, 8}, {x + 5, y + 13, 8, 54}, {x + 67, y + 13, 8, 54}};
            for (const auto& bar : bars) {
                if (held) draw_rect(list, bar[0], bar[1], bar[2], bar[3], kYellow);
                else draw_outline(list, bar[0], bar[1], bar[2], bar[3], kWhite);
            }
        }
    }
    draw_text(list, 160, 100, "TEST BUTTON", test_held ? kRed : kWhite, kCentre);
    draw_text(list, 480, 100, "CLEAR BUTTON", clear_held ? kRed : kWhite, kCentre);
    draw_text(list, 320, 440, kExitLine, kWhite, kCentre);
}

void ServiceMenu::draw_eeprom_test(DrawList& list) const {
    // The 36 characters take 288 pixels, so the pattern runs from x 256 to 544.
    const char* const pattern = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    draw_text(list, 100, 150, "WRITE ........", kWhite, kLeft);
    draw_text(list, 100, 180, "READ  ........", kWhite, kLeft);
    draw_text(list, 100, 210, "CHECK ........", kWhite, kLeft);
    draw_text(list, 256, 150, pattern, kYellow, kLeft);
    draw_text(list, 256, 180, pattern, kYellow, kLeft);
    draw_text(list, 256, 210, "SUCCESS", kYellow, kLeft);
    draw_text(list, 320, 440, kExitLine, kWhite, kCentre);
}

void ServiceMenu::draw_screen_test(DrawList& list) const {
    for (int x = 0; x <= 624; x += 16) draw_rect(list, static_cast<float>(x), 0, 1, 480, kWhite);
    for (int y = 0; y <= 464; y += 16) draw_rect(list, 0, static_cast<float>(y), 640, 1, kWhite);
    // The grid's next lines would fall at 640 and 480, just off the screen, so the right and
    // bottom edges get their own at 639 and 479.
    draw_rect(list, 639, 0, 1, 480, kWhite);
    draw_rect(list, 0, 479, 640, 1, kWhite);
    // The gradients do not pass through draw_rect, so they need the same texture test here.
    if (white.width > 0 && white.height > 0) {
        const Color bars[4] = {kRed, {0, 1, 0, 1}, {0, 0, 1, 1}, kWhite};
        for (int i = 0; i < 4; ++i) {
            // Tops are 64, 96, 128 and 160; the last band ends at 192, where the shaded block
            // starts.
            const float top = static_cast<float>(64 + 32 * i);
            emit_gradient(list, white, 47, top, 304, top + 32, kBlack, bars[i]);
        }
        const Color corners[4] = {kWhite, kRed, {0, 1, 0, 1}, {0, 0, 1, 1}};
        emit_shaded(list, white, 47, 192, 304, 321, corners);
    }
    draw_text(list, 320, 440, kExitLine, kWhite, kCentre);
}

void ServiceMenu::draw_game_option(DrawList& list) const {
    for (int row = 0; row < 12; ++row) {
        // The values below are placed by hand at x 320 or 480, so their y must follow this
        // formula: "CLEAR CONDITION" is row 9, at 270 + 20 = 290, where the counters are drawn.
        const float y = static_cast<float>(row < 8 ? 110 + 20 * row : 270 + 20 * (row - 8));
        draw_text(list, 100, y, kGameRows[row], row_color(row), kLeft);
    }
    const MachineSettings& w = working;
    const std::string stages = std::to_string(w.stage_count) + " STAGE";
    const std::string battle = std::to_string(w.battle_stage_count) + " STAGE";
    // The stored break is zero-based, so 2 is shown as "3 STAGE".
    const std::string stage_break = std::to_string(w.stage_break + 1) + " STAGE";
    // An unknown language shows the first name, while text_of would leave the line blank.
    const int32_t language = w.language >= 0 && w.language < 3 ? w.language : 0;
    char counts[32];
    // The 3 is a minimum width: larger counts widen the text, and snprintf cuts it at the buffer's
    // end.
    std::snprintf(counts, sizeof counts, "%3d %3d", w.clear_counts[0], w.clear_counts[1]);
    draw_text(list, 320, 110, text_of(kGameMode, w.game_mode), kWhite, kLeft);
    draw_text(list, 320, 130, stages.c_str(), kWhite, kLeft);
    draw_text(list, 320, 150, battle.c_str(), kWhite, kLeft);
    draw_text(list, 320, 170, kLanguage[language], kWhite, kLeft);
    draw_text(list, 320, 190, text_of(kDifficulty, w.difficulty), kWhite, kLeft);
    draw_text(list, 320, 210, stage_break.c_str(), kWhite, kLeft);
    draw_text(list, 320, 230, text_of(kOffOn, w.show_help), kWhite, kLeft);
    draw_text(list, 320, 250, kOffOn[w.demo_sound != 0 ? 1 : 0], kWhite, kLeft);
    draw_text(list, 480, 290, counts, kWhite, kLeft);
    draw_text(list, 320, 440, kExitLine, kWhite, kCentre);
}

void ServiceMenu::draw_coin_option(DrawList& list) const {
    for (int row = 0; row < 4; ++row) draw_text(list, 100, static_cast<float>(150 + 20 * row), kCoinRows[row], row_color(row), kLeft);
    const int32_t coins = working.coin_setting;
    // Gives "FREE PLAY" for 0, "1 CREDIT / 1 COIN" for 1 and "1 CREDIT / 3 COINS" for 3.
    const std::string price =
        coins == 0 ? "FREE PLAY" : "1 CREDIT / " + std::to_string(coins) + (coins == 1 ? " COIN" : " COINS");
    draw_text(list, 320, 150, price.c_str(), kWhite, kLeft);
    draw_text(list, 320, 440, kExitLine, kWhite, kCentre);
}

void ServiceMenu::draw_sound_test(DrawList& list) const {
    for (int row = 0; row < 3; ++row) draw_text(list, 100, static_cast<float>(150 + 20 * row), kSoundRows[row], row_color(row), kLeft);
    char track[32], number[16];
    // Pads to two digits, so the page shows "TRACK 00" until a track is chosen.
    std::snprintf(track, sizeof track, "TRACK %02d", cd_track);
    std::snprintf(number, sizeof number, "%02d", effect);
    draw_text(list, 400, 150, track, kWhite, kLeft);
    draw_text(list, 400, 170, number, kWhite, kLeft);
    draw_text(list, 320, 420, "MOVE - TEST MODE BUTTON", kWhite, kCentre);
    draw_text(list, 320, 440, "SELECT - SERVICE BUTTON", kWhite, kCentre);
}

}  // namespace kav
