// The flight's raw files: a camera path, then one model and the material list (each split by a
// leading length, see fuzz_target.h). Every document the converter writes reads back as a scene.
#include <string>

#include "extract/scene_convert.h"
#include "fuzz/fuzz_target.h"
#include "scenery/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const kav::fuzz::TwoParts camera_and_rest = kav::fuzz::split(data, size);
    const kav::fuzz::TwoParts model_and_materials =
        kav::fuzz::split(camera_and_rest.second.data(), camera_and_rest.second.size());
    kav::extract::SceneFiles files;
    files.camera.assign(camera_and_rest.first.begin(), camera_and_rest.first.end());
    files.models.emplace_back(model_and_materials.first.begin(), model_and_materials.first.end());
    files.materials.assign(model_and_materials.second.begin(), model_and_materials.second.end());
    files.scale = 0.25f;
    const std::string document = kav::extract::scene_to_json(files);
    if (!document.empty()) kav::fuzz::require(kav::parse_scene(document).has_value());
    return 0;
}
