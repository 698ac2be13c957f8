// The extraction plan: checks that the disc holds the game, plans one task for every file of the
// library, and runs the tasks, on this thread or on several worker threads, handing each finished
// file to its caller. It never writes to disk.
#pragma once

#include <atomic>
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

// What a task works with: the disc image it reads (its worker's own) and the error it reports.
struct TaskContext {
    CdImage& image;
    std::string error;
    bool fail(const std::string& code) {
        error = code;
        return false;
    }
};

class Extractor {
public:
    // Makes a new reader of the disc image. Each worker thread reads through a reader and an image
    // of its own: libchdr's handle is not shared between threads.
    using SourceMaker = std::function<std::unique_ptr<ByteSource>()>;
    // Takes a finished file and answers "" or an error code that stops the extraction. Called on
    // the worker that made the file, by several workers at once.
    using FileTaker = std::function<std::string(OutputFile&& file)>;
    // Told how much of the work is done, 0 to 100, rising and ending at 100 when every task ran;
    // one call at a time, on any worker.
    using ProgressTaker = std::function<void(int percent)>;

    // A task makes the bytes of one library file, whose path the plan decides: no two tasks of a
    // plan share a path.
    struct Task {
        double weight = 0;  // the task's share of the progress
        std::string path;
        std::function<bool(TaskContext&, std::vector<uint8_t>& bytes)> run;
    };

    // Opens the disc image and plans the whole extraction. Where the disc gives one library path
    // twice (two entries of one name, two animations in one archive), the entry met last wins, as
    // it would if each overwrote the one before, and the others are left out of the plan. False
    // leaves the error set.
    bool open(SourceMaker make_source);
    // Runs every task on `workers` threads (1: on this thread alone; fewer when the system gives
    // no more) and returns "" or the error of the earliest task in the plan that failed: its code
    // ("damaged" for a task that failed without one, "no-memory" for one that ran out of memory)
    // or the taker's. After an error no further task starts. The files, and the error of a disc
    // that fails, are the same whatever the workers. Once `stop` is set no further task starts
    // either, and an unfinished run returns "cancelled".
    std::string run(int workers, const FileTaker& take, const ProgressTaker& progress,
                    const std::atomic<bool>* stop = nullptr);

    const std::string& error() const { return error_; }
    size_t task_count() const { return tasks_.size(); }

private:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

    bool fail(const std::string& code);
    bool prepare();
    void add_task(double weight, std::string path, std::function<bool(TaskContext&, std::vector<uint8_t>&)> run);
    void keep_last_task_of_each_path();
    void add_copy(const std::string& disc_path, const std::string& library_path, double weight);
    void add_image(Bytes archive, uint64_t offset, uint64_t size, const std::string& library_path);
    bool plan_resources();

    SourceMaker make_source_;
    CdImage image_;
    std::vector<Task> tasks_;
    double total_weight_ = 0;
    std::string error_;
    Bytes kav_dat_;
    std::vector<Bytes> archives_;
};

// The error code of what escaped a task or a whole extraction, asked inside the catch block:
// "no-memory" for an allocation the system refused, else "damaged" (the disc is the input that
// varies).
std::string code_of_escaped_exception();

// The name's ending compared with a lower-case suffix, without ASCII case.
bool has_suffix(std::string_view name, std::string_view suffix);
// The lower-cased name up to its last ".".
std::string stem_of(std::string_view name);

}  // namespace kav::extract
