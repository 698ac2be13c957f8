#include "desktop/pad_stamps.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kav::desktop {

namespace {

// More records than a pad makes in kForgetNs; beyond it the oldest go.
constexpr size_t kPendingLimit = 4 * PadEventReader::kQueueSize;

}  // namespace

PadStamps::PadStamps(std::unique_ptr<PadEventReader> reader) : reader_(std::move(reader)) {
    if (reader_) pending_.reserve(kPendingLimit);
}

void PadStamps::drain(int64_t now_ns) {
    PadChange change;
    while (reader_->pop(change)) {
        if (pending_.size() == kPendingLimit) pending_.erase(pending_.begin());
        pending_.push_back(change);
    }
    const auto stale = std::find_if(pending_.begin(), pending_.end(), [&](const PadChange& c) { return now_ns - c.time_ns <= kForgetNs; });
    pending_.erase(pending_.begin(), stale);
}

std::optional<int64_t> PadStamps::take(PadInputKind kind, int index, int value) {
    const auto same_input = [&](const PadChange& c) { return c.kind == kind && c.index == index; };
    const auto found = std::find_if(pending_.begin(), pending_.end(), [&](const PadChange& c) { return same_input(c) && c.value == value; });
    if (found == pending_.end()) return std::nullopt;
    const int64_t time_ns = found->time_ns;
    // Earlier records of the input are changes SDL merged into this one.
    pending_.erase(std::remove_if(pending_.begin(), found + 1, same_input), found + 1);
    return time_ns;
}

std::optional<int64_t> PadStamps::kernel_time(PadInputKind kind, int index, int value, int64_t now_ns) {
    if (!reader_) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    const auto waited_ns = [&] { return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count(); };
    for (;;) {
        // Asked before the queue is drained: whatever the reader queued before it was seen idle is
        // then in this drain, and a record it queued after the drain cannot be given up on.
        const bool on_its_way = (reader_->reading() && waited_ns() < kQueueingNs) || (reader_->busy() && waited_ns() < kCatchUpNs);
        drain(now_ns);
        if (const std::optional<int64_t> time = take(kind, index, value)) return time;
        if (!on_its_way) return std::nullopt;
        // Leaves the processor to the reader, which may share it.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

}  // namespace kav::desktop
