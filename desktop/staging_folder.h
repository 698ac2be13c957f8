// A folder of the data folder (the library, the sound folder) that is replaced whole: the new one
// grows beside it as "<folder>.new" and is swapped in only once complete, so a failed or stopped
// extraction keeps the old one. Only the holder of the extraction lock (desktop/extraction_lock.h)
// touches these folders.
#pragma once

#include <filesystem>

namespace kav::desktop {

class StagingFolder {
public:
    // Starts an empty "<target>.new", clearing what an earlier run left there.
    explicit StagingFolder(std::filesystem::path target);
    // Removes the staged folder unless it was swapped in.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Puts the staged folder in the target's place; the old target stays when that fails. Where
    // the file system can exchange two names at once the target is never missing; elsewhere the
    // old target waits as "<target>.old" between two renames, which settle_interrupted_swap
    // undoes should the process end in between.
    bool replace_target();

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
};

// What a process that ended during an extraction or a swap left beside the target: with the
// target missing, "<target>.old" is the last complete folder and goes back in place; a
// "<target>.new" is an unfinished or abandoned staging folder and goes, as does an "<target>.old"
// beside a target in place.
void settle_interrupted_swap(const std::filesystem::path& target);

}  // namespace kav::desktop
