/*
 * Runs the game from start to exit: it opens the window, the library, the engine and the sound,
 * then loops over events, drawing and the engine's reactions. The engine does its work behind the
 * kav_ calls; this code feeds it documents, pictures and times, and polls it after each frame for
 * sounds, events and finished screens. One phase value decides which of those polls are made and
 * how input is read. Work that the first frame can do without is put off until that frame has been
 * shown.
 */
#include "desktop/game_host.h"

#include <SDL2/SDL.h>
#include <GL/gl.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "desktop/audio.h"
#include "desktop/audio_output.h"
#include "desktop/files.h"
#include "desktop/game_window.h"
#include "desktop/host_input.h"
#include "desktop/library.h"
#include "desktop/monotonic_clock.h"
#include "desktop/music_clock_log.h"
#include "desktop/pictures.h"
#include "desktop/startup_times.h"
#include "documents/ascii.h"
#include "include/kav.h"
#include "screens/key_map.h"

namespace kav::desktop {

namespace fs = std::filesystem;

// Gives the lower-case file name without folders or its last extension, taking both kinds of
// slash. " Songs\Abc.STF " becomes "abc", and "a.b.stf" becomes "a.b". The blanks go first, so a
// trailing one cannot end up in the extension.
std::string base_name(std::string_view path) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!path.empty() && blank(path.front())) path.remove_prefix(1);
    while (!path.empty() && blank(path.back())) path.remove_suffix(1);
    if (size_t slash = path.find_last_of("/\\"); slash != std::string_view::npos) path.remove_prefix(slash + 1);
    if (size_t dot = path.rfind('.'); dot != std::string_view::npos) path = path.substr(0, dot);
    return lower_ascii(path);
}

// Collects what start_demo needs from the stage configuration: which background belongs to which
// song, and a list of demo songs that has either ten entries or none.
DemoTables derive_demo_tables(const StageConfig& config) {
    DemoTables tables;
    // start_demo adds this to a song's track index to get the number of its music: index 4 with an
    // offset of 10 plays wav:track14.
    tables.music_offset = config.offsets[1];
    for (size_t s = 0; s < config.tracks.size(); ++s) {
        if (!config.tracks[s].music.empty()) tables.song_tracks.push_back({config.tracks[s].music, static_cast<int>(s)});
    }
    std::set<int> seen;
    for (const StageMode& mode : config.modes) {
        for (const auto& list : mode.lists) {
            for (const StageSong& song : list) {
                // A track that several lists share is taken once, with the chart met first. The
                // size test comes before the insert, so nothing more is recorded once ten songs
                // are found.
                if (tables.demo_songs.size() < 10 && seen.insert(song.track).second) {
                    tables.demo_songs.push_back({base_name(song.chart1), song.track});
                }
            }
        }
    }
    // Repeats the songs in order until there are ten: A, B, C becomes A B C A B C A B C A. The
    // entry read is always one already present, as i trails the growing end. The emptiness test
    // matters, since with no songs there is no entry to copy.
    for (size_t i = 0; !tables.demo_songs.empty() && tables.demo_songs.size() < 10; ++i) {
        tables.demo_songs.push_back(tables.demo_songs[i]);
    }
    return tables;
}

