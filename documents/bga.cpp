/*
 * Reads an animation document into layers of keys and finds the pair of keys around a given
 * moment. Reading is lenient below the top level: a missing or mistyped field becomes zero, an
 * empty name or an empty key list, and the layer or key keeps its place in the order. The pose
 * search works on one layer's keys at a time and relies on their ticks ascending, which reading
 * does not check.
 */
#include "documents/bga.h"

#include "documents/asset_keys.h"
#include "documents/json.h"

namespace kav {
namespace {

// A missing scale or alpha also becomes 0, not 1.
float float_or_zero(const Json& object, std::string_view key) {
    const Json* value = object.find(key);
    return value && value->is_number() ? static_cast<float>(value->number) : 0.0f;
}

int32_t int_or_zero(const Json& object, std::string_view key) {
    const Json* value = object.find(key);
    return value && value->is_number() ? to_int32(value->number) : 0;
}

BgaKey read_key(const Json& object) {
    BgaKey key;
    key.tick = float_or_zero(object, "tick");
    key.x = float_or_zero(object, "x");
    key.y = float_or_zero(object, "y");
    key.pivot_x = float_or_zero(object, "pivot_x");
    key.pivot_y = float_or_zero(object, "pivot_y");
    key.scale = float_or_zero(object, "scale");
    key.rotation = float_or_zero(object, "rotation");
    key.red = float_or_zero(object, "red");
    key.green = float_or_zero(object, "green");
    key.blue = float_or_zero(object, "blue");
    key.alpha = float_or_zero(object, "alpha");
    // The extractor writes the disc's 16-bit flag as a number.
    const Json* visible = object.find("visible");
    // Only a nonzero number makes a key visible; a missing flag or a JSON true leaves it hidden.
    key.visible = visible && visible->is_number() && visible->number != 0;
    return key;
}

BgaLayer read_layer(const Json& object) {
    BgaLayer layer;
    layer.index = int_or_zero(object, "index");
    const Json* name = object.find("name");
    if (name && name->is_string()) layer.name = name->text;
    const Json* keys = object.find("keys");
    if (keys && keys->is_array()) {
        layer.keys.reserve(keys->items.size());
        for (const Json& key : keys->items) layer.keys.push_back(read_key(key));
    }
    return layer;
}

}  // namespace

std::optional<Bga> parse_bga(std::string_view text) {
    std::optional<Json> document = Json::parse(text);
    if (!document) return std::nullopt;
    const Json* layers = document->find("layers");
    if (!layers || !layers->is_array()) return std::nullopt;

    Bga bga;
    const Json* source = document->find("source");
    if (source && source->is_string()) bga.source = asset_key(source->text);
    bga.strt = int_or_zero(*document, "strt");
    bga.layers.reserve(layers->items.size());
    for (const Json& layer : layers->items) bga.layers.push_back(read_layer(layer));
    return bga;
}

// The first key later than `tick` ends the segment. With keys at 0, 10 and 30, tick 15 lies
// between the second and third, and f = (15 - 10) / (30 - 10) = 0.25. A single key has no segment
// and gives nothing.
std::optional<BgaPose> bga_pose(std::span<const BgaKey> keys, float tick) {
    if (keys.empty() || tick < keys.front().tick) return std::nullopt;
    for (size_t i = 1; i < keys.size(); ++i) {
        // Keys at exactly `tick` are passed over, so of several keys on one tick the last starts
        // the segment. It also keeps the divisor below above zero.
        if (!(keys[i].tick > tick)) continue;
        const BgaKey& from = keys[i - 1];
        if (!from.visible) return std::nullopt;
        return BgaPose{from, keys[i], (tick - from.tick) / (keys[i].tick - from.tick)};
    }
    return std::nullopt;
}

}  // namespace kav
