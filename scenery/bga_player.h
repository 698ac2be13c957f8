// The BGA player: draws any moment of a key-framed background animation into the draw list.
// It keeps no clock; the caller passes the time, in the keys' ticks, on every draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "documents/bga.h"
#include "render/assets.h"
#include "render/draw_list.h"

namespace kav {

// Asks the registry for every texture and sprite file the animation's layers name, in the
// animation's `source` scope. A sprite's own textures follow when the sprite arrives.
void request_bga_assets(const Bga& bga, Assets& assets);

class BgaPlayer {
public:
    // A picture of a layer, as the sprite quad it comes from describes it.
    struct Piece {
        Texture texture;  // all zero when missing: the piece is kept but never drawn
        float x = 0;      // destination, game pixels
        float y = 0;
        float width = 0;
        float height = 0;
        float left = 0;   // source, texels
        float top = 0;
        float right = 0;
        float bottom = 0;
    };

    struct Layer {
        int32_t index = 0;  // the layer group, for drawing one group alone
        const std::vector<BgaKey>* keys = nullptr;  // borrowed from the Bga
        int32_t kind = 0;  // the sprite's kind, shift, columns and rows; all 0 for a texture
        int32_t shift = 0;
        int32_t columns = 0;
        int32_t rows = 0;
        std::vector<Piece> pieces;
    };

    std::vector<Layer> layers;  // in the animation's layer order

    BgaPlayer() = default;
    // Looks every asset up once. Appends the scoped keys of the assets the registry lacks to
    // `missing`, sorted, each once. The Bga must outlive the player and stay unchanged.
    BgaPlayer(const Bga& bga, const Assets& assets, std::vector<std::string>& missing);

    // Every layer at tick t. brightness scales red, green and blue (1 = as authored), not alpha.
    void draw(DrawList& list, float t, float brightness) const;
    // Only the layers of one group, shifted by (dx, dy) game pixels.
    void draw_layer(DrawList& list, int32_t index, float t, float brightness, float dx, float dy) const;
    static void draw_one(DrawList& list, const Layer& layer, float t, float brightness, float dx, float dy);
};

}  // namespace kav
