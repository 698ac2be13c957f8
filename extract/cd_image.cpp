// CD image reader over libchdr.
#include "extract/cd_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <type_traits>

#include <libchdr/chd.h>

#include "documents/byte_order.h"
#include "documents/wave_header.h"
#include "extract/chd_map.h"

namespace kav::extract {

namespace {

constexpr std::uint32_t kFrameBytes = 2448;   // 2352 sector bytes and 96 subcode bytes
constexpr std::uint32_t kSectorBytes = 2352;
constexpr std::uint32_t kUserBytes = 2048;
constexpr std::uint32_t kNoHunk = 0xFFFFFFFFu;
constexpr std::int64_t kTrackPadding = 4;
constexpr int kMaxTracks = 99;                // a CD holds at most 99 tracks
// No CD holds more than 100 minutes (450000 frames); with chdman's track padding an image of a
// full disc stays below this. It bounds every track, folder and file read from an image.
constexpr std::uint64_t kMaxImageFrames = std::uint64_t{1} << 19;
constexpr std::array<std::uint8_t, 12> kSync = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

}  // namespace

struct CdImage::Reader {
    std::unique_ptr<ByteSource> source;
    std::uint64_t position = 0;
    chd_file* chd = nullptr;
    std::vector<std::uint8_t> hunk;
    std::uint32_t hunk_number = kNoHunk;
    std::int32_t frames_per_hunk = 0;
    std::uint32_t total_hunks = 0;
    std::uint32_t hunk_bytes = 0;
    // The hunk map of a compressed image of version 5 (empty for others), and its header's codecs.
    std::vector<ChdHunk> map;
    std::array<std::uint32_t, 4> codecs{};
#if !KAV_CHDR_HAS_CALLBACKS
    // libchdr's file object for chd_open_core_file: it must outlive the handle. Its fclose is
    // called once, by chd_close or by a failed open, and does nothing (the source is ours).
    core_file file{};
#endif

