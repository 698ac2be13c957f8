/*
 * Turns a binary BGA entry into JSON text in one pass: the header first, then each layer with its
 * keys. Every size is checked against the bytes left before it is used. Any mismatch gives an
 * empty text, never a partial document.
 */
#include "extract/bga_convert.h"

#include <cmath>
#include <cstring>

#include "documents/byte_order.h"
#include "extract/json_text.h"

namespace kav::extract {

namespace {

constexpr size_t kNameSize = 64;
constexpr const char* kFloatNames[10] = {"x",     "y",        "pivot_x", "pivot_y", "scale",
                                         "rotation", "red", "green",   "blue",    "alpha"};

// Appends one key; false when a value is not a finite number, which JSON cannot hold.
bool append_key(std::string& text, const uint8_t* key, int32_t strt) {
    // A key is 44 bytes: a 2-byte tick, a 2-byte visible value and ten 4-byte floats from offset
    // 4.
    uint16_t tick = read_le16(key);
    text += "{\"tick\":" + std::to_string(tick) + ",\"time_s\":";
    // strt counts hundredths of a second and tick sixtieths: strt 150 and tick 30 give 1.5 + 0.5 =
    // 2 seconds.
    append_number(text, 6, strt / 100.0 + tick / 60.0);
    text += ",\"visible\":" + std::to_string(read_le16(key + 2));
    for (int i = 0; i < 10; ++i) {
        float value = read_le_float(key + 4 + 4 * i);
        if (!std::isfinite(value)) return false;
        text += ",\"";
        text += kFloatNames[i];
        text += "\":";
        append_number(text, 5, value);
    }
    text += '}';
    return true;
}

}  // namespace

std::string bga_to_json(std::span<const uint8_t> entry, std::string_view source) {
    if (entry.size() < kBgaHeaderSize || std::memcmp(entry.data(), "BGA\0", 4) != 0) return {};
    const uint8_t* bytes = entry.data();
    const size_t end = entry.size();
    const int32_t strt = read_le32_signed(bytes + 12);

    std::string text = "{\"source\":";
    append_quoted(text, source);
    text += ",\"bpm\":" + std::to_string(read_le32_signed(bytes + 4));
    text += ",\"track\":" + std::to_string(read_le32_signed(bytes + 8));
    text += ",\"strt\":" + std::to_string(strt);
    text += ",\"layers\":[";

    size_t pos = kBgaHeaderSize;
    bool first_layer = true;
    for (int j = 0; j < kBgaMaxLayers; ++j) {
        // The first 40 layers must be there; up to ten more may follow, and the data may end
        // before any of them.
        if (j >= kBgaMinLayers && pos == end) break;
        if (end - pos < kBgaLayerHeadSize) return {};
        const char* name = reinterpret_cast<const char*>(bytes + pos);
        // A name may fill all 64 bytes with no terminator.
        const size_t name_length = strnlen(name, kNameSize);
        // Held in 64 bits so that the product with the key size cannot overflow and slip past the
        // check.
        const uint64_t key_count = read_le32(bytes + pos + kNameSize);
        pos += kBgaLayerHeadSize;
        if (uint64_t(end - pos) < key_count * kBgaKeySize) return {};
        const uint8_t* keys = bytes + pos;
        pos += key_count * kBgaKeySize;
        // An unused slot is left out, but later layers keep their own index.
        if (name_length == 0 && key_count == 0) continue;

        if (!first_layer) text += ',';
        first_layer = false;
        text += "{\"index\":" + std::to_string(j) + ",\"name\":";
        append_quoted(text, std::string_view(name, name_length));
        text += ",\"keys\":[";
        for (uint64_t k = 0; k < key_count; ++k) {
            if (k) text += ',';
            if (!append_key(text, keys + k * kBgaKeySize, strt)) return {};
        }
        text += "]}";
    }
    // Bytes left after the last layer make the entry invalid.
    if (pos != end) return {};
    text += "]}";
    return text;
}

}  // namespace kav::extract
