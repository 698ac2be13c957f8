// Damaged CD images: truncated, bit-flipped or unreadable sources give an error code or
// a result, never a crash or a read out of bounds (this file runs in the sanitized suite too).
#include "extract/cd_image.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "chd_map_writer.h"
#include "disc_fixture.h"

namespace kav::extract {
namespace {

using namespace kav::extract::test;

const std::set<std::string> kCodes = {"not-chd", "not-cd", "wrong-disc", "read-failed"};

// Uses what an opened image offers: every folder (to a bounded depth, as a damaged folder may
// name itself or its parent as a child), the first files of each folder, every audio track
// and a few sectors. Reading every file of every damaged image would take minutes, as each
// read walks the folders anew and so decompresses their hunks again.
void exercise(CdImage& image, const std::string& folder = "", int depth = 0) {
    if (depth > 6) {
        return;
    }
    int files = 0;
    for (const IsoEntry& entry : image.list(folder)) {
        const std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
        if (entry.directory) {
            exercise(image, path, depth + 1);
        } else if (files++ < 3 || entry.length > 50000) {
            std::optional<std::vector<std::uint8_t>> bytes = image.read_file(path);
            if (bytes) {
                EXPECT_EQ(bytes->size(), entry.length);
            }
        }
    }
    if (depth == 0) {
        for (const CdTrack& track : image.tracks()) {
            std::optional<std::vector<std::uint8_t>> wav = image.read_audio_wav(track);
            if (wav) {
                EXPECT_EQ(wav->size(), 44u + static_cast<std::size_t>(track.frame_count) * 2352);
            }
        }
        std::uint8_t sector[2048];
        for (std::uint32_t s : {0u, 16u, 17u, 0xFFFFFFFFu}) {
            (void)image.read_sector(s, sector);
        }
    }
}

// Opens the bytes; on success uses the image, on failure checks the code.
void open_damaged(std::vector<std::uint8_t> bytes, const std::string& what) {
    SCOPED_TRACE(what);
    CdImage image;
    std::string error;
    if (image.open(std::make_unique<MemorySource>(std::move(bytes)), error)) {
        EXPECT_EQ(error, "");
        exercise(image);
    } else {
        EXPECT_TRUE(kCodes.count(error)) << "code: " << error;
    }
}

class DamagedImage : public testing::TestWithParam<const char*> {};

// Every file of the data track's tree, by its path as the image records it (upper case).
std::map<std::string, std::vector<std::uint8_t>> tree_files() {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(disc_tree())) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::string path = std::filesystem::relative(entry.path(), disc_tree()).string();
        for (char& c : path) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        files[path] = read_bytes(entry.path());
    }
    return files;
}

// Collects the paths of every file the image lists, with their read contents.
void read_every_file(CdImage& image, const std::string& folder,
                     std::map<std::string, std::vector<std::uint8_t>>& read) {
    for (const IsoEntry& entry : image.list(folder)) {
        const std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
        if (entry.directory) {
            read_every_file(image, path, read);
            continue;
        }
        std::optional<std::vector<std::uint8_t>> bytes = image.read_file(path);
        EXPECT_TRUE(bytes.has_value()) << path;
        read[path] = bytes.value_or(std::vector<std::uint8_t>{});
    }
}

TEST_P(DamagedImage, IntactImageIsReadWhole) {
    CdImage image;
    std::string error;
    ASSERT_TRUE(image.open(std::make_unique<MemorySource>(read_bytes(disc(GetParam()))), error)) << error;
    // Every file, each with the bytes it was made from.
    std::map<std::string, std::vector<std::uint8_t>> read;
    read_every_file(image, "", read);
    EXPECT_TRUE(read == tree_files());
    // Every audio track, whole.
    ASSERT_EQ(image.tracks().size(), 1 + kDiscAudio.size());
    for (const CdTrack& track : image.tracks()) {
        if (!track.audio) {
            continue;
        }
        std::optional<std::vector<std::uint8_t>> wav = image.read_audio_wav(track);
        ASSERT_TRUE(wav.has_value()) << track.number;
        EXPECT_EQ(wav->size(), 44u + static_cast<std::size_t>(track.frame_count) * 2352);
    }
    // The volume descriptor.
    std::uint8_t sector[2048];
    ASSERT_TRUE(image.read_sector(16, sector));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sector) + 1, 5), "CD001");
}

