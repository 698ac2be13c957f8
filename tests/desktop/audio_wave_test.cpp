/*
 * Checks that the game's two WAVE readers, one taking a path and one taking bytes in memory, give
 * the same sample or both refuse the file. Files built chunk by chunk try the layout rules one at
 * a time, with the expected values written beside them. Files made by sox are compared with sox's
 * own decoding instead, so those tests need sox on the machine. Both kinds go through the shared
 * temporary folder, where each test's file needs a name of its own.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "audio_wave_files.h"
#include "desktop/audio.h"

namespace {

using kav::desktop::Audio;
using namespace kav::test;

struct Expected {
    int channels;
    int rate;
    std::vector<int16_t> values;
};

// An empty `expected` means that the readers must refuse the file. The name also becomes the
// test's suffix and the file's name, so it must be unique and hold only letters, digits and
// underscores.
struct LayoutCase {
    const char* name;
    Bytes file;
    std::optional<Expected> expected;
};

void expect_sample(const std::optional<Audio::Sample>& sample, const std::optional<Expected>& expected) {
    // This ends only the helper, not the calling test, and keeps the lines below from reading an
    // empty sample.
    ASSERT_EQ(sample.has_value(), expected.has_value());
    if (!expected) return;
    EXPECT_EQ(sample->channels, expected->channels);
    EXPECT_EQ(sample->rate, expected->rate);
    EXPECT_EQ(sample->samples, expected->values);
}

// The size a canonical header (fmt of 16 bytes first) declares for its data chunk.
uint32_t declared_data_size(const Bytes& file) {
    // The size stands at byte 40: 12 bytes of RIFF header, 24 of format chunk and 4 of the "data"
    // identifier. The caller must make sure of that layout and of at least 44 bytes. The top byte
    // is widened to unsigned before its shift, so it can't run into an int's sign bit.
    return file[40] | file[41] << 8 | file[42] << 16 | uint32_t(file[43]) << 24;
}

// Takes bytes rather than 16-bit values, so that a body can end in half a value.
Bytes odd_bytes_data(const std::vector<uint8_t>& body) { return wave_chunk("data", body); }

// The fields present describe ordinary 16-bit mono, 88200 being 44100 * 2, so only the missing
// last field can make a reader pass over the chunk.
Bytes short_fmt_chunk() {
    Bytes body;
    put16(body, 1);
    put16(body, 1);
    put32(body, 44100);
    put32(body, 88200);
    put16(body, 2);  // a 14-byte format without its bits per sample
    return wave_chunk("fmt ", body);
}

// Like riff(), but with the two identifiers free to be wrong; `body` holds finished chunks, and
// the declared size is still right.
Bytes with_header(const char* riff, const char* wave, const Bytes& body) {
    Bytes out(riff, riff + 4);
    put32(out, uint32_t(body.size() + 4));
    out.insert(out.end(), wave, wave + 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A data chunk that declares more than the file holds keeps what is there and ends the reading.
Bytes cut_data_file() {
    // The RIFF size written here is 28, the identifier and the format chunk; the data added below
    // is not counted in it.
    Bytes out = riff({fmt_chunk(1, 8000, 16)});
    // Five bytes give 16, 32 and a lone 0x30, which is half a value and is dropped. wave_chunk()
    // pads them to six, hence the `end() - 1` below.
    Bytes data = wave_chunk("data", {0x10, 0x00, 0x20, 0x00, 0x30}, 0x7ffff000);
    out.insert(out.end(), data.begin(), data.end() - 1);  // no padding: the file simply ends
    return out;
}

std::vector<LayoutCase> layout_cases() {
    // Both ends of the 16-bit range and a negative value show up mistakes in sign or byte order.
    // Six values also divide evenly into three stereo frames.
    const std::vector<int16_t> values = {1, -2, 300, -32768, 32767, 0};
    // The same chunks as in the accepted mono case, so "not_riff" and "not_wave" can be refused
    // only for their identifiers.
    Bytes fmt_then_data;
    for (const Bytes& c : {fmt_chunk(1, 22050, 16), data_chunk(values)}) fmt_then_data.insert(fmt_then_data.end(), c.begin(), c.end());
    return {
        {"mono", wave_file(1, 22050, values), Expected{1, 22050, values}},
        {"stereo", wave_file(2, 44100, values), Expected{2, 44100, values}},
        {"data_before_fmt", riff({data_chunk(values), fmt_chunk(2, 32000, 16)}), Expected{2, 32000, values}},
        {"odd_chunk_before_data", riff({fmt_chunk(1, 11025, 16), wave_chunk("LIST", {1, 2, 3}), data_chunk(values)}),
         Expected{1, 11025, values}},
        {"odd_last_byte_dropped", riff({fmt_chunk(1, 8000, 16), odd_bytes_data({0x01, 0x00, 0xff, 0xff, 0x7f})}),
         Expected{1, 8000, {1, -1}}},
        {"last_data_chunk_wins", riff({fmt_chunk(1, 8000, 16), data_chunk({5, 6}), data_chunk({7})}), Expected{1, 8000, {7}}},
        {"cut_data_chunk", cut_data_file(), Expected{1, 8000, {16, 32}}},
        {"eight_bit", riff({fmt_chunk(1, 22050, 8), data_chunk(values)}), std::nullopt},
        {"twenty_four_bit", riff({fmt_chunk(1, 22050, 24), data_chunk(values)}), std::nullopt},
        {"three_channels", riff({fmt_chunk(3, 44100, 16), data_chunk(values)}), std::nullopt},
        {"zero_rate", riff({fmt_chunk(1, 0, 16), data_chunk(values)}), std::nullopt},
        {"negative_rate", riff({fmt_chunk(1, -44100, 16), data_chunk(values)}), std::nullopt},
        {"no_fmt", riff({data_chunk(values)}), std::nullopt},
        {"short_fmt_skipped", riff({short_fmt_chunk(), data_chunk(values)}), std::nullopt},
        {"empty_data", riff({fmt_chunk(1, 22050, 16), data_chunk({})}), std::nullopt},
        {"no_data", riff({fmt_chunk(1, 22050, 16)}), std::nullopt},
        {"not_riff", with_header("RIFX", "WAVE", fmt_then_data), std::nullopt},
        {"not_wave", with_header("RIFF", "AVI ", fmt_then_data), std::nullopt},
        {"empty_file", {}, std::nullopt},
    };
}

class WaveLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(WaveLayout, BothReadersAgreeOnTheSample) {
    const LayoutCase& c = GetParam();
    // Both readers are held to the same expectation. A mismatch here doesn't end the test, so the
    // file reader is still checked.
    expect_sample(Audio::read_wave_data(c.file), c.expected);
    expect_sample(Audio::read_wave_file(write_temp(std::string(c.name) + ".wav", c.file)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Audio, WaveLayout, testing::ValuesIn(layout_cases()),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(WaveReading, MissingFileIsEmpty) {
    // The call creates the folder if need be, so only the file itself is absent; no other test may
    // write that name.
    EXPECT_FALSE(Audio::read_wave_file(audio_temp_folder() / "absent.wav"));
}

// `channels` and `rate` are compared only when `accepted` is true; refused cases leave them at 0.
struct SoxCase {
    const char* name;
    const char* format;  // sox output options
    const char* effect;
    bool accepted;
    int channels;
    int rate;
};

class SoxWave : public testing::TestWithParam<SoxCase> {};

TEST_P(SoxWave, ReadersTakeWhatSoxWrites) {
    const SoxCase& c = GetParam();
    const std::filesystem::path path = audio_temp_folder() / (std::string("sox_") + c.name + ".wav");
    // With -n sox reads no input and the synth effect makes the sound, so the effect must come
    // after the output path.
    ASSERT_TRUE(sox(std::string("-n ") + c.format + " \"" + path.string() + "\" " + c.effect));
    const std::optional<Audio::Sample> from_file = Audio::read_wave_file(path);
    const std::optional<Audio::Sample> from_memory = Audio::read_wave_data(read_all(path));
    // Both checks come before the loop, which reads the samples without testing them again.
    ASSERT_EQ(from_file.has_value(), c.accepted);
    ASSERT_EQ(from_memory.has_value(), c.accepted);
    if (!c.accepted) return;
    // Decoding the finished file, rather than computing the sine, keeps sox's rounding and dither
    // out of the comparison.
    const std::vector<int16_t> decoded_by_sox = sox_values(path);
    ASSERT_FALSE(decoded_by_sox.empty());
    for (const std::optional<Audio::Sample>& sample : {from_file, from_memory}) {
        EXPECT_EQ(sample->channels, c.channels);
        EXPECT_EQ(sample->rate, c.rate);
        EXPECT_EQ(sample->samples, decoded_by_sox);
    }
}

// The accepted cases are 16-bit with one or two channels; each refused one departs in width,
// channel count or number format.
INSTANTIATE_TEST_SUITE_P(Audio, SoxWave, testing::Values(
    SoxCase{"mono_22050", "-r 22050 -c 1 -b 16", "synth 0.2 sine 441", true, 1, 22050},
    SoxCase{"stereo_44100", "-r 44100 -c 2 -b 16", "synth 0.2 sine 440 sine 660", true, 2, 44100},
    SoxCase{"with_comment", "-r 32000 -c 1 -b 16 --comment Solvane", "synth 0.1 square 300", true, 1, 32000},
    SoxCase{"eight_bit", "-r 22050 -c 1 -b 8", "synth 0.1 sine 441", false, 0, 0},
    SoxCase{"three_channels", "-r 44100 -c 3 -b 16", "synth 0.1 sine 441", false, 0, 0},
    SoxCase{"twenty_four_bit", "-r 44100 -c 2 -b 24", "synth 0.1 sine 441", false, 0, 0},
    SoxCase{"float", "-r 44100 -c 1 -e floating-point -b 32", "synth 0.1 sine 441", false, 0, 0}),
    [](const testing::TestParamInfo<SoxCase>& info) { return std::string(info.param.name); });

// sox writing to a pipe cannot know the length and declares an oversized data chunk.
TEST(WaveReading, StreamedSoxFileKeepsAllItsValues) {
    const std::filesystem::path path = audio_temp_folder() / "streamed.wav";
    const std::string command = "sox -V1 -n -r 44100 -c 2 -b 16 -t wav - synth 0.1 sine 440 | cat > \"" + path.string() + "\"";
    // The status is that of cat, the last command of the pipe; a failure of sox shows in the size
    // check below.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bytes file = read_all(path);
    // 44 bytes are the header up to the first value, so the reads at 36 to 43 stay inside the
    // file.
    ASSERT_GT(file.size(), 44u);
    ASSERT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    // Makes sure that the file really declares more than it holds; without that the test would
    // prove nothing about streamed files.
    ASSERT_GT(declared_data_size(file), file.size());
    const std::optional<Audio::Sample> sample = Audio::read_wave_file(path);
    ASSERT_TRUE(sample);
    // 0.1 s at 44100 is 4410 frames of two values each, 8820 in all.
    EXPECT_EQ(sample->samples.size(), size_t(4410 * 2));
    EXPECT_EQ(sample->samples, Audio::read_wave_data(file)->samples);
}

}  // namespace
