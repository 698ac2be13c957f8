// The flight scene: a textured 3D landscape cut into models, and the camera path flown through
// it. The renderer keeps one vertex buffer per part, keyed by the part's address, so a loaded
// scene must never move.
//
// Life cycle: `parse_scene` reads the scene document once per run and `request_scene_assets`
// asks for its textures; each flight song `resolve_scene`s them; every 60 Hz frame of the song
// moves the flight's frame counter on with `next_scene_frame`, and every rendered frame
// `draw_scene` puts the camera and the three models around it into the draw list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/scene_meshes.h"

namespace kav {

struct Assets;
struct DrawList;

// The models, as the renderer takes them, and the camera path.
struct Scene : SceneMeshes {
    std::vector<std::array<float, 6>> camera;  // eye x, y, z, target x, y, z per camera frame
};

// The scene document: "models" (each with "positions", "uvs" and "parts"), "materials" and
// "camera". Nothing when a required member is missing or of the wrong kind, or when the scene
// would have no model or no camera frame. Parts whose material is unknown are left out; values
// a face points at beyond their arrays read as 0.
std::optional<Scene> parse_scene(std::string_view text);

// Asks for every part's texture (without a scope).
void request_scene_assets(const Scene& scene, Assets& assets);
// Every part's texture from the registry; 0, and so not drawn, when missing.
void resolve_scene(Scene& scene, const Assets& assets);

// The camera matrix of one camera frame, column-major: z points up, 80 degrees of vertical
// view at 4:3, from 1 to 16 units (the scene pass's fog is black from 12.8 on).
std::array<float, 16> scene_matrix(const std::array<float, 6>& camera_frame);

// The first of the three models drawn at a camera index: the camera flies through the model
// ranges of `kSceneRanges`, 30 camera frames a second.
int32_t scene_base_model(int32_t camera_index);

// The flight's frame counter runs at 60 Hz, two counts per camera frame, and starts over once
// it has passed the last camera frame.
int32_t next_scene_frame(const Scene& scene, int32_t counter);
int32_t scene_camera_index(const Scene& scene, int32_t counter);

// Sets the draw list's scene, its camera and its first model for the frame counter.
void draw_scene(DrawList& list, const Scene& scene, int32_t counter);

}  // namespace kav
