/*
 * Runs JobRunner with short lambda drivers and checks the posts it hands back. A test starts a
 * job, the driver runs on a worker thread and reports percents through its progress callback, and
 * the text it returns becomes the code of the finished post. The wake function given to the runner
 * signals the test thread, which gathers posts with take_posts until that finished post arrives.
 * Data shared with a driver needs a lock, an atomic or the end of the job between the two threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/launcher/job_runner.h"
#include "desktop/launcher/launcher_model.h"

namespace {

using kav::desktop::JobKind;
using kav::desktop::JobPost;
using kav::desktop::JobRunner;
using kav::desktop::LauncherModel;
using kav::desktop::LibraryState;
using kav::desktop::Progress;
using Stop = std::atomic<bool>;

// Stands for the window's main loop: the worker's wake-ups are counted, and the test takes the
// posts on its own thread as the loop would.
class MainLoop {
public:
    // The returned function holds a pointer to this object and is called from the worker, so the
    // loop must outlive the runner. The tests declare the loop first, which makes it the last of
    // the two to be destroyed.
    std::function<void()> wake() {
        return [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            ++wakes_;
            woken_.notify_all();
        };
    }
    // Takes posts until the job's end arrives.
    std::vector<JobPost> drain(JobRunner& runner) {
        std::vector<JobPost> all;
        // The empty check comes first because back() on an empty vector is undefined. The call
        // returns only once a finished post is last, so a job must have been started before it.
        while (all.empty() || !all.back().finished) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // There is no predicate: a wake-up sent before this wait began is missed, and the
                // timeout then limits the delay to about 100 ms. A spurious wake-up costs only an
                // empty batch.
                woken_.wait_for(lock, std::chrono::milliseconds(100));
            }
            // The lock is already released here, so a worker blocked in the wake function can go
            // on while the posts are taken.
            for (JobPost& post : runner.take_posts()) all.push_back(std::move(post));
        }
        return all;
    }
    int wakes() {
        std::lock_guard<std::mutex> lock(mutex_);
        return wakes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable woken_;
    int wakes_ = 0;
};

TEST(JobRunner, PostsEveryProgressValueAndThenTheEndInTheOrderTheyWereMade) {
    MainLoop loop;
    JobRunner runner(loop.wake());
    std::filesystem::path seen;
    ASSERT_TRUE(runner.start(
        [&seen](const std::filesystem::path& path, const Progress& progress, const Stop&) {
            seen = path;
            // Steps of 4 from 0 to 100 give 26 percents, which with the end make 27 posts.
            for (int percent = 0; percent <= 100; percent += 4) progress(percent);
            return std::string("damaged");
        },
        "/discs/game.chd"));
    const std::vector<JobPost> posts = loop.drain(runner);
    std::vector<JobPost> expected;
    for (int percent = 0; percent <= 100; percent += 4) expected.push_back({false, percent, {}});
    // The end has percent 0, not the last percent, and carries the driver's return value as its
    // code.
    expected.push_back({true, 0, "damaged"});
    EXPECT_EQ(posts, expected);
    EXPECT_EQ(seen, "/discs/game.chd");
    // One wake-up per post, 27 here, even if a single take_posts call collected several of them.
    EXPECT_EQ(loop.wakes(), static_cast<int>(expected.size()));
    EXPECT_FALSE(runner.running());
}

TEST(JobRunner, RefusesASecondJobWhileOneRunsAndTakesTheNextAfterIt) {
    MainLoop loop;
    JobRunner runner(loop.wake());
    std::mutex gate;
    // Holding the gate before the start keeps the first driver blocked at its lock, so the job is
    // certain to be running during the two checks below.
    std::unique_lock<std::mutex> held(gate);
    ASSERT_TRUE(runner.start(
        [&gate](const std::filesystem::path&, const Progress&, const Stop&) {
            std::lock_guard<std::mutex> wait(gate);
            return std::string();
        },
        "first.chd"));
    EXPECT_TRUE(runner.running());
    EXPECT_FALSE(runner.start([](const std::filesystem::path&, const Progress&, const Stop&) { return std::string("x"); }, "second.chd"));
    held.unlock();
    // A single end with an empty code shows that the refused driver never ran, since its code
    // would have been "x".
    EXPECT_EQ(loop.drain(runner), (std::vector<JobPost>{{true, 0, ""}}));

    ASSERT_TRUE(runner.start([](const std::filesystem::path&, const Progress& p, const Stop&) { p(100); return std::string("not-cd"); },
                             "third.chd"));
    EXPECT_EQ(loop.drain(runner), (std::vector<JobPost>{{false, 100, {}}, {true, 0, "not-cd"}}));
}

TEST(JobRunner, TheModelShowsEveryPercentThenTheLibrary) {
    MainLoop loop;
    JobRunner runner(loop.wake());
    LauncherModel model{kav::desktop::Settings{}};
    // The model begins without a library, so the "Ready: game.chd" at the end can only come from
    // the state passed to finish_job.
    model.show_library({});
    ASSERT_TRUE(model.start_job(JobKind::kDisc));
    ASSERT_TRUE(runner.start(
        [](const std::filesystem::path&, const Progress& progress, const Stop&) {
            for (int percent : {0, 37, 100}) progress(percent);
            return std::string();
        },
        "game.chd"));
    std::vector<std::string> statuses;
    // The status is recorded after each post, not after the batch, so percents that arrive
    // together are still seen one by one.
    for (const JobPost& post : loop.drain(runner)) {
        if (post.finished) {
            model.finish_job(post.code, LibraryState{true, false, "game.chd"});
        } else {
            model.show_percent(post.percent);
        }
        statuses.push_back(model.status_text());
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"Extracting… 0%", "Extracting… 37%", "Extracting… 100%",
                                                  "Ready: game.chd"}));
    EXPECT_FALSE(model.busy());
}

// A driver that works until it is told to stop, as the extraction drivers do between tasks, and
// gives up after a minute so that a runner that never stops fails the test instead of hanging it.
std::string work_until_stopped(const Progress& progress, const Stop& stop) {
    progress(0);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!stop && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The flag is read again after the loop, so a stop that arrives right at the time limit still
    // counts as "cancelled".
    return stop ? "cancelled" : "never stopped";
}

TEST(JobRunner, AStoppedJobEndsAtItsDriversSafePointAndPostsItsEnd) {
    MainLoop loop;
    JobRunner runner(loop.wake());
    ASSERT_TRUE(runner.start([](const std::filesystem::path&, const Progress& p, const Stop& stop) { return work_until_stopped(p, stop); },
                             "game.chd"));
    // The job runs, and goes on running, until it is stopped.
    while (runner.take_posts().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The batch just taken held the 0 percent post and was thrown away. The driver posts nothing
    // more until it is stopped, so the drain below sees the end alone.
    EXPECT_TRUE(runner.running());
    runner.stop();
    EXPECT_EQ(loop.drain(runner), (std::vector<JobPost>{{true, 0, "cancelled"}}));
    // The next job starts unstopped.
    ASSERT_TRUE(runner.start([](const std::filesystem::path&, const Progress&, const Stop& stop) { return std::string(stop ? "stopped" : ""); },
                             "game.chd"));
    EXPECT_EQ(loop.drain(runner), (std::vector<JobPost>{{true, 0, ""}}));
}

TEST(JobRunner, DestroyingTheRunnerStopsItsJobAndWaitsForTheDriverToReturn) {
    MainLoop loop;
    std::atomic<bool> started{false};
    // A plain string written by the worker: reading it after the block is sound only because the
    // runner's destructor waits for the driver. It is declared outside the block so that it
    // outlives the runner.
    std::string outcome;
    {
        JobRunner runner(loop.wake());
        ASSERT_TRUE(runner.start(
            [&](const std::filesystem::path&, const Progress& p, const Stop& stop) {
                started = true;
                outcome = work_until_stopped(p, stop);
                return outcome;
            },
            "game.chd"));
        while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(outcome, "cancelled");
}

TEST(JobRunner, WhatADriverThrowsEndsItsJobWithACode) {
    struct Case {
        std::function<void()> fault;
        std::string code;
    };
    // Running out of memory has a code of its own, while the runtime_error ends as "damaged" and
    // its message "x" is dropped.
    const Case cases[] = {{[] { throw std::bad_alloc(); }, "no-memory"}, {[] { throw std::runtime_error("x"); }, "damaged"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        MainLoop loop;
        JobRunner runner(loop.wake());
        ASSERT_TRUE(runner.start(
            [&c](const std::filesystem::path&, const Progress& p, const Stop&) {
                // Posted before the fault, so the test also shows that progress made earlier is
                // still delivered, ahead of the end.
                p(5);
                c.fault();
                return std::string();
            },
            "game.chd"));
        EXPECT_EQ(loop.drain(runner), (std::vector<JobPost>{{false, 5, {}}, {true, 0, c.code}}));
        EXPECT_FALSE(runner.running());
    }
}

}  // namespace
