// A sound server as a player's desktop has one: a private PulseAudio daemon (Debian's
// pulseaudio) with one null sink, "out", whose monitor a test records with parec. Each server
// lives in a runtime folder of its own, so tests side by side never share one; clients find it
// through environment().
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../support/run_command.h"
#include "temp_data.h"
#include "xvfb.h"

namespace kav::test {

class PulseServer {
public:
    static constexpr const char* kSink = "out";

    PulseServer() : folder_(make_temp_folder("pulse")) {
        if (folder_.empty()) return;
        std::filesystem::create_directories(folder_ / "pulse");
        chmod((folder_ / "pulse").c_str(), 0700);
        pid_ = fork();
        if (pid_ == 0) {
            setpriority(PRIO_PROCESS, 0, kProgramNice);
            setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
            setenv("PULSE_RUNTIME_PATH", (folder_ / "pulse").c_str(), 1);
            setenv("PULSE_STATE_PATH", (folder_ / "state").c_str(), 1);
            const std::string log = (folder_ / "server.log").string();
            if (freopen(log.c_str(), "w", stderr) == nullptr) _exit(127);
            const std::string sink = std::string("module-null-sink sink_name=") + kSink;
            execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n", "--load", sink.c_str(),
                   "--load", "module-native-protocol-unix auth-anonymous=1", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Ready once a client gets an answer from it.
        for (int i = 0; i < 100 && !ready_; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            int status = -1;
            run_command(environment() + "pactl info > /dev/null 2>&1", &status);
            ready_ = status == 0;
        }
    }
    ~PulseServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool ready() const { return ready_; }

    // What a program's environment needs to play on this server through SDL.
    std::string environment() const {
        return "XDG_RUNTIME_DIR='" + folder_.string() + "' PULSE_RUNTIME_PATH='" + (folder_ / "pulse").string() +
               "' SDL_AUDIODRIVER=pulseaudio ";
    }

    // pactl's answer to `arguments`, with its exit status.
    std::string pactl(const std::string& arguments, int* status = nullptr) const {
        return run_command(environment() + "pactl " + arguments + " 2>&1", status);
    }

    // The sink goes away, as headphones that are switched off, and comes back.
    bool unload_sink() const {
        int status = -1;
        pactl("unload-module module-null-sink", &status);
        return status == 0;
    }
    bool load_sink() const {
        int status = -1;
        pactl(std::string("load-module module-null-sink sink_name=") + kSink, &status);
        return status == 0;
    }

    // A shell command that records the sink's monitor as raw 16-bit stereo at 44.1 kHz on its
    // standard output, with little buffering, until the sink goes away.
    std::string record_command() const {
        return environment() + "parec -d " + kSink + ".monitor --raw --format=s16le --rate=44100 --channels=2 --latency-msec=10";
    }

    // Records the sink's monitor into the named pipe `pipe` (an AudioTap's) in the background,
    // until the sink goes away or the server stops. Returns once the recording is on the monitor
    // and the sink renders for it; false when the recording did not start within a few seconds.
    //
    // A null sink that no stream has asked for a short latency renders two seconds ahead at a
    // time, and its monitor passes each block on as it is rendered: a recording that joins
    // meanwhile gets nothing until the next block begins, and the sound of those up to two
    // seconds never reaches it (nor does the sink take a player's sound meanwhile). A sink that
    // resumes from a suspension starts its clock anew, at the latency its streams ask for now,
    // the recording's: so once the recording is on the monitor, the sink is suspended and resumed.
    [[nodiscard]] bool record_into(const std::filesystem::path& pipe) const {
        run_command("sh -c \"" + record_command() + " > '" + pipe.string() + "'\" > /dev/null 2>&1 &");
        for (int waited = 0; waited < 5000; waited += 20) {
            int status = -1;
            const std::string recordings = pactl("list short source-outputs", &status);
            if (status == 0 && !recordings.empty()) return restart_sink_clock();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The server's sinks, the streams playing on them and the recordings, for a failure message.
    std::string streams() const {
        return "sinks:\n" + pactl("list short sinks") + "playing:\n" + pactl("list short sink-inputs") + "recording:\n" +
               pactl("list short source-outputs");
    }

    const std::filesystem::path& log() const { return log_; }

private:
    bool restart_sink_clock() const {
        int suspended = -1, resumed = -1;
        pactl(std::string("suspend-sink ") + kSink + " 1", &suspended);
        pactl(std::string("suspend-sink ") + kSink + " 0", &resumed);
        return suspended == 0 && resumed == 0;
    }

    std::filesystem::path folder_;
    std::filesystem::path log_ = folder_ / "server.log";
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace kav::test
