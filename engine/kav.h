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

#ifdef __cplusplus
}
#endif

#endif
