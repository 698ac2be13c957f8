/* kav.h: the engine of Solvane 2nd behind a C ABI. Plain C, usable from C and C++.

   The engine holds the whole game: the arcade's screens, the plays, the machine settings, the
   asset registry and an OpenGL renderer. It reads no files, opens no window, plays no sound and
   keeps no threads. A host (desktop/ is ours) owns all of that and drives the engine through
   these functions.

   Call order
     1. Make an OpenGL 2.1 (or ES 2.0) context current, then call kav_engine_start. Any other
        function may be called before it: it then does nothing and returns its failure value (0,
        -1, an empty text or NULL). Only kav_alloc, kav_free, kav_settings_count and
        kav_chart_margin need no engine and answer as usual. Between plays, the queries about a
        play answer the same failure values.
     2. Load the machine settings (kav_settings_load_values) and the switches (kav_set_*).
     3. Stage documents (kav_attract_prepare, kav_flow_prepare, kav_prepare, ...), then drain the
        asset requests: call kav_next_asset until it returns NULL and answer each request with
        exactly one of kav_begin_texture (then upload the pixels), kav_provide_sprite,
        kav_missing_texture or kav_missing_sprite. Answering a sprite may queue more requests.
     4. Start a screen (kav_attract_begin, kav_help_begin, kav_select_begin, kav_begin, ...).
     5. Every display refresh: when kav_frame_due says so, kav_frame; then drain kav_next_sound
        and read the screens' outcomes (kav_attract_event, kav_select_event, kav_finished, ...),
        and react by starting the next screen.
     The engine lives until the process ends; a second kav_engine_start keeps it.

   Threads
     Every function must be called from the one thread that owns the GL context. The engine
     takes no locks. The music position comes in as an argument, so an audio thread never needs
     to touch the engine.

   Units
     Times are double milliseconds on one monotonic host clock that may start anywhere. The
     engine runs its logic in steps of 1/240 s; most screens act on every fourth step (60 frames
     a second). A music position is the playing music's position in milliseconds; any negative
     value means that no music plays. Sizes are pixels; the game itself draws in a 640 x 480
     space that the renderer letterboxes into the drawable.

   Results
     Functions that succeed or fail return 1 or 0. A returned text stays valid until the next
     call that returns text of the same kind (the next kav_next_asset, the next kav_coin_text,
     ...); copy it to keep it. */
#ifndef KAV_H
#define KAV_H

#include <stdint.h>

#if defined(_WIN32)
#define KAV_API __declspec(dllexport)
#else
#define KAV_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Named values ------------------------------------------------------------------------- */

/* The twelve machine settings, in their fixed order (kav_settings_get's index, the settings
   file's "machine" list). */
enum {
    KAV_SETTING_GAME_MODE = 0,          /* 0 normal, 1 event (free play, credits never end) */
    KAV_SETTING_DIFFICULTY = 1,         /* 0 easy, 1 normal, 2 hard */
    KAV_SETTING_STAGE_BREAK = 2,        /* zero-based: nobody fails up to stage value + 1 */
    KAV_SETTING_SHOW_HELP = 3,          /* 1: the help screen before the selection */
    KAV_SETTING_DEMO_SOUND = 4,         /* 1: attract demos play their music */
    KAV_SETTING_COIN_SETTING = 5,       /* coins per credit, 0 = free play */
    KAV_SETTING_STAGE_COUNT = 6,        /* stages per credit, 1..5 */
    KAV_SETTING_BATTLE_STAGE_COUNT = 7, /* stages per credit in battle */
    KAV_SETTING_LANGUAGE = 8,           /* 0 Korea, 1 English, 2 China */
    KAV_SETTING_RESERVED = 9,           /* kept, used by nobody */
    KAV_SETTING_CLEAR_COUNT_1 = 10,     /* the two play counters toward hidden songs, 0..250 */
    KAV_SETTING_CLEAR_COUNT_2 = 11,
    KAV_SETTING_COUNT = 12
};
enum { KAV_GAME_MODE_NORMAL = 0, KAV_GAME_MODE_EVENT = 1 };
enum { KAV_DIFFICULTY_EASY = 0, KAV_DIFFICULTY_NORMAL = 1, KAV_DIFFICULTY_HARD = 2 };
enum { KAV_LANGUAGE_KOREA = 0, KAV_LANGUAGE_ENGLISH = 1, KAV_LANGUAGE_CHINA = 2 };

