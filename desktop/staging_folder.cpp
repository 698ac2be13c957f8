/*
 * Builds a folder's replacement under a neighbouring name and puts it in place by renaming, so the
 * target is not seen half written. The constructor clears the staging name, replace_target swaps,
 * and the destructor removes whatever is then left under that name.
 */
#include "desktop/staging_folder.h"

#include <fcntl.h>
#include <stdio.h>

#include <system_error>

namespace kav::desktop {

namespace fs = std::filesystem;

namespace {

// Appends to the name itself: "data/library" gives the sibling "data/library.new", where the path
// operator / would give a child.
fs::path beside(const fs::path& target, const char* ending) { return target.string() + ending; }

// Exchanges two existing folders' names in one step; false where the system cannot.
bool exchange(const fs::path& a, const fs::path& b) {
#ifdef RENAME_EXCHANGE
    return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
#else
    (void)a;
    (void)b;
    return false;
#endif
}

}  // namespace

StagingFolder::StagingFolder(fs::path target) : target_(std::move(target)), path_(beside(target_, ".new")) {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

StagingFolder::~StagingFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

bool StagingFolder::replace_target() {
    std::error_code error;
    // An exchange needs both names to exist, so a first installation takes the renames below.
    if (fs::is_directory(target_, error) && exchange(path_, target_)) {
        fs::remove_all(path_, error);  // the old folder, now under the staging name
        return true;
    }
    const fs::path old = beside(target_, ".old");
    fs::remove_all(old, error);
    fs::rename(target_, old, error);  // fails harmlessly when there is no target yet
    error.clear();
    fs::rename(path_, target_, error);
    if (error) {
        fs::rename(old, target_, error);
        return false;
    }
    fs::remove_all(old, error);
    return true;
}

void settle_interrupted_swap(const fs::path& target) {
    const fs::path old = beside(target, ".old");
    std::error_code error;
    if (!fs::exists(target, error) && fs::is_directory(old, error)) fs::rename(old, target, error);
    fs::remove_all(beside(target, ".new"), error);
    // The old folder goes only when a target is in place. If the rename above failed, it is the
    // last whole copy and stays.
    if (fs::exists(target, error)) fs::remove_all(old, error);
}

}  // namespace kav::desktop
