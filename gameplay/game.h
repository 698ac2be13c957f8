// One play of one chart: timing, judgment, score, combo, life, endings.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/coin_box.h"
#include "base/sound_call.h"
#include "documents/bga.h"
#include "documents/chart.h"
#include "gameplay/battle.h"
#include "gameplay/play_bits.h"
#include "include/kav.h"
#include "render/draw_list.h"
#include "render/resolved_quad.h"
#include "scenery/bga_player.h"
#include "scenery/dancer_lights.h"
#include "scenery/scene.h"

namespace kav {

struct Assets;
struct Dancer;

// A row's judgment for one player; the values are the C ABI's KAV_JUDGMENT_ codes.
enum Judgment : int32_t {
    kNone = KAV_JUDGMENT_NONE,
    kPerfect = KAV_JUDGMENT_PERFECT,
    kGreat = KAV_JUDGMENT_GREAT,
    kGood = KAV_JUDGMENT_GOOD,
    kBad = KAV_JUDGMENT_BAD,
    kMiss = KAV_JUDGMENT_MISS,
};

// Where a player stands in the play.
enum PlayerState : uint8_t {
    kPlaying = 0,
    kFailed = 1,     // the life ran out past the stage break
    kShort = 2,      // finished, short of the mark
    kCleared = 3,
    kNotPlaying = 4,  // no arrows for this player in this play
};

// How the play ends, once every player is done.
enum EndingKind : int32_t {
    kNoEnding = 0,       // someone still plays
    kEndingFailure = 1,  // everyone failed or was not playing
    kEndingShort = 2,    // nobody cleared, not everyone failed
    kEndingCleared = 3,  // someone cleared
};

struct InputEvent {
    int64_t step = 0;   // engine step at which the panel changed
    int32_t lane = 0;   // 0..9
    bool pressed = false;
};

// How a play is set up; every pointer is borrowed from the engine and may be null, in which case
// the game keeps its own.
struct GameOptions {
    std::array<int32_t, 2> modifiers{0, 0};  // players' modifier words; the second carries the game flags
    int32_t seed = 0;                        // seeds the random modifiers and the demo
    int32_t judge_level = 0;                 // 0..5: widens or narrows the judgment windows
    int32_t stage = 1;                       // 1..5 within the credit
    int32_t song_level = 0;                  // 0..19: the life table's row
    bool double_play = false;                // one player on both pads
    const Scene* scene = nullptr;            // the flight scene, drawn instead of the background
    int32_t* scene_frame = nullptr;          // the scene's camera frame, carried across stages
    Dancer* dancer = nullptr;                // the loaded dancer, even when not shown
    bool dancer_ready = false;               // the dancer dances in this play
    int32_t difficulty = 1;                  // machine setting: 0 easy, 1 normal, 2 hard
    int32_t stage_break = 1;                 // machine setting: nobody fails up to stage_break + 1
    const CoinBox* coins = nullptr;          // a coin ends a demo
    // Draws the credit display over the play, as the caller keeps it: into the list, for a demo
    // or a play, with player 1 and player 2 shown as in, in double play, at the play's frame
    // count. Empty: no credit display.
    std::function<void(DrawList& list, bool demo, bool player1_in, bool player2_in, bool double_play, int frame)>
        draw_credits;
    bool demo = false;                       // the machine plays by itself
    bool solo_right = false;                 // a single player on the right pad
    int32_t stage_count = 4;                 // machine setting: stages per credit
    int32_t battle_stage_count = 2;          // machine setting: stages per credit in battle
    int32_t reserved_mode = 0;
    bool combo_bonus = true;                 // scores shown and combos rewarded
    int32_t* life_blink = nullptr;           // the life bars' flicker phase, carried across stages
    BattleRecord* battle = nullptr;          // the credit's battle record
    // The play field is drawn as if the song were this many milliseconds further along, for a
    // display that shows frames late; judgment, sounds and the step clock keep the music's time.
    int32_t visual_offset_ms = 0;
};

struct LifeRow {
    float combo_bonus, perfect, great, bad, miss, per_streak_step, floor;
};
extern const std::array<LifeRow, 20> kLifeTable;
extern const std::array<std::array<int32_t, 3>, 3> kWindowPercent;

class Game {
public:
    struct Row {
        int32_t row = 0;
        double time_s = 0;
        std::array<uint16_t, 2> lanes{0, 0};
        std::array<Judgment, 2> judged{kNone, kNone};
    };

