/*
 * Turns a disc image and a sound ROM into folders of files, and later looks those files up by key.
 * An extraction takes the data folder's lock, settles what an earlier one left, builds its result
 * in a staging folder, writes the index (library.json or sounds.json) after the other files, then
 * swaps the folder into place. Errors travel as short code strings, empty for success.
 * read_library_state() judges the folders by those indexes, while Library::open() walks the
 * folders themselves and fills the two maps that the lookups answer from.
 */
#include "desktop/library.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "desktop/extraction_lock.h"
#include "desktop/files.h"
#include "desktop/staging_folder.h"
#include "documents/ascii.h"
#include "documents/json.h"
#include "extract/extractor.h"
#include "extract/plain_name.h"
#include "extract/sound_rom.h"

namespace kav::desktop {

namespace fs = std::filesystem;

namespace {

std::string lower_stem(const fs::path& path) { return lower_ascii(path.stem().string()); }

// The entries of a folder whose names are plain file names; a missing or unreadable folder, or a
// read error, gives what could be read, and the walk goes on with the next folder.
std::vector<fs::directory_entry> entries_of(const fs::path& folder) {
    std::vector<fs::directory_entry> out;
    std::error_code error;
    // The overloads that take an error code end the walk instead of throwing. The order is the
    // file system's, so callers can't count on a sorted list.
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (kav::extract::is_plain_name(it->path().filename().string())) out.push_back(*it);
    }
    return out;
}

// A relative path made of plain names only: it stays inside the folder it is joined to.
bool stays_inside(std::string_view relative) {
    size_t start = 0;
    while (true) {
        const size_t slash = relative.find('/', start);
        // In the last part slash is npos, and substr cuts the huge count down to what is left:
        // "png/a.png" is checked as "png", then "a.png".
        if (!kav::extract::is_plain_name(relative.substr(start, slash - start))) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// The code of an extraction that may not start: "" when this process holds the lock.
std::string refusal(const ExtractionLock& lock) {
    switch (lock.state()) {
        case ExtractionLock::State::kHeld: return {};
        case ExtractionLock::State::kBusy: return "busy";
        case ExtractionLock::State::kUnavailable: break;
    }
    return "no-space";  // the data folder takes no file
}

// Both folders an extraction rebuilds; the caller holds the lock.
void settle_extracted_folders() {
    settle_interrupted_swap(library_folder());
    settle_interrupted_swap(sounds_folder());
}

// A null flag means the caller offers no way to cancel.
bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

// Runs a driver's body; what escapes it becomes its error code, the lock and the staging folder
// having been given back on the way out.
template <typename Body>
std::string guarded(const Body& body) {
    try {
        return body();
    } catch (...) {
        return kav::extract::code_of_escaped_exception();
    }
}

}  // namespace

fs::path library_folder() { return data_folder() / "library"; }
fs::path sounds_folder() { return data_folder() / "sfx"; }

LibraryState read_library_state() {
    LibraryState state;
    if (std::optional<std::vector<uint8_t>> bytes = read_file(library_folder() / "library.json")) {
        std::optional<Json> doc = Json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        const Json* version = doc ? doc->find("version") : nullptr;
        // The same number extract_game() writes into the index; change both together, or a fresh
        // library reads as not extracted.
        if (version && version->kind == Json::kNumber && to_int32(version->number) == 2) {
            state.extracted = true;
            if (const Json* source = doc->find("source"); source && source->kind == Json::kString) state.source = source->text;
        }
    }
    std::error_code error;
    // Existence is enough here, since sounds.json is written last and arrives with the finished
    // folder.
    state.sounds = fs::exists(sounds_folder() / "sounds.json", error);
    return state;
}

int extraction_workers() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 when the count is unknown, which becomes 1; 2 cores give
    // 2 workers, 16 give 4.
    return static_cast<int>(std::clamp(cores, 1u, static_cast<unsigned>(kMaxExtractionWorkers)));
}

std::string extract_game(const fs::path& image, const Progress& progress, int workers, const std::atomic<bool>* stop) {
    return guarded([&]() -> std::string {
        const ExtractionLock lock(data_folder());
        if (std::string refused = refusal(lock); !refused.empty()) return refused;
        settle_extracted_folders();

        kav::extract::Extractor extractor;
        // Each call makes a new DiscFile with a file position of its own, so readers don't move
        // one another's.
        if (!extractor.open([image] { return std::make_unique<DiscFile>(image); })) return extractor.error();

        // The new library grows in a staging folder; the old one stays in place until it is complete.
        StagingFolder staging(library_folder());
        // Atomic so that the count holds even when workers hand over files at the same moment.
        std::atomic<int> files{0};
        const std::string error = extractor.run(
            workers,
            [&](kav::extract::OutputFile&& file) -> std::string {
                // Checked before the join: a ".." part would climb out of the staging folder, and
                // an absolute path would replace it altogether.
                if (!stays_inside(file.path)) return "damaged";
                if (!write_file(staging.path() / file.path, file.bytes.data(), file.bytes.size())) return "no-space";
                ++files;
                return {};
            },
            progress, stop);
        if (!error.empty()) return error;

        // Written after the files it counts, itself not included:
        // {"version":2,"source":"disc.iso","files":1200}. The source is the image's file name
        // without its folder.
        const std::string index = "{\"version\":2,\"source\":" + desktop::quoted(image.filename().string()) +
                                  ",\"files\":" + std::to_string(files.load()) + "}\n";
        if (!write_file_replacing(staging.path() / "library.json", index)) return "no-space";
        // The last look at the flag, for a stop that came after the run ended; once the swap
        // begins, a stop no longer counts.
        if (stopped(stop)) return "cancelled";
        return staging.replace_target() ? "" : "no-space";
    });
}

std::string extract_sounds(const fs::path& rom_path, const Progress& progress, const std::atomic<bool>* stop) {
    return guarded([&]() -> std::string {
        const ExtractionLock lock(data_folder());
        if (std::string refused = refusal(lock); !refused.empty()) return refused;
        settle_extracted_folders();

        // The sound table comes out of the library folder, so the settling above has to come
        // first: an interrupted swap may have left that folder aside.
        const std::optional<std::vector<uint8_t>> table = read_file(library_folder() / "kav.bin");
        const std::optional<std::vector<uint8_t>> rom = read_file(rom_path);
        if (!table || !rom) return "wrong-sound-rom";
        const std::vector<std::vector<uint8_t>> sounds = kav::extract::decode_sounds(*table, *rom);
        if (sounds.empty()) return "wrong-sound-rom";

        // As for the library: the old sound folder stays until the new one is complete.
        StagingFolder staging(sounds_folder());
        for (size_t i = 0; i < sounds.size(); ++i) {
            if (stopped(stop)) return "cancelled";
            // The file's number is the sound's place in the decoded list, from 0, and becomes its
            // key in Library::open(): 0.wav is "sfx:0".
            const fs::path file = staging.path() / (std::to_string(i) + ".wav");
            if (!write_file(file, sounds[i].data(), sounds[i].size())) return "no-space";
            // Multiplied before dividing, or the result would stay 0 until the last sound: of 8
            // sounds, the first gives 12 and the last 100. An empty std::function would throw when
            // called, hence the test.
            if (progress) progress(static_cast<int>(100u * (i + 1) / sounds.size()));
        }
        const std::string count = "{\"count\":" + std::to_string(sounds.size()) + "}\n";
        if (!write_file(staging.path() / "sounds.json", count.data(), count.size())) return "no-space";
        if (stopped(stop)) return "cancelled";
        return staging.replace_target() ? "" : "no-space";
    });
}

void recover_interrupted_extraction() {
    const ExtractionLock lock(data_folder());
    // Without the lock the folders stay as they are, because a running extraction may be in the
    // middle of its own swap.
    if (lock.state() == ExtractionLock::State::kHeld) settle_extracted_folders();
}

// Rebuilds both maps from the disk, which ends the life of every pointer find() and find_chart()
// gave before. When two files make the same key, the one walked later wins. The result is false
// when no asset was found; charts alone don't make it true.
bool Library::open() {
    assets_.clear();
    charts_.clear();
    const fs::path root = library_folder();
    const std::pair<const char*, const char*> kinds[] = {
        {"png", "png:"}, {"spr", "spr:"}, {"wav", "wav:"}, {"bga", "bga:"}, {"model", "scene:"}};
    for (const auto& [folder, prefix] : kinds) {
        for (const fs::directory_entry& entry : entries_of(root / folder)) {
            std::error_code error;
            if (entry.is_directory(error)) {
                // One level of subfolder becomes part of the key: png/Title/Logo.png is
                // "png:title/logo".
                const std::string group = lower_stem(entry.path());
                for (const fs::directory_entry& inner : entries_of(entry.path())) {
                    assets_[std::string(prefix) + group + "/" + lower_stem(inner.path())] = inner.path();
                }
            } else {
                assets_[std::string(prefix) + lower_stem(entry.path())] = entry.path();
            }
        }
    }
    // Charts have their own map, keyed by the bare lower-case stem without a prefix.
    for (const fs::directory_entry& entry : entries_of(root / "charts")) charts_[lower_stem(entry.path())] = entry.path();
    std::error_code error;
    if (fs::exists(root / "stage.cfg", error)) assets_["cfg:stage"] = root / "stage.cfg";
    if (fs::exists(root / "kav.mtl", error)) assets_["cfg:mtl"] = root / "kav.mtl";
    for (const fs::directory_entry& entry : entries_of(root / "dancer")) {
        // The extension stays in these keys, unlike those above, so files that differ only in it
        // remain apart.
        if (!entry.is_directory(error)) assets_["dancer:" + lower_ascii(entry.path().filename().string())] = entry.path();
    }
    for (const fs::directory_entry& entry : entries_of(sounds_folder())) {
        // The extension test also keeps sounds.json out of the index.
        if (entry.path().extension() == ".wav") assets_["sfx:" + entry.path().stem().string()] = entry.path();
    }
    return !assets_.empty();
}

// The key is compared as given, so its letters must already be in the lower case open() stored.
// The pointer leads into the map and lasts until the next open() or the end of the Library.
const fs::path* Library::find(std::string_view key) const {
    auto it = assets_.find(std::string(key));
    return it == assets_.end() ? nullptr : &it->second;
}

std::optional<std::string> Library::read_text(std::string_view key) const {
    const fs::path* path = find(key);
    if (!path) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = read_file(*path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

const fs::path* Library::find_chart(std::string_view name) const {
    auto it = charts_.find(std::string(name));
    return it == charts_.end() ? nullptr : &it->second;
}

// A file that can't be opened raises no error here: read() then returns 0 bytes.
DiscFile::DiscFile(const fs::path& path) : file_(std::fopen(path.c_str(), "rb")) {
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    // On failure file_size() returns the largest possible value, which must not pass for a size.
    size_ = error ? 0 : size;
}

DiscFile::~DiscFile() {
    // fclose() must not be given a null pointer.
    if (file_) std::fclose(file_);
}

// Seeks before each read, so calls may come in any order. The result is the number of bytes read,
// less than length at the end of the file. Seek and read are two steps on one FILE, so threads
// need a DiscFile each.
size_t DiscFile::read(uint64_t offset, void* destination, size_t length) {
    if (!file_ || fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return 0;
    return std::fread(destination, 1, length, file_);
}

}  // namespace kav::desktop
