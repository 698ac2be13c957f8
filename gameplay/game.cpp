/*
 * Runs one play of a chart on a clock of 240 steps a second, from laying out the rows to the final
 * grade. The constructor assigns both players' lanes, then derives the tempo, the judgment windows
 * and a row index. After that step() moves the clock, takes queued input or plays by itself in a
 * demo, judges the row whose window is open and, on one step in four, runs a frame of animation
 * and ending logic. Judgments pass through award into score, combo and life; life, danger and the
 * last row then set the player states from which the ending is chosen.
 */
#include "gameplay/game.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "render/assets.h"
#include "scenery/dancer.h"

namespace kav {

const std::array<LifeRow, 20> kLifeTable = {{
    {0.35f, 0.3f, 0.2f, -3.15f, -6.5f, -2.2f, -5},
    {0.25f, 0.2f, 0.1f, -2.2f, -6.0f, -2.25f, -5},
    {0.22f, 0.2f, 0.2f, -2.3f, -6.3f, -2.3f, -6},
    {0.2f, 0.3f, 0.2f, -2.5f, -6.6f, -2.35f, -6},
    {0.2f, 0.3f, 0.2f, -3.0f, -7.0f, -2.4f, -7},
    {0.2f, 0.4f, 0.3f, -3.5f, -7.5f, -2.42f, -7},
    {0.2f, 0.4f, 0.3f, -3.5f, -8.0f, -2.43f, -7},
    {0.2f, 0.4f, 0.3f, -4.0f, -8.0f, -2.6f, -8},
    {0.2f, 0.4f, 0.3f, -4.0f, -9.0f, -2.65f, -8},
    {0.2f, 0.4f, 0.3f, -4.0f, -9.0f, -2.7f, -8},
    {0.2f, 0.4f, 0.3f, -4.0f, -9.0f, -2.75f, -8},
    {0.2f, 0.4f, 0.3f, -4.0f, -9.0f, -2.8f, -8},
    {0.2f, 0.4f, 0.3f, -4.0f, -9.0f, -2.84f, -8},
    {0.2f, 0.4f, 0.3f, -4.0f, -9.0f, -2.86f, -8},
    {0.2f, 0.4f, 0.3f, -4.0f, -9.0f, -2.9f, -8},
    {0.2f, 0.4f, 0.3f, -4.0f, -9.0f, -2.91f, -8},
    {0.2f, 0.4f, 0.3f, -4.0f, -9.0f, -2.92f, -8},
    {0.2f, 0.4f, 0.3f, -4.0f, -9.0f, -2.93f, -8},
    {0.2f, 0.4f, 0.3f, -4.0f, -9.0f, -2.94f, -8},
    {0.2f, 0.4f, 0.3f, -4.0f, -9.0f, -2.95f, -8},
}};

// Half-width of the perfect, great and good windows in percent of half a row, by difficulty.
const std::array<std::array<int32_t, 3>, 3> kWindowPercent = {{{40, 85, 90}, {30, 80, 85}, {20, 70, 80}}};

namespace {

constexpr int32_t kMaxLife = 42;
constexpr int32_t kDangerFrames = 600;
constexpr int64_t kBeatUnits = 14400;  // 240 steps x 60 seconds: beats x 14400 in step units
constexpr int64_t kSixthUnits = kBeatUnits / 6;
constexpr int32_t kBeatFlashSteps = 24;
constexpr const char* kArrowFiles[6] = {"arrow01", "arrow02", "arrow03", "arrow04", "arrow05", "arrow06"};

// Rounds halves away from zero.
int64_t round_half_away(double v) { return static_cast<int64_t>(std::round(v)); }
// Rounds halves to even, as the play's timing always has.
int64_t round_half_even(double v) { return static_cast<int64_t>(std::rint(v)); }


}  // namespace

Game::Game(Chart chart_in, const Bga& song, const Bga& second, const Assets& assets, GameOptions options_in)
    : chart(std::move(chart_in)),
      song_bga(std::make_shared<const Bga>(song)),
      second_bga(std::make_shared<const Bga>(second)),
      options(options_in) {
    options.stage = std::clamp(options.stage, 1, 5);
    options.song_level = std::clamp(options.song_level, 0, 19);
    options.judge_level = std::clamp(options.judge_level, 0, 5);
    options.stage_break = std::clamp(options.stage_break, 0, 4);
    random_.seed(static_cast<uint32_t>(options.seed));
    // Stage 1 wipes the credit's whole record, while later stages reset just the points and keep
    // the totals and the bar. The shown bar is therefore read after this call.
    battle_record().prepare_stage(options.stage);
    battle_bar_shown = battle_record().bar;

    // The order matters: the modifiers rearrange lanes that must already be assigned, and the
    // danger row and setup_clock read the rows as the modifiers left them.
    assign_rows();
    apply_modifiers(*this);
    resolve_hud(assets);
    for (int p = 0; p < 2; ++p) {
        if (!active_[p]) players[p].state = kNotPlaying;
    }

    int32_t n = 0;
    for (const Row& row : rows) n += (row.lanes[0] | row.lanes[1]) ? 1 : 0;
    const bool m = marathon();
    // n counts the rows with arrows for either player, and update_life compares the result with
    // grid_row. With n at 200, normal gives 100, or 66 in a marathon.
    switch (options.difficulty) {
        case 0: danger_row = m ? n / 2 : n * 3 / 5; break;
        case 1: danger_row = m ? n / 3 : n / 2; break;
        default: danger_row = m ? n / 5 : 0; break;
    }
    setup_clock();
}

void Game::assign_rows() {
    const bool battle_play = battle();
    rows.reserve(chart.rows.size());
    for (const ChartRow& source : chart.rows) {
        Row row;
        row.row = source.row;
        row.time_s = source.time_s;
        if (options.double_play) {
            // Double play packs both pads into player 1's word, the right pad from bit 5 up: left
            // 1 and right 1 give 1 | 32 = 33. take_input numbers lanes the same way.
            row.lanes = {static_cast<uint16_t>(source.left | source.right << 5), 0};
        } else if (options.solo_right) {
            row.lanes = {0, source.left};
        } else {
            row.lanes = {source.left, battle_play ? source.left : source.right};
        }
        for (int p = 0; p < 2; ++p) {
            if (row.lanes[p]) {
                active_[p] = true;
                ++rows_with_lanes[p];
            }
        }
        rows.push_back(row);
    }
}

void Game::setup_clock() {
    beat_rows = std::max(chart.rows_per_beat, 1);
    tempo = chart.bpm > 0 ? chart.bpm
                          : static_cast<float>(60.0 / (std::max(chart.row_seconds, 1e-6) * beat_rows));
    // The second taken off here cancels the one taken off in update_clock, so row 0 falls at
    // first_row_time_s. With strt 200 and a first row at 3.0 s, offset and lead are both 240, and
    // row 0 comes at tick 240 + 240 + 240 = 720.
    start_offset_steps = round_half_even(static_cast<float>(static_cast<int64_t>(chart.strt) * 240 - 24000) * 0.01f);
    lead_steps = round_half_away((chart.first_row_time_s - chart.strt / 100.0) * 240.0);
    const double per_second = static_cast<double>(1.0f / 60.0f);
    // At 120 beats a minute and 4 rows a beat this gives 240 / 2 / 4 = 30 steps. The lower bound
    // keeps a very fast tempo from giving rows of no length.
    row_steps = static_cast<int32_t>(std::max<int64_t>(
        round_half_even(240.0 / (static_cast<double>(tempo) * per_second) / beat_rows), 1));

    const int32_t half = row_steps / 2;
    const auto& percent = kWindowPercent[static_cast<size_t>(std::clamp(options.difficulty, 0, 2))];
    for (size_t i = 0; i < 3; ++i) {
        // The windows sit around the middle of the row. With 30 steps and the normal 30, 80 and 85
        // percent, w is 4, 12 and 13: perfect covers phases 11 to 19, great 3 to 27 and good 2 to
        // 28.
        auto w = static_cast<int32_t>(round_half_even(percent[i] * static_cast<double>(row_steps) *
                                                      static_cast<double>(0.005f)));
        window_low[i] = half - w;
        window_high[i] = half + w;
    }

    bool any_arrow = false;
    last_row = 0;
    first_arrow_row = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        last_row = i == 0 ? rows[i].row : std::max(last_row, rows[i].row);
        if (rows[i].lanes[0] | rows[i].lanes[1]) {
            first_arrow_row = any_arrow ? std::min(first_arrow_row, rows[i].row) : rows[i].row;
            any_arrow = true;
        }
    }
    // Lets row_at find a row without a search. Negative grid rows stay out, and of two rows on the
    // same grid row the later one wins.
    row_map.assign(static_cast<size_t>(std::max(last_row + 1, 0)), -1);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].row >= 0 && rows[i].row <= last_row) row_map[static_cast<size_t>(rows[i].row)] = static_cast<int32_t>(i);
    }

    for (int p = 0; p < 2; ++p) {
        float spacing = 15;
        switch (options.modifiers[p] & kModSpeed) {
            case kModSpeedX2: spacing = 30; break;
            case kModSpeedX4: spacing = 60; break;
            case kModSpeedX8: spacing = 120; break;
            default: break;
        }
        // With 2 rows a beat the spacing doubles, so a beat takes the same 60 pixels as at 4 rows:
        // 2 x 30 or 4 x 15.
        scroll_spacing[p] = chart.rows_per_beat == 2 ? spacing * 2 : spacing;
    }
}

