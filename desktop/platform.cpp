/*
 * Asks Linux and the environment for paths, and starts further copies of the program by fork and
 * exec. open_application builds on executable_path, so it does nothing where /proc gives no
 * answer.
 */
#include "desktop/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace kav::desktop {

namespace fs = std::filesystem;

fs::path executable_path() {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self;
}

fs::path user_data_home() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return fs::path(xdg);
    const char* home = std::getenv("HOME");
    const fs::path base = home && *home ? fs::path(home) : fs::temp_directory_path();
    return base / ".local" / "share";
}

void open_application(AppMode mode) {
    const fs::path self = executable_path();
    if (self.empty()) return;
    const char* argument = mode == AppMode::kGame           ? "--play"
                           : mode == AppMode::kKeyMap       ? "--keys"
                           : mode == AppMode::kCalibration  ? "--calibrate"
                           : mode == AppMode::kVisualCalibration ? "--calibrate-visual"
                                                            : nullptr;
    const pid_t child = fork();
    // The parent returns here, and so does a failed fork, which gives -1.
    if (child != 0) return;
    setsid();
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    // Nothing else of this process (its display connection, a pipe its starter reads) stays open.
    close_range(STDERR_FILENO + 1, ~0u, 0);
    // For kLauncher the argument is null, which ends the list early, so the new instance gets no
    // mode.
    execl(self.c_str(), self.c_str(), argument, static_cast<char*>(nullptr));
    // Reached only when execl fails. Unlike exit, _exit neither flushes the stdio buffers copied
    // from the parent nor runs its exit handlers.
    _exit(127);
}

}  // namespace kav::desktop
