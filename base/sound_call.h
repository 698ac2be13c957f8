// A screen's sound requests, drained by the host.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kav {

// Sound 0..255 of the bank (255 silences the voice) on mixer voice 0..15.
struct SoundCall {
    int32_t sound = 0;
    int32_t voice = 0;
    bool loop = false;
};

// A queue with the host's read position: emptied once the host has read everything.
struct SoundQueue {
    std::vector<SoundCall> calls;
    size_t read = 0;

    void push(int32_t sound, int32_t voice, bool loop = false) { calls.push_back({sound, voice, loop}); }

    std::optional<SoundCall> next() {
        if (read < calls.size()) return calls[read++];
        calls.clear();
        read = 0;
        return std::nullopt;
    }
};

}  // namespace kav
