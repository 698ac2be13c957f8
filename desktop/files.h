// The data folder, whole-file reads and writes, and the settings file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kav::desktop {

// A dance pad input's debounce time: edges of one input that follow a counted edge within this
// many milliseconds are taken for the switch's bounce (desktop/pad_debounce.h).
constexpr int32_t kPadDebounceMinMs = 0;
constexpr int32_t kPadDebounceMaxMs = 50;
// Switches settle within a few milliseconds (worn soft pads and metal contacts within about 5);
// the quickest real re-step of one panel, a 16th-note jack at 200 BPM, leaves it up for about 35.
constexpr int32_t kPadDebounceDefaultMs = 10;

struct Settings {
    std::string language = "en";  // "en" or "es"
    bool wide = false;
    bool fullscreen = false;
    std::string keys;             // the key map's text; empty: the default map
    std::string padMap;           // the dance pads' map (screens/pad_map.h); empty: the default map
    int32_t audioOffset = 0;
    int32_t visualOffset = 0;     // KAV_VISUAL_OFFSET_MIN..KAV_VISUAL_OFFSET_MAX
    int32_t sceneOpacity = 100;   // 0..100
    int32_t padDebounceMs = kPadDebounceDefaultMs;  // kPadDebounceMinMs..kPadDebounceMaxMs
    bool unlockAll = false;
    bool verada = false;
    std::optional<std::vector<int32_t>> machine;  // the arcade settings, when stored

    bool operator==(const Settings&) const = default;
};

// The per-user data folder, decided once per process: a writable "Data" folder that already
// stands beside the executable (a portable install), else $XDG_DATA_HOME/solvane-2nd.
std::filesystem::path data_folder();
std::filesystem::path settings_path();

std::optional<std::vector<uint8_t>> read_file(const std::filesystem::path& path);
// Creates the parent folders and writes the file in place.
bool write_file(const std::filesystem::path& path, const void* bytes, size_t count);
// Writes a temporary file beside the target and renames it over the target, so a crash or a full
// disk never leaves a half-written file behind.
bool write_file_replacing(const std::filesystem::path& path, std::string_view text);

// The JSON string literal of a text: backslash and quote escaped, control bytes dropped.
std::string quoted(std::string_view text);

Settings load_settings();
bool save_settings(const Settings& settings);
// The settings document's text and its reading, apart from the file.
std::string settings_text(const Settings& settings);
Settings parse_settings(std::string_view text);

}  // namespace kav::desktop
