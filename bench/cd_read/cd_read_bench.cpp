// Whole-disc read of the CD image reader against `chdman extractcd` of the same image.
//
//   bench_cd_read [--disc PATH] [--repeat N] [--smoke]
//
// Without --disc it builds (once, cached in the temporary folder) a 40-minute test disc with
// tools/make-test-disc: a data track of about 10 minutes (600 files of 2 KB to 1 MB in 12
// folders, half of them incompressible, half structured) and 10 audio tracks of 3 minutes.
// Each round times, on the same image:
//   ours     CdImage: open, list every folder, read_file every file, read_audio_wav every track;
//   chdman   `chdman extractcd` of the whole image into /dev/shm (memory, like ours);
//   floor    libchdr's chd_read of every hunk once, in order: the decompression alone.
// It prints the best of N rounds (default 3) of each, wall and CPU time, and the ratio
// ours / chdman, whose target is at most 1.2. --smoke runs one round on a 1-minute disc.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libchdr/chd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "extract/cd_image.h"

namespace fs = std::filesystem;
using kav::extract::ByteSource;
using kav::extract::CdImage;
using kav::extract::CdTrack;
using kav::extract::IsoEntry;

namespace {

// Times three ways of reading one CHD image and keeps the fastest round of each. main picks or
// builds the disc, then runs time_ours, time_chdman and time_floor once per round and hands each
// result to keep_best. FileSource feeds the image's bytes to CdImage, which takes ownership of it,
// so its byte counter is static and can still be read after the image is gone. A file that won't
// open has size 0 and gives 0 bytes on each read. Walk collects what our reader returned, and its
// ok flag decides the exit code.
class FileSource : public ByteSource {
public:
    explicit FileSource(const fs::path& path) : file_(std::fopen(path.c_str(), "rb")) {
        if (file_ != nullptr && std::fseek(file_, 0, SEEK_END) == 0) {
            size_ = static_cast<std::uint64_t>(std::ftell(file_));
        }
    }
    ~FileSource() override {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    std::uint64_t size() const override { return size_; }
    std::size_t read(std::uint64_t offset, void* destination, std::size_t length) override {
        // The position is set before each read, so calls may come in any order. A failed seek
        // returns 0, and a read past the end returns the short count from fread.
        if (file_ == nullptr || fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
            return 0;
        }
        const std::size_t n = std::fread(destination, 1, length, file_);
        bytes_read += n;
        return n;
    }
    // Every byte libchdr asked for: above the image's size when hunks are decompressed again.
    static inline std::uint64_t bytes_read = 0;

private:
    std::FILE* file_;
    std::uint64_t size_ = 0;
};

struct Times {
    double wall = 0;
    double cpu = 0;
};

// User plus system time. RUSAGE_SELF covers all threads of this process; RUSAGE_CHILDREN covers
// child processes that have ended and been waited for, which std::system does before it returns.
double cpu_seconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The steady clock can't jump when the system time is set, so differences between two calls are
// real durations.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string quote(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        // A single quote can't be escaped inside single quotes, so the string is closed, an
        // escaped quote added and the string reopened: it's becomes 'it'\''s'.
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    // A command ended by a signal, or one that could not be started, gives -1, so callers need to
    // compare with 0 alone.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The data track's content: files of 2 KB to 1 MB (log-uniform), alternately random bytes
// and structured records (a counter, a few fields, runs), about total_bytes in all.
void make_tree(const fs::path& tree, std::uint64_t total_bytes, int folders) {
    // A fixed, nonzero seed gives the same tree on each build. Zero would stay zero through the
    // shifts and xors below.
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    std::uint64_t written = 0;
    for (int i = 0; written < total_bytes; ++i) {
        const double u = static_cast<double>(next() % 1000000) / 1000000.0;
        // Equal steps of u multiply the size by equal factors: u = 0 gives 2048 bytes, u = 0.5
        // gives 46340, and u near 1 gives just under 1048576. The last file may carry the total
        // past total_bytes by less than 1 MB.
        const auto size = static_cast<std::size_t>(2048.0 * std::pow(512.0, u));
        std::vector<std::uint8_t> bytes(size);
        if (i % 2 == 0) {
            for (auto& b : bytes) {
                b = static_cast<std::uint8_t>(next() >> 56);
            }
        } else {
            // Each 16-byte record holds a 32-bit counter, a value of 0 to 7, the counter modulo
            // 251 and a value of 0 to 15. The other bytes, and a tail shorter than 16, stay zero,
            // which leaves long runs to compress.
            for (std::size_t at = 0; at + 16 <= size; at += 16) {
                const std::uint32_t n = static_cast<std::uint32_t>(at / 16);
                std::memcpy(&bytes[at], &n, 4);
                const std::uint64_t r = next();
                bytes[at + 4] = static_cast<std::uint8_t>(r & 7);
                bytes[at + 5] = static_cast<std::uint8_t>(n % 251);
                bytes[at + 8] = static_cast<std::uint8_t>(r >> 60);
            }
        }
        char name[64];
        // Files go round the folders: with 12 folders, file 13 lands in DIR01. As 12 is even, each
        // folder then holds one kind of content; with the smoke disc's 3 folders the kinds mix.
        std::snprintf(name, sizeof name, "KAV/DIR%02d/F%06d.BIN", i % folders, i);
        write_file(tree / name, bytes);
        written += size;
    }
}

fs::path build_disc(bool smoke) {
    const fs::path tool = fs::path(KAV_SOURCE_DIR) / "tools" / "make-test-disc";
    std::ifstream in(tool, std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(in)), {});
    // The cache folder's name depends on the tool's text and this suffix, so an edited tool builds
    // a new disc. Changes to make_tree or to the command below don't alter the hash; they need a
    // new suffix, or an old disc is reused.
    const std::size_t hash = std::hash<std::string>{}(script + (smoke ? "smoke-1" : "full-1"));
    char name[64];
    std::snprintf(name, sizeof name, "kav-cd-bench-%016zx", hash);
    const fs::path dir = fs::temp_directory_path() / name;
    const fs::path disc = dir / "disc.chd";
    // The marker is written last, so a build that was interrupted lacks it and is cleared and
    // started again.
    if (fs::exists(dir / "complete")) {
        return disc;
    }
    std::fprintf(stderr, "Building the %s test disc in %s ...\n", smoke ? "1-minute" : "40-minute", dir.c_str());
    fs::remove_all(dir);
    const fs::path tree = dir / "tree";
    // 10 minutes of data (45000 sectors), 10 tracks of 3 minutes; the smoke: 15 s and 3 × 15 s.
    make_tree(tree, smoke ? 15 * 75 * 2048 : std::uint64_t{43000} * 2048, smoke ? 3 : 12);
    std::string command = quote(tool.string()) + " -o " + quote(disc.string()) + " --data " + quote(tree.string());
    for (int i = 0; i < (smoke ? 3 : 10); ++i) {
        command += smoke ? " --audio 00:15:00" : " --audio 03:00:00";
    }
    if (shell(command) != 0) {
        std::fprintf(stderr, "make-test-disc failed\n");
        std::exit(1);
    }
    fs::remove_all(tree);
    std::ofstream(dir / "complete") << "ok\n";
    return disc;
}

struct Walk {
    std::uint64_t files = 0;
    std::uint64_t file_bytes = 0;
    std::uint64_t tracks = 0;
    std::uint64_t wav_bytes = 0;
    bool ok = true;
};

// Walks depth first. The empty folder name stands for the root, and paths are joined without a
// leading slash, as in KAV/DIR00/F000000.BIN. A failed read still counts as a file, with 0 bytes,
// and clears walk.ok for the rest of the run.
void read_folder(CdImage& image, const std::string& folder, Walk& walk) {
    for (const IsoEntry& entry : image.list(folder)) {
        const std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
        if (entry.directory) {
            read_folder(image, path, walk);
        } else {
            std::optional<std::vector<std::uint8_t>> bytes = image.read_file(path);
            walk.ok = walk.ok && bytes.has_value();
            walk.files += 1;
            walk.file_bytes += bytes ? bytes->size() : 0;
        }
    }
}

// Opening the image is part of the time. data_part is a split taken after the last file and before
// the first audio track, so it includes the opening, and the audio share is the total minus this
// split.
Times time_ours(const fs::path& disc, Walk& walk, Times& data_part) {
    const double cpu0 = cpu_seconds(RUSAGE_SELF);
    const double t0 = now();
    CdImage image;
    std::string error;
    if (!image.open(std::make_unique<FileSource>(disc), error)) {
        std::fprintf(stderr, "open failed: %s\n", error.c_str());
        std::exit(1);
    }
    // Both counts start afresh here, so the printed figures are those of the last round and not a
    // sum. The byte count starts after the opening and covers the file and track reads.
    walk = Walk{};
    FileSource::bytes_read = 0;
    read_folder(image, "", walk);
    data_part = {now() - t0, cpu_seconds(RUSAGE_SELF) - cpu0};
    for (const CdTrack& track : image.tracks()) {
        if (track.audio) {
            std::optional<std::vector<std::uint8_t>> wav = image.read_audio_wav(track);
            walk.ok = walk.ok && wav.has_value();
            walk.tracks += 1;
            walk.wav_bytes += wav ? wav->size() : 0;
        }
    }
    return {now() - t0, cpu_seconds(RUSAGE_SELF) - cpu0};
}

Times time_chdman(const fs::path& disc, const fs::path& out) {
    const double cpu0 = cpu_seconds(RUSAGE_CHILDREN);
    const double t0 = now();
    const std::string command = "chdman extractcd -f -i " + quote(disc.string()) + " -o " +
                                quote((out / "x.cue").string()) + " -ob " + quote((out / "x.bin").string()) +
                                " >/dev/null 2>&1";
    if (shell(command) != 0) {
        std::fprintf(stderr, "chdman extractcd failed\n");
        std::exit(1);
    }
    // The times are taken before the output is deleted, so the clean-up is not charged to chdman.
    // Deleting it also frees the memory that /dev/shm holds it in.
    Times t{now() - t0, cpu_seconds(RUSAGE_CHILDREN) - cpu0};
    fs::remove(out / "x.bin");
    fs::remove(out / "x.cue");
    return t;
}

Times time_floor(const fs::path& disc) {
    const double cpu0 = cpu_seconds(RUSAGE_SELF);
    const double t0 = now();
    chd_file* chd = nullptr;
    if (chd_open(disc.c_str(), CHD_OPEN_READ, nullptr, &chd) != CHDERR_NONE) {
        std::exit(1);
    }
    // The header belongs to chd and is valid until chd_close. One buffer of hunkbytes serves all
    // hunks, since the data is thrown away.
    const chd_header* header = chd_get_header(chd);
    std::vector<std::uint8_t> hunk(header->hunkbytes);
    for (std::uint32_t i = 0; i < header->totalhunks; ++i) {
        chd_read(chd, i, hunk.data());
    }
    chd_close(chd);
    return {now() - t0, cpu_seconds(RUSAGE_SELF) - cpu0};
}

// A wall time of 0 means that no round is stored yet. The CPU time comes along from the round with
// the best wall time, so it need not be the lowest CPU time seen.
void keep_best(Times& best, const Times& t) {
    if (best.wall == 0 || t.wall < best.wall) {
        best = t;
    }
}

}  // namespace

