// The CD image reader on real CHD images made by chdman through tools/make-test-disc.
#include "extract/cd_image.h"

#include <gtest/gtest.h>
#include <libchdr/chd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "disc_fixture.h"

namespace kav::extract {
namespace {

namespace fs = std::filesystem;
using namespace kav::extract::test;

// Returns the image even when opening fails: the expectations here record the failure and let the
// test run on, so callers that index tracks first assert how many there are or rely on a good
// fixture. A successful open must also leave the error text empty.
CdImage open_disc(const std::string& name) {
    CdImage image;
    std::string error;
    EXPECT_TRUE(image.open(file_source(disc(name)), error)) << name << ": " << error;
    EXPECT_EQ(error, "");
    return image;
}

// Takes over the source and hands back the code that open wrote. Should the open succeed, the
// expectation fails here and the caller's comparison with a code fails too, as no code was set.
std::string open_error(std::unique_ptr<ByteSource> source) {
    CdImage image;
    std::string error;
    EXPECT_FALSE(image.open(std::move(source), error));
    return error;
}

// Changes only the ASCII letters a to z, whatever the locale, and works on its own copy of the
// text.
std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// A CHD pads each track to a multiple of 4 frames, and this gives the padded length. The integer
// division drops the remainder: 95 becomes 98 / 4 * 4 = 96, 1 becomes 4, while 96 and 0 stay as
// they are.
std::int32_t round4(std::int32_t frames) {
    return (frames + 3) / 4 * 4;
}

// The length of the data track in frames, taken from the ISO the disc was built from, as one
// 2048-byte sector fills one frame. The track lists are checked against it, so no expected length
// depends on the reader under test.
std::int32_t iso_sectors(const std::string& name) {
    return static_cast<std::int32_t>(fs::file_size(disc_work(name) / "data.iso") / 2048);
}

// Every file of the source tree under its ISO 9660 path (upper case), and every folder.
struct TreeContent {
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::set<std::string> folders;
};

TreeContent source_tree() {
    TreeContent content;
    for (const auto& item : fs::recursive_directory_iterator(disc_tree())) {
        // The path is made relative to the tree, with forward slashes and in upper case, so that
        // it equals the key image_tree builds for the same file.
        const std::string path = upper(fs::relative(item.path(), disc_tree()).generic_string());
        if (item.is_directory()) {
            content.folders.insert(path);
        } else {
            content.files[path] = read_bytes(item.path());
        }
    }
    return content;
}

// The same, read from the image by listing folders and reading files.
TreeContent image_tree(CdImage& image) {
    TreeContent content;
    // Folders still to be listed, starting with the root, whose path is empty. The last one is
    // taken first; the order does not matter, as the map and the set sort what they receive.
    std::vector<std::string> pending = {""};
    while (!pending.empty()) {
        const std::string folder = pending.back();
        pending.pop_back();
        for (const IsoEntry& entry : image.list(folder)) {
            // An entry of the root gets no leading slash, as the paths of source_tree have none.
            const std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
            if (entry.directory) {
                content.folders.insert(path);
                pending.push_back(path);
            } else {
                // Reads by full path rather than through the entry, so each file also tests the
                // lookup from the root down.
                std::optional<std::vector<std::uint8_t>> bytes = image.read_file(path);
                EXPECT_TRUE(bytes.has_value()) << path;
                // A failed read counts as 0 bytes here, which would match an empty file; the
                // expectation before it catches that case.
                EXPECT_EQ(bytes ? bytes->size() : 0u, entry.length) << path;
                // A file that cannot be read is kept as empty, so the walk goes on and the count
                // of files stays comparable.
                content.files[path] = bytes.value_or(std::vector<std::uint8_t>{});
            }
        }
    }
    return content;
}

// --- Data tracks -------------------------------------------------------------------------------

class DataTrack : public testing::TestWithParam<const char*> {};

TEST_P(DataTrack, ListsAndReadsTheTreeByteForByte) {
    CdImage image = open_disc(GetParam());
    const TreeContent expected = source_tree();
    const TreeContent actual = image_tree(image);
    EXPECT_EQ(actual.folders, expected.folders);
    // Equal counts, together with finding each expected path below, prove that the image lists no
    // extra file.
    ASSERT_EQ(actual.files.size(), expected.files.size());
    for (const auto& [path, bytes] : expected.files) {
        auto it = actual.files.find(path);
        ASSERT_NE(it, actual.files.end()) << path;
        // Compared with == inside EXPECT_TRUE, so a failure names the path instead of printing the
        // whole content of both files.
        EXPECT_TRUE(it->second == bytes) << path << " differs";
    }
}

TEST_P(DataTrack, EveryLogicalSectorIsTheIsoSector) {
    const std::string name = GetParam();
    CdImage image = open_disc(name);
    const std::vector<std::uint8_t> iso = read_bytes(disc_work(name) / "data.iso");
    // A partial sector at the end would be skipped by the loop below, which counts whole sectors
    // only.
    ASSERT_EQ(iso.size() % 2048, 0u);
    // An ISO built for a start address other than 0 has its first sector there.
    std::uint32_t first = 0;
    if (name == "raw_lba") {
        // The sectors of this image are numbered from 1000: logical sector 1000 must hold bytes 0
        // to 2047 of the ISO, sector 1001 the next 2048.
        first = 1000;
    }
    std::uint8_t sector[2048];
    for (std::size_t i = 0; i < iso.size() / 2048; ++i) {
        // Whatever the track type, read_sector must deliver just the 2048 bytes of user data,
        // without the sync, header or error correction bytes that a raw frame has around them.
        ASSERT_TRUE(image.read_sector(static_cast<std::uint32_t>(first + i), sector)) << i;
        ASSERT_EQ(std::memcmp(sector, iso.data() + i * 2048, 2048), 0) << "sector " << i;
    }
}

// The same tree must come out of each image, although mode1_late has its data track behind two
// audio tracks and raw_lba numbers its sectors from 1000.
INSTANTIATE_TEST_SUITE_P(CdImage, DataTrack,
                         testing::Values("mode1", "mode1_raw", "mode2_raw", "mode2_raw_m1",
                                         "mode1_late", "raw_lba", "rock_ridge"));

TEST(CdImage, Mode1AndMode1RawReadTheSameFiles) {
    CdImage cooked = open_disc("mode1");
    CdImage raw = open_disc("mode1_raw");
    const TreeContent a = image_tree(cooked);
    const TreeContent b = image_tree(raw);
    EXPECT_EQ(a.folders, b.folders);
    EXPECT_TRUE(a.files == b.files);
    // Keeps two empty trees from passing as equal; KAV/MANY alone holds 70 files.
    EXPECT_GT(a.files.size(), 70u);
}

TEST(CdImage, TrackListFollowsTheMetadata) {
    CdImage image = open_disc("mode1");
    const std::vector<CdTrack>& tracks = image.tracks();
    ASSERT_EQ(tracks.size(), 1 + kDiscAudio.size());
    const std::int32_t data_frames = iso_sectors("mode1");
    EXPECT_EQ(tracks[0].number, 1);
    EXPECT_FALSE(tracks[0].audio);
    EXPECT_EQ(tracks[0].start_frame, 0);
    EXPECT_EQ(tracks[0].frame_count, data_frames);
    EXPECT_EQ(image.data_type(), "MODE1");
    EXPECT_EQ(image.sector_base(), 0);

    // The image frame where the next track's stored frames begin. The data track is padded like
    // the others, so the first audio track starts at its rounded length.
    std::int32_t cursor = round4(data_frames);
    for (std::size_t i = 0; i < kDiscAudio.size(); ++i) {
        const DiscAudio& a = kDiscAudio[i];
        const CdTrack& t = tracks[i + 1];
        SCOPED_TRACE("track " + std::to_string(i + 2));
        EXPECT_EQ(t.number, static_cast<int>(i) + 2);
        EXPECT_TRUE(t.audio);
        // A stored (VAUDIO) pregap is skipped; an unstored one takes no frames at all.
        EXPECT_EQ(t.start_frame, cursor + a.stored_pregap);
        EXPECT_EQ(t.frame_count, a.frames);
        // The stored pregap and the audio are padded together, not apart: 75 + 20 = 95 frames move
        // the cursor by 96, whereas rounding each first would also give 76 + 20 = 96 here but
        // differ for other lengths.
        cursor += round4(a.stored_pregap + a.frames);
    }
}

TEST(CdImage, VaudioAndUnstoredPregapGiveThePrescribedFrames) {
    CdImage image = open_disc("mode1");
    const std::int32_t data = round4(iso_sectors("mode1"));
    const CdTrack& vaudio = image.tracks()[2];   // FRAMES:95 PREGAP:75 PGTYPE:VAUDIO
    const CdTrack& pregap = image.tracks()[3];   // FRAMES:1 PREGAP:150 PGTYPE:MODE1
    // The 4 is the padded length of track 2; the 75 is this track's own pregap, whose frames are
    // in the image and come before the audio.
    EXPECT_EQ(vaudio.start_frame, data + 4 + 75);
    // FRAMES counts the stored pregap as well, so 95 - 75 = 20 frames are left to play.
    EXPECT_EQ(vaudio.frame_count, 20);
    EXPECT_EQ(pregap.start_frame, data + 4 + 96);  // the cursor advanced by 95 rounded up to 96
    // The 150 frames of this pregap are not in the image, so they shift neither the start nor the
    // count.
    EXPECT_EQ(pregap.frame_count, 1);
}

TEST(CdImage, DataTrackAfterAudioTracksHasItsStartAsSectorBase) {
    CdImage image = open_disc("mode1_late");
    ASSERT_EQ(image.tracks().size(), 3u);
    EXPECT_TRUE(image.tracks()[0].audio);
    EXPECT_TRUE(image.tracks()[1].audio);
    EXPECT_FALSE(image.tracks()[2].audio);
    // Each of the two audio tracks takes 8 frames once padded, which puts the data track at frame
    // 16.
    EXPECT_EQ(image.tracks()[2].start_frame, 8 + 8);
    // The sector base is the image frame of logical sector 0, so sector n lies at frame base + n.
    // A MODE1 frame carries no address, which leaves the start of the track as the base.
    EXPECT_EQ(image.sector_base(), 16);
    EXPECT_EQ(image.data_type(), "MODE1");
}

TEST(CdImage, RawSectorBaseComesFromTheSyncHeader) {
    CdImage raw = open_disc("mode1_raw");
    EXPECT_EQ(raw.data_type(), "MODE1_RAW");
    EXPECT_EQ(raw.sector_base(), 0);

    // The data track is track 2 at frame 12 and its first sector says 00:15:25 (LBA 1000).
    CdImage late = open_disc("raw_lba");
    ASSERT_EQ(late.tracks().size(), 2u);
    EXPECT_EQ(late.tracks()[1].start_frame, 12);
    // The address 00:15:25 is 15 * 75 + 25 = 1150 frames, less the 150 of the first two seconds:
    // sector 1000. It lies at frame 12, so the base is -988, and sector 1000 is found at -988 +
    // 1000 = 12.
    EXPECT_EQ(late.sector_base(), 12 - 1000);
    // A negative base is valid, and a lookup through several folders shows that the sector numbers
    // recorded in the file system work with it.
    EXPECT_TRUE(late.find("KAV/DATAS/STAGE.CFG").has_value());

    CdImage mode2 = open_disc("mode2_raw");
    EXPECT_EQ(mode2.data_type(), "MODE2_RAW");
    EXPECT_EQ(mode2.sector_base(), 0);
    CdImage mode2_m1 = open_disc("mode2_raw_m1");
    EXPECT_EQ(mode2_m1.data_type(), "MODE2_RAW");
}

// --- The file system ---------------------------------------------------------------------------

TEST(CdImage, FolderRecordsContinueAfterAZeroLengthByte) {
    CdImage image = open_disc("mode1");
    std::optional<IsoEntry> many = image.find("KAV/MANY");
    ASSERT_TRUE(many.has_value());
    ASSERT_TRUE(many->directory);
    // The folder must span more than one sector, or there would be no records after the gap to
    // lose.
    ASSERT_GT(many->length, 2048u);

    // The fixture really leaves unused bytes, starting with a zero length byte, in sector 1.
    std::uint8_t sector[2048];
    ASSERT_TRUE(image.read_sector(many->extent, sector));
    std::size_t offset = 0;
    // The first byte of a folder record is its length. Records do not cross a sector edge, so a
    // zero there means that the rest of this sector is unused, not that the folder ends.
    while (offset < 2048 && sector[offset] != 0) {
        offset += sector[offset];
    }
    // The walk has to stop on a zero byte inside the sector; a sector filled to its last byte
    // would not test the gap.
    ASSERT_LT(offset, 2048u);
    EXPECT_EQ(sector[offset], 0);

    const std::vector<IsoEntry> entries = image.list("KAV/MANY");
    // A reader that took the zero byte for the end of the folder would return only the files of
    // the first sector.
    ASSERT_EQ(entries.size(), 70u);
    for (int i = 0; i < 70; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "FILE%04d.DAT", i);
        EXPECT_EQ(entries[static_cast<std::size_t>(i)].name, name);
        EXPECT_FALSE(entries[static_cast<std::size_t>(i)].directory);
        // Each file has its own length, from 1 byte for number 0 to 69 * 37 + 1 = 2554 for number
        // 69, so a record paired with the wrong name shows up.
        EXPECT_EQ(entries[static_cast<std::size_t>(i)].length, static_cast<std::uint32_t>(i * 37 + 1));
    }
}

TEST(CdImage, ZeroLengthFileReadsAsEmpty) {
    CdImage image = open_disc("mode1");
    std::optional<IsoEntry> entry = image.find("KAV/EMPTY.BIN");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->length, 0u);
    EXPECT_FALSE(entry->directory);
    std::optional<std::vector<std::uint8_t>> bytes = image.read_file("KAV/EMPTY.BIN");
    // An empty file is a value without bytes; no value at all is kept for a read that failed.
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->empty());
}

