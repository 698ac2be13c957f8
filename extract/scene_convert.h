// The flight scene's conversion: the raw files of a 3D flight (models, a camera path and a
// material list) become one scene document, the text the engine's kav_load_flight reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kav::extract {

struct SceneFiles {
    std::vector<std::vector<uint8_t>> models;  // model files (.3dm), in the order that names them T01, T02, ...
    std::vector<uint8_t> camera;               // camera path (.cam)
    std::string materials;                     // material list
    float scale = 1;                           // multiplies the camera path's coordinates
};

// The scene document, compact JSON, or an empty text when an input breaks its format: a
// camera file that is not a count and exactly that many keys, a model that does not fit its
// counts, a face group beyond the model's faces, a model that does not end after its last part,
// or a number that is not finite.
std::string scene_to_json(const SceneFiles& files);

}  // namespace kav::extract
