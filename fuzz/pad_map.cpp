// The dance pad map's text: a map that reads is written back to a text that reads as the same map.
#include "fuzz/fuzz_target.h"
#include "screens/pad_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<kav::PadMap> map = kav::PadMap::parse(kav::fuzz::as_text(data, size));
    if (map) kav::fuzz::require(kav::PadMap::parse(map->serialize()) == map);
    return 0;
}
