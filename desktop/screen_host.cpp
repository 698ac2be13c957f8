#include "desktop/screen_host.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "desktop/audio.h"
#include "desktop/audio_output.h"
#include "desktop/files.h"
#include "desktop/game_window.h"
#include "desktop/host_input.h"
#include "desktop/monotonic_clock.h"
#include "desktop/music_clock_log.h"
#include "desktop/pads.h"
#include "screens/pad_map.h"
#include "include/kav.h"

namespace kav::desktop {
namespace {

constexpr int kWindowWidth = 640, kWindowHeight = 480;
constexpr double kNoMusic = -1;

// SDL, the settings, a window that is never full screen, and the engine. False, with the
// reason shown, when any of them fails.
bool open_screen(GameWindow& window, Settings& settings) {
    if (!window.start_video()) return false;
    settings = load_settings();
    const char* failure = nullptr;
    if (!window.create_window(kWindowWidth, kWindowHeight, false)) {
        failure = "The window could not be opened.";
    } else if (!kav_engine_start()) {
        std::fprintf(stderr, "%s", kav_renderer_log());
        failure = "OpenGL could not be started.";
    }
    if (!failure) return true;
    window.report_fatal(failure);
    SDL_Quit();
    return false;
}

bool spanish(const Settings& settings) { return settings.language == "es"; }

// A key going down, not repeated by the keyboard.
bool key_press(const SDL_Event& event) { return event.type == SDL_KEYDOWN && !event.key.repeat; }

bool escape(const SDL_Event& event) { return event.key.keysym.scancode == SDL_SCANCODE_ESCAPE; }

struct Click {
    int window_width, window_height;
    double x, y;
};
// A left button press, in window coordinates with the window's size.
std::optional<Click> left_click(const SDL_Event& event, SDL_Window* window) {
    if (event.type != SDL_MOUSEBUTTONDOWN || event.button.button != SDL_BUTTON_LEFT) return std::nullopt;
    Click click{1, 1, static_cast<double>(event.button.x), static_cast<double>(event.button.y)};
    SDL_GetWindowSize(window, &click.window_width, &click.window_height);
    return click;
}

void draw_frame(GameWindow& window, double now_ms, double music_ms) {
    const double frame_start = window.now();
    int width = 1, height = 1;
    window.drawable_size(width, height);
    kav_frame(width, height, now_ms, music_ms);
    window.swap(frame_start);
}

void save(GameWindow& window, const Settings& settings) {
    if (!save_settings(settings)) window.report_fatal("The settings could not be saved.");
}

// Starts the click track as looping music when it is wanted and an output can play it, and stops
// it when it is no longer wanted; returns whether it plays. A track whose output went away holds
// its place and is heard again when one opens.
bool keep_click_track(Audio& audio, std::span<const uint8_t> click_track, bool wanted, bool playing) {
    if (wanted && !playing && audio.has_output()) return audio.play_music_data(click_track, true);
    if (!wanted && playing) {
        audio.stop_music();
        return false;
    }
    return playing;
}

// The click track's position for the frame, or no music while it is not heard.
double click_track_ms(Audio& audio, bool playing) { return playing && audio.has_output() ? audio.music_ms() : kNoMusic; }

// A frame at the click track's position, read together with the moment it belongs to: the loop's
// `now` lies before the events it handled, which a busy machine can make long, and the screen's
// clock would follow a position that late.
struct TrackFrame {
    double at_ms;
    double music_ms;
};
TrackFrame draw_click_track_frame(GameWindow& window, Audio& audio, bool clicking) {
    const double at = window.now();
    const double music = click_track_ms(audio, clicking);
    draw_frame(window, at, music);
    return {at, music};
}

std::span<const uint8_t> click_track() {
    return {kav_calibration_track(), static_cast<size_t>(kav_calibration_track_size())};
}

// What a calibration screen does with its input and its frames; the loop around it, with the click
// track, is the same for both screens.
struct ClickTrackScreen {
    int (*finished)();
    std::function<void(const SDL_Event& key_press, double arrived_ms)> key;
    void (*click)(int width, int height, double x, double y);
    std::function<void(const PadEdge& edge)> pad;
    // Whether the track is to play, asked every loop turn with whether an output is open.
    std::function<bool(bool has_output)> wants_track;
    std::function<void(double monotonic_ms, const TrackFrame& frame)> frame_drawn;
};

// Runs the screen until it finishes, the click track playing while the screen wants it. False
// when the window was closed: SDL and the audio are then closed.
bool run_click_track_screen(GameWindow& window, Audio& audio, const Settings& settings, const ClickTrackScreen& screen) {
    AudioOutput output(audio);
    output.start();
    const std::span<const uint8_t> track = click_track();
    bool clicking = false;
    Pads pads(settings.padDebounceMs);
    pads.open_present();
    while (screen.finished() == KAV_SCREEN_RUNNING) {
        const double now = window.now();
        window.raise_while_starting(now);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (output.handle(event)) continue;
            if (event.type == SDL_QUIT) {
                audio.close();
                SDL_Quit();
                return false;
            }
            if (event.type == SDL_WINDOWEVENT) {
                if (seen_again(event.window)) window.resume_pacing();
            } else if (key_press(event)) {
                screen.key(event, arrival_ms(event, window.now()));
            } else if (const std::optional<Click> click = left_click(event, window.window())) {
                screen.click(click->window_width, click->window_height, click->x, click->y);
            } else {
                for (const PadEdge& edge : pads.handle(event, window.now())) screen.pad(edge);
            }
        }
        for (const PadEdge& edge : pads.due(window.now())) screen.pad(edge);
        output.keep_trying();
        clicking = keep_click_track(audio, track, screen.wants_track(audio.has_output()), clicking);
        if (window.frame_due(now)) {
            const double monotonic = monotonic_now_ms();
            screen.frame_drawn(monotonic, draw_click_track_frame(window, audio, clicking));
        }
    }
    return true;
}

// The key map screen takes a pad input's presses.
void press_pads(const std::vector<PadEdge>& edges) {
    for (const PadEdge& edge : edges) {
        if (edge.down) kav_keymap_pad(edge.input.c_str());
    }
}

}  // namespace