/* The fifteen input actions. A pad's panels are numbered down-left, up-left, center, up-right,
   down-right; player 1's pad is lanes 0-4, player 2's lanes 5-9 (kav_input's lane). */
enum {
    KAV_PANEL_DOWN_LEFT = 0,
    KAV_PANEL_UP_LEFT = 1,
    KAV_PANEL_CENTER = 2,
    KAV_PANEL_UP_RIGHT = 3,
    KAV_PANEL_DOWN_RIGHT = 4,
    KAV_PANELS_PER_PAD = 5,
    KAV_LANE_COUNT = 10
};
enum {
    KAV_ACTION_PLAYER2_FIRST = 5, /* actions 0-9 are the lanes */
    KAV_ACTION_COIN_1 = 10,
    KAV_ACTION_COIN_2 = 11,
    KAV_ACTION_TEST = 12, /* the operator's buttons, for the service menu */
    KAV_ACTION_SERVICE = 13,
    KAV_ACTION_CLEAR = 14,
    KAV_ACTION_COUNT = 15
};

/* kav_service_button's buttons. */
enum { KAV_SERVICE_TEST = 0, KAV_SERVICE_SERVICE = 1, KAV_SERVICE_CLEAR = 2 };

/* kav_attract_event's results (0: nothing waits). */
enum {
    KAV_ATTRACT_INTRO_MUSIC = 1,     /* play CD track 1 */
    KAV_ATTRACT_STOP_MUSIC = 2,      /* the intro is over */
    KAV_ATTRACT_START_DEMO = 3,      /* stage and begin the demo play of kav_attract_demo_index */
    KAV_ATTRACT_PLAYERS_STARTED = 4  /* a credit begins for kav_attract_players */
};

/* kav_select_event's results (0: nothing waits). */
enum {
    KAV_SELECT_MODE_MUSIC = 1, /* play CD track kav_select_track (the mode screen's music) */
    KAV_SELECT_PREVIEW = 3,    /* play CD track kav_select_track (the song under the cursor) */
    KAV_SELECT_STOP_MUSIC = 4,
    KAV_SELECT_TITLE = 5,      /* kav_select_request_title, answer the requests, kav_select_title_ready */
    KAV_SELECT_START_PLAY = 6  /* the choice is made: stage the song and kav_begin */
};

/* kav_next_sound's packing: sound | voice << 8 | loop << 16, or -1 when nothing waits. */
enum {
    KAV_SOUND_INDEX_MASK = 0xFF, /* 0..255 of the sound bank */
    KAV_SOUND_SILENCE = 255,     /* stop whatever the voice plays */
    KAV_SOUND_VOICE_SHIFT = 8,   /* voice 0..15 */
    KAV_SOUND_VOICE_MASK = 0xFF,
    KAV_SOUND_LOOP = 1 << 16,
    KAV_SOUND_VOICES = 16
};

/* kav_last_judgment's values and kav_tally's kinds. */
enum {
    KAV_JUDGMENT_NONE = 0,
    KAV_JUDGMENT_PERFECT = 1,
    KAV_JUDGMENT_GREAT = 2,
    KAV_JUDGMENT_GOOD = 3,
    KAV_JUDGMENT_BAD = 16,
    KAV_JUDGMENT_MISS = 32
};
enum { KAV_TALLY_PERFECT = 0, KAV_TALLY_GREAT = 1, KAV_TALLY_GOOD = 2, KAV_TALLY_BAD = 3, KAV_TALLY_MISS = 4 };

