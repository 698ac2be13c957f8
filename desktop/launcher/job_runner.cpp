/*
 * Runs a driver on a worker thread and queues its progress and end for the main thread. mutex_
 * guards posts_ and running_, while stop_ is atomic because the driver reads it without the lock.
 */
#include "desktop/launcher/job_runner.h"

#include <utility>

#include "extract/extractor.h"

namespace kav::desktop {

JobRunner::JobRunner(std::function<void()> wake) : wake_(std::move(wake)) {}

JobRunner::~JobRunner() {
    stop();
    if (worker_.joinable()) worker_.join();
}

bool JobRunner::start(ExtractionDriver driver, std::filesystem::path path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (running_) return false;
        running_ = true;
    }
    // The previous job's thread has made its last post; it ends at once.
    if (worker_.joinable()) worker_.join();
    // Cleared after the join, so an earlier stop cannot end the new job.
    stop_ = false;
    try {
        worker_ = std::thread([this, driver = std::move(driver), path = std::move(path)] {
            std::string code;
            try {
                code = driver(path, [this](int percent) { post({false, percent, {}}); }, stop_);
            } catch (...) {
                code = kav::extract::code_of_escaped_exception();
            }
            post({true, 0, code});
        });
    } catch (...) {
        // A thread that fails to start still posts an end, which sets running_ back to false.
        post({true, 0, kav::extract::code_of_escaped_exception()});
    }
    return true;
}

void JobRunner::stop() { stop_ = true; }

bool JobRunner::running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_;
}

std::vector<JobPost> JobRunner::take_posts() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<JobPost> taken(posts_.begin(), posts_.end());
    posts_.clear();
    return taken;
}

void JobRunner::post(JobPost post) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared under the same lock that queues the end, so whoever sees running() false can
        // already take that post.
        if (post.finished) running_ = false;
        posts_.push_back(std::move(post));
    }
    // Called after the lock is released, so that wake_ may itself call take_posts without a
    // deadlock.
    if (wake_) wake_();
}

}  // namespace kav::desktop
