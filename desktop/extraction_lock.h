// The data folder's extraction lock: an advisory lock (flock) on a file in the data folder, held
// by the one process at a time that rebuilds the library or the sound folder, from before it
// looks at them until its swap is done. The system drops it when the process ends, however it
// ends, so it is never left behind.
#pragma once

#include <filesystem>

namespace kav::desktop {

class ExtractionLock {
public:
    enum class State {
        kHeld,         // this object holds the lock
        kBusy,         // another extraction holds it
        kUnavailable,  // the lock file cannot be made: the data folder is not writable
    };

    // Tries once, without waiting.
    explicit ExtractionLock(const std::filesystem::path& data_folder);
    ~ExtractionLock();
    ExtractionLock(const ExtractionLock&) = delete;
    ExtractionLock& operator=(const ExtractionLock&) = delete;

    State state() const { return state_; }

    // The lock file's name in the data folder, hidden from a person browsing it.
    static constexpr const char* kFileName = ".extraction.lock";

private:
    int descriptor_ = -1;
    State state_ = State::kUnavailable;
};

}  // namespace kav::desktop
