// The flash states of the dancer's seven stage light groups. The play field triggers them as the
// chart's rows pass and ticks them once a dancer frame; a flash shrinks from its peak to nothing.
#pragma once

#include <array>
#include <cstdint>

namespace kav {

struct DancerLights {
    static constexpr int kGroups = 7;

    struct Group {
        bool active = false;    // the group is flashing
        int32_t remaining = 0;  // dancer frames left in the flash
        int32_t duration = 10;  // length of a flash, dancer frames
        float peak = 3.0f;      // scale of the group's billboards as a flash starts
    };

    std::array<Group, kGroups> groups{};

    // Starts a flash of group k (clamped to 0..6).
    void trigger(int k);
    // One dancer frame: every flash counts down and goes dark at 0.
    void tick();
    // Scale of group k's billboards (k clamped to 0..6): remaining / duration x peak, 0 when dark.
    float size(int k) const;
};

}  // namespace kav
