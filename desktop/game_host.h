// The desktop host of the engine: the game window, input, pacing, assets from the library, and
// the machine's cycle from attract loop to play and back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "documents/stage_config.h"

namespace kav::desktop {

// 0 the window was closed, 1 the player left with Escape, 2 a fatal error.
int run_game();

// The lower-cased file name without its folders and its last extension, blanks trimmed.
std::string base_name(std::string_view path);

// The attract demo's songs: chart and song number per demo slot, and the background of each song.
struct DemoSong {
    std::string chart;
    int song = 0;
};
struct SongTrack {
    std::string background;
    int song = 0;
};
struct DemoTables {
    std::vector<DemoSong> demo_songs;   // up to ten slots
    std::vector<SongTrack> song_tracks;
    int music_offset = 0;  // added to a song number to get its music's CD track
};
// The disc's own tables are not known to us; they are derived from the stage configuration:
// every track of the track table is a song (its number the track index, its background the
// track's music name), and the demo slots take the configuration's songs in file order, one per
// track, repeating from the first when there are fewer than ten. A demo plays the music the select
// screen previews for its song: the track index plus the configuration's preview offset.
DemoTables derive_demo_tables(const StageConfig& config);

}  // namespace kav::desktop
