// The game's sound as a listener hears it: SDL's disk driver writes the mixed output into a named
// pipe, or parec writes a sound server's monitor into it (pulse_server.h), and a thread reads it
// as it comes, noting when each piece arrived. From that a test knows when a music started and
// where it stands now, the way the game's own music clock does.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kav::test {

class AudioTap {
public:
    static constexpr double kRate = 44100;
    static constexpr int64_t kBufferFrames = 512;  // the game's mixing buffer

    explicit AudioTap(std::filesystem::path pipe) : path_(std::move(pipe)) {
        if (mkfifo(path_.c_str(), 0600) != 0) return;
        fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd_ >= 0) reader_ = std::thread([this] { read_loop(); });
    }
    ~AudioTap() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) ::close(fd_);
        std::filesystem::remove(path_);
    }
    AudioTap(const AudioTap&) = delete;
    AudioTap& operator=(const AudioTap&) = delete;

    bool listening() const { return fd_ >= 0; }
    const std::filesystem::path& pipe() const { return path_; }

    // What a program's environment needs to play into the tap.
    std::string environment() const { return "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + path_.string() + "' "; }

    static double now_ms() {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // Whether `silence` silent frames in a row arrived after `after_ms`; waits for them up to
    // `timeout_ms`.
    bool silent_after(double after_ms, int64_t silence, int timeout_ms) {
        const double end = now_ms() + timeout_ms;
        int64_t checked = -1, quiet = 0;
        do {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                if (checked < 0) {
                    for (const Arrival& a : arrivals_) {
                        if (a.time_ms > after_ms) break;
                        checked = a.end_frame;
                    }
                    if (checked < 0 && !arrivals_.empty() && arrivals_.front().time_ms > after_ms) checked = 0;
                }
                for (; checked >= 0 && checked < static_cast<int64_t>(sounding_.size()); ++checked) {
                    quiet = sounding_[static_cast<size_t>(checked)] ? 0 : quiet + 1;
                    if (quiet >= silence) return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (now_ms() < end);
        return false;
    }

    // The first sounding frame that arrived after `after_ms` and follows at least `silence` silent
    // frames, counting those that arrived before; waits for it up to `timeout_ms`.
    std::optional<int64_t> sound_start_after(double after_ms, int64_t silence, int timeout_ms) {
        const double end = now_ms() + timeout_ms;
        int64_t checked = -1, quiet = 0;
        do {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                if (checked < 0 && !arrivals_.empty() && arrivals_.back().time_ms > after_ms) {
                    checked = 0;
                    for (const Arrival& a : arrivals_) {
                        if (a.time_ms > after_ms) break;
                        checked = a.end_frame;
                    }
                    // The silence may have begun before `after_ms`: the sound can follow closely.
                    while (quiet < silence && quiet < checked && !sounding_[static_cast<size_t>(checked - quiet - 1)]) ++quiet;
                }
                for (; checked >= 0 && checked < static_cast<int64_t>(sounding_.size()); ++checked) {
                    if (!sounding_[static_cast<size_t>(checked)]) ++quiet;
                    else if (quiet >= silence) return checked;
                    else quiet = 0;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (now_ms() < end);
        return std::nullopt;
    }

    // Where a music that started at `start_frame` stands now, in milliseconds, as the game's clock
    // reads it: the position of the buffer mixed last, plus the time since it was mixed.
    double music_ms(int64_t start_frame) {
        std::lock_guard<std::mutex> hold(mutex_);
        if (arrivals_.empty()) return -1;
        const Arrival& last = arrivals_.back();
        const double mixed_ms = static_cast<double>(last.end_frame - kBufferFrames - start_frame) * 1000.0 / kRate;
        const double lead_limit = 2 * kBufferFrames * 1000.0 / kRate;
        return mixed_ms + std::clamp(now_ms() - last.time_ms, 0.0, lead_limit);
    }

    // The pitch of the left channel over `ms` milliseconds from `from_frame` on, in hertz, counted
    // from its upward zero crossings; 0 before that much sound arrived.
    double tone_hz(int64_t from_frame, double ms) {
        std::lock_guard<std::mutex> hold(mutex_);
        return tone_of(static_cast<size_t>(std::max<int64_t>(from_frame, 0)), ms);
    }

    // Waits up to `timeout_ms` until the sound up to `end_frame` arrived.
    bool wait_for_frames(int64_t end_frame, int timeout_ms) {
        const double end = now_ms() + timeout_ms;
        while (now_ms() < end) {
            {
                std::lock_guard<std::mutex> hold(mutex_);
                if (static_cast<int64_t>(left_.size()) >= end_frame) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // When frame `frame` was heard, as a listener at the tap hears it: the arrival of the piece that
    // brought it, less the frames that came after it in that piece. Empty before it arrived.
    std::optional<double> heard_at_ms(int64_t frame) {
        std::lock_guard<std::mutex> hold(mutex_);
        for (const Arrival& a : arrivals_) {
            if (a.end_frame > frame) return a.time_ms - static_cast<double>(a.end_frame - 1 - frame) * 1000.0 / kRate;
        }
        return std::nullopt;
    }

    // How many frames arrived.
    int64_t frames() {
        std::lock_guard<std::mutex> hold(mutex_);
        return static_cast<int64_t>(left_.size());
    }

    // The left channel's value at `frame`, empty before it arrived.
    std::optional<int16_t> left_at(int64_t frame) {
        std::lock_guard<std::mutex> hold(mutex_);
        if (frame < 0 || frame >= static_cast<int64_t>(left_.size())) return std::nullopt;
        return left_[static_cast<size_t>(frame)];
    }

    // What arrived after `after_ms`, for a test's failure message: how many pieces and frames,
    // how many of those sound, and when the first and the last came.
    std::string arrivals_after(double after_ms) {
        std::lock_guard<std::mutex> hold(mutex_);
        int64_t pieces = 0, from = -1;
        double first_ms = 0, last_ms = 0;
        for (const Arrival& a : arrivals_) {
            if (a.time_ms <= after_ms) {
                from = a.end_frame;
                continue;
            }
            if (pieces++ == 0) first_ms = a.time_ms;
            last_ms = a.time_ms;
        }
        if (from < 0) from = 0;
        const int64_t frames = static_cast<int64_t>(sounding_.size()) - from;
        const int64_t sounding = std::count(sounding_.begin() + from, sounding_.end(), uint8_t{1});
        return std::to_string(pieces) + " pieces of " + std::to_string(frames) + " frames (" + std::to_string(sounding) +
               " sounding) arrived after that, the first " + std::to_string(static_cast<int64_t>(first_ms - after_ms)) +
               " ms and the last " + std::to_string(static_cast<int64_t>(last_ms - after_ms)) + " ms after it";
    }

    // The same over the last `ms` milliseconds that arrived.
    double recent_tone_hz(double ms) {
        std::lock_guard<std::mutex> hold(mutex_);
        const size_t span = static_cast<size_t>(ms * kRate / 1000);
        return left_.size() > span ? tone_of(left_.size() - span, ms) : 0;
    }

private:
    struct Arrival {
        double time_ms;
        int64_t end_frame;
    };

    double tone_of(size_t from, double ms) const {
        const size_t span = static_cast<size_t>(ms * kRate / 1000);
        if (from == 0 || from + span > left_.size()) return 0;
        int64_t crossings = 0;
        for (size_t i = from; i < from + span; ++i) {
            if (left_[i - 1] < 0 && left_[i] >= 0) ++crossings;
        }
        return static_cast<double>(crossings) * 1000.0 / ms;
    }

    void read_loop() {
        std::vector<uint8_t> bytes(1 << 16);
        std::vector<uint8_t> partial;
        pollfd watch{fd_, POLLIN, 0};
        while (!stop_) {
            if (poll(&watch, 1, 20) <= 0) continue;
            const ssize_t got = ::read(fd_, bytes.data(), bytes.size());
            if (got <= 0) {
                // No writer yet, or the game closed its device: wait for the next one.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const double arrived = now_ms();
            partial.insert(partial.end(), bytes.begin(), bytes.begin() + got);
            const size_t whole = partial.size() / 4 * 4;
            std::lock_guard<std::mutex> hold(mutex_);
            for (size_t i = 0; i < whole; i += 4) {
                sounding_.push_back((partial[i] | partial[i + 1] | partial[i + 2] | partial[i + 3]) != 0);
                left_.push_back(static_cast<int16_t>(partial[i] | partial[i + 1] << 8));
            }
            partial.erase(partial.begin(), partial.begin() + static_cast<std::ptrdiff_t>(whole));
            arrivals_.push_back({arrived, static_cast<int64_t>(sounding_.size())});
        }
    }

    std::filesystem::path path_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    std::mutex mutex_;
    std::vector<uint8_t> sounding_;  // one entry a stereo frame: 1 when either channel is not zero
    std::vector<int16_t> left_;      // the left channel's samples
    std::vector<Arrival> arrivals_;
};

}  // namespace kav::test
