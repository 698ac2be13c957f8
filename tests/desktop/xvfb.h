// A private X server for the tests that open real windows: Xvfb on a display number it picks
// itself, 24-bit deep so that colours read back exactly. It never resets: an X server resets when
// its last client leaves, and a program that connects meanwhile (the game a mode opens as it ends)
// is refused, and SDL then falls back on a driver that shows nothing.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace kav::test {

// The scheduling priority of the programs a window test runs and of its own threads that act on
// time (the pad player, the sound tap): the game is judged against its music, so on a busy machine
// (a test run beside builds) it comes before other work. Root may raise it; others keep their own.
constexpr int kProgramNice = -5;

class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            // The server delivers the tests' keys and takes their pictures: on a busy machine it
            // must not wait behind everything else.
            setpriority(PRIO_PROCESS, 0, kProgramNice);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[16] = {};
        ssize_t n = 0, got;
        while (n < 15 && (got = read(fds[0], buffer + n, 1)) > 0 && buffer[n] != '\n') n += got;
        close(fds[0]);
        if (n > 0) display_ = ":" + std::string(buffer, static_cast<size_t>(n));
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace kav::test
