// Dance pads as SDL reports them, through SDL's virtual joysticks: no device, no display needed.
#include "desktop/pads.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "../support/play_harness.h"
#include "desktop/host_input.h"

namespace {

using kav::desktop::FlowPhase;
using kav::desktop::HostInput;
using kav::desktop::PadEdge;

// The engine's lane for a panel of player 2 is the panel's own number added to the first of that
// player's lanes. Both are turned into int before they are added.
constexpr int kPlayer2DownRight = int{KAV_ACTION_PLAYER2_FIRST} + int{KAV_PANEL_DOWN_RIGHT};

// An engine input event cut down to lane and direction, so that whole queues can be compared
// without regard to anything else an event carries.
struct Queued {
    int32_t lane;
    bool pressed;
    bool operator==(const Queued&) const = default;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside Queued; a failed
// comparison then prints the lane and its direction instead of raw bytes.
void PrintTo(const Queued& q, std::ostream* out) { *out << "lane " << q.lane << (q.pressed ? " down" : " up"); }

// SDL's joysticks without a window, and pads plugged in and stepped on as a player would.
class PadsPlugged : public testing::Test {
protected:
    // SDL's joystick subsystem brings the event queue up with it, so nothing else has to be
    // initialised for the events that deliver() reads.
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError(); }
    void TearDown() override { SDL_Quit(); }

    // Plugs in a pad; returns its instance id.
    SDL_JoystickID attach(int buttons = 12, int hats = 1, int axes = 0) {
        // SDL takes axes, buttons, hats, in another order than this method's parameters. It
        // answers with a device index, which can shift as devices come and go, so the tests keep
        // the instance id instead.
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_DANCE_PAD, axes, buttons, hats);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr);
        // The joystick stays open because the virtual setters need an open handle, and handle()
        // finds only open joysticks.
        handles_.push_back(joystick);
        return SDL_JoystickInstanceID(joystick);
    }

    // Closes the test's own handle before the device is removed. The removal itself needs the
    // current device index, which is looked up from the instance id.
    void detach(SDL_JoystickID id) {
        for (SDL_Joystick*& j : handles_) {
            if (j && SDL_JoystickInstanceID(j) == id) {
                SDL_JoystickClose(j);
                // The slot is emptied, not erased, so a later detach() skips it and never asks a
                // closed joystick for its id.
                j = nullptr;
            }
        }
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
        }
    }

    SDL_Joystick* handle(SDL_JoystickID id) { return SDL_JoystickFromInstanceID(id); }

    // Lets SDL report what changed and hands every event to `take`.
    template <typename Take>
    void deliver(Take take) {
        // The virtual setters only store a value; it becomes an event when SDL next updates its
        // joysticks, which pumping does.
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PollEvent(&event)) take(event);
    }

    // One event can give several edges: a hat moved into a corner presses two directions, and an
    // axis thrown from one end to the other releases one and presses the other.
    std::vector<PadEdge> edges(kav::desktop::Pads& pads) {
        std::vector<PadEdge> out;
        deliver([&](const SDL_Event& event) {
            for (const PadEdge& edge : pads.handle(event)) out.push_back(edge);
        });
        return out;
    }

    std::vector<SDL_Joystick*> handles_;
};

