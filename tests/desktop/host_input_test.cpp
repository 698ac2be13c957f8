// The game window's input without a window: SDL events as SDL delivers them, handled by the host
// with a play running in the engine.
#include "desktop/host_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../support/play_harness.h"

namespace {

using kav::desktop::FlowPhase;
using kav::desktop::HostInput;
using kav::desktop::InputRequest;

// Starts from a zeroed event, so its timestamp is 0 until send() stamps it. SDL marks a held key's
// auto-repeat as another SDL_KEYDOWN with `repeat` set, which is what `repeat` imitates here.
SDL_Event key_event(SDL_Scancode scancode, bool down, bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = scancode;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

// SDL keeps the window event's kind in a Uint8 field, hence the cast from the enum.
SDL_Event window_event(SDL_WindowEventID what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<Uint8>(what);
    return event;
}

// The three fields of an engine input event that the tests check, with the equality that lets
// EXPECT_EQ compare whole lists, order included.
struct Queued {
    int64_t step;
    int32_t lane;
    bool pressed;
    bool operator==(const Queued&) const = default;
};

// A play runs, its clock started at host time 1000.
class HostEvents : public testing::Test {
protected:
    // The order matters: the chart is staged in the engine just created, and the play begins on
    // that chart. Without a begun play, queued() would have no game to read.
    void SetUp() override {
        kav::create_engine();
        ASSERT_TRUE(kav::test::stage(kav::test::chart_document(150, 4, 0, kav::test::simple_rows(20))));
        ASSERT_EQ(kav_begin(0, 3, 0, 0, 1, 3, 0, 42, 1000.0, 0.0, 0, 0), 1);
    }

    // Sends an event SDL stamped at `arrived_ms`, handled at `now_ms`.
    InputRequest send(SDL_Event event, FlowPhase phase = FlowPhase::kPlay, double arrived_ms = 1500.0,
                      double now_ms = 1510.0, bool selection_ready = true) {
        // SDL stamps are whole milliseconds, so a fraction in `arrived_ms` is cut off. The event
        // is a copy, so the caller's stays unstamped. With the defaults it arrives at 1500 and is
        // handled 10 ms later.
        event.common.timestamp = static_cast<Uint32>(arrived_ms);
        return input.handle(event, phase, selection_ready, now_ms);
    }

    // Reads the play's pending events without removing them, so a later call in the same test
    // still sees the earlier ones.
    std::vector<Queued> queued() const {
        std::vector<Queued> out;
        for (const kav::InputEvent& e : kav::engine->game->events) out.push_back({e.step, e.lane, e.pressed});
        return out;
    }

    // The step under way at host time `ms`, at 240 steps a second from the play's start at 1000.
    // For example, 1510.0 is 510 ms in: 510 * 240 / 1000 = 122.4, so step 122.
    static int64_t step_at(double ms) { return static_cast<int64_t>(std::floor((ms - 1000.0) * 240 / 1000)); }

    HostInput input;  // the default key map: player 1 on Z Q S E C, player 2 on M U K O Period
};

TEST_F(HostEvents, PanelKeysBecomePressesAndReleasesStampedWithTheirArrivalNotTheirHandling) {
    // Handled 16 ms after they arrived, as after a frame that waited for the display.
    EXPECT_EQ(send(key_event(SDL_SCANCODE_Z, true), FlowPhase::kPlay, 1500.0, 1516.0), InputRequest::kNothing);
    EXPECT_EQ(send(key_event(SDL_SCANCODE_K, true), FlowPhase::kPlay, 1512.0, 1516.0), InputRequest::kNothing);
    send(key_event(SDL_SCANCODE_Z, true, true), FlowPhase::kPlay, 1520.0);  // a key repeat: nothing
    send(key_event(SDL_SCANCODE_Z, false), FlowPhase::kPlay, 1540.0, 1541.0);
    // Each stamp counts as the middle of its millisecond: Z at 1500.5 is 120.12, step 120, where
    // its handling time of 1516 would have given step 123. K lands on step 123 and the release of
    // Z on step 129.
    EXPECT_EQ(queued(), (std::vector<Queued>{{step_at(1500.5), 0, true},
                                             {step_at(1512.5), 7, true},
                                             {step_at(1540.5), 0, false}}));
    // Z was released, so only K's lane is still down.
    EXPECT_EQ(input.held(), (std::set<int>{7}));
}

TEST_F(HostEvents, ACoinKeyInsertsOneCoinPerPressNotPerRepeat) {
    kav_coin_configure(5, 0);
    send(key_event(SDL_SCANCODE_5, true));
    send(key_event(SDL_SCANCODE_5, true, true));
    send(key_event(SDL_SCANCODE_5, true, true));
    send(key_event(SDL_SCANCODE_5, false));
    send(key_event(SDL_SCANCODE_6, true));  // the second coin slot
    // One coin from each slot's key: the two repeats and the release add none, and coins do not
    // enter the play's event list.
    EXPECT_EQ(kav::engine->coins.coin_count, 2);
    EXPECT_TRUE(queued().empty());
}

// A window without the focus no longer gets key releases, so a lane held at that moment would stay
// down unless the host released it itself.
TEST_F(HostEvents, LosingTheFocusReleasesEveryHeldLaneAtOnce) {
    send(key_event(SDL_SCANCODE_Q, true), FlowPhase::kPlay, 1500.0);
    send(key_event(SDL_SCANCODE_O, true), FlowPhase::kPlay, 1500.0);
    EXPECT_EQ(send(window_event(SDL_WINDOWEVENT_FOCUS_LOST), FlowPhase::kPlay, 1505.0, 1510.0), InputRequest::kNothing);
    EXPECT_TRUE(input.held().empty());
    const std::vector<Queued> events = queued();
    // Two presses and two releases. The assertion stops the test before the indexing below could
    // run past the end.
    ASSERT_EQ(events.size(), 4u);
    // These releases take the handling time, not the event's stamp: 1510.0 is step 122, while an
    // arrival at 1505.5 would be step 121. They come in ascending lane order.
    EXPECT_EQ(events[2], (Queued{step_at(1510.0), 1, false}));
    EXPECT_EQ(events[3], (Queued{step_at(1510.0), 8, false}));
    EXPECT_EQ(send(window_event(SDL_WINDOWEVENT_FOCUS_GAINED)), InputRequest::kPacingChanged);
}

// Only the press of Escape counts, and the service menu and the starting phase ignore it. The
// close button is sent here during a play.
TEST_F(HostEvents, EscapeLeavesFromTheArcadesScreensAndTheCloseButtonQuits) {
    const struct {
        FlowPhase phase;
        bool down;
        InputRequest request;
    } cases[] = {
        {FlowPhase::kAttract, true, InputRequest::kLeave},  {FlowPhase::kDemo, true, InputRequest::kLeave},
        {FlowPhase::kHelp, true, InputRequest::kLeave},     {FlowPhase::kSelect, true, InputRequest::kLeave},
        {FlowPhase::kPlay, true, InputRequest::kLeave},     {FlowPhase::kResults, true, InputRequest::kLeave},
        {FlowPhase::kPlay, false, InputRequest::kNothing},  {FlowPhase::kService, true, InputRequest::kNothing},
        {FlowPhase::kStarting, true, InputRequest::kNothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.phase));
        EXPECT_EQ(send(key_event(SDL_SCANCODE_ESCAPE, c.down), c.phase), c.request);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(send(quit), InputRequest::kQuit);
    EXPECT_TRUE(queued().empty());
}

// Only a start press in the attract phase is held back while the selection is not ready. Other
// panels there, and a start during a demo, are queued as usual.
TEST_F(HostEvents, AStartInTheAttractLoopWaitsForTheSelectionDocuments) {
    send(key_event(SDL_SCANCODE_S, true), FlowPhase::kAttract, 1500.0, 1510.0, false);
    send(key_event(SDL_SCANCODE_Z, true), FlowPhase::kAttract, 1500.0, 1510.0, false);  // not a start
    send(key_event(SDL_SCANCODE_K, true), FlowPhase::kDemo, 1500.0, 1510.0, false);     // a demo takes it
    // The release is queued even though its press was dropped, so the list ends with a release of
    // lane 2 that has no press before it.
    send(key_event(SDL_SCANCODE_S, false), FlowPhase::kAttract, 1500.0, 1510.0, true);
    EXPECT_EQ(queued(), (std::vector<Queued>{{step_at(1500.0), 0, true},
                                             {step_at(1500.0), 7, true},
                                             {step_at(1500.0), 2, false}}));
}

// Outside the menu, F2 only returns a request for the caller to carry out; inside it, the same key
// goes to the menu as a button and returns nothing.
TEST_F(HostEvents, TestOpensTheServiceMenuWhoseButtonsItThenDrives) {
    for (FlowPhase phase : {FlowPhase::kAttract, FlowPhase::kSelect, FlowPhase::kPlay, FlowPhase::kResults}) {
        EXPECT_EQ(send(key_event(SDL_SCANCODE_F2, true), phase), InputRequest::kOpenService);
    }
    EXPECT_EQ(send(key_event(SDL_SCANCODE_F2, false), FlowPhase::kAttract), InputRequest::kNothing);
    EXPECT_EQ(send(key_event(SDL_SCANCODE_F3, true), FlowPhase::kAttract), InputRequest::kNothing);
    EXPECT_EQ(send(key_event(SDL_SCANCODE_F2, true), FlowPhase::kStarting), InputRequest::kNothing);

    // The menu has to be open in the engine before the keys below, since the checks read its state
    // from `engine->service`.
    kav_service_request();
    kav::test::answer_requests();
    kav_service_open();
    EXPECT_EQ(send(key_event(SDL_SCANCODE_F2, true), FlowPhase::kService), InputRequest::kNothing);
    EXPECT_TRUE(kav::engine->service->test_held);
    EXPECT_EQ(kav::engine->service->cursors[0], 1);
    send(key_event(SDL_SCANCODE_F2, false), FlowPhase::kService);
    send(key_event(SDL_SCANCODE_F4, true), FlowPhase::kService);
    EXPECT_TRUE(kav::engine->service->clear_held);
    // F3 enters the item that F2 moved the cursor to, so this step depends on the F2 press above.
    send(key_event(SDL_SCANCODE_F3, true), FlowPhase::kService);
    EXPECT_EQ(kav::engine->service->page, kav::ServiceMenu::kEepromTest);
    send(key_event(SDL_SCANCODE_Z, true), FlowPhase::kService);  // panels reach the input test
    EXPECT_TRUE(kav::engine->service->panels[0]);
}

// `stamp` is SDL's 32-bit millisecond count, while `now_ms` is a double that goes on past the
// point where that count wraps.
struct ArrivalCase {
    const char* name;
    Uint32 stamp;
    double now_ms;
    double arrival_ms;
};

class Arrivals : public testing::TestWithParam<ArrivalCase> {};

// Half a millisecond is added to a usable stamp; otherwise the arrival is taken to be `now_ms`.
TEST_P(Arrivals, AreTheMiddleOfTheStampsMillisecond) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.common.timestamp = GetParam().stamp;
    EXPECT_DOUBLE_EQ(kav::desktop::arrival_ms(event, GetParam().now_ms), GetParam().arrival_ms);
}

// A stamp of 2000 handled at 2000.2 gives 2000.2, because its middle, 2000.5, would lie in the
// future. In the wrap case, now is 10 ms past 2^32 and the stamp 16 ms before it, so the age is 26
// ms and the arrival 4294967306 - 26 + 0.5 = 4294967280.5.
INSTANTIATE_TEST_SUITE_P(Host, Arrivals, testing::Values(
    ArrivalCase{"JustQueued", 2000, 2000.9, 2000.5}, ArrivalCase{"HandledAFrameLater", 1984, 2000.2, 1984.5},
    ArrivalCase{"InTheMillisecondOfNow", 2000, 2000.2, 2000.2}, ArrivalCase{"Unstamped", 0, 2000.2, 2000.2},
    ArrivalCase{"OlderThanASecond", 900, 2000.2, 2000.2}, ArrivalCase{"FromTheFuture", 2003, 2000.2, 2000.2},
    ArrivalCase{"AcrossTheTicksWrap", 0xFFFFFFF0u, 4294967306.0, 4294967280.5}),
    [](const testing::TestParamInfo<ArrivalCase>& info) { return std::string(info.param.name); });

}  // namespace
