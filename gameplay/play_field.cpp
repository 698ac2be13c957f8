#include "gameplay/play_field.h"

namespace kav {

void request_song_assets(const Bga& bga, Assets& assets) {
    for (const char* arrow : {"arrow01", "arrow02", "arrow03", "arrow04", "arrow05", "arrow06"}) {
        assets.request_texture("", arrow);
    }
    assets.request_sprite("", "gamescr.spr");
    for (const char* name : {"level", "dec2", "dec4", "white"}) assets.request_texture("", name);
    (void)bga;  // the background animation's own pictures are requested by its player
}

}  // namespace kav