void Game::resolve_hud(const Assets& assets) {
    for (size_t i = 0; i < 6; ++i) {
        const Texture* texture = assets.texture("", kArrowFiles[i]);
        if (texture) {
            // The sheets fill slots 2 to 7. A missing one makes the game not ready, while the
            // lookups further down are at most noted in missing.
            arrows[i + 2] = *texture;
        } else {
            missing.push_back(kArrowFiles[i]);
            ready_ = false;
        }
    }
    auto look_up = [&](const char* name, bool report) {
        const Texture* texture = assets.texture("", name);
        if (!texture && report) missing.push_back(name);
        return texture ? *texture : Texture{};
    };
    combo_digits = look_up("dec4", true);
    score_digits = look_up("dec2", true);
    white = look_up("white", false);
    if (!assets.sprite("", "gamescr.spr")) missing.push_back("gamescr.spr");
    hud_quads = resolve_quads(assets, "gamescr.spr", kHudQuadLimit);
    song_player = BgaPlayer(*song_bga, assets, missing);
    view_player = BgaPlayer(*second_bga, assets, missing);
}

bool Game::marathon() const { return (options.modifiers[1] & kFlagMarathon) != 0 || options.scene != nullptr; }

bool Game::can_fail() const {
    // With stage_break at 1, stage 1 cannot be failed but stage 2 can. A marathon can be failed on
    // any stage, a demo or a battle on none.
    return !options.demo && !battle() && (marathon() || options.stage > options.stage_break);
}

