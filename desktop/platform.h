// The few calls the desktop program makes to the operating system itself: its own executable,
// the user's data home, and starting a new instance of the program. Everything else goes through
// the standard library and SDL.
#pragma once

#include <filesystem>

namespace kav::desktop {

// The modes a new instance of the program can start in.
enum class AppMode { kLauncher, kGame, kKeyMap, kCalibration, kVisualCalibration };

// This program's executable file; empty when the system does not say.
std::filesystem::path executable_path();

// The base folder of per-user data: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share (the temporary folder without a home).
std::filesystem::path user_data_home();

// Starts a new instance of this program in the given mode. It runs on its own, in a session of
// its own, detached from this process's terminal and files; whether it started is not reported.
void open_application(AppMode mode);

}  // namespace kav::desktop
