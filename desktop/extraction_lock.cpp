#include "desktop/extraction_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kav::desktop {

ExtractionLock::ExtractionLock(const std::filesystem::path& data_folder) {
    std::error_code ignored;
    std::filesystem::create_directories(data_folder, ignored);
    descriptor_ = ::open((data_folder / kFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor_ < 0) return;
    int result;
    do {
        result = flock(descriptor_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0 || errno != EWOULDBLOCK) {
        // A file system without advisory locks cannot tell two extractions apart; this one goes
        // ahead as it did before there was a lock.
        state_ = State::kHeld;
        return;
    }
    state_ = State::kBusy;
    ::close(descriptor_);
    descriptor_ = -1;
}

ExtractionLock::~ExtractionLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace kav::desktop
