// The launcher as a user meets it: `solvane` without arguments in a real GTK window on a private X
// server, read with tesseract, clicked and typed into with xdotool, on the synthetic game disc.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../game_window.h"
#include "screen_reader.h"
#include "window_camera.h"

namespace {

namespace fs = std::filesystem;
using kav::test::find_phrase;
using kav::test::Point;
using kav::test::read_text;
using kav::test::read_words;
using kav::test::run_command;
using kav::test::sleep_ms;

constexpr const char* kTitle = "^Solvane: 2nd Reimplementation$";

class LauncherWindow : public kav::test::GameWindow {
protected:
    void SetUp() override {
        GameWindow::SetUp();
        // No session bus under the private server: GTK keeps its own settings in memory.
        env_ += "GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 ";
        discs_ = home_ / "discs";
        fs::create_directories(discs_);
        fs::create_symlink(kav::test::game_disc(), discs_ / "game.chd");
        fs::create_symlink(kav::test::game_sound_rom(), discs_ / "kav10.u9");
        // This run's pictures only.
        fs::remove_all(shot_file("none").parent_path());
    }

    fs::path library() const { return home_ / "solvane-2nd" / "library"; }

    std::string xdotool(const std::string& arguments) { return run_command(env_ + "xdotool " + arguments + " 2>/dev/null"); }

    // The process that shows a window, empty while the window does not say.
    std::string window_pid(const std::string& id) {
        const std::string pid = xdotool("getwindowpid " + id);
        return pid.substr(0, pid.find('\n'));
    }

    // The visible windows of the launcher's and the game's title, each with its process id.
    std::vector<std::pair<std::string, std::string>> titled_windows() {
        std::vector<std::pair<std::string, std::string>> windows;
        std::istringstream ids(xdotool(std::string("search --onlyvisible --name '") + kTitle + "'"));
        for (std::string id; std::getline(ids, id);) windows.emplace_back(id, window_pid(id));
        return windows;
    }

    // Waits for a visible window of that title from a process other than the `others`.
    std::pair<std::string, std::string> wait_for_new_window(const std::vector<std::string>& other_pids, int timeout_ms = 60000) {
        for (int waited = 0; waited < timeout_ms; waited += 200) {
            for (const auto& [id, pid] : titled_windows()) {
                const bool known = !pid.empty() && std::find(other_pids.begin(), other_pids.end(), pid) == other_pids.end();
                if (known) return {id, pid};
            }
            sleep_ms(200);
        }
        return {};
    }

    Point window_size(const std::string& id) {
        const std::string geometry = xdotool("getwindowgeometry " + id);
        std::smatch m;
        if (!std::regex_search(geometry, m, std::regex("Geometry: (\\d+)x(\\d+)"))) return {};
        return {std::stoi(m[1]), std::stoi(m[2])};
    }

    bool process_runs(const std::string& pid) { return !pid.empty() && kill(std::stoi(pid), 0) == 0; }

    // The processes of this test, a line each: id, state, what the kernel waits in, command line;
    // and the launcher's exit status when it ended.
    std::string processes() {
        std::string out = "launcher's exit status: " + run_command("cat '" + (home_ / "status").string() + "' 2>&1");
        for (const int pid : own_processes()) {
            const fs::path proc = fs::path("/proc") / std::to_string(pid);
            out += std::to_string(pid) + " " + run_command("cut -d' ' -f3 " + (proc / "stat").string() + " 2>/dev/null | tr -d '\\n'") +
                   " " + run_command("cat " + (proc / "wchan").string() + " 2>/dev/null") + " " +
                   run_command("tr '\\0' ' ' < " + (proc / "cmdline").string() + " 2>/dev/null") + "\n";
        }
        return out;
    }

    // Photographs the window until it reads a text containing `phrase`; empty when it never does.
    std::string wait_for_text(const std::string& window, const std::string& name, const std::string& phrase,
                              const std::string& language = "eng", int timeout_ms = 30000) {
        std::string text;
        wait_for(window, name, timeout_ms, [&](const fs::path& picture) {
            text = read_text(picture, language);
            return text.find(phrase) != std::string::npos;
        });
        EXPECT_NE(text.find(phrase), std::string::npos) << "never read \"" << phrase << "\"; last read:\n" << text;
        return text;
    }