TEST(CdImage, PathsMatchRegardlessOfCase) {
    CdImage image = open_disc("mode1");
    // Recorded as STAGE.CFG;1: the version is cut and the name compared without case.
    std::optional<IsoEntry> exact = image.find("KAV/DATAS/STAGE.CFG");
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->name, "STAGE.CFG");
    // The last path also has a leading, a doubled and a trailing slash: empty parts of a path are
    // skipped.
    for (const char* path : {"kav/datas/stage.cfg", "Kav/DATAS/Stage.Cfg", "/kav//datas/stage.cfg/"}) {
        std::optional<IsoEntry> found = image.find(path);
        ASSERT_TRUE(found.has_value()) << path;
        // Equal extent and length show that each spelling leads to the same record.
        EXPECT_EQ(found->extent, exact->extent);
        EXPECT_EQ(found->length, exact->length);
    }
    std::optional<std::vector<std::uint8_t>> text = image.read_file("kav/datas/stage.cfg");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(std::string(text->begin(), text->end()), "stage 1\nstage 2\n");

    std::optional<IsoEntry> step = image.find("kav/datas/step");
    ASSERT_TRUE(step.has_value());
    EXPECT_TRUE(step->directory);
    EXPECT_EQ(step->name, "STEP");
    EXPECT_EQ(image.list("kav/datas/step").size(), image.list("KAV/DATAS/STEP").size());
    EXPECT_EQ(image.list("KAV/DATAS/STEP").size(), 5u);

    // A file named in lower case in the tree is recorded in upper case.
    std::optional<IsoEntry> lower = image.find("kav/datas/lower.txt");
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(lower->name, "LOWER.TXT");
}

