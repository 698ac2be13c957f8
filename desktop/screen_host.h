// The host loops of the screens beside the game: the key map screen ("--keys"), the audio
// calibration screen ("--calibrate") and the visual one ("--calibrate-visual"), each in a
// 640 x 480 window of its own.
#pragma once

namespace kav::desktop {

// 1 after the screen finished (saved or cancelled), 0 when its window was closed, 2 when it
// could not start. A saved key map is stored as the settings' "keys".
int run_key_map();
// The same for the calibration screen; an accepted offset is stored as "audioOffset".
int run_calibration();
// The same for the visual calibration screen ("--calibrate-visual"); an accepted offset is stored
// as "visualOffset".
int run_visual_calibration();

}  // namespace kav::desktop