void Game::queue_input(InputEvent event) {
    // The lane check keeps take_input's shifts and flash indexes in range. Events must be queued
    // in step order, since take_input stops at the first one still in the future.
    if (options.demo || event.lane < 0 || event.lane > 9) return;
    events.push_back(event);
}

bool Game::take_audio_stop() {
    bool stop = audio_stop;
    audio_stop = false;
    return stop;
}

const Game::Row* Game::row_at(int64_t grid) const {
    if (grid < 0 || grid >= static_cast<int64_t>(row_map.size())) return nullptr;
    int32_t index = row_map[static_cast<size_t>(grid)];
    return index < 0 ? nullptr : &rows[static_cast<size_t>(index)];
}

Game::Row* Game::row_at(int64_t grid) { return const_cast<Row*>(std::as_const(*this).row_at(grid)); }

// The clock runs first because the rest reads its results, and input is taken before judging so
// that a press counts on its own step. Judging waits for the song to start, but earlier presses
// still light their lanes.
void Game::step() {
    update_clock();
    if (beat_changed) beat_flash = kBeatFlashSteps;
    else if (beat_flash > 0) --beat_flash;
    if (row_changed) update_stage_cues();

    if (options.demo) {
        for (int p = 0; p < 2; ++p) {
            if (active_[p]) autoplay_lane(p);
        }
    } else {
        take_input();
        if (started) {
            for (int p = 0; p < 2; ++p) {
                if (active_[p]) judge_lane(p);
            }
        }
    }
    if (tick % 4 == 0) run_frame();
    ++tick;
}

// The tempo is a float, so the product is a single-precision one, rounded as such.
int64_t Game::beat_units(int64_t steps) const {
    const float units = tempo * static_cast<float>(steps);
    return round_half_even(units);
}

int64_t Game::song_units_at(int64_t step_tick) const {
    return beat_units(step_tick - lead_steps - 240 - start_offset_steps);
}

int64_t Game::view_steps() const { return std::lround(options.visual_offset_ms * 240.0 / 1000.0); }

