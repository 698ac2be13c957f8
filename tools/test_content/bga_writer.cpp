/*
 * Writes a BgaSpec in one forward pass without storing a layer count or offsets, so each layer's
 * position follows from the key counts before it.
 */
#include "tools/test_content/bga_writer.h"

#include "tools/test_content/le_writer.h"

namespace kav::test_content {

std::vector<uint8_t> make_bga(const BgaSpec& spec) {
    std::vector<uint8_t> out = {'B', 'G', 'A', 0};
    put_le32(out, uint32_t(spec.bpm));
    put_le32(out, uint32_t(spec.track));
    put_le32(out, uint32_t(spec.strt));
    for (const BgaLayerSpec& layer : spec.layers) {
        put_padded(out, layer.name, 64);
        put_le32(out, uint32_t(layer.keys.size()));
        for (const BgaKeySpec& key : layer.keys) {
            put_le16(out, key.tick);
            put_le16(out, key.visible);
            // This list's order is the stored order; ten floats after two 16-bit fields make 44
            // bytes a key.
            for (float value : {key.x, key.y, key.pivot_x, key.pivot_y, key.scale, key.rotation,
                                key.red, key.green, key.blue, key.alpha})
                put_le_float(out, value);
        }
    }
    // Two layers with the default minimum of 40 gain 38 empty ones; a longer list is kept whole.
    for (size_t i = spec.layers.size(); i < spec.min_layers; ++i) {
        put_padded(out, "", 64);
        put_le32(out, 0);
    }
    return out;
}

}  // namespace kav::test_content
