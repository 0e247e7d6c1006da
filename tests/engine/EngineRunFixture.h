// End-to-end runs of the engine on the simulated machine, driven through the C interface only. The
// machine (what the inputs play, what the outputs played) is set and read through the simulation's
// own hooks, as a person would plug a guitar in and listen.
#pragma once

#include "hal/Hal.h"
#include "hal/SimBackend.h"
#include "vn_engine.h"

#include "SimTestUtil.h"
#include "ToneTools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace vn::test {

class EngineRun : public ::testing::Test {
protected:
    static constexpr double kRate = 48000;
    static constexpr const char* kInterface = hal::SimBackend::kInterfaceUid;
    static constexpr const char* kMic = hal::SimBackend::kMicrophoneUid;
    static constexpr const char* kSpeakers = hal::SimBackend::kSpeakersUid;
    static constexpr const char* kLoopback = hal::SimBackend::kLoopbackUid;
    static constexpr const char* kComputerAudio = hal::SimBackend::kComputerAudioUid;

    static void SetUpTestSuite() {
        setenv("FRETVANE_AUDIO", "sim", 1);
        setenv("FRETVANE_SIM_CLOCK", "fast", 0); // as fast as it goes, unless the runner says otherwise
    }

    // One engine per process, as in the application.
    static vn_engine* engine() {
        static vn_engine* const e = vn_engine_create();
        return e;
    }
    static hal::SimBackend& sim() { return dynamic_cast<hal::SimBackend&>(hal::systemBackend()); }

    void SetUp() override {
        ASSERT_NE(engine(), nullptr);
        for (const char* uid : {kInterface, kMic, kLoopback})
            silence(uid);
        sim().setComputerAudio(std::vector<float>(480, 0.0f), 1, kRate);
        dir_ = std::filesystem::temp_directory_path() /
               ("fv-run-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }

    // Leaves the one engine as a fresh one was.
    void TearDown() override {
        vn_engine* e = engine();
        vn_engine_tuner_listen_stop(e);
        vn_engine_stop(e);
        vn_engine_set_system_tap(e, nullptr);
        vn_engine_set_meeting(e, nullptr, nullptr, 0);
        vn_engine_meeting_levels(e, 1.0f, 1.0f);
        vn_engine_set_track(e, nullptr, 0, 0);
        vn_engine_track_loop(e, true);
        vn_engine_track_speed(e, 1.0f);
        vn_engine_track_pitch(e, 0.0f);
        vn_engine_track_region(e, 0, 0);
        vn_engine_click_stop(e);
        vn_engine_click_configure(e, 4, true, 90, 0.3f);
        vn_engine_set_ir(e, nullptr, 0, 0);
        vn_engine_tuner_range(e, 25, 1500);
        vn_engine_looper_command(e, 5);
        for (int32_t id = 0; id < VN_PARAM_COUNT; ++id)
            vn_engine_set_param(e, static_cast<vn_param_id>(id), vn_param_get_info(id).defaultValue);
        vn_meters ignored;
        vn_engine_read_meters(e, &ignored);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    bool start(const char* in, int32_t inChannel, const char* out, int32_t outChannel, int32_t frames = 128) {
        char error[256] = "unset";
        const bool ok =
            vn_engine_start(engine(), in, inChannel, out, outChannel, frames, kRate, error, sizeof error);
        lastError_ = error;
        return ok;
    }
    const std::string& lastError() const { return lastError_; }

    // What a device's inputs play, looped.
    void play(const char* uid, std::vector<float> mono) { sim().setInput(uid, std::move(mono), 1, kRate); }
    void playStereo(const char* uid, std::vector<float> interleaved) {
        sim().setInput(uid, std::move(interleaved), 2, kRate);
    }
    void silence(const char* uid) { play(uid, std::vector<float>(480, 0.0f)); }

    // The next `frames` frames a device's outputs play, all its channels interleaved.
    std::vector<float> listen(const char* uid, int64_t frames) {
        sim().recordOutput(uid, frames);
        EXPECT_TRUE(waitFor([&] { return sim().recordedFrames(uid) >= frames; }, std::chrono::seconds(60)))
            << uid << " played " << sim().recordedFrames(uid) << " of " << frames << " frames";
        return sim().recordedOutput(uid);
    }
    // Lets this much audio pass through the running engine.
    void pass(int64_t frames, const char* uid = kInterface) { listen(uid, frames); }

    static std::vector<float> channel(const std::vector<float>& interleaved, int channels, int c) {
        std::vector<float> out(interleaved.size() / static_cast<size_t>(channels));
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = interleaved[i * static_cast<size_t>(channels) + static_cast<size_t>(c)];
        return out;
    }
    static double amplitude(const std::vector<float>& x, double frequency) {
        return tone::amplitudeAt(x, frequency, kRate, 0, x.size());
    }

    vn_meters meters() {
        vn_meters m{};
        vn_engine_read_meters(engine(), &m);
        return m;
    }

private:
    std::filesystem::path dir_;
    std::string lastError_;
};

} // namespace vn::test
