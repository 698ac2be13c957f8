// The game as a user meets it: `solvane --play` in a real window on a private X server, on a
// library extracted from the synthetic disc, driven with xdotool and photographed with import.
// The fixture and the picture measures the window tests share.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "game_disc.h"
#include "xvfb.h"

namespace kav::test {

namespace fs = std::filesystem;

inline void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Looking at pictures runs behind the game it looks at (the tests and their programs run at
// kProgramNice), level with the machine's other work: any lower and two busy processes starve it
// past the tests' waits.
inline const std::string kMeasuringNice = "nice -n " + std::to_string(-kProgramNice) + " ";

// ImageMagick's answer to a measuring command as a number. A command that gives no number (a
// missing tool or picture) fails the test, and the NaN it returns makes every comparison false.
inline double measured(const std::string& command) {
    int status = -1;
    const std::string out = run_command(kMeasuringNice + command + " 2>&1", &status);
    char* end = nullptr;
    const double value = std::strtod(out.c_str(), &end);
    if (status != 0 || end == out.c_str()) {
        ADD_FAILURE() << "no measurement from: " << command << "\n" << out;
        return std::nan("");
    }
    return value;
}

// Mean brightness (0..1) of a region of a picture.
inline double mean_of(const fs::path& picture, const std::string& crop = "") {
    const std::string region = crop.empty() ? "" : " -crop " + crop + " +repage";
    return measured("/usr/bin/convert '" + picture.string() + "'" + region + " -format '%[fx:mean]' info:");
}

// How different two pictures are: the mean absolute error, 0 for identical pictures. `mask` is
// ImageMagick drawing that blacks out parts of the difference before it is measured.
inline double difference(const fs::path& a, const fs::path& b, const std::string& crop, const std::string& mask = "") {
    return measured("/usr/bin/convert '" + a.string() + "' '" + b.string() + "' -crop " + crop +
                    " +repage -compose difference -composite " + mask + " -format '%[fx:mean]' info:");
}

// Regions of the 960 x 720 window: the whole of it, the upper play field where arrows scroll, and
// player 1's start prompt, which shows only while a credit is there to start with.
inline const std::string kWhole = "960x720+0+0";
inline const std::string kPlayField = "960x500+0+0";
inline const std::string kStartPrompt = "150x45+155+578";

// Differences between two pictures half a second apart: a still screen changes less than kStill;
// scrolling arrows change more than kMoving, but far less than a cut to another screen.
constexpr double kStill = 0.008;
constexpr double kMoving = 0.012;
constexpr double kCut = 0.15;

// The synthetic disc's screens each have a marker crossing their background without end, on the
// diagonal from game (40, 360) to (560, 40): it alone moves on a still screen, by up to kStill in
// half a second on the title, so stillness is measured away from its path.
inline const std::string kOffMarkerPath = "-stroke black -strokewidth 160 -draw 'line 60,540 840,60'";

// The longest a picture of a window may take: far longer than a capture on a busy machine, far
// shorter than a test's wait for a screen.
constexpr int kCaptureSeconds = 10;

inline bool scrolling(double change) { return change > kMoving && change < kCut; }

inline bool bright(const fs::path& picture) { return mean_of(picture) > 0.15; }

// The intro's scan lines: game row 1 is window row 2 at 960 x 720.
inline bool scan_lines(const fs::path& picture) { return mean_of(picture, "960x1+0+2") < 0.05 && mean_of(picture) > 0.05; }

// The results' rows, in the middle of the screen.
inline const std::string kResultRows = "190x440+385+140";

// The results once every row has counted up: a dark screen with the rows lit.
inline bool results_shown(const fs::path& p) { return mean_of(p) < 0.15 && mean_of(p, kResultRows) > 0.3; }

class GameWindow : public testing::Test {
protected:
    void SetUp() override {
        // This test's threads and the programs it starts run before the machine's other work.
        setpriority(PRIO_PROCESS, 0, kProgramNice);
        // Pictures of an earlier run of this test must never stand in for one this run failed to take.
        fs::remove_all(shot_file("any").parent_path());
        ASSERT_FALSE(x_.display().empty()) << "Xvfb did not start";
        home_ = kav::test::make_temp_folder("solvane-play");
        env_ = "DISPLAY=" + x_.display() + " XDG_DATA_HOME='" + home_.string() + "' SDL_AUDIODRIVER=dummy ";
    }
    // What the test started and left running ends here: asked to end, and killed when it has not
    // after a few seconds (a program busy outside its event loop, as the pad player is while it
    // waits for its pipe, never sees the request).
    void TearDown() override {
        for (const int pid : own_processes()) kill(pid, SIGTERM);
        for (int waited = 0; waited < 3000 && !own_processes().empty(); waited += 100) sleep_ms(100);
        for (const int pid : own_processes()) kill(pid, SIGKILL);
        fs::remove_all(home_);
    }

    // The processes this test started, also the instances the program started in sessions of
    // their own (a launcher after Escape): each is known by this test's own data folder in its
    // environment.
    std::vector<int> own_processes() const {
        const std::string mark = "XDG_DATA_HOME=" + home_.string();
        std::vector<int> pids;
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream environment(entry.path() / "environ", std::ios::binary);
            bool ours = false;
            for (std::string variable; !ours && std::getline(environment, variable, '\0');) ours = variable == mark;
            if (ours) pids.push_back(std::stoi(name));
        }
        return pids;
    }

    // Gives the test's data folder the game disc's library, as an extraction leaves it.
    void extract_library() {
        const fs::path extracted = kav::test::extracted_game_disc();
        ASSERT_FALSE(extracted.empty()) << "the game disc could not be extracted";
        std::error_code error;
        fs::copy(extracted / "solvane-2nd", home_ / "solvane-2nd", fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        ASSERT_FALSE(error) << error.message();
    }

    // Starts the game in the background, with more environment when given; returns the window id
    // once it shows.
    std::string start_game(const std::string& environment = "") { return start_mode("--play", environment); }

    // Starts the program (or another that runs its modes) in a windowed mode ("--play", "--keys",
    // "--calibrate") in the background; returns the window id once it shows. Its output goes to
    // game.log, its exit status to status. The window is the one of the process started here: a
    // mode that ends with Escape opens a launcher of the same title, which a later start must not
    // take for its own window.
    std::string start_mode(const std::string& mode, const std::string& environment = "",
                           const std::string& program = std::string(KAV_BINARY_DIR) + "/solvane") {
        fs::remove(home_ / "status");
        fs::remove(home_ / "pid");
        run_command(env_ + environment + "sh -c \"'" + program + "' " + mode + " > '" + (home_ / "game.log").string() +
                    "' 2>&1 & echo \\$! > '" + (home_ / "pid").string() + "'; wait \\$!; echo \\$? > '" +
                    (home_ / "status").string() + "'\" > /dev/null 2>&1 &");
        for (int i = 0; i < 100; ++i) {
            const std::string pid = run_command("cat '" + (home_ / "pid").string() + "' 2>/dev/null");
            if (!pid.empty()) {
                const std::string id = run_command(env_ + "xdotool search --all --pid " + pid.substr(0, pid.find('\n')) +
                                                   " --name '^Solvane: 2nd Reimplementation$' 2>/dev/null");
                if (!id.empty()) return id.substr(0, id.find('\n'));
            }
            sleep_ms(100);
        }
        ADD_FAILURE() << "no window of " << mode << " within 10 s; " << what_runs();
        return {};
    }

    // What the program started last is doing, and which windows the server shows: for a test whose
    // window did not come.
    std::string what_runs() const {
        const std::string pid = run_command("head -n 1 '" + (home_ / "pid").string() + "' 2>/dev/null");
        std::string out = "process " + pid;
        if (!pid.empty()) {
            const std::string id = pid.substr(0, pid.find('\n'));
            out += run_command("cat /proc/" + id + "/status 2>/dev/null | grep -E '^(State|Threads)'");
            out += "its threads wait in: " +
                   run_command("for t in /proc/" + id + "/task/*; do cat $t/wchan; echo; done 2>/dev/null | sort | uniq -c");
        }
        out += "windows: " + run_command(env_ + "sh -c 'for w in $(xdotool search --name . 2>/dev/null); do echo $w "
                                                "$(xdotool getwindowpid $w 2>/dev/null) $(xdotool getwindowname $w); "
                                                "done'");
        std::string pids;
        for (const int own : own_processes()) pids += (pids.empty() ? "" : ",") + std::to_string(own);
        if (!pids.empty()) out += "its processes:\n" + run_command("ps -o pid,stat,etime,args -p " + pids);
        return out + "output: " + run_command("cat '" + (home_ / "game.log").string() + "' 2>/dev/null");
    }

    // Where a test's screenshot of that name is kept: build/screenshots/<test>/, one folder a test,
    // so that tests running side by side never overwrite each other's pictures.
    static fs::path shot_file(const std::string& name) {
        const fs::path folder = fs::path(KAV_BINARY_DIR) / "screenshots" /
                                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder);
        return folder / (name + ".png");
    }

    // Photographs the window into the test's picture of that name. A capture that fails, or takes
    // longer than kCaptureSeconds (the window has gone), fails the test and gives an empty path.
    fs::path shot(const std::string& window, const std::string& name) {
        const fs::path file = shot_file(name);
        fs::remove(file);
        int status = -1;
        const std::string out =
            run_command(env_ + "timeout -k 2 " + std::to_string(kCaptureSeconds) + " " + kMeasuringNice +
                            "/usr/bin/import -window " + window + " '" + file.string() + "' 2>&1",
                        &status);
        std::error_code error;
        if (status != 0 || fs::file_size(file, error) == 0 || error) {
            ADD_FAILURE() << "could not photograph window " << window << " as " << name << " (status " << status
                          << (status == 124 ? ", timed out" : "") << "): " << out;
            return {};
        }
        return file;
    }

    // Photographs the window until the picture shows what `ready` looks for; empty when the time is
    // up first. The screens follow the game's clock, which a busy machine slows, so no test waits a
    // fixed time for a screen.
    fs::path wait_for(const std::string& window, const std::string& name, int timeout_ms,
                      const std::function<bool(const fs::path&)>& ready) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        do {
            const fs::path picture = shot(window, name);
            if (picture.empty()) return {};
            if (ready(picture)) return picture;
            sleep_ms(200);
        } while (std::chrono::steady_clock::now() < end);
        return {};
    }