    struct Player {
        float life = 15.0f;           // from the life table's floor up to 42
        bool danger = false;          // low life past the danger row: the danger timer runs
        int32_t miss_total = 0;       // misses counted for the end-of-song test
        PlayerState state = kPlaying;
        int32_t score = 0;            // never negative
        int32_t combo = 0, max_combo = 0, miss_streak = 0;
        int32_t perfects = 0, greats = 0, goods = 0, bads = 0, misses = 0;
        Judgment last_judgment = kNone;
    };

    struct LaneFlash {
        uint8_t state = 0;  // 0 idle, 1 pressed, 2 hit
        int32_t timer = 0;
    };

    struct JudgmentDisplay {
        bool active = false;
        Judgment judgment = kNone;
        int32_t timer = 0;
        int32_t combo = 0;
    };

    using ResolvedQuad = kav::ResolvedQuad;

    Game(Chart chart, const Bga& song, const Bga& second, const Assets& assets, GameOptions options);

    void step();
    // Draws one frame of the play, alpha being the elapsed fraction of the next step.
    void draw(DrawList& list, double alpha);
    // The game-view animation alone, as the results' game-over fade shows it.
    void draw_overlay(DrawList& list, float tick, float brightness) const;
    void queue_input(InputEvent event);
    bool take_audio_stop();
    bool finished() const;
    char grade(int player) const;
    PlayerState lane_state(size_t player) const { return players[player].state; }
    bool ready() const { return ready_; }
    bool active(int player) const { return active_[player]; }
    int32_t flags() const { return options.modifiers[1]; }
    bool battle() const { return (options.modifiers[1] & kFlagBattle) != 0; }

    // Public state, read by the session interface, the drawing and the tests.
    Chart chart;
    // Shared, so that copies of a game draw from documents that outlive them.
    std::shared_ptr<const Bga> song_bga;
    std::shared_ptr<const Bga> second_bga;
    GameOptions options;
    std::vector<Row> rows;
    std::array<Player, 2> players;
    std::vector<std::string> missing;
    SoundQueue sounds;

    // Timing. The game runs in steps of 1/240 s; song positions are in beats x 14400.
    int64_t tick = 0;                       // steps run since construction
    int64_t lead_steps = 0;                 // from the music's start to row 0's time, less its delay
    int64_t start_offset_steps = 0;         // the chart's start delay (about 2.4 x strt - 240)
    float tempo = 0;                        // beats per minute
    int32_t beat_rows = 1;                  // grid rows per beat
    int32_t row_steps = 1;                  // steps per grid row: a judgment window's length
    std::array<int32_t, 3> window_low{};    // perfect, great, good windows: first step of the row
    std::array<int32_t, 3> window_high{};   // ... and last step, counted by `phase`
    int64_t song_step = 0;                  // the step in the song (tick less lead and one second)
    bool started = false;                   // row 0's time has come
    int64_t beat = 0;                       // whole beats since row 0
    bool beat_changed = false;
    int64_t grid_row = 0;                   // the row at the song position
    bool row_changed = false;
    int64_t cue_row = -1;                   // the row whose stage cue fires next
    int64_t sixth = 0;                      // sixths of a beat since row 0: the arrows' animation
    int64_t judged_row = 0;                 // the row under judgment, half a row ahead
    int32_t phase = 0;                      // steps since the judged row's window opened
    bool window_open = false;
    std::array<float, 2> scroll_spacing{15, 15};  // pixels per grid row, per player

    // Input and judging.
    // Queued input, oldest first from `next_event`; emptied (not freed) once all are taken, so a
    // steady play allocates nothing.
    std::vector<InputEvent> events;
    size_t next_event = 0;
    std::array<uint16_t, 2> pressed{0, 0};       // lanes pressed in the open window, per player
    std::array<int32_t, 2> hit_row{-1, -1};      // the row a player last hit
    std::array<bool, 2> hit_done{false, false};
    std::array<int32_t, 2> miss_row{-1, -1};     // the row a player last missed
    std::vector<int32_t> row_map;                // grid row to index into `rows`, -1 where none
    int32_t last_row = 0;                        // the chart's largest grid row
    int32_t first_arrow_row = 0;                 // its smallest grid row with arrows
    std::array<int32_t, 2> rows_with_lanes{0, 0};
    int32_t danger_row = 0;                      // past this row low life means danger

