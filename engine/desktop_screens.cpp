// The calls of the desktop edition's own screens: the key map screen and the audio and visual
// calibrations.
#include <GL/gl.h>

#include "engine/engine.h"
#include "include/kav.h"
#include "render/ui_atlas.h"

namespace kav {
namespace {

// Builds the UI atlas texture on the first opening of a desktop screen. Without a working
// renderer (no graphics context) there is nothing to upload to, and the screens draw nothing.
void make_screen_atlas(Engine& e) {
    // A size above zero marks the atlas as built. When the renderer is not ready the size stays
    // zero, so the next opening tries again.
    if (e.ui_atlas.width > 0 && e.ui_atlas.height > 0) return;
    if (!e.renderer.ready()) return;
    const Image image = ui::make_ui_atlas();
    const uint32_t id = e.renderer.begin_texture();
    // The upload goes to whatever texture is bound, so nothing may bind another one between
    // begin_texture and this call.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    e.ui_atlas = {id, image.width, image.height};
}

// A click at drawable pixel (x, y) in game coordinates.
template <typename Screen>
void click_in_game(const Engine& e, Screen& screen, int width, int height, double x, double y) {
    // The renderer does the conversion because the mapping depends on the drawable's size; the
    // screen itself sees game coordinates only.
    float game_x = 0, game_y = 0;
    e.renderer.to_screen(static_cast<float>(x), static_cast<float>(y), width, height, game_x, game_y);
    screen.click(game_x, game_y);
}

const std::vector<uint8_t>& click_track(Engine& e) {
    // The track is made on first use and then kept, so the pointer and the size that the host
    // fetches in two calls describe the same bytes.
    if (e.calibration_track.empty()) e.calibration_track = make_click_track();
    return e.calibration_track;
}

// Keeps the calibration clock on the click track.
void follow_click_track(Engine& e, double now_ms, double music_ms) {
    FixedClock& clock = e.calibration_clock;
    // A negative position means that no music is playing. Dropping the sync makes the next real
    // position set the clock afresh instead of being treated as drift.
    if (music_ms < 0) {
        e.calibration_synced = false;
    } else if (!e.calibration_synced) {
        // The origin is placed so that the clock reads the music position: at host time 5000 with
        // the music at 1200 it becomes 3800, and at 5016 the clock reads 1216.
        clock.restart(now_ms - music_ms);
        e.calibration_synced = true;
    } else {
        // The drift is the music position minus the clock's reading. With the music at 1226 and
        // the clock at 1216 it is 10, and the origin moves back by 0.5 ms.
        correct_drift(clock, music_ms - (now_ms - clock.origin_ms));
    }
}

}  // namespace

// The order of the tests is the priority: the audio calibration hides the visual one, and both
// hide the key map. A true result keeps run_active_screen from stepping or drawing the game's own
// screens in this frame.
bool run_desktop_screen(Engine& e, double now_ms, double music_ms) {
    if (e.calibration) {
        // The calibration clock follows the click track without the audio offset: the offset is
        // what it measures.
        follow_click_track(e, now_ms, music_ms);
        e.calibration->draw(e.draw_list);
        return true;
    }
    if (e.visual_calibration) {
        // The flash is drawn on the play's clock, which runs the audio offset behind the music,
        // so that the offset found here is the one a play needs on top of it.
        follow_click_track(e, now_ms, music_ms);
        // With the clock at 1200 and an audio offset of 50, the flash is drawn for 1150. Before
        // the first sync there is no usable origin, and -1 is passed instead.
        const double position = e.calibration_synced ? now_ms - e.calibration_clock.origin_ms - e.audio_offset_ms : -1;
        e.visual_calibration->draw(e.draw_list, position);
        return true;
    }
    if (e.key_map_screen) {
        e.key_map_screen->draw(e.draw_list);
        return true;
    }
    return false;
}

}  // namespace kav

using kav::engine;