/* Grade letter codes ("S" 1 ... "D" 5, any other letter 6). kav_grade itself returns the
   letter's character code. */
enum { KAV_GRADE_S = 1, KAV_GRADE_A = 2, KAV_GRADE_B = 3, KAV_GRADE_C = 4, KAV_GRADE_D = 5, KAV_GRADE_OTHER = 6 };

/* A player's modifier word (kav_select_word; kav_begin's modifiers1 and the modifier part of
   modifiers2). */
enum {
    KAV_MOD_SPEED = 0x70,        /* scroll speed field: 0x10 x2, 0x20 x4, 0x40 x8 */
    KAV_MOD_SPEED_X2 = 0x10,
    KAV_MOD_SPEED_X4 = 0x20,
    KAV_MOD_SPEED_X8 = 0x40,
    KAV_MOD_DOUBLE_TWINS = 0x80,
    KAV_MOD_FADE = 0x100,        /* arrows fade out near the receptors */
    KAV_MOD_HALF_TURN = 0x200,
    KAV_MOD_COPY = 0x1000,       /* the two pair modifiers exclude each other */
    KAV_MOD_MIRROR = 0x2000,
    KAV_MOD_PAIR = 0x3000,
    KAV_MOD_RANDOM = 0x4000,
    KAV_MOD_FIRST_ROW_ONLY = 0x8000
};
/* The game flags a mode adds to modifiers2 (kav_select_flag), with the players who are in. */
enum {
    KAV_FLAG_PLAYERS = 0x3,     /* bit 0 player 1, bit 1 player 2 */
    KAV_FLAG_DOUBLE = 0x4,      /* one player on both pads */
    KAV_FLAG_PLAY_STYLE = 0xF,  /* bits 0-3: the players who are in, or KAV_FLAG_DOUBLE alone */
    KAV_FLAG_BATTLE = 0x400,
    KAV_FLAG_MARATHON = 0x800   /* failing is possible on every stage; the dancer's modes */
};

/* The key map and calibration screens' finish codes. */
enum { KAV_SCREEN_RUNNING = 0, KAV_SCREEN_SAVED = 1, KAV_SCREEN_CANCELLED = 2 };

/* The range of the visual offset, in milliseconds. */
enum { KAV_VISUAL_OFFSET_MIN = -200, KAV_VISUAL_OFFSET_MAX = 200 };

/* ---- Core, frame pacing and switches ------------------------------------------------------ */

/* Creates the engine and starts its renderer in the current GL context. Nonzero when the
   renderer is ready. A second call keeps the engine (and retries a renderer that failed). */
KAV_API int kav_engine_start(void);
/* Why the renderer did not start: the GL driver's compile or link log of each failing shader
   program; empty when it started or before kav_engine_start. */
KAV_API const char* kav_renderer_log(void);
/* Plain heap memory, for hosts that hand buffers across the boundary. */
KAV_API void* kav_alloc(int size);
KAV_API void kav_free(void* pointer);
/* 1 when a frame is due at now_ms: the engine paces 60 frames a second, a frame may come 2 ms
   early, and frames more than a period late are dropped, not run in a burst. */
KAV_API int kav_frame_due(double now_ms);
/* Steps the active screen up to now_ms and renders into the current framebuffer of width x
   height pixels (at least 1 each). During a play the clock follows music_ms (negative: no
   music): it snaps when they are more than 120 ms apart, else moves 5 % of the gap a frame. */
KAV_API void kav_frame(int width, int height, double now_ms, double music_ms);
KAV_API void kav_set_wide(int wide);                   /* stretch to 16:9 instead of 4:3 */
KAV_API void kav_set_scene_opacity(int percent);       /* the 3D passes' opacity, 0..100 */
KAV_API void kav_set_unlock_all(int unlock_all);       /* every hidden song selectable */
KAV_API void kav_set_verada(int verada);
KAV_API void kav_set_audio_offset(int ms);             /* subtracted from music positions */
/* Draws the play as if the music were ms milliseconds further along (clamped to
   KAV_VISUAL_OFFSET_MIN..KAV_VISUAL_OFFSET_MAX), for a display that shows frames late: the
   arrows' scroll, the beat flashes and the song's animation move; judgment, sounds, life, score
   and the step clock keep the music's time. Takes effect at once, in a running play too. */
