// What a play shows, and the assets a song needs for it.
#pragma once

#include "documents/bga.h"
#include "render/assets.h"

namespace kav {

// Requests the play field's textures and sprite file, then what the background animation needs.
void request_song_assets(const Bga& bga, Assets& assets);

}  // namespace kav
