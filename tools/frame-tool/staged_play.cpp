/*
 * Walks the engine through a play: optional scenes are loaded, documents prepared, queued asset
 * requests answered, the play begun and frames drawn at chosen times. Scenes have to be loaded
 * before begin_play, whose answering of requests also brings their textures. Between calls the
 * state stays in the engine, apart from the time of the next regular frame, which PlayClock keeps.
 */
#include "tools/frame-tool/staged_play.h"

#include <string_view>

#include "include/kav.h"
#include "tools/frame-tool/headless_gl.h"
#include "tools/frame-tool/synthetic_library.h"
#include "tools/test_content/dancer_figure.h"

namespace kav::tools {

void answer_asset_requests() {
    while (const char* request = kav_next_asset()) {
        const std::string text = request;  // the next engine call may replace the returned text
        // The first four characters give the kind and the rest the key, so "spr:gamescr" asks for
        // the sprite "gamescr". A text shorter than four characters would make substr(4) throw.
        const std::string_view prefix = std::string_view(text).substr(0, 4);
        const std::string key = text.substr(4);
        if (prefix == "spr:") {
            if (std::optional<std::string> sprite = library_sprite(key)) {
                kav_provide_sprite(key.c_str(), sprite->data(), static_cast<int>(sprite->size()));
            } else {
                kav_missing_sprite(key.c_str());
            }
        } else if (std::optional<Picture> picture = library_picture(key)) {
            kav_begin_texture(key.c_str(), picture->width, picture->height);
            upload_rgba(picture->width, picture->height, picture->rgba.data());
        } else {
            kav_missing_texture(key.c_str());
        }
    }
}

bool load_synthetic_dancer() {
    const test_content::DancerFigure figure = test_content::dancer_figure();
    for (const auto& [name, bytes] : figure.files) {
        kav_dancer_file(name.c_str(), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    kav_dancer_file("kav.mtl", figure.materials.data(), static_cast<int>(figure.materials.size()));
    return kav_dancer_load() == 1;
}

bool load_flight(const std::string& document) {
    return kav_load_flight(document.data(), static_cast<int>(document.size())) == 1;
}

bool begin_play(const PlaySetup& setup) {
    if (!kav_prepare(setup.chart.data(), static_cast<int>(setup.chart.size()), setup.song_bga.data(),
                     static_cast<int>(setup.song_bga.size()), setup.view_bga.data(),
                     static_cast<int>(setup.view_bga.size()))) {
        return false;
    }
    answer_asset_requests();
    return kav_begin(setup.modifiers1, setup.modifiers2, 0, setup.double_play ? 1 : 0, setup.stage, 3, setup.dancer || setup.flight ? 1 : 0,
                     1, 0.0, 0.0, 0, 0) == 1;
}

void PlayClock::run_until(double ms, int width, int height) {
    constexpr double kFrameMs = 1000.0 / 60.0;
    // On a new clock, run_until(40) draws at 0, 16.7 and 33.3, then at 40, and leaves next_ms at
    // 50. The strict comparison keeps a moment on the 1/60 s grid from being drawn twice in one
    // call.
    for (; next_ms < ms; next_ms += kFrameMs) kav_frame(width, height, next_ms, next_ms);
    kav_frame(width, height, ms, ms);
}

}  // namespace kav::tools
