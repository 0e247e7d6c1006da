/*
 * Checks a recorder by pushing made-up audio into it and reading the finished WAV files back byte
 * by byte. Most tests start a recording in a folder of their own, push blocks of left, right and
 * dry samples, stop, and then compare header fields, frame counts and sample codes with what went
 * in. Pushing hands blocks to a ring that is written to disk behind the caller's back, so tests
 * that push a lot pace themselves by the recorder's written time, and stopping has to bring the
 * rest to disk before a file is read. Other tests cover failing files, blocks that don't fit,
 * restarts during pushes and memory use while pushing.
 */
#include "play/Recorder.h"

#include "AllocationGuard.h"
#include "FileSizeLimit.h"
#include "dsp/Formulas.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, which the WAV reader below reports as too
// short.
std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The top byte is widened to unsigned before its shift: a byte promotes to int, and 0x80 or more
// shifted by 24 would not fit in one. Nothing checks the range, so the caller must have four bytes
// from `at` on.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint32_t le16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}

// A WAV file as this recorder writes it, read back field by field.
struct Wav {
    std::vector<uint8_t> bytes;
    uint32_t riffSize, fmtSize, format, channels, rate, byteRate, blockAlign, bits, dataSize;
    bool tags;

    // A short file is a non-fatal failure, because a constructor cannot leave through ASSERT. The
    // bytes are then padded with zeros to 44 so that the field reads below stay inside the vector
    // and the test can go on to report wrong fields.
    explicit Wav(const fs::path& path) : bytes(readBytes(path)) {
        if (bytes.size() < 44) ADD_FAILURE() << path << " is only " << bytes.size() << " bytes";
        bytes.resize(std::max<size_t>(bytes.size(), 44));
        // Bytes 8 to 15 hold two tags side by side, "WAVE" and "fmt ". Finding "data" at 36 relies
        // on a format chunk of exactly 16 bytes with no other chunk after it.
        tags = std::string(bytes.begin(), bytes.begin() + 4) == "RIFF" &&
               std::string(bytes.begin() + 8, bytes.begin() + 16) == "WAVEfmt " &&
               std::string(bytes.begin() + 36, bytes.begin() + 40) == "data";
        riffSize = le32(bytes, 4);
        fmtSize = le32(bytes, 16);
        format = le16(bytes, 20);
        channels = le16(bytes, 22);
        rate = le32(bytes, 24);
        byteRate = le32(bytes, 28);
        blockAlign = le16(bytes, 32);
        bits = le16(bytes, 34);
        dataSize = le32(bytes, 40);
    }
    // Sample `c` of frame `i` as a signed 24-bit integer.
    int32_t sample(int64_t i, int c) const {
        // Channels are interleaved, three bytes each, low byte first. In stereo, channel 1 of
        // frame 2 starts at 44 + 2 * 6 + 3 = 59.
        const size_t at = 44 + static_cast<size_t>(i) * blockAlign + static_cast<size_t>(c) * 3;
        const int32_t v = bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16);
        // Extends the sign from 24 to 32 bits: 0x800001 is 8388609, and taking away 16777216 gives
        // -8388607.
        return v >= 0x800000 ? v - 0x1000000 : v;
    }
    int64_t frames() const { return dataSize / blockAlign; }
};

// `dataSize` is in bytes, not frames. The RIFF size leaves out its own tag and size field, hence
// 44 - 8 = 36 on top of the data. The last check also rules out bytes beyond the counted ones, so
// this does not suit a file cut off in the middle of a frame.
void expectHeader(const Wav& w, uint32_t channels, uint32_t rate, uint32_t dataSize) {
    EXPECT_TRUE(w.tags);
    EXPECT_EQ(w.riffSize, dataSize + 36);
    EXPECT_EQ(w.fmtSize, 16u);
    EXPECT_EQ(w.format, 1u);
    EXPECT_EQ(w.channels, channels);
    EXPECT_EQ(w.rate, rate);
    EXPECT_EQ(w.byteRate, channels * rate * 3);
    EXPECT_EQ(w.blockAlign, channels * 3);
    EXPECT_EQ(w.bits, 24u);
    EXPECT_EQ(w.dataSize, dataSize);
    EXPECT_EQ(w.bytes.size(), 44u + dataSize);
}