int32_t Game::beat_flash_ahead(int64_t ahead) const {
    if (ahead == 0) return beat_flash;
    // The flash starts at 24 on the step whose beat differs from the step before, and loses one
    // a step after it.
    const int64_t last = tick - 1 + ahead;
    // Looks back from the viewed step for the latest beat change: one on that very step gives 24,
    // one ten steps earlier gives 14.
    for (int32_t age = 0; age < kBeatFlashSteps; ++age) {
        if (song_units_at(last - age) / kBeatUnits != song_units_at(last - age - 1) / kBeatUnits) {
            return kBeatFlashSteps - age;
        }
    }
    return 0;
}

int64_t Game::sixth_ahead(int64_t ahead) const {
    return ahead == 0 ? sixth : song_units_at(tick - 1 + ahead) / kSixthUnits;
}

void Game::update_clock() {
    song_step = tick - lead_steps - 240;
    // Beats, rows and sixths are all cut from this one position, so they cannot drift apart. The
    // changed flags hold for a single step, which is why step() uses them at once.
    const int64_t e = beat_units(song_step - start_offset_steps);
    if (song_step >= start_offset_steps) started = true;

    const int64_t new_beat = e / kBeatUnits;
    beat_changed = new_beat != beat;
    beat = new_beat;

    const int64_t new_row = e * beat_rows / kBeatUnits;
    row_changed = new_row != grid_row;
    grid_row = new_row;
    if (row_changed && started) cue_row = grid_row;
    sixth = e / kSixthUnits;

    // Looking half a row ahead opens the window before the row's own time, which then falls in the
    // middle, where setup_clock centres the windows.
    const int64_t s = song_step + row_steps / 2 - start_offset_steps;
    const int64_t judged = s < 0 ? 0 : beat_units(s) * beat_rows / kBeatUnits;
    if (judged != judged_row) {
        judged_row = judged;
        phase = 1;
        window_open = true;
    } else if (window_open) {
        // phase starts at 1, so it reaches row_steps one step before the next row is normally due.
        // On that closed step take_input drops the old presses.
        if (++phase == row_steps) {
            phase = 0;
            window_open = false;
        }
    }
}

void Game::update_stage_cues() {
    cue_toggle = !cue_toggle;
    lights.trigger(3);
    if (!cue_toggle) lights.trigger(4);
    lights.trigger(5);
    lights.trigger(6);
    // cue_row stays at -1 until the song has started, so the chart's cues wait for it, while the
    // lights above follow any row change.
    if (cue_row < 0 || cue_row >= static_cast<int64_t>(chart.cues.size())) return;
    const uint8_t cue = chart.cues[static_cast<size_t>(cue_row)];
    if (cue & kCueCameraCut) {
        if (options.dancer) options.dancer->cut_camera();
        lights.trigger(2);
    }
    if (cue & kCueLightBurst) {
        lights.trigger(0);
        lights.trigger(1);
    }
}

void Game::take_input() {
    // Presses add up while the window is open, so a chord can be completed over several steps.
    // Releases take nothing away.
    if (!window_open) pressed = {0, 0};
    for (; next_event < events.size() && events[next_event].step <= tick; ++next_event) {
        const InputEvent& event = events[next_event];
        if (!event.pressed) continue;
        const int p = options.double_play ? 0 : event.lane / 5;
        const int lane = options.double_play ? event.lane : event.lane % 5;
        pressed[p] |= static_cast<uint16_t>(1u << lane);
        LaneFlash& flash = flashes[p][lane];
        if (flash.state != 2) flash = {1, 0};
    }
    if (next_event == events.size()) {
        events.clear();
        next_event = 0;
    }
}

