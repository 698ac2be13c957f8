// Test discs for the CD image reader: real CHD images built by tools/make-test-disc.
//
// The images are built once and shared by every test process (ctest runs each test case in a
// process of its own, and the sanitized suite uses the same images): they live in a folder of
// the system's temporary folder named after a hash of the builder script and of
// disc_fixture.cpp (the tree and the recipes), built under a file lock by the first process that needs them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "extract/byte_source.h"
#include "extract/memory_source.h"

namespace kav::extract::test {

// A ByteSource over a file.
class FileSource : public ByteSource {
public:
    explicit FileSource(const std::filesystem::path& path);
    ~FileSource() override;
    std::uint64_t size() const override { return size_; }
    std::size_t read(std::uint64_t offset, void* destination, std::size_t length) override;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// The audio tracks every full test disc carries after its data track (track numbers 2 to 5).
struct DiscAudio {
    int frames;           // the track's own length (INDEX 01 on)
    int stored_pregap;    // frames of silence before INDEX 01 (cue INDEX 00, VAUDIO)
    int unstored_pregap;  // cue PREGAP, not in the image
};
extern const std::vector<DiscAudio> kDiscAudio;

// The folder with every test disc and its inputs, built on first use.
const std::filesystem::path& disc_dir();

// A built disc image by name, for example "mode1" (see disc_fixture.cpp for the recipes).
std::filesystem::path disc(const std::string& name);

// The folder tree all data tracks are built from.
std::filesystem::path disc_tree();

// The builder's work folder of a disc (cue sheet, ISO, raw tracks as given to chdman).
std::filesystem::path disc_work(const std::string& name);

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);

// `count` bytes of `bytes` from `at` on as one big-endian number (a CHD header field, say).
std::uint64_t be(const std::vector<std::uint8_t>& bytes, std::size_t at, int count);
std::unique_ptr<ByteSource> file_source(const std::filesystem::path& path);

// Runs a shell command, returns its exit status; its output goes to output when given.
int run_command(const std::string& command, std::string* output = nullptr);

// The make-test-disc script in the source tree.
std::filesystem::path disc_tool();

}  // namespace kav::extract::test
