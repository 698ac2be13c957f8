/*
 * Builds a set of synthetic disc images with an external tool and keeps them in a temporary folder
 * that later test runs and other processes reuse. Asking for a disc, its source tree or its work
 * folder goes through disc_dir(), which prepares the folder on first use. The folder's name is a
 * hash of the tool, this source file and the recipes, so a change to them leads to a new folder. A
 * file lock lets one process build while others wait, and a marker written last tells a finished
 * build from a broken one. The remaining helpers read files and run shell commands, for the build
 * and for the tests.
 */
#include "disc_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "documents/byte_order.h"

namespace kav::extract::test {

namespace fs = std::filesystem;

// Each row becomes one --audio argument in the recipes that contain {audio}, in this order, so the
// second gives "--audio 20,index0=75".
const std::vector<DiscAudio> kDiscAudio = {
    {3, 0, 0},     // track 2: plain
    {20, 75, 0},   // track 3: a stored pregap of one second (VAUDIO)
    {1, 0, 150},   // track 4: one frame, after a pregap of two seconds that is not stored
    {6, 0, 0},     // track 5: plain
};

namespace {

// Every disc: its name and make-test-disc's arguments ({tree} is the data folder tree).
struct Recipe {
    const char* name;
    // Split into words by the shell, so anything with special characters must be quoted; build_all
    // quotes the tree's path when it fills in {tree}.
    const char* arguments;
};
const Recipe kRecipes[] = {
    {"mode1", "--data {tree} {audio}"},
    {"mode1_raw", "--data {tree} --mode MODE1_RAW {audio}"},
    {"mode2_raw", "--data {tree} --mode MODE2_RAW --audio 2"},
    {"mode2_raw_m1", "--data {tree} --mode MODE2_RAW --raw-sector-mode 1 --audio 2"},
    {"mode1_late", "--data {tree} --data-track 3 --audio 5 --audio 7"},
    {"raw_lba", "--data {tree} --mode MODE1_RAW --data-lba 1000 --data-track 2 --audio 9"},
    {"rock_ridge", "--data {tree} --rock-ridge --iso-level 2"},
    {"early_address", "--data {tree} --mode MODE1_RAW --raw-start 00:01:74"},
    {"audio_only", "--audio 10 --audio 5"},
    {"blank_data", "--blank-data 40 --audio 3"},
    {"hard_disk", "--hard-disk 1048576"},
};
// Part of the folder's name, with hashes of the builder and of this file.
constexpr const char* kFixtureVersion = "cd-discs-1";

// FNV-1a: xor the byte in, then multiply by the 64-bit FNV prime. Passing one call's result as the
// next call's `h` hashes the pieces as one run of bytes.
std::uint64_t fnv1a(std::uint64_t h, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h = (h ^ p[i]) * 0x100000001b3ull;
    }
    return h;
}

// Repeatable pseudo-random bytes from a 32-bit xorshift, the top byte of each state. A state of
// zero would never change; the added 1 keeps seed 0 from starting there.
std::vector<std::uint8_t> pattern(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, because the stream stays in its failed state through the
    // write.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void write_text(const fs::path& path, const std::string& text) {
    write_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The synthetic content of every data track.
void make_tree(const fs::path& tree) {
    write_text(tree / "KAV/DATAS/STAGE.CFG", "stage 1\nstage 2\n");
    write_file(tree / "KAV/DATAS/STEP/ONE.STF", pattern(1, 1));
    // This file and the next two lie around the 2048 data bytes of a sector: they need 1, 1 and 2
    // sectors.
    write_file(tree / "KAV/DATAS/STEP/EDGE1.STF", pattern(2047, 2));
    write_file(tree / "KAV/DATAS/STEP/EDGE2.STF", pattern(2048, 3));
    write_file(tree / "KAV/DATAS/STEP/EDGE3.STF", pattern(2049, 4));
    write_file(tree / "KAV/DATAS/STEP/BIG.STF", pattern(100000, 5));
    write_file(tree / "KAV/EMPTY.BIN", {});
    write_text(tree / "KAV/DATAS/lower.txt", "recorded upper case\n");
    // A folder whose records fill more than one sector, so the first sector ends in zeros.
    for (int i = 0; i < 70; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "KAV/MANY/FILE%04d.DAT", i);
        // Sizes run from 1 to 2554 bytes. An ISO 9660 directory record takes 33 bytes plus the
        // name, here at least 45, so 70 of them need over 3150 bytes, more than one sector of
        // 2048.
        write_file(tree / name, pattern(static_cast<std::size_t>(i * 37 + 1), 100u + i));
    }
    write_text(tree / "README.TXT", "Solvane 2nd test disc\n");
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
            // added and a new one opened: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // The search goes on after the inserted text, so a replacement that contains `from` cannot
    // loop forever. `from` must not be empty.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string audio_arguments() {
    std::string arguments;
    for (const DiscAudio& a : kDiscAudio) {
        arguments += " --audio " + std::to_string(a.frames);
        if (a.stored_pregap) {
            arguments += ",index0=" + std::to_string(a.stored_pregap);
        }
        if (a.unstored_pregap) {
            arguments += ",pregap=" + std::to_string(a.unstored_pregap);
        }
    }
    return arguments;
}

void build_all(const fs::path& dir) {
    const fs::path tree = dir / "tree";
    // An interrupted build may have left files behind, and stray ones would end up on the discs.
    fs::remove_all(tree);
    make_tree(tree);
    for (const Recipe& recipe : kRecipes) {
        std::string arguments = replace_all(recipe.arguments, "{tree}", shell_quote(tree.string()));
        arguments = replace_all(arguments, "{audio}", audio_arguments());
        const fs::path work = dir / (std::string(recipe.name) + ".work");
        fs::remove_all(work);
        const std::string command = shell_quote(disc_tool().string()) + " -o " +
                                    shell_quote((dir / (std::string(recipe.name) + ".chd")).string()) +
                                    " --work " + shell_quote(work.string()) + " " + arguments;
        std::string output;
        if (run_command(command, &output) != 0) {
            throw std::runtime_error("make-test-disc failed: " + command + "\n" + output);
        }
    }
}

fs::path prepare() {
    // The 64-bit FNV offset basis, the usual starting value.
    std::uint64_t h = 0xcbf29ce484222325ull;
    const std::vector<std::uint8_t> tool = read_bytes(disc_tool());
    h = fnv1a(h, tool.data(), tool.size());
    // This file holds the tree's content and the recipes.
    const std::vector<std::uint8_t> recipe = read_bytes(fs::path(KAV_SOURCE_DIR) / "tests/extract/disc_fixture.cpp");
    h = fnv1a(h, recipe.data(), recipe.size());
    h = fnv1a(h, kFixtureVersion, std::strlen(kFixtureVersion));
    for (const Recipe& recipe : kRecipes) {
        // The terminating zero is hashed as well, so moving a character from the name to the
        // arguments changes the hash.
        h = fnv1a(h, recipe.name, std::strlen(recipe.name) + 1);
        h = fnv1a(h, recipe.arguments, std::strlen(recipe.arguments) + 1);
    }
    const std::string audio = audio_arguments();
    h = fnv1a(h, audio.data(), audio.size());

    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    const fs::path dir = fs::temp_directory_path() / (std::string("kav-cd-test-") + hex);
    fs::create_directories(dir);

    const fs::path lock_path = dir / "lock";
    // Close-on-exec keeps the tool started during the build from inheriting the descriptor; an
    // inherited copy would hold the lock after this process closes its own.
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        throw std::runtime_error("cannot lock " + lock_path.string());
    }
    const fs::path done = dir / "complete";
    try {
        // Tested only under the lock, so a process that waited for another's build finds the
        // marker and skips its own.
        if (!fs::exists(done)) {
            build_all(dir);
            // Must stay after build_all: if that throws, no marker exists and the next run builds
            // again.
            write_text(done, "ok\n");
        }
    } catch (...) {
        ::close(lock);
        throw;
    }
    ::close(lock);
    return dir;
}

}  // namespace