int run_key_map() {
    GameWindow window;
    Settings settings;
    if (!open_screen(window, settings)) return 2;
    kav_keymap_open(settings.keys.c_str(), spanish(settings) ? 1 : 0);
    kav_keymap_pads(settings.padMap.c_str());
    Pads pads(settings.padDebounceMs);
    pads.open_present();
    while (kav_keymap_finished() == KAV_SCREEN_RUNNING) {
        const double now = window.now();
        window.raise_while_starting(now);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                SDL_Quit();
                return 0;
            }
            if (event.type == SDL_WINDOWEVENT) {
                if (seen_again(event.window)) window.resume_pacing();
            } else if (key_press(event)) {
                const std::string code = escape(event) ? "Escape" : key_code(event.key.keysym.scancode);
                if (!code.empty()) kav_keymap_key(code.c_str());
            } else if (const std::optional<Click> click = left_click(event, window.window())) {
                kav_keymap_click(click->window_width, click->window_height, click->x, click->y);
            } else {
                press_pads(pads.handle(event, window.now()));
            }
        }
        press_pads(pads.due(window.now()));
        if (window.frame_due(now)) draw_frame(window, now, kNoMusic);
    }
    if (kav_keymap_finished() == KAV_SCREEN_SAVED) {
        settings.keys = kav_keymap_result();
        settings.padMap = kav_keymap_pad_result();
        save(window, settings);
    }
    kav_keymap_close();
    SDL_Quit();
    return 1;
}

int run_calibration() {
    GameWindow window;
    Settings settings;
    if (!open_screen(window, settings)) return 2;
    Audio audio;
    kav_calibration_open(settings.audioOffset, spanish(settings) ? 1 : 0);
    const MusicClockLog clock_log;
    const ClickTrackScreen screen{
        .finished = kav_calibration_finished,
        .key = [](const SDL_Event& event, double arrived_ms) {
            if (escape(event)) kav_calibration_cancel();
            else kav_calibration_tap(arrived_ms);
        },
        .click = kav_calibration_click,
        // A step on any pad input taps like a key.
        .pad = [](const PadEdge& edge) {
            if (edge.down) kav_calibration_tap(edge.at_ms);
        },
        // Without an output the click track is silent: the screen says so and takes no taps.
        .wants_track = [](bool has_output) {
            kav_calibration_sound(has_output ? 1 : 0);
            return kav_calibration_wants_audio() == 1;
        },
        .frame_drawn = [&](double monotonic_ms, const TrackFrame& frame) {
            clock_log.frame(monotonic_ms, frame.music_ms, kav_calibration_clock_ms(frame.at_ms));
        },
    };
    if (!run_click_track_screen(window, audio, settings, screen)) return 0;
    if (kav_calibration_finished() == KAV_SCREEN_SAVED) {
        settings.audioOffset = kav_calibration_result();
        save(window, settings);
    }
    kav_calibration_close();
    audio.close();
    SDL_Quit();
    return 1;
}

int run_visual_calibration() {
    GameWindow window;
    Settings settings;
    if (!open_screen(window, settings)) return 2;
    Audio audio;
    // The flash is drawn on the play's clock, which the audio offset moves.
    kav_set_audio_offset(settings.audioOffset);
    kav_visual_calibration_open(settings.visualOffset, spanish(settings) ? 1 : 0);
    const PadMap pad_map = PadMap::parse(settings.padMap).value_or(PadMap{});
    const ClickTrackScreen screen{
        .finished = kav_visual_calibration_finished,
        .key = [](const SDL_Event& event, double) {
            const std::string code = escape(event) ? "Escape" : key_code(event.key.keysym.scancode);
            if (!code.empty()) kav_visual_calibration_key(code.c_str());
        },
        .click = kav_visual_calibration_click,
        .pad = [&](const PadEdge& edge) {
            const int action = pad_map.action_for(edge.input);
            if (edge.down && action >= 0 && action < KAV_ACTION_COIN_1) kav_input(action, 1, edge.at_ms);
        },
        .wants_track = [](bool) { return true; },
        .frame_drawn = [](double, const TrackFrame&) {},
    };
    if (!run_click_track_screen(window, audio, settings, screen)) return 0;
    if (kav_visual_calibration_finished() == KAV_SCREEN_SAVED) {
        settings.visualOffset = kav_visual_calibration_result();
        save(window, settings);
    }
    kav_visual_calibration_close();
    audio.close();
    SDL_Quit();
    return 1;
}

}  // namespace kav::desktop
