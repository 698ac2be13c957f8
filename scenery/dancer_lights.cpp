/*
 * Counts down the flashes that trigger starts and tick shortens, and turns what is left into a
 * billboard scale.
 */
#include "scenery/dancer_lights.h"

#include <algorithm>

namespace kav {
namespace {

size_t group_index(int k) { return static_cast<size_t>(std::clamp(k, 0, DancerLights::kGroups - 1)); }

}  // namespace

void DancerLights::trigger(int k) {
    Group& group = groups[group_index(k)];
    group.active = true;
    group.remaining = group.duration;
}

void DancerLights::tick() {
    for (Group& group : groups) {
        if (!group.active) continue;
        // Also ends a flash whose duration was 0 or less.
        if (group.remaining <= 1) {
            group.remaining = 0;
            group.active = false;
        } else {
            --group.remaining;
        }
    }
}

float DancerLights::size(int k) const {
    const Group& group = groups[group_index(k)];
    // Avoids dividing by zero.
    if (group.duration == 0) return 0.0f;
    // With duration 10 and peak 3, 5 frames left give 1.5.
    return static_cast<float>(static_cast<double>(group.remaining) / static_cast<double>(group.duration) *
                              static_cast<double>(group.peak));
}

}  // namespace kav
