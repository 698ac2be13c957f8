// The results after a cleared stage: judgment counts, maximum combo and score counted up row by
// row, the grade letters with their sound or, in battle, the comparison of the two scores, and the
// slow fade into the game-over sequence when the credit ends.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/sound_call.h"
#include "render/assets.h"
#include "render/draw_list.h"
#include "render/resolved_quad.h"
#include "screens/result_player.h"

namespace kav {

// How a results screen runs.
struct ResultsOptions {
    bool ends_credit = false;  // the grades are followed by the game-over fade
    bool battle = false;       // the two scores are compared instead of graded
    bool skip = false;         // nothing is loaded or drawn and the screen is finished at once
};

class ResultsScreen {
public:
    enum State { kCounting = 0, kWaiting = 1, kGrade = 2, kGameOverFade = 3, kFinished = 4 };
    static constexpr int kRows = 6;  // perfect, great, good, bad, miss, maximum combo

    ResultsScreen(const ResultPlayer& player1, const ResultPlayer& player2, const Assets& assets,
                  const ResultsOptions& options);

    void step();
    // A center press of a player (0 or 1) who played ends the counting early.
    void press_center(int player);
    void draw(DrawList& list) const;

    SoundQueue sounds;
    std::array<ResultPlayer, 2> players;
    bool letter_played = false;
    bool battle = false;
    bool skip = false;
    std::vector<ResolvedQuad> quads;  // the first 115 quads of "gamescr.spr"
    Texture digits{};                 // "dec2"
    int32_t state = kCounting;
    int64_t steps = 0;                // engine steps seen; every fourth runs a frame
    int32_t state_frames = 0;         // frames in the current state
    int32_t counted_frames = 0;       // `state_frames` when the counting ended
    bool skip_requested = false;
    int32_t slide = 0;                // the frame pieces' slide-in, rising by 2 a frame to 25
    int32_t slide_prev = 0;           // its value before this frame: what is drawn
    bool ends_credit = false;
    float fade = 1;                   // brightness of the whole screen in the game-over fade
    int32_t overlay_tick = 240;
    float overlay_brightness = 1;
    float overlay_shown = 1;          // the play overlay's brightness drawn this frame
    std::array<bool, kRows> row_started{};
    std::array<int32_t, kRows> row_start{};
    std::array<std::array<int32_t, 2>, kRows> shown{};  // per row and player, while counting

private:
    void frame();
    void count_frame();
    void grade_frame(int32_t f);
    void fade_frame(int32_t f);
    void reveal(int row);
    bool count_row(int row);
    void play_letter();
    void draw_row(DrawList& list, int row, bool final_numbers, Color color) const;
    void draw_number(DrawList& list, float x, float y, int32_t value, int min_digits, int cell_offset, float h,
                     Color color) const;
};

}  // namespace kav
