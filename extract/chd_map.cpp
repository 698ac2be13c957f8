// The compressed CHD hunk map reader.
#include "extract/chd_map.h"

#include <array>
#include <cstddef>

#include "documents/byte_order.h"

namespace kav::extract {

namespace {

constexpr std::uint64_t kMapHeaderBytes = 16;
constexpr std::uint64_t kHuffmanTableBytes = 24;  // 16 kinds, at most 12 bits each
constexpr std::uint64_t kMaxBytesAHunk = 6;
constexpr int kKinds = 16;
constexpr int kMaxCodeBits = 8;
constexpr int kTableEntryBits = 4;  // the width of a code length in the table, for 8-bit codes
// libchdr reads fields of up to 25 bits correctly; chdman writes none wider than 24.
constexpr int kMaxFieldBits = 24;

// Map entry kinds beyond the stored ones: runs of the previous kind, and copies given relative
// to the previous copy.
constexpr std::uint8_t kRunShort = 7;    // the previous kind again, 2 + next symbol more times
constexpr std::uint8_t kRunLong = 8;     // ... 18 + (two symbols as a byte) more times
constexpr std::uint8_t kSameSelf = 9;    // kSelf, the hunk the previous kSelf copied
constexpr std::uint8_t kNextSelf = 10;   // kSelf, the hunk after it
constexpr std::uint8_t kParentHere = 11; // kParent, the parent's units at this hunk's place
constexpr std::uint8_t kSameParent = 12; // kParent, the units the previous kParent copied
constexpr std::uint8_t kNextParent = 13; // kParent, the hunk's worth of units after them

// Bits from the most significant of each byte on; past the end, zeros.
class BitReader {
public:
    explicit BitReader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::uint32_t read(int count) {
        const std::uint32_t value = peek(count);
        position_ += static_cast<std::uint64_t>(count);
        return value;
    }
    // At most 32 bits.
    std::uint32_t peek(int count) const {
        const std::uint64_t first = position_ / 8;
        std::uint64_t window = 0;  // the 40 bits from the byte of the position on
        for (std::uint64_t byte = first; byte < first + 5; ++byte) {
            window = window << 8 | (byte < bytes_.size() ? bytes_[byte] : 0u);
        }
        const int skip = static_cast<int>(position_ % 8);
        return static_cast<std::uint32_t>((window << skip & 0xFFFFFFFFFFull) >> (40 - count));
    }
    void skip(int count) { position_ += static_cast<std::uint64_t>(count); }
    bool overran() const { return position_ > std::uint64_t{bytes_.size()} * 8; }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::uint64_t position_ = 0;
};

// The kinds' canonical Huffman code, as a table of every 8-bit prefix.
class KindCode {
public:
    // Reads the code lengths (a run-length coded list) and builds the table; false when the
    // lengths do not make a code.
    bool read(BitReader& bits) {
        std::array<int, kKinds> lengths{};
        for (int kind = 0; kind < kKinds;) {
            int length = static_cast<int>(bits.read(kTableEntryBits));
            if (length != 1) {
                lengths[static_cast<std::size_t>(kind++)] = length;
                continue;
            }
            length = static_cast<int>(bits.read(kTableEntryBits));
            if (length == 1) {
                lengths[static_cast<std::size_t>(kind++)] = length;
                continue;
            }
            const int repeat = static_cast<int>(bits.read(kTableEntryBits)) + 3;
            if (kind + repeat > kKinds) return false;
            for (int i = 0; i < repeat; ++i) lengths[static_cast<std::size_t>(kind++)] = length;
        }
        return !bits.overran() && build(lengths);
    }

    std::uint8_t decode(BitReader& bits) const {
        const Entry entry = table_[bits.peek(kMaxCodeBits)];
        bits.skip(entry.length);
        return entry.kind;
    }

private:
    struct Entry {
        std::uint8_t kind = 0;
        std::uint8_t length = 0;  // 0 where no code starts: the kind 0, no bits taken
    };

    // Codes are numbered from the longest length down: the first code of each length follows
    // the codes of the longer ones, halved; the lengths must fill the code space exactly.
    bool build(const std::array<int, kKinds>& lengths) {
        std::array<std::uint32_t, kMaxCodeBits + 1> next{};
        for (const int length : lengths) {
            if (length > kMaxCodeBits) return false;
            ++next[static_cast<std::size_t>(length)];
        }
        std::uint32_t start = 0;
        for (int length = kMaxCodeBits; length > 0; --length) {
            const std::uint32_t sum = start + next[static_cast<std::size_t>(length)];
            if (length != 1 && sum % 2 != 0) return false;
            next[static_cast<std::size_t>(length)] = start;
            start = sum / 2;
        }
        for (int kind = 0; kind < kKinds; ++kind) {
            const int length = lengths[static_cast<std::size_t>(kind)];
            if (length == 0) continue;
            const std::uint32_t code = next[static_cast<std::size_t>(length)]++;
            const int shift = kMaxCodeBits - length;
            const std::uint32_t first = code << shift;
            if (first + (1u << shift) > table_.size()) return false;
            for (std::uint32_t i = 0; i < (1u << shift); ++i) {
                table_[first + i] = {static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(length)};
            }
        }
        return true;
    }

    std::array<Entry, 1u << kMaxCodeBits> table_{};
};

// CRC-16/CCITT (polynomial 0x1021, starting at 0xFFFF), the check of CHD maps, a byte at a time.
constexpr std::array<std::uint16_t, 256> kCrc16Table = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000u) ? (crc << 1) ^ 0x1021u : crc << 1;
        table[byte] = static_cast<std::uint16_t>(crc);
    }
    return table;
}();

