// One extraction at a time on a worker thread, its progress and its end handed back to the main
// thread as posts in the order the extraction made them. The worker never touches the window: it
// queues a post and calls `wake`, which must be safe to call from any thread (the window passes a
// function that schedules a drain on its main loop); the main thread then takes the posts.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/library.h"

namespace kav::desktop {

// The extraction a job runs: extract_game or extract_sounds, or a stand-in in tests.
using ExtractionDriver = std::function<std::string(const std::filesystem::path& path, const Progress& progress)>;

// A progress value (finished false) or the job's end with its error code, empty on success.
struct JobPost {
    bool finished = false;
    int percent = 0;
    std::string code;

    bool operator==(const JobPost&) const = default;
};

class JobRunner {
public:
    explicit JobRunner(std::function<void()> wake);
    // Waits for a running job.
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Starts the driver on the path on the worker thread; false when a job still runs.
    bool start(ExtractionDriver driver, std::filesystem::path path);
    // True from start until the job's last post has been made.
    bool running() const;
    // The posts made since the last call, oldest first. Main thread.
    std::vector<JobPost> take_posts();

private:
    void post(JobPost post);

    std::function<void()> wake_;
    mutable std::mutex mutex_;
    std::deque<JobPost> posts_;
    bool running_ = false;
    std::thread worker_;
};

}  // namespace kav::desktop
