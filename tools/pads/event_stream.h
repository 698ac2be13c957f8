// Writes a pad's kernel input events into a FIFO or socket, as the kernel hands them to a reader
// of /dev/input/eventN: `struct input_event` records with CLOCK_MONOTONIC times, each change in a
// packet ended by SYN_REPORT. What the game's pad event reader (desktop/pad_event_reader.h) reads
// when it is given such a stream instead of a device; the virtual pads tool and the tests write
// them, a stream being the only kind of input device this machine can make.
#pragma once

#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace kav::tools {

inline input_event input_record(uint16_t type, uint16_t code, int32_t value, int64_t time_ns) {
    input_event event{};
    event.input_event_sec = static_cast<decltype(event.input_event_sec)>(time_ns / 1'000'000'000);
    event.input_event_usec = static_cast<decltype(event.input_event_usec)>(time_ns % 1'000'000'000 / 1000);
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

// Records gathered and written in one write, so that a reader sees them together.
class EventStream {
public:
    // Appends one record.
    EventStream& add(uint16_t type, uint16_t code, int32_t value, int64_t time_ns) {
        records_.push_back(input_record(type, code, value, time_ns));
        return *this;
    }
    // Appends one change and the SYN_REPORT that ends its packet.
    EventStream& change(uint16_t type, uint16_t code, int32_t value, int64_t time_ns) {
        return add(type, code, value, time_ns).add(EV_SYN, SYN_REPORT, 0, time_ns);
    }
    // A joystick button (counted from 0, BTN_JOYSTICK on) pressed or released.
    EventStream& button(int index, bool down, int64_t time_ns) {
        return change(EV_KEY, static_cast<uint16_t>(BTN_JOYSTICK + index), down ? 1 : 0, time_ns);
    }
    // Writes what was gathered into `fd`; false when not all of it was written.
    bool write_to(int fd) {
        const size_t size = records_.size() * sizeof(input_event);
        const bool whole = size == 0 || ::write(fd, records_.data(), size) == static_cast<ssize_t>(size);
        records_.clear();
        return whole;
    }

    // Waits, up to `timeout_ms`, until the reader at the other end of the FIFO `fd` has read all
    // that was written into it, as a device's reader has read a change by the time a program that
    // reads the same device later gets it; false when it did not.
    static bool wait_until_read(int fd, int timeout_ms = 1000) {
        for (int waited_us = 0; waited_us < timeout_ms * 1000; waited_us += 100) {
            int unread = 0;
            if (ioctl(fd, FIONREAD, &unread) != 0) return false;
            if (unread == 0) return true;
            usleep(100);
        }
        return false;
    }

private:
    std::vector<input_event> records_;
};

}  // namespace kav::tools