void Game::judge_lane(int p) {
    const int64_t r = judged_row;
    Row* row = row_at(r);
    const uint16_t wanted = row && row->judged[p] == kNone ? row->lanes[p] : 0;
    if (window_open) {
        if (r != hit_row[p] && (!row || row->judged[p] == kNone)) hit_done[p] = false;
        // All wanted lanes must have been pressed, and extra ones do no harm. The step that
        // completes the set decides the judgment: with the 30-step row of setup_clock, phase 21 is
        // a great and phase 1 a bad.
        if (wanted && (wanted & pressed[p]) == wanted && !hit_done[p]) {
            hit_row[p] = static_cast<int32_t>(r);
            hit_done[p] = true;
            Judgment judgment = kBad;
            if (window_low[0] <= phase && phase <= window_high[0]) judgment = kPerfect;
            else if (window_low[1] <= phase && phase <= window_high[1]) judgment = kGreat;
            else if (window_low[2] <= phase && phase <= window_high[2]) judgment = kGood;
            row->judged[p] = judgment;
            award(p, judgment, wanted);
        }
    }
    // miss_row holds the row that was under judgment on the step before. Once judged_row moves on,
    // that row can no longer be hit, so arrows left unjudged on it count as one miss, however many
    // lanes they span.
    if (r != miss_row[p]) {
        Row* previous = row_at(miss_row[p]);
        if (previous && previous->lanes[p] && previous->judged[p] == kNone) {
            previous->judged[p] = kMiss;
            award(p, kMiss, previous->lanes[p]);
        }
        miss_row[p] = static_cast<int32_t>(r);
    }
}

void Game::autoplay_lane(int p) {
    const int64_t r = judged_row;
    Row* row = row_at(r);
    if (window_open && r != hit_row[p] && (!row || row->judged[p] == kNone)) hit_done[p] = false;
    const uint16_t wanted = row && row->judged[p] == kNone ? row->lanes[p] : 0;
    if (wanted && !hit_done[p] && phase >= 2 && phase <= 16) {
        hit_row[p] = static_cast<int32_t>(r);
        hit_done[p] = true;
        // The remainders 0 to 30 are 31 of 100, so about 31 percent of the demo's hits are goods
        // and the rest perfects.
        const Judgment judgment = random_() % 100 <= 30 ? kGood : kPerfect;
        row->judged[p] = judgment;
        award(p, judgment, wanted);
    }
}

// Applies one judgment to a whole row. The combo and the miss streak change first, because the
// bonus and the penalty further down read their new values.
void Game::award(int p, Judgment judgment, uint16_t lanes) {
    Player& player = players[p];
    const LifeRow& l = life_row();
    player.last_judgment = judgment;
    displays[p].active = true;
    displays[p].judgment = judgment;
    displays[p].timer = 0;
    if (judgment == kNone) return;

    switch (judgment) {
        case kPerfect:
        case kGreat: {
            const bool perfect = judgment == kPerfect;
            player.miss_streak = 0;
            player.score += perfect ? 1000 : 500;
            player.combo += 1;
            player.life += perfect ? l.perfect : l.great;
            (perfect ? player.perfects : player.greats) += 1;
            for (int lane = 0; lane < 10; ++lane) {
                if (lanes & (1u << lane)) flashes[p][lane] = {2, 0};
            }
            break;
        }
        case kGood:
            player.score += 100;
            player.combo = 0;
            player.miss_streak = 0;
            player.goods += 1;
            break;
        case kBad:
            player.score -= 700;
            player.life += l.bad;
            player.combo = 0;
            player.miss_streak += 1;
            player.bads += 1;
            break;
        default:  // miss
            player.score -= 1500;
            player.life += l.miss;
            player.combo = 0;
            player.miss_streak += 1;
            player.miss_total += 1;
            player.misses += 1;
            break;
    }
    player.max_combo = std::max(player.max_combo, player.combo);
    // The bonus starts with the fourth hit in a row: a perfect that brings the combo to 4 scores
    // 1000 + 1000. battle_points draws its line at the same combo.
    if (player.combo >= 4) {
        player.score += 1000;
        player.life += l.combo_bonus;
    }
    if (battle()) battle_record().points[p] += battle_points(judgment, player.combo);
    // Bads and misses share the streak, and the life step is negative, so the loss grows: at level
    // 0 the fifth in a row costs 5 x 2.2 = 11 life on top of its own.
    if (player.miss_streak >= 4) {
        player.score -= 1000;
        player.life += static_cast<float>(player.miss_streak) * l.per_streak_step;
    }
    player.score = std::max(player.score, 0);
    update_life(p);
}

void Game::update_life(int p) {
    Player& player = players[p];
    const LifeRow& l = life_row();
    if (!options.demo && !battle()) {
        // Danger starts below 3 life once past danger_row and ends at 3 or more. Either change
        // restarts danger_timer, which both players share.
        if (player.life < 3 && !player.danger && grid_row > danger_row && (marathon() || options.stage > options.stage_break)) {
            player.danger = true;
            danger_timer = 0;
        }
    }
    if (player.life >= 3 && player.danger) {
        player.danger = false;
        danger_timer = 0;
    }
    // Reaching the floor is not enough to fail: danger_timer must also have passed 600 frames, ten
    // seconds. As award is the caller, a failure lands on a judgment and not at the moment the
    // timer passes its limit.
    if (player.life <= l.floor) {
        player.life = l.floor;
        if (can_fail() && player.state != kShort && player.state != kCleared && player.state != kNotPlaying &&
            danger_timer > kDangerFrames) {
            player.state = kFailed;
        }
    }
    player.life = std::min(player.life, static_cast<float>(kMaxLife));
}

