// When a pad's change really happened: pairs each change SDL reports with the change the pad's
// event reader recorded for the same input and value, in order, and gives that record's kernel
// time. Records SDL never reported (inputs SDL ignores, values it merged) are passed over and
// forgotten once a later change of their input is paired, or after a while.
//
// Runs on the game's loop thread, which owns the reader's consuming end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/pad_event_reader.h"

namespace kav::desktop {

class PadStamps {
public:
    // A change SDL reports may be read from the pad's path a moment after SDL read its own copy;
    // pairing waits at most this long for the reader to catch up, and, once the reader has read
    // the records, at most kQueueingNs for it to queue them (longer only when the thread is kept
    // from running).
    static constexpr int64_t kCatchUpNs = 20'000'000;
    static constexpr int64_t kQueueingNs = 50'000'000;
    // Records older than this are forgotten.
    static constexpr int64_t kForgetNs = 2'000'000'000;

    // Without a reader no change has a kernel time.
    explicit PadStamps(std::unique_ptr<PadEventReader> reader = nullptr);

    bool timed() const { return reader_ != nullptr; }
    const PadEventReader* reader() const { return reader_.get(); }

    // The kernel time, on CLOCK_MONOTONIC in nanoseconds, of the change SDL reports now;
    // `now_ns`: CLOCK_MONOTONIC now. Empty when the reader recorded no such change.
    std::optional<int64_t> kernel_time(PadInputKind kind, int index, int value, int64_t now_ns);

private:
    void drain(int64_t now_ns);
    std::optional<int64_t> take(PadInputKind kind, int index, int value);

    std::unique_ptr<PadEventReader> reader_;
    std::vector<PadChange> pending_;  // recorded, not paired yet, oldest first
};

}  // namespace kav::desktop
