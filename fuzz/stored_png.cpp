// The library's stored PNG files: a picture that decodes encodes back to a file that decodes to
// the same pixels.
#include "extract/png.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kav::Image;
    const std::optional<Image> image = kav::extract::decode_stored_png(data, size);
    if (!image) return 0;
    const std::vector<uint8_t> file = kav::extract::encode_png(image->width, image->height, image->channels, image->pixels);
    const std::optional<Image> again = kav::extract::decode_stored_png(file.data(), file.size());
    kav::fuzz::require(again && again->pixels == image->pixels);
    return 0;
}
