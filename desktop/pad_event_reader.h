// A dance pad's kernel input events, read on a thread of its own beside SDL, so that each change of
// a button, hat or axis carries the time the kernel took it from the pad rather than the time the
// game's loop got to it.
//
// The reader takes a path: a pad's event device (/dev/input/eventN, as SDL_JoystickPath names it),
// opened read-only and without grabbing it (SDL reads it too), with the kernel asked for
// CLOCK_MONOTONIC times; or a FIFO or socket that carries the same `struct input_event` records
// with CLOCK_MONOTONIC times already in them (the virtual pads tool and the tests write such
// streams). A device tells which buttons, hats and axes it has; a stream cannot, and is read as a
// plain USB joystick of the shape SDL reports: buttons from BTN_JOYSTICK on, hats from
// ABS_HAT0X on, axes from ABS_X on. Either way each input gets the number SDL's Linux joystick
// driver gives it, so that a change read here names the same input as SDL's event.
//
// Events come in packets ended by SYN_REPORT; a packet's changes are queued when it ends. After a
// SYN_DROPPED (the kernel's buffer overflowed) everything up to the next SYN_REPORT is dropped, and
// a device's hats are read again from the kernel; a change lost there is simply not recorded.
//
// Threads: open() and the destructor run on the game's loop thread; the reader thread is the only
// producer of the queue, the loop thread its only consumer (pop, busy). The queue is a fixed ring:
// neither side allocates or locks. The thread ends when the pad is pulled out (the device reports
// ENODEV, the stream's writer closes it) or when the reader is destroyed, which joins it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct input_event;  // <linux/input.h>

namespace kav::desktop {

enum class PadInputKind : uint8_t { kButton, kHat, kAxis };

// One change of one input, as SDL reports it: a button's state (0 or 1), a hat's position (SDL's
// SDL_HAT_* bits of both its axes), an axis's side (-1, 0 or +1 of its centre).
struct PadChange {
    PadInputKind kind = PadInputKind::kButton;
    uint16_t index = 0;  // SDL's number of the button, hat or axis
    int32_t value = 0;
    int64_t time_ns = 0;  // when the kernel took it, on CLOCK_MONOTONIC

    bool operator==(const PadChange&) const = default;
};

// The inputs SDL found on the pad, for a stream that cannot tell its own.
struct PadShape {
    int buttons = 0;
    int hats = 0;
    int axes = 0;
};

class PadEventReader {
public:
    // Changes queued and not yet taken beyond this are dropped (their SDL events keep SDL's stamp).
    static constexpr size_t kQueueSize = 1024;

    // Opens the path and starts the thread; empty, with `why` set to a sentence's end ("it cannot
    // be read (Permission denied)"), when the path is no event device or stream, or the kernel will
    // not give monotonic times.
    static std::unique_ptr<PadEventReader> open(const std::string& path, const PadShape& shape, std::string& why);
    ~PadEventReader();
    PadEventReader(const PadEventReader&) = delete;
    PadEventReader& operator=(const PadEventReader&) = delete;

    // The oldest change not taken yet; false when none waits.
    bool pop(PadChange& change);
    // Whether records the thread has read are not all queued yet: a short wait.
    bool reading() const { return reading_.load(std::memory_order_acquire); }
    // Whether records wait in the path for the thread, or are being read: a change SDL already
    // reported may then still be on its way to the queue.
    bool busy() const;
    // The thread has ended: the pad was pulled out or its path failed.
    bool ended() const { return ended_.load(std::memory_order_acquire); }
    // Changes dropped because the queue was full, and packets dropped after a SYN_DROPPED.
    uint64_t overflowed() const { return overflowed_.load(std::memory_order_relaxed); }
    uint64_t resyncs() const { return resyncs_.load(std::memory_order_relaxed); }

    // SDL's numbers of a device's inputs, by event code: -1 where SDL has no such input.
    struct Layout {
        std::vector<int> buttons;  // by key code, KEY_MAX + 1 entries
        std::vector<int> hats;     // by ABS_HAT0X..ABS_HAT3Y, 8 entries: the hat of each axis
        std::vector<int> axes;     // by abs code, ABS_MAX + 1 entries
        std::vector<int> centres;  // by abs code: the value between its minimum and maximum
    };
    // The layout of a device with these key and abs codes, numbered as SDL's driver numbers them.
    static Layout layout(const std::vector<bool>& keys, const std::vector<bool>& abs, const std::vector<int>& centres);
    // The plain joystick a stream is read as.
    static Layout stream_layout(const PadShape& shape);

private:
    PadEventReader(int fd, int stop_fd, bool device, Layout layout);
    void run();
    // Handles one record; queues the packet at its end.
    void take(const ::input_event& event);
    void push(const PadChange& change);
    void reread_hats();

    int fd_ = -1;
    int stop_fd_ = -1;  // an eventfd the destructor writes to end the thread
    bool device_ = false;
    Layout layout_;
    // Thread-side state.
    std::vector<PadChange> packet_;
    bool dropping_ = false;
    std::vector<int> hat_axes_;  // the last value of each hat axis, ABS_HAT0X..ABS_HAT3Y
    // The ring.
    PadChange ring_[kQueueSize];
    std::atomic<size_t> head_{0};  // next to write (reader thread)
    std::atomic<size_t> tail_{0};  // next to read (loop thread)
    std::atomic<bool> reading_{false};
    std::atomic<bool> ended_{false};
    std::atomic<uint64_t> overflowed_{0};
    std::atomic<uint64_t> resyncs_{0};
    std::thread thread_;
};

}  // namespace kav::desktop