// A strummed E major chord on the wet side (right a little later than left), a plucked low E on the
// dry side, struck again every two seconds.
class Signal {
public:
    // One period of two seconds is worked out up front, so the lookups during a push only index a
    // table. Each string starts 480 samples after the one before, 10 ms at 48 kHz, and the right
    // side follows the left by 240 samples, which lets a test notice swapped or merged channels.
    explicit Signal(double sampleRate) : rate(sampleRate), period(static_cast<int64_t>(2 * sampleRate)) {
        const double notes[] = {82.41, 123.47, 164.81, 207.65, 246.94, 329.63};
        wetLeft.assign(period, 0.0f);
        wetRight.assign(period, 0.0f);
        dryNote.resize(period);
        for (int64_t t = 0; t < period; ++t) {
            for (int i = 0; i < 6; ++i) {
                wetLeft[t] += note(t - i * 480, notes[i], 0.2);
                wetRight[t] += note(t - 240 - i * 480, notes[i], 0.2);
            }
            dryNote[t] = note(t, 82.41, 0.6);
        }
    }
    // Times wrap at the period: at 48 kHz that is 96000 samples, so sample 96000 is sample 0
    // again. `t` must not be negative, as the remainder would be too.
    float left(int64_t t) const { return wetLeft[t % period]; }
    float right(int64_t t) const { return wetRight[t % period]; }
    float dry(int64_t t) const { return dryNote[t % period]; }

    const double rate;

private:
    // Adds six harmonics; harmonic h has 1/h of the level and dies away h times as fast. Times
    // before the strike give silence, so the constructor can pass shifted times without checking
    // them.
    float note(int64_t t, double f, double amp) const {
        if (t < 0) return 0.0f;
        const double s = static_cast<double>(t) / rate;
        double v = 0.0;
        for (int h = 1; h <= 6; ++h)
            v += std::sin(2.0 * vn::kPi * f * h * s) * std::exp(-1.5 * h * s) / h;
        return static_cast<float>(amp * v);
    }

