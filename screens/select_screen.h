// The selection before every stage of a credit: the mode screen on the first stage, then the
// song choice among four slots or in the catalogue, under a countdown; a second player may join
// and pad codes switch modifiers or hidden modes. The chosen song's title picture is shown last.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/coin_box.h"
#include "base/sound_call.h"
#include "documents/bga.h"
#include "documents/stage_config.h"
#include "render/assets.h"
#include "render/draw_list.h"
#include "scenery/bga_player.h"
#include "screens/credit_hud.h"
#include "screens/select_session.h"

namespace kav {

class SelectScreen {
public:
    enum State { kModeScreen = 0, kSongChoice = 1, kChosen = 2, kTitleShown = 3, kDone = 4 };
    enum ModePhase { kModeAppearing = 0, kModeChoosing = 1, kModeChosen = 2 };
    enum MusicPhase { kSongsAppearing = 3, kChoosingSlot = 4, kSongChosen = 5, kBrowsing = 7 };
    // Events for the host.
    enum Event { kModeMusic = 0, kPreview = 2, kStopMusic = 3, kRequestTitle = 4, kStartPlay = 5 };
    enum Direction { kSettled = 0, kBack = 1, kForward = 2 };
    static constexpr int32_t kNothing = 9;

    struct Slot {
        StageSong song;
        bool valid = false;
    };

    // What the machine and the credit bring to a selection. The pointers are the engine's and
    // outlive the screen.
    struct Setup {
        const StageConfig* config = nullptr;      // the disc's songs, modes and offsets
        std::shared_ptr<const Bga> sel1;          // mode pictures
        std::shared_ptr<const Bga> sel2;          // frames, overlays and the cursor, in the machine's language
        std::shared_ptr<const Bga> cdsel;         // song banners and the level mark
        CoinBox* coins = nullptr;                 // joining spends from it
        SelectSession* session = nullptr;         // the credit's record
        bool event_mode = false;                  // the machine's game mode is event
        int32_t stage_count = 4;                  // stages per credit
        std::array<int32_t, 2>* clear_counts = nullptr;  // null: no counters to read or raise
        bool unlock_all = false;                  // every hidden song selectable
        bool verada = false;
    };

    SelectScreen(const Setup& setup, const Assets& assets);

    void step();
    void press(int lane);
    void release(int lane);
    std::optional<int32_t> take_event();
    void browse(int32_t direction);

    // The five title textures of the chosen song, to be requested in scope "title".
    std::vector<std::string> title_textures() const;
    void title_ready(const Assets& assets);

    std::string chart_name() const;
    StageTrack song_track() const;
    int32_t chosen_track() const { return chosen().song.track; }
    int32_t chosen_level() const { return chosen().song.level < 2 ? 0 : chosen().song.level - 1; }
    int32_t seconds_left() const { return (timer_start + time_limit - frames) / 60; }
    int32_t font_mode() const { return session->stage == 1 ? 1 : 2; }

    void draw(DrawList& list) const;  // select_screen_drawing.cpp

    const StageConfig* config;
    CoinBox* box;            // the engine's; joining spends from it
    SelectSession* session;  // the engine's record of the credit
    bool event_mode;
    int32_t stage_count;
    std::array<int32_t, 2>* clear_counts;
    bool unlock_all;
    bool verada;
    std::vector<std::string> missing;
    std::shared_ptr<const Bga> sel1_bga;  // kept alive for the players, which borrow their keys
    std::shared_ptr<const Bga> sel2_bga;
    std::shared_ptr<const Bga> cdsel_bga;
    BgaPlayer sel1_player;
    BgaPlayer sel2_player;
    BgaPlayer cdsel_player;
    CreditHud hud;
    Texture dec2{};

    SoundQueue sounds;
    std::vector<int32_t> events;
    int32_t state = kModeScreen;
    int64_t steps = 0;
    int32_t frames = 0;
    int32_t phase_frames = 0;
    int32_t anim = 0;
    int32_t mode_phase = kModeAppearing;
    int32_t music_phase = kSongsAppearing;
    int32_t time_limit = 1200;
    int32_t timer_start = 0;
    int32_t seconds = 0;
    int32_t announced = 0;
    int32_t cursor = kNothing;
    int32_t cursor_prev = 8;
    std::array<Slot, 4> slots{};
    int32_t chosen_slot = 0;
    int32_t preview_track = 0;
    bool preview_started = false;
    int32_t browse_pos = 0;
    int32_t browse_group = 0;
    int32_t browse_dir = kSettled;
    std::array<bool, 10> pressed{};
    std::array<bool, 10> held{};
    std::array<std::string, 2> codes;
    struct TitlePiece {
        Texture texture;
        float x, y, width, height;
        float left, top, right, bottom;
    };
    std::vector<TitlePiece> title_quads;
    int32_t title_frames = 0;

private:
    void draw_mode_screen(DrawList& list) const;
    void draw_song_choice(DrawList& list) const;
    void draw_catalogue(DrawList& list, int32_t v) const;
    void draw_banner(DrawList& list, size_t slot, float tick, float x, float y, float brightness) const;
    void draw_level_marks(DrawList& list, size_t count) const;
    void draw_timer(DrawList& list) const;
    void draw_icons(DrawList& list) const;
    void draw_credits(DrawList& list, bool screen_flag) const;
    void run_loop();
    void mode_frame();
    void song_frame();
    void end_song_frame();
    void start_mode_screen();
    void start_song_choice();
    void mode_choice();
    void slot_choice();
    void catalogue_choice();
    void choose(int32_t slot);
    // A press that changes the choice: the preview starts over, music and previews fall silent.
    void acknowledge_press();
    void confirm_when_final(int32_t selectable);
    void tick_timer();
    void start_preview(int32_t selectable);
    void join_players();
    void read_codes();
    void apply_code(size_t player, const std::string& code);
    void build_song_list();
    void fill(int32_t entry, int32_t list, size_t count);
    void fetch(int32_t entry, size_t slot);
    void remove(size_t slot) { slots[slot] = Slot{}; }
    void raise_count(size_t which);
    int32_t first_count() const { return clear_counts ? (*clear_counts)[0] : 0; }
    int32_t second_count() const { return clear_counts ? (*clear_counts)[1] : 0; }
    const std::vector<StageSong>* song_list(int32_t entry, int32_t list) const;
    const Slot& chosen() const { return slots[static_cast<size_t>(chosen_slot >= 0 && chosen_slot < 4 ? chosen_slot : 0)]; }
    bool is_in(size_t player) const { return (session->players >> player & 1) != 0; }
    bool both_in() const { return (session->players & 3) == 3; }
    bool browsing_mode() const { return session->mode == 4 || session->mode == 6 || session->mode == 7; }
};

}  // namespace kav