    // A still, bright screen, different enough from `before`. Each look takes two pictures half a
    // second apart, several seconds on a busy machine, and a screen with a moving part may need a
    // few looks to be caught still: the wait allows for that.
    fs::path wait_for_screen(const std::string& window, const std::string& name, const fs::path& before, double change) {
        return wait_for(window, name, 45000, [&](const fs::path& p) {
            return bright(p) && difference(before, p, kWhole) > change && still(window, p, name + "-later");
        });
    }

    // Arrows scrolling steadily from `picture` on: over two half seconds, without a cut between.
    bool arrows_scroll(const std::string& window, const fs::path& picture, const std::string& name) {
        return scrolling(motion(window, picture, name + "-later")) &&
               scrolling(motion(window, shot_file(name + "-later"), name + "-last"));
    }

    // How much the play field (but for what `mask` blacks out) changes over the half second after
    // `picture`.
    double motion(const std::string& window, const fs::path& picture, const std::string& later_name,
                  const std::string& mask = "") {
        sleep_ms(500);
        return difference(picture, shot(window, later_name), kPlayField, mask);
    }

    // Whether the play field, but for the marker's path, stays still over the half second after
    // `picture`.
    bool still(const std::string& window, const fs::path& picture, const std::string& later_name) {
        return motion(window, picture, later_name, kOffMarkerPath) < kStill;
    }