TEST_P(DamagedImage, TruncatedImageGivesACode) {
    const std::vector<std::uint8_t> whole = read_bytes(disc(GetParam()));
    const std::size_t size = whole.size();
    for (std::size_t length : {std::size_t{1}, std::size_t{8}, std::size_t{16}, std::size_t{100},
                               std::size_t{123}, std::size_t{124}, std::size_t{125}, std::size_t{200},
                               std::size_t{400}, size / 4, size / 2, size * 3 / 4, size - 100,
                               size - 16, size - 1}) {
        // The map of hunks lies at the end of the file: whatever is cut, the image is not a CHD.
        SCOPED_TRACE("truncated to " + std::to_string(length));
        CdImage image;
        std::string error;
        EXPECT_FALSE(image.open(std::make_unique<MemorySource>(std::vector<std::uint8_t>(
                                    whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length))),
                                error));
        EXPECT_EQ(error, "not-chd");
    }
}

// The byte range of a CHD v5 file that holds the hunks: after the metadata, before the map.
std::pair<std::size_t, std::size_t> hunk_range(const std::vector<std::uint8_t>& chd);

TEST_P(DamagedImage, BitFlippedImageGivesACodeOrData) {
    const std::vector<std::uint8_t> whole = read_bytes(disc(GetParam()));
    const auto [hunks, map] = hunk_range(whole);
    ASSERT_LT(hunks, map);
    // Every bit of the header's sizes and offsets, a bit of every other header byte, much of
    // the track metadata and of the map, some hunks.
    for (std::size_t i = 0; i < 64; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<std::uint8_t> bytes = whole;
            bytes[i] ^= static_cast<std::uint8_t>(1u << bit);
            open_damaged(std::move(bytes), "header byte " + std::to_string(i) + " bit " + std::to_string(bit));
        }
    }
    std::vector<std::size_t> positions;
    for (std::size_t i = 64; i < 124; ++i) {
        positions.push_back(i);
    }
    for (std::size_t i = 124; i < hunks; i += 5) {
        positions.push_back(i);
    }
    for (std::size_t i = hunks; i < map; i += (map - hunks) / 24 + 1) {
        positions.push_back(i);
    }
    for (std::size_t i = map; i < whole.size(); i += 3) {
        positions.push_back(i);
    }
    for (std::size_t position : positions) {
        std::vector<std::uint8_t> bytes = whole;
        bytes[position] ^= static_cast<std::uint8_t>(1u << (position * 5 % 8));
        open_damaged(std::move(bytes), "bit flipped at " + std::to_string(position));
    }
}

INSTANTIATE_TEST_SUITE_P(CdImage, DamagedImage, testing::Values("mode1", "mode1_raw"));

// A source whose reads fail in one range of bytes, as a failing disc would.
class Failing : public MemorySource {
public:
    Failing(std::vector<std::uint8_t> bytes, std::uint64_t from, std::uint64_t to)
        : MemorySource(std::move(bytes)), from_(from), to_(to) {}
    std::size_t read(std::uint64_t offset, void* destination, std::size_t length) override {
        if (offset < to_ && offset + length > from_) {
            return 0;
        }
        return MemorySource::read(offset, destination, length);
    }

private:
    std::uint64_t from_;
    std::uint64_t to_;
};

std::pair<std::size_t, std::size_t> hunk_range(const std::vector<std::uint8_t>& chd) {
    const std::uint64_t map = be(chd, 40, 8);
    std::uint64_t end = 124;
    for (std::uint64_t meta = be(chd, 48, 8); meta != 0 && meta + 16 <= chd.size();) {
        end = std::max(end, meta + 16 + be(chd, static_cast<std::size_t>(meta) + 5, 3));
        meta = be(chd, static_cast<std::size_t>(meta) + 8, 8);
    }
    return {static_cast<std::size_t>(end), static_cast<std::size_t>(map)};
}