    // Clicks the middle of a phrase the window shows.
    void click_phrase(const std::string& window, const std::string& phrase, const std::string& language = "eng") {
        const std::optional<Point> at = find_phrase(read_words(shot(window, "before-click"), language), phrase);
        ASSERT_TRUE(at) << "no \"" << phrase << "\" to click";
        xdotool("mousemove --window " + window + " " + std::to_string(at->x) + " " + std::to_string(at->y) + " click 1");
    }

    // Picks an item of a pop-up menu: clicks the pop-up showing `current`, then `item` in the list
    // it opens over the window (a window of its own, so it is read from the screen where the
    // launcher stands).
    void choose_in_popup(const std::string& window, const std::string& current, const std::string& item) {
        ASSERT_NO_FATAL_FAILURE(click_phrase(window, current));
        const std::string geometry = xdotool("getwindowgeometry " + window);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(geometry, m, std::regex("Position: (\\d+),(\\d+)[\\s\\S]*Geometry: (\\d+)x(\\d+)")));
        const std::string area = std::string(m[3]) + "x" + std::string(m[4]) + "+" + std::string(m[1]) + "+" + std::string(m[2]);
        std::optional<Point> at;
        for (int tries = 0; tries < 20 && !at; ++tries) {
            const fs::path screen = shot_file("popup");
            run_command(env_ + "/usr/bin/import -window root -crop " + area + " +repage '" + screen.string() + "'");
            at = find_phrase(read_words(screen), item);
        }
        ASSERT_TRUE(at) << "the pop-up never showed \"" << item << "\"";
        xdotool("mousemove --window " + window + " " + std::to_string(at->x) + " " + std::to_string(at->y) + " click 1");
    }

    // Chooses a file in the file dialog of that title by typing its path, as a keyboard user does:
    // once the dialog is drawn, Ctrl+L opens its location field; Return takes the path once the
    // field shows it.
    void choose_file(const std::string& dialog_title, const fs::path& path) {
        std::string dialog;
        for (int i = 0; i < 150 && dialog.empty(); ++i) {
            dialog = xdotool("search --onlyvisible --name '^" + dialog_title + "$'");
            if (dialog.empty()) sleep_ms(200);
        }
        ASSERT_FALSE(dialog.empty()) << "no file dialog \"" << dialog_title << "\"";
        dialog = dialog.substr(0, dialog.find('\n'));
        ASSERT_NE(wait_for_text(dialog, "file-dialog", "Cancel").find("Cancel"), std::string::npos);
        const std::string name = path.filename().string();
        std::string text;
        for (int tries = 0; tries < 5 && text.find(name) == std::string::npos; ++tries) {
            xdotool("windowfocus --sync " + dialog);
            xdotool("key --delay 100 ctrl+l ctrl+a BackSpace");
            xdotool("type --delay 30 '" + path.string() + "'");
            text = read_text(shot(dialog, "file-dialog-typed"));
        }
        ASSERT_NE(text.find(name), std::string::npos) << "the dialog never showed the typed path:\n" << text;
        xdotool("key Return");
    }

