// The extracted library on disk: the extraction driver, its state file and the index that maps
// asset keys and chart names to files.
#pragma once

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "extract/byte_source.h"

namespace kav::desktop {

std::filesystem::path library_folder();
std::filesystem::path sounds_folder();

struct LibraryState {
    bool extracted = false;  // library.json exists and names version 2
    bool sounds = false;     // sfx/sounds.json exists
    std::string source;      // the disc image the library came from
};

LibraryState read_library_state();

using Progress = std::function<void(int percent)>;

// The worker threads an extraction runs on: one a core, at most kMaxExtractionWorkers (each may
// hold a whole audio track, 30 MB for three minutes, in memory).
constexpr int kMaxExtractionWorkers = 4;
int extraction_workers();

// Extracts the disc image into the library on `workers` threads. Returns "" or the error code: the
// extractor's, "no-space", "no-memory", "busy" at once when another extraction (of the disc or
// the sound ROM, in any process) holds the data folder, which it leaves untouched, or
// "cancelled" when `stop` was set before the new library took the old one's place. The new
// library is built beside the old one and replaces it only once complete, so a failure keeps the
// old one. `progress` may be called on any of the workers, one call at a time.
std::string extract_game(const std::filesystem::path& image, const Progress& progress,
                         int workers = extraction_workers(), const std::atomic<bool>* stop = nullptr);

// Extracts the sound effects of the machine's sound ROM into the sfx folder, one WAVE file a sound
// named by its number, with the library's sound table (so the disc comes first). Returns "" or
// "wrong-sound-rom" (no table, an unreadable ROM, or one that does not belong to the table),
// "no-space", "no-memory", "busy" or "cancelled", as for the library; a failure keeps the old
// sound folder.
std::string extract_sounds(const std::filesystem::path& rom, const Progress& progress,
                           const std::atomic<bool>* stop = nullptr);

// Puts back a library or sound folder that a process ending in the middle of its swap left aside,
// and clears what interrupted extractions left; does nothing while an extraction runs. The
// program calls it as it starts; the extractions do the same first thing.
void recover_interrupted_extraction();

class Library {
public:
    bool open();
    const std::filesystem::path* find(std::string_view key) const;
    // The whole file a key names, as text; nothing when the key is unknown or the file unreadable.
    std::optional<std::string> read_text(std::string_view key) const;
    const std::filesystem::path* find_chart(std::string_view name) const;

private:
    std::unordered_map<std::string, std::filesystem::path> assets_;
    std::unordered_map<std::string, std::filesystem::path> charts_;
};

// The host's byte source over a disc image file.
class DiscFile : public kav::extract::ByteSource {
public:
    explicit DiscFile(const std::filesystem::path& path);
    ~DiscFile() override;
    DiscFile(const DiscFile&) = delete;
    DiscFile& operator=(const DiscFile&) = delete;

    uint64_t size() const override { return size_; }
    size_t read(uint64_t offset, void* destination, size_t length) override;

private:
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
};

}  // namespace kav::desktop
