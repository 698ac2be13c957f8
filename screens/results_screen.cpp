/*
 * Plays the results of a finished play as a timed sequence: the rows count up one after another, a
 * short wait follows, then the grades or the battle's outcome, and at the end of a credit a fade.
 * step runs frame on one call in four, and frame passes control to the handler of the current
 * state. state_frames is the clock of that state and must be zeroed at each change, since the
 * timings are measured from it. draw changes nothing and derives the picture from the state and
 * the counters.
 */
#include "screens/results_screen.h"

#include <algorithm>
#include <cstdio>

namespace kav {

namespace {

// One more than 114, the highest quad drawn here.
constexpr size_t kQuadLimit = 115;
constexpr int kRowLabel[5] = {102, 101, 100, 99, 98};  // row 5 uses quads 96 and 97
constexpr float kRowY[ResultsScreen::kRows] = {97, 145, 196, 244, 292, 340};
constexpr float kDigitX[2] = {73, 490};
// By player, then by grade number less one: an "S" of player 1 is quad 85, and an F is 80.
constexpr int kLetters[2][6] = {{85, 84, 83, 82, 81, 80}, {92, 91, 90, 89, 88, 87}};
constexpr int kScoreLabel[2] = {53, 52};
constexpr float kScoreX[2] = {24, 432};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kStamp{0, 0, 0, 0.4f};

constexpr int32_t kRevealSound = 8, kRevealVoice = 1;
constexpr int32_t kGradeSound = 9, kGradeVoice = 2;
constexpr int32_t kRowGap = 21;  // frames between two rows appearing

int32_t row_value(const ResultPlayer& player, int row) {
    switch (row) {
        case 0: return player.perfect;
        case 1: return player.great;
        case 2: return player.good;
        case 3: return player.bad;
        case 4: return player.miss;
        default: return player.max_combo;
    }
}

// "S" 1, "A" 2, "B" 3, "C" 4, "D" 5, any other letter 6; 0 for a player who did not play.
int32_t grade_number(const ResultPlayer& player) { return player.played ? letter_code(player.grade) : 0; }

}  // namespace

ResultsScreen::ResultsScreen(const ResultPlayer& player1, const ResultPlayer& player2, const Assets& assets,
                             const ResultsOptions& options)
    : players{player1, player2}, battle(options.battle), skip(options.skip), ends_credit(options.ends_credit) {
    // A skipped screen is finished at once and loads no pictures; draw returns early for it as
    // well.
    if (skip) {
        state = kFinished;
        return;
    }
    quads = resolve_quads(assets, "gamescr.spr", kQuadLimit);
    // If the texture isn't found, digits keeps its initial value; draw_number draws nothing for a
    // texture without a size.
    if (const Texture* t = assets.texture("", "dec2")) digits = *t;
}

void ResultsScreen::step() {
    // Frames run on calls 0, 4, 8 and so on, so the very first step already runs one.
    if (steps++ % 4 == 0) frame();
}

void ResultsScreen::press_center(int player) {
    // Only noted here; count_frame acts on it at its next frame. The player is used as an index
    // and must be 0 or 1, and one who didn't play can't skip.
    if (state == kCounting && players[static_cast<size_t>(player)].played) skip_requested = true;
}

void ResultsScreen::frame() {
    // f counts from 0 within a state, while state_frames is already one higher when the handlers
    // run. count_frame uses the latter.
    const int32_t f = state_frames++;
    if (state == kWaiting) {
        // The wait lasts thirty frames, f from 0 to 29. It returns before the slide is moved, so
        // the frame parts hold still meanwhile.
        if (f >= 29) {
            state = kGrade;
            state_frames = 0;
            sounds.push(kGradeSound, kGradeVoice);
        }
        return;
    }
    slide_prev = slide;
    // Moves by 2 a frame and stops at 25: from 24, min gives 23 and the sum is 25. slide_prev
    // stays one frame behind.
    slide = std::min(slide, 23) + 2;
    if (state == kCounting) count_frame();
    else if (state == kGrade) grade_frame(f);
    else if (state == kGameOverFade) fade_frame(f);
}

void ResultsScreen::count_frame() {
    if (!row_started[0]) reveal(0);
    bool last_complete = false;
    // A row revealed in this pass passes the loop's test next and takes its first count in the
    // same frame.
    for (int row = 0; row < kRows && row_started[row]; ++row) {
        const bool complete = count_row(row);
        if (!complete) continue;
        if (row + 1 == kRows) last_complete = true;
        else if (!row_started[row + 1] && state_frames - row_start[row] >= kRowGap) reveal(row + 1);
    }
    // The last row stays for more than 20 frames after it appeared, which also lets its fade-in
    // finish.
    if ((last_complete && state_frames - row_start[kRows - 1] > 20) || skip_requested) {
        state = kWaiting;
        // Saved before the clock is zeroed: draw needs the old time to keep the rows' opacity
        // during the wait.
        counted_frames = state_frames;
        state_frames = 0;
    }
}

void ResultsScreen::reveal(int row) {
    row_started[row] = true;
    row_start[row] = state_frames;
    sounds.push(kRevealSound, kRevealVoice);
}

// Moves each playing player's number one step towards its target; true when all have reached it.
bool ResultsScreen::count_row(int row) {
    // Stays true if nobody is counting. A target of 0 is complete on the first call, since min
    // keeps the number at 0.
    bool complete = true;
    for (size_t p = 0; p < 2; ++p) {
        if (!players[p].played) continue;
        const int32_t target = row_value(players[p], row);
        shown[row][p] = std::min(target, shown[row][p] + 1);
        complete = complete && shown[row][p] >= target;
    }
    return complete;
}

void ResultsScreen::grade_frame(int32_t f) {
    // Frames 0 to 179 hold the grade, with the letter's sound from frame 61; letter_played keeps
    // it from repeating on the frames after.
    if (f > 179) {
        state = ends_credit ? kGameOverFade : kFinished;
        state_frames = 0;
    } else if (f >= 61 && !letter_played) {
        play_letter();
    }
}

// The sound follows the better grade of the two players; none when either side sat out or the
// better grade is "S".
void ResultsScreen::play_letter() {
    letter_played = true;
    if (battle) return;
    const int32_t m = std::min(grade_number(players[0]), grade_number(players[1]));
    if (m >= 2) {
        // With grades "B" (3) and "D" (5), m is 3, which queues sounds 11 and 24.
        sounds.push(m + 8, 3);
        sounds.push(m + 21, 6);
    }
}

void ResultsScreen::fade_frame(int32_t f) {
    // At 0.02 a frame, going from full brightness to black takes about fifty frames.
    fade = std::max(fade - 0.02f, 0.0f);
    overlay_tick = std::min(overlay_tick, 479) + 1;
    // The overlay holds for 180 frames before it dims. overlay_shown takes the value before the
    // step down, and the screen finishes once the brightness is used up.
    if (f >= 180) {
        overlay_shown = overlay_brightness;
        overlay_brightness -= 0.02f;
        if (overlay_brightness <= 0) state = kFinished;
    }
}

void ResultsScreen::draw(DrawList& list) const {
    if (skip) return;
    // The fade still applies after the state becomes finished, or the picture would jump back to
    // full brightness on the last frames.
    const float b = state == kGameOverFade || (state == kFinished && ends_credit) ? fade : 1.0f;
    const Color screen{b, b, b, 1};

    for (int i = 107; i <= 114; ++i) draw_quad(list, quads, i, 0, 0, screen);
    // The offset runs up to 0, where the parts are in place. Quad 105 takes the opposite sign and
    // comes in from the other side.
    const float s = static_cast<float>(slide_prev - 25);
    draw_quad(list, quads, 103, 0, s, screen);
    draw_quad(list, quads, 104, 0, s, screen);
    draw_quad(list, quads, 105, 0, -s, screen);
    draw_quad(list, quads, 106, 0, s, screen);

    if (!battle) {
        for (int p = 0; p < 2; ++p) {
            if (!players[p].played) continue;
            draw_quad(list, quads, kScoreLabel[p], 0, 0, screen);
            draw_number(list, kScoreX[p], 420, players[p].score, 7, 0, 35, screen);
        }
    }

    // Relies on the order of the states: kGrade and those after it show final numbers. A skip may
    // have left the counted numbers short of their targets, so those can't be used here.
    if (state >= kGrade) {
        for (int row = 0; row < kRows; ++row) draw_row(list, row, true, screen);
        if (!battle) {
            for (int p = 0; p < 2; ++p) {
                // A player who played has a grade number from 1 to 6, so the index stays within 0
                // to 5.
                if (players[p].played) draw_quad(list, quads, kLetters[p][grade_number(players[p]) - 1], 0, 0, kStamp);
            }
        } else if (players[0].score > players[1].score) {
            draw_quad(list, quads, 77, 0, 0, kStamp);
            draw_quad(list, quads, 78, 0, 0, kStamp);
        } else if (players[1].score > players[0].score) {
            draw_quad(list, quads, 79, 0, 0, kStamp);
            draw_quad(list, quads, 76, 0, 0, kStamp);
        } else {
            draw_quad(list, quads, 75, 0, 0, kStamp);
        }
        return;
    }

    const int32_t t = state == kCounting ? state_frames : counted_frames;
    for (int row = 0; row < kRows; ++row) {
        if (!row_started[row]) continue;
        // A row appears over 20 frames: invisible when revealed, half opaque after 10.
        const float alpha = std::min(static_cast<float>(t - row_start[row]) * 0.05f, 1.0f);
        draw_row(list, row, false, Color{1, 1, 1, alpha});
    }
}

void ResultsScreen::draw_row(DrawList& list, int row, bool final_numbers, Color color) const {
    if (row < 5) {
        draw_quad(list, quads, kRowLabel[row], 0, 0, color);
    } else {
        draw_quad(list, quads, 96, 0, 0, color);
        draw_quad(list, quads, 97, 0, 0, color);
    }
    for (size_t p = 0; p < 2; ++p) {
        if (!players[p].played) continue;
        const int32_t value = final_numbers ? row_value(players[p], row) : shown[row][p];
        draw_number(list, kDigitX[p], kRowY[row], value, 3, 10, 39, color);
    }
}

// Digits of "dec2" sit in cells of 32 x 39 texels, eight to a line: the score's at cells 0-9,
// the rows' at cells 10-19.
void ResultsScreen::draw_number(DrawList& list, float x, float y, int32_t value, int min_digits, int cell_offset,
                                float h, Color color) const {
    if (digits.width <= 0 || digits.height <= 0) return;
    char text[16];
    // min_digits pads with zeros, so 12 in a row becomes "012". A longer number isn't cut but
    // grows to the right.
    const int n = std::snprintf(text, sizeof text, "%0*d", min_digits, static_cast<int>(value));
    for (int i = 0; i < n; ++i) {
        const int cell = text[i] - '0' + cell_offset;
        const float left = static_cast<float>(32 * (cell % 8)), top = static_cast<float>(39 * (cell / 8));
        // Digits are 32 wide but set 25 apart, so neighbours overlap by 7. The height can differ
        // from the cell's 39: the score passes 35 and is drawn slightly squashed.
        emit_quad(list, digits, x + 25.0f * static_cast<float>(i), y, 32, h, left, top, left + 31, top + 38, kIdentity,
                  color, 0);
    }
}

}  // namespace kav
