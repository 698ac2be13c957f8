// The flight scene: a textured 3D landscape cut into models, and the camera path flown through
// it. The renderer keeps one vertex buffer per part, keyed by the part's address, so a loaded
// scene must never move.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kav {

struct ScenePart {
    std::string texture_name;    // texture key the scene's material table gives the part
    std::vector<float> vertices; // triangles, per vertex x, y, z, u, v
    uint32_t texture = 0;        // GL name; 0 until the textures are resolved, or when missing
};

struct SceneModel {
    std::vector<ScenePart> parts;
};

struct Scene {
    std::vector<SceneModel> models;
    std::vector<std::array<float, 6>> camera;  // eye x, y, z, target x, y, z per camera frame
};

}  // namespace kav
