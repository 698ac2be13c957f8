// A dancer built in memory for the tests: every clip of the clip sets a still one-bone clip, a
// run of camera keys, no figure. Tests add what they look at.
#pragma once

#include <array>

#include "scenery/dancer.h"

namespace kav::test {

// A clip of one unturned root bone standing still for `frames` frames.
inline Dancer::Clip still_clip(int frames) {
    Dancer::Clip clip;
    clip.bone_names = {"root"};
    clip.bones = {{}};
    clip.frame_count = frames;
    clip.frames.assign(static_cast<size_t>(frames), {});
    return clip;
}

inline Dancer stage_dancer(int frames, int keys = 10000) {
    Dancer dancer;
    for (const auto& set : Dancer::kSets) {
        for (const char* name : set) dancer.clips[name] = still_clip(frames);
    }
    dancer.camera_keys.assign(static_cast<size_t>(keys), {0, 0, -20, 0, 0, 0});
    dancer.begin_song(0);
    return dancer;
}

// Where the dancer stands in its dance: clip, tick, clip frame, camera path, camera key, spot turn.
// A machine reset makes them all 0.
inline std::array<double, 6> place_in_dance(const Dancer& d) {
    return {double(d.clip), double(d.tick), double(d.clip_frame), double(d.plan), double(d.camera_key), double(d.spin)};
}

}  // namespace kav::test
