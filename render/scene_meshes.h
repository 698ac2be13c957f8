// The textured models of a flight scene as the renderer draws them: parts of triangles, each with
// its texture. The scenery's flight scene is one of these, with the camera path flown through it.
// The renderer keeps one vertex buffer per part, keyed by the part's address, so models that have
// been drawn must never move.
#pragma once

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

struct SceneMeshes {
    std::vector<SceneModel> models;
};

}  // namespace kav
