/*
 * Finds the per-user data folder, reads and writes whole files, and turns the settings into JSON
 * text and back. Loading goes from settings_path through read_file to parse_settings; saving goes
 * from settings_text through write_file_replacing. Reading is tolerant: a missing file, text that
 * does not parse or a member of the wrong type still gives usable settings, because defaults stand
 * in and the limited numbers are clamped. The folder is the one piece of shared state, found once
 * and kept until the process ends.
 */
#include "desktop/files.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>

#include "desktop/platform.h"
#include "documents/json.h"
#include "extract/json_text.h"
#include "include/kav.h"

namespace kav::desktop {

namespace fs = std::filesystem;

namespace {

// Makes a real file and removes it again, since a folder can exist and still refuse writes, as on
// a read-only mount. The inner block closes the stream before the removal. A missing folder gives
// false and is not created.
bool writable_folder(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) return false;
    const fs::path probe = folder / ".write-test";
    {
        std::ofstream out(probe, std::ios::binary);
        if (!out) return false;
    }
    fs::remove(probe, error);
    return true;
}

fs::path find_data_folder() {
    const fs::path executable_folder = executable_path().parent_path();
    if (!executable_folder.empty() && writable_folder(executable_folder / "Data")) return executable_folder / "Data";
    return user_data_home() / "solvane-2nd";
}

bool member_flag(const Json& doc, std::string_view key) {
    const Json* v = doc.find(key);
    return v && v->kind == Json::kNumber && v->number != 0;
}

// A missing member gives the fallback, but one of another type gives 0: "sceneOpacity":"50" reads
// as 0, not as 100.
int32_t member_int(const Json& doc, std::string_view key, int32_t fallback) {
    const Json* v = doc.find(key);
    if (!v) return fallback;
    return v->kind == Json::kNumber ? to_int32(v->number) : 0;
}

// For members of our own: anything but a number reads as the fallback.
int32_t member_int_or(const Json& doc, std::string_view key, int32_t fallback) {
    const Json* v = doc.find(key);
    return v && v->kind == Json::kNumber ? to_int32(v->number) : fallback;
}

}  // namespace

fs::path data_folder() {
    static std::once_flag once;
    static fs::path folder;
    // Threads that ask at the same moment wait here until one of them has set the folder, so all
    // get the same path.
    std::call_once(once, [] { folder = find_data_folder(); });
    return folder;
}

fs::path settings_path() { return data_folder() / "settings.json"; }

std::optional<std::vector<uint8_t>> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0 || !in.seekg(0)) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // One read of the whole file; a file that shrank meanwhile keeps what could be read.
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    // Reaching the end early sets eofbit and failbit but not badbit, so a short read passes and
    // gcount gives its true length.
    if (in.bad()) return std::nullopt;
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

bool write_file(const fs::path& path, const void* bytes, size_t count) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    out.flush();
    return static_cast<bool>(out);
}

bool write_file_replacing(const fs::path& path, std::string_view text) {
    // The process id keeps two running copies from writing the same temporary file. It lies beside
    // the target because a rename cannot cross file systems.
    fs::path temporary = path;
    temporary += ".tmp-" + std::to_string(getpid());
    if (!write_file(temporary, text.data(), text.size())) {
        std::error_code error;
        fs::remove(temporary, error);
        return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    // When the rename fails the old target is still in place, and only the temporary file has to
    // go.
    if (error) fs::remove(temporary, error);
    return !error;
}

std::string quoted(std::string_view text) {
    std::string out;
    kav::extract::append_quoted(out, text);
    return out;
}

Settings parse_settings(std::string_view text) {
    Settings s;
    std::optional<Json> doc = Json::parse(text);
    if (!doc) return s;
    if (const Json* v = doc->find("language"); v && v->kind == Json::kString && v->text == "es") s.language = "es";
    s.wide = member_flag(*doc, "wide");
    s.fullscreen = member_flag(*doc, "fullscreen");
    if (const Json* v = doc->find("keys")) s.keys = v->kind == Json::kString ? v->text : std::string();
    if (const Json* v = doc->find("padMap")) s.padMap = v->kind == Json::kString ? v->text : std::string();
    s.audioOffset = member_int(*doc, "audioOffset", 0);
    s.visualOffset = std::clamp(member_int(*doc, "visualOffset", 0), static_cast<int32_t>(KAV_VISUAL_OFFSET_MIN),
                                static_cast<int32_t>(KAV_VISUAL_OFFSET_MAX));
    s.sceneOpacity = std::clamp(member_int(*doc, "sceneOpacity", 100), 0, 100);
    // A stored 80 becomes 50, while text in place of the number gives the default 10, not 0.
    s.padDebounceMs = std::clamp(member_int_or(*doc, "padDebounceMs", kPadDebounceDefaultMs), kPadDebounceMinMs, kPadDebounceMaxMs);
    s.unlockAll = member_flag(*doc, "unlockAll");
    s.verada = member_flag(*doc, "verada");
    // A list of fewer than six items is ignored and leaves machine empty. An item that is not a
    // number becomes 0 instead of being dropped, so that the later ones keep their index.
    if (const Json* v = doc->find("machine"); v && v->kind == Json::kArray && v->items.size() >= 6) {
        std::vector<int32_t> machine;
        for (const Json& item : v->items) machine.push_back(item.kind == Json::kNumber ? to_int32(item.number) : 0);
        s.machine = std::move(machine);
    }
    return s;
}

Settings load_settings() {
    std::optional<std::vector<uint8_t>> bytes = read_file(settings_path());
    if (!bytes) return Settings{};
    return parse_settings(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::string settings_text(const Settings& s) {
    std::string out = "{\"language\":" + desktop::quoted(s.language) + ",\"wide\":" + (s.wide ? "1" : "0") +
                      ",\"fullscreen\":" + (s.fullscreen ? "1" : "0");
    // From here on a member at its default is left out, and parse_settings puts the same default
    // back. The two must therefore change together. Default settings give
    // {"language":"en","wide":0,"fullscreen":0}.
    if (!s.keys.empty()) out += ",\"keys\":" + desktop::quoted(s.keys);
    if (!s.padMap.empty()) out += ",\"padMap\":" + desktop::quoted(s.padMap);
    if (s.audioOffset != 0) out += ",\"audioOffset\":" + std::to_string(s.audioOffset);
    if (s.visualOffset != 0) out += ",\"visualOffset\":" + std::to_string(s.visualOffset);
    if (s.sceneOpacity != 100) out += ",\"sceneOpacity\":" + std::to_string(s.sceneOpacity);
    if (s.padDebounceMs != kPadDebounceDefaultMs) out += ",\"padDebounceMs\":" + std::to_string(s.padDebounceMs);
    if (s.unlockAll) out += ",\"unlockAll\":1";
    if (s.verada) out += ",\"verada\":1";
    if (s.machine) {
        out += ",\"machine\":[";
        for (size_t i = 0; i < s.machine->size(); ++i) {
            if (i) out += ',';
            out += std::to_string((*s.machine)[i]);
        }
        out += ']';
    }
    return out + "}\n";
}

bool save_settings(const Settings& settings) { return write_file_replacing(settings_path(), settings_text(settings)); }

}  // namespace kav::desktop
