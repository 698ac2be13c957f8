// The desktop's settings file: any text gives settings, and their own text reads back the same
// way again.
#include "desktop/files.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kav::desktop;
    const Settings settings = parse_settings(kav::fuzz::as_text(data, size));
    kav::fuzz::require(settings.sceneOpacity >= 0 && settings.sceneOpacity <= 100);
    const Settings again = parse_settings(settings_text(settings));
    kav::fuzz::require(parse_settings(settings_text(again)) == again);
    return 0;
}