    // Types the keys into the window, which takes the focus first, as a keyboard does (XTEST). Keys
    // for a window without the focus go as synthetic events stamped 0, and SDL takes a release and
    // a press of one key that wait in its queue together for the keyboard's repeat: "p p" would
    // insert one coin. Nor are the keys aimed at the window itself: a key that ends the program
    // (Escape) would have its release sent to a window gone, and the server would keep the key
    // down for the next program, whose SDL takes a held key for a press when it gets the focus.
    void key(const std::string& window, const std::string& keys) {
        run_command(env_ + "timeout -k 2 10 xdotool windowfocus --sync " + window + " key --delay 60 " + keys);
    }

    // Whether the program started last still runs. Asked after a later action has shown on the
    // screen, it tells that what came before that action did not end the program.
    bool running() const { return !fs::exists(home_ / "status"); }

    // The game's exit status once it ended, -1 while it runs after the wait.
    int wait_for_exit(int ms) {
        for (int waited = 0; waited < ms; waited += 100) {
            if (fs::exists(home_ / "status")) {
                sleep_ms(100);
                return std::stoi(run_command("cat '" + (home_ / "status").string() + "'"));
            }
            sleep_ms(100);
        }
        return -1;
    }

    // After a mode that ended by going back to the launcher: waits for the launcher's window (one
    // of our title that a process other than the mode's owns) and closes the launcher, as a player
    // who goes on to play would. Whatever the test starts next must not open under it: the
    // launcher's window covers most of the game's, and takes the keyboard's focus from it.
    // Empty once the launcher has ended; else what went wrong.
    std::string close_the_launcher() {
        const std::string mode = run_command("head -n 1 '" + (home_ / "pid").string() + "' 2>/dev/null");
        for (int waited = 0; waited < 20000; waited += 100) {
            std::istringstream windows(
                run_command(env_ + "xdotool search --all --name '^Solvane: 2nd Reimplementation$' 2>/dev/null"));
            const std::vector<int> own = own_processes();
            for (std::string window; windows >> window;) {
                const std::string owner = run_command(env_ + "xdotool getwindowpid " + window + " 2>/dev/null");
                const int pid = std::atoi(owner.c_str());
                if (owner == mode || std::find(own.begin(), own.end(), pid) == own.end()) continue;
                kill(pid, SIGTERM);
                for (int gone = 0; gone < 5000; gone += 100) {
                    if (!alive(pid)) return {};
                    sleep_ms(100);
                }
                return "the launcher did not end within 5 s of SIGTERM; " + what_runs();
            }
            sleep_ms(100);
        }
        return "no launcher within 20 s; " + what_runs();
    }

    // A process that ended may stay a zombie until its new parent reaps it.
    static bool alive(int pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        const size_t state = text.rfind(')');
        return state != std::string::npos && state + 2 < text.size() && text[state + 2] != 'Z';
    }

    kav::test::Xvfb x_;
    fs::path home_;
    std::string env_;
};

}  // namespace kav::test
