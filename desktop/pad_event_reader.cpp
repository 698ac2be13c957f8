/*
 * Numbers a pad's inputs once, then turns its kernel records into changes on a second thread.
 * open() builds the layout and a stop eventfd, then starts run(), which polls both descriptors and
 * hands each whole record to take(). That gathers changes into a packet for push(), whose ring
 * pop() empties on the other thread. The threads meet in the ring, its two counters and a few
 * atomics; packet and hat state belong to the reader thread once it runs. The destructor must join
 * that thread before the descriptors are closed.
 */
#include "desktop/pad_event_reader.h"

#include <SDL2/SDL_joystick.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace kav::desktop {

namespace {

// Comes to 8, two codes for each of four hats. X codes sit at even offsets with Y right after,
// which take() relies on to find a hat's other axis.
constexpr int kHatAxes = ABS_HAT3Y - ABS_HAT0X + 1;

bool has_bit(const std::vector<unsigned long>& bits, int bit) {
    constexpr int kPerWord = static_cast<int>(sizeof(unsigned long) * 8);
    return (bits[static_cast<size_t>(bit / kPerWord)] >> (bit % kPerWord)) & 1UL;
}

// The bits of an event type the device has; empty when it does not answer.
std::optional<std::vector<bool>> device_bits(int fd, int type, int max) {
    constexpr int kPerWord = static_cast<int>(sizeof(unsigned long) * 8);
    // Rounds up to whole words: a max of 767 takes 12 words of 64 bits. They start at zero because
    // the kernel may fill fewer bytes than it is offered.
    std::vector<unsigned long> words(static_cast<size_t>(max / kPerWord + 1), 0);
    if (ioctl(fd, EVIOCGBIT(type, static_cast<int>(words.size() * sizeof(unsigned long))), words.data()) < 0) return std::nullopt;
    std::vector<bool> out(static_cast<size_t>(max) + 1);
    for (int bit = 0; bit <= max; ++bit) out[static_cast<size_t>(bit)] = has_bit(words, bit);
    return out;
}

std::string error_text(int error) { return std::strerror(error); }

// SDL's hat position of a hat's two axes, each -1, 0 or +1.
int hat_position(int x, int y) {
    int position = SDL_HAT_CENTERED;
    if (y < 0) position |= SDL_HAT_UP;
    if (y > 0) position |= SDL_HAT_DOWN;
    if (x < 0) position |= SDL_HAT_LEFT;
    if (x > 0) position |= SDL_HAT_RIGHT;
    return position;
}

int side(int value) { return (value > 0) - (value < 0); }

}  // namespace

PadEventReader::Layout PadEventReader::layout(const std::vector<bool>& keys, const std::vector<bool>& abs,
                                              const std::vector<int>& centres) {
    Layout out;
    out.buttons.assign(KEY_MAX + 1, -1);
    out.hats.assign(kHatAxes, -1);
    out.axes.assign(ABS_MAX + 1, -1);
    out.centres.assign(ABS_MAX + 1, 0);
    const auto has = [](const std::vector<bool>& bits, int code) { return static_cast<size_t>(code) < bits.size() && bits[static_cast<size_t>(code)]; };
    // SDL numbers the joystick buttons first, then the keys below them.
    int button = 0;
    // With BTN_JOYSTICK, BTN_JOYSTICK + 1 and KEY_A present, the first two become buttons 0 and 1
    // and KEY_A becomes 2, though its code is lower.
    for (int code = BTN_JOYSTICK; code < KEY_MAX; ++code) {
        if (has(keys, code)) out.buttons[static_cast<size_t>(code)] = button++;
    }
    for (int code = 0; code < BTN_JOYSTICK; ++code) {
        if (has(keys, code)) out.buttons[static_cast<size_t>(code)] = button++;
    }
    int axis = 0;
    for (int code = 0; code < ABS_MAX; ++code) {
        if (code >= ABS_HAT0X && code <= ABS_HAT3Y) continue;
        if (has(abs, code)) out.axes[static_cast<size_t>(code)] = axis++;
        if (static_cast<size_t>(code) < centres.size()) out.centres[static_cast<size_t>(code)] = centres[static_cast<size_t>(code)];
    }
    int hat = 0;
    for (int code = ABS_HAT0X; code <= ABS_HAT3Y; code += 2) {
        // One axis is enough to make a hat: a device with only ABS_HAT0Y and ABS_HAT2X has hats 0
        // and 1.
        if (!has(abs, code) && !has(abs, code + 1)) continue;
        out.hats[static_cast<size_t>(code - ABS_HAT0X)] = hat;
        out.hats[static_cast<size_t>(code + 1 - ABS_HAT0X)] = hat;
        ++hat;
    }
    return out;
}

