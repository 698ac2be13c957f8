/*
 * Turns the flight's JSON document into drawable models and camera frames, then picks what to draw
 * for a given counter. parse_scene builds the geometry with texture names only;
 * request_scene_assets asks for those textures, and resolve_scene fills in their ids once the
 * assets hold them. While the flight runs, next_scene_frame advances the counter, and draw_scene
 * converts it to a camera index that selects both the view matrix and the base model.
 */
#include "scenery/scene.h"

#include <algorithm>
#include <cmath>

#include "documents/ascii.h"
#include "documents/json.h"
#include "render/assets.h"
#include "render/draw_list.h"
#include "scenery/matrix4.h"

namespace kav {

namespace {

// The flight's lens: 80 degrees of vertical view at 4:3, from 1 to 16 units.
constexpr Lens kSceneLens = {40.0f, 4.0f / 3.0f, 1.0f, 16.0f};

// The flight's z axis points up.
constexpr std::array<float, 3> kSceneUp = {0.0f, 0.0f, 1.0f};

struct SceneRange {
    int32_t limit;  // the first camera index past the range
    int32_t model;
};

// The limits must stay in ascending order, because scene_base_model takes the first one above the
// index.
constexpr std::array<SceneRange, 18> kSceneRanges = {{
    {25, 0},   {51, 1},   {76, 2},   {101, 3},  {128, 4},  {153, 5},  {172, 6},  {198, 7},  {224, 8},
    {263, 9},  {294, 10}, {319, 11}, {345, 12}, {403, 13}, {435, 14}, {467, 15}, {480, 16}, {499, 17},
}};

constexpr int32_t kCountsPerCameraFrame = 2;

// A face's index as an array position; nothing for an index no array can reach (negative, not a
// number, or beyond 32 bits), a non-number element counting as index 0.
std::optional<uint64_t> face_index(const Json& element) {
    if (!element.is_number()) return 0;
    const double index = std::trunc(element.number);
    // Comparisons with NaN are false, so the negated form refuses it as well. Truncation comes
    // first, so -0.5 counts as index 0.
    if (!(index >= 0.0 && index <= 4294967295.0)) return std::nullopt;
    return static_cast<uint64_t>(index);
}

// Element `base` + `offset` of a number array; 0 outside the array or when not a number.
float element(const Json& array, std::optional<uint64_t> base, uint64_t offset) {
    if (!base || *base + offset >= array.items.size()) return 0.0f;
    const Json& value = array.items[*base + offset];
    return value.is_number() ? static_cast<float>(value.number) : 0.0f;
}

// Writes each face out as three separate corners of five floats (x, y, z, u, v), 15 floats a face,
// with no index list. Elements that are not arrays or have fewer than six entries are skipped, and
// a bad index gives zeros instead of dropping the face.
void read_faces(const Json& faces, const Json& positions, const Json& uvs, std::vector<float>& vertices) {
    constexpr size_t kFaceElements = 6;
    for (const Json& face : faces.items) {
        if (!face.is_array() || face.items.size() < kFaceElements) continue;
        for (size_t corner = 0; corner < 3; ++corner) {
            std::optional<uint64_t> point = face_index(face.items[corner]);
            std::optional<uint64_t> texture_point = face_index(face.items[3 + corner]);
            // Positions are flat triples and uvs flat pairs: point 4 starts at element 12, texture
            // point 4 at element 8.
            if (point) *point *= 3;
            if (texture_point) *texture_point *= 2;
            vertices.insert(vertices.end(), {element(positions, point, 0), element(positions, point, 1),
                                             element(positions, point, 2), element(uvs, texture_point, 0),
                                             element(uvs, texture_point, 1)});
        }
    }
}

// Fails only when one of the three arrays is missing or of another type. A part without a usable
// material, faces or texture name is left out and the rest of the model still loads.
bool read_model(const Json& model, const Json& materials, SceneModel& out) {
    const Json* positions = model.find("positions");
    const Json* uvs = model.find("uvs");
    const Json* parts = model.find("parts");
    if (!positions || !uvs || !parts || !positions->is_array() || !uvs->is_array() || !parts->is_array()) return false;
    for (const Json& part : parts->items) {
        const Json* material = part.find("material");
        const Json* faces = part.find("faces");
        if (!material || !faces || !material->is_string() || !faces->is_array()) continue;
        const Json* texture = materials.find(lower_ascii(material->text));
        if (!texture || !texture->is_string()) continue;
        ScenePart& scene_part = out.parts.emplace_back();
        scene_part.texture_name = texture->text;
        read_faces(*faces, *positions, *uvs, scene_part.vertices);
    }
    return true;
}

// Takes up to six numbers; missing or non-number entries stay 0 and extra ones are ignored.
std::array<float, 6> read_camera_frame(const Json& frame) {
    std::array<float, 6> values{};
    for (size_t i = 0; i < values.size() && i < frame.items.size(); ++i) {
        if (frame.is_array() && frame.items[i].is_number()) values[i] = static_cast<float>(frame.items[i].number);
    }
    return values;
}

}  // namespace

std::optional<Scene> parse_scene(std::string_view text) {
    const std::optional<Json> document = Json::parse(text);
    if (!document) return std::nullopt;
    const Json* models = document->find("models");
    const Json* materials = document->find("materials");
    const Json* camera = document->find("camera");
    if (!models || !materials || !camera || !models->is_array() || !materials->is_object() || !camera->is_array()) {
        return std::nullopt;
    }
    Scene scene;
    for (const Json& model : models->items) {
        // One malformed model refuses the whole scene.
        if (!read_model(model, *materials, scene.models.emplace_back())) return std::nullopt;
    }
    for (const Json& frame : camera->items) scene.camera.push_back(read_camera_frame(frame));
    if (scene.models.empty() || scene.camera.empty()) return std::nullopt;
    return scene;
}

void request_scene_assets(const Scene& scene, Assets& assets) {
    for (const SceneModel& model : scene.models) {
        for (const ScenePart& part : model.parts) assets.request_texture("", part.texture_name);
    }
}

void resolve_scene(Scene& scene, const Assets& assets) {
    for (SceneModel& model : scene.models) {
        for (ScenePart& part : model.parts) {
            const Texture* texture = assets.texture("", part.texture_name);
            // Id 0 marks a texture the assets do not have; calling again after it has arrived
            // replaces the 0.
            part.texture = texture ? texture->id : 0;
        }
    }
}

// The first three values are the eye, the last three the point it looks at.
std::array<float, 16> scene_matrix(const std::array<float, 6>& e) {
    return camera_matrix({e[0], e[1], e[2]}, {e[3], e[4], e[5]}, kSceneUp, kSceneLens);
}

// Index 24 gives model 0 and 25 gives model 1; from 499 on the last model stays.
int32_t scene_base_model(int32_t camera_index) {
    for (const SceneRange& range : kSceneRanges) {
        if (camera_index < range.limit) return range.model;
    }
    return kSceneRanges.back().model;
}

int32_t next_scene_frame(const Scene& scene, int32_t counter) {
    const int64_t end = int64_t{kCountsPerCameraFrame} * static_cast<int64_t>(scene.camera.size());
    // The counter reaches end itself before it returns to 0. With 499 camera frames that is 998,
    // and 998 / 2 = 499 is brought back to the last index, 498, by scene_camera_index.
    return counter >= end ? 0 : counter + 1;
}

int32_t scene_camera_index(const Scene& scene, int32_t counter) {
    // A counter of -1 may pass, as -1 / 2 truncates to 0.
    if (counter < -1 || scene.camera.empty()) return 0;
    return std::min(static_cast<int32_t>(scene.camera.size() - 1), counter / kCountsPerCameraFrame);
}

void draw_scene(DrawList& list, const Scene& scene, int32_t counter) {
    if (scene.models.empty() || scene.camera.empty()) return;
    const int32_t index = scene_camera_index(scene, counter);
    const std::array<float, 16> matrix = scene_matrix(scene.camera[static_cast<size_t>(index)]);
    // The list keeps a pointer, so the scene must stay alive and in place for as long as the list
    // is used.
    list.scene = &scene;
    std::copy(matrix.begin(), matrix.end(), list.scene_matrix);
    list.scene_model = scene_base_model(index);
}

}  // namespace kav
