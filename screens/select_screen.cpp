/*
 * Runs the choice of mode and song before a stage as a state machine that advances one frame on
 * every fourth engine step. Presses are latched between frames, read by the choice handlers, then
 * by joining and the pad codes, and cleared afterwards, so the order of those calls decides who
 * sees a press first. Results go into the shared session record, while the host is told what to do
 * through a queue of events. Once the song is fixed the screen rests until the host hands over the
 * title textures; a last event then starts play.
 */
#include "screens/select_screen.h"

#include <algorithm>

#include "gameplay/play_bits.h"

namespace kav {

namespace {
constexpr int32_t kModeScreenTrack = 4;
// Limits in frames. seconds_left() divides by 60 and drops the remainder, so a limit of 1200 reads
// zero from the 1141st frame on, when 59 are left.
constexpr int32_t kShortLimit = 1200;
constexpr int32_t kLongLimit = 3600;
constexpr int32_t kPreviewDelay = 20;
constexpr int32_t kRepeatFrames = 29;
constexpr int32_t kEventPair = kModCopy;
constexpr size_t kCodeLength = 8;

// Panels of one pad.
constexpr int kDownLeft = 0;
constexpr int kUpLeft = 1;
constexpr int kCenter = 2;
constexpr int kUpRight = 3;
constexpr int kDownRight = 4;

struct Digit {
    int panel;
    char digit;
};
// Panels pressed in the same frame enter a code in this order: 1, 3, 5, 7, 9.
constexpr Digit kDigits[] = {{kDownLeft, '1'}, {kDownRight, '3'}, {kCenter, '5'}, {kUpLeft, '7'}, {kUpRight, '9'}};

// The panel that picks each of the four slots.
constexpr int kSlotPanels[4] = {kUpLeft, kUpRight, kDownLeft, kDownRight};

// Replaces one field of a modifier word. Clearing the mask first lets a new speed displace the
// earlier one instead of merging with its bits.
int32_t with_bits(int32_t word, int32_t mask, int32_t bits) { return (word & ~mask) | bits; }
}  // namespace

SelectScreen::SelectScreen(const Setup& setup, const Assets& assets)
    : config(setup.config),
      box(setup.coins),
      session(setup.session),
      event_mode(setup.event_mode),
      stage_count(setup.stage_count),
      clear_counts(setup.clear_counts),
      unlock_all(setup.unlock_all),
      verada(setup.verada),
      sel1_bga(setup.sel1),
      sel2_bga(setup.sel2),
      cdsel_bga(setup.cdsel) {
    // All three pictures must be set in the setup, since they are dereferenced here without a
    // test.
    sel1_player = BgaPlayer(*sel1_bga, assets, missing);
    sel2_player = BgaPlayer(*sel2_bga, assets, missing);
    cdsel_player = BgaPlayer(*cdsel_bga, assets, missing);
    hud = CreditHud(assets);
    if (const Texture* t = assets.texture("", "dec2")) dec2 = *t;
    time_limit = kShortLimit;
    // Event mode fixes the mode and skips the mode screen. With two players already in, setting
    // the pair bit in the first word is enough, because chart_name() joins both words before
    // testing it.
    if (event_mode && session->stage == 1) {
        session->mode = 7;
        session->modifiers = {both_in() ? kEventPair : 0, 0};
        start_song_choice();
    } else if (session->stage == 1) {
        start_mode_screen();
    } else {
        // Later stages keep the mode and the modifiers already in the session; only
        // start_mode_screen() and the event branch above reset them.
        start_song_choice();
    }
}

void SelectScreen::step() {
    // The count is tested before it rises, so the very first step already runs a frame.
    const bool frame = steps % 4 == 0;
    ++steps;
    if (!frame) return;
    ++frames;
    // The old count is compared, so the title stays for 100 frames. Leaving the state in the same
    // branch keeps the start event from being queued twice.
    if (state == kTitleShown && title_frames++ > 98) {
        state = kDone;
        events.push_back(kStartPlay);
    }
    run_loop();
}

void SelectScreen::press(int lane) {
    if (lane < 0 || lane >= 10) return;
    // Stays set until a frame has used it, so a tap released between two frames still counts,
    // while `held` follows the panel. Lanes 0 to 4 are the first player's pad, 5 to 9 the
    // second's.
    pressed[static_cast<size_t>(lane)] = true;
    held[static_cast<size_t>(lane)] = true;
}

void SelectScreen::release(int lane) {
    if (lane >= 0 && lane < 10) held[static_cast<size_t>(lane)] = false;
}

std::optional<int32_t> SelectScreen::take_event() {
    if (events.empty()) return std::nullopt;
    const int32_t event = events.front();
    events.erase(events.begin());
    return event;
}

void SelectScreen::run_loop() {
    if (state == kModeScreen) {
        mode_frame();
    } else if (state == kSongChoice) {
        song_frame();
    }
}

void SelectScreen::mode_frame() {
    if (mode_phase == kModeChoosing) mode_choice();
    join_players();
    read_codes();
    // A code may just have moved on to the song choice. The frame is then closed by the song side,
    // so the fresh counters are not advanced by the mode screen's rules.
    if (state == kSongChoice) {
        end_song_frame();
        return;
    }
    pressed = {};
    const int32_t before = phase_frames;
    ++phase_frames;
    ++anim;
    if (mode_phase == kModeChosen) {
        // The second increment makes the leaving animation run at double speed: the old value goes
        // 0, 2, 4 and passes 142 in the 73rd frame.
        ++phase_frames;
        if (before > 142) start_song_choice();
    } else if (mode_phase == kModeAppearing) {
        mode_phase = kModeChoosing;
    }
}

void SelectScreen::song_frame() {
    if (music_phase == kBrowsing) {
        catalogue_choice();
    } else if (music_phase == kChoosingSlot) {
        slot_choice();
    }
    join_players();
    read_codes();
    end_song_frame();
}

// Closes each frame of the song choice: drops the presses and advances the counters, comparing
// their old values. It runs after the handlers, so a counter they set to 0 leaves this frame as 1.
void SelectScreen::end_song_frame() {
    pressed = {};
    const int32_t pf = phase_frames++;
    const int32_t a = anim++;
    if (music_phase == kSongsAppearing) {
        // Overrides the increment above: the slide-in moves in fours, and the old value first
        // reaches 38 as 40, in the eleventh frame.
        anim = a + 4;
        if (a >= 38) {
            anim = 0;
            music_phase = browsing_mode() ? kBrowsing : kChoosingSlot;
        }
    } else if (music_phase == kBrowsing) {
        if (cursor == kNothing && pf > 28) browse_dir = kSettled;
    } else if (music_phase == kSongChosen && pf >= 30) {
        // From here chosen() refers to the right slot, so the host should ask for chart and title
        // names only after the title request. The group and slot are stored for chart_name() and
        // for the next stage's song list.
        state = kChosen;
        chosen_slot = cursor;
        session->group = browse_group;
        session->prev_slot = cursor;
        events.push_back(kStopMusic);
        events.push_back(kRequestTitle);
    }
}

void SelectScreen::start_mode_screen() {
    state = kModeScreen;
    session->modifiers = {0, 0};
    // The two start values differ on purpose. Equal values mean a confirmed choice, so nothing can
    // be confirmed before a press or the end of the countdown.
    cursor_prev = 8;
    cursor = kNothing;
    mode_phase = kModeAppearing;
    phase_frames = 0;
    anim = 0;
    timer_start = frames;
    preview_track = kModeScreenTrack;
    events.push_back(kModeMusic);
}

// Also entered again from the pad codes that switch to a hidden mode, which rebuilds the slots and
// restarts the countdown.
void SelectScreen::start_song_choice() {
    state = kSongChoice;
    build_song_list();
    time_limit = browsing_mode() ? kLongLimit : kShortLimit;
    cursor_prev = 8;
    cursor = kNothing;
    preview_started = false;
    phase_frames = 0;
    anim = 0;
    timer_start = frames;
    events.push_back(kStopMusic);
    music_phase = kSongsAppearing;
}

// Refreshes the number that the choice handlers and the drawing use. It must run before a handler
// tests `seconds`, or the decision would rest on the previous frame's value.
void SelectScreen::tick_timer() {
    seconds = seconds_left();
    if (seconds != announced) {
        announced = seconds;
        sounds.push(6, 5);
    }
}

// The first press of a corner moves the cursor and a second press of the same corner confirms it.
// From 9, up-left gives previous 9 and cursor 0; up-left again gives 0 and 0, which ends the
// choice. An expired countdown confirms as well, taking mode 0 if nothing was picked.
void SelectScreen::mode_choice() {
    for (size_t p = 0; p < 2; ++p) {
        if (!is_in(p)) continue;
        const bool* pad = &pressed[5 * p];
        if (!(pad[kUpLeft] || pad[kUpRight] || pad[kDownLeft] || pad[kDownRight])) continue;
        cursor_prev = cursor;
        phase_frames = 0;
        sounds.push(3, 2);
        if (pad[kUpLeft]) cursor = 0;
        if (pad[kUpRight]) cursor = 1;
        // Down-left means mode 4 for two players and mode 2 for one. With several corners pressed
        // in one frame, the last test that matches wins.
        if (pad[kDownLeft]) cursor = both_in() ? 4 : 2;
        if (pad[kDownRight]) cursor = 3;
    }
    tick_timer();
    if (cursor != cursor_prev && seconds > 0) return;
    if (cursor == kNothing) cursor = 0;
    session->mode = cursor;
    mode_phase = kModeChosen;
    phase_frames = 0;
    sounds.push(4, 3);
}

void SelectScreen::choose(int32_t slot) {
    cursor_prev = cursor;
    cursor = slot;
    acknowledge_press();
}

// Resetting `phase_frames` restarts everything timed from it: the preview delay, the scroll repeat
// and the cursor animation.
void SelectScreen::acknowledge_press() {
    preview_started = false;
    phase_frames = 0;
    sounds.push(3, 2);
    events.push_back(kStopMusic);
    sounds.push(255, 3);
    sounds.push(255, 6);
}

void SelectScreen::start_preview(int32_t selectable) {
    // The delay is matched exactly, so a preview begins in the 20th frame after the last press.
    // The range test also rejects kNothing, which would index past the slots.
    if (preview_started || phase_frames != kPreviewDelay || cursor < 0 || cursor >= selectable) return;
    preview_track = slots[static_cast<size_t>(cursor)].song.track + config->offsets[1];
    events.push_back(kPreview);
    preview_started = true;
}

// When the timer runs out with nothing under the cursor, the first slot that holds a song is
// taken, so that a locked or missing song is never played.
void SelectScreen::confirm_when_final(int32_t selectable) {
    if (cursor != cursor_prev && seconds > 0) return;
    if (cursor == kNothing) {
        cursor = 0;
        for (int32_t k = 0; k < selectable; ++k) {
            if (slots[static_cast<size_t>(k)].valid) {
                cursor = k;
                break;
            }
        }
    }
    phase_frames = 0;
    music_phase = kSongChosen;
    sounds.push(4, 3);
}

void SelectScreen::slot_choice() {
    for (size_t p = 0; p < 2; ++p) {
        // In mode 2 one player uses both pads, so the other pad chooses too although nobody has
        // joined on it.
        if (!is_in(p) && session->mode != 2) continue;
        for (int32_t slot = 0; slot < 4; ++slot) {
            if (pressed[5 * p + kSlotPanels[slot]] && slots[static_cast<size_t>(slot)].valid) choose(slot);
        }
    }
    tick_timer();
    start_preview(4);
    confirm_when_final(4);
}

void SelectScreen::catalogue_choice() {
    // All scroll presses of a frame end in this one value, so two players pressing together move
    // the catalogue by a single page.
    int32_t scroll = kSettled;
    for (size_t p = 0; p < 2; ++p) {
        if (!is_in(p)) continue;
        const bool* pad = &pressed[5 * p];
        // A press on an empty slot chooses nothing but is answered like any other.
        for (int32_t slot = 0; slot < 2; ++slot) {
            if (!pad[kSlotPanels[slot]]) continue;
            if (slots[static_cast<size_t>(slot)].valid) choose(slot);
            else acknowledge_press();
        }
        for (const auto& [panel, direction] : {std::pair{kDownLeft, kBack}, std::pair{kDownRight, kForward}}) {
            if (!pad[panel]) continue;
            scroll = direction;
            acknowledge_press();
        }
    }
    for (size_t p = 0; p < 2; ++p) {
        // A fresh press has just set the counter to 0, so it cannot repeat at once; a panel kept
        // down scrolls again every 29 frames. The reset below also stops the second pad from
        // repeating in the same frame.
        if (!is_in(p) || phase_frames < kRepeatFrames) continue;
        const bool* pad = &held[5 * p];
        if (!pad[kDownLeft] && !pad[kDownRight]) continue;
        scroll = pad[kDownRight] ? kForward : kBack;
        phase_frames = 0;
        sounds.push(16, 4);
    }
    start_preview(2);
    if (scroll != kSettled) browse(scroll);
    tick_timer();
    confirm_when_final(2);
}

// Moves by one page of two songs and wraps at both ends. With a length of 60, forward from 58
// gives 0 and back from 0 gives 58.
void SelectScreen::browse(int32_t direction) {
    const int32_t length = session->mode == 7 ? config->offsets[3] : config->offsets[2];
    int32_t p = browse_pos;
    if (direction == kBack) {
        p = p < 2 ? length - 2 : p - 2;
    } else {
        p = p + 2 >= length ? 0 : p + 2;
    }
    browse_pos = p;
    browse_dir = direction == kBack ? kBack : kForward;
    // The catalogue's groups begin at these positions; each group is a mode entry.
    static constexpr int32_t kGroupStart[4] = {0, 28, 44, 52};
    // Finds the last group starting at or before the position. Position 46 falls in group 2,
    // starting at 44, so it is list 0 with k = 2, the third and fourth songs. Because the starts
    // are multiples of 4, p % 4 is also the place within the list.
    int32_t group = 3;
    while (group > 0 && p < kGroupStart[group]) --group;
    const int32_t first = kGroupStart[group];
    browse_group = group;
    const int32_t list = (p - first) / 4;
    const int32_t k = p % 4;
    // The page being left moves to slots 2 and 3, which cannot be chosen here but are drawn
    // sliding out.
    slots[2] = slots[0];
    slots[3] = slots[1];
    const std::vector<StageSong>* songs = song_list(group, list);
    for (int32_t i = 0; i < 2; ++i) {
        const int32_t n = k + i;
        const bool exists = songs && n >= 0 && n < static_cast<int32_t>(songs->size());
        slots[static_cast<size_t>(i)] = exists ? Slot{(*songs)[static_cast<size_t>(n)], true} : Slot{};
    }
    if (session->mode != 7 && group == 0 && k == 2) {
        // 200 lies above both limits below, so unlocking everything removes nothing.
        const int32_t count = unlock_all ? 200 : first_count();
        if ((list == 4 && count < 30) || (list == 6 && count <= 19)) remove(1);
    }
    // The cursor belonged to the old page; without this reset a first press on the new page could
    // count as a confirmation.
    cursor_prev = 8;
    cursor = kNothing;
}

void SelectScreen::join_players() {
    if (both_in()) return;
    // On the mode screen the mode is not stored yet, so the cursor stands in for it. Modes 2 and 5
    // give one player both pads and leave no place for a second.
    const int32_t mode = state == kModeScreen ? cursor : session->mode;
    if (mode == 2 || mode == 5) return;
    for (size_t p = 0; p < 2; ++p) {
        // Worked out anew for each player, because a join just before it in the same frame may
        // have spent the last credit.
        const bool can_pay = box->free_play() || box->coin_count >= box->coins_per_credit;
        if (is_in(p) || !pressed[5 * p + kCenter] || !can_pay) continue;
        sounds.push(8, 1);
        session->players |= 1 << p;
        if (event_mode) {
            session->modifiers[p] |= kEventPair;
        } else {
            box->coin_count -= box->coins_per_credit;
        }
    }
}

void SelectScreen::read_codes() {
    for (size_t p = 0; p < 2; ++p) {
        if (!is_in(p)) continue;
        std::string& code = codes[p];
        for (const Digit& d : kDigits) {
            if (!pressed[5 * p + static_cast<size_t>(d.panel)]) continue;
            code.push_back(d.digit);
            // Keeps the last eight digits, so a code is found whatever was pressed before it. No
            // code contains a 5, so a center press in the middle breaks one off.
            if (code.size() > kCodeLength) code.erase(0, code.size() - kCodeLength);
            if (code.size() == kCodeLength) apply_code(p, code);
        }
    }
}

void SelectScreen::apply_code(size_t player, const std::string& code) {
    static constexpr const char* kKnown[] = {"37913791", "19371937", "73917391", "91739173", "13971397",
                                             "39173917", "71937193", "93719371", "17391739", "31793179",
                                             "79317931", "13791379", "97139713"};
    if (std::find(std::begin(kKnown), std::end(kKnown), code) == std::end(kKnown)) return;
    // `code` refers to the very string cleared next, so the comparisons below need this copy.
    const std::string typed = code;
    codes[player].clear();
    sounds.push(2, 1);
    int32_t& word = session->modifiers[player];
    int32_t& mode = session->mode;
    if (typed == "37913791") {
        word = 0;
        // Modes 3 and 5 share their song lists, so going back needs no rebuilding.
        if (mode == 5) mode = 3;
    } else if (typed == "19371937") {
        word |= kModFade;
    } else if (typed == "73917391") {
        word |= kModHalfTurn;
    } else if (typed == "91739173") {
        word = with_bits(word, kModSpeed, kModSpeedX8);
    } else if (typed == "13971397") {
        word = with_bits(word, kModSpeed, kModSpeedX4);
    } else if (typed == "39173917") {
        word = with_bits(word, kModSpeed, kModSpeedX2);
    } else if (typed == "71937193") {
        word = with_bits(word, kModPair, kModCopy);
    } else if (typed == "93719371") {
        word = with_bits(word, kModPair, kModMirror);
    } else if (typed == "17391739") {
        word |= kModRandom;
    } else if (typed == "31793179") {
        if (state == kModeScreen && mode_phase == kModeChoosing) {
            mode = 6;
            start_song_choice();
        }
    } else if (typed == "79317931") {
        if (state == kSongChoice && music_phase == kChoosingSlot && mode == 3 && !both_in()) {
            mode = 5;
            start_song_choice();
        }
    } else if (typed == "13791379") {
        word |= kModFirstRowOnly;
    } else if (typed == "97139713") {
        if (mode == 2 || mode == 5) word |= kModDoubleTwins;
    }
}

// Returns a borrowed pointer into the configuration, or null when the entry or list is out of
// range; callers then show no song.
const std::vector<StageSong>* SelectScreen::song_list(int32_t entry, int32_t list) const {
    if (entry < 0 || entry >= static_cast<int32_t>(config->modes.size())) return nullptr;
    const auto& lists = config->modes[static_cast<size_t>(entry)].lists;
    if (list < 0 || list >= static_cast<int32_t>(lists.size())) return nullptr;
    return &lists[static_cast<size_t>(list)];
}

void SelectScreen::fill(int32_t entry, int32_t list, size_t count) {
    const std::vector<StageSong>* songs = song_list(entry, list);
    if (!songs) return;
    for (size_t k = 0; k < count && k < songs->size(); ++k) slots[k] = Slot{(*songs)[k], true};
}

void SelectScreen::fetch(int32_t entry, size_t slot) {
    const std::vector<StageSong>* songs = song_list(entry, 0);
    slots[slot] = songs && !songs->empty() ? Slot{songs->front(), true} : Slot{};
}

void SelectScreen::raise_count(size_t which) {
    if (!clear_counts) return;
    int32_t& count = (*clear_counts)[which];
    // Stops at 200: a count of 199 or 200 both end there.
    count = std::min(count, 199) + 1;
}

// Fills the slots from the mode, the stage and the previous stage's slot and grade. In mode 1 it
// can also raise a clear counter, so it must run just once per selection.
void SelectScreen::build_song_list() {
    slots = {};
    const int32_t stage = session->stage;
    const int32_t c = session->prev_slot;
    const int32_t g = session->last_grade;
    switch (session->mode) {
        case 4:
        case 6:
        case 7:
            fill(0, 0, 2);
            browse_pos = 0;
            browse_group = 0;
            break;
        case 0:
            fill(0, stage - 1, 4);
            if (stage == 2 && (verada || (c == 2 && g <= 2))) fetch(4, 3);
            break;
        case 1: {
            // Five-stage credits start at list 2, others at list 3. Stage 3 of 3 would use list 5,
            // but coming from slot 2 or 3 leads to list 6.
            int32_t l = stage_count == 5 ? stage + 1 : stage + 2;
            if (stage_count == 3 && stage == 3 && c >= 2) l = 6;
            fill(0, l, 4);
            if (unlock_all) break;
            if (l == 4) {
                // The lock is tested before the counter rises: at 29 the song is still removed,
                // and the raise to 30 opens it for a later selection.
                if (first_count() < 30) remove(3);
                if (c == 0 && g <= 3) raise_count(0);
            } else if (l == 5) {
                if (c == 3 && g <= 3) raise_count(1);
            } else if (l == 6) {
                if (second_count() < 20) remove(3);
            }
            break;
        }
        case 2:
            fill(1, stage - 1, 4);
            if (stage == 4 && !unlock_all) {
                if (first_count() < 30) remove(0);
                if (second_count() < 20) remove(3);
            }
            break;
        case 3:
        case 5:
            fill(2, stage - 1, 4);
            if (stage == 2) {
                // Coming from the last slot, the first song of the mode's first list takes the
                // place of slot 0.
                if (c == 3) fetch(2, 0);
                if (g != 1 && !unlock_all) remove(3);
            }
            break;
        default:
            break;
    }
}

// Two players get the "_2" chart only when neither has a pair bit; with one set, both play from
// the "_1" chart. Mode 4 uses "_1" for two players as well.
std::string SelectScreen::chart_name() const {
    const bool pair = ((session->modifiers[0] | session->modifiers[1]) & kModPair) != 0;
    const bool couple = both_in() && !pair;
    const int32_t mode = session->mode;
    const char* suffix = "_1";
    if (mode == 6 || mode == 7) {
        suffix = session->group == 1 || session->group == 3 ? "_db" : couple ? "_2" : "_1";
    } else if (mode == 2 || mode == 5) {
        suffix = "_db";
    } else if (couple && mode != 4) {
        suffix = "_2";
    }
    return chosen().song.base + suffix;
}

StageTrack SelectScreen::song_track() const {
    if (config->tracks.empty()) return {};
    const int32_t last = static_cast<int32_t>(config->tracks.size()) - 1;
    return config->tracks[static_cast<size_t>(std::clamp(chosen().song.track, 0, last))];
}

std::vector<std::string> SelectScreen::title_textures() const {
    const std::string title = song_track().title;
    std::vector<std::string> names;
    for (char n = '1'; n <= '5'; ++n) names.push_back(title + "_" + n);
    return names;
}

void SelectScreen::title_ready(const Assets& assets) {
    struct Place {
        size_t texture;
        float x, y, width, height, left, top, right, bottom;
    };
    // Five textures cover 640 by 480 in six pieces. The fifth holds the right-hand strip in two
    // halves: its left 128 columns go at the top and its right 128 below them.
    static constexpr Place kPlaces[] = {
        {0, 0, 0, 256, 256, 0, 0, 256, 256},       {1, 256, 0, 256, 256, 0, 0, 256, 256},
        {2, 0, 256, 256, 224, 0, 0, 256, 224},     {3, 256, 256, 256, 224, 0, 0, 256, 224},
        {4, 512, 0, 128, 256, 0, 0, 128, 256},     {4, 512, 256, 128, 224, 128, 0, 256, 224},
    };
    const std::vector<std::string> names = title_textures();
    title_quads.clear();
    for (const Place& p : kPlaces) {
        const Texture* t = assets.texture("title", names[p.texture]);
        if (!t) continue;
        title_quads.push_back({*t, p.x, p.y, p.width, p.height, p.left, p.top, p.right, p.bottom});
    }
    title_frames = 0;
    state = kTitleShown;
}

}  // namespace kav