    // A member of the saved settings file as Python reads it; "absent" when it is not there.
    std::string saved(const std::string& member) {
        const fs::path file = home_ / "solvane-2nd" / "settings.json";
        std::string value = run_command("python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get(sys.argv[2], \"absent\"))' '" +
                                        file.string() + "' " + member + " 2>/dev/null");
        if (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }

    // Waits until the settings file holds that value.
    bool saved_becomes(const std::string& member, const std::string& value) {
        for (int waited = 0; waited < 10000; waited += 100) {
            if (saved(member) == value) return true;
            sleep_ms(100);
        }
        ADD_FAILURE() << member << " stayed " << saved(member) << ", not " << value;
        return false;
    }

    fs::path discs_;
};

TEST_F(LauncherWindow, ChoosingTheDiscExtractsItWithRisingProgressThenTheSoundRom) {
    const std::string window = start_mode("");
    ASSERT_FALSE(window.empty()) << "the launcher did not open";
    std::string text = wait_for_text(window, "empty-english", "No game loaded yet.");
    for (const char* phrase : {"Solvane: 2nd Reimplementation", "Choose CHD file", "Add sound effects (kav10.u9)",
                               "No sound effects (optional).", "Launch game", "3D dancer opacity: 100%",
                               "Unlock hidden songs", "Verada (replaces Coldrun)", "Map controls", "Calibrate audio",
                               "Calibrate display", "Audio offset: 0 ms", "Visual offset: 0 ms", "Dance pad debounce (ms)"}) {
        EXPECT_NE(text.find(phrase), std::string::npos) << phrase << " in\n" << text;
    }
    const std::optional<Point> status = find_phrase(read_words(shot_file("empty-english")), "No game loaded yet.");
    ASSERT_TRUE(status);

    ASSERT_NO_FATAL_FAILURE(click_phrase(window, "Choose CHD file"));
    ASSERT_NO_FATAL_FAILURE(choose_file("Choose CHD file", discs_ / "game.chd"));
    // The status line and the progress bar under it, grabbed as fast as the server gives them while
    // the extraction runs, and until the window says the disc is ready: on a busy machine the
    // window shows the extraction's progress a while after the extraction made it, and may not
    // have shown most of it when the library's files are in place. Every different picture is
    // read afterwards.
    constexpr int kWidth = 460, kHeight = 60;
    const int top = status->y - 15;
    kav::test::WindowCamera camera(x_.display());
    std::vector<std::vector<uint8_t>> pictures;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < end) {
        const bool extracted = fs::exists(library() / "library.json");
        std::vector<uint8_t> picture = camera.grab(window, 0, top, kWidth, kHeight);
        if (picture.empty() || (!pictures.empty() && picture == pictures.back())) continue;
        if (extracted) {
            const fs::path file = shot_file("extracted").replace_extension(".ppm");
            kav::test::write_ppm(file, picture, kWidth, kHeight);
            ready = read_text(file).find("Ready") != std::string::npos;
        }
        pictures.push_back(std::move(picture));
    }
    text = wait_for_text(window, "ready", "Ready: game.chd");
    EXPECT_NE(text.find("Change CHD file"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(library() / "png" / "hud.png"));

    std::vector<int> percents;
    const std::regex extracting("Extracting\\S*\\s*(\\d{1,3})\\s*%");
    for (size_t i = 0; i < pictures.size(); ++i) {
        const fs::path file = shot_file("extracting-" + std::to_string(i)).replace_extension(".ppm");
        kav::test::write_ppm(file, pictures[i], kWidth, kHeight);
        const std::string read = read_text(file);
        std::smatch m;
        if (std::regex_search(read, m, extracting)) percents.push_back(std::stoi(m[1]));
    }
    ASSERT_GE(percents.size(), 2u) << "progress seen in " << pictures.size() << " pictures";
    for (size_t i = 1; i < percents.size(); ++i) EXPECT_LE(percents[i - 1], percents[i]) << "at picture " << i;
    EXPECT_LT(percents.front(), percents.back());
    EXPECT_LE(percents.back(), 100);

    ASSERT_NO_FATAL_FAILURE(click_phrase(window, "Add sound effects (kav10.u9)"));
    ASSERT_NO_FATAL_FAILURE(choose_file("Add sound effects \\(kav10.u9\\)", discs_ / "kav10.u9"));
    text = wait_for_text(window, "sounds-ready", "Sound effects ready.");
    EXPECT_NE(text.find("Change kav10.u9 file"), std::string::npos) << text;
    EXPECT_NE(text.find("Ready: game.chd"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(home_ / "solvane-2nd" / "sfx" / "sounds.json"));
}

TEST_F(LauncherWindow, EverySettingIsSavedAsItChangesAndSpanishRelabelsTheWindow) {
    extract_library();
    const std::string window = start_mode("");
    ASSERT_FALSE(window.empty()) << "the launcher did not open";
    wait_for_text(window, "english", "Ready: game-");

    ASSERT_NO_FATAL_FAILURE(choose_in_popup(window, "Original (4:3)", "Widescreen (16:9)"));
    EXPECT_TRUE(saved_becomes("wide", "1"));
    ASSERT_NO_FATAL_FAILURE(choose_in_popup(window, "Windowed", "Fullscreen"));
    EXPECT_TRUE(saved_becomes("fullscreen", "1"));
    ASSERT_NO_FATAL_FAILURE(click_phrase(window, "Unlock hidden songs"));
    EXPECT_TRUE(saved_becomes("unlockAll", "1"));
    ASSERT_NO_FATAL_FAILURE(click_phrase(window, "Verada (replaces Coldrun)"));
    EXPECT_TRUE(saved_becomes("verada", "1"));

    // The pad debounce field under its label shows the default; a typed value is taken with Tab.
    {
        const std::vector<kav::test::ReadWord> words = read_words(shot(window, "debounce"));
        const std::optional<Point> label = find_phrase(words, "Dance pad debounce (ms)");
        ASSERT_TRUE(label) << "no pad debounce label";
        const auto left = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "Dance"; });
        ASSERT_NE(left, words.end());
        xdotool("mousemove --window " + window + " " + std::to_string(left->x + 10) + " " + std::to_string(label->y + 30) +
                " click 1");
        xdotool("key --delay 100 ctrl+a BackSpace");
        xdotool("type --delay 50 25");
        xdotool("key Tab");
        EXPECT_TRUE(saved_becomes("padDebounceMs", "25"));
    }