PadEventReader::Layout PadEventReader::stream_layout(const PadShape& shape) {
    std::vector<bool> keys(KEY_MAX + 1), abs(ABS_MAX + 1);
    for (int b = 0; b < shape.buttons && BTN_JOYSTICK + b < KEY_MAX; ++b) keys[static_cast<size_t>(BTN_JOYSTICK + b)] = true;
    for (int h = 0; h < shape.hats && h < kHatAxes / 2; ++h) {
        abs[static_cast<size_t>(ABS_HAT0X + 2 * h)] = true;
        abs[static_cast<size_t>(ABS_HAT0X + 2 * h + 1)] = true;
    }
    // Axes from ABS_X on, stepping over the hats' codes as SDL does.
    for (int code = ABS_X, a = 0; a < shape.axes && code < ABS_MAX; ++code) {
        if (code >= ABS_HAT0X && code <= ABS_HAT3Y) continue;
        abs[static_cast<size_t>(code)] = true;
        ++a;
    }
    return layout(keys, abs, {});
}

std::unique_ptr<PadEventReader> PadEventReader::open(const std::string& path, const PadShape& shape, std::string& why) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer, and the thread's read could
    // block where the stop eventfd cannot wake it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = path + " cannot be read (" + error_text(errno) + ")";
        return nullptr;
    }
    struct stat info {};
    fstat(fd, &info);
    const bool device = S_ISCHR(info.st_mode);
    // Closes the descriptor on each failure until the reader exists and takes it over. The reason
    // is built before the call, so errno is read before close() can change it.
    const auto fail = [&](const std::string& reason) {
        ::close(fd);
        why = reason;
        return nullptr;
    };
    if (!device && !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode)) return fail(path + " is not an event device");
    Layout layout;
    if (device) {
        int version = 0;
        if (ioctl(fd, EVIOCGVERSION, &version) < 0) return fail(path + " is not an event device");
        int clock = CLOCK_MONOTONIC;
        if (ioctl(fd, EVIOCSCLOCKID, &clock) < 0) return fail("the kernel gives no monotonic times for " + path + " (" + error_text(errno) + ")");
        const std::optional<std::vector<bool>> keys = device_bits(fd, EV_KEY, KEY_MAX);
        const std::optional<std::vector<bool>> abs = device_bits(fd, EV_ABS, ABS_MAX);
        if (!keys || !abs) return fail(path + " does not tell its buttons (" + error_text(errno) + ")");
        std::vector<int> centres(ABS_MAX + 1, 0);
        for (int code = 0; code <= ABS_MAX; ++code) {
            input_absinfo range{};
            if ((*abs)[static_cast<size_t>(code)] && ioctl(fd, EVIOCGABS(code), &range) == 0) {
                // A range of 0 to 255 gives 127. An axis that does not answer keeps 0.
                centres[static_cast<size_t>(code)] = range.minimum + (range.maximum - range.minimum) / 2;
            }
        }
        layout = PadEventReader::layout(*keys, *abs, centres);
    } else {
        layout = stream_layout(shape);
    }
    const int stop_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd < 0) return fail("no reader could be started (" + error_text(errno) + ")");
    std::unique_ptr<PadEventReader> reader(new PadEventReader(fd, stop_fd, device, std::move(layout)));
    // Runs before the thread starts, so hat state needs no lock. A hat already held when the pad
    // opens then combines rightly with the next record of its other axis.
    if (device) reader->reread_hats();
    reader->thread_ = std::thread(&PadEventReader::run, reader.get());
    return reader;
}

PadEventReader::PadEventReader(int fd, int stop_fd, bool device, Layout layout)
    : fd_(fd), stop_fd_(stop_fd), device_(device), layout_(std::move(layout)), hat_axes_(kHatAxes, 0) {
    packet_.reserve(64);
}

PadEventReader::~PadEventReader() {
    const uint64_t one = 1;
    // Nothing reads the eventfd, so it stays readable and the thread sees it at its next poll,
    // however late that is.
    if (::write(stop_fd_, &one, sizeof one) < 0) {
        // The eventfd cannot be full after one write; the thread still ends at its next record.
    }
    if (thread_.joinable()) thread_.join();
    ::close(stop_fd_);
    ::close(fd_);
}

// The counters run on and their remainder picks the slot: 1030 is slot 6. The acquire makes the
// record behind head_ visible before it is copied, and the release of tail_ gives the slot back
// only after the copy.
bool PadEventReader::pop(PadChange& change) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    change = ring_[tail % kQueueSize];
    tail_.store(tail + 1, std::memory_order_release);
    return true;
}

bool PadEventReader::busy() const {
    if (reading()) return true;
    if (ended()) return false;
    pollfd waiting{fd_, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN);
}