KAV_API void kav_set_visual_offset(int ms);

/* ---- Machine settings --------------------------------------------------------------------- */

/* Loads up to KAV_SETTING_COUNT values over the defaults; any value out of range resets all
   twelve to the defaults. */
KAV_API void kav_settings_load_values(const int32_t* values, int count);
KAV_API void kav_settings_load(int game_mode, int difficulty, int stage_break, int show_help,
                               int demo_sound, int coin_setting);
KAV_API int kav_settings_get(int index); /* a KAV_SETTING_ index; 0 for any other */
KAV_API int kav_settings_count(void);    /* KAV_SETTING_COUNT */

/* ---- Play session ------------------------------------------------------------------------- */

/* Starts a play of the chart kav_prepare staged (and consumed). modifiers2 carries player 2's
   modifier word, the mode's KAV_FLAG_ bits and the players who are in. judge_level 0..5,
   stage 1..5, song_level 0..19, seed for the random modifiers; now_ms and music_ms align the
   play's clock (music_ms 0 when no music plays). use_3d shows the loaded dancer instead of the
   song's animation, or, without a dancer, flies through the loaded flight scene (a flight counts
   as a marathon of two stages). demo plays by itself; solo_right puts a single player on the
   right pad. 1 when the play runs; 0 when arrow textures are missing (see kav_missing). */
KAV_API int kav_begin(int modifiers1, int modifiers2, int judge_level, int double_play, int stage,
                      int song_level, int use_3d, int seed, double now_ms, double music_ms, int demo,
                      int solo_right);
KAV_API const char* kav_missing(void); /* assets the last kav_begin lacked, joined by ", " */
KAV_API void kav_stop(void);           /* ends every arcade screen (not the key map or calibration) */
/* A lane (0..9) pressed (1) or released (0) at now_ms, routed to whichever screen listens. */
KAV_API void kav_input(int lane, int pressed, double now_ms);
KAV_API int kav_next_sound(void);      /* the next sound request, packed as KAV_SOUND_, or -1 */
KAV_API int kav_take_audio_stop(void); /* 1 once when the play asks the host to pause the music */
KAV_API int kav_finished(void);
/* The song's position at host time now_ms on the play's clock, the one steps are judged on (the
   music less the audio offset, or the host clock without music); -1 without a play. */
KAV_API double kav_play_clock_ms(double now_ms);
/* Turns the finished play into a results screen: 1 a results screen runs; 0 nobody cleared the
   stage and the credit is over. */
KAV_API int kav_show_results(double now_ms);
KAV_API int kav_results_finished(void);
KAV_API int kav_chart_margin(const char* chart_file_name);
KAV_API int kav_chart_track(void); /* the staged chart's CD track, 0 without one */
/* Per player (0 or 1) queries of the play in progress; 0 without a play. */
KAV_API int kav_uses_player(int player);
KAV_API int kav_points(int player);
KAV_API int kav_combo(int player);
KAV_API int kav_max_combo(int player);
KAV_API int kav_tally(int player, int kind);     /* kind: a KAV_TALLY_ */
KAV_API int kav_last_judgment(int player);       /* a KAV_JUDGMENT_ */
KAV_API int kav_grade(int player);               /* 'S' ... 'F' */

/* ---- Asset exchange ----------------------------------------------------------------------- */

/* Stages a song: its chart document, its background animation and the game view's animation
   (each text with its length). 1 when the chart and the background are valid; a running play
   ends either way. Drain the asset requests before kav_begin. */
KAV_API int kav_prepare(const char* chart, int chart_length, const char* song_bga, int song_bga_length,
                        const char* view_bga, int view_bga_length);