// The compressed map's length heads the map; libchdr allocates it as read, so a damaged one
// (found by the fuzzer: 2.2 GB from a 6 KB file) must be refused before libchdr sees it.
TEST(CdImage, AMapLongerThanTheFileIsNotAChd) {
    std::vector<std::uint8_t> bytes = read_bytes(disc("mode1"));
    ASSERT_EQ(be(bytes, 12, 4), 5u);
    ASSERT_NE(be(bytes, 16, 4), 0u) << "the image is not compressed";
    const std::size_t map = static_cast<std::size_t>(be(bytes, 40, 8));
    const std::uint64_t map_bytes = be(bytes, map, 4);
    ASSERT_LE(map + 16 + map_bytes, bytes.size());
    for (const std::uint64_t claimed : {std::uint64_t{bytes.size() - map - 15}, std::uint64_t{0x83460000}}) {
        SCOPED_TRACE(claimed);
        std::vector<std::uint8_t> damaged = bytes;
        for (int i = 0; i < 4; ++i) damaged[map + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(claimed >> (24 - 8 * i));
        CdImage image;
        std::string error;
        EXPECT_FALSE(image.open(std::make_unique<MemorySource>(std::move(damaged)), error));
        EXPECT_EQ(error, "not-chd");
    }
    // The same image with its true map length still opens.
    CdImage image;
    std::string error;
    EXPECT_TRUE(image.open(std::make_unique<MemorySource>(bytes), error)) << error;
}

// libchdr walks the metadata chain in every lookup until it finds the entry or the chain ends. A
// chain that loops (found by the fuzzer) makes phantom tracks, or, when no entry on the loop is a
// track's, hangs the extraction; either is refused before libchdr sees it.
TEST(CdImage, AMetadataChainThatLoopsIsNotAChd) {
    const std::vector<std::uint8_t> bytes = read_bytes(disc("mode1"));
    ASSERT_EQ(be(bytes, 12, 4), 5u);
    std::vector<std::size_t> entries;
    for (std::uint64_t meta = be(bytes, 48, 8); meta != 0; meta = be(bytes, static_cast<std::size_t>(meta) + 8, 8)) {
        entries.push_back(static_cast<std::size_t>(meta));
    }
    ASSERT_GE(entries.size(), 2u) << "the image should have a metadata entry a track";
    struct Loop {
        std::size_t from;
        std::size_t to;
        bool retag;  // the entry no longer holds a track
    };
    for (const Loop& loop : {Loop{entries.back(), entries.front(), false}, Loop{entries[0], entries[0], true}}) {
        SCOPED_TRACE(testing::Message() << "entry at " << loop.from << " points to " << loop.to);
        std::vector<std::uint8_t> looped = bytes;
        for (int i = 0; i < 8; ++i) looped[loop.from + 8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::uint64_t{loop.to} >> (56 - 8 * i));
        if (loop.retag) std::memcpy(&looped[loop.from], "NOPE", 4);
        CdImage image;
        std::string error;
        EXPECT_FALSE(image.open(std::make_unique<MemorySource>(std::move(looped)), error));
        EXPECT_EQ(error, "not-chd");
    }
}

// Records where libchdr reads.
class Recording : public MemorySource {
public:
    using MemorySource::MemorySource;
    std::size_t read(std::uint64_t offset, void* destination, std::size_t length) override {
        reads.push_back({offset, length});
        return MemorySource::read(offset, destination, length);
    }
    std::vector<std::pair<std::uint64_t, std::size_t>> reads;
};

// A compressed hunk of the CD codecs holds the length of its main part, which libchdr decodes by
// that length without checking it: a crafted one (found by the fuzzer) made it read far past its
// buffer. Such a hunk is refused unread, also when it starts as a FLAC hunk does (FF F8): the
// image's hunk map says which codec it is for.
TEST(CdImage, AHunkWhoseMainPartIsLongerThanTheHunkIsRefused) {
    const std::vector<std::uint8_t> bytes = read_bytes(disc("mode1"));
    const std::size_t hunk_bytes = static_cast<std::size_t>(be(bytes, 56, 4));
    ASSERT_EQ(hunk_bytes, 8u * 2448u) << "eight frames a hunk: a one-byte ECC bitmap, then a 2-byte length";
    // The last read of an opening is the compressed hunk of the volume descriptor.
    auto recording = std::make_unique<Recording>(bytes);
    Recording& reads = *recording;
    CdImage plain;
    std::string error;
    ASSERT_TRUE(plain.open(std::move(recording), error)) << error;
    const auto [at, length] = reads.reads.back();
    ASSERT_LT(length, hunk_bytes) << "the descriptor's hunk is compressed";
    ASSERT_NE(bytes[at], 0xFF) << "not a FLAC hunk";
    struct Crafted {
        std::uint8_t bitmap;
        std::uint64_t claimed;
    };
    for (const Crafted crafted : {Crafted{bytes[at], length - 3 + 1}, Crafted{bytes[at], 0xF000}, Crafted{0xFF, 0xF8F0}}) {
        const std::uint64_t claimed = crafted.claimed;
        SCOPED_TRACE(testing::Message() << std::hex << int{crafted.bitmap} << " " << claimed);
        std::vector<std::uint8_t> damaged = bytes;
        damaged[at] = crafted.bitmap;
        damaged[at + 1] = static_cast<std::uint8_t>(claimed >> 8);
        damaged[at + 2] = static_cast<std::uint8_t>(claimed);
        auto source = std::make_unique<Recording>(std::move(damaged));
        Recording& damaged_reads = *source;
        CdImage image;
        EXPECT_FALSE(image.open(std::move(source), error));
        EXPECT_EQ(error, "wrong-disc");
        EXPECT_EQ(damaged_reads.reads.back().first, at + 1) << "the length after the hunk's ECC bitmap was read";
        for (const auto& [read_at, read_length] : damaged_reads.reads) {
            EXPECT_FALSE(read_at == at && read_length == length) << "libchdr read the hunk";
        }
    }
}

// Maps that libchdr cannot read safely, written with a valid check: a hunk that is a copy of
// itself or of a later hunk (libchdr's reading of it would recurse without end), and a Huffman
// table of three 1-bit codes (libchdr would fill its table of codes past its end). Each is refused
// before libchdr starts, which it does by reading the header; the same map written plainly reads
// whole.
TEST(CdImage, AMapThatLibchdrCannotReadSafelyIsNotAChd) {
    const std::vector<std::uint8_t> bytes = read_bytes(disc("mode1"));
    MemorySource source(bytes);
    const std::uint64_t map_offset = map_place(bytes).map_offset;
    const std::optional<std::vector<ChdHunk>> map = read_chd_map(source, map_place(bytes));
    ASSERT_TRUE(map.has_value());

    {
        CdImage image;
        std::string error;
        ASSERT_TRUE(image.open(std::make_unique<MemorySource>(with_map(bytes, *map)), error)) << error;
        std::map<std::string, std::vector<std::uint8_t>> read;
        read_every_file(image, "", read);
        EXPECT_TRUE(read == tree_files());
    }

    const std::size_t last = map->size() - 1;
    std::vector<ChdHunk> itself = *map;
    itself[last] = {ChdHunkKind::kSelf, 0, last, 0};
    std::vector<ChdHunk> later = *map;
    later[1] = {ChdHunkKind::kSelf, 0, last, 0};
    CodeLengths three_one_bit_codes{};
    three_one_bit_codes[0] = three_one_bit_codes[1] = three_one_bit_codes[2] = 1;
    struct Crafted {
        const char* what;
        std::vector<std::uint8_t> chd;
    };
    for (const Crafted& crafted : {Crafted{"a copy of itself", with_map(bytes, itself)},
                                   Crafted{"a copy of a later hunk", with_map(bytes, later)},
                                   Crafted{"three 1-bit codes", with_map(bytes, *map, three_one_bit_codes)}}) {
        SCOPED_TRACE(crafted.what);
        auto recording = std::make_unique<Recording>(crafted.chd);
        Recording& reads = *recording;
        CdImage image;
        std::string error;
        EXPECT_FALSE(image.open(std::move(recording), error));
        EXPECT_EQ(error, "not-chd");
        bool map_read = false;
        for (const auto& [at, length] : reads.reads) {
            map_read = map_read || at == map_offset;
            EXPECT_FALSE(map_read && at == 0) << "libchdr started";
        }
        EXPECT_TRUE(map_read);
    }
}

// libchdr keeps one state a kind of codec; an image that names a codec twice made it free that
// state twice on closing (found by the fuzzer).
TEST(CdImage, AHeaderThatNamesACodecTwiceIsNotAChd) {
    const std::vector<std::uint8_t> bytes = read_bytes(disc("mode1"));
    ASSERT_EQ(be(bytes, 12, 4), 5u);
    ASSERT_NE(be(bytes, 16, 4), 0u) << "the image is compressed";
    for (const std::size_t slot : {std::size_t{1}, std::size_t{3}}) {
        SCOPED_TRACE(slot);
        std::vector<std::uint8_t> damaged = bytes;
        std::copy(bytes.begin() + 16, bytes.begin() + 20, damaged.begin() + 16 + 4 * static_cast<std::ptrdiff_t>(slot));
        CdImage image;
        std::string error;
        EXPECT_FALSE(image.open(std::make_unique<MemorySource>(std::move(damaged)), error));
        EXPECT_EQ(error, "not-chd");
    }
}

TEST(CdImage, UnreadableFirstRawFrameIsReadFailed) {
    const std::vector<std::uint8_t> bytes = read_bytes(disc("mode1_raw"));
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "MComprHD");
    ASSERT_EQ(be(bytes, 12, 4), 5u);
    const auto [from, to] = hunk_range(bytes);
    ASSERT_LT(from, to);
    CdImage image;
    std::string error;
    EXPECT_FALSE(image.open(std::make_unique<Failing>(bytes, from, to), error));
    EXPECT_EQ(error, "read-failed");
}

TEST(CdImage, UnreadableHunksFailReadsButNotTheImage) {
    const std::vector<std::uint8_t> bytes = read_bytes(disc("mode1"));
    const auto [from, to] = hunk_range(bytes);
    // Cooked MODE1 needs no frame to find its sector base; the descriptor's read then fails.
    CdImage image;
    std::string error;
    EXPECT_FALSE(image.open(std::make_unique<Failing>(bytes, from, to), error));
    EXPECT_EQ(error, "wrong-disc");

    // With only the hunks near the end unreadable, the image opens and the audio fails.
    CdImage late;
    ASSERT_TRUE(late.open(std::make_unique<Failing>(bytes, to - 64, to), error)) << error;
    const CdTrack last = late.tracks().back();
    EXPECT_FALSE(late.read_audio_wav(last).has_value());
    exercise(late);
}

}  // namespace
}  // namespace kav::extract
