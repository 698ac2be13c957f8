// Ctrl-C, a closed terminal or a polite kill during a windowless extraction. While a SignalStop
// lives, SIGINT, SIGHUP and SIGTERM only raise its flag, which the extraction reads between its
// tasks, so that it stops where the old library is whole; afterwards end_by_the_signal ends the
// process by that signal, as it would have ended without the handler.
#pragma once

#include <atomic>

namespace kav::desktop {

class SignalStop {
public:
    SignalStop();
    // Restores the handlers that were there before.
    ~SignalStop();
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

    // Set once one of the signals has come.
    const std::atomic<bool>* flag() const;
    // Ends the process by the signal that came; returns when none came.
    void end_by_the_signal();
};

}  // namespace kav::desktop
