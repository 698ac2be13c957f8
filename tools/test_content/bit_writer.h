// Most-significant-bit-first bit packing, as the PTX and JPEG coders use it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kav::test_content {

class BitWriter {
public:
    // Appends the low `count` bits of value, highest first.
    void put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) put_bit((value >> i) & 1);
    }
    // Appends bits written as '0' and '1' characters; other characters (spaces) are skipped.
    void put_text(std::string_view bits) {
        for (char c : bits)
            if (c == '0' || c == '1') put_bit(c == '1');
    }
    // Pads the last byte with 1 bits and returns the bytes.
    std::vector<uint8_t> finish() {
        while (used_ != 0) put_bit(1);
        return std::move(bytes_);
    }

private:
    void put_bit(bool bit) {
        current_ = uint8_t(current_ << 1 | bit);
        if (++used_ == 8) {
            bytes_.push_back(current_);
            current_ = 0;
            used_ = 0;
        }
    }
    std::vector<uint8_t> bytes_;
    uint8_t current_ = 0;
    int used_ = 0;
};

}  // namespace kav::test_content