/* The next asset request ("tex:" or "spr:" and a key), or NULL when none waits. */
KAV_API const char* kav_next_asset(void);
/* Registers a texture under the request's key (without its prefix) and leaves it bound: the
   host uploads width x height pixels right after. */
KAV_API void kav_begin_texture(const char* key, int width, int height);
KAV_API void kav_provide_sprite(const char* key, const char* bytes, int length);
KAV_API void kav_missing_texture(const char* key);
KAV_API void kav_missing_sprite(const char* key);
/* The dancer's raw files by name ("rage.3dm", "rage.con", "nonstop.cam", "kav.mtl" and the
   motions "b00.mcf", "b00.ski" ...), each copied; a later file of a name replaces the earlier.
   Then kav_dancer_load once at start: 1 when the dancer is built, 0 when its files are missing
   or damaged; the files are released either way. A built dancer queues its texture requests
   (drain kav_next_asset); later loads answer 1 and change nothing. kav_dancer_song takes the
   chart's name before a dancer play, whose kav_begin passes use_3d. */
KAV_API void kav_dancer_file(const char* name, const char* bytes, int length);
KAV_API int kav_dancer_load(void);
KAV_API void kav_dancer_song(const char* chart_name);
/* The flight scene: a scene document (text and length) with its models, materials and camera
   path. 1 when a scene is loaded: it then queues its texture requests (drain kav_next_asset) and
   stays for the whole run, and later calls answer 1 without reading their text. 0 when the
   document is not a scene; nothing is kept and a later call may try again. kav_begin with
   use_3d flies through it when no dancer is loaded. */
KAV_API int kav_load_flight(const char* scene, int length);

/* ---- Screen flow: attract loop, credits, help ---------------------------------------------- */

/* The logo and start animations; 1 when both are valid. Drain the requests, then begin. */
KAV_API int kav_attract_prepare(const char* logo, int logo_length, const char* start, int start_length);
KAV_API void kav_attract_begin(double now_ms);
KAV_API int kav_attract_event(void);      /* a KAV_ATTRACT_ event, 0 when none */
KAV_API int kav_attract_demo_index(void); /* the demo slot 0..9 */
KAV_API int kav_attract_players(void);    /* KAV_FLAG_PLAYERS bits of the players who started */
KAV_API void kav_attract_demo_done(double now_ms);
/* The stage configuration and the mode, mode variant, song and help screens' animations. */
KAV_API int kav_flow_prepare(const char* stage_cfg, int stage_cfg_length, const char* mode_screen,
                             int mode_screen_length, const char* mode_variant, int mode_variant_length,
                             const char* song_screen, int song_screen_length, const char* help, int help_length);
KAV_API void kav_flow_new_credit(int players);
KAV_API int kav_flow_stage(void);
KAV_API int kav_flow_game_over(void);
KAV_API void kav_flow_to_attract(double now_ms);
KAV_API void kav_help_begin(double now_ms);
KAV_API int kav_help_finished(void);

/* ---- Selection ---------------------------------------------------------------------------- */

KAV_API void kav_select_begin(double now_ms);
KAV_API int kav_select_event(void); /* a KAV_SELECT_ event, 0 when none */
KAV_API int kav_select_track(void); /* the CD track to play for KAV_SELECT_MODE_MUSIC and _PREVIEW */
KAV_API void kav_select_request_title(void);
KAV_API void kav_select_title_ready(void);
/* which 0: the chosen chart's name; otherwise the chosen song's background name. */
KAV_API const char* kav_select_text(int which);
KAV_API int kav_select_cd(void);
KAV_API int kav_select_level(void);
KAV_API int kav_select_mode(void);
KAV_API int kav_select_players(void);
KAV_API int kav_select_flag(void);         /* the mode's KAV_FLAG_ bits */
KAV_API int kav_select_play_players(void);
KAV_API int kav_select_word(int player);   /* the player's KAV_MOD_ word */
KAV_API int kav_select_cd_offset(void);
KAV_API void kav_select_end(void);

