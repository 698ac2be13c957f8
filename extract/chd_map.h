// The hunk map of a compressed CHD image (version 5): how each hunk is stored. It is read
// straight from the file, apart from libchdr, so that the CD image reader can refuse a map that
// libchdr would read unsafely, and knows which codec each compressed hunk is for before libchdr
// decodes it.
//
// The map is a bit stream: a Huffman table of 16 kinds of entry, each hunk's kind (runs of the
// same kind shortened), then the lengths, copy references and checksums the kinds need. A CRC-16
// of the decoded map closes it; `read_chd_map` checks it as libchdr does.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "extract/byte_source.h"

namespace kav::extract {

// How a hunk is stored, by the kind numbers of the file.
enum class ChdHunkKind : std::uint8_t {
    kCodec0 = 0,        // compressed with the codec in the header's first codec slot
    kCodec1 = 1,        // ... second slot
    kCodec2 = 2,        // ... third slot
    kCodec3 = 3,        // ... fourth slot
    kUncompressed = 4,  // the hunk's bytes as they are
    kSelf = 5,          // the same as an earlier hunk of this image
    kParent = 6,        // the same as units of the parent image
    // A damaged map can hold other numbers; libchdr fails to read such a hunk.
};

struct ChdHunk {
    ChdHunkKind kind = ChdHunkKind::kUncompressed;
    // Bytes of the hunk in the file (codec and uncompressed kinds); 0 for copies. 24 bits.
    std::uint32_t length = 0;
    // Codec and uncompressed kinds: the file offset of the hunk's bytes. kSelf: the number of the
    // hunk copied. kParent: the number of the parent's first unit copied. 48 bits.
    std::uint64_t offset = 0;
    // Codec and uncompressed kinds: the CRC-16 of the hunk's decoded bytes; 0 for copies.
    std::uint16_t check = 0;

    bool operator==(const ChdHunk&) const = default;
};

// Where the map is and the header's sizes it depends on.
struct ChdMapPlace {
    std::uint64_t map_offset = 0;  // header offset 40
    std::uint32_t hunk_count = 0;  // the logical size in hunks, rounded up
    std::uint32_t hunk_bytes = 0;  // header offset 56
    std::uint32_t unit_bytes = 0;  // header offset 60
};

// The compressed map's length in bytes (the first field of the map's header) can be no more than
// this for `hunk_count` hunks: a 24-byte Huffman table, then at most 6 bytes a hunk (an 8-bit
// kind, a 24-bit length or reference, a 16-bit checksum).
std::uint64_t max_chd_map_bytes(std::uint64_t hunk_count);

// The CRC-16 a map's header holds for these entries (a check over the entries as libchdr keeps
// them, 12 bytes a hunk).
std::uint16_t chd_map_check(const std::vector<ChdHunk>& hunks);

// Every hunk's entry, in hunk order; empty when the map cannot be read, its Huffman table is not
// a valid one, a field is wider than 24 bits or the decoded map fails its CRC-16.
std::optional<std::vector<ChdHunk>> read_chd_map(ByteSource& source, const ChdMapPlace& place);

}  // namespace kav::extract
