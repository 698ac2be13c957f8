// Scene documents, and the camera and models a flight puts into the draw list at a few frame
// counters, the first ones and the far side of the camera path's end.
#include "fuzz/fuzz_target.h"
#include "render/draw_list.h"
#include "scenery/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<kav::Scene> scene = kav::parse_scene(kav::fuzz::as_text(data, size));
    if (!scene) return 0;
    kav::DrawList list;
    int32_t counter = 0;
    for (int frame = 0; frame < 4; ++frame) {
        kav::draw_scene(list, *scene, counter);
        kav::scene_camera_index(*scene, counter);
        counter = kav::next_scene_frame(*scene, counter);
    }
    for (int32_t far : {499, 500, 5000, 1 << 30}) kav::draw_scene(list, *scene, far);
    return 0;
}
