// INTRO.ANI, the intro animation: 304 PTX frames of 160 x 120 pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace kav::test_content {

// The file holding these PTX frames in order. The frame count field holds frames.size(), so a
// test can also write a file with the wrong count.
std::vector<uint8_t> make_intro_ani(const std::vector<std::vector<uint8_t>>& frames);

// 304 frames, each a 160 x 120 RGB picture showing its frame number, coded as PTX.
std::vector<std::vector<uint8_t>> numbered_intro_frames(int quality = 100);

}  // namespace kav::test_content