    // Feedback for drawing, with the previous frame's copies.
    std::array<std::array<LaneFlash, 10>, 2> flashes{};
    std::array<std::array<LaneFlash, 10>, 2> previous_flashes{};
    std::array<JudgmentDisplay, 2> displays{};
    std::array<JudgmentDisplay, 2> previous_displays{};
    int32_t beat_flash = 0;                      // steps left of the receptors' beat flash
    int32_t battle_bar_shown = 500;
    int64_t frame_count = 0;                     // frames (every fourth step) run

    // The dancer's stage lights, flashed by the stage cues; dark as the song starts.
    DancerLights lights;
    bool cue_toggle = false;

    // Ending. Frames count at 60 a second.
    EndingKind ending_kind = kNoEnding;
    bool ending_second_phase = false;  // a failure's fade after its freeze
    int32_t ending_timer = 0;          // frames since the ending began
    int32_t ending_display = 0;        // the game view's tick that the ending shows
    float fade = 1.0f;                 // brightness of the ending's picture, 1 down to 0
    bool frozen = false;               // the play field stops moving
    bool ending_caption = false;       // only the ending's picture shows
    bool is_finished = false;
    bool audio_stop = false;           // the host should pause the music (taken once)
    int32_t danger_timer = 0;          // frames every active player has been in danger

    // HUD resources, looked up once at construction.
    std::array<Texture, 8> arrows{};
    std::vector<ResolvedQuad> hud_quads;
    Texture combo_digits{};
    Texture score_digits{};
    Texture white{};
    BgaPlayer song_player;
    BgaPlayer view_player;
    int64_t draw_count = 0;

    BattleRecord& battle_record() { return options.battle ? *options.battle : own_battle_; }
    int32_t& scene_frame() { return options.scene_frame ? *options.scene_frame : own_scene_frame_; }
    int32_t scene_frame() const { return options.scene_frame ? *options.scene_frame : own_scene_frame_; }
    const BattleRecord& battle_record() const { return options.battle ? *options.battle : own_battle_; }
    int32_t& life_blink(int player) { return options.life_blink ? options.life_blink[player] : own_life_blink_[player]; }

private:
    void assign_rows();
    void setup_clock();
    void resolve_hud(const Assets& assets);
    void draw_bga(DrawList& list, double t) const;
    void draw_receptors(DrawList& list, int p, int32_t beat_flash_now) const;
    void draw_arrows(DrawList& list, double t, int64_t sixths) const;
    void draw_judgment(DrawList& list, int p) const;
    void draw_score(DrawList& list, int p) const;
    void draw_life_bar(DrawList& list, int p);
    void draw_icons(DrawList& list, int p) const;
    void draw_stage(DrawList& list) const;
    int stage_quad(int last_stage) const;
    void draw_battle_bar(DrawList& list, int32_t beat_flash_now);
    void draw_demo_label(DrawList& list) const;
    void draw_arrow_tile(DrawList& list, int sheet, int frame, float x, float y, float size, int rotation,
                         Color color) const;
    float column_x(int player, int lane) const;
    // Beats x 14400 that `steps` 1/240 s steps span at the tempo.
    int64_t beat_units(int64_t steps) const;
    // The song position in beats x 14400 once the step of tick `step_tick` has run.
    int64_t song_units_at(int64_t step_tick) const;
    // The steps the drawing runs ahead of the step clock: the visual offset, rounded.
    int64_t view_steps() const;
    // The receptors' beat flash and the arrows' animation as they stand `ahead` steps from now.
    int32_t beat_flash_ahead(int64_t ahead) const;
    int64_t sixth_ahead(int64_t ahead) const;
    void update_clock();
    void update_stage_cues();
    void take_input();
    void judge_lane(int p);
    void autoplay_lane(int p);
    void award(int p, Judgment judgment, uint16_t lanes);
    void update_life(int p);
    void run_frame();
    void update_ending();
    void update_end_states();
    const Row* row_at(int64_t grid) const;
    Row* row_at(int64_t grid);
    bool marathon() const;
    bool every_active_player_in_danger() const;
    bool can_fail() const;
    const LifeRow& life_row() const { return kLifeTable[static_cast<size_t>(options.song_level)]; }

    std::mt19937 random_;
    BattleRecord own_battle_;
    int32_t own_scene_frame_ = 0;
    int32_t own_life_blink_[2] = {0, 0};
    std::array<bool, 2> active_{false, false};
    bool ready_ = true;

    friend void apply_modifiers(Game& game);
};

// Rearranges the rows' lanes by the players' modifier words, once at construction.
void apply_modifiers(Game& game);
// The lanes that `count` random picks land on, drawn from `random`.
uint16_t random_lanes(int count, std::mt19937& random);

}  // namespace kav
