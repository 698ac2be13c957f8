/*
 * Turns three stop signals into a flag while a SignalStop lives, then restores their earlier
 * handling. The flag, the signal number and the saved handlers are file-wide, as a handler is
 * given no object, so only one SignalStop may live at a time.
 */
#include "desktop/signal_stop.h"

#include <signal.h>

#include <iterator>

namespace kav::desktop {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGHUP, SIGTERM};

std::atomic<bool> g_stop{false};
volatile sig_atomic_t g_signal = 0;
struct sigaction g_previous[std::size(kStopSignals)];

static_assert(std::atomic<bool>::is_always_lock_free, "the handler may only touch lock-free atomics");

void on_signal(int signal) {
    g_signal = signal;
    g_stop.store(true);
}

}  // namespace

SignalStop::SignalStop() {
    struct sigaction action = {};
    action.sa_handler = on_signal;
    // SA_RESTART lets interrupted system calls such as read resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        sigaction(kStopSignals[i], nullptr, &g_previous[i]);
        // A signal the process was told to ignore (nohup) stays ignored.
        if (g_previous[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
    }
}

SignalStop::~SignalStop() {
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        sigaction(kStopSignals[i], &g_previous[i], nullptr);
    }
}

const std::atomic<bool>* SignalStop::flag() const { return &g_stop; }

// Puts the default action back before raising, so that the process's parent sees a death by
// signal, not an exit code.
void SignalStop::end_by_the_signal() {
    const int signal = g_signal;
    if (signal == 0) return;
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

}  // namespace kav::desktop