namespace {

constexpr const char* kEmptyBga = "{\"layers\":[]}";
constexpr const char* kLogoKey = "bga:vertanix";
constexpr const char* kTitleKey = "bga:start";

// The mode screen's variant for the machine's language.
const char* mode_variant_key(int language) {
    // Any language other than English or China gets the "k" variant, so an unknown value still
    // names a document.
    return language == KAV_LANGUAGE_ENGLISH ? "bga:md_sel2e" : language == KAV_LANGUAGE_CHINA ? "bga:md_sel2c" : "bga:md_sel2k";
}

// Owns all the parts and moves between the phases. Starting leads to the attract loop; from there
// a demo runs and comes back, or a credit leads through the optional help to the selection. The
// selection starts a play, a play ends in the results, and those return to the selection or, at
// game over, to the attract loop. The service menu can interrupt any of these and leaves through
// start_attract. Changing phase_ is what makes after_frame poll another part of the engine.
class GameApp {
public:
    int run();

private:
    double now() const { return window_.now(); }
    int fatal(const std::string& message);
    std::optional<std::string> read_or(std::string_view key) const;
    void provide_assets();
    bool provide_size_first(const std::string& key, const fs::path& file);
    void upload_late_pictures();
    void finish_start();
    void prepare_selection();
    bool play_track(int n);
    bool prepare_song(const std::string& chart, const std::string& background);
    bool start_attract(std::string& reason);
    void back_to_attract(double now_ms);
    void enter_selection(double now_ms);
    void start_play(double now_ms);
    void save_machine_settings();
    void start_demo(double now_ms);
    void load_dancer();
    void handle_event(const SDL_Event& event, double now_ms);
    void answer(InputRequest request);
    void after_frame(double now_ms);
    void react_to_attract(double now_ms);
    void react_to_selection(double now_ms);
    void open_service();
    void react_to_service();
    bool playing() const { return phase_ == FlowPhase::kPlay || phase_ == FlowPhase::kDemo; }
    int setting(int index) const { return kav_settings_get(index); }

    GameWindow window_;
    StartupTimes startup_;
    Settings settings_;
    HostInput input_;
    Library library_;
    PicturePrefetch prefetch_;  // after the library, which its worker reads until it is destroyed
    Audio audio_;
    AudioOutput output_{audio_};
    DemoTables demo_tables_;
    bool running_ = true;
    int exit_code_ = 0;
    FlowPhase phase_ = FlowPhase::kStarting;
    // Decides whether the engine is given the music's position or -1. It is set anew before each
    // demo or play begins, and means nothing outside those two phases.
    bool play_music_ = false;        // the play in progress has its music playing
    bool selection_ready_ = false;   // the selection's documents loaded: credits can start
    bool dancer_available_ = false;
    const MusicClockLog clock_log_;
    bool started_ = false;           // the first frame was shown and the start finished after it

    // A texture the engine has with its size, whose pixels are uploaded after the first frame.
    struct LatePicture {
        std::string key;
        GLuint texture = 0;
        PictureSize size;
    };
    std::vector<LatePicture> late_pictures_;
};

// Fills the texture bound now with the picture.
void upload_picture(const kav::Image& image) {
    // Any channel count but 4 is uploaded as RGB, so the picture must have three or four channels.
    const GLenum format = image.channels == 4 ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), image.width, image.height, 0, format, GL_UNSIGNED_BYTE,
                 image.pixels.data());
}

// Reports the message, then closes the sound device while SDL is still running. The returned 2 is
// the exit code for a failed start.
int GameApp::fatal(const std::string& message) {
    window_.report_fatal(message);
    audio_.close();
    SDL_Quit();
    return 2;
}

std::optional<std::string> GameApp::read_or(std::string_view key) const { return library_.read_text(key); }