/* ---- Service menu -------------------------------------------------------------------------- */

/* The operator's menu: kav_service_request, drain the asset requests, then kav_service_open (it
   ends any play). While it is open it is the only screen drawn; the operator's buttons go to
   kav_service_button and the panels to kav_input. */
KAV_API void kav_service_request(void);
KAV_API void kav_service_open(void);
KAV_API void kav_service_button(int button, int down); /* a KAV_SERVICE_ button pressed (1) or released */
/* The CD track the sound test asks for, once: 0 stops the music; -1 when nothing is asked. */
KAV_API int kav_service_track(void);
/* 1 once the operator left the menu: the machine settings are then the ones the menu saved (store
   them, reconfigure the coins) and the menu is gone. */
KAV_API int kav_service_finished(void);

/* ---- Coins and credits -------------------------------------------------------------------- */

KAV_API void kav_coin_configure(int coins_per_credit, int event_mode);
KAV_API void kav_coin_add(int credits);
KAV_API void kav_coin_insert(void);
KAV_API int kav_coin_can_start(int players);
KAV_API int kav_coin_consume(void);
/* The machine's power-on reset: no coins, and the flight and the dancer back at their start. */
KAV_API void kav_coin_reset(void);
KAV_API const char* kav_coin_text(void);

/* ---- Key map ------------------------------------------------------------------------------ */

/* A stored or typed map made canonical; an invalid one becomes the default map. */
KAV_API const char* kav_keymap_normalize(const char* text);

/* ---- Key map screen ----------------------------------------------------------------------- */

/* The screen on which the user binds the fifteen actions to keys. Call order: kav_keymap_open,
   then every loop turn its input and kav_frame (with a negative music position) until
   kav_keymap_finished is not KAV_SCREEN_RUNNING; read kav_keymap_result when it is
   KAV_SCREEN_SAVED; kav_keymap_close. The GL context must be current when it opens. */

/* Opens the screen on a stored map's text (an invalid map gives the default map), in Spanish
   when spanish != 0, and builds the UI atlas texture on the first opening of either screen. */
KAV_API void kav_keymap_open(const char* text, int spanish);
/* A key pressed, as its key code name ("KeyZ"); "Escape" clears the selection, or cancels. */
KAV_API void kav_keymap_key(const char* code);
/* The stored dance pad map's text, after kav_keymap_open (a text that is not a pad map gives the
   default pad map; without this call the screen starts from the default pad map). */
KAV_API void kav_keymap_pads(const char* text);
/* A dance pad input pressed, by its name ("P1 B3", "P2 H1U", "P1 A2+"): bound to the selected
   action unless another action has it. */
KAV_API void kav_keymap_pad(const char* input);
/* A left click at pixel (x, y) of a window or drawable of width x height pixels. */
KAV_API void kav_keymap_click(int width, int height, double x, double y);
/* KAV_SCREEN_RUNNING, _SAVED or _CANCELLED; KAV_SCREEN_RUNNING without a screen. */
KAV_API int kav_keymap_finished(void);
/* The edited map's text, valid until the next call of this function; empty without a screen. */
KAV_API const char* kav_keymap_result(void);
/* The edited pad map's text, valid until the next call of this function. */
KAV_API const char* kav_keymap_pad_result(void);
KAV_API void kav_keymap_close(void);

/* ---- Audio calibration screen ------------------------------------------------------------- */

/* The screen that measures how late the user hears the music: he taps a key on each beat of a
   click track. Call order: kav_calibration_open; take the click track; then every loop turn the
   input, the click track started as looping music when kav_calibration_wants_audio turns 1 and
   stopped when it turns 0, and kav_frame with the track's position while it plays (negative
   while it does not), until kav_calibration_finished is not KAV_SCREEN_RUNNING; store
   kav_calibration_result when it is KAV_SCREEN_SAVED; kav_calibration_close. */

