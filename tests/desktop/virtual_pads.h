// Dance pads for the window tests: the program build/tools/virtual-pads runs the game's modes
// with SDL virtual pads, and this end of its named pipe plugs them in, steps on them and asks for
// the players' tallies.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace kav::test {

class VirtualPads {
public:
    explicit VirtualPads(std::filesystem::path pipe) : pipe_(std::move(pipe)) { made_ = mkfifo(pipe_.c_str(), 0600) == 0; }
    ~VirtualPads() {
        if (fd_ >= 0) ::close(fd_);
        std::filesystem::remove(pipe_);
    }
    VirtualPads(const VirtualPads&) = delete;
    VirtualPads& operator=(const VirtualPads&) = delete;

    static std::string program() { return std::string(KAV_BINARY_DIR) + "/tools/virtual-pads"; }
    // The arguments that run `mode` ("--play", "--keys", "--calibrate") with these pads.
    std::string mode(const std::string& mode) const { return "'" + pipe_.string() + "' " + mode; }

    // Waits up to `timeout_ms` for the program to listen; false when it never did.
    bool connect(int timeout_ms = 10000) {
        if (!made_) return false;
        for (int waited = 0; fd_ < 0 && waited < timeout_ms; waited += 20) {
            fd_ = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return fd_ >= 0;
    }

    void send(const std::string& line) {
        const std::string text = line + "\n";
        if (fd_ >= 0 && ::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::close(fd_), fd_ = -1;
    }

    // Steps on a button of the Nth pad plugged in and off again, as a step of its own: the program
    // makes the release once the game has seen the press, and takes the next command once the
    // game's loop has taken both.
    void tap(int pad, int button) {
        send("press " + std::to_string(pad) + " " + std::to_string(button));
        send("release " + std::to_string(pad) + " " + std::to_string(button));
        send("sync");
    }

private:
    std::filesystem::path pipe_;
    bool made_ = false;
    int fd_ = -1;
};

}  // namespace kav::test