void PadEventReader::push(const PadChange& change) {
    const size_t head = head_.load(std::memory_order_relaxed);
    // With head at 1030 and tail at 6 the ring is full, and the newest change is the one lost;
    // overwriting the oldest could race with a pop() copying it.
    if (head - tail_.load(std::memory_order_acquire) >= kQueueSize) {
        overflowed_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    ring_[head % kQueueSize] = change;
    head_.store(head + 1, std::memory_order_release);
}

// Queues nothing for a hat that moved meanwhile; it only sets the state the next record is
// combined with. An axis whose query fails keeps its old value.
void PadEventReader::reread_hats() {
    for (int code = ABS_HAT0X; code <= ABS_HAT3Y; ++code) {
        input_absinfo value{};
        if (layout_.hats[static_cast<size_t>(code - ABS_HAT0X)] >= 0 && ioctl(fd_, EVIOCGABS(code), &value) == 0) {
            hat_axes_[static_cast<size_t>(code - ABS_HAT0X)] = side(value.value);
        }
    }
}

void PadEventReader::take(const input_event& event) {
    const int64_t time_ns = static_cast<int64_t>(event.input_event_sec) * 1000000000 + static_cast<int64_t>(event.input_event_usec) * 1000;
    if (event.type == EV_SYN) {
        if (event.code == SYN_DROPPED) {
            packet_.clear();
            dropping_ = true;
            resyncs_.fetch_add(1, std::memory_order_relaxed);
        } else if (event.code == SYN_REPORT) {
            if (dropping_) {
                // The packet ending the gap is incomplete too; the device tells its hats again.
                dropping_ = false;
                packet_.clear();
                if (device_) reread_hats();
                return;
            }
            for (const PadChange& change : packet_) push(change);
            packet_.clear();
        }
        return;
    }
    if (dropping_) return;
    if (event.type == EV_KEY && event.code <= KEY_MAX && event.value != 2) {  // 2: the keyboard's repeat
        const int button = layout_.buttons[event.code];
        if (button >= 0) packet_.push_back({PadInputKind::kButton, static_cast<uint16_t>(button), event.value ? 1 : 0, time_ns});
    } else if (event.type == EV_ABS && event.code >= ABS_HAT0X && event.code <= ABS_HAT3Y) {
        const size_t axis = event.code - ABS_HAT0X;
        const int hat = layout_.hats[axis];
        if (hat < 0) return;
        const int before = hat_axes_[axis];
        hat_axes_[axis] = side(event.value);
        if (before == hat_axes_[axis]) return;
        // Clearing the low bit finds the hat's X: offset 5 gives 4, with Y at 5. A diagonal sent
        // as two records makes two changes, such as left and then left with up.
        const size_t x = axis & ~size_t{1};
        packet_.push_back({PadInputKind::kHat, static_cast<uint16_t>(hat), hat_position(hat_axes_[x], hat_axes_[x + 1]), time_ns});
    } else if (event.type == EV_ABS && event.code <= ABS_MAX) {
        const int axis = layout_.axes[event.code];
        // Queued even when the side stays the same, unlike a hat, because each SDL axis motion
        // looks for a record of its own. With a centre of 127, a value of 200 gives +1.
        if (axis >= 0) packet_.push_back({PadInputKind::kAxis, static_cast<uint16_t>(axis), side(event.value - layout_.centres[event.code]), time_ns});
    }
}

void PadEventReader::run() {
    input_event records[64];
    size_t kept = 0;  // bytes of a record a stream split across reads
    auto* bytes = reinterpret_cast<char*>(records);
    for (;;) {
        pollfd waits[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Checked before reading, so a pad that keeps sending cannot hold up the destructor.
        if (waits[1].revents) break;
        // Set before the read takes records out of the path and cleared once take() has handled
        // them; in between, a poll no longer sees them and this flag is what tells busy().
        reading_.store(true, std::memory_order_release);
        const ssize_t got = ::read(fd_, bytes + kept, sizeof records - kept);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            reading_.store(false, std::memory_order_release);
            continue;
        }
        if (got <= 0) break;  // ENODEV: pulled out; 0: the stream's writer has gone
        const size_t total = kept + static_cast<size_t>(got);
        const size_t whole = total / sizeof(input_event);
        for (size_t i = 0; i < whole; ++i) take(records[i]);
        kept = total % sizeof(input_event);
        // With 24-byte records, 60 bytes are two whole ones and 12 left over, which move to the
        // front for the next read to complete. When no record is whole, source and target are the
        // same, which memmove allows.
        if (kept) std::memmove(bytes, bytes + whole * sizeof(input_event), kept);
        reading_.store(false, std::memory_order_release);
    }
    // The breaks after a read leave the flag set, and busy() would then stay true for good. ended_
    // comes last, so whoever sees it also sees the changes pushed before.
    reading_.store(false, std::memory_order_release);
    ended_.store(true, std::memory_order_release);
}

}  // namespace kav::desktop