// The edges of one delivery, in order of name: SDL reports the pads' changes in its own order.
std::vector<std::string> names(const std::vector<PadEdge>& edges) {
    std::vector<std::string> out;
    for (const PadEdge& e : edges) out.push_back(e.input + (e.down ? " down" : " up"));
    // Plain character order, so "P1 A2+ up" comes before "P1 A2- down", because '+' sorts before
    // '-'. Expected lists must be written in this order, whatever order the edges came in.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(PadsPlugged, TwoIdenticalPadsAreNumberedByArrivalAndAPadPluggedInAgainTakesItsNumberBack) {
    kav::desktop::Pads pads;
    const SDL_JoystickID first = attach();
    const SDL_JoystickID second = attach();
    // The result is dropped, but the call is needed: Pads learns of a device only from the events
    // handed to it.
    edges(pads);
    EXPECT_EQ(pads.numbers(), (std::vector<int>{1, 2}));

    // SDL counts buttons from 0 and the input names count from 1, so button 2 here is B3.
    SDL_JoystickSetVirtualButton(handle(second), 2, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(handle(first), 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(handle(first), 1, SDL_PRESSED);
    EXPECT_EQ(names(edges(pads)), (std::vector<std::string>{"P1 B1 down", "P1 B2 down", "P2 B3 down"}));

    // Pulled out while two of its panels are held: both come up at once.
    detach(first);
    EXPECT_EQ(names(edges(pads)), (std::vector<std::string>{"P1 B1 up", "P1 B2 up"}));
    EXPECT_EQ(pads.numbers(), (std::vector<int>{2}));

    // The pad comes back with a new handle and instance id, yet its steps are named P1 again. The
    // second pad keeps number 2 and its held B3 throughout, so letting go of it below still gives
    // an edge.
    const SDL_JoystickID again = attach();
    edges(pads);
    SDL_JoystickSetVirtualButton(handle(again), 4, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(handle(second), 2, SDL_RELEASED);
    EXPECT_EQ(names(edges(pads)), (std::vector<std::string>{"P1 B5 down", "P2 B3 up"}));
}

TEST_F(PadsPlugged, HatsAndAxesPressEachDirectionAndADeviceWithoutButtonsIsNoPad) {
    kav::desktop::Pads pads;
    attach(0, 0, 2);  // a device with axes only
    const SDL_JoystickID pad = attach(4, 1, 2);
    edges(pads);
    // The axes-only device was attached first, yet the real pad is number 1: a device that is
    // turned down uses up no number.
    ASSERT_EQ(pads.numbers(), (std::vector<int>{1}));

    SDL_JoystickSetVirtualHat(handle(pad), 0, SDL_HAT_LEFTUP);
    EXPECT_EQ(names(edges(pads)), (std::vector<std::string>{"P1 H1L down", "P1 H1U down"}));
    // Left stays held when the hat leaves the corner, so only the direction that changed gives an
    // edge.
    SDL_JoystickSetVirtualHat(handle(pad), 0, SDL_HAT_LEFT);
    EXPECT_EQ(names(edges(pads)), (std::vector<std::string>{"P1 H1U up"}));

    // Past half way presses; back under a quarter releases; in between changes nothing.
    SDL_JoystickSetVirtualAxis(handle(pad), 1, 20000);
    // 20000 is past half of the axis range (about 16384), while 12000 below lies between a quarter
    // (about 8192) and half, so the press stands.
    EXPECT_EQ(names(edges(pads)), (std::vector<std::string>{"P1 A2+ down"}));
    SDL_JoystickSetVirtualAxis(handle(pad), 1, 12000);
    EXPECT_TRUE(edges(pads).empty());
    // One jump across the whole range has to release the plus side as well as press the minus
    // side, or the old direction would stay held.
    SDL_JoystickSetVirtualAxis(handle(pad), 1, -32768);
    EXPECT_EQ(names(edges(pads)), (std::vector<std::string>{"P1 A2+ up", "P1 A2- down"}));
    SDL_JoystickSetVirtualAxis(handle(pad), 1, 0);
    EXPECT_EQ(names(edges(pads)), (std::vector<std::string>{"P1 A2- up"}));
}

// The host with a play running: pad steps reach the engine as its players' lanes.
class PadsInPlay : public PadsPlugged {
protected:
    void SetUp() override {
        PadsPlugged::SetUp();
        kav::create_engine();
        // A fatal failure here or on the next line keeps the test body from running, so the tests
        // can count on a play being under way.
        ASSERT_TRUE(kav::test::stage(kav::test::chart_document(150, 4, 0, kav::test::simple_rows(20))));
        ASSERT_EQ(kav_begin(0, 3, 0, 0, 1, 3, 0, 42, 1000.0, 0.0, 0, 0), 1);
    }

    // Every event is handled with the same phase and time, so these tests check lanes and their
    // order, not timing.
    void handle_all(HostInput& input) {
        deliver([&](const SDL_Event& event) { input.handle(event, FlowPhase::kPlay, true, 1500.0); });
    }

    // Gives the whole queue of the play so far, not just the last delivery; expectations therefore
    // add up from step to step.
    std::vector<Queued> queued() const {
        std::vector<Queued> out;
        for (const kav::InputEvent& e : kav::engine->game->events) out.push_back({e.lane, e.pressed});
        return out;
    }
};

TEST_F(PadsInPlay, EachPadStepsItsOwnPlayersPanelsAndAPulledPadReleasesThem) {
    HostInput input;  // the default maps
    const SDL_JoystickID one = attach();
    const SDL_JoystickID two = attach();
    handle_all(input);
    SDL_JoystickSetVirtualButton(handle(one), 2, SDL_PRESSED);  // player 1's center
    // Each step is delivered by itself because queued() keeps the engine's order. Two steps in one
    // delivery would arrive in SDL's order, which the test could not foretell.
    handle_all(input);
    SDL_JoystickSetVirtualButton(handle(two), 4, SDL_PRESSED);  // player 2's down-right
    handle_all(input);
    EXPECT_EQ(queued(), (std::vector<Queued>{{KAV_PANEL_CENTER, true}, {kPlayer2DownRight, true}}));
    EXPECT_EQ(input.held(), (std::set<int>{KAV_PANEL_CENTER, kPlayer2DownRight}));
    detach(two);
    handle_all(input);
    EXPECT_EQ(input.held(), (std::set<int>{KAV_PANEL_CENTER}));
    // Pulling the pad must queue a release for the engine as well as clear held(); player 1's
    // center, on the other pad, stays down.
    EXPECT_EQ(queued().back(), (Queued{kPlayer2DownRight, false}));
}

TEST_F(PadsInPlay, TheStoredPadMapDecidesAndAPadCoinInsertsACoin) {
    kav::PadMap map;
    map.inputs[KAV_PANEL_UP_LEFT] = "P1 H1U";
    map.inputs[KAV_PANEL_CENTER] = "";
    HostInput input(kav::KeyMap{}, map);
    const SDL_JoystickID pad = attach();
    handle_all(input);
    kav_coin_configure(5, 0);
    SDL_JoystickSetVirtualButton(handle(pad), 2, SDL_PRESSED);  // unbound now
    SDL_JoystickSetVirtualHat(handle(pad), 0, SDL_HAT_UP);
    SDL_JoystickSetVirtualButton(handle(pad), 8, SDL_PRESSED);  // the coin
    handle_all(input);
    // The hat is the only one of the three inputs to reach the play's queue. The coin, SDL's
    // button 8 and so B9, goes to the coin counter instead of a lane.
    EXPECT_EQ(queued(), (std::vector<Queued>{{KAV_PANEL_UP_LEFT, true}}));
    EXPECT_EQ(kav::engine->coins.coin_count, 1);
}

}  // namespace
