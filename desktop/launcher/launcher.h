// The launcher window, the program's front door when it starts without a mode: it picks the
// disc image and the sound ROM and extracts them in the background, edits the settings the game
// reads at start, and starts the game, the key map screen or the calibration screen as a new
// instance of the program, after which it ends.
#pragma once

namespace kav::desktop {

// Shows the window and runs its event loop on the calling thread until the window is closed,
// "Quit Solvane 2nd" is chosen or a start button has started the new instance. 0 then; 1 when
// there is no display to show the window on. The arguments are not used.
int run_launcher(int argc, char** argv);

}  // namespace kav::desktop
