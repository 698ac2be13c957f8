/* The engine's C ABI: every entry point a host may call. Plain C, usable from C and C++. */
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

/* Core, frame pacing and switches. */
KAV_API int kav_engine_start(void);
KAV_API void* kav_alloc(int size);
KAV_API void kav_free(void* pointer);
KAV_API int kav_frame_due(double now_ms);
KAV_API void kav_frame(int width, int height, double now_ms, double music_ms);
KAV_API void kav_set_wide(int wide);
KAV_API void kav_set_scene_opacity(int percent);
KAV_API void kav_set_unlock_all(int unlock_all);
KAV_API void kav_set_verada(int verada);
KAV_API void kav_set_audio_offset(int ms);

/* Machine settings: twelve values in a fixed order. */
KAV_API void kav_settings_load_values(const int32_t* values, int count);
KAV_API void kav_settings_load(int game_mode, int difficulty, int stage_break, int show_help,
                               int demo_sound, int coin_setting);
KAV_API int kav_settings_get(int index);
KAV_API int kav_settings_count(void);

/* Play session: start a play of the staged chart, feed it input, drain sounds, read results. */
KAV_API int kav_begin(int modifiers1, int modifiers2, int judge_level, int double_play, int stage,
                      int song_level, int use_3d, int seed, double now_ms, double music_ms, int demo,
                      int solo_right);
KAV_API const char* kav_missing(void);
KAV_API void kav_stop(void);
KAV_API void kav_input(int lane, int pressed, double now_ms);
KAV_API int kav_next_sound(void);
KAV_API int kav_take_audio_stop(void);
KAV_API int kav_finished(void);
KAV_API int kav_show_results(double now_ms);
KAV_API int kav_results_finished(void);
KAV_API int kav_chart_margin(const char* chart_file_name);
KAV_API int kav_chart_track(void);
KAV_API int kav_uses_player(int player);
KAV_API int kav_points(int player);
KAV_API int kav_combo(int player);
KAV_API int kav_max_combo(int player);
KAV_API int kav_tally(int player, int kind);
KAV_API int kav_last_judgment(int player);
KAV_API int kav_grade(int player);

/* Asset exchange: stage a song and answer the engine's asset requests. */
KAV_API int kav_prepare(const char* chart, int chart_length, const char* song_bga, int song_bga_length,
                        const char* view_bga, int view_bga_length);
KAV_API const char* kav_next_asset(void);
KAV_API void kav_begin_texture(const char* key, int width, int height);
KAV_API void kav_provide_sprite(const char* key, const char* bytes, int length);
KAV_API void kav_missing_texture(const char* key);
KAV_API void kav_missing_sprite(const char* key);
KAV_API void kav_dancer_file(const char* name, const char* bytes, int length);
KAV_API int kav_dancer_load(void);
KAV_API void kav_dancer_song(const char* chart_name);
KAV_API int kav_load_flight(const char* scene, int length);

/* Screen flow: the attract loop, a new credit, the help screen. */
KAV_API int kav_attract_prepare(const char* logo, int logo_length, const char* start, int start_length);
KAV_API void kav_attract_begin(double now_ms);
KAV_API int kav_attract_event(void);
KAV_API int kav_attract_demo_index(void);
KAV_API int kav_attract_players(void);
KAV_API void kav_attract_demo_done(double now_ms);
KAV_API int kav_flow_prepare(const char* stage_cfg, int stage_cfg_length, const char* mode_screen,
                             int mode_screen_length, const char* mode_variant, int mode_variant_length,
                             const char* song_screen, int song_screen_length, const char* help, int help_length);
KAV_API void kav_flow_new_credit(int players);
KAV_API int kav_flow_stage(void);
KAV_API int kav_flow_game_over(void);
KAV_API void kav_flow_to_attract(double now_ms);
KAV_API void kav_help_begin(double now_ms);
KAV_API int kav_help_finished(void);

/* Selection: the mode and song choice before each stage. */
KAV_API void kav_select_begin(double now_ms);
KAV_API int kav_select_event(void);
KAV_API int kav_select_track(void);
KAV_API void kav_select_request_title(void);
KAV_API void kav_select_title_ready(void);
KAV_API const char* kav_select_text(int which);
KAV_API int kav_select_cd(void);
KAV_API int kav_select_level(void);
KAV_API int kav_select_mode(void);
KAV_API int kav_select_players(void);
KAV_API int kav_select_flag(void);
KAV_API int kav_select_play_players(void);
KAV_API int kav_select_word(int player);
KAV_API int kav_select_cd_offset(void);
KAV_API void kav_select_end(void);

/* Coins and credits. */
KAV_API void kav_coin_configure(int coins_per_credit, int event_mode);
KAV_API void kav_coin_add(int credits);
KAV_API void kav_coin_insert(void);
KAV_API int kav_coin_can_start(int players);
KAV_API int kav_coin_consume(void);
KAV_API void kav_coin_reset(void);
KAV_API const char* kav_coin_text(void);

/* Key map: a stored or typed map made canonical (an invalid one becomes the default). */
KAV_API const char* kav_keymap_normalize(const char* text);

#ifdef __cplusplus
}
#endif

#endif
