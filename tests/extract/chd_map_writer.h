// Reads where a CHD image's hunk map is and writes the map anew, for tests that need maps chdman
// never makes: the simplest encoding the format allows. The Huffman table gives every kind a 4-bit
// code (kind k is code k), every entry is written in full (no runs, no relative copies), and
// lengths, copy references and parent units take 24 bits.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "disc_fixture.h"
#include "extract/chd_map.h"

namespace kav::extract::test {

class BitWriter {
public:
    void write(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (bits_ % 8 == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (0x80u >> (bits_ % 8)));
            ++bits_;
        }
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t bits_ = 0;
};

// The code lengths of the table, by kind; the default makes kind k's code k in 4 bits. Kinds are
// always written in 4 bits, so other tables make maps that cannot be read right.
using CodeLengths = std::array<int, 16>;
constexpr CodeLengths kFourBitCodes = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};

// Where the map of the CHD v5 image `chd` is, and the sizes its header gives it.
inline ChdMapPlace map_place(const std::vector<std::uint8_t>& chd) {
    const std::uint64_t logical = be(chd, 32, 8);
    const auto hunk_bytes = static_cast<std::uint32_t>(be(chd, 56, 4));
    return {be(chd, 40, 8), static_cast<std::uint32_t>((logical + hunk_bytes - 1) / hunk_bytes), hunk_bytes,
            static_cast<std::uint32_t>(be(chd, 60, 4))};
}

// The CHD v5 image `chd` with its map (the last part of the file) replaced by one of `hunks`.
inline std::vector<std::uint8_t> with_map(std::vector<std::uint8_t> chd, const std::vector<ChdHunk>& hunks,
                                          const CodeLengths& lengths = kFourBitCodes) {
    constexpr int kFieldBits = 24;
    BitWriter bits;
    for (const int length : lengths) {
        bits.write(static_cast<std::uint32_t>(length), 4);
        if (length == 1) bits.write(1, 4);  // 1 is the escape for a run; "1 1" is a length of 1
    }
    for (const ChdHunk& hunk : hunks) bits.write(static_cast<std::uint32_t>(hunk.kind), 4);
    std::uint64_t first_offset = 0;
    for (const ChdHunk& hunk : hunks) {
        switch (hunk.kind) {
        case ChdHunkKind::kCodec0: case ChdHunkKind::kCodec1: case ChdHunkKind::kCodec2: case ChdHunkKind::kCodec3:
            bits.write(hunk.length, kFieldBits);
            [[fallthrough]];
        case ChdHunkKind::kUncompressed:
            if (first_offset == 0) first_offset = hunk.offset;
            bits.write(hunk.check, 16);
            break;
        case ChdHunkKind::kSelf:
        case ChdHunkKind::kParent:
            bits.write(static_cast<std::uint32_t>(hunk.offset), kFieldBits);
            break;
        }
    }
    chd.resize(static_cast<std::size_t>(map_place(chd).map_offset));
    const std::uint64_t map_bytes = bits.bytes().size();
    for (int shift = 24; shift >= 0; shift -= 8) chd.push_back(static_cast<std::uint8_t>(map_bytes >> shift));
    for (int shift = 40; shift >= 0; shift -= 8) chd.push_back(static_cast<std::uint8_t>(first_offset >> shift));
    const std::uint16_t check = chd_map_check(hunks);
    chd.push_back(static_cast<std::uint8_t>(check >> 8));
    chd.push_back(static_cast<std::uint8_t>(check));
    chd.insert(chd.end(), {kFieldBits, kFieldBits, kFieldBits, 0});
    chd.insert(chd.end(), bits.bytes().begin(), bits.bytes().end());
    return chd;
}

}  // namespace kav::extract::test
