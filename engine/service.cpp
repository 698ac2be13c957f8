// The operator's service menu through the C ABI: opened on Test, driven by the operator's buttons,
// and left with the settings it saved.
#include "engine/engine.h"
#include "engine/kav.h"

using kav::engine;

extern "C" {

void kav_service_request(void) {
    engine->assets.request_texture("", "hfont1");
    engine->assets.request_texture("", "white");
}

void kav_service_open(void) {
    kav::Engine& e = *engine;
    e.game.reset();
    e.results.reset();
    e.service.emplace(e.settings, e.assets);
}

void kav_service_button(int button, int down) {
    if (!engine->service) return;
    kav::ServiceMenu& menu = *engine->service;
    switch (button) {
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
    if (!engine->service) return -1;
    return engine->service->take_track_request().value_or(-1);
}

int kav_service_finished(void) {
    kav::Engine& e = *engine;
    if (!e.service || !e.service->finished) return 0;
    e.settings = e.service->saved;
    e.service.reset();
    return 1;
}

}