std::uint16_t crc16(const std::vector<std::uint8_t>& bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc = static_cast<std::uint16_t>(crc << 8 ^ kCrc16Table[(crc >> 8 ^ byte) & 0xFFu]);
    }
    return crc;
}

// The map as libchdr keeps it, 12 bytes a hunk: kind, length (24 bits), offset (48), check (16).
std::vector<std::uint8_t> raw_map(const std::vector<ChdHunk>& hunks) {
    std::vector<std::uint8_t> raw;
    raw.reserve(hunks.size() * 12);
    for (const ChdHunk& hunk : hunks) {
        raw.push_back(static_cast<std::uint8_t>(hunk.kind));
        for (int shift = 16; shift >= 0; shift -= 8) raw.push_back(static_cast<std::uint8_t>(hunk.length >> shift));
        for (int shift = 40; shift >= 0; shift -= 8) raw.push_back(static_cast<std::uint8_t>(hunk.offset >> shift));
        raw.push_back(static_cast<std::uint8_t>(hunk.check >> 8));
        raw.push_back(static_cast<std::uint8_t>(hunk.check));
    }
    return raw;
}

}  // namespace

std::uint16_t chd_map_check(const std::vector<ChdHunk>& hunks) {
    return crc16(raw_map(hunks));
}

std::uint64_t max_chd_map_bytes(std::uint64_t hunk_count) {
    return kHuffmanTableBytes + kMaxBytesAHunk * hunk_count + 1;
}

std::optional<std::vector<ChdHunk>> read_chd_map(ByteSource& source, const ChdMapPlace& place) {
    std::uint8_t header[kMapHeaderBytes] = {};
    if (source.read(place.map_offset, header, sizeof header) != sizeof header) return std::nullopt;
    const std::uint64_t map_bytes = read_be(header, 4);
    const std::uint64_t first_offset = read_be(header + 4, 6);
    const std::uint16_t map_crc = static_cast<std::uint16_t>(read_be(header + 10, 2));
    const int length_bits = header[12];
    const int self_bits = header[13];
    const int parent_bits = header[14];
    if (length_bits > kMaxFieldBits || self_bits > kMaxFieldBits || parent_bits > kMaxFieldBits ||
        map_bytes > max_chd_map_bytes(place.hunk_count) || place.unit_bytes == 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> stream(static_cast<std::size_t>(map_bytes));
    if (source.read(place.map_offset + kMapHeaderBytes, stream.data(), stream.size()) != stream.size()) {
        return std::nullopt;
    }
    BitReader bits(stream);
    KindCode code;
    if (!code.read(bits)) return std::nullopt;

    // Each hunk's kind.
    std::vector<std::uint8_t> kinds(place.hunk_count);
    std::uint8_t previous = 0;
    std::uint32_t repeats = 0;
    for (std::uint8_t& kind : kinds) {
        if (repeats > 0) {
            kind = previous;
            --repeats;
            continue;
        }
        const std::uint8_t symbol = code.decode(bits);
        if (symbol == kRunShort) {
            kind = previous;
            repeats = 2u + code.decode(bits);
        } else if (symbol == kRunLong) {
            kind = previous;
            repeats = 2u + 16u + (std::uint32_t{code.decode(bits)} << 4);
            repeats += code.decode(bits);
        } else {
            kind = previous = symbol;
        }
    }

    // Then what each kind needs.
    constexpr std::uint64_t k48Bits = (std::uint64_t{1} << 48) - 1;
    std::vector<ChdHunk> hunks(place.hunk_count);
    std::uint64_t next_offset = first_offset;
    std::uint64_t last_self = 0;
    std::uint64_t last_parent = 0;
    for (std::uint32_t i = 0; i < place.hunk_count; ++i) {
        ChdHunk& hunk = hunks[i];
        std::uint8_t kind = kinds[i];
        std::uint64_t offset = next_offset;
        std::uint32_t length = 0;
        switch (kind) {
        case 0: case 1: case 2: case 3:
            length = bits.read(length_bits);
            next_offset += length;
            hunk.check = static_cast<std::uint16_t>(bits.read(16));
            break;
        case static_cast<std::uint8_t>(ChdHunkKind::kUncompressed):
            length = place.hunk_bytes;
            next_offset += length;
            hunk.check = static_cast<std::uint16_t>(bits.read(16));
            break;
        case static_cast<std::uint8_t>(ChdHunkKind::kSelf):
            offset = last_self = bits.read(self_bits);
            break;
        case static_cast<std::uint8_t>(ChdHunkKind::kParent):
            offset = last_parent = bits.read(parent_bits);
            break;
        case kNextSelf:
        case kSameSelf:
            if (kind == kNextSelf) ++last_self;
            kind = static_cast<std::uint8_t>(ChdHunkKind::kSelf);
            offset = last_self;
            break;
        case kParentHere:
            kind = static_cast<std::uint8_t>(ChdHunkKind::kParent);
            offset = last_parent = std::uint64_t{i} * place.hunk_bytes / place.unit_bytes;
            break;
        case kNextParent:
        case kSameParent:
            if (kind == kNextParent) last_parent += place.hunk_bytes / place.unit_bytes;
            kind = static_cast<std::uint8_t>(ChdHunkKind::kParent);
            offset = last_parent;
            break;
        default:
            break;  // an unknown kind: kept as it is, with this place in the file
        }
        hunk.kind = static_cast<ChdHunkKind>(kind);
        hunk.length = length & 0xFFFFFFu;
        hunk.offset = offset & k48Bits;
    }
    if (chd_map_check(hunks) != map_crc) return std::nullopt;
    return hunks;
}

}  // namespace kav::extract
