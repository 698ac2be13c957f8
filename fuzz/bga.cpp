// BGA documents, and the poses of every layer at a few moments.
#include "documents/bga.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<kav::Bga> bga = kav::parse_bga(kav::fuzz::as_text(data, size));
    if (!bga) return 0;
    for (const kav::BgaLayer& layer : bga->layers) {
        for (float tick : {-1.0f, 0.0f, 0.5f, 30.0f, 1e9f}) kav::bga_pose(layer.keys, tick);
    }
    return 0;
}
