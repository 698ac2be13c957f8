/*
 * Packs already coded frames into one container: a tag, the frame count, the total data size and a
 * table of start offsets, then the frames back to back. It also draws and codes numbered frames to
 * put in.
 */
#include "tools/test_content/intro_writer.h"

#include "tools/test_content/le_writer.h"
#include "tools/test_content/pictures.h"
#include "tools/test_content/ptx_encoder.h"

namespace kav::test_content {

std::vector<uint8_t> make_intro_ani(const std::vector<std::vector<uint8_t>>& frames) {
    uint32_t data_size = 0;
    for (const auto& frame : frames) data_size += uint32_t(frame.size());
    std::vector<uint8_t> out = {'P', 'T', 'X', 0};
    put_le32(out, uint32_t(frames.size()));
    put_le32(out, data_size);
    uint32_t start = 0;
    for (const auto& frame : frames) {
        // Counted from the end of this table, not of the file's header, so frames of 10 and 20
        // bytes get starts 0 and 10.
        put_le32(out, start);
        start += uint32_t(frame.size());
    }
    for (const auto& frame : frames) out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

std::vector<std::vector<uint8_t>> numbered_intro_frames(int quality) {
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 304; ++i) {
        kav::Image frame = gradient_picture(160, 120, 3, i);
        draw_number(frame, i, 16, 36, 8, {255, 255, 255, 255});
        frames.push_back(encode_ptx(frame, quality));
    }
    return frames;
}

}  // namespace kav::test_content
