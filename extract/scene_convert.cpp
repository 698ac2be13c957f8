/*
 * Turns a scene's files into one JSON text with the camera keys, scale, materials and models.
 * scene_to_json passes a single string through the append functions, which add to its end in the
 * order of the JSON, and a false from one of them ends the conversion with an empty string. Damage
 * shows as a number that is not finite, a size that does not fit or bytes left over.
 */
#include "extract/scene_convert.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

#include "documents/byte_order.h"
#include "documents/model_file.h"
#include "extract/json_text.h"

namespace kav::extract {

namespace {

using namespace model_file;

constexpr int kCameraPrecision = 4;
constexpr int kScalePrecision = 7;
constexpr int kPositionPrecision = 4;
constexpr int kUvPrecision = 5;

// Appends a number; false when it is not finite, which JSON cannot hold.
bool append_finite(std::string& text, int precision, double value) {
    if (!std::isfinite(value)) return false;
    append_number(text, precision, value);
    return true;
}

// Appends a list of six numbers per key, each multiplied by scale. The file must be exactly as
// long as its key count says, so a cut or padded file is refused.
bool append_camera(std::string& text, std::span<const uint8_t> file, float scale) {
    if (file.size() < kCameraCount) return false;
    const uint64_t keys = read_le16(file.data());
    if (file.size() != kCameraCount + kCameraKey * keys) return false;
    text += "\"camera\":[";
    for (uint64_t k = 0; k < keys; ++k) {
        text += k ? ",[" : "[";
        for (uint64_t i = 0; i < 6; ++i) {
            if (i) text += ',';
            const float stored = read_le_float(file.data() + kCameraCount + kCameraKey * k + 4 * i);
            // A double holds the product of two floats exactly, so digits are lost only when the
            // text is written.
            const double value = double{stored} * double{scale};
            if (!append_finite(text, kCameraPrecision, value)) return false;
        }
        text += ']';
    }
    text += ']';
    return true;
}

void append_materials(std::string& text, std::string_view list) {
    text += "\"materials\":{";
    bool first = true;
    for (const auto& [material, texture] : material_list(list)) {
        if (!first) text += ',';
        first = false;
        // Goes through append_quoted as the part's material does in append_parts, so equal names
        // stay equal in the text.
        append_quoted(text, material);
        text += ':';
        append_quoted(text, texture);
    }
    text += '}';
}

// Floats of `count` records of `record` bytes from `at`, the first `used` of each record.
bool append_floats(std::string& text, std::span<const uint8_t> file, uint64_t at, uint64_t count, uint64_t record,
                   uint64_t used, int precision) {
    text += '[';
    for (uint64_t r = 0; r < count; ++r) {
        for (uint64_t i = 0; i < used; ++i) {
            // One flat list without a bracket per record: two records of three floats give six
            // numbers.
            if (r || i) text += ',';
            if (!append_finite(text, precision, read_le_float(file.data() + at + record * r + 4 * i))) return false;
        }
    }
    text += ']';
    return true;
}

// Written without at + length, which could wrap. In a file of 100 bytes, at 90 and length 20
// compare 20 with 10 and fail.
bool fits(std::span<const uint8_t> file, uint64_t at, uint64_t length) {
    return at <= file.size() && length <= file.size() - at;
}

// Parts have no fixed size: each is a header that gives its number of face groups, then the
// groups, so they can only be found by walking at through them in order. The walk has to stop
// exactly at the end of the file.
bool append_parts(std::string& text, std::span<const uint8_t> file, const ModelLayout& layout) {
    text += "\"parts\":[";
    uint64_t at = layout.parts_at;
    for (uint64_t part = 0; part < layout.parts; ++part) {
        if (!fits(file, at, kPartHeader)) return false;
        const uint64_t groups = read_le32(file.data() + at);
        const auto* name = reinterpret_cast<const char*>(file.data() + at + kPartNameOffset);
        const std::string_view material(name, strnlen(name, kPartName));
        at += kPartHeader;
        if (!fits(file, at, kFaceGroup * groups)) return false;
        text += part ? ",{\"material\":" : "{\"material\":";
        append_quoted(text, material);
        text += ",\"faces\":[";
        // Set once per part, not per group, so the faces of all its groups form one list.
        bool first_face = true;
        for (uint64_t g = 0; g < groups; ++g, at += kFaceGroup) {
            const uint64_t first = read_le32(file.data() + at + kFaceGroupFirst);
            const uint64_t count = read_le32(file.data() + at + kFaceGroupFirst + 4);
            // Both come from 32-bit fields, so the 64-bit sum cannot wrap. With 15 faces, first 10
            // and count 5 pass and cover faces 10 to 14.
            if (first + count > layout.faces) return false;
            for (uint64_t face = first; face < first + count; ++face) {
                text += first_face ? "[" : ",[";
                first_face = false;
                const uint8_t* indices = file.data() + layout.faces_at + kFaceRecord * face;
                for (int i = 0; i < 6; ++i) {
                    if (i) text += ',';
                    text += std::to_string(read_le32(indices + 4 * i));
                }
                text += ']';
            }
        }
        text += "]}";
    }
    text += ']';
    return at == file.size();
}

bool append_model(std::string& text, std::span<const uint8_t> file, size_t number) {
    const std::optional<ModelLayout> layout = model_layout(file);
    if (!layout) return false;
    char name[32];
    // At least two digits: 1 gives T01 and 100 gives T100.
    std::snprintf(name, sizeof name, "T%02zu", number);
    text += "{\"name\":";
    append_quoted(text, name);
    text += ",\"positions\":";
    if (!append_floats(text, file, kHeader, layout->vertices, kVertexRecord, 3, kPositionPrecision)) return false;
    text += ",\"uvs\":";
    if (!append_floats(text, file, layout->uvs_at, layout->uvs, kUvRecord, 2, kUvPrecision)) return false;
    text += ',';
    if (!append_parts(text, file, *layout)) return false;
    text += '}';
    return true;
}

}  // namespace

// A finished text holds at least its braces, so an empty string can only mean failure; whatever
// was built before the failure is dropped.
std::string scene_to_json(const SceneFiles& files) {
    std::string text = "{";
    if (!append_camera(text, files.camera, files.scale)) return {};
    text += ",\"scale\":";
    if (!append_finite(text, kScalePrecision, files.scale)) return {};
    text += ',';
    append_materials(text, files.materials);
    text += ",\"models\":[";
    for (size_t m = 0; m < files.models.size(); ++m) {
        if (m) text += ',';
        if (!append_model(text, files.models[m], m + 1)) return {};
    }
    text += "]}";
    return text;
}

}  // namespace kav::extract
