// WAVE files for the mixer's tests: built chunk by chunk here, or made by sox.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "temp_data.h"

namespace kav::test {

using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits, low byte first as WAVE files store numbers; higher bits are dropped, so
// 0x12345 becomes 45 23.
inline void put16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void put32(Bytes& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// One chunk: identifier, declared size (the body's own unless given) and the body, padded to even.
inline Bytes wave_chunk(std::string_view id, const Bytes& body, int64_t declared = -1) {
    Bytes out(id.begin(), id.end());
    // The declared size leaves out the padding byte: a 3-byte body declares 3 but takes 8 + 3 + 1
    // = 12 bytes in the file.
    put32(out, uint32_t(declared < 0 ? int64_t(body.size()) : declared));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2) out.push_back(0);
    return out;
}

// A 16-byte PCM format. The byte rate and frame size are derived: stereo at 44100 with 16 bits
// gives 176400 and 4. A negative rate wraps, so -44100 is stored as 0xffff53bc.
inline Bytes fmt_chunk(int channels, int rate, int bits) {
    Bytes body;
    put16(body, 1);
    put16(body, uint32_t(channels));
    put32(body, uint32_t(rate));
    put32(body, uint32_t(rate * channels * bits / 8));
    put16(body, uint32_t(channels * bits / 8));
    put16(body, uint32_t(bits));
    return wave_chunk("fmt ", body);
}

inline Bytes data_chunk(const std::vector<int16_t>& values) {
    Bytes body;
    for (int16_t v : values) put16(body, uint16_t(v));
    return wave_chunk("data", body);
}

inline Bytes riff(const std::vector<Bytes>& chunks) {
    Bytes out{'R', 'I', 'F', 'F'};
    // Starts at 4 for the WAVE identifier; the first eight bytes of the file are not counted. Six
    // mono values give 4 + 24 + 20 = 48 in a file of 56 bytes.
    size_t size = 4;
    for (const Bytes& c : chunks) size += c.size();
    put32(out, uint32_t(size));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

inline Bytes wave_file(int channels, int rate, const std::vector<int16_t>& values) {
    return riff({fmt_chunk(channels, rate, 16), data_chunk(values)});
}

inline const std::filesystem::path& audio_temp_folder() {
    // Made on the first call and shared by the whole process, so files written under the same name
    // replace each other.
    static const std::filesystem::path folder = make_temp_folder("solvane-audio");
    return folder;
}

inline std::filesystem::path write_temp(const std::string& name, const Bytes& bytes) {
    std::filesystem::path path = audio_temp_folder() / name;
    // The unnamed stream closes at the end of this statement, so the file is complete before a
    // reader opens the returned path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

inline Bytes read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs sox with the arguments; true when it succeeded.
inline bool sox(const std::string& arguments) {
    const std::string command = "sox -V1 " + arguments;
    return std::system(command.c_str()) == 0;
}

// What sox itself decodes from a file: its values as signed 16-bit little-endian raw data.
inline std::vector<int16_t> sox_values(const std::filesystem::path& wave) {
    const std::filesystem::path raw = wave.string() + ".raw";
    // A failed run gives an empty list, which callers must tell apart from decoded sound.
    if (!sox("\"" + wave.string() + "\" -t raw -e signed-integer -b 16 -L \"" + raw.string() + "\"")) return {};
    const Bytes bytes = read_all(raw);
    std::vector<int16_t> values(bytes.size() / 2);
    // The low byte comes first: ff ff makes 65535, which becomes -1 as a signed value.
    for (size_t i = 0; i < values.size(); ++i) values[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return values;
}

}  // namespace kav::test