TEST(CdImage, MissingPathsFilesAndFolders) {
    CdImage image = open_disc("mode1");
    EXPECT_FALSE(image.find("KAV/NOPE").has_value());
    EXPECT_FALSE(image.find("NOPE/STAGE.CFG").has_value());
    // A file in the middle of a path ends the search, as it has no entries to look through.
    EXPECT_FALSE(image.find("README.TXT/ANY").has_value());
    // The name must match whole: STAGE does not find STAGE.CFG.
    EXPECT_FALSE(image.find("KAV/DATAS/STAGE").has_value());
    EXPECT_TRUE(image.list("KAV/NOPE").empty());
    // Listing a file gives the same empty result as listing a missing folder, so callers that must
    // tell them apart need find.
    EXPECT_TRUE(image.list("README.TXT").empty());
    EXPECT_FALSE(image.read_file("KAV/DATAS").has_value());
    EXPECT_FALSE(image.read_file("KAV/NOPE.BIN").has_value());

    // The empty path is the root.
    std::optional<IsoEntry> root = image.find("");
    ASSERT_TRUE(root.has_value());
    EXPECT_TRUE(root->directory);
    EXPECT_EQ(root->extent, image.root().extent);
    std::vector<std::string> names;
    for (const IsoEntry& e : image.list("/")) {
        names.push_back(e.name);
    }
    // The exact list also shows that the records every ISO 9660 folder holds for itself and its
    // parent are left out. Without that, a walk such as image_tree would never end.
    EXPECT_EQ(names, (std::vector<std::string>{"KAV", "README.TXT"}));
}

