// Drives the engine through its C ABI the way the desktop host does, with the synthetic
// library answering its asset requests: stage a chart, begin a play, run it to a moment.
#pragma once

#include <string>

namespace kav::tools {

struct PlaySetup {
    std::string chart;
    std::string song_bga;
    std::string view_bga;
    int modifiers1 = 0;
    int modifiers2 = 3;  // player 2's modifiers with the players who are in: bit 0 player 1, bit 1 player 2
    bool double_play = false;
    int stage = 1;
    bool dancer = false;  // the play shows the dancer (load_synthetic_dancer first) instead of song_bga
    bool flight = false;  // the play flies through the loaded flight scene (load_flight first)
};

// Hands the synthetic dancer's files to the engine and builds the dancer; false when it refuses
// them. Its textures come with the next answer_asset_requests.
bool load_synthetic_dancer();

// Hands a scene document to the engine; false when it refuses it. Its textures come with the
// next answer_asset_requests.
bool load_flight(const std::string& document);

// Takes every queued request and answers it from the synthetic library, uploading pictures
// into the textures kav_begin_texture makes. Needs the engine started and a GL context current.
void answer_asset_requests();

// Stages the documents, answers the requests and begins the play at host and music time 0.
// False when staging or beginning fails.
bool begin_play(const PlaySetup& setup);

// The host's side of a running play: a frame every 1/60 s with the music playing from 0.
struct PlayClock {
    double next_ms = 0;

    // Regular frames up to `ms`, then one more at exactly `ms`, each drawn at the given
    // drawable size. Later calls go on from there.
    void run_until(double ms, int width, int height);
};

}  // namespace kav::tools
