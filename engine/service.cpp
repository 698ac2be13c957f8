// The operator's service menu through the C ABI: opened on Test, driven by the operator's buttons,
// and left with the settings it saved.
#include "engine/engine.h"
#include "include/kav.h"

using kav::engine;

extern "C" {

// Requests the menu's textures ahead of kav_service_open, which hands the assets to the menu.
void kav_service_request(void) {
    if (!engine) return;
    engine->assets.request_texture("", "hfont1");
    engine->assets.request_texture("", "white");
}

void kav_service_open(void) {
    if (!engine) return;
    kav::Engine& e = *engine;
    e.game.reset();
    e.results.reset();
    e.service.emplace(e.settings, e.assets);
}

void kav_service_button(int button, int down) {
    if (!engine || !engine->service) return;
    kav::ServiceMenu& menu = *engine->service;
    switch (button) {
        // Test counts both as a held button and as a press, so its state is set before the press
        // is handled. Service acts on the press alone, and Clear only as held.
        case KAV_SERVICE_TEST:
            menu.set_test(down != 0);
            if (down) menu.press_test();
            break;
        case KAV_SERVICE_SERVICE:
            if (down) menu.press_service();
            break;
        case KAV_SERVICE_CLEAR: menu.set_clear(down != 0); break;
        default: break;
    }
}

int kav_service_track(void) {
    if (!engine || !engine->service) return -1;
    return engine->service->take_track_request().value_or(-1);
}

// Returns 1 once for each menu: it takes over the saved settings and closes the menu. The copy
// must come before the reset, since saved lives inside the menu.
int kav_service_finished(void) {
    if (!engine || !engine->service || !engine->service->finished) return 0;
    kav::Engine& e = *engine;
    e.settings = e.service->saved;
    e.service.reset();
    return 1;
}

}
