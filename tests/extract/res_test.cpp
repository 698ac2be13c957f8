// Resource archives: directory rules, sizes and offsets.
#include <gtest/gtest.h>

#include "extract/res.h"
#include "tools/test_content/res_writer.h"

namespace {

using kav::extract::parse_res;
using kav::extract::ResEntry;
using kav::test_content::make_res;
using kav::test_content::ResFile;

std::optional<std::vector<ResEntry>> parse(const std::vector<uint8_t>& bytes) { return parse_res(bytes); }

// Stores the value low byte first whatever the host's byte order. The caller must leave room for
// four bytes from offset on, as the vector is not grown.
void set_le32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

TEST(ResArchive, ListsEntriesAtAbsoluteOffsets) {
    std::vector<uint8_t> archive = make_res({{"FIRST.PTX", {1, 2, 3, 4}}, {"SECOND.BGA", {5, 6, 7, 8, 9, 10}}});
    // A 16-byte header, two 24-byte records and 4 + 6 bytes of data: 16 + 48 + 10 = 74.
    ASSERT_EQ(archive.size(), 74u);
    std::optional<std::vector<ResEntry>> entries = parse(archive);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, "FIRST.PTX");
    // The data starts after the directory, at 16 + 2 * 24 = 64, and the second file follows the 4
    // bytes of the first, at 68.
    EXPECT_EQ((*entries)[0].offset, 64u);
    EXPECT_EQ((*entries)[0].size, 4u);
    EXPECT_EQ((*entries)[1].name, "SECOND.BGA");
    EXPECT_EQ((*entries)[1].offset, 68u);
    EXPECT_EQ((*entries)[1].size, 6u);
    EXPECT_EQ(archive[(*entries)[1].offset], 5);
}

TEST(ResArchive, ReadsNamesUpToTheFirstZeroOrAllSixteenBytes) {
    // The sixteen letters fill the name field and leave no room for a zero, so reading has to stop
    // at the field's end.
    std::vector<uint8_t> archive = make_res({{"ABCDEFGHIJKLMNOP", {1}}, {"AB", {2}}, {"", {}}});
    std::optional<std::vector<ResEntry>> entries = parse(archive);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[0].name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ((*entries)[1].name, "AB");
    EXPECT_EQ((*entries)[2].name, "");
    EXPECT_EQ((*entries)[2].size, 0u);
}

TEST(ResArchive, EmptyArchiveGivesAnEmptyList) {
    // An empty list is a success and differs from the empty optional that marks a refused archive.
    std::optional<std::vector<ResEntry>> entries = parse(make_res({}));
    ASSERT_TRUE(entries);
    EXPECT_TRUE(entries->empty());
}

TEST(ResArchive, RefusesWrongSizesAndOffsets) {
    const std::vector<uint8_t> good = make_res({{"A", {1, 2, 3, 4}}, {"B", {5, 6, 7, 8, 9, 10}}});
    ASSERT_TRUE(parse(good));
    // The header plus one record, 40. Within a record the name takes 16 bytes, the size stands at
    // 16 and the data-relative offset at 20.
    const size_t second_entry = 16 + 24;

    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
    std::vector<uint8_t> past_data = good;  // offset 8 + size 4 > 10
    set_le32(past_data, second_entry + 20, 8);
    set_le32(past_data, second_entry + 16, 4);
    std::vector<uint8_t> huge_size = good;
    // B's offset is 4, and 4 + 0xFFFFFFFF wraps to 3 in 32 bits, which would seem to fit the 10
    // data bytes.
    set_le32(huge_size, second_entry + 16, 0xFFFFFFFF);
    std::vector<uint8_t> huge_offset = good;
    set_le32(huge_offset, second_entry + 20, 0xFFFFFFFF);
    std::vector<uint8_t> huge_count = good;
    set_le32(huge_count, 8, 0xFFFFFFFF);
    std::vector<uint8_t> magic = good;
    magic[2] = 'Z';

    EXPECT_FALSE(parse(longer));
    EXPECT_FALSE(parse(shorter));
    EXPECT_FALSE(parse(past_data));
    EXPECT_FALSE(parse(huge_size));
    EXPECT_FALSE(parse(huge_offset));
    EXPECT_FALSE(parse(huge_count));
    EXPECT_FALSE(parse(magic));
    EXPECT_FALSE(parse(std::vector<uint8_t>(good.begin(), good.begin() + 15)));

    // An entry that ends exactly at the end of the data is fine.
    std::vector<uint8_t> at_end = good;
    // 6 + 4 = 10 is the data's length, so the bound is inclusive. Data bytes 4 and 5 then belong
    // to no entry, which is accepted too.
    set_le32(at_end, second_entry + 20, 6);
    set_le32(at_end, second_entry + 16, 4);
    EXPECT_TRUE(parse(at_end));
}

}  // namespace