    // The slider lies between its label and the first checkbox, as wide as the column.
    const std::vector<kav::test::ReadWord> words = read_words(shot(window, "settings"));
    const std::optional<Point> label = find_phrase(words, "3D dancer opacity: 100%");
    const std::optional<Point> below = find_phrase(words, "Unlock hidden songs");
    ASSERT_TRUE(label && below);
    const auto left = std::find_if(words.begin(), words.end(), [](const auto& w) { return w.text == "3D"; });
    ASSERT_NE(left, words.end());
    xdotool("mousemove --window " + window + " " + std::to_string(left->x + 400 * 45 / 100) + " " +
            std::to_string((label->y + below->y) / 2) + " click 1");
    std::string opacity;
    for (int waited = 0; waited < 10000 && (opacity = saved("sceneOpacity")) == "absent"; waited += 100) sleep_ms(100);
    ASSERT_NE(opacity, "absent") << "the slider's value was not saved";
    const int value = std::stoi(opacity);
    EXPECT_EQ(value % 5, 0);
    EXPECT_GT(value, 20);
    EXPECT_LT(value, 70);
    wait_for_text(window, "opacity", "3D dancer opacity: " + opacity + "%");

    ASSERT_NO_FATAL_FAILURE(choose_in_popup(window, "English", "Spanish"));
    EXPECT_TRUE(saved_becomes("language", "es"));
    const std::string text = wait_for_text(window, "spanish", "Listo: game-", "spa");
    for (const char* phrase : {"Instrucciones", "Cambiar archivo CHD", "Agregar efectos de sonido (kav10.u9)",
                               "Sin efectos de sonido (opcional).", "Mapear controles", "Calibrar audio",
                               "Lanzar juego", "Configuraciones adicionales", "Pantalla completa", "Español",
                               "Desbloquear canciones ocultas", "Antirrebote de las alfombras (ms)"}) {
        EXPECT_NE(text.find(phrase), std::string::npos) << phrase << " in\n" << text;
    }
    EXPECT_NE(text.find(": " + opacity + "%"), std::string::npos) << text;
    // The other settings stayed as they were saved.
    EXPECT_EQ(saved("wide"), "1");
    EXPECT_EQ(saved("fullscreen"), "1");
    EXPECT_EQ(saved("sceneOpacity"), opacity);
}

