// A pad's kernel input events: the reader fed from a FIFO of input_event records (this machine can
// make no input device), the pairing of SDL's changes with them, and the debounce of a pad's
// switches.
#include <SDL2/SDL_joystick.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/monotonic_clock.h"
#include "desktop/pad_debounce.h"
#include "desktop/pad_event_reader.h"
#include "desktop/pad_stamps.h"
#include "tools/pads/event_stream.h"

namespace {

namespace fs = std::filesystem;
using kav::desktop::PadChange;
using kav::desktop::PadDebounce;
using kav::desktop::PadEdge;
using kav::desktop::PadEventReader;
using kav::desktop::PadInputKind;
using kav::desktop::PadShape;
using kav::desktop::PadStamps;
using kav::tools::EventStream;
using kav::desktop::monotonic_now_ns;

constexpr int64_t kMs = 1'000'000;

// ---- debounce ---------------------------------------------------------------------------------------

struct Switch {
    bool down;
    double at_ms;
};

struct Counted {
    bool down;
    double at_ms;
    bool operator==(const Counted&) const = default;
};

void PrintTo(const Counted& c, std::ostream* out) { *out << (c.down ? "down" : "up") << " at " << c.at_ms; }

struct DebounceCase {
    const char* name;
    double window_ms;
    std::vector<Switch> edges;
    double due_at_ms;                  // due() is asked at this time after the edges
    std::vector<Counted> by_the_edges;  // what the edges give as they come
    std::vector<Counted> when_due;      // what due() gives then
};

class Debounce : public testing::TestWithParam<DebounceCase> {};

TEST_P(Debounce, CountsTheFirstEdgeAtOnceAndTheStateTheSwitchSettlesInAtTheWindowsEnd) {
    const DebounceCase& c = GetParam();
    PadDebounce debounce(c.window_ms);
    std::vector<PadEdge> out;
    for (const Switch& s : c.edges) debounce.edge("P1 B3", s.down, s.at_ms, out);
    std::vector<Counted> given;
    for (const PadEdge& e : out) {
        EXPECT_EQ(e.input, "P1 B3");
        given.push_back({e.down, e.at_ms});
    }
    EXPECT_EQ(given, c.by_the_edges);
    out.clear();
    debounce.due(c.due_at_ms, out);
    given.clear();
    for (const PadEdge& e : out) given.push_back({e.down, e.at_ms});
    EXPECT_EQ(given, c.when_due);
    EXPECT_FALSE(debounce.holding());
}

INSTANTIATE_TEST_SUITE_P(PadSwitch, Debounce, testing::Values(
    DebounceCase{"CleanStep", 10, {{true, 100}, {false, 160}}, 300, {{true, 100}, {false, 160}}, {}},
    DebounceCase{"PressBouncesAndStaysDown", 10, {{true, 100}, {false, 101}, {true, 102.5}}, 300, {{true, 100}}, {}},
    DebounceCase{"TapWithinTheWindowEndsReleased", 10, {{true, 100}, {false, 102}}, 300, {{true, 100}}, {{false, 110}}},
    DebounceCase{"ReleaseBounces", 10, {{true, 100}, {false, 150}, {true, 151}, {false, 152}}, 300,
                 {{true, 100}, {false, 150}}, {}},
    DebounceCase{"AnEdgeAfterAHeldBackOneGivesItFirst", 10, {{true, 100}, {false, 103}, {true, 125}}, 300,
                 {{true, 100}, {false, 110}, {true, 125}}, {}},
    DebounceCase{"ZeroCountsEveryChange", 0, {{true, 100}, {false, 101}, {true, 102}}, 300,
                 {{true, 100}, {false, 101}, {true, 102}}, {}},
    // A press that kept the loop's time and a release with the kernel's, earlier: never lost.
    DebounceCase{"AReleaseTimedBeforeItsPressFollowsIt", 0, {{true, 100}, {false, 88}}, 300,
                 {{true, 100}, {false, 100}}, {}},
    DebounceCase{"AReleaseTimedBeforeItsPressIsHeldBackLikeABounce", 10, {{true, 100}, {false, 88}}, 300,
                 {{true, 100}}, {{false, 110}}}),
    [](const testing::TestParamInfo<DebounceCase>& info) { return std::string(info.param.name); });

TEST(Debounce, HoldsAnEdgeBackUntilItsWindowHasEnded) {
    PadDebounce debounce(10);
    std::vector<PadEdge> out;
    debounce.edge("P1 B1", true, 100, out);
    debounce.edge("P1 B1", false, 103, out);
    debounce.edge("P2 B1", true, 104, out);
    ASSERT_EQ(out.size(), 2u);
    out.clear();
    debounce.due(109.9, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(debounce.holding());
    debounce.due(110, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].input, "P1 B1");
    EXPECT_FALSE(out[0].down);
    EXPECT_DOUBLE_EQ(out[0].at_ms, 110);
}

// ---- the reader -------------------------------------------------------------------------------------

// A FIFO standing in for a pad's event device: the reader opens it, the test writes into it.
class EventFifo : public testing::Test {
protected:
    void SetUp() override {
        path_ = fs::temp_directory_path() / ("kav-pad-events-" + std::to_string(getpid()) + "-" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove(path_);
        ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    }
    void TearDown() override {
        reader_.reset();
        if (writer_ >= 0) ::close(writer_);
        fs::remove(path_);
    }

    // Opens the reader, then the FIFO's writing end.
    void open(const PadShape& shape = {12, 1, 2}) {
        std::string why;
        reader_ = PadEventReader::open(path_.string(), shape, why);
        ASSERT_NE(reader_, nullptr) << why;
        writer_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer_, 0);
    }

