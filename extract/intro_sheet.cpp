/*
 * Checks the animation's header, then decodes its frames one by one and copies each into its cell
 * of a single sheet, changing the colours on the way. One bad frame discards the whole sheet.
 */
#include "extract/intro_sheet.h"

#include <cstring>

#include "documents/byte_order.h"
#include "extract/ptx.h"

namespace kav::extract {

std::optional<Image> intro_sheet(std::span<const uint8_t> file) {
    if (file.size() < 12 || std::memcmp(file.data(), "PTX\0", 4) != 0) return std::nullopt;
    if (read_le32(file.data() + 4) != uint32_t(kIntroFrames)) return std::nullopt;
    const uint64_t data_size = read_le32(file.data() + 8);
    // The size must match exactly: 12 + 304 * 4 = 1228 header bytes, then the data.
    if (file.size() != kIntroHeaderSize + data_size) return std::nullopt;
    const uint8_t* starts = file.data() + 12;
    const uint8_t* frame_data = file.data() + kIntroHeaderSize;

    Image sheet;
    sheet.width = kIntroFrameWidth * kIntroSheetColumns;
    sheet.height = kIntroFrameHeight * kIntroSheetRows;
    sheet.channels = 3;
    sheet.pixels.assign(size_t(sheet.width) * sheet.height * 3, 0);
    const size_t sheet_stride = size_t(sheet.width) * 3;

    for (int i = 0; i < kIntroFrames; ++i) {
        uint64_t start = read_le32(starts + 4 * i);
        // A frame ends where the next starts, and the last at the end of the data. Starts of 0,
        // 500 and 900 make frame 1 the bytes 500 to 899; an empty or backward range is refused.
        uint64_t end = i + 1 < kIntroFrames ? read_le32(starts + 4 * (i + 1)) : data_size;
        if (end <= start || end > data_size) return std::nullopt;
        std::optional<Image> frame = decode_ptx(frame_data + start, end - start);
        if (!frame || frame->width != kIntroFrameWidth || frame->height != kIntroFrameHeight ||
            frame->channels != 3)
            return std::nullopt;

        // The widened values of a 16-bit 5-6-5 colour, with red and blue changing places.
        uint8_t* cell = sheet.pixels.data() + size_t(i / kIntroSheetColumns) * kIntroFrameHeight * sheet_stride +
                        size_t(i % kIntroSheetColumns) * kIntroFrameWidth * 3;
        const uint8_t* in = frame->pixels.data();
        for (int y = 0; y < kIntroFrameHeight; ++y) {
            uint8_t* out = cell + size_t(y) * sheet_stride;
            for (int x = 0; x < kIntroFrameWidth; ++x, in += 3, out += 3) {
                // The top bits are repeated in the low ones, so 0xB7 becomes 0xB0 | 5 = 0xB5 and
                // 255 stays 255.
                out[0] = uint8_t((in[2] & 0xF8) | (in[2] >> 5));
                out[1] = uint8_t((in[1] & 0xFC) | (in[1] >> 6));
                out[2] = uint8_t((in[0] & 0xF8) | (in[0] >> 5));
            }
        }
    }
    return sheet;
}

}  // namespace kav::extract