// Serves the engine's requests until none is left. Each one gets an answer, either the asset or a
// note that it is missing. Callers run this after a call that may have asked for assets and before
// the step that uses them.
void GameApp::provide_assets() {
    while (const char* request = kav_next_asset()) {
        // A copy, so that the name stays valid whatever the calls below do with the engine's
        // pointer.
        const std::string text(request);
        if (text.rfind("spr:", 0) == 0) {
            const std::string key = text.substr(4);
            if (std::optional<std::string> sprite = read_or("spr:" + key)) {
                kav_provide_sprite(key.c_str(), sprite->data(), static_cast<int>(sprite->size()));
            } else {
                kav_missing_sprite(key.c_str());
            }
            continue;
        }
        // Any request that is not a sprite counts as a picture, and its four-character prefix is
        // cut off. One of four characters or fewer gives an empty key.
        const std::string key = text.size() > 4 ? text.substr(4) : std::string();
        const fs::path* path = picture_file(library_, key);
        // This short cut holds only until the first frame. When the size cannot be read, the
        // picture takes the normal way below.
        if (!started_ && path && PicturePrefetch::decoded_later(key) && provide_size_first(key, *path)) continue;
        // A picture the worker has not delivered is decoded here, on this thread, so the prefetch
        // affects the speed and not the result.
        std::optional<kav::Image> image = prefetch_.take(key);
        if (!image && path) image = read_picture(*path);
        if (image) {
            kav_begin_texture(key.c_str(), image->width, image->height);
            upload_picture(*image);
        } else if (key == "white" && !path) {
            const uint8_t white[4] = {255, 255, 255, 255};
            kav_begin_texture(key.c_str(), 1, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        } else {
            kav_missing_texture(key.c_str());
        }
    }
}

// Before the first frame a picture that is not drawn before long gets its texture and size only.
bool GameApp::provide_size_first(const std::string& key, const fs::path& file) {
    const std::optional<PictureSize> size = read_picture_size(file);
    if (!size) return false;
    kav_begin_texture(key.c_str(), size->width, size->height);
    GLint texture = 0;
    // kav_begin_texture leaves its new texture bound, which is also why upload_picture can fill it
    // directly. The name is read back here because the upload comes later and must bind the
    // texture again.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    late_pictures_.push_back({key, static_cast<GLuint>(texture), *size});
    return true;
}

void GameApp::upload_late_pictures() {
    for (const LatePicture& late : late_pictures_) {
        std::optional<kav::Image> image = prefetch_.take(late.key);
        if (!image) {
            if (const fs::path* path = picture_file(library_, late.key)) image = read_picture(*path);
        }
        glBindTexture(GL_TEXTURE_2D, late.texture);
        // The engine was already told the size from the file's header, so only a picture of
        // exactly that size may fill the texture.
        if (image && image->width == late.size.width && image->height == late.size.height) {
            upload_picture(*image);
        } else {
            // The file's header promised a picture that the file does not hold: the texture is clear.
            const std::vector<uint8_t> clear(static_cast<size_t>(late.size.width) * static_cast<size_t>(late.size.height) * 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, late.size.width, late.size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         clear.data());
        }
    }
    late_pictures_.clear();
}

bool GameApp::play_track(int n) {
    char key[32];
    // Numbers below 100 are padded to two digits: track 3 is "wav:track03".
    std::snprintf(key, sizeof key, "wav:track%02d", n);
    const fs::path* path = library_.find(key);
    // Without an output no music plays: the play then runs on the host clock.
    return path && audio_.has_output() && audio_.play_music(*path, false);
}

bool GameApp::prepare_song(const std::string& chart, const std::string& background) {
    // A library without the game view still prepares the song, with an empty JSON object in its
    // place.
    const std::string view = read_or("bga:gameview").value_or("{}");
    return kav_prepare(chart.data(), static_cast<int>(chart.size()), background.data(),
                       static_cast<int>(background.size()), view.data(), static_cast<int>(view.size())) == 1;
}

// Begins the attract loop at the start or after the service menu; in any other phase it does
// nothing and returns true. The caller must pass an empty reason, as any text in it at the end of
// the checks means failure.
bool GameApp::start_attract(std::string& reason) {
    if (phase_ != FlowPhase::kStarting && phase_ != FlowPhase::kService) return true;
    const std::optional<std::string> logo = read_or(kLogoKey);
    const std::optional<std::string> start = read_or(kTitleKey);
    if (!logo || logo->empty()) reason = "bga:vertanix is not in the library";
    else if (!start || start->empty()) reason = "bga:start is not in the library";
    else if (!kav_attract_prepare(logo->data(), static_cast<int>(logo->size()), start->data(),
                                  static_cast<int>(start->size()))) {
        reason = "vertanix or start could not be read";
    }
    if (!reason.empty()) return false;
    // At the start the selection is prepared after the first frame (finish_start).
    if (started_) prepare_selection();
    // Comes before the requests are served, so that provide_assets finds the worker's pictures
    // instead of decoding them a second time.
    prefetch_.finish_attract();
    provide_assets();
    kav_attract_begin(now());
    phase_ = FlowPhase::kAttract;
    return true;
}

// Loads the five documents of the selection and stops at the first one missing. A failure is not
// fatal: the attract loop goes on, and input handling learns through selection_ready_ that the
// selection cannot be used.
void GameApp::prepare_selection() {
    const char* keys[5] = {"cfg:stage", "bga:md_sel1", mode_variant_key(setting(KAV_SETTING_LANGUAGE)), "bga:cdsel",
                           "bga:help"};
    std::string texts[5];
    std::string why;
    for (int i = 0; i < 5 && why.empty(); ++i) {
        std::optional<std::string> text = read_or(keys[i]);
        if (!text) why = std::string(keys[i]) + " is not in the library";
        else texts[i] = std::move(*text);
    }
    if (why.empty() &&
        !kav_flow_prepare(texts[0].data(), static_cast<int>(texts[0].size()), texts[1].data(),
                          static_cast<int>(texts[1].size()), texts[2].data(), static_cast<int>(texts[2].size()),
                          texts[3].data(), static_cast<int>(texts[3].size()), texts[4].data(),
                          static_cast<int>(texts[4].size()))) {
        why = "stage.cfg or the selection screens could not be read";
    }
    selection_ready_ = why.empty();
    if (!selection_ready_) std::fprintf(stderr, "Selection not ready yet: %s.\n", why.c_str());
    // The demo songs depend on the stage configuration alone, so they are derived even when one of
    // the other documents is missing. If the configuration cannot be parsed, the earlier tables
    // stay.
    if (std::optional<StageConfig> config = parse_stage_cfg(texts[0])) demo_tables_ = derive_demo_tables(*config);
    provide_assets();
}

// What the first frame does not need: the intro sheet's pixels, the selection screens and the dancer.
void GameApp::finish_start() {
    // Set first, because provide_assets and start_attract test it: from now on pictures are
    // uploaded whole at once and the selection is prepared along with the attract loop.
    started_ = true;
    prefetch_.decode_rest();
    load_dancer();
    provide_assets();
    // The worker has to be done before the late textures are filled, or their pictures would be
    // decoded here again. The prefetch is cleared last, since prepare_selection still takes
    // pictures from it.
    prefetch_.finish();
    upload_late_pictures();
    prepare_selection();
    prefetch_.clear();
}

void GameApp::back_to_attract(double now_ms) {
    phase_ = FlowPhase::kAttract;
    audio_.stop_music();
    kav_flow_to_attract(now_ms);
}

// Loads and begins the demo song the attract loop asks for. Whenever the song cannot be loaded or
// begun, kav_attract_demo_done is called, so that the loop is not left waiting for a demo that
// never runs.
void GameApp::start_demo(double now_ms) {
    int slot = kav_attract_demo_index();
    // The tables hold ten songs or none: the clamp covers the first case, and the size check below
    // covers the second.
    slot = slot < 0 ? 0 : slot > 9 ? 9 : slot;
    std::optional<std::string> chart, background;
    int song = 0;
    if (static_cast<size_t>(slot) < demo_tables_.demo_songs.size()) {
        const DemoSong& demo = demo_tables_.demo_songs[static_cast<size_t>(slot)];
        song = demo.song;
        if (const fs::path* path = library_.find_chart(demo.chart)) {
            if (std::optional<std::vector<uint8_t>> bytes = read_file(*path)) chart = std::string(bytes->begin(), bytes->end());
        }
        for (const SongTrack& track : demo_tables_.song_tracks) {
            if (track.song == song) background = read_or("bga:" + track.background);
        }
    }
    if (!chart || !background || !prepare_song(*chart, *background)) {
        kav_attract_demo_done(now_ms);
        return;
    }
    provide_assets();
    if (phase_ != FlowPhase::kAttract) return;
    play_music_ = setting(KAV_SETTING_DEMO_SOUND) == 1 && play_track(song + demo_tables_.music_offset);
    // The clock reads -1 when nothing plays, which must not become a negative start position.
    const double music = play_music_ ? std::max(audio_.music_ms(), 0.0) : 0.0;
    const int judge_level = setting(KAV_SETTING_DIFFICULTY) == KAV_DIFFICULTY_HARD ? 1 : 0;
    // The start time is read again here instead of using now_ms, because loading the song and its
    // assets has taken time since then.
    if (kav_begin(0, 0, judge_level, 0, 1, 0, 0, static_cast<int>(std::time(nullptr)), now(), music, 1, 0)) {
        phase_ = FlowPhase::kDemo;
    } else {
        audio_.stop_music();
        kav_attract_demo_done(now_ms);
    }
}

void GameApp::load_dancer() {
    // These three files are required, and the first one missing ends the loading with
    // dancer_available_ still false. The material file and the numbered files b00 to b39 may be
    // absent and are simply skipped.
    for (const char* name : {"rage.3dm", "rage.con", "nonstop.cam"}) {
        std::optional<std::string> bytes = read_or(std::string("dancer:") + name);
        if (!bytes) {
            std::fprintf(stderr, "Dancer not available: dancer/%s is missing.\n", name);
            return;
        }
        kav_dancer_file(name, bytes->data(), static_cast<int>(bytes->size()));
    }
    if (std::optional<std::string> mtl = read_or("cfg:mtl")) kav_dancer_file("kav.mtl", mtl->data(), static_cast<int>(mtl->size()));
    for (int n = 0; n < 40; ++n) {
        for (const char* ending : {".mcf", ".ski"}) {
            char name[32];
            std::snprintf(name, sizeof name, "b%02d%s", n, ending);
            if (std::optional<std::string> bytes = read_or(std::string("dancer:") + name)) {
                kav_dancer_file(name, bytes->data(), static_cast<int>(bytes->size()));
            }
        }
    }
    dancer_available_ = kav_dancer_load() == 1;
    if (!dancer_available_) std::fprintf(stderr, "Dancer not available: its files could not be read.\n");
}

void GameApp::handle_event(const SDL_Event& event, double now_ms) { answer(input_.handle(event, phase_, selection_ready_, now_ms)); }

void GameApp::answer(InputRequest request) {
    switch (request) {
        case InputRequest::kQuit: running_ = false; break;
        case InputRequest::kLeave:
            exit_code_ = 1;
            running_ = false;
            break;
        case InputRequest::kPacingChanged: window_.resume_pacing(); break;
        case InputRequest::kOpenService: open_service(); break;
        case InputRequest::kNothing: break;
    }
}

// Carries out what the engine asked for during the frame. The order of the checks lets a change of
// phase take effect at once: a finished demo reaches the attract events below, and a finished help
// screen reaches the selection, in the same pass. The results are checked after the selection, so
// a selection entered from there is first polled a frame later.
void GameApp::after_frame(double now_ms) {
    // Empties the sound queue; a negative value marks its end, as 0 is a valid sound command.
    for (int sound = kav_next_sound(); sound >= 0; sound = kav_next_sound()) audio_.play_sound(sound);
    if (playing() && kav_take_audio_stop()) audio_.pause_music();

    if (playing() && kav_finished()) {
        if (phase_ == FlowPhase::kDemo) {
            phase_ = FlowPhase::kAttract;
            audio_.stop_music();
            kav_attract_demo_done(now_ms);
        } else {
            audio_.pause_music();
            input_.forget_held();
            // If the results cannot be shown, the game goes back to the attract loop, so it never
            // stays in a play that has ended.
            if (kav_show_results(now_ms)) phase_ = FlowPhase::kResults;
            else back_to_attract(now_ms);
        }
    }
    if (phase_ == FlowPhase::kAttract || phase_ == FlowPhase::kDemo) react_to_attract(now_ms);
    if (phase_ == FlowPhase::kHelp && kav_help_finished()) enter_selection(now_ms);
    if (phase_ == FlowPhase::kSelect) react_to_selection(now_ms);
    if (phase_ == FlowPhase::kResults && kav_results_finished()) {
        if (kav_flow_game_over()) back_to_attract(now_ms);
        else enter_selection(now_ms);
    }
    if (phase_ == FlowPhase::kService) react_to_service();
}

// Test opens the operator's menu from anywhere. Whatever ran ends there, the attract loop's screens
// too: left in their slots they would run again, under the attract loop, once the menu is left.
void GameApp::open_service() {
    audio_.stop_music();
    kav_stop();
    input_.forget_held();
    // The menu's assets are requested, then provided, and only then is the menu opened.
    // KAV_SELECT_TITLE below follows the same three steps.
    kav_service_request();
    provide_assets();
    kav_service_open();
    phase_ = FlowPhase::kService;
}

void GameApp::react_to_service() {
    const int track = kav_service_track();
    // 0 silences the music, a positive number plays that track, and a negative one leaves the
    // sound as it is.
    if (track == 0) audio_.pause_music();
    else if (track > 0) play_track(track);
    if (!kav_service_finished()) return;
    input_.forget_held();
    audio_.pause_music();
    audio_.stop_sounds();
    save_machine_settings();
    const bool event_mode = setting(KAV_SETTING_GAME_MODE) == KAV_GAME_MODE_EVENT;
    kav_coin_configure(setting(KAV_SETTING_COIN_SETTING), event_mode);
    if (event_mode) kav_coin_add(2);
    std::string reason;
    // phase_ is still kService at this point, which start_attract needs in order to do its work.
    if (!start_attract(reason)) {
        exit_code_ = fatal("The game could not start: " + reason + ".");
        running_ = false;
    }
}

void GameApp::react_to_attract(double now_ms) {
    for (int event = kav_attract_event(); event != 0; event = kav_attract_event()) {
        switch (event) {
            case KAV_ATTRACT_INTRO_MUSIC: play_track(1); break;
            case KAV_ATTRACT_STOP_MUSIC: audio_.stop_music(); break;
            case KAV_ATTRACT_START_DEMO: start_demo(now_ms); break;
            case KAV_ATTRACT_PLAYERS_STARTED:
                kav_flow_new_credit(kav_attract_players());
                if (setting(KAV_SETTING_SHOW_HELP) == 1) {
                    phase_ = FlowPhase::kHelp;
                    kav_help_begin(now_ms);
                    play_track(3);
                } else {
                    enter_selection(now_ms);
                }
                // The attract loop has been left, so events still in its queue are not acted on in
                // this pass.
                return;
            default: break;
        }
    }
}

void GameApp::react_to_selection(double now_ms) {
    // The phase is tested on each turn because start_play leaves the selection; later events must
    // not act on a play that has begun.
    for (int event = kav_select_event(); event != 0 && phase_ == FlowPhase::kSelect; event = kav_select_event()) {
        switch (event) {
            case KAV_SELECT_MODE_MUSIC:
            case KAV_SELECT_PREVIEW: play_track(kav_select_track()); break;
            case KAV_SELECT_STOP_MUSIC: audio_.stop_music(); break;
            case KAV_SELECT_TITLE:
                kav_select_request_title();
                provide_assets();
                kav_select_title_ready();
                break;
            case KAV_SELECT_START_PLAY: start_play(now_ms); break;
            default: break;
        }
    }
}

void GameApp::enter_selection(double now_ms) {
    phase_ = FlowPhase::kSelect;
    audio_.stop_music();
    kav_select_begin(now_ms);
}

void GameApp::save_machine_settings() {
    std::vector<int32_t> machine;
    for (int i = 0; i < kav_settings_count(); ++i) machine.push_back(kav_settings_get(i));
    // Writes the file only when a value differs. With nothing stored yet the comparison is always
    // unequal, so the first call saves.
    if (settings_.machine != machine) {
        settings_.machine = std::move(machine);
        save_settings(settings_);
    }
}

void GameApp::start_play(double now_ms) {
    // Set before anything can fail; each failure below undoes it through back_to_attract.
    phase_ = FlowPhase::kPlay;
    const std::string chart_name = base_name(kav_select_text(0));
    const std::string background_name = base_name(kav_select_text(1));
    const fs::path* chart_file = library_.find_chart(chart_name);
    // All the player's choices are copied out before kav_select_end closes the selection. The two
    // names are already strings of our own.
    const int players = kav_select_play_players();
    const int level = kav_select_level();
    const int stage = kav_flow_stage();
    const int flags = kav_select_flag();
    const int word0 = kav_select_word(0), word1 = kav_select_word(1);
    kav_select_end();
    save_machine_settings();

    std::optional<std::string> background;
    // Backgrounds whose names begin with "remix" or "bat" are not looked up: they get a document
    // without layers, so the song can still be prepared.
    if (background_name.rfind("remix", 0) == 0 || background_name.rfind("bat", 0) == 0) background = kEmptyBga;
    else background = read_or("bga:" + background_name);
    std::optional<std::vector<uint8_t>> chart = chart_file ? read_file(*chart_file) : std::nullopt;
    if (!chart || !background || !prepare_song(std::string(chart->begin(), chart->end()), *background)) {
        back_to_attract(now_ms);
        return;
    }
    const bool use_dancer = (flags & KAV_FLAG_MARATHON) && dancer_available_;
    if (use_dancer) kav_dancer_song(background_name.c_str());
    provide_assets();
    play_music_ = play_track(kav_chart_track());
    const int difficulty = setting(KAV_SETTING_DIFFICULTY);
    const int margin = kav_chart_margin((chart_name + ".stf").c_str());
    // Easy always gives 0. Otherwise the chart's margin counts, one higher on hard, and at most 5:
    // a margin of 2 gives 3 on hard, and 5 stays 5.
    const int judge = difficulty == KAV_DIFFICULTY_EASY ? 0 : std::min(margin + (difficulty == KAV_DIFFICULTY_HARD ? 1 : 0), 5);
    const double music = play_music_ ? std::max(audio_.music_ms(), 0.0) : 0.0;
    const bool double_play = (flags & KAV_FLAG_DOUBLE) != 0;
    const bool solo_right = players == 2 && !double_play;  // player 2 alone: the right pad
    // As in start_demo, the time is read at the call, right after the music's position, so that
    // the two belong together.
    if (!kav_begin(word0, players | word1 | flags, judge, double_play, stage, level, use_dancer,
                   static_cast<int>(std::time(nullptr)), now(), music, 0, solo_right)) {
        back_to_attract(now_ms);
    }
}

// Starts the parts in the order they depend on each other, then loops until the player quits.
// Returns 0 after a normal quit, 1 when the player asked to leave, and 2 when the game could not
// start.
int GameApp::run() {
    if (!window_.start_video()) return 2;
    startup_.mark("video");
    settings_ = load_settings();
    if (!read_library_state().extracted || !library_.open()) return fatal("The game has not been extracted yet.");
    startup_.mark("settings and library");
    if (!window_.create_window(settings_.wide ? 1280 : 960, 720, settings_.fullscreen)) return fatal("The game window could not be opened.");
    startup_.mark("window and context");
    // The attract's pictures are decoded while the engine starts, the intro sheet and the
    // selection's after the first frame; not earlier, as on two cores a worker beside the window's
    // making or the first frame's drawing slows them more than it saves. The machine's language is
    // not known yet, so every variant of the mode screen is decoded.
    prefetch_.start(library_, {kLogoKey, kTitleKey,
                               {"bga:md_sel1", mode_variant_key(KAV_LANGUAGE_ENGLISH), mode_variant_key(KAV_LANGUAGE_CHINA),
                                mode_variant_key(KAV_LANGUAGE_KOREA), "bga:cdsel", "bga:help"}});
    if (!kav_engine_start()) {
        std::fprintf(stderr, "%s", kav_renderer_log());
        return fatal("OpenGL could not be started.");
    }
    startup_.mark("engine");
    // The result is not checked, because the game also runs without sound.
    output_.start();
    for (int n = 0; n < 256; ++n) {
        if (const fs::path* path = library_.find("sfx:" + std::to_string(n))) audio_.load_sound(n, *path);
    }
    // A stored map that does not parse is replaced by the default one.
    input_ = HostInput(KeyMap::parse(settings_.keys).value_or(KeyMap{}), PadMap::parse(settings_.padMap).value_or(PadMap{}),
                       settings_.padDebounceMs);
    input_.pads().open_present();
    // Comes before the coin setup and start_attract, as both read these values through setting().
    if (settings_.machine) kav_settings_load_values(settings_.machine->data(), static_cast<int>(settings_.machine->size()));
    kav_coin_configure(setting(KAV_SETTING_COIN_SETTING), setting(KAV_SETTING_GAME_MODE) == KAV_GAME_MODE_EVENT);
    kav_set_wide(settings_.wide);
    kav_set_scene_opacity(settings_.sceneOpacity);
    kav_set_unlock_all(settings_.unlockAll);
    kav_set_verada(settings_.verada);
    kav_set_audio_offset(settings_.audioOffset);
    kav_set_visual_offset(settings_.visualOffset);
    startup_.mark("sounds and settings");
    std::string reason;
    if (!start_attract(reason)) return fatal("The game could not start: " + reason + ".");
    startup_.mark("documents and pictures");

    while (running_) {
        const double t = now();
        window_.raise_while_starting(t);
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // Audio device events end here; the others go on to the input with a fresh time, as
            // handling the earlier ones may have taken long.
            if (!output_.handle(event)) handle_event(event, now());
        }
        if (running_) answer(input_.handle_due(phase_, selection_ready_, now()));
        if (!running_) break;
        output_.keep_trying();
        // Events are polled on every pass, but drawing waits until a frame is due.
        if (!window_.frame_due(t)) continue;
        const double frame_start = now();
        int width = 1, height = 1;
        window_.drawable_size(width, height);
        // The music's position and the moment it belongs to are read together: `t` lies before
        // the events this pass handled, which a busy machine can make long, and the play's clock
        // would follow a position that late.
        const double monotonic = monotonic_now_ms();
        const double at = now();
        // -1 tells the engine that no music leads the play, so it runs on the host time given
        // beside it.
        const double music = playing() && play_music_ ? audio_.music_ms() : -1.0;
        kav_frame(width, height, at, music);
        clock_log_.frame(monotonic, music, kav_play_clock_ms(at));
        after_frame(t);
        window_.swap(frame_start);
        if (!started_) {
            startup_.first_frame_shown();
            finish_start();
            // The first frame stays on screen while the start finishes; the attract loop then
            // begins from that frame again, so that none of the logo's frames is skipped.
            if (phase_ == FlowPhase::kAttract) kav_attract_begin(now());
        }
    }
    audio_.close();
    SDL_Quit();
    return exit_code_;
}

}  // namespace

int run_game() {
    GameApp app;
    return app.run();
}

}  // namespace kav::desktop