void Game::run_frame() {
    previous_flashes = flashes;
    previous_displays = displays;
    for (auto& pad : flashes) {
        for (LaneFlash& flash : pad) {
            if (flash.state == 0) continue;
            if (flash.timer >= 15) flash = {0, 0};
            else ++flash.timer;
        }
    }
    if (battle() && !frozen) {
        // Read before the bar moves, so the shown bar trails the record by a frame.
        battle_bar_shown = battle_record().bar;
        battle_record().move_bar();
    }
    for (int p = 0; p < 2; ++p) {
        previous_displays[p].combo = players[p].combo;
        JudgmentDisplay& display = displays[p];
        if (!display.active) continue;
        if (display.timer >= 40) display = {};
        else ++display.timer;
    }
    if (options.dancer_ready && options.dancer && !frozen) {
        options.dancer->frame();
        lights.tick();
    }
    if (options.scene && !frozen) scene_frame() = next_scene_frame(*options.scene, scene_frame());
    ++frame_count;
    if (!options.demo) {
        // The ending is looked at first, so a state set by update_end_states starts its ending on
        // the next frame.
        update_ending();
        update_end_states();
    }
}

// The ending sequences' frame counts (60 frames a second).
namespace ending {
// Failure: the play field runs on until its picture is frozen, the music pauses with the failure
// sound, then the frozen picture holds before the second phase fades it out.
constexpr int32_t kFailureMovingFrames = 80;
constexpr int32_t kFailureFrozenDisplay = 82;
constexpr int32_t kFailureSoundFrame = 22;
constexpr int32_t kFailureFailSound = 7;
constexpr int32_t kFailureFailVoice = 7;
constexpr int32_t kFailurePhaseFrames = 240;
constexpr int32_t kFailureFadeFrom = 119;
// Short: the display runs 30 frames, jumps 113 ticks ahead, shows only its caption from tick 217
// and fades from tick 360; the music pauses at frame 15 and the play ends at frame 480.
constexpr int32_t kShortRunFrames = 30;
constexpr int32_t kShortJump = 113;
constexpr int32_t kShortCaptionDisplay = 217;
constexpr int32_t kShortFadeDisplay = 360;
constexpr int32_t kShortAudioStopFrame = 15;
constexpr int32_t kShortFrames = 480;
// Cleared: the display runs up to its last tick, the play ends a while after.
constexpr int32_t kClearedDisplay = 120, kClearedBattleDisplay = 30;
constexpr int32_t kClearedFrames = 240, kClearedBattleFrames = 60;
constexpr float kFadeStep = 0.02f;
}  // namespace ending