/* Opens the screen with the offset stored now (milliseconds), in Spanish when spanish != 0, and
   builds the UI atlas texture on the first opening of either screen. */
KAV_API void kav_calibration_open(int current_offset_ms, int spanish);
/* The click track: a whole 16-bit mono WAVE file of 24 s, kav_calibration_track_size bytes,
   built on the first call and valid until kav_calibration_close (or, for the visual
   calibration, kav_visual_calibration_close). */
KAV_API const uint8_t* kav_calibration_track(void);
KAV_API int kav_calibration_track_size(void);
/* 1 while the click track should sound: taps are being collected and the screen runs. */
KAV_API int kav_calibration_wants_audio(void);
/* A key pressed (any key but Escape) at host time now_ms. Ignored until a kav_frame has seen the
   track playing, which aligns the screen's clock to it. */
KAV_API void kav_calibration_tap(double now_ms);
/* The click track's position at host time now_ms on the screen's clock, the one taps are
   measured on; -1 while that clock is not aligned to a playing track. */
KAV_API double kav_calibration_clock_ms(double now_ms);
/* Whether an audio output plays the click track (1) or not (0, the status line says there is no
   sound and taps are not measured). 1 when the screen opens. */
KAV_API void kav_calibration_sound(int available);
/* Escape: the screen finishes with KAV_SCREEN_CANCELLED. */
KAV_API void kav_calibration_cancel(void);
/* A left click, as kav_keymap_click. */
KAV_API void kav_calibration_click(int width, int height, double x, double y);
/* KAV_SCREEN_RUNNING, _SAVED (the offset is to be stored) or _CANCELLED; KAV_SCREEN_RUNNING
   without a screen. */
KAV_API int kav_calibration_finished(void);
/* The offset in milliseconds as the screen hands it back: the one given at opening, 0 after
   "Set to 0", or the measured one after "Save"; 0 without a screen. */
KAV_API int kav_calibration_result(void);
/* Ends the screen and releases the click track. */
KAV_API void kav_calibration_close(void);

/* ---- Visual calibration screen ------------------------------------------------------------ */

/* The screen that finds the visual offset: a box flashes on each beat of the click track, drawn
   as a play draws its arrows (on the music less the audio offset, plus the visual offset being
   tried), and the user moves the flash until he sees it when he hears the click. Call order:
   kav_set_audio_offset with the stored audio offset; kav_visual_calibration_open; take the click
   track (kav_calibration_track, released by kav_visual_calibration_close as well) and play it as
   looping music; then every loop turn the input and kav_frame with the track's position until
   kav_visual_calibration_finished is not KAV_SCREEN_RUNNING; store
   kav_visual_calibration_result when it is KAV_SCREEN_SAVED; kav_visual_calibration_close.
   Pad panels reach it through kav_input: the left panels lower the offset, the right ones raise
   it, the center one saves. */

/* Opens the screen with the visual offset stored now (milliseconds, clamped to the range), in
   Spanish when spanish != 0, and builds the UI atlas texture on the first opening of a screen. */
KAV_API void kav_visual_calibration_open(int current_offset_ms, int spanish);
/* A key pressed, as its key code name: "ArrowLeft" and "ArrowRight" lower and raise the offset by
   5 ms, "ArrowDown" and "ArrowUp" by 1 ms, "Enter" saves, "Escape" cancels. */
KAV_API void kav_visual_calibration_key(const char* code);
/* A left click, as kav_keymap_click. */
KAV_API void kav_visual_calibration_click(int width, int height, double x, double y);
/* KAV_SCREEN_RUNNING, _SAVED (the offset is to be stored) or _CANCELLED; KAV_SCREEN_RUNNING
   without a screen. */
KAV_API int kav_visual_calibration_finished(void);
/* The offset in milliseconds as the screen shows it; 0 without a screen. */
KAV_API int kav_visual_calibration_result(void);
/* Ends the screen and releases the click track. */
KAV_API void kav_visual_calibration_close(void);

#ifdef __cplusplus
}
#endif

#endif