TEST_F(LauncherWindow, AChdThatIsNotACdWarnsWithItsSentenceAndKeepsTheLibrary) {
    extract_library();
    const auto before = fs::last_write_time(library() / "library.json");
    const fs::path hard_disk = discs_ / "hard-disk.chd";
    int status = -1;
    run_command("python3 '" + std::string(KAV_SOURCE_DIR) + "/tools/make-test-disc' -o '" + hard_disk.string() +
                    "' --hard-disk 1048576 2>&1",
                &status);
    ASSERT_EQ(status, 0);

    const std::string window = start_mode("");
    ASSERT_FALSE(window.empty()) << "the launcher did not open";
    wait_for_text(window, "ready", "Ready: game-");
    ASSERT_NO_FATAL_FAILURE(click_phrase(window, "Change CHD file"));
    ASSERT_NO_FATAL_FAILURE(choose_file("Choose CHD file", hard_disk));
    const std::string text = wait_for_text(window, "not-cd", "That CHD is not a CD image.");
    EXPECT_NE(text.find("Change CHD file"), std::string::npos) << text;

    // The sentence is drawn in the warning colour, an orange no other text of the window has.
    const fs::path picture = shot_file("not-cd");
    const double warm = kav::test::measured(
        "/usr/bin/convert '" + picture.string() +
        "' -fx '(abs(r-1.0)<0.08 && abs(g-0.541)<0.08 && abs(b-0.361)<0.08) ? 1 : 0' -format '%[fx:mean*w*h]' info:");
    EXPECT_GT(warm, 50) << "pixels in the warning colour";
    EXPECT_EQ(fs::last_write_time(library() / "library.json"), before);
}

