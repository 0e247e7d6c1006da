// A PulseAudio server of the test's own, in a fresh runtime folder, with two null sinks: "speakers" (the
// default output; its monitor is what the rig played) and "guitarbus" (its monitor is the default input;
// a feeder plays the guitar into it). This process's environment then points every client at it.
// Runs as root in CI; says why when it cannot run.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fv::test {

class PrivatePulse {
public:
    PrivatePulse() = default;
    ~PrivatePulse() { stop(); }
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    // Starts the server and points this process at it; false with the reason when it cannot.
    bool start(std::string* why) {
        namespace fs = std::filesystem;
        if (runtime_.empty()) {
            runtime_ = (fs::temp_directory_path() / ("fv-pulse-" + std::to_string(::getpid()))).string();
            fs::create_directories(runtime_ + "/pulse");
            fs::permissions(runtime_, fs::perms::owner_all,
                            fs::perm_options::replace); // a runtime folder's own
            std::ofstream script(runtime_ + "/setup.pa");
            script
                << "load-module module-native-protocol-unix auth-anonymous=1\n"
                << "load-module module-null-sink sink_name=speakers format=float32le rate=48000 channels=2\n"
                << "load-module module-null-sink sink_name=guitarbus format=float32le rate=48000 channels=2\n"
                << "set-default-sink speakers\n"
                << "set-default-source guitarbus.monitor\n";
        }
        std::signal(SIGPIPE, SIG_IGN); // a feeder or recorder that dies with the server is not ours
        if (!binary("pulseaudio")) {
            if (why) *why = "pulseaudio is not installed";
            return false;
        }
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", (runtime_ + "/pulse").c_str(), 1);
        unsetenv("PULSE_SERVER");
        unsetenv("PIPEWIRE_RUNTIME_DIR");
        std::error_code ec;
        std::filesystem::remove(socket(), ec);
        pid_ = fork();
        if (pid_ == 0) {
            const std::string log = runtime_ + "/server.log";
            if (FILE* f = std::freopen(log.c_str(), "a", stderr)) (void)f;
            const std::string script = "--file=" + runtime_ + "/setup.pa";
            execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                   "--system=false", "--disallow-exit", "--use-pid-file=no", "--log-level=error",
                   script.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid_ < 0) {
            if (why) *why = "cannot fork";
            return false;
        }
        // Up when its socket answers a client.
        for (int i = 0; i < 100; ++i) {
            if (std::filesystem::exists(socket(), ec) && run("pactl info") == 0) return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                if (why) *why = "pulseaudio exited at start (see " + runtime_ + "/server.log)";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (why) *why = "pulseaudio did not answer within 5 s";
        stop();
        return false;
    }

    // The server dies as a crashed one does; its socket file stays behind.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // The server hangs (stopped, its socket still open) and carries on.
    void pause() {
        if (pid_ > 0) ::kill(pid_, SIGSTOP);
    }
    void resume() {
        if (pid_ > 0) ::kill(pid_, SIGCONT);
    }

    // Someone listens to the speakers: a null sink paces its clients steadily only while its monitor
    // is recorded, as a card paces a server. Ends with the server or at stop().
    void listen() {
        const pid_t pid = fork();
        if (pid == 0) {
            if (FILE* f = std::freopen("/dev/null", "w", stdout)) (void)f;
            std::signal(SIGPIPE, SIG_DFL);
            execlp("parec", "parec", "-d", "speakers.monitor", "--latency-msec=20",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid > 0) listeners_.push_back(pid);
    }

    void stop() {
        for (pid_t pid : listeners_) {
            ::kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        listeners_.clear();
        resume();
        kill();
        feeding_ = false;
        if (feeder_.joinable()) feeder_.join();
    }

    bool running() const { return pid_ > 0; }
    const std::string& runtime() const { return runtime_; }
    std::string socket() const { return runtime_ + "/pulse/native"; }

    // A shell command with this server in its environment; its exit status.
    static int run(const std::string& command) {
        const std::string quiet = command + " >/dev/null 2>&1";
        const int status = std::system(quiet.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static bool binary(const char* name) { return run(std::string("command -v ") + name) == 0; }

    // Plays `mono` (48 kHz) into the guitar sink over and over until stop(), from a thread.
    void feed(std::vector<float> mono) {
        feeding_ = true;
        feeder_ = std::thread([this, mono = std::move(mono)] {
            while (feeding_) {
                FILE* pipe =
                    popen("exec env --default-signal=PIPE pacat --playback -d guitarbus "
                          "--format=float32le --rate=48000 --channels=1 --latency-msec=20 2>/dev/null",
                          "w");
                if (!pipe) return;
                while (feeding_)
                    if (std::fwrite(mono.data(), sizeof(float), mono.size(), pipe) != mono.size()) break;
                pclose(pipe);
                if (feeding_) std::this_thread::sleep_for(std::chrono::milliseconds(200)); // server away
            }
        });
    }

    // Records what the speakers (or another source) played for `seconds` (mono, 48 kHz).
    static std::vector<float> record(double seconds, const std::string& source = "speakers.monitor") {
        const auto frames = static_cast<size_t>(seconds * 48000);
        std::vector<float> out(frames);
        // It ends by itself a little after the frames are in, whatever the load.
        const std::string command =
            "exec env --default-signal=PIPE timeout -s INT " + std::to_string(static_cast<int>(seconds) + 3) +
            " parec -d " + source +
            " --format=float32le --rate=48000 --channels=1 --latency-msec=20 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return {};
        const size_t got = std::fread(out.data(), sizeof(float), frames, pipe);
        pclose(pipe);
        out.resize(got);
        return out;
    }

private:
    std::string runtime_;
    pid_t pid_ = -1;
    std::atomic<bool> feeding_{false};
    std::thread feeder_;
    std::vector<pid_t> listeners_;
};

// Stretches of digital silence longer than `minFrames` in a recording: how many, their total and the
// longest, in frames.
struct Gaps {
    int32_t count = 0;
    int64_t total = 0;
    int64_t longest = 0;
};

inline Gaps silentStretches(const std::vector<float>& x, int64_t minFrames) {
    Gaps g;
    int64_t run = 0;
    auto close = [&] {
        if (run > minFrames) {
            ++g.count;
            g.total += run;
            g.longest = std::max(g.longest, run);
        }
        run = 0;
    };
    for (float v : x) {
        if (std::abs(v) < 1e-6f)
            ++run;
        else
            close();
    }
    close();
    return g;
}

} // namespace fv::test