TEST(CdImage, FilesAcrossHunksAndSectorEdges) {
    CdImage image = open_disc("mode1_raw");
    for (const char* name : {"ONE", "EDGE1", "EDGE2", "EDGE3", "BIG"}) {
        const std::string path = std::string("KAV/DATAS/STEP/") + name + ".STF";
        std::optional<std::vector<std::uint8_t>> bytes = image.read_file(path);
        ASSERT_TRUE(bytes.has_value()) << path;
        // The same upper-case path serves for the source tree, so these files must be named in
        // upper case there too.
        EXPECT_TRUE(*bytes == read_bytes(disc_tree() / path)) << path;
    }
}

// --- Audio -------------------------------------------------------------------------------------

// The PCM the builder gave chdman for a track (little-endian), without its stored pregap.
std::vector<std::uint8_t> source_pcm(const std::string& disc_name, int track_number, int skip_frames) {
    char name[32];
    std::snprintf(name, sizeof name, "track%02d.raw", track_number);
    std::vector<std::uint8_t> pcm = read_bytes(disc_work(disc_name) / name);
    // Cuts 2352 bytes a frame from the front, 176400 for a pregap of 75 frames. The file must hold
    // at least that much, or the end of the range would lie past the end of the data.
    pcm.erase(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(skip_frames) * 2352);
    return pcm;
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The top byte is widened to unsigned before the shift, as a value of 0x80 or more shifted by
    // 24 would not fit an int. Nothing checks the range: callers assert the size first.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

TEST(CdImage, AudioTracksBecomeTheirPcmAsWav) {
    CdImage image = open_disc("mode1");
    for (std::size_t i = 0; i < kDiscAudio.size(); ++i) {
        const CdTrack& track = image.tracks()[i + 1];
        SCOPED_TRACE("track " + std::to_string(track.number));
        std::optional<std::vector<std::uint8_t>> wav = image.read_audio_wav(track);
        ASSERT_TRUE(wav.has_value());
        ASSERT_EQ(wav->size(), 44u + static_cast<std::size_t>(kDiscAudio[i].frames) * 2352);
        const std::vector<std::uint8_t> pcm = source_pcm("mode1", track.number, kDiscAudio[i].stored_pregap);
        // The comparison below takes its length from the PCM alone, so the sizes must be known to
        // agree before it reads the WAV.
        ASSERT_EQ(pcm.size(), wav->size() - 44);
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), wav->begin() + 44));
    }
}

