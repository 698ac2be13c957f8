/*
 * Reads the directory of an archive: a 16-byte header, then 24-byte entries, then the data. The
 * result holds names and ranges, not contents, and there is none when the sizes do not add up.
 */
#include "extract/res.h"

#include <cstring>

#include "documents/byte_order.h"

namespace kav::extract {

namespace {
constexpr size_t kHeaderSize = 16;
constexpr size_t kEntrySize = 24;
constexpr size_t kNameSize = 16;
}  // namespace

std::optional<std::vector<ResEntry>> parse_res(std::span<const uint8_t> archive) {
    if (archive.size() < kHeaderSize || std::memcmp(archive.data(), "RES\0", 4) != 0)
        return std::nullopt;
    const uint64_t count = read_le32(archive.data() + 8);
    const uint64_t data_size = read_le32(archive.data() + 12);
    const uint64_t data_start = kHeaderSize + kEntrySize * count;
    // Computed in 64 bits and checked before reserve, so a damaged count is refused before it asks
    // for memory.
    if (archive.size() != data_start + data_size) return std::nullopt;

    std::vector<ResEntry> entries;
    entries.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* entry = archive.data() + kHeaderSize + kEntrySize * i;
        const uint64_t size = read_le32(entry + 16);
        const uint64_t offset = read_le32(entry + 20);
        if (offset + size > data_size) return std::nullopt;
        const char* name = reinterpret_cast<const char*>(entry);
        // A name of 16 characters has no NUL after it, so the search stops at the field's end.
        entries.push_back({std::string(name, strnlen(name, kNameSize)), data_start + offset, size});
    }
    return entries;
}

}  // namespace kav::extract