FileSource::FileSource(const fs::path& path) {
    // A file that cannot be opened does not throw; fd_ is negative and read() then returns 0.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
}

FileSource::~FileSource() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// pread takes its own offset, so calls share no file position. It may deliver less than asked,
// hence the loop; end of file or an error ends it with a short count. Asking for 4096 bytes 100
// before the end returns 100.
std::size_t FileSource::read(std::uint64_t offset, void* destination, std::size_t length) {
    if (fd_ < 0) {
        return 0;
    }
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd_, static_cast<char*>(destination) + done, length - done,
                                  static_cast<off_t>(offset + done));
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

const fs::path& disc_dir() {
    // Runs prepare() once per process; if it throws, the next call tries again. Do not call this
    // while statics are being initialised, since kDiscAudio may not be filled yet.
    static const fs::path dir = prepare();
    return dir;
}

// The name must be one from kRecipes; it is not checked here, and another gives a path that no
// recipe builds.
fs::path disc(const std::string& name) {
    return disc_dir() / (name + ".chd");
}

fs::path disc_tree() {
    return disc_dir() / "tree";
}

fs::path disc_work(const std::string& name) {
    return disc_dir() / (name + ".work");
}

fs::path disc_tool() {
    return fs::path(KAV_SOURCE_DIR) / "tools" / "make-test-disc";
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Bounds are the caller's duty: at + count must not exceed the size. Bytes 00 00 4C 80 read with a
// count of 4 give 19584.
std::uint64_t be(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
    return kav::read_be(bytes.data() + at, count);
}

std::unique_ptr<ByteSource> file_source(const fs::path& path) {
    return std::make_unique<FileSource>(path);
}

// Appends the command's output and error text to `output`, which may be null. The pipe is drained
// either way, so the command cannot block on a full one before pclose waits for it.
int run_command(const std::string& command, std::string* output) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        if (output != nullptr) {
            output->append(buffer, n);
        }
    }
    const int status = ::pclose(pipe);
    // -1 also stands for a shell ended by a signal; a command the shell cannot find gives 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kav::extract::test
