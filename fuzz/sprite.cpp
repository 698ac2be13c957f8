// Sprite files, and a background animation layer that shows the sprite with all its textures
// present, drawn at several moments of one key segment (patterns tile their grid).
#include "fuzz/fuzz_target.h"
#include "render/assets.h"
#include "render/sprite.h"
#include "scenery/bga_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kav;
    const std::string_view text = fuzz::as_text(data, size);
    parse_sprite(text);

    Assets assets;
    assets.set_sprite("fuzz/layer.spr", text);
    while (std::optional<std::string> request = assets.next_request()) {
        assets.set_texture(request->substr(4), Texture{1, 64, 64});
    }
    BgaKey from;
    from.scale = from.red = from.green = from.blue = from.alpha = 1;
    from.visible = true;
    BgaKey to = from;
    to.tick = 60;
    Bga bga;
    bga.source = "fuzz";
    bga.layers.push_back({0, "layer.spr", {from, to}});
    std::vector<std::string> missing;
    const BgaPlayer player(bga, assets, missing);
    DrawList list;
    for (float tick : {0.0f, 7.5f, 30.0f, 59.0f}) {
        list.clear();
        player.draw(list, tick, 1.0f);
    }
    return 0;
}
