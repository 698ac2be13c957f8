// The disc's BGA entries: every document the converter writes reads back as a BGA document.
#include "documents/bga.h"
#include "extract/bga_convert.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string document = kav::extract::bga_to_json(kav::fuzz::as_bytes(data, size), "fuzz.bga");
    if (!document.empty()) kav::fuzz::require(kav::parse_bga(document).has_value());
    return 0;
}
