/*
 * Builds the command-line help and the version line as strings and returns them, printing nothing
 * itself. The help is put together from top to bottom: fixed prose, the table of default controls,
 * more prose around the default coin count and the data folder, then the extraction codes and the
 * environment variables. Default bindings, the coin count, the folder and the launcher's sentences
 * are looked up while the text is built, so they follow the code that owns them. The surrounding
 * prose is plain literals and has to be edited by hand when a mode, file or variable changes.
 */
#include "desktop/usage.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "desktop/files.h"
#include "desktop/launcher/launcher_texts.h"
#include "include/kav.h"
#include "screens/key_map.h"
#include "screens/machine_settings.h"
#include "screens/pad_map.h"

namespace kav::desktop {
namespace {

// What --extract and --sounds print when they fail; the launcher words each one as a sentence.
constexpr std::array<std::string_view, 9> kExtractionCodes = {
    "not-chd", "not-cd", "wrong-disc", "read-failed", "damaged", "no-space", "wrong-sound-rom", "busy", "no-memory"};

// The coin sits in the last column, index KAV_PANELS_PER_PAD; player_row and the header both rely
// on that place.
constexpr int kColumns = KAV_PANELS_PER_PAD + 1;  // the five panels and the coin
// The longest titles, such as "Player 1 keys", have 13 characters, which leaves two spaces before
// the first cell.
constexpr size_t kRowTitleWidth = 15;

using Row = std::array<std::string, kColumns>;

// Fills up with spaces on the right and does not cut: "busy" at width 17 gets 13 spaces, while a
// text of 17 characters or more comes back unchanged, with no gap after it.
std::string padded(std::string text, size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

// A player's five panels and coin, as named by `name_of(action)`.
template <typename NameOf>
Row player_row(int player, NameOf name_of) {
    Row row;
    // Panel actions are numbered player by player from 0, so with five panels player 0 has actions
    // 0 to 4 and player 1 has 5 to 9.
    for (int panel = 0; panel < KAV_PANELS_PER_PAD; ++panel) row[panel] = name_of(player * KAV_PANELS_PER_PAD + panel);
    row[KAV_PANELS_PER_PAD] = name_of(KAV_ACTION_COIN_1 + player);
    return row;
}

}  // namespace

std::string version_line() { return std::string("Solvane 2nd ") + KAV_VERSION + "\n"; }

// Shows the built-in bindings, not the user's saved ones: both maps are default-constructed and
// the settings are not read.
std::string default_controls_table() {
    const KeyMap keys;
    const PadMap pads;
    // Keys are shown by their label, whereas pad inputs appear as the map itself holds them.
    const auto key_of = [&](int action) { return key_label(keys.keys[static_cast<size_t>(action)]); };
    const auto pad_of = [&](int action) { return pads.inputs[static_cast<size_t>(action)]; };

    Row header;
    // The panel names must fit in the row, since copy does not check the destination's size. The
    // coin's title is written afterwards, into the last column.
    std::copy(kPanelEn.begin(), kPanelEn.end(), header.begin());
    header[KAV_PANELS_PER_PAD] = "Coin";
    const std::array<std::pair<std::string, Row>, 5> rows = {{
        {"", header},
        {"Player 1 keys", player_row(0, key_of)},
        {"Player 2 keys", player_row(1, key_of)},
        {"Player 1 pad", player_row(0, pad_of)},
        {"Player 2 pad", player_row(1, pad_of)},
    }};
    // The braces set the widths to zero, which the first std::max below reads.
    std::array<size_t, kColumns> widths{};
    for (const auto& [title, row] : rows) {
        // Each column is as wide as its longest cell plus a gap of two: a longest cell of 9
        // characters gives 11. Sizes count bytes, so the columns line up as long as the labels are
        // ASCII.
        for (int c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], row[c].size() + 2);
    }
    std::string table;
    for (const auto& [title, row] : rows) {
        std::string line = "  " + padded(title, kRowTitleWidth);
        for (int c = 0; c < kColumns; ++c) line += padded(row[c], widths[c]);
        // Removes the padding after the last cell, which would otherwise leave at least two spaces
        // at the end of each line.
        line.erase(line.find_last_not_of(' ') + 1);
        table += line + "\n";
    }
    std::string operator_keys;
    // Relies on the actions from KAV_ACTION_TEST to KAV_ACTION_CLEAR being consecutive. The names
    // in kOtherEn start at the first coin, hence the subtraction: index 0 is player 1's coin and
    // index 1 player 2's.
    for (int action = KAV_ACTION_TEST; action <= KAV_ACTION_CLEAR; ++action) {
        if (!operator_keys.empty()) operator_keys += ", ";
        operator_keys += key_of(action) + " " + kOtherEn[static_cast<size_t>(action - KAV_ACTION_COIN_1)];
    }
    // Stays out of the rows above, because its long list would widen the first column. The same
    // title width still starts it under the cells.
    table += "  " + padded("Operator keys", kRowTitleWidth) + operator_keys + "\n";
    table += "  " + padded("Escape", kRowTitleWidth) + "leaves the game, the key map or the calibration screen\n";
    return table;
}

std::string usage_text() {
    // KAV_VERSION has to be a string literal here, as it is joined to its neighbours at compile
    // time.
    std::string text = "Solvane 2nd " KAV_VERSION ": the arcade dance game, played from your own disc image.\n"
        "\n"
        "Usage: solvane [MODE]\n"
        "\n"
        "The first mode given decides; without one (or with only unknown arguments) the\n"
        "launcher window opens.\n"
        "\n"
        "  (no mode)             the launcher: choose your disc image and sound ROM,\n"
        "                        extract them, change the settings, start the game\n"
        "  --play                the game\n"
        "  --keys                the key map screen: bind keys and pad inputs\n"
        "  --calibrate           the audio calibration screen\n"
        "  --calibrate-visual    the visual calibration screen: move a flash onto the\n"
        "                        click track's beat to make up for a display's lag\n"
        "  --extract DISC.chd    turn your CHD disc image into the game's library,\n"
        "                        without a window; prints OK, or an extraction code\n"
        "                        on standard error\n"
        "  --sounds SOUND.u9     extract the sound effects of the machine's sound ROM\n"
        "                        (kav10.u9); extract the disc first\n"
        "  --help                this text\n"
        "  --version             the version\n"
        "\n"
        "How to play\n"
        "  Default keys and pad buttons:\n";
    text += default_controls_table();
    // The default setting, not the saved one, to agree with the "until changed" in the sentence
    // that prints it.
    const int coins = MachineSettings{}.coin_setting;
    text += "\n"
        "  Dance pads and other game controllers play too, plugged in before or while\n"
        "  the game runs: P1 is the first pad to arrive, P2 the second. Bind other keys\n"
        "  and any pad button, hat or axis with solvane --keys (Map controls in the\n"
        "  launcher); settings.json keeps them as \"keys\" and \"padMap\".\n"
        "  Test opens the operator's service menu: Test moves its cursor, Service\n"
        "  chooses. A credit costs the coins the machine settings ask for: " + std::to_string(coins) + " until\n"
        "  changed in the service menu's COIN OPTION (COIN SETTING), where FREE PLAY\n"
        "  makes every play free.\n"
        "\n"
        "Files\n"
        "  The data folder is $XDG_DATA_HOME/solvane-2nd (~/.local/share/solvane-2nd\n"
        "  when XDG_DATA_HOME is not set), or, for a portable install, a folder named\n"
        "  Data beside the program when it exists and is writable. Here that is\n"
        "  " + data_folder().string() + "\n"
        "  settings.json  the launcher's settings, the key and pad maps, the audio and\n"
        "                 visual offsets and the machine settings saved in the service\n"
        "                 menu\n"
        "  library/       the game's library extracted from the disc image\n"
        "  sfx/           the sound effects extracted from the sound ROM\n"
        "\n"
        "Exit status\n"
        "  0  the mode ended (Escape, the window closed) or the extraction succeeded\n"
        "  1  the mode could not start (no library, no display, no OpenGL 2.1) or the\n"
        "     extraction failed\n"
        "\n"
        "Extraction codes\n";
    // Each code is also the key of its launcher sentence, so a new code needs an English text
    // there and a larger array size. The longest, "wrong-sound-rom", has 15 characters, so width
    // 17 leaves two spaces.
    for (const std::string_view code : kExtractionCodes) {
        text += "  " + padded(std::string(code), 17) + std::string(launcher_text("en", code)) + "\n";
    }
    // Not one of kExtractionCodes, so its sentence is written here instead of coming from
    // launcher_text.
    text += "  " + padded("cancelled", 17) + "Stopped by Ctrl-C or another signal; the library stays as it was.\n";
    // This part contains "%s%N", so the finished text must be printed as data, not passed as a
    // printf format.
    text += "\n"
        "Environment\n"
        "  XDG_DATA_HOME          the base of the data folder, when an absolute path\n"
        "  HOME                   the base is HOME/.local/share otherwise\n"
        "  TMPDIR                 stands for HOME when HOME is not set\n"
        "  SOLVANE_STARTUP_TIMES  when set, the game prints how long each stage of its\n"
        "                         start took; set to the launch time (date +%s%N), also\n"
        "                         the time from launch to the first frame\n"
        "  SOLVANE_MUSIC_CLOCK    when set, the calibration screen and a play print the\n"
        "                         music's and the engine's clocks each frame (for\n"
        "                         bench/host and the tests)\n"
        "  SOLVANE_PAD_TIMES      when set, the game prints each pad step it takes, with\n"
        "                         its time and whether the kernel or the game's loop\n"
        "                         timed it\n"
        "  SOLVANE_SLOW_FRAMES    milliseconds (0 to 1000) added to every frame, to try\n"
        "                         the game on a slow machine\n"
        "  DISPLAY                the X display the windows open on; a mode that reaches\n"
        "                         no display says so and ends\n"
        "  SDL_VIDEODRIVER        SDL's video driver; one named here runs even when it\n"
        "                         shows nothing (offscreen, dummy)\n"
        "  SDL and GTK read their own, such as WAYLAND_DISPLAY and SDL_AUDIODRIVER.\n"
        "\n"
        "See solvane(6) for more.\n";
    return text;
}

}  // namespace kav::desktop