TEST(CdImage, OneFrameTrackGivesA2396ByteWavWithTheFirstSampleSwapped) {
    CdImage image = open_disc("mode1");
    const CdTrack& track = image.tracks()[3];
    ASSERT_EQ(track.frame_count, 1);
    std::optional<std::vector<std::uint8_t>> wav = image.read_audio_wav(track);
    ASSERT_TRUE(wav.has_value());
    const std::vector<std::uint8_t>& w = *wav;
    // A 44-byte header and one frame of 2352 bytes. The fixed offsets used below rely on this
    // check.
    ASSERT_EQ(w.size(), 2396u);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 2396 - 8 = 2388, which is 2352 + 36.
    EXPECT_EQ(le32(w, 4), 2352u + 36);
    EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(w, 16), 16u);
    EXPECT_EQ(le16(w, 20), 1);
    EXPECT_EQ(le16(w, 22), 2);
    EXPECT_EQ(le32(w, 24), 44100u);
    // Bytes a second: 44100 samples * 2 channels * 2 bytes.
    EXPECT_EQ(le32(w, 28), 176400u);
    EXPECT_EQ(le16(w, 32), 4);
    EXPECT_EQ(le16(w, 34), 16);
    EXPECT_EQ(std::string(w.begin() + 36, w.begin() + 40), "data");
    EXPECT_EQ(le32(w, 40), 2352u);

    // The frame as stored in the image, read with libchdr itself: high byte first.
    chd_file* chd = nullptr;
    ASSERT_EQ(chd_open(disc("mode1").c_str(), CHD_OPEN_READ, nullptr, &chd), CHDERR_NONE);
    const chd_header* header = chd_get_header(chd);
    // A frame takes 2448 bytes in a hunk: 2352 of sector data, then 96 of subcode. With 8 frames a
    // hunk, frame 21 would be number 5 of hunk 2.
    const std::uint32_t frames_per_hunk = header->hunkbytes / 2448;
    std::vector<std::uint8_t> hunk(header->hunkbytes);
    const std::uint32_t frame = static_cast<std::uint32_t>(track.start_frame);
    ASSERT_EQ(chd_read(chd, frame / frames_per_hunk, hunk.data()), CHDERR_NONE);
    chd_close(chd);
    const std::uint8_t* stored = hunk.data() + (frame % frames_per_hunk) * 2448;
    // With two equal bytes, a WAV whose bytes were never swapped would pass the next two checks.
    ASSERT_NE(stored[0], stored[1]) << "the tone's first sample should have two different bytes";
    EXPECT_EQ(w[44], stored[1]);
    EXPECT_EQ(w[45], stored[0]);
    for (std::size_t b = 0; b < 2352; b += 2) {
        ASSERT_EQ(w[44 + b], stored[b + 1]) << b;
        ASSERT_EQ(w[45 + b], stored[b]) << b;
    }
    // And the first sample is the one the builder wrote (little-endian, non-zero).
    const std::vector<std::uint8_t> pcm = source_pcm("mode1", 4, 0);
    EXPECT_EQ(w[44], pcm[0]);
    EXPECT_EQ(w[45], pcm[1]);
}