extern "C" {

const char* kav_keymap_normalize(const char* text) {
    if (!engine) return "";
    std::optional<kav::KeyMap> map = kav::KeyMap::parse(text ? text : "");
    // The next call overwrites this text, so a host that needs it longer has to copy it.
    engine->keymap_text = map.value_or(kav::KeyMap{}).serialize();
    return engine->keymap_text.c_str();
}

void kav_keymap_open(const char* text, int spanish) {
    if (!engine) return;
    kav::Engine& e = *engine;
    kav::make_screen_atlas(e);
    // The atlas is made first because the screen takes it when constructed. Opening again replaces
    // an open screen together with the edits made in it.
    e.key_map_screen.emplace(kav::KeyMap::parse(text ? text : "").value_or(kav::KeyMap{}), spanish != 0, e.ui_atlas);
}

void kav_keymap_key(const char* code) {
    if (engine && engine->key_map_screen && code) engine->key_map_screen->press_key(code);
}

void kav_keymap_pads(const char* text) {
    // The pad map is not part of kav_keymap_open: it is set by this call, which has an effect only
    // while the screen is open. Text that does not parse gives the default pad map.
    if (engine && engine->key_map_screen) engine->key_map_screen->pads = kav::PadMap::parse(text ? text : "").value_or(kav::PadMap{});
}

void kav_keymap_pad(const char* input) {
    if (engine && engine->key_map_screen && input) engine->key_map_screen->press_pad(input);
}

void kav_keymap_click(int width, int height, double x, double y) {
    if (engine && engine->key_map_screen) kav::click_in_game(*engine, *engine->key_map_screen, width, height, x, y);
}

int kav_keymap_finished(void) { return engine && engine->key_map_screen ? engine->key_map_screen->result : 0; }

const char* kav_keymap_result(void) {
    if (!engine) return "";
    kav::Engine& e = *engine;
    // The map is read from the open screen, so this has to be called before kav_keymap_close;
    // afterwards the text is empty.
    e.keymap_result_text = e.key_map_screen ? e.key_map_screen->map.serialize() : std::string();
    return e.keymap_result_text.c_str();
}

const char* kav_keymap_pad_result(void) {
    if (!engine) return "";
    kav::Engine& e = *engine;
    e.padmap_result_text = e.key_map_screen ? e.key_map_screen->pads.serialize() : std::string();
    return e.padmap_result_text.c_str();
}

void kav_keymap_close(void) {
    // The atlas is not released, so the next opening can reuse it.
    if (engine) engine->key_map_screen.reset();
}

// The pointer leads into the engine's own buffer. It becomes invalid when either calibration is
// closed, so the host must be done with it by then.
const uint8_t* kav_calibration_track(void) { return engine ? kav::click_track(*engine).data() : nullptr; }

int kav_calibration_track_size(void) { return engine ? static_cast<int>(kav::click_track(*engine).size()) : 0; }

void kav_calibration_open(int current_offset_ms, int spanish) {
    if (!engine) return;
    kav::Engine& e = *engine;
    kav::make_screen_atlas(e);
    e.calibration.emplace(current_offset_ms, spanish != 0, e.ui_atlas);
    // The clock may still hold the origin of an earlier calibration. Clearing the flag makes the
    // first frame with a music position set it anew.
    e.calibration_synced = false;
}

void kav_calibration_tap(double now_ms) {
    if (!engine) return;
    kav::Engine& e = *engine;
    // The tap is turned into a position on the click track: with the origin at 3800, a tap at 5010
    // lands at 1210. The host has to pass times from the same clock as in kav_frame. Taps before
    // the first sync are dropped, as there is nothing to measure them against.
    if (e.calibration && e.calibration_synced) e.calibration->tap(now_ms - e.calibration_clock.origin_ms);
}

double kav_calibration_clock_ms(double now_ms) {
    if (!engine) return -1;
    const kav::Engine& e = *engine;
    return e.calibration && e.calibration_synced ? now_ms - e.calibration_clock.origin_ms : -1;
}

void kav_calibration_sound(int available) {
    if (engine && engine->calibration) engine->calibration->sound = available != 0;
}

void kav_calibration_cancel(void) {
    // This only sets the result, which the host reads through kav_calibration_finished; the screen
    // stays open until kav_calibration_close.
    if (engine && engine->calibration) engine->calibration->result = kav::CalibrationScreen::kCancelled;
}

void kav_calibration_click(int width, int height, double x, double y) {
    if (engine && engine->calibration) kav::click_in_game(*engine, *engine->calibration, width, height, x, y);
}

int kav_calibration_wants_audio(void) { return engine && engine->calibration && engine->calibration->wants_audio() ? 1 : 0; }

int kav_calibration_finished(void) { return engine && engine->calibration ? engine->calibration->result : 0; }

// The offset has to be read before the screen is closed. The 0 returned without a screen is also a
// possible offset, so it does not tell the two cases apart.
int kav_calibration_result(void) { return engine && engine->calibration ? engine->calibration->offset_ms : 0; }

void kav_calibration_close(void) {
    if (!engine) return;
    kav::Engine& e = *engine;
    e.calibration.reset();
    // Swapping with an empty vector gives the memory back, which clear() would not have to do.
    std::vector<uint8_t>().swap(e.calibration_track);
}

void kav_visual_calibration_open(int current_offset_ms, int spanish) {
    if (!engine) return;
    kav::Engine& e = *engine;
    kav::make_screen_atlas(e);
    e.visual_calibration.emplace(current_offset_ms, spanish != 0, e.ui_atlas);
    // Both calibrations use the same clock, so an origin left by the audio calibration must not
    // carry over to this one.
    e.calibration_synced = false;
}

void kav_visual_calibration_key(const char* code) {
    if (engine && engine->visual_calibration && code) engine->visual_calibration->press_key(code);
}

void kav_visual_calibration_click(int width, int height, double x, double y) {
    if (engine && engine->visual_calibration) kav::click_in_game(*engine, *engine->visual_calibration, width, height, x, y);
}

int kav_visual_calibration_finished(void) {
    return engine && engine->visual_calibration ? engine->visual_calibration->result : 0;
}

int kav_visual_calibration_result(void) {
    return engine && engine->visual_calibration ? engine->visual_calibration->offset_ms : 0;
}

void kav_visual_calibration_close(void) {
    if (!engine) return;
    kav::Engine& e = *engine;
    e.visual_calibration.reset();
    // The click track is shared too; if it is asked for again, click_track builds a new one.
    std::vector<uint8_t>().swap(e.calibration_track);
}

}