    ~Reader() {
        if (chd != nullptr) {
            chd_close(chd);
        }
        source.reset();
    }
};

namespace {

using Reader = CdImage::Reader;

// The four operations of kSourceCallbacks, on the reader state.
std::uint64_t source_size(Reader* r) {
    return r->source ? r->source->size() : 0;
}

// A compressed hunk of the CD codecs but FLAC starts with a bitmap of the frames whose ECC was
// left out, then the length of its main part (2 bytes, 3 for hunks of 64 KiB or more); the rest
// is the subcode part. libchdr decodes the main part by that length without checking it against
// the hunk's (found by the fuzzer: it read far past its buffer), so a hunk whose length does not
// fit is refused before libchdr reads it. A copy of another hunk is judged by the hunk it copies.
bool stored_hunk_fits(Reader& r, std::uint32_t hunk) {
    if (hunk >= r.map.size()) {
        return true;  // no map: no such codec; or a hunk libchdr refuses itself
    }
    const ChdHunk* stored = &r.map[hunk];
    while (stored->kind == ChdHunkKind::kSelf) {
        stored = &r.map[static_cast<std::size_t>(stored->offset)];  // always an earlier hunk
    }
    const auto slot = static_cast<std::size_t>(stored->kind);
    if (slot >= r.codecs.size() || (r.codecs[slot] != CHD_CODEC_CD_LZMA && r.codecs[slot] != CHD_CODEC_CD_ZLIB &&
                                    r.codecs[slot] != CHD_CODEC_CD_ZSTD)) {
        return true;
    }
    const std::size_t bitmap_bytes = (static_cast<std::size_t>(r.frames_per_hunk) + 7) / 8;
    const std::size_t length_bytes = r.hunk_bytes < 65536 ? 2 : 3;
    const std::size_t header = bitmap_bytes + length_bytes;
    std::uint8_t main_length[3] = {};
    return stored->length >= header &&
           r.source->read(stored->offset + bitmap_bytes, main_length, length_bytes) == length_bytes &&
           read_be(main_length, static_cast<int>(length_bytes)) <= stored->length - header;
}

std::size_t source_read(Reader* r, void* buffer, std::size_t size, std::size_t count) {
    if (size == 0 || count == 0 || !r->source) {
        return 0;
    }
    if (count > std::numeric_limits<std::size_t>::max() / size) {
        return 0;
    }
    std::size_t bytes = r->source->read(r->position, buffer, size * count);
    bytes = std::min(bytes, size * count);
    r->position += bytes;
    return bytes / size;
}

int source_close(Reader*) {
    return 0;
}

int source_seek(Reader* r, std::int64_t offset, int origin) {
    std::int64_t base;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = static_cast<std::int64_t>(std::min<std::uint64_t>(r->position, INT64_MAX)); break;
    case 2: base = static_cast<std::int64_t>(std::min<std::uint64_t>(source_size(r), INT64_MAX)); break;
    default: return -1;
    }
    std::int64_t result;
    if (__builtin_add_overflow(base, offset, &result) || result < 0) {
        return -1;
    }
    r->position = static_cast<std::uint64_t>(result);
    return 0;
}

[[maybe_unused]] Reader* state_of(const void* user) {
    return static_cast<Reader*>(const_cast<void*>(user));
}
[[maybe_unused]] Reader* state_of(core_file* file) {
    return static_cast<Reader*>(file->argp);
}

#if KAV_CHDR_HAS_CALLBACKS
// The table type and the callbacks' parameter types are taken from the library's own
// declaration of chd_open_core_file_callbacks (the generic lambdas convert to whatever
// function pointer types its table holds).
template <typename F>
struct FirstParameter;
template <typename R, typename A, typename... Rest>
struct FirstParameter<R (*)(A, Rest...)> {
    using type = A;
};
using CallbackTable = std::remove_cv_t<std::remove_pointer_t<
    typename FirstParameter<decltype(&chd_open_core_file_callbacks)>::type>>;

const CallbackTable kSourceCallbacks = {
    [](auto user) -> std::uint64_t { return source_size(state_of(user)); },
    [](auto* buffer, std::size_t size, std::size_t count, auto user) -> std::size_t {
        return source_read(state_of(user), buffer, size, count);
    },
    [](auto user) -> int { return source_close(state_of(user)); },
    [](auto user, std::int64_t offset, int origin) -> int {
        return source_seek(state_of(user), offset, origin);
    },
};
#endif

// libchdr follows the metadata entries' "next" offsets until one is 0, in every lookup: a chain
// that loops back would hang it. A CD image's chain holds an entry a track and a few others.
bool metadata_chain_ends(ByteSource& source, std::uint64_t offset) {
    constexpr int kMaxMetadataEntries = 1024;
    constexpr std::uint64_t kNextAt = 8;  // tag (4), flags (1), length (3), next (8)
    for (int entry = 0; entry < kMaxMetadataEntries && offset != 0; ++entry) {
        std::uint8_t next[8] = {};
        if (source.read(offset + kNextAt, next, sizeof next) != sizeof next) {
            return true;  // an entry past the end: libchdr's own read fails
        }
        offset = read_be(next, 8);
    }
    return offset == 0;
}

// What a compressed header of version 5 says of its hunk map.
struct MapFacts {
    bool present = false;  // a compressed image of version 5
    ChdMapPlace place;
    std::array<std::uint32_t, 4> codecs{};
};

// libchdr trusts the sizes in a CHD header: a damaged one (a flipped bit in the logical size,
// say) makes it allocate or index its hunk map wrongly and crash. Headers of versions 3 to 5
// whose sizes cannot belong to an image are therefore refused before libchdr sees them.
bool header_plausible(ByteSource& source, MapFacts& map) {
    constexpr std::uint64_t kMaxHunkBytes = std::uint64_t{1} << 24;
    constexpr std::uint64_t kMaxHunks = std::uint64_t{1} << 24;
    const std::uint64_t file_size = source.size();
    std::uint8_t h[124] = {};
    const std::size_t got = source.read(0, h, sizeof h);
    if (got < 16 || std::memcmp(h, "MComprHD", 8) != 0) {
        return true;  // not a CHD at all: libchdr says so itself
    }
    const std::uint64_t length = read_be(h + 8, 4);
    const std::uint64_t version = read_be(h + 12, 4);
    std::uint64_t hunk_bytes = 0;
    std::uint64_t hunks = 0;
    std::uint64_t meta_offset = 0;
    std::uint64_t map_offset = 0;
    if (version == 5) {
        if (length != 124 || got < 124) {
            return false;
        }
        const std::uint64_t logical_bytes = read_be(h + 32, 8);
        map_offset = read_be(h + 40, 8);
        meta_offset = read_be(h + 48, 8);
        hunk_bytes = read_be(h + 56, 4);
        const std::uint64_t unit_bytes = read_be(h + 60, 4);
        // libchdr keeps one state a kind of codec: a codec named twice is set up twice and freed
        // twice when the image closes (found by the fuzzer).
        std::uint64_t codecs[4];
        for (int i = 0; i < 4; ++i) {
            codecs[i] = read_be(h + 16 + 4 * i, 4);
            for (int earlier = 0; earlier < i; ++earlier) {
                if (codecs[i] != 0 && codecs[i] == codecs[earlier]) {
                    return false;
                }
            }
        }
        if (hunk_bytes == 0 || hunk_bytes > kMaxHunkBytes || unit_bytes == 0 ||
            unit_bytes > hunk_bytes || hunk_bytes % unit_bytes != 0) {
            return false;
        }
        hunks = logical_bytes / hunk_bytes + (logical_bytes % hunk_bytes != 0 ? 1 : 0);
        // A CD image's hunk map is kept small so that a damaged logical size cannot make libchdr
        // decode a huge one.
        if (unit_bytes == kFrameBytes && logical_bytes > kMaxImageFrames * kFrameBytes) {
            return false;
        }
        if (map_offset < 124 || map_offset >= file_size) {
            return false;
        }
        // A compressed image's map is read whole before libchdr opens it (read_hunk_map), which
        // refuses a map longer than the file or than a map of that many hunks can be.
        if (read_be(h + 16, 4) != 0) {
            map.present = true;
            map.place = {map_offset, static_cast<std::uint32_t>(hunks), static_cast<std::uint32_t>(hunk_bytes),
                         static_cast<std::uint32_t>(unit_bytes)};
            for (int i = 0; i < 4; ++i) map.codecs[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(codecs[i]);
        }
    } else if (version == 4 || version == 3) {
        if (length != (version == 4 ? 108u : 120u) || got < length) {
            return false;
        }
        hunks = read_be(h + 24, 4);
        meta_offset = read_be(h + 36, 8);
        hunk_bytes = read_be(h + (version == 4 ? 44 : 76), 4);
        if (hunk_bytes == 0 || hunk_bytes > kMaxHunkBytes) {
            return false;
        }
    } else {
        return true;  // older versions are rare; libchdr checks them as it can
    }
    return hunks <= kMaxHunks && meta_offset < file_size && metadata_chain_ends(source, meta_offset);
}

// The hunk map of a compressed image of version 5, read before libchdr reads it. It is refused
// when it cannot be read (libchdr checks the same CRC); when its Huffman table is not a code
// (libchdr fills its table of codes by them, past its end for some); and when a hunk copies
// itself or a later hunk, which would make libchdr's reading of it recurse without end.
bool read_hunk_map(Reader& r, const MapFacts& facts) {
    r.map.clear();
    r.codecs = facts.codecs;
    if (!facts.present) {
        return true;
    }
    std::optional<std::vector<ChdHunk>> map = read_chd_map(*r.source, facts.place);
    if (!map) {
        return false;
    }
    for (std::size_t hunk = 0; hunk < map->size(); ++hunk) {
        if ((*map)[hunk].kind == ChdHunkKind::kSelf && (*map)[hunk].offset >= hunk) {
            return false;
        }
    }
    r.map = std::move(*map);
    return true;
}

chd_error open_chd(Reader& r) {
#if KAV_CHDR_HAS_CALLBACKS
    return chd_open_core_file_callbacks(&kSourceCallbacks, &r, CHD_OPEN_READ, nullptr, &r.chd);
#else
    r.file.argp = &r;
    r.file.fsize = [](core_file* f) -> std::uint64_t { return source_size(state_of(f)); };
    r.file.fread = [](void* buffer, std::size_t size, std::size_t count, core_file* f) -> std::size_t {
        return source_read(state_of(f), buffer, size, count);
    };
    r.file.fclose = [](core_file* f) -> int { return source_close(state_of(f)); };
    r.file.fseek = [](core_file* f, std::int64_t offset, int origin) -> int {
        return source_seek(state_of(f), offset, origin);
    };
    return chd_open_core_file(&r.file, CHD_OPEN_READ, nullptr, &r.chd);
#endif
}

// Finds "KEY:" at the start of a space-separated word; returns what follows it, or null.
const char* find_key(const char* text, const char* key) {
    const std::size_t key_length = std::strlen(key);
    for (const char* p = text; (p = std::strstr(p, key)) != nullptr; ++p) {
        if (p == text || p[-1] == ' ' || p[-1] == '\t' || p[-1] == '\n' || p[-1] == '\r') {
            return p + key_length;
        }
    }
    return nullptr;
}

// The integer after the key: decimal, leading part as by atoi (saturating), 0 when missing.
std::int32_t meta_number(const char* text, const char* key) {
    const char* p = find_key(text, key);
    if (p == nullptr) {
        return 0;
    }
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    std::int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = std::min<std::int64_t>(value * 10 + (*p - '0'), std::int64_t{1} << 32);
        ++p;
    }
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The whitespace-delimited word after the key, empty when missing.
std::string meta_word(const char* text, const char* key) {
    const char* p = find_key(text, key);
    if (p == nullptr) {
        return {};
    }
    const char* end = p;
    while (*end != '\0' && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r') {
        ++end;
    }
    return std::string(p, end);
}

std::int32_t clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

int from_bcd(std::uint8_t v) {
    return (v >> 4) * 10 + (v & 0x0F);
}

// An ISO 9660 directory record; p points at its length byte and 33 + name length bytes exist.
IsoEntry parse_record(const std::uint8_t* p) {
    IsoEntry entry;
    entry.extent = read_le32(p + 2);
    entry.length = read_le32(p + 10);
    entry.directory = (p[25] & 0x02) != 0;
    std::string name(reinterpret_cast<const char*>(p + 33), p[32]);
    if (std::size_t semicolon = name.find(';'); semicolon != std::string::npos) {
        name.resize(semicolon);
    }
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    entry.name = std::move(name);
    return entry;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::uint64_t sectors_for(std::uint32_t length) {
    return (std::uint64_t{length} + kUserBytes - 1) / kUserBytes;
}

}  // namespace

CdImage::CdImage() = default;
CdImage::~CdImage() = default;
CdImage::CdImage(CdImage&&) noexcept = default;
CdImage& CdImage::operator=(CdImage&&) noexcept = default;

bool CdImage::open(std::unique_ptr<ByteSource> source, std::string& error) {
    // A new reader state; the earlier one (if any) closes its handle and destroys its source.
    reader_ = std::make_unique<Reader>();
    reader_->source = std::move(source);
    tracks_.clear();
    sector_base_ = 0;
    data_type_.clear();
    root_ = IsoEntry{};
    Reader& r = *reader_;

    MapFacts map;
    if (!r.source || !header_plausible(*r.source, map) || !read_hunk_map(r, map) || open_chd(r) != CHDERR_NONE ||
        r.chd == nullptr) {
        r.chd = nullptr;
        error = "not-chd";
        return false;
    }

    const chd_header* header = chd_get_header(r.chd);
    if (header == nullptr || header->unitbytes != kFrameBytes || header->hunkbytes < kFrameBytes ||
        std::uint64_t{header->totalhunks} * (header->hunkbytes / kFrameBytes) > kMaxImageFrames) {
        error = "not-cd";
        return false;
    }
    r.frames_per_hunk = static_cast<std::int32_t>(header->hunkbytes / kFrameBytes);
    r.total_hunks = header->totalhunks;
    r.hunk_bytes = header->hunkbytes;
    r.hunk.assign(header->hunkbytes, 0);
    r.hunk_number = kNoHunk;

    // The track list from the CD track metadata.
    std::int64_t cursor = 0;
    int data_index = -1;
    for (std::uint32_t index = 0; index < kMaxTracks; ++index) {
        char text[256] = {};
        std::uint32_t result_length = 0;
        std::uint32_t result_tag = 0;
        std::uint8_t result_flags = 0;
        if (chd_get_metadata(r.chd, CDROM_TRACK_METADATA2_TAG, index, text, 255, &result_length,
                             &result_tag, &result_flags) != CHDERR_NONE) {
            break;
        }
        text[255] = '\0';
        const std::int32_t frames = meta_number(text, "FRAMES:");
        const std::int32_t pregap = meta_number(text, "PREGAP:");
        const std::int32_t number = meta_number(text, "TRACK:");
        const std::string type = meta_word(text, "TYPE:");
        const std::string pregap_type = meta_word(text, "PGTYPE:");
        const std::int32_t stored_pregap = (!pregap_type.empty() && pregap_type[0] == 'V') ? pregap : 0;

        CdTrack track;
        track.number = number;
        track.audio = type == "AUDIO";
        track.start_frame = clamp32(cursor + stored_pregap);
        track.frame_count = clamp32(std::int64_t{frames} - stored_pregap);
        tracks_.push_back(track);
        if (!track.audio && data_index < 0) {
            data_index = static_cast<int>(tracks_.size()) - 1;
            data_type_ = type;
        }
        cursor += (std::int64_t{frames} + kTrackPadding - 1) / kTrackPadding * kTrackPadding;
    }
    if (data_index < 0) {
        error = "wrong-disc";
        return false;
    }

    // The sector base: from the raw sync header's address, else the track's start.
    const CdTrack& data = tracks_[static_cast<std::size_t>(data_index)];
    std::int64_t first_sector = 0;
    if (data_type_ == "MODE1_RAW" || data_type_ == "MODE2_RAW") {
        const std::uint8_t* f = data.start_frame < 0 ? nullptr : frame(data.start_frame);
        if (f == nullptr) {
            error = "read-failed";
            return false;
        }
        if (std::memcmp(f, kSync.data(), kSync.size()) == 0) {
            const std::int64_t address =
                (std::int64_t{from_bcd(f[12])} * 60 + from_bcd(f[13])) * 75 + from_bcd(f[14]);
            if (address < 150) {
                error = "wrong-disc";
                return false;
            }
            first_sector = address - 150;
        }
    }
    sector_base_ = clamp32(std::int64_t{data.start_frame} - first_sector);

    // The primary volume descriptor, 16 sectors into the track.
    std::uint8_t descriptor[kUserBytes];
    if (!read_sector(static_cast<std::uint32_t>(first_sector + 16), descriptor) ||
        descriptor[0] != 1 || std::memcmp(descriptor + 1, "CD001", 5) != 0) {
        error = "wrong-disc";
        return false;
    }
    root_ = parse_record(descriptor + 156);
    root_.directory = true;
    return true;
}

const std::uint8_t* CdImage::frame(std::int64_t frame_index) {
    if (!reader_ || reader_->chd == nullptr || reader_->frames_per_hunk <= 0 || frame_index < 0) {
        return nullptr;
    }
    Reader& r = *reader_;
    const std::int64_t hunk = frame_index / r.frames_per_hunk;
    if (hunk >= kNoHunk) {
        return nullptr;
    }
    if (static_cast<std::uint32_t>(hunk) != r.hunk_number) {
        if (!stored_hunk_fits(r, static_cast<std::uint32_t>(hunk)) ||
            chd_read(r.chd, static_cast<std::uint32_t>(hunk), r.hunk.data()) != CHDERR_NONE) {
            r.hunk_number = kNoHunk;
            return nullptr;
        }
        r.hunk_number = static_cast<std::uint32_t>(hunk);
    }
    return r.hunk.data() + static_cast<std::size_t>(frame_index % r.frames_per_hunk) * kFrameBytes;
}

bool CdImage::sectors_in_image(std::uint32_t first, std::uint64_t count) const {
    if (!reader_ || count == 0) {
        return true;
    }
    const std::int64_t total = std::int64_t{reader_->total_hunks} * reader_->frames_per_hunk;
    const std::int64_t first_frame = std::int64_t{first} + sector_base_;
    return first_frame >= 0 && first_frame + static_cast<std::int64_t>(count) <= total;
}

bool CdImage::read_sector(std::uint32_t sector, std::uint8_t* destination) {
    const std::uint8_t* f = frame(std::int64_t{sector} + sector_base_);
    if (f == nullptr) {
        return false;
    }
    std::size_t offset = 0;
    if (data_type_ == "MODE1_RAW" || data_type_ == "MODE2_RAW") {
        offset = f[15] == 2 ? 24 : 16;
    } else if (data_type_ == "MODE2" || data_type_ == "MODE2_FORM_MIX") {
        offset = 8;
    }
    std::memcpy(destination, f + offset, kUserBytes);
    return true;
}

std::vector<IsoEntry> CdImage::read_directory(const IsoEntry& entry) {
    std::vector<IsoEntry> entries;
    const std::size_t length = entry.length;
    const std::uint64_t sectors = sectors_for(entry.length);
    if (length == 0 || !sectors_in_image(entry.extent, sectors)) {
        return entries;
    }
    std::vector<std::uint8_t> buffer(length);
    std::uint8_t sector[kUserBytes];
    for (std::uint64_t i = 0; i < sectors; ++i) {
        if (!read_sector(static_cast<std::uint32_t>(entry.extent + i), sector)) {
            return entries;
        }
        const std::size_t at = static_cast<std::size_t>(i) * kUserBytes;
        std::memcpy(buffer.data() + at, sector, std::min<std::size_t>(kUserBytes, length - at));
    }

    std::size_t offset = 0;
    while (offset + 33 < length) {
        const std::uint8_t record_length = buffer[offset];
        if (record_length == 0) {
            // No further records in this sector.
            offset = (offset / kUserBytes + 1) * kUserBytes;
            continue;
        }
        const std::uint8_t* record = buffer.data() + offset;
        const std::uint8_t name_length = record[32];
        if (offset + 33 + name_length > length) {
            break;  // a damaged record would reach past the folder's data
        }
        const bool self_or_parent = name_length == 1 && (record[33] == 0 || record[33] == 1);
        if (!self_or_parent) {
            IsoEntry parsed = parse_record(record);
            const std::string& name = parsed.name;
            const bool skip = name.empty() || name[0] == '\0' || name == "." || name == "\x01";
            if (!skip) {
                entries.push_back(std::move(parsed));
            }
        }
        offset += record_length;
    }
    return entries;
}

std::optional<IsoEntry> CdImage::find(std::string_view path) {
    if (!reader_ || reader_->chd == nullptr) {
        return std::nullopt;
    }
    IsoEntry current = root_;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty()) {
            continue;
        }
        if (!current.directory) {
            return std::nullopt;  // a file has no components below it
        }
        std::optional<IsoEntry> next;
        for (IsoEntry& candidate : read_directory(current)) {
            if (same_name(candidate.name, component)) {
                next = std::move(candidate);
                break;
            }
        }
        if (!next) {
            return std::nullopt;
        }
        current = std::move(*next);
    }
    return current;
}