// While another extraction holds the data folder (this test holds its lock), choosing the disc
// says so at once and keeps the library; closing the launcher in the middle of its own extraction
// then stops the job between two tasks: the launcher ends, its staging folder is gone and the old
// library stays.
TEST_F(LauncherWindow, AnotherExtractionIsReportedAndClosingDuringAJobKeepsTheLibrary) {
    extract_library();
    const fs::path data = home_ / "solvane-2nd";
    const auto before = fs::last_write_time(library() / "library.json");
    const std::string window = start_mode("");
    ASSERT_FALSE(window.empty()) << "the launcher did not open";
    wait_for_text(window, "ready", "Ready: game-");
    const std::string pid = window_pid(window);
    ASSERT_TRUE(process_runs(pid));

    const int lock = ::open((data / ".extraction.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    ASSERT_NO_FATAL_FAILURE(click_phrase(window, "Change CHD file"));
    ASSERT_NO_FATAL_FAILURE(choose_file("Choose CHD file", discs_ / "game.chd"));
    wait_for_text(window, "busy", "Another extraction is running");
    ::close(lock);
    EXPECT_EQ(fs::last_write_time(library() / "library.json"), before);

    ASSERT_NO_FATAL_FAILURE(click_phrase(window, "Change CHD file"));
    ASSERT_NO_FATAL_FAILURE(choose_file("Choose CHD file", discs_ / "game.chd"));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!fs::exists(data / "library.new") && std::chrono::steady_clock::now() < give_up) sleep_ms(1);
    ASSERT_TRUE(fs::exists(data / "library.new")) << "the extraction never started";
    // Held while the quit key is queued, so that it lands in the middle of the job.
    ASSERT_EQ(kill(std::stoi(pid), SIGSTOP), 0);
    xdotool("windowfocus --sync " + window);
    xdotool("key ctrl+q");
    ASSERT_EQ(kill(std::stoi(pid), SIGCONT), 0);
    EXPECT_EQ(wait_for_exit(20000), 0) << processes();
    EXPECT_FALSE(fs::exists(data / "library.new"));
    EXPECT_EQ(fs::last_write_time(library() / "library.json"), before);
    EXPECT_TRUE(fs::exists(library() / "png" / "hud.png"));
}

TEST_F(LauncherWindow, LaunchGameStartsTheGameAndEndsEscapeBringsItBackAndCtrlQQuits) {
    extract_library();
    const std::string window = start_mode("");
    ASSERT_FALSE(window.empty()) << "the launcher did not open";
    wait_for_text(window, "ready", "Ready: game-");
    const std::string launcher_pid = window_pid(window);

    // Return presses "Launch game".
    xdotool("windowfocus --sync " + window);
    xdotool("key Return");
    EXPECT_EQ(wait_for_exit(20000), 0) << "the launcher did not end";
    const auto [game, game_pid] = wait_for_new_window({launcher_pid});
    ASSERT_FALSE(game.empty()) << "no game window";
    EXPECT_EQ(window_size(game).x, 960);
    EXPECT_EQ(window_size(game).y, 720);
    EXPECT_FALSE(wait_for(game, "game", 20000, [](const fs::path& p) { return kav::test::bright(p); }).empty());

    // Escape leaves the game, which opens a new launcher.
    key(game, "Escape");
    const auto [again, again_pid] = wait_for_new_window({launcher_pid, game_pid});
    ASSERT_FALSE(again.empty()) << "no launcher after the game";
    wait_for_text(again, "launcher-again", "Launch game");
    for (int waited = 0; waited < 10000 && process_runs(game_pid); waited += 100) sleep_ms(100);
    EXPECT_FALSE(process_runs(game_pid));

    xdotool("windowfocus --sync " + again);
    xdotool("key ctrl+q");
    for (int waited = 0; waited < 10000 && process_runs(again_pid); waited += 100) sleep_ms(100);
    EXPECT_FALSE(process_runs(again_pid)) << "Ctrl+Q did not end the launcher";
}

// Calibrate display starts the visual calibration screen the same way.
TEST_F(LauncherWindow, MapControlsAndCalibrateAudioStartTheirScreens) {
    extract_library();
    std::string window = start_mode("");
    ASSERT_FALSE(window.empty()) << "the launcher did not open";
    wait_for_text(window, "ready", "Map controls");
    std::vector<std::string> pids = {window_pid(window)};

    for (const char* button : {"Map controls", "Calibrate audio", "Calibrate display"}) {
        SCOPED_TRACE(button);
        ASSERT_NO_FATAL_FAILURE(click_phrase(window, button));
        // One click starts the screen: a launcher that still runs without it lost the click.
        const auto [screen, screen_pid] = wait_for_new_window(pids);
        if (screen.empty()) shot(window, "after-click");
        ASSERT_FALSE(screen.empty()) << (process_runs(pids.back()) ? "the launcher lost the click" : "no screen window")
                                     << "; the test's processes:\n" << processes();
        pids.push_back(screen_pid);
        EXPECT_EQ(window_size(screen).x, 640);
        EXPECT_EQ(window_size(screen).y, 480);
        shot(screen, std::string(button) == "Map controls" ? "key-map"
                     : std::string(button) == "Calibrate audio" ? "calibration"
                                                                 : "visual-calibration");
        key(screen, "Escape");
        const auto [next, next_pid] = wait_for_new_window(pids);
        ASSERT_FALSE(next.empty()) << "no launcher after the screen";
        pids.push_back(next_pid);
        window = next;
        wait_for_text(window, "back", "Calibrate audio");
    }
    xdotool("windowfocus --sync " + window);
    xdotool("key ctrl+q");
    for (int waited = 0; waited < 10000 && process_runs(pids.back()); waited += 100) sleep_ms(100);
    EXPECT_FALSE(process_runs(pids.back()));
}

TEST_F(LauncherWindow, TheDemoBuildsItsDiscExtractsItAndOpensTheLauncherReady) {
    const fs::path demo = home_ / "demo";
    run_command(env_ + "'" + std::string(KAV_SOURCE_DIR) + "/scripts/demo' '" + KAV_BINARY_DIR + "' '" + demo.string() +
                "' > '" + (home_ / "demo.log").string() + "' 2>&1 &");
    std::string window;
    for (int i = 0; i < 900 && window.empty(); ++i) {
        window = xdotool(std::string("search --onlyvisible --name '") + kTitle + "'");
        if (window.empty()) sleep_ms(200);
    }
    ASSERT_FALSE(window.empty()) << "the demo opened no launcher:\n" << run_command("cat '" + (home_ / "demo.log").string() + "'");
    window = window.substr(0, window.find('\n'));
    const std::string text = wait_for_text(window, "demo", "Ready: game.chd");
    EXPECT_NE(text.find("Sound effects ready."), std::string::npos) << text;
    // The demo keeps its library in a data folder of its own, never the user's.
    EXPECT_TRUE(fs::exists(demo / "data" / "solvane-2nd" / "library" / "library.json"));
    EXPECT_FALSE(fs::exists(library()));
    xdotool("windowfocus --sync " + window);
    xdotool("key ctrl+q");
}

}  // namespace