void Game::update_ending() {
    using namespace ending;
    const PlayerState s0 = players[0].state, s1 = players[1].state;
    auto failed_or_out = [](PlayerState s) { return s == kFailed || s == kNotPlaying; };
    auto not_cleared = [](PlayerState s) { return s == kFailed || s == kShort || s == kNotPlaying; };
    // The kind is chosen once and kept. The failure test must come before the short test, which
    // two failed players would pass too. One player failing while the other still plays matches no
    // test, so the play goes on.
    if (ending_kind == kNoEnding) {
        if (failed_or_out(s0) && failed_or_out(s1)) ending_kind = kEndingFailure;
        else if (not_cleared(s0) && not_cleared(s1)) ending_kind = kEndingShort;
        else if (s0 == kCleared || s1 == kCleared) ending_kind = kEndingCleared;
        else return;
    }
    if (is_finished) return;

    const int32_t before = ending_timer;
    const int32_t after = before + 1;
    switch (ending_kind) {
        case kEndingFailure:
            if (!ending_second_phase) {
                ending_timer = after;
                // The display moves for 81 frames, then holds until the timer reaches 240. The
                // second phase counts from 0 to 240 again, so a failure lasts 480 frames, eight
                // seconds.
                if (before <= kFailureMovingFrames) {
                    ending_display = after;
                    if (after == kFailureSoundFrame) {
                        audio_stop = true;
                        sounds.push(kFailureFailSound, kFailureFailVoice);
                    }
                } else {
                    frozen = true;
                    ending_display = kFailureFrozenDisplay;
                    if (after >= kFailurePhaseFrames) {
                        ending_second_phase = true;
                        ending_timer = 0;
                        ending_display = 0;
                    }
                }
            } else {
                ending_display = std::min(after, kFailurePhaseFrames);
                if (before >= kFailureFadeFrom) fade = std::max(fade - kFadeStep, 0.0f);
                ending_timer = std::min(after, kFailurePhaseFrames);
                if (after >= kFailurePhaseFrames) is_finished = true;
            }
            break;
        case kEndingShort:
            // A timer of 29 shows tick 30, and 30 shows 143. The caption comes at 104 and the fade
            // starts at 247, taking about 50 frames to reach black.
            ending_display = before < kShortRunFrames ? before + 1 : before + kShortJump;
            if (ending_display >= kShortCaptionDisplay) ending_caption = true;
            if (ending_display >= kShortFadeDisplay) fade = std::max(fade - kFadeStep, 0.0f);
            if (after == kShortAudioStopFrame) audio_stop = true;
            ending_timer = after;
            if (after >= kShortFrames) {
                ending_timer = kShortFrames;
                is_finished = true;
            }
            break;
        default: {
            const bool battle_play = battle();
            ending_display = std::min(before, battle_play ? kClearedBattleDisplay : kClearedDisplay);
            ending_timer = after;
            if (after >= (battle_play ? kClearedBattleFrames : kClearedFrames)) {
                ending_timer = kClearedFrames;
                is_finished = true;
            }
            break;
        }
    }
}

void Game::update_end_states() {
    if (rows.empty()) return;
    // Five rows past the last one, its window has shut and a miss on it has been counted.
    const bool over = grid_row >= static_cast<int64_t>(last_row) + 5;
    if (battle()) {
        if (over) players[0].state = players[1].state = kCleared;
        return;
    }
    if (over) {
        for (int p = 0; p < 2; ++p) {
            Player& player = players[p];
            if (player.state == kFailed || player.state == kNotPlaying) continue;
            // Clearing takes more than 1 life and misses on no more than half of the player's
            // arrow rows, rounded down: of 101 rows, 50 misses clear and 51 fall short.
            if (player.life <= 1) player.state = kShort;
            else player.state = player.miss_total <= rows_with_lanes[p] / 2 ? kCleared : kShort;
        }
    }
    if (every_active_player_in_danger()) ++danger_timer;
}

// True when no player is active too: nobody is out of danger.
bool Game::every_active_player_in_danger() const {
    for (int p = 0; p < 2; ++p) {
        if (active_[p] && !players[p].danger) return false;
    }
    return true;
}

bool Game::finished() const {
    if (!options.demo) return is_finished;
    // A demo does not run update_ending, so it ends by time, after 51 seconds of steps, or earlier
    // on a coin or free play.
    if (tick / 240 >= 51) return true;
    if (!options.coins) return false;
    return options.coins->free_play() || options.coins->coin_count > 0;
}

char Game::grade(int p) const {
    const Player& player = players[p];
    const int32_t total = player.perfects + player.greats + player.goods + player.bads + player.misses;
    // With 73 perfects, 17 greats, 10 misses and a best combo of 60, v is 73 + 15.3 - 10 + 1.8 =
    // 80.1 over 100 rows, a B; without the combo bonus 78.3 gives a C. Goods add nothing but still
    // count in the total.
    float v = static_cast<float>(player.perfects) + 0.9f * static_cast<float>(player.greats) -
              0.5f * static_cast<float>(player.bads) - static_cast<float>(player.misses);
    if (options.combo_bonus) v += 0.03f * static_cast<float>(player.max_combo);
    if (total > 0) {
        const float r = v / static_cast<float>(total);
        if (r >= 0.98f && player.bads == 0 && player.misses == 0) return 'S';
        if (r >= 0.9f) return 'A';
        if (r >= 0.8f) return 'B';
        if (r >= 0.7f) return 'C';
        if (r >= 0.6f) return 'D';
    }
    // Reached with a ratio below 0.6 or no judgments at all; a cleared play still gets a D.
    return player.state == kCleared ? 'D' : 'F';
}

}  // namespace kav
