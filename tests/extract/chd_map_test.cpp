// The hunk map reader on real CHD images made by chdman, checked against chdman's own account of
// each image's hunks.
#include "extract/chd_map.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "chd_map_writer.h"
#include "disc_fixture.h"

namespace kav::extract {
namespace {

using namespace kav::extract::test;

// chdman's names for the ways a hunk is stored, as `chdman info -v` lists them.
std::string chdman_name(std::uint32_t codec) {
    const std::map<std::string, std::string> names = {
        {"cdlz", "CD LZMA"}, {"cdzl", "CD Deflate"}, {"cdfl", "CD FLAC"}, {"cdzs", "CD Zstandard"}};
    const std::string tag = {static_cast<char>(codec >> 24), static_cast<char>(codec >> 16), static_cast<char>(codec >> 8),
                             static_cast<char>(codec)};
    return names.count(tag) ? names.at(tag) : tag;
}

// The hunk counts of `chdman info -v`'s table: "        28    50.9%  Copy from self".
std::map<std::string, int> chdman_counts(const std::filesystem::path& chd) {
    std::string output;
    EXPECT_EQ(run_command("chdman info -v -i '" + chd.string() + "'", &output), 0) << output;
    std::map<std::string, int> counts;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        int count = 0;
        std::string percent;
        if (!(words >> count >> percent) || percent.empty() || percent.back() != '%') continue;
        std::string name;
        std::getline(words >> std::ws, name);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        counts[name] = count;
    }
    return counts;
}

class ChdMapOfDisc : public testing::TestWithParam<const char*> {};

TEST_P(ChdMapOfDisc, EveryHunkIsStoredAsChdmanSays) {
    const std::vector<std::uint8_t> chd = read_bytes(disc(GetParam()));
    ASSERT_NE(be(chd, 16, 4), 0u) << "the image is compressed";
    const ChdMapPlace place = map_place(chd);
    MemorySource source(chd);
    const std::optional<std::vector<ChdHunk>> map = read_chd_map(source, place);
    ASSERT_TRUE(map.has_value());
    ASSERT_EQ(map->size(), place.hunk_count);

    std::map<std::string, int> counts;
    std::uint64_t next = 0;
    for (std::size_t i = 0; i < map->size(); ++i) {
        const ChdHunk& hunk = (*map)[i];
        const auto kind = static_cast<std::uint32_t>(hunk.kind);
        SCOPED_TRACE(testing::Message() << "hunk " << i << " kind " << kind);
        if (hunk.kind == ChdHunkKind::kSelf) {
            ++counts["Copy from self"];
            EXPECT_LT(hunk.offset, i) << "a copy of an earlier hunk";
            continue;
        }
        ASSERT_LE(kind, 4u);
        const std::string name = hunk.kind == ChdHunkKind::kUncompressed ? "Uncompressed"
                                                                           : chdman_name(static_cast<std::uint32_t>(be(chd, 16 + 4 * kind, 4)));
        ++counts[name];
        // Stored hunks follow one another, and lie before the map.
        if (next != 0) {
            EXPECT_EQ(hunk.offset, next);
        }
        next = hunk.offset + hunk.length;
        EXPECT_LE(next, place.map_offset);
        // A FLAC hunk starts with a FLAC frame's sync code; the other CD codecs' with the ECC
        // bitmap (a byte for hunks of up to 8 frames) and a main part that fits the hunk.
        const std::uint8_t* data = chd.data() + hunk.offset;
        if (name == "CD FLAC") {
            EXPECT_EQ(data[0], 0xFF);
            EXPECT_EQ(data[1] & 0xFE, 0xF8);
        } else if (name != "Uncompressed") {
            EXPECT_LE(be(chd, static_cast<std::size_t>(hunk.offset) + 1, 2) + 3, hunk.length);
        }
    }
    EXPECT_EQ(counts, chdman_counts(disc(GetParam())));
}

// The synthetic data and audio discs, with cooked and raw sectors, two of them with hunks of 2 frames.
INSTANTIATE_TEST_SUITE_P(ChdMap, ChdMapOfDisc,
                         testing::Values("mode1", "mode1_raw", "mode2_raw", "audio_only", "blank_data"));

// The test writer's encoding of a map reads back as the same map.
TEST(ChdMap, AMapWrittenAnewReadsBackTheSame) {
    const std::vector<std::uint8_t> chd = read_bytes(disc("mode1"));
    MemorySource source(chd);
    const std::optional<std::vector<ChdHunk>> map = read_chd_map(source, map_place(chd));
    ASSERT_TRUE(map.has_value());
    const std::vector<std::uint8_t> rewritten = with_map(chd, *map);
    ASSERT_NE(rewritten, chd);
    MemorySource again(rewritten);
    EXPECT_EQ(read_chd_map(again, map_place(rewritten)), map);
}

TEST(ChdMap, ADamagedMapIsRefused) {
    const std::vector<std::uint8_t> chd = read_bytes(disc("mode1"));
    const ChdMapPlace place = map_place(chd);
    const std::size_t map = static_cast<std::size_t>(place.map_offset);
    const std::size_t map_bytes = static_cast<std::size_t>(be(chd, map, 4));
    struct Damage {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    };
    const Damage damages[] = {
        {"a code length of the table", map + 16, static_cast<std::uint8_t>(chd[map + 16] ^ 0x40)},
        {"a bit in the middle of the entries", map + 16 + map_bytes / 2, static_cast<std::uint8_t>(chd[map + 16 + map_bytes / 2] ^ 0x08)},
        {"the map's checksum", map + 10, static_cast<std::uint8_t>(chd[map + 10] ^ 0x01)},
        {"a length field wider than 24 bits", map + 12, 25},
        {"a map longer than any of its hunks", map + 1, 0x10},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<std::uint8_t> damaged = chd;
        damaged[damage.at] = damage.value;
        MemorySource source(std::move(damaged));
        EXPECT_FALSE(read_chd_map(source, place).has_value());
    }
    // Cut short.
    MemorySource cut(std::vector<std::uint8_t>(chd.begin(), chd.begin() + static_cast<std::ptrdiff_t>(map + 16 + map_bytes - 1)));
    EXPECT_FALSE(read_chd_map(cut, place).has_value());
}

}  // namespace
}  // namespace kav::extract