TEST(CdImage, TrackWithoutFramesGivesTheBareHeader) {
    CdImage image = open_disc("mode1");
    // A copy is altered, so the image keeps its own track list; read_audio_wav goes by the frames
    // of the track it is given.
    CdTrack empty = image.tracks()[1];
    empty.frame_count = 0;
    std::optional<std::vector<std::uint8_t>> wav = image.read_audio_wav(empty);
    ASSERT_TRUE(wav.has_value());
    ASSERT_EQ(wav->size(), 44u);
    EXPECT_EQ(le32(*wav, 4), 36u);
    EXPECT_EQ(le32(*wav, 40), 0u);

    CdTrack outside = image.tracks()[1];
    outside.start_frame = -1;
    // A range outside the image, before its start or far behind its end, gives no value rather
    // than a WAV cut short or filled with silence.
    EXPECT_FALSE(image.read_audio_wav(outside).has_value());
    outside.start_frame = 1 << 30;
    EXPECT_FALSE(image.read_audio_wav(outside).has_value());
}

TEST(CdImage, SoxReadsEveryTrackWav) {
    CdImage image = open_disc("mode1");
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("kav-cd-wav-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const CdTrack& track : image.tracks()) {
        if (!track.audio) {
            continue;
        }
        std::optional<std::vector<std::uint8_t>> wav = image.read_audio_wav(track);
        ASSERT_TRUE(wav.has_value());
        const fs::path path = dir / ("track" + std::to_string(track.number) + ".wav");
        {
            // The inner block ends the stream's life, which flushes and closes the file before sox
            // opens it.
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(wav->data()), static_cast<std::streamsize>(wav->size()));
        }
        std::string info;
        ASSERT_EQ(run_command("sox --i '" + path.string() + "'", &info), 0) << info;
        EXPECT_NE(info.find("Channels       : 2"), std::string::npos) << info;
        EXPECT_NE(info.find("Sample Rate    : 44100"), std::string::npos) << info;
        EXPECT_NE(info.find("Precision      : 16-bit"), std::string::npos) << info;
        EXPECT_NE(info.find("16-bit Signed Integer PCM"), std::string::npos) << info;
        std::string samples;
        ASSERT_EQ(run_command("sox --i -s '" + path.string() + "'", &samples), 0);
        // sox counts samples per channel: a frame of 2352 bytes holds 588 of 4 bytes each, left
        // and right together.
        EXPECT_EQ(std::stoll(samples), static_cast<long long>(track.frame_count) * 588) << info;
    }
    fs::remove_all(dir);
}

// --- Refusals ----------------------------------------------------------------------------------

