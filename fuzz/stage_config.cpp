// The stage configuration text.
#include "documents/stage_config.h"
#include "fuzz/fuzz_target.h"

// The parsed result is dropped, so only the parser's run is tested.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kav::parse_stage_cfg(kav::fuzz::as_text(data, size));
    return 0;
}
