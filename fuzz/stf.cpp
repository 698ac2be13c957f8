// STF step charts: every document the converter writes reads back as a chart.
#include "documents/chart.h"
#include "extract/stf.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string document = kav::extract::stf_to_json(kav::fuzz::as_bytes(data, size), "fuzz.stf");
    if (!document.empty()) kav::fuzz::require(kav::parse_chart(document).has_value());
    return 0;
}