    const int64_t period;
    std::vector<float> wetLeft, wetRight, dryNote;
};

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test processes running side by side out of each
        // other's files. Anything left under the same name by an earlier process is removed first.
        dir = fs::temp_directory_path() / ("recorder-test-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string file(const char* name) const { return (dir / name).string(); }

    // Pushes `frames` of the signal in slices, never more than two seconds ahead of the writer so
    // that no block is dropped.
    void pushSignal(vn::Recorder& r, const Signal& s, int64_t frames, int64_t from = 0,
                    int32_t slice = 1024) {
        std::vector<float> l(slice), rr(slice), d(slice);
        for (int64_t at = 0; at < frames; at += slice) {
            // The last slice may be shorter: 4800 frames in slices of 1024 end with one of 704.
            const auto n = static_cast<int32_t>(std::min<int64_t>(slice, frames - at));
            for (int32_t i = 0; i < n; ++i) {
                l[i] = s.left(from + at + i);
                rr[i] = s.right(from + at + i);
                d[i] = s.dry(from + at + i);
            }
            // `from + at` counts frames since the recording started, to match the recorder's own
            // time, so a second call for the same recording has to pass the frames already pushed
            // as `from`. The result is not used: after the time limit the push goes ahead, and a
            // missing block shows up in the file checks. A recording that has stopped reads as 0
            // seconds.
            waitFor([&] { return (from + at) / s.rate - r.seconds() < 2.0; });
            r.push(l.data(), rr.data(), d.data(), n);
        }
    }

    // Polls every millisecond and gives up after ten seconds, so a stuck writer fails a test
    // instead of hanging it. The condition is looked at before the clock, so one that already
    // holds returns without sleeping.
    template <class Condition> static bool waitFor(Condition done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    fs::path dir;
};

TEST(Wav, SamplesAreSymmetric24BitIntegers) {
    struct Case {
        float v;
        int32_t code;
    };
    // Full scale is 8388607 on both sides, so -8388608 is not expected even for minus infinity.
    // Half scale falls between two steps, 0.5 * 8388607 = 4194303.5, and is expected to go outward
    // on both sides. NaN becomes silence.
    const Case cases[] = {{0.0f, 0},
                          {0.5f, 4194304},
                          {-0.5f, -4194304},
                          {1.0f, 8388607},
                          {-1.0f, -8388607},
                          {1.5f, 8388607},
                          {-1.5f, -8388607},
                          {1e30f, 8388607},
                          {-INFINITY, -8388607},
                          {INFINITY, 8388607},
                          {std::nanf(""), 0},
                          // The nearest step, either side of a half.
                          {static_cast<float>(1.4 / 8388607), 1},
                          {static_cast<float>(1.6 / 8388607), 2},
                          {static_cast<float>(-2.6 / 8388607), -3},
                          {static_cast<float>(-2.4 / 8388607), -2}};
    for (const Case& c : cases)
        EXPECT_EQ(vn::WavFile::encodeSample(c.v), c.code) << c.v;
}

// Past about 4.1 hours of stereo the header's sizes stop growing at the largest the RIFF size allows.
TEST(Wav, HeaderSizesAreCapped) {
    struct Case {
        int32_t channels;
        int64_t frames;
        uint32_t dataSize;
    };
    // The cap is 4294967259, since adding 36 gives 4294967295, the largest 32-bit value. In stereo
    // 715827876 * 6 = 4294967256 still fits and one frame more does not; in mono 1431655753 * 3
    // meets the cap exactly.
    const Case cases[] = {{2, 715827876, 4294967256u},
                          {2, 715827877, 4294967259u},
                          {1, 2000000000, 4294967259u},
                          {1, 1431655753, 4294967259u},
                          {1, 1431655752, 4294967256u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        // Only the header is written, so frame counts worth gigabytes take no such space on disk.
        ASSERT_TRUE(vn::WavFile::writeHeader(f, c.channels, 48000, c.frames));
        std::vector<uint8_t> bytes(44);
        // A stream used for both needs a reposition between writing and reading; this one also
        // goes back to the first byte.
        std::rewind(f);
        ASSERT_EQ(std::fread(bytes.data(), 1, 44, f), 44u);
        std::fclose(f);
        EXPECT_EQ(le32(bytes, 40), c.dataSize);
        EXPECT_EQ(le32(bytes, 4), c.dataSize + 36);
    }
}

TEST_F(RecorderTest, HeaderIsCompleteFromTheStart) {
    struct Case {
        double rate;
        uint32_t written;
    };
    // The header holds whole hertz, and the fraction is dropped: 44100.7 becomes 44100. Each round
    // reuses the same two names, so a start also has to replace an existing file.
    for (const Case c : {Case{48000.0, 48000}, Case{44100.7, 44100}, Case{96000.0, 96000}}) {
        SCOPED_TRACE(c.rate);
        vn::Recorder r;
        // Old text shows that a start that works clears the message.
        std::string error = "stale";
        ASSERT_TRUE(r.start(file("wet.wav"), file("dry.wav"), c.rate, error));
        EXPECT_EQ(error, "");
        EXPECT_TRUE(r.isRunning());
        // Read while the recording still runs: the header must have reached the file by the time
        // start returns, not just sit in a buffer.
        expectHeader(Wav(file("wet.wav")), 2, c.written, 0);
        expectHeader(Wav(file("dry.wav")), 1, c.written, 0);
        r.stop();
        EXPECT_FALSE(r.isRunning());
        expectHeader(Wav(file("wet.wav")), 2, c.written, 0);
        expectHeader(Wav(file("dry.wav")), 1, c.written, 0);
    }
}

// Ten seconds of a chord (wet) and a single note (dry) at 48 kHz, more than twice around the ring.
TEST_F(RecorderTest, FilesHoldEverySamplePushed) {
    const Signal s(48000.0);
    vn::Recorder r;
    std::string error;
    ASSERT_TRUE(r.start(file("wet.wav"), file("dry.wav"), s.rate, error));
    pushSignal(r, s, 480000, 0, 480);
    // Wait before the stop, because the time reads 0 afterwards. The equality on the next line
    // then shows that no frame was counted twice.
    ASSERT_TRUE(waitFor([&] { return r.seconds() >= 10.0; }));
    EXPECT_DOUBLE_EQ(r.seconds(), 10.0);
    r.stop();
    EXPECT_EQ(r.seconds(), 0.0);
    EXPECT_EQ(r.error(), "");

    const Wav wet(file("wet.wav")), dry(file("dry.wav"));
    expectHeader(wet, 2, 48000, 10 * 48000 * 6);
    expectHeader(dry, 1, 48000, 10 * 48000 * 3);
    // Each sample is the nearest 24-bit step.
    double peak = 0.0;
    for (int64_t i = 0; i < 480000; ++i) {
        // Rounding to the nearest step is off by half a step at most; the extra 1e-9 covers the
        // arithmetic of the comparison itself. ASSERT ends at the first bad frame rather than
        // printing thousands.
        ASSERT_NEAR(wet.sample(i, 0) / 8388607.0, s.left(i), 0.5 / 8388607 + 1e-9) << i;
        ASSERT_NEAR(wet.sample(i, 1) / 8388607.0, s.right(i), 0.5 / 8388607 + 1e-9) << i;
        ASSERT_NEAR(dry.sample(i, 0) / 8388607.0, s.dry(i), 0.5 / 8388607 + 1e-9) << i;
        peak = std::max(peak, std::fabs(wet.sample(i, 0) / 8388607.0));
    }
    EXPECT_GT(peak, 0.3) << "the chord is really there";
}

TEST_F(RecorderTest, OutOfRangeSamplesAreClipped) {
    vn::Recorder r;
    std::string error;
    ASSERT_TRUE(r.start(file("wet.wav"), "", 48000, error));
    const float left[] = {1.5f, -1.5f, 0.5f, std::nanf("")};
    // Opposite signs to the left channel in the clipped frames, so swapped channels would show.
    const float right[] = {-1.0f, 1.0f, -0.5f, 0.0f};
    r.push(left, right, left, 4);
    // No wait comes before this, so the stop itself has to write out what is still queued.
    r.stop();
    const Wav wet(file("wet.wav"));
    expectHeader(wet, 2, 48000, 4 * 6);
    const int32_t want[4][2] = {{8388607, -8388607}, {-8388607, 8388607}, {4194304, -4194304}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wet.sample(i, 0), want[i][0]) << i;
        EXPECT_EQ(wet.sample(i, 1), want[i][1]) << i;
    }
    EXPECT_FALSE(fs::exists(file("dry.wav")));
}

TEST_F(RecorderTest, StopTwiceFinishesOnce) {
    const Signal s(48000.0);
    vn::Recorder r;
    std::string error;
    r.stop(); // nothing started: nothing happens
    ASSERT_TRUE(r.start(file("wet.wav"), "", s.rate, error));
    pushSignal(r, s, 4800);
    r.stop();
    const std::vector<uint8_t> first = readBytes(file("wet.wav"));
    r.stop();
    EXPECT_EQ(readBytes(file("wet.wav")), first);
    EXPECT_EQ(first.size(), 44u + 4800 * 6);
    EXPECT_FALSE(r.isRunning());
    EXPECT_EQ(r.seconds(), 0.0);
}

TEST_F(RecorderTest, StartingAgainFinishesTheFirstFiles) {
    const Signal s(48000.0);
    vn::Recorder r;
    std::string error;
    ASSERT_TRUE(r.start(file("a.wav"), file("a-dry.wav"), s.rate, error));
    pushSignal(r, s, 9600);
    // No stop in between: this start has to finish the first pair of files with all 9600 frames.
    // Time counts from 0 again for the new recording, which is why the next push starts from 0
    // too.
    ASSERT_TRUE(r.start(file("b.wav"), "", s.rate, error));
    pushSignal(r, s, 4800);
    r.stop();
    expectHeader(Wav(file("a.wav")), 2, 48000, 9600 * 6);
    expectHeader(Wav(file("a-dry.wav")), 1, 48000, 9600 * 3);
    expectHeader(Wav(file("b.wav")), 2, 48000, 4800 * 6);
}

TEST_F(RecorderTest, FilesThatCannotBeCreatedStopTheStart) {
    vn::Recorder r;
    std::string error;
    const std::string missing = file("no-such-folder/take.wav");
    EXPECT_FALSE(r.start(missing, "", 48000, error));
    EXPECT_EQ(error, "Couldn't create " + missing);
    EXPECT_FALSE(r.isRunning());

    EXPECT_FALSE(r.start(file("wet.wav"), missing, 48000, error));
    EXPECT_EQ(error, "Couldn't create " + missing);
    EXPECT_FALSE(r.isRunning());
    // The wet file was created before the dry one failed. It stays behind as a complete recording
    // of no frames.
    expectHeader(Wav(file("wet.wav")), 2, 48000, 0);
    const float x[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    r.push(x, x, x, 4); // nothing runs: ignored
    r.stop();
    EXPECT_EQ(readBytes(file("wet.wav")).size(), 44u);

    // A device that takes no bytes at all cannot even hold the header.
    EXPECT_FALSE(r.start("/dev/full", "", 48000, error));
    // On Linux this device opens normally and fails on writing, so the header must really be
    // written out during the start for the failure to be reported there.
    EXPECT_EQ(error, "Couldn't create /dev/full");
    EXPECT_FALSE(r.isRunning());
}

// At 1 kHz the ring holds 4000 frames: a longer block never fits and is dropped whole.
TEST_F(RecorderTest, BlockThatDoesNotFitIsDroppedWhole) {
    vn::Recorder r;
    std::string error;
    ASSERT_TRUE(r.start(file("wet.wav"), "", 1000, error));
    // One frame over the ring's size, then exactly its size. The second block fits only if the
    // first left nothing behind, and the different values would reveal any part of the first in
    // the file.
    std::vector<float> big(4001, 0.9f), small(4000, -0.25f);
    r.push(big.data(), big.data(), big.data(), 4001);
    r.push(small.data(), small.data(), small.data(), 4000);
    r.stop();
    const Wav wet(file("wet.wav"));
    expectHeader(wet, 2, 1000, 4000 * 6);
    // A quarter of full scale is 2097151.75, which rounds to 2097152.
    for (int64_t i = 0; i < 4000; ++i)
        ASSERT_EQ(wet.sample(i, 0), -2097152) << i;
}

using fixtures::FileSizeLimit;

// A disk that fills up mid-recording: the recording stops at once, says why, and its header counts
// only the whole frames that reached the file.
TEST_F(RecorderTest, WriteErrorStopsTheRecordingAndIsReported) {
    const Signal s(48000.0);
    vn::Recorder r;
    std::string error;
    const std::string path = file("wet.wav");
    {
        // 44 + 1000 * 6 = 6044 bytes hold the header and 1000 whole frames, and the limit of 6048
        // cuts the next frame after four of its six bytes. The 2000 frames pushed below need
        // 12044.
        FileSizeLimit limit(44 + 1000 * 6 + 4);
        ASSERT_TRUE(limit.ok);
        ASSERT_TRUE(r.start(path, "", s.rate, error));
        pushSignal(r, s, 2000, 0, 100);
        ASSERT_TRUE(waitFor([&] { return !r.isRunning(); })) << "the recording should stop by itself";
        // The end of the message is the system's text for EFBIG.
        EXPECT_EQ(r.error(), "Couldn't write " + path + ": File too large");
        EXPECT_EQ(r.seconds(), 0.0);
        // Later pushes are ignored.
        pushSignal(r, s, 480, 2000);
        // Stopping a recording that has already ended by itself must neither wipe its error nor
        // change the file, which the checks below rely on.
        r.stop();
    }
    EXPECT_EQ(r.error(), "Couldn't write " + path + ": File too large") << "readable after the stop";
    const Wav wet(path);
    EXPECT_EQ(wet.dataSize, 1000u * 6);
    EXPECT_EQ(wet.riffSize, 1000u * 6 + 36);
    EXPECT_EQ(wet.bytes.size(), 44u + 1000 * 6 + 4) << "the partial frame stays, uncounted";
    for (int64_t i = 0; i < 1000; ++i)
        ASSERT_NEAR(wet.sample(i, 0) / 8388607.0, s.left(i), 0.5 / 8388607 + 1e-9) << i;

    ASSERT_TRUE(r.start(file("next.wav"), "", s.rate, error));
    EXPECT_EQ(r.error(), "") << "a new recording starts without the old error";
    r.stop();
}

// Starting and stopping while the real-time side pushes all the time: every file is complete and
// holds only whole blocks, in order.
TEST_F(RecorderTest, StartAndStopRaceWithPushes) {
    constexpr int32_t kBlock = 128;
    vn::Recorder r;
    std::atomic<bool> done{false};
    std::thread pusher([&] {
        std::vector<float> l(kBlock), rr(kBlock), d(kBlock);
        for (int64_t counter = 0; !done.load(); counter += kBlock) {
            for (int32_t i = 0; i < kBlock; ++i) {
                // Each sample carries its own number. Below 2^22 a number divided by 8388607
                // survives float rounding with an error under half a step, so the file gives back
                // exactly k. The wrap at 4194304 is a multiple of 128 and so falls between blocks,
                // never inside one.
                const auto k = static_cast<float>((counter + i) % (1 << 22));
                l[i] = k / 8388607.0f;
                rr[i] = -k / 8388607.0f;
                d[i] = k / 8388607.0f;
            }
            r.push(l.data(), rr.data(), d.data(), kBlock);
            // Far faster than real time, but without filling the disk.
            if (counter % (kBlock * 8) == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    std::string error;
    for (int take = 0; take < 20; ++take) {
        const std::string wet = file(("take" + std::to_string(take) + ".wav").c_str());
        const std::string dry = file(("take" + std::to_string(take) + "-dry.wav").c_str());
        // From the second take on, this also ends the take before, while pushes keep coming.
        ASSERT_TRUE(r.start(wet, dry, 48000, error)) << error;
        // Takes last about 0, 5, 10 or 15 ms in turn, so some end almost as soon as they begin and
        // may hold no frames at all.
        std::this_thread::sleep_for(std::chrono::milliseconds(take % 4 * 5));
    }
    // The pusher is still running here, so the last stop races with pushes as well.
    r.stop();
    done.store(true);
    pusher.join();

    for (int take = 0; take < 20; ++take) {
        SCOPED_TRACE(take);
        const Wav wet(file(("take" + std::to_string(take) + ".wav").c_str()));
        const Wav dry(file(("take" + std::to_string(take) + "-dry.wav").c_str()));
        EXPECT_EQ(wet.bytes.size(), 44u + wet.dataSize);
        // A block goes into both files or neither, or the two would differ in length.
        EXPECT_EQ(dry.frames(), wet.frames());
        ASSERT_EQ(wet.frames() % kBlock, 0);
        for (int64_t i = 0; i < wet.frames(); ++i) {
            const int32_t k = wet.sample(i, 0);
            ASSERT_EQ(wet.sample(i, 1), -k);
            ASSERT_EQ(dry.sample(i, 0), k);
            // Numbers may jump from one block to the next, where a block was dropped or the wrap
            // came, but must rise by one inside a block. A first number that is a multiple of 128
            // shows that the file's blocks line up with the pushed ones.
            if (i % kBlock == 0) {
                ASSERT_EQ(k % kBlock, 0) << "frame " << i << " starts a block";
            } else {
                ASSERT_EQ(k, wet.sample(i - 1, 0) + 1) << "frame " << i;
            }
        }
    }
}

TEST_F(RecorderTest, PushDoesNotAllocate) {
    FV_REQUIRE_ALLOCATION_HOOKS();
    vn::Recorder r;
    std::string error;
    ASSERT_TRUE(r.start(file("wet.wav"), file("dry.wav"), 48000, error));
    std::vector<float> x(1024, 0.25f);
    {
        // Set up after the start and the buffer, which may allocate, so that only the pushes are
        // counted.
        vn::test::AllocationGuard guard;
        // 300 * 1024 = 307200 frames are 6.4 seconds of sound, pushed without waiting for the
        // writer, so the dropping path is held to the same rule as the storing one.
        for (int i = 0; i < 300; ++i) // more than the ring holds: some blocks are dropped
            r.push(x.data(), x.data(), x.data(), 1024);
        EXPECT_EQ(guard.count(), 0u);
    }
    r.stop();
}

} // namespace
