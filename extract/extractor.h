// The extraction plan: checks that the disc holds the game, plans one task for every file of the
// library, and hands the finished files out one at a time. It never writes to disk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extract/cd_image.h"

namespace kav::extract {

// One file of the library: a relative path ("/" between components) and its bytes.
struct OutputFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

class Extractor {
public:
    struct Task {
        double weight = 0;  // the task's share of the progress
        std::function<bool(Extractor&, OutputFile&)> run;
    };

    // Opens the disc image and plans the whole extraction. False leaves the error set.
    bool open(std::unique_ptr<ByteSource> source);
    bool prepare();
    void add_task(double weight, std::function<bool(Extractor&, OutputFile&)> run);
    // Produces the next file. False once every task ran (error empty) or after a failure.
    bool next(OutputFile& file);
    bool fail(const std::string& code);

    const std::string& error() const { return error_; }
    double done_weight() const { return done_weight_; }
    double total_weight() const { return total_weight_; }
    size_t task_count() const { return tasks_.size(); }
    CdImage& image() { return image_; }

private:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

    void add_copy(const std::string& disc_path, const std::string& library_path, double weight);
    void add_image(Bytes archive, uint64_t offset, uint64_t size, const std::string& library_path);
    bool plan_resources();

    CdImage image_;
    std::vector<Task> tasks_;
    size_t next_task_ = 0;
    double done_weight_ = 0;
    double total_weight_ = 0;
    std::string error_;
    Bytes kav_dat_;
    std::vector<Bytes> archives_;
};

// The name's ending compared with a lower-case suffix, without ASCII case.
bool has_suffix(std::string_view name, std::string_view suffix);
// The lower-cased name up to its last ".".
std::string stem_of(std::string_view name);

}  // namespace kav::extract
