// PTX pictures: a decoded picture holds exactly its pixels.
#include "extract/ptx.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<kav::Image> image = kav::extract::decode_ptx(data, size);
    if (image) {
        kav::fuzz::require(image->pixels.size() == size_t(image->width) * size_t(image->height) * size_t(image->channels));
    }
    return 0;
}