std::vector<IsoEntry> CdImage::list(std::string_view path) {
    std::optional<IsoEntry> entry = find(path);
    if (!entry || !entry->directory) {
        return {};
    }
    return read_directory(*entry);
}

std::optional<std::vector<std::uint8_t>> CdImage::read_file(std::string_view path) {
    std::optional<IsoEntry> entry = find(path);
    if (!entry || entry->directory) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    if (entry->length == 0) {
        return bytes;
    }
    const std::uint64_t sectors = sectors_for(entry->length);
    if (!sectors_in_image(entry->extent, sectors)) {
        return std::nullopt;
    }
    bytes.resize(std::size_t{entry->length});
    std::uint8_t sector[kUserBytes];
    for (std::uint64_t i = 0; i < sectors; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * kUserBytes;
        const std::size_t count = std::min<std::size_t>(kUserBytes, bytes.size() - at);
        if (count == kUserBytes) {
            if (!read_sector(static_cast<std::uint32_t>(entry->extent + i), bytes.data() + at)) {
                return std::nullopt;
            }
        } else {
            if (!read_sector(static_cast<std::uint32_t>(entry->extent + i), sector)) {
                return std::nullopt;
            }
            std::memcpy(bytes.data() + at, sector, count);
        }
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> CdImage::read_audio_wav(const CdTrack& track) {
    if (!reader_ || reader_->chd == nullptr || track.frame_count < 0) {
        return std::nullopt;
    }
    const std::uint64_t frames = static_cast<std::uint64_t>(track.frame_count);
    const std::uint64_t data_size = frames * kSectorBytes;
    if (data_size + 36 > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    if (frames > 0) {
        const std::int64_t total = std::int64_t{reader_->total_hunks} * reader_->frames_per_hunk;
        if (track.start_frame < 0 || std::int64_t{track.start_frame} + track.frame_count > total) {
            return std::nullopt;
        }
    }

    std::vector<std::uint8_t> wav(kWaveHeaderBytes + static_cast<std::size_t>(data_size));
    put_wave_header(wav.data(), 2, 44100, static_cast<std::uint32_t>(data_size));

    std::uint8_t* out = wav.data() + kWaveHeaderBytes;
    for (std::uint64_t i = 0; i < frames; ++i) {
        const std::uint8_t* f = frame(std::int64_t{track.start_frame} + static_cast<std::int64_t>(i));
        if (f == nullptr) {
            return std::nullopt;
        }
        // CD audio is stored high byte first; WAV wants the low byte first.
        for (std::uint32_t b = 0; b < kSectorBytes; b += 2) {
            out[b] = f[b + 1];
            out[b + 1] = f[b];
        }
        out += kSectorBytes;
    }
    return wav;
}

}  // namespace kav::extract