TEST(CdImage, MissingOrEmptyFileIsNotChd) {
    EXPECT_EQ(open_error(file_source(disc_dir() / "no-such-file.chd")), "not-chd");
    const fs::path empty = disc_dir() / "empty.chd";
    { std::ofstream out(empty, std::ios::binary); }
    EXPECT_EQ(open_error(file_source(empty)), "not-chd");
    EXPECT_EQ(open_error(std::make_unique<MemorySource>(std::vector<std::uint8_t>{})), "not-chd");
    // Having no source at all is reported with the same code.
    EXPECT_EQ(open_error(nullptr), "not-chd");
    // The cue sheet's ISO is no CHD either.
    EXPECT_EQ(open_error(file_source(disc_work("mode1") / "data.iso")), "not-chd");
}

TEST(CdImage, HardDiskImageIsNotCd) {
    // The file is a valid CHD, so it passes the first check and fails for lacking CD tracks.
    EXPECT_EQ(open_error(file_source(disc("hard_disk"))), "not-cd");
}

TEST(CdImage, AudioOnlyDiscIsWrongDisc) {
    CdImage image;
    std::string error;
    EXPECT_FALSE(image.open(file_source(disc("audio_only")), error));
    EXPECT_EQ(error, "wrong-disc");
    // The tracks that were read stay there.
    EXPECT_EQ(image.tracks().size(), 2u);
}

TEST(CdImage, DataTrackWithoutVolumeDescriptorIsWrongDisc) {
    // The data track itself is found here; what is missing is the descriptor that open looks for
    // in sector 16.
    EXPECT_EQ(open_error(file_source(disc("blank_data"))), "wrong-disc");
}

TEST(CdImage, RawAddressBefore2SecondsIsWrongDisc) {
    // Address 00:02:00 is sector 0, so an earlier one would give a negative sector number and is
    // refused.
    EXPECT_EQ(open_error(file_source(disc("early_address"))), "wrong-disc");
}

// --- Ownership ---------------------------------------------------------------------------------

struct Counted : ByteSource {
    Counted(std::unique_ptr<ByteSource> inner, int* destroyed) : inner(std::move(inner)), destroyed(destroyed) {}
    // Counts destructions through a pointer it does not own, so the counter must outlive the
    // source.
    ~Counted() override { ++*destroyed; }
    std::uint64_t size() const override { return inner->size(); }
    std::size_t read(std::uint64_t offset, void* destination, std::size_t length) override {
        return inner->read(offset, destination, length);
    }
    std::unique_ptr<ByteSource> inner;
    int* destroyed;
};

TEST(CdImage, TheImageOwnsItsSourceUntilDestroyedOrReopened) {
    int first = 0;
    int second = 0;
    {
        CdImage image;
        std::string error;
        ASSERT_TRUE(image.open(std::make_unique<Counted>(file_source(disc("mode1")), &first), error));
        EXPECT_EQ(first, 0);
        ASSERT_TRUE(image.open(std::make_unique<Counted>(file_source(disc("mode1_late")), &second), error));
        EXPECT_EQ(first, 1);   // the earlier source is destroyed when replaced
        EXPECT_EQ(second, 0);
        EXPECT_EQ(image.tracks().size(), 3u);
        EXPECT_TRUE(image.read_file("KAV/DATAS/STAGE.CFG").has_value());

        // A failed open (libchdr calls close then) keeps the source.
        int third = 0;
        // Declared after its counter, so it is destroyed first and its source can still count.
        CdImage failed;
        EXPECT_FALSE(failed.open(std::make_unique<Counted>(file_source(disc_work("mode1") / "data.iso"), &third), error));
        EXPECT_EQ(error, "not-chd");
        EXPECT_EQ(third, 0);
        // Moving hands the source over without destroying it. Reading through the new image then
        // shows that the opened CHD still reaches its source after the move.
        CdImage moved = std::move(image);
        EXPECT_EQ(second, 0);
        EXPECT_TRUE(moved.read_file("KAV/DATAS/STAGE.CFG").has_value());
    }
    EXPECT_EQ(first, 1);
    // One destruction, not two: the image that was moved from also ends with the block and must
    // not release the source again.
    EXPECT_EQ(second, 1);
}

}  // namespace
}  // namespace kav::extract