int main(int argc, char** argv) {
    fs::path disc;
    int repeat = 3;
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--disc" && i + 1 < argc) {
            disc = argv[++i];
        } else if (arg == "--repeat" && i + 1 < argc) {
            // Text that is not a number reads as 0 and is raised to 1, so at least one round runs.
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--smoke") {
            smoke = true;
            // Options apply in order: --repeat 5 after --smoke gives five rounds, before it one.
            // With --disc, --smoke changes just the number of rounds.
            repeat = 1;
        } else {
            std::fprintf(stderr, "usage: bench_cd_read [--disc PATH] [--repeat N] [--smoke]\n");
            return 2;
        }
    }
    if (disc.empty()) {
        disc = build_disc(smoke);
    }
    const fs::path out = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // The process id keeps the output of two benches running at once apart.
    const fs::path scratch = out / ("kav-cd-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch);

    Times ours, data_part, chdman, floor;
    Walk walk;
    for (int round = 0; round < repeat; ++round) {
        // Alternate the order so that neither always finds the image in a warmer cache.
        Times a, b, d, f;
        if (round % 2 == 0) {
            a = time_ours(disc, walk, d);
            b = time_chdman(disc, scratch);
        } else {
            b = time_chdman(disc, scratch);
            a = time_ours(disc, walk, d);
        }
        f = time_floor(disc);
        // This must come before keep_best(ours, a), which overwrites the time compared here. It
        // keeps the split from the same round as the best total, so the audio figures printed as a
        // difference make sense.
        if (ours.wall == 0 || a.wall < ours.wall) {
            data_part = d;
        }
        keep_best(ours, a);
        keep_best(chdman, b);
        keep_best(floor, f);
    }
    fs::remove_all(scratch);

    const double disc_mb = static_cast<double>(fs::file_size(disc)) / 1e6;
    std::printf("disc: %s (%.1f MB)\n", disc.c_str(), disc_mb);
    std::printf("read: %llu files, %.1f MB; %llu audio tracks, %.1f MB of WAV%s\n",
                static_cast<unsigned long long>(walk.files), static_cast<double>(walk.file_bytes) / 1e6,
                static_cast<unsigned long long>(walk.tracks), static_cast<double>(walk.wav_bytes) / 1e6,
                walk.ok ? "" : " (SOME READS FAILED)");
    std::printf("ours read %.1f MB from the %.1f MB image (hunks decompressed again: the rest)\n",
                static_cast<double>(FileSource::bytes_read) / 1e6, disc_mb);
    std::printf("best of %d      wall s    cpu s\n", repeat);
    std::printf("ours          %7.3f  %7.3f   (data track %.3f / %.3f, audio %.3f / %.3f)\n", ours.wall,
                ours.cpu, data_part.wall, data_part.cpu, ours.wall - data_part.wall, ours.cpu - data_part.cpu);
    std::printf("chdman        %7.3f  %7.3f\n", chdman.wall, chdman.cpu);
    std::printf("hunks once    %7.3f  %7.3f   (libchdr chd_read of every hunk)\n", floor.wall, floor.cpu);
    // Wall time alone decides the target: 11.5 s against 10 s is 1.15 and met, 13 s is 1.30 and
    // not met.
    const double ratio = ours.wall / chdman.wall;
    std::printf("ratio ours/chdman: %.2f (wall), %.2f (cpu); target <= 1.20: %s\n", ratio,
                ours.cpu / chdman.cpu, ratio <= 1.2 ? "met" : "NOT met");
    // A missed target does not fail the program; a file or track that could not be read does.
    return walk.ok ? 0 : 1;
}
