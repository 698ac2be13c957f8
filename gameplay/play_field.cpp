// Everything a play shows: receptors, arrows, judgments, scores, life bars, icons, stage and
// battle bars, the endings, the credit display.
#include "gameplay/play_field.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "gameplay/game.h"
#include "scenery/dancer.h"

namespace kav {

namespace {

// Turns the state of a play into textured quads on a draw list. draw() is the entry: it lays down
// background, receptors, arrows, judgments, scores and bars in that order, so that later layers
// cover earlier ones, then the ending, the credits and the demo label. The tables pick sheet,
// frame, scale and position by lane or by an animation timer. Drawing also changes state, since
// draw() counts its calls and the life bars flip a blink value, so an extra call alters what the
// next one shows. request_song_assets asks for the artwork beforehand.
constexpr std::array<float, 10> kColumnX = {32, 80, 128, 176, 224, 352, 400, 448, 496, 544};
constexpr std::array<float, 10> kDoubleColumnX = {80, 128, 176, 224, 272, 320, 368, 416, 464, 512};
// Columns are 48 pixels apart but tiles are 69 wide, so neighbors overlap and the later one lies
// on top: the center goes first, the upper panels last on their side.
constexpr std::array<int, 5> kReceptorDrawOrder = {2, 0, 1, 4, 3};
constexpr std::array<int, 5> kReceptorSheet = {3, 3, 7, 3, 3};
constexpr std::array<int, 5> kReceptorBaseFrame = {2, 2, 6, 2, 2};
constexpr std::array<int, 5> kTurn = {1, 0, 0, 3, 2};
// Indexed by the flash timer, capped at 15. A hit swells to 1.27857 at step 2 and shrinks back;
// the last entry is 1 so that the receptor rests at its normal size.
constexpr std::array<float, 16> kHitScale = {1.06429f, 1.21429f, 1.27857f, 1.25714f, 1.23571f, 1.21429f,
                                             1.19286f, 1.17143f, 1.15f,     1.12857f, 1.10714f, 1.08571f,
                                             1.06429f, 1.04286f, 1.02143f, 1.0f};
constexpr std::array<float, 16> kPressScale = {0.935714f, 0.785714f, 0.721429f, 0.742857f, 0.764286f, 0.785714f,
                                               0.807143f, 0.828571f, 0.85f,      0.871429f, 0.892857f, 0.914286f,
                                               0.935714f, 0.957143f, 0.978571f, 1.0f};
// The sheet and frame tables for effects are read with the same index and must change together: at
// step 2 a hit moves from sheet 5, frame 8 to sheet 6, frame 0.
constexpr std::array<int, 16> kHitFxSheet = {5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
constexpr std::array<int, 16> kHitFxSheetCenter = {6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
constexpr std::array<int, 16> kHitFxFrame = {8, 8, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
constexpr std::array<int, 16> kHitFxFrameCenter = {7, 7, 8, 8, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
constexpr std::array<int, 16> kPressFxSheet = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4};
constexpr std::array<int, 16> kPressFxSheetCenter = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
constexpr std::array<int, 16> kPressFxFrame = {4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 0, 0, 1, 1, 2, 2};
constexpr std::array<int, 16> kPressFxFrameCenter = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};
// Arrow texture and frame by lane (six phases each).
constexpr std::array<int, 30> kSheet = {2, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4, 4, 4,
                                        4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 3, 3, 2, 2, 2};
// Paired with kSheet at index phase + 6 * lane. The center lane, 2, starts at index 12: sheet 4,
// frame 6.
constexpr std::array<int, 30> kFrame = {8, 0, 1, 0, 6, 7, 3, 4, 5, 0, 1, 2, 6, 7, 8,
                                        3, 4, 5, 3, 4, 5, 0, 1, 2, 8, 0, 1, 0, 6, 7};
// Despite its name this shrinks the text, from double size to normal by step 8. It serves perfect,
// great and good; bad and miss use the bounce below.
constexpr std::array<float, 20> kTextGrowScale = {2, 1.86667f, 1.73333f, 1.6f, 1.46667f, 1.33333f, 1.2f,
                                                  1.06667f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr std::array<float, 20> kTextBounceScale = {1.6f, 1.46667f, 1.32222f, 1.22222f, 1.11111f, 1, 0.8f,
                                                    0.666667f, 0.6f, 0.7f, 0.9f, 1.2f, 0.95f, 1.1f,
                                                    1, 1, 1, 1, 1, 1};
constexpr std::array<int, 2> kLifeBaseSprite = {74, 73};
constexpr std::array<int, 2> kLifeFillSprite = {72, 71};
constexpr std::array<float, 2> kIconX = {4, 600};

constexpr Color kWhite{1, 1, 1, 1};

float round_half_away(double v) { return static_cast<float>(std::round(v)); }

bool usable(const Texture& t) { return t.width > 0 && t.height > 0; }

// Returns null for an index out of range or a quad that cannot be drawn, so callers may pass the
// -1 of stage_quad. The pointer leads into the vector and lasts only while that is unchanged.
const ResolvedQuad* hud_sprite(const std::vector<ResolvedQuad>& quads, int index) {
    if (index < 0 || static_cast<size_t>(index) >= quads.size()) return nullptr;
    const ResolvedQuad& q = quads[static_cast<size_t>(index)];
    return q.usable() ? &q : nullptr;
}

}  // namespace

void request_song_assets(const Bga& bga, Assets& assets) {
    for (const char* arrow : {"arrow01", "arrow02", "arrow03", "arrow04", "arrow05", "arrow06"}) {
        assets.request_texture("", arrow);
    }
    assets.request_sprite("", "gamescr.spr");
    for (const char* name : {"level", "dec2", "dec4", "white"}) assets.request_texture("", name);
    request_bga_assets(bga, assets);
}

// In double play the lane runs 0-9 and the player is ignored. Otherwise it must be 0-4: player 1
// (the second), lane 2 reads index 7, x = 448.
float Game::column_x(int player, int lane) const {
    if (options.double_play) return kDoubleColumnX[static_cast<size_t>(lane)];
    return kColumnX[static_cast<size_t>(player * 5 + lane)];
}

void Game::draw_arrow_tile(DrawList& list, int sheet, int frame, float x, float y, float size, int rotation,
                           Color color) const {
    const Texture& texture = arrows[static_cast<size_t>(sheet)];
    if (!usable(texture)) return;
    // Sheets are three frames wide with 70-pixel cells: frame 5 is column 2, row 1, at (140, 70).
    // Only 69 pixels are sampled, leaving out the cell's last row and column.
    const float sx = static_cast<float>(frame % 3 * 70), sy = static_cast<float>(frame / 3 * 70);
    emit_quad(list, texture, x, y, size, size, sx, sy, sx + 69, sy + 69, kIdentity, color, rotation);
}

void Game::draw(DrawList& list, double alpha) {
    // What moves with the music is drawn at the view's time, the visual offset ahead of the clock.
    const int64_t ahead = view_steps();
    // Seconds, with alpha as the part of a step since the last tick: tick 480, alpha 0 and an
    // offset of 100 ms give 2.1.
    const double t = (static_cast<double>(tick) + alpha) / 240.0 + options.visual_offset_ms / 1000.0;
    const int32_t beat_flash_now = beat_flash_ahead(ahead);
    if (!ending_caption) {
        if (!frozen) draw_bga(list, t);
        // Loops the view animation over its ticks 840 to 1139, above the background and below the
        // receptors.
        if (every_active_player_in_danger() && !frozen) view_player.draw(list, static_cast<float>(danger_timer % 300 + 840), 1.0f);
        if (!frozen) {
            for (int p = 0; p < 2; ++p) {
                if (active_[p]) draw_receptors(list, p, beat_flash_now);
            }
            draw_arrows(list, t, sixth_ahead(ahead));
            for (int p = 0; p < 2; ++p) {
                if (active_[p]) draw_judgment(list, p);
            }
            if (!options.demo && options.combo_bonus) {
                for (int p = 0; p < 2; ++p) {
                    if (active_[p]) draw_score(list, p);
                }
            }
            // A battle has one shared bar in place of the two life bars; draw_battle_bar also
            // draws the icons and the stage, so the other branch must not run as well.
            if (battle()) {
                draw_battle_bar(list, beat_flash_now);
            } else {
                for (int p = 0; p < 2; ++p) {
                    if (!active_[p]) continue;
                    draw_life_bar(list, p);
                    draw_icons(list, p);
                }
                if (!options.demo) draw_stage(list);
            }
        }
    }
    // The game view animation holds the endings: the cleared and short ones from tick 0, the
    // failure's two phases further on.
    constexpr int32_t kFailureTick = 600, kFailureFadeTick = 240;
    // Outside the ending_caption test, so an ending still shows when the field is hidden, and also
    // while the play is frozen.
    switch (ending_kind) {
        case kEndingCleared: view_player.draw(list, static_cast<float>(ending_display), 1.0f); break;
        case kEndingShort: view_player.draw(list, static_cast<float>(ending_display), fade); break;
        case kEndingFailure:
            if (ending_second_phase) view_player.draw(list, static_cast<float>(ending_display + kFailureFadeTick), fade);
            else view_player.draw(list, static_cast<float>(ending_display + kFailureTick), 1.0f);
            break;
        case kNoEnding: break;
    }
    if (!frozen && options.draw_credits) {
        options.draw_credits(list, options.demo, active_[0] && !options.demo,
                             active_[1] && !options.double_play && !options.demo, options.double_play,
                             static_cast<int>(draw_count));
    }
    if (options.demo) draw_demo_label(list);
    // Advanced last, so that the credits and both demo label sprites see one value within a draw.
    ++draw_count;
}

void Game::draw_overlay(DrawList& list, float overlay_tick, float brightness) const {
    view_player.draw(list, overlay_tick, brightness);
}

void Game::draw_bga(DrawList& list, double t) const {
    // A ready dancer wins over a scene, and a scene over the song's animation. Only the last one
    // uses t, and it needs song_bga to be set.
    if (options.dancer_ready && options.dancer) {
        options.dancer->draw(list, lights);
        return;
    }
    if (options.scene) {
        draw_scene(list, *options.scene, scene_frame());
        return;
    }
    // Converts seconds to 60 ticks a second and takes off the start, in hundredths of a second: t
    // = 5 with strt 200 gives 300 - 120 = 180. Before the start the animation is held at tick 0.
    const double tick_60 = std::max(t * 60.0 - song_bga->strt * 0.6, 0.0);
    song_player.draw(list, static_cast<float>(tick_60), 1.0f);
}

void Game::draw_receptors(DrawList& list, int p, int32_t beat_flash_now) const {
    const auto& pad = previous_flashes[static_cast<size_t>(p)];
    const int pads = options.double_play ? 2 : 1;
    // In double play both halves come from the one player's flashes, lanes 0-4 and then 5-9.
    for (int half = 0; half < pads; ++half) {
        for (int base : kReceptorDrawOrder) {
            const int lane = half * 5 + base;
            const Game::LaneFlash& flash = pad[static_cast<size_t>(lane)];
            const size_t k = static_cast<size_t>(std::min(flash.timer, 15));
            const float s = flash.state == 2 ? kHitScale[k] : flash.state == 1 ? kPressScale[k] : 1.0f;
            const int frame = kReceptorBaseFrame[static_cast<size_t>(base)] + (beat_flash_now > 0 ? 1 : 0);
            // Scales about a point 34 pixels inside the tile, so the receptor swells in place: at
            // s = 0.785714 the top moves from 32 to 39 and the size from 69 to 54.
            draw_arrow_tile(list, kReceptorSheet[static_cast<size_t>(base)], frame,
                            round_half_away(column_x(p, lane) + 34 - 34 * s), round_half_away(66 - 34 * s),
                            round_half_away(69 * s), kTurn[static_cast<size_t>(base)], kWhite);
        }
    }
    // A second pass, so that no neighboring receptor covers an effect.
    for (int lane = 0; lane < pads * 5; ++lane) {
        const Game::LaneFlash& flash = pad[static_cast<size_t>(lane)];
        if (flash.state == 0) continue;
        const size_t k = static_cast<size_t>(std::min(flash.timer, 15));
        const bool center = lane % 5 == 2;
        int sheet, frame;
        if (flash.state == 2) {
            sheet = center ? kHitFxSheetCenter[k] : kHitFxSheet[k];
            frame = center ? kHitFxFrameCenter[k] : kHitFxFrame[k];
        } else {
            sheet = center ? kPressFxSheetCenter[k] : kPressFxSheet[k];
            frame = center ? kPressFxFrameCenter[k] : kPressFxFrame[k];
        }
        draw_arrow_tile(list, sheet, frame, column_x(p, lane), 32, 69, kTurn[static_cast<size_t>(lane % 5)], kWhite);
    }
}

void Game::draw_arrows(DrawList& list, double t, int64_t sixths) const {
    // Steps since the chart's start, times tempo; negative during the lead-in, which puts the
    // arrows further down.
    const double position =
        (t * 240.0 - 240.0 - static_cast<double>(lead_steps) - static_cast<double>(start_offset_steps)) * tempo;
    // The second + 6 keeps the phase in 0-5 for negative counts, where % gives a negative
    // remainder: sixths = -5 gives -2, then 4.
    const int phase = static_cast<int>(((sixths + 3) % 6 + 6) % 6);
    for (const Row& row : rows) {
        for (int p = 0; p < 2; ++p) {
            const uint16_t lanes = row.lanes[static_cast<size_t>(p)];
            if (!lanes) continue;
            const int32_t word = options.modifiers[static_cast<size_t>(p)];
            if ((word & kModFirstRowOnly) && row.row != first_arrow_row) continue;
            const Judgment judged = row.judged[static_cast<size_t>(p)];
            // Arrows judged perfect or great vanish for that player; good, bad and missed ones
            // keep scrolling.
            if (judged == kPerfect || judged == kGreat) continue;
            const double spacing = scroll_spacing[static_cast<size_t>(p)];
            // Row distance less distance scrolled. At tempo 120, 240 steps make position 28800;
            // with beat_rows 4 that is 8 rows, so row 8 then stands at y = 35.
            const auto y = static_cast<float>(row.row * spacing - position * beat_rows * spacing / 14400.0 + 35.0);
            if (!(y > -64 && y < 480)) continue;
            // The fade takes 0.01 per pixel above y = 228: half gone at 178, invisible from 128
            // upward, well before the receptors at 32.
            const float alpha = (word & kModFade) && y < 228 ? std::max(1.0f - (228.0f - y) * 0.01f, 0.0f) : 1.0f;
            for (int lane = 0; lane < 10; ++lane) {
                if (!(lanes & (1u << lane))) continue;
                const size_t i = static_cast<size_t>(phase + 6 * (lane % 5));
                draw_arrow_tile(list, kSheet[i], kFrame[i], column_x(p, lane), y, 69, kTurn[static_cast<size_t>(lane % 5)],
                                Color{1, 1, 1, alpha});
            }
        }
    }
}

void Game::draw_judgment(DrawList& list, int p) const {
    const JudgmentDisplay& display = previous_displays[static_cast<size_t>(p)];
    if (!display.active) return;
    const size_t k = static_cast<size_t>(std::clamp(display.timer, 0, 19));
    // Sprites count down from the base as judgments get worse: on the left pad perfect is 51 and
    // miss 47.
    const int base = options.double_play ? 41 : p == 1 ? 46 : 51;
    int offset;
    switch (display.judgment) {
        case kPerfect: offset = 0; break;
        case kGreat: offset = 1; break;
        case kGood: offset = 2; break;
        case kBad: offset = 3; break;
        case kMiss: offset = 4; break;
        // Without a known judgment no text is drawn, but the combo below can still appear.
        default: offset = -1; break;
    }
    if (offset >= 0) {
        if (const ResolvedQuad* q = hud_sprite(hud_quads, base - offset)) {
            const float s = offset <= 2 ? kTextGrowScale[k] : kTextBounceScale[k];
            const float hw = std::floor(q->w / 2), hh = std::floor(q->h / 2);
            // Keeps the sprite's center still while it scales: 200 wide at s = 1.2 starts 20
            // pixels further left and is 240 wide.
            emit_quad(list, q->texture, round_half_away(q->x + hw - s * hw), round_half_away(q->y + hh - s * hh),
                      round_half_away(s * q->w), round_half_away(s * q->h), q->sx0, q->sy0, q->sx1, q->sy1, kIdentity,
                      kWhite, 0);
        }
    }
    // A combo shows from 4 upward.
    if (display.combo <= 3 || !usable(combo_digits)) return;
    const float bounce = kTextBounceScale[k];
    // Fades in over the first ten steps: invisible at step 0, half at 5, full from 10.
    const float alpha = std::min(static_cast<float>(k) * 0.1f, 1.0f);
    const int label = options.double_play ? 34 : p == 0 ? 36 : 35;
    if (const ResolvedQuad* q = hud_sprite(hud_quads, label)) {
        // The label moves by the same bounce as the digits, so they stay together: at 1.6 it rises
        // 38 pixels and the digits go from 254 to 216.
        draw_quad_at(list, hud_quads, label, q->x, q->y + round_half_away(64 - 64 * bounce), Color{1, 1, 1, alpha});
    }
    char digits[16];
    // At least three digits, so 7 reads 007; a fourth digit extends the number to the right.
    const int n = std::snprintf(digits, sizeof digits, "%03d", display.combo);
    float x = options.double_play ? 246.0f : p == 1 ? 406.0f : 86.0f;
    const float y = round_half_away(318 - 64 * bounce);
    for (int i = 0; i < n; ++i, x += 45) {
        const int d = digits[i] - '0';
        // Four 64-pixel digits to a row: 7 is at (192, 64).
        const float sx = static_cast<float>(d % 4 * 64), sy = static_cast<float>(d / 4 * 64);
        emit_quad(list, combo_digits, x, y, 64, 64, sx, sy, sx + 63, sy + 63, kIdentity, Color{1, 1, 1, alpha}, 0);
    }
}

void Game::draw_score(DrawList& list, int p) const {
    draw_quad(list, hud_quads, p == 0 ? 53 : 52, 0, 0, kWhite);
    if (!usable(score_digits)) return;
    char digits[16];
    // Padded to seven digits, 12345 becoming 0012345. The score must not be negative, because a
    // minus sign is no digit cell.
    const int n = std::snprintf(digits, sizeof digits, "%07d", players[static_cast<size_t>(p)].score);
    float x = p == 0 ? 24.0f : 432.0f;
    for (int i = 0; i < n; ++i, x += 25) {
        const int d = digits[i] - '0';
        const float sx = static_cast<float>(d % 8 * 32), sy = static_cast<float>(d / 8 * 39);
        emit_quad(list, score_digits, x, 420, 32, 35, sx, sy, sx + 31, sy + 38, kIdentity, kWhite, 0);
    }
}

void Game::draw_life_bar(DrawList& list, int p) {
    int32_t& blink = life_blink(p);
    // Flips between 0 and 1 on each call, and the fill is drawn only on 1, so it flickers on
    // alternate draws. A second call in one draw would upset that.
    blink = 1 - blink;
    draw_quad(list, hud_quads, kLifeBaseSprite[static_cast<size_t>(p)], 0, 0, kWhite);
    if (blink != 1) return;
    const ResolvedQuad* q = hud_sprite(hud_quads, kLifeFillSprite[static_cast<size_t>(p)]);
    if (!q) return;
    const float life = players[static_cast<size_t>(p)].life;
    // Six pixels per whole point of life, at least 6, plus 2: life 10.7 gives 62, and zero or less
    // gives 8.
    const float b = std::max(life >= 0 ? std::trunc(life) * 6.0f : 0.0f, 6.0f) + 2.0f;
    const auto width = static_cast<float>(q->texture.width);
    if (p == 0) {
        // Player 1's fill is cut from the right end of the texture and keeps its right edge fixed,
        // so it shortens from the left.
        emit_quad(list, q->texture, q->x + width - b, q->y, b, q->h, q->sx0 + width - b, q->sy0, q->sx0 + width, q->sy1,
                  kIdentity, kWhite, 0);
    } else {
        emit_quad(list, q->texture, q->x, q->y, b, q->h, q->sx0, q->sy0, q->sx1 + width - b, q->sy1, kIdentity, kWhite, 0);
    }
}

void Game::draw_icons(DrawList& list, int p) const {
    const int32_t word = options.modifiers[static_cast<size_t>(p)];
    const float x = kIconX[static_cast<size_t>(p)];
    // y is the last place taken, and each icon first steps down 40: the first stands at 150, or at
    // 120 below the twins icon at 80.
    float y = 110;
    if (word & kModDoubleTwins) {
        draw_quad_at(list, hud_quads, 54, x, 80, kWhite);
        y = 80;
    }
    auto icon = [&](bool on, int quad) {
        if (!on) return;
        y += 40;
        draw_quad_at(list, hud_quads, quad, x, y, kWhite);
    };
    icon(word & kModRandom, 55);
    icon(word & kModFirstRowOnly, 56);
    // The marathon icon exists for player 1's word only; in player 2's word the flag shows
    // nothing but still takes its place in the column.
    if (word & kFlagMarathon) {
        y += 40;
        if (p == 0) draw_quad_at(list, hud_quads, 64, x, y, kWhite);
    }
    icon(word & kModSpeed, 60);
    // Compares the whole style field, because the icon belongs to kFlagDouble alone, without
    // player bits.
    icon((word & kFlagPlayStyle) == kFlagDouble, 59);
    icon(word & kModHalfTurn, 62);
    icon(word & kModFade, 61);
    y += 40;
    if (word & kModCopy) draw_quad_at(list, hud_quads, 63, x, y, kWhite);
    else if (word & kModMirror) draw_quad_at(list, hud_quads, 57, x, y, kWhite);
}

int Game::stage_quad(int last_stage) const {
    const int stage = options.stage;
    // Stage 1 gives 22, stage 2 gives 21; the last stage has its own sprite, 17, whatever its
    // number. Stage 0 or one past the last gives -1, no sprite.
    if (stage > 0 && stage < last_stage) return 23 - stage;
    if (stage == last_stage) return 17;
    return -1;
}

void Game::draw_stage(DrawList& list) const {
    int last_stage = options.stage_count;
    if (battle()) last_stage = options.battle_stage_count;
    else if (marathon()) last_stage = 2;
    else if (options.double_play) last_stage = 3;
    draw_quad(list, hud_quads, stage_quad(last_stage), 0, 0, kWhite);
}

void Game::draw_battle_bar(DrawList& list, int32_t beat_flash_now) {
    for (int quad : {69, 70, 67, 68, 65, 66}) draw_quad(list, hud_quads, quad, 0, 0, kWhite);
    if (usable(white)) {
        const auto b = static_cast<float>(battle_bar_shown);
        // Integer arithmetic: a flash of 24 gives a glow 84 pixels long, 12 gives 42, and 1 gives
        // 3.
        const auto f = static_cast<float>(beat_flash_now * 84 / 24);
        const Color red{1, 0, 0, 0.6f}, bright{1, 1, 1, 1}, dim{1, 1, 1, 0.3f};
        // Runs from the middle of the screen to b - 180, so 500 is the balance point with no red
        // at all. The two glows start 20 pixels either side of that edge and spread outward.
        emit_gradient(list, white, 320, 20, b - 180, 24, red, red);
        emit_gradient(list, white, b - 200, 20, b - 200 - f, 24, bright, dim);
        emit_gradient(list, white, b - 160, 20, b - 160 + f, 24, bright, dim);
    }
    draw_icons(list, 0);
    draw_icons(list, 1);
    const int quad = stage_quad(options.battle_stage_count);
    if (const ResolvedQuad* q = hud_sprite(hud_quads, quad)) {
        // Centers the stage sprite on the bar's edge: bar 500 and a width of 100 give x = 270.
        draw_quad_at(list, hud_quads, quad, static_cast<float>(battle_record().bar) - 180 - std::trunc(q->w / 2), q->y,
                     kWhite);
    }
}

void Game::draw_demo_label(DrawList& list) const {
    // Alternates bright and dim yellow on successive draws.
    const Color color = draw_count % 2 == 0 ? Color{1, 1, 0.3f, 1} : Color{0.3f, 0.3f, 0, 0.3f};
    draw_quad(list, hud_quads, 14, 0, 0, color);
    draw_quad(list, hud_quads, 15, 0, 0, color);
}

}  // namespace kav
