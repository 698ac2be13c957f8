// One extraction at a time on a worker thread, its progress and its end handed back to the main
// thread as posts in the order the extraction made them. The worker never touches the window: it
// queues a post and calls `wake`, which must be safe to call from any thread (the window passes a
// function that schedules a drain on its main loop); the main thread then takes the posts.
#pragma once

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/library.h"

namespace kav::desktop {

// The extraction a job runs: extract_game or extract_sounds, or a stand-in in tests. It watches
// `stop` and, once it is set, ends at its next safe point.
using ExtractionDriver = std::function<std::string(const std::filesystem::path& path, const Progress& progress,
                                                   const std::atomic<bool>& stop)>;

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
    // Stops a running job and waits for it to end.
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Starts the driver on the path on the worker thread; false when a job still runs. A job whose
    // thread the system refuses, or whose driver lets an exception out, ends with the code of
    // code_of_escaped_exception.
    bool start(ExtractionDriver driver, std::filesystem::path path);
    // Asks a running job to stop at its next safe point; its end is still posted.
    void stop();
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
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace kav::desktop