    // Waits up to a second for `count` changes.
    std::vector<PadChange> take(size_t count) {
        std::vector<PadChange> out;
        PadChange change;
        for (int waited = 0; out.size() < count && waited < 1000; ++waited) {
            while (out.size() < count && reader_->pop(change)) out.push_back(change);
            if (out.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return out;
    }

    // Waits until the reader has read everything written.
    void settle() {
        for (int waited = 0; reader_->busy() && waited < 1000; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    fs::path path_;
    std::unique_ptr<PadEventReader> reader_;
    int writer_ = -1;
};

TEST_F(EventFifo, ButtonsHatsAndAxesAreNumberedAsSdlNumbersThemAndCarryTheirKernelTimes) {
    ASSERT_NO_FATAL_FAILURE(open({12, 1, 2}));
    const int64_t t = 5'000 * kMs;
    EventStream stream;
    stream.button(2, true, t);
    stream.change(EV_ABS, ABS_HAT0Y, -1, t + 1 * kMs);    // up
    stream.change(EV_ABS, ABS_HAT0X, 1, t + 2 * kMs);     // up and right
    stream.change(EV_ABS, ABS_HAT0Y, 0, t + 3 * kMs);     // right
    stream.change(EV_ABS, ABS_Y, -30000, t + 4 * kMs);    // the second axis, pushed to its minus side
    stream.button(2, false, t + 5 * kMs + 250'000);
    stream.change(EV_KEY, BTN_JOYSTICK + 2, 2, t + 6 * kMs);  // a repeat is no change
    stream.change(EV_KEY, BTN_JOYSTICK + 40, 1, t + 7 * kMs);  // a button SDL does not have
    stream.button(11, true, t + 8 * kMs);
    ASSERT_TRUE(stream.write_to(writer_));
    const std::vector<PadChange> expected = {
        {PadInputKind::kButton, 2, 1, t},
        {PadInputKind::kHat, 0, SDL_HAT_UP, t + 1 * kMs},
        {PadInputKind::kHat, 0, SDL_HAT_RIGHTUP, t + 2 * kMs},
        {PadInputKind::kHat, 0, SDL_HAT_RIGHT, t + 3 * kMs},
        {PadInputKind::kAxis, 1, -1, t + 4 * kMs},
        {PadInputKind::kButton, 2, 0, t + 5 * kMs + 250'000},
        {PadInputKind::kButton, 11, 1, t + 8 * kMs},
    };
    EXPECT_EQ(take(expected.size() + 1), expected);
}

TEST_F(EventFifo, APacketCutByADropIsLostAndReadingGoesOnAfterTheNextReport) {
    ASSERT_NO_FATAL_FAILURE(open());
    const int64_t t = 7'000 * kMs;
    EventStream stream;
    stream.button(0, true, t);
    stream.add(EV_KEY, BTN_JOYSTICK + 1, 1, t + 1 * kMs);  // in a packet the drop cuts
    stream.add(EV_SYN, SYN_DROPPED, 0, t + 2 * kMs);
    stream.add(EV_KEY, BTN_JOYSTICK + 3, 1, t + 3 * kMs);  // after the drop, before the report
    stream.add(EV_SYN, SYN_REPORT, 0, t + 3 * kMs);
    stream.button(4, true, t + 4 * kMs);
    ASSERT_TRUE(stream.write_to(writer_));
    const std::vector<PadChange> expected = {{PadInputKind::kButton, 0, 1, t}, {PadInputKind::kButton, 4, 1, t + 4 * kMs}};
    EXPECT_EQ(take(3), expected);
    EXPECT_EQ(reader_->resyncs(), 1u);
}

TEST_F(EventFifo, AHundredChangesInOneReadAndRecordsSplitAcrossWritesAllArrive) {
    ASSERT_NO_FATAL_FAILURE(open());
    const int64_t t = 9'000 * kMs;
    EventStream stream;
    for (int i = 0; i < 100; ++i) stream.button(i % 12, i / 12 % 2 == 0, t + i * 100'000);
    ASSERT_TRUE(stream.write_to(writer_));
    std::vector<PadChange> got = take(100);
    ASSERT_EQ(got.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(got[static_cast<size_t>(i)].time_ns, t + i * 100'000) << i;

    // One packet written a few bytes at a time.
    const input_event records[2] = {kav::tools::input_record(EV_KEY, BTN_JOYSTICK + 5, 1, t + 50 * kMs),
                                    kav::tools::input_record(EV_SYN, SYN_REPORT, 0, t + 50 * kMs)};
    const char* bytes = reinterpret_cast<const char*>(records);
    for (size_t at = 0; at < sizeof records; at += 7) {
        ASSERT_GT(::write(writer_, bytes + at, std::min<size_t>(7, sizeof records - at)), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(take(1), (std::vector<PadChange>{{PadInputKind::kButton, 5, 1, t + 50 * kMs}}));
}

TEST_F(EventFifo, APadPulledOutEndsTheReaderAndWhatItSentBeforeStays) {
    ASSERT_NO_FATAL_FAILURE(open());
    EventStream stream;
    stream.button(1, true, 3'000 * kMs);
    ASSERT_TRUE(stream.write_to(writer_));
    ::close(writer_);
    writer_ = -1;
    for (int waited = 0; !reader_->ended() && waited < 1000; ++waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(reader_->ended());
    EXPECT_FALSE(reader_->busy());
    EXPECT_EQ(take(1).size(), 1u);
}

TEST_F(EventFifo, ADestroyedReaderStopsWhileItsStreamStaysOpenAndQuiet) {
    ASSERT_NO_FATAL_FAILURE(open());
    const auto start = std::chrono::steady_clock::now();
    reader_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(PadEventReaderOpen, SaysWhyAPathCannotBeRead) {
    std::string why;
    EXPECT_EQ(PadEventReader::open("/nonexistent/event9", {}, why), nullptr);
    EXPECT_EQ(why, "/nonexistent/event9 cannot be read (No such file or directory)");
    EXPECT_EQ(PadEventReader::open("/dev/null", {}, why), nullptr);  // a character device, not for input
    EXPECT_EQ(why, "/dev/null is not an event device");
    const fs::path file = fs::temp_directory_path() / ("kav-not-events-" + std::to_string(getpid()));
    { std::ofstream(file) << "x"; }
    EXPECT_EQ(PadEventReader::open(file.string(), {}, why), nullptr);
    EXPECT_EQ(why, file.string() + " is not an event device");
    fs::remove(file);
}

TEST(PadLayout, NumbersADevicesInputsAsSdlsDriverDoes) {
    std::vector<bool> keys(KEY_MAX + 1), abs(ABS_MAX + 1);
    for (int code : {KEY_UP, BTN_TRIGGER, BTN_SOUTH, BTN_THUMB2}) keys[static_cast<size_t>(code)] = true;
    for (int code : {ABS_X, ABS_HAT1X, ABS_HAT1Y, ABS_RX, ABS_HAT0Y}) abs[static_cast<size_t>(code)] = true;
    std::vector<int> centres(ABS_MAX + 1, 0);
    centres[ABS_X] = 128;
    const PadEventReader::Layout layout = PadEventReader::layout(keys, abs, centres);
    // Joystick buttons come first in code order, the keys below them after.
    EXPECT_EQ(layout.buttons[BTN_TRIGGER], 0);
    EXPECT_EQ(layout.buttons[BTN_THUMB2], 1);
    EXPECT_EQ(layout.buttons[BTN_SOUTH], 2);
    EXPECT_EQ(layout.buttons[KEY_UP], 3);
    EXPECT_EQ(layout.buttons[BTN_THUMB], -1);
    // Axes skip the hats' codes; hats are numbered in code order, an axis of either half enough.
    EXPECT_EQ(layout.axes[ABS_X], 0);
    EXPECT_EQ(layout.axes[ABS_RX], 1);
    EXPECT_EQ(layout.axes[ABS_HAT0Y], -1);
    EXPECT_EQ(layout.hats[ABS_HAT0X - ABS_HAT0X], 0);
    EXPECT_EQ(layout.hats[ABS_HAT0Y - ABS_HAT0X], 0);
    EXPECT_EQ(layout.hats[ABS_HAT1X - ABS_HAT0X], 1);
    EXPECT_EQ(layout.hats[ABS_HAT2X - ABS_HAT0X], -1);
    EXPECT_EQ(layout.centres[ABS_X], 128);
}

// ---- pairing ----------------------------------------------------------------------------------------

class Pairing : public EventFifo {
protected:
    void SetUp() override {
        EventFifo::SetUp();
        std::string why;
        auto reader = PadEventReader::open(path_.string(), {12, 1, 0}, why);
        ASSERT_NE(reader, nullptr) << why;
        stamps_ = PadStamps(std::move(reader));
        writer_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(writer_, 0);
    }
    // Now, to the microsecond that an input_event record carries.
    static int64_t recordable_now_ns() { return monotonic_now_ns() / 1000 * 1000; }
    std::optional<int64_t> button(int index, bool down) {
        return stamps_.kernel_time(PadInputKind::kButton, index, down ? 1 : 0, monotonic_now_ns());
    }
    PadStamps stamps_;
};

TEST_F(Pairing, EachChangeSdlReportsGetsItsOwnRecordsTimeInOrder) {
    const int64_t t = recordable_now_ns() - 40 * kMs;
    EventStream stream;
    // A burst inside one slow frame: 100 changes over 30 ms, steps on four panels.
    for (int i = 0; i < 100; ++i) stream.button(i % 4, i / 4 % 2 == 0, t + i * 300'000);
    ASSERT_TRUE(stream.write_to(writer_));
    ASSERT_TRUE(EventStream::wait_until_read(writer_));
    for (int i = 0; i < 100; ++i) {
        const std::optional<int64_t> time = button(i % 4, i / 4 % 2 == 0);
        ASSERT_TRUE(time) << i;
        EXPECT_EQ(*time, t + i * 300'000) << i;
    }
}

TEST_F(Pairing, AValueTheStreamNeverHadHasNoKernelTimeAndLeavesTheOthersInPlace) {
    const int64_t t = recordable_now_ns() - 20 * kMs;
    EventStream stream;
    stream.button(1, true, t).button(1, false, t + 5 * kMs);
    ASSERT_TRUE(stream.write_to(writer_));
    ASSERT_TRUE(EventStream::wait_until_read(writer_));
    EXPECT_EQ(button(7, true), std::nullopt);
    EXPECT_EQ(button(1, true), t);
    EXPECT_EQ(button(1, false), t + 5 * kMs);
}

TEST_F(Pairing, ADroppedPacketsChangeHasNoTimeAndTheChangesAroundItKeepTheirs) {
    const int64_t t = recordable_now_ns() - 30 * kMs;
    EventStream stream;
    // A bouncing button 0, then a packet the kernel dropped, whose press of button 2 SDL reports
    // from the device's state.
    stream.button(0, true, t).button(0, false, t + 1 * kMs).button(0, true, t + 2 * kMs);
    stream.add(EV_SYN, SYN_DROPPED, 0, t + 3 * kMs).add(EV_KEY, BTN_JOYSTICK + 2, 1, t + 3 * kMs).add(EV_SYN, SYN_REPORT, 0, t + 3 * kMs);
    stream.button(2, false, t + 6 * kMs);
    ASSERT_TRUE(stream.write_to(writer_));
    ASSERT_TRUE(EventStream::wait_until_read(writer_));
    EXPECT_EQ(button(0, true), t);
    EXPECT_EQ(button(0, false), t + 1 * kMs);
    EXPECT_EQ(button(0, true), t + 2 * kMs);
    EXPECT_EQ(button(2, true), std::nullopt);  // its record went with the dropped packet
    EXPECT_EQ(button(2, false), t + 6 * kMs);
}

TEST_F(Pairing, AChangeSdlReadFirstWaitsForTheReaderToCatchUp) {
    // Each record is asked for right after it is written, before the reader thread has likely
    // read it: the pairing waits while the stream holds records or the reader is reading them.
    const int64_t t = recordable_now_ns();
    for (int i = 0; i < 50; ++i) {
        EventStream stream;
        stream.button(3, i % 2 == 0, t + i * kMs);
        ASSERT_TRUE(stream.write_to(writer_));
        EXPECT_EQ(button(3, i % 2 == 0), t + i * kMs) << i;
    }
}

}  // namespace
