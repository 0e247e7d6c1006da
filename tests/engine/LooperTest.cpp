/*
 * Drives the looper with synthetic stereo takes and compares its output, sample by sample, with
 * loops worked out separately in the test. Commands are only posted by command(); the next
 * process() call takes them, so the fixture's send() follows each one with an empty slice. Audio
 * is processed in place, and every processed frame also moves the playhead of a playing loop. The
 * tests therefore feed or listen to whole loop lengths, or stop and play, to be back at frame 0
 * before they compare.
 */
#include "play/Looper.h"

#include "AllocationGuard.h"
#include "dsp/Formulas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// At this rate 2 ms is 96 frames and a tenth of a second is 4800 frames, the numbers the tests
// below count in.
constexpr double kRate = 48000.0;

// A plucked string: a few decaying harmonics. Left and right are different notes.
float pluck(int64_t t, double freq) {
    const double s = static_cast<double>(t) / kRate;
    double v = 0.0;
    for (int h = 1; h <= 5; ++h)
        v += std::sin(2.0 * vn::kPi * freq * h * s) / h;
    // The five harmonics sum to at most 1 + 1/2 + 1/3 + 1/4 + 1/5 = 2.28, so a sample stays within
    // 0.3 * 2.28 = 0.69 and one take alone does not exceed full scale.
    return static_cast<float>(0.3 * std::exp(-2.0 * s) * v);
}

struct Stereo {
    std::vector<float> left, right;
};

// The offset starts the take later in the same decaying note. Takes with different offsets hold
// different samples, so a layer cannot be mistaken for the loop under it.
Stereo take(int64_t frames, int64_t offset = 0) {
    Stereo x;
    for (int64_t t = 0; t < frames; ++t) {
        x.left.push_back(pluck(offset + t, 110.0));
        x.right.push_back(pluck(offset + t, 164.8));
    }
    return x;
}

// The loop a kept take becomes: linear fades of min(length / 4, 2 ms) at both ends.
Stereo faded(Stereo x) {
    const int64_t length = static_cast<int64_t>(x.left.size());
    const int64_t fade = std::min<int64_t>(length / 4, 96);
    for (std::vector<float>* c : {&x.left, &x.right}) {
        for (int64_t i = 0; i < fade; ++i) {
            // The gain runs from 0 at i = 0 to 95/96 at i = 95 and is applied from both ends
            // inwards. The first and last frames are thus silent and frame 96 is the first at full
            // level.
            const auto g = static_cast<float>(static_cast<double>(i) / static_cast<double>(fade));
            (*c)[i] *= g;
            (*c)[length - 1 - i] *= g;
        }
    }
    return x;
}

// Takes its length from a, so b must be at least as long.
Stereo sum(const Stereo& a, const Stereo& b) {
    Stereo s = a;
    for (size_t i = 0; i < s.left.size(); ++i) {
        s.left[i] += b.left[i];
        s.right[i] += b.right[i];
    }
    return s;
}

// A failed ASSERT leaves only this helper, not the test that called it, so the steps after a
// mismatch still run.
void expectSame(const Stereo& got, const Stereo& want, const char* what) {
    ASSERT_EQ(got.left.size(), want.left.size()) << what;
    for (size_t i = 0; i < want.left.size(); ++i) {
        ASSERT_FLOAT_EQ(got.left[i], want.left[i]) << what << ", left frame " << i;
        ASSERT_FLOAT_EQ(got.right[i], want.right[i]) << what << ", right frame " << i;
    }
}

class LooperTest : public ::testing::Test {
protected:
    void SetUp() override { looper.allocate(kRate, 10.0); }

    // Runs the input through the looper in slices and returns what came out.
    Stereo feed(const Stereo& in, float level = 1.0f, int32_t slice = 256) {
        // The looper writes its output over its input, so it works on a copy and the caller can
        // still compare with what went in.
        Stereo out = in;
        const auto frames = static_cast<int64_t>(in.left.size());
        for (int64_t at = 0; at < frames; at += slice) {
            // The last slice is cut to what is left: 1000 frames in slices of 256 end with one of
            // 232.
            const auto n = static_cast<int32_t>(std::min<int64_t>(slice, frames - at));
            looper.process(out.left.data() + at, out.right.data() + at, n, level);
        }
        return out;
    }
    // What the loop plays over silence.
    Stereo listen(int64_t frames) {
        // Besides returning the sound, this moves a playing loop on by `frames`; several tests
        // call it only for that.
        return feed(Stereo{std::vector<float>(frames), std::vector<float>(frames)});
    }
    // Gives a command and lets the real-time side take it at once.
    void send(int32_t command) {
        // A slice of 0 frames is enough for the command to be taken, and it leaves the playhead
        // where it was.
        looper.command(command);
        float l = 0, r = 0;
        looper.process(&l, &r, 0, 1.0f);
    }
    // Records a first take of `frames` and closes it; the loop then plays from frame 0.
    Stereo record(int64_t frames) {
        // The looper must be empty, because the same command on a playing loop would start an
        // overdub. Returns the loop expected from the take, fades included, not what the looper
        // played.
        const Stereo x = take(frames);
        send(vn::Looper::kRecordPlayOverdub);
        feed(x);
        send(vn::Looper::kRecordPlayOverdub);
        return faded(x);
    }

    vn::Looper looper;
};

TEST_F(LooperTest, FirstTakeIsKeptFromATenthOfASecond) {
    struct Case {
        int64_t frames;
        bool kept;
    };
    // The limit is 0.1 * 48000 = 4800 frames, so 4799 is the longest take dropped and 4800 the
    // shortest kept.
    for (const Case c : {Case{2400, false}, Case{4799, false}, Case{4800, true}, Case{96000, true}}) {
        SCOPED_TRACE(c.frames);
        // The cases share one looper, so the loop of the previous case has to go first.
        send(vn::Looper::kClear);
        const Stereo x = take(c.frames);
        send(vn::Looper::kRecordPlayOverdub);
        const Stereo passed = feed(x);
        expectSame(passed, x, "recording passes the input unchanged");
        EXPECT_EQ(looper.status().state, vn::Looper::kRecording);
        EXPECT_DOUBLE_EQ(looper.status().length, c.frames / kRate) << "the length grows while recording";

        send(vn::Looper::kRecordPlayOverdub);
        const vn_looper_status s = looper.status();
        EXPECT_DOUBLE_EQ(s.position, 0.0);
        EXPECT_DOUBLE_EQ(s.maxLength, 10.0);
        if (!c.kept) {
            EXPECT_EQ(s.state, vn::Looper::kEmpty);
            EXPECT_EQ(s.length, 0.0);
            expectSame(listen(1000), Stereo{std::vector<float>(1000), std::vector<float>(1000)}, "empty");
            continue;
        }
        EXPECT_EQ(s.state, vn::Looper::kPlaying);
        EXPECT_DOUBLE_EQ(s.length, c.frames / kRate);
        // Two passes: the seam fades in and out, and the loop wraps to frame 0.
        const Stereo loop = faded(x);
        const Stereo heard = listen(2 * c.frames);
        expectSame(Stereo{{heard.left.begin(), heard.left.begin() + c.frames},
                          {heard.right.begin(), heard.right.begin() + c.frames}},
                   loop, "first pass");
        expectSame(Stereo{{heard.left.begin() + c.frames, heard.left.end()},
                          {heard.right.begin() + c.frames, heard.right.end()}},
                   loop, "second pass");
        // These three pin the fade itself: gain 0 on the first frame, full gain from frame 96, and
        // gain 0 on the last frame.
        EXPECT_EQ(heard.left[0], 0.0f);
        EXPECT_NE(heard.left[96], 0.0f);
        EXPECT_FLOAT_EQ(heard.left[c.frames - 1], 0.0f);
        EXPECT_DOUBLE_EQ(looper.status().length, c.frames / kRate) << "frozen after the take closed";
    }
}

TEST_F(LooperTest, PlaybackLevelScalesTheLoopNotTheInput) {
    const Stereo loop = record(48000);
    const Stereo in = take(48000, 777);
    // The level of 0.5 must reach only the loop's share of the mix. The input comes from another
    // offset than the loop, so scaling the wrong one would show.
    const Stereo out = feed(in, 0.5f, 100);
    for (size_t i = 0; i < in.left.size(); ++i)
        ASSERT_FLOAT_EQ(out.left[i], in.left[i] + loop.left[i] * 0.5f) << i;
}

TEST(Looper, TakeClosesItselfAtTheLimitAndPlays) {
    vn::Looper looper;
    looper.allocate(kRate, 60.0);
    const int64_t capacity = 60 * 48000;
    ASSERT_EQ(looper.capacityFrames(), capacity);
    // The input repeats every 48000 frames, so its value at any frame can be worked out again
    // without storing a minute of audio. The added 0.1 keeps frame 0 from being silent, as the
    // pluck starts at zero.
    auto input = [](int64_t t) { return pluck(t % 48000, 82.4) + 0.1f; };
    looper.command(vn::Looper::kRecordPlayOverdub);
    // Slices of 1024 do not divide 60 s: the limit falls inside the slice [2879488, 2880512), whose
    // last 512 frames already play the loop from its start.
    std::vector<float> l(1024), r(1024);
    int64_t at = 0;
    for (; at < capacity; at += 1024) {
        for (int j = 0; j < 1024; ++j)
            l[j] = r[j] = input(at + j);
        looper.process(l.data(), r.data(), 1024, 1.0f);
        // Holds for each slice that ends at or before the limit, the last of them at frame
        // 2879488; the one after it crosses over.
        if (at + 1024 <= capacity) {
            ASSERT_EQ(looper.status().state, vn::Looper::kRecording);
        }
    }
    vn_looper_status s = looper.status();
    EXPECT_EQ(s.state, vn::Looper::kPlaying);
    EXPECT_DOUBLE_EQ(s.length, 60.0);
    // The crossing slice ends 512 frames past the limit, and those frames have already moved the
    // playhead.
    EXPECT_DOUBLE_EQ(s.position, 512 / kRate);
    for (int j = 512; j < 1024; ++j) {
        const int64_t k = j - 512; // loop frame played; the first 96 fade in
        const float loop = input(k) * static_cast<float>(std::min<int64_t>(k, 96) / 96.0);
        // The loop above has already added 1024 to `at`, so the last slice began at at - 1024.
        // Each frame is the live input plus the loop, which fades in: k = 48 plays at half level.
        ASSERT_FLOAT_EQ(l[j], input(at - 1024 + j) + loop) << j;
    }
    // The next slice goes on from loop frame 512.
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    // With silent input the output is the loop alone, and from frame 512 on it is past the
    // fade-in, so no gain appears in the expected value.
    looper.process(l.data(), r.data(), 1024, 1.0f);
    for (int j = 0; j < 1024; ++j)
        ASSERT_FLOAT_EQ(l[j], input(512 + j)) << j;
}

TEST_F(LooperTest, OverdubUndoAndRedoToggleTwoVersions) {
    const int64_t n = 48000;
    const Stereo a = record(n);
    send(vn::Looper::kRecordPlayOverdub);
    EXPECT_EQ(looper.status().state, vn::Looper::kOverdubbing);
    // The layer is exactly one loop long, so the playhead is back at frame 0 when it ends and the
    // comparisons below line up.
    const Stereo b = take(n, 5000);
    const Stereo out = feed(b, 0.5f);
    for (int64_t i = 0; i < n; ++i)
        ASSERT_FLOAT_EQ(out.left[i], b.left[i] + a.left[i] * 0.5f) << i;

    send(vn::Looper::kRecordPlayOverdub); // the layer ends
    vn_looper_status s = looper.status();
    EXPECT_EQ(s.state, vn::Looper::kPlaying);
    EXPECT_EQ(s.canUndo, 1);
    EXPECT_EQ(s.canRedo, 0);
    // The overdub was heard with the loop at 0.5, yet the stored result is a + b in full: the
    // playback level is not written into the loop.
    expectSame(listen(n), sum(a, b), "with the layer");

    send(vn::Looper::kUndoRedo);
    s = looper.status();
    EXPECT_EQ(s.canUndo, 0);
    EXPECT_EQ(s.canRedo, 1);
    EXPECT_EQ(s.state, vn::Looper::kPlaying);
    expectSame(listen(n), a, "undone");

    // The same command goes both ways: it undoes while canUndo is set and redoes while canRedo is
    // set.
    send(vn::Looper::kUndoRedo);
    s = looper.status();
    EXPECT_EQ(s.canUndo, 1);
    EXPECT_EQ(s.canRedo, 0);
    expectSame(listen(n), sum(a, b), "redone");
}

TEST_F(LooperTest, UndoDuringOverdubEndsTheLayerAndUndoesIt) {
    const int64_t n = 48000;
    const Stereo a = record(n);
    send(vn::Looper::kRecordPlayOverdub);
    // Covers only the first half of the loop, so the playhead stands at frame 24000, or 0.5 s,
    // when the undo arrives.
    const Stereo b = take(n / 2, 9000);
    feed(b);
    send(vn::Looper::kUndoRedo);
    vn_looper_status s = looper.status();
    EXPECT_EQ(s.state, vn::Looper::kPlaying);
    EXPECT_EQ(s.canUndo, 0);
    EXPECT_EQ(s.canRedo, 1);
    EXPECT_DOUBLE_EQ(s.position, 0.5) << "the playhead keeps its place";
    // Plays the second half only to bring the playhead round to frame 0 for the comparison.
    listen(n / 2);
    expectSame(listen(n), a, "the layer is gone");

    send(vn::Looper::kUndoRedo);
    Stereo layered = a;
    // The redo brings back a version that differs from the first take in its first half only,
    // where the overdub ran.
    for (int64_t i = 0; i < n / 2; ++i) {
        layered.left[i] += b.left[i];
        layered.right[i] += b.right[i];
    }
    expectSame(listen(n), layered, "the half layer is back");
}

TEST_F(LooperTest, UndoRightAfterAnOverdubStartsJustEndsIt) {
    const Stereo a = record(48000);
    // No frame is processed between the two commands, so there is no layer to undo or to bring
    // back, and both flags stay 0.
    send(vn::Looper::kRecordPlayOverdub);
    send(vn::Looper::kUndoRedo);
    const vn_looper_status s = looper.status();
    EXPECT_EQ(s.state, vn::Looper::kPlaying);
    EXPECT_EQ(s.canUndo, 0);
    EXPECT_EQ(s.canRedo, 0);
    expectSame(listen(48000), a, "unchanged");
}

// A second layer's undo version holds the first layer, however much of the background copy ran
// between the two layers (none, one chunk of a loop longer than a chunk, all of it).
TEST_F(LooperTest, SecondLayerUndoKeepsTheFirstLayer) {
    const int64_t n = 150000; // longer than two background chunks
    for (int64_t between : {int64_t{0}, int64_t{256}, n}) {
        SCOPED_TRACE(between);
        send(vn::Looper::kClear);
        const Stereo a = record(n);
        send(vn::Looper::kRecordPlayOverdub);
        const Stereo b = take(n, 1000);
        feed(b);
        send(vn::Looper::kRecordPlayOverdub);
        // The first layer ended at frame 0, so this leaves the playhead at `between`, or at 0
        // again when `between` is the whole loop.
        listen(between);
        send(vn::Looper::kRecordPlayOverdub);
        const Stereo c = take(n, 2000);
        // The second layer starts `between` frames into the loop.
        Stereo shiftedC = c;
        for (int64_t i = 0; i < n; ++i) {
            // Frame i of the second layer falls on loop frame i + between, wrapped at the end.
            // With 256 between the layers, its frame 149744 lands on loop frame 0.
            shiftedC.left[(i + between) % n] = c.left[i];
            shiftedC.right[(i + between) % n] = c.right[i];
        }
        feed(c);
        // The second layer ends at loop frame `between`, not at the top. Stopping ends the layer
        // and playing again starts from frame 0, so the next comparison is aligned.
        send(vn::Looper::kStop);
        send(vn::Looper::kPlay);
        expectSame(listen(n), sum(sum(a, b), shiftedC), "two layers");
        send(vn::Looper::kUndoRedo);
        expectSame(listen(n), sum(a, b), "undo keeps the first layer");
    }
}

TEST_F(LooperTest, StopThenPlayRestartsAtTheTop) {
    const Stereo a = record(48000);
    listen(10000);
    // If play restarted a loop that is already playing, the position would drop to 0 instead of
    // staying at 10000 frames.
    send(vn::Looper::kPlay);
    EXPECT_DOUBLE_EQ(looper.status().position, 10000 / kRate) << "play while playing does nothing";
    send(vn::Looper::kStop);
    vn_looper_status s = looper.status();
    EXPECT_EQ(s.state, vn::Looper::kStopped);
    EXPECT_EQ(s.position, 0.0);
    const Stereo in = take(3000, 400);
    // The 3000 frames fed here must not move the playhead: the loop is expected to start from
    // frame 0 afterwards.
    expectSame(feed(in), in, "stopped passes the input");
    send(vn::Looper::kPlay);
    s = looper.status();
    EXPECT_EQ(s.state, vn::Looper::kPlaying);
    EXPECT_EQ(s.position, 0.0);
    expectSame(listen(48000), a, "from frame 0");
}

TEST_F(LooperTest, StopWhileRecordingKeepsTheTakeStopped) {
    const Stereo x = take(24000);
    send(vn::Looper::kRecordPlayOverdub);
    feed(x);
    // Stop closes the take as the record command would, with the same fades, but leaves it silent.
    // At 24000 frames it is well over the 4800 needed to be kept.
    send(vn::Looper::kStop);
    EXPECT_EQ(looper.status().state, vn::Looper::kStopped);
    EXPECT_DOUBLE_EQ(looper.status().length, 0.5);
    // From the stopped state this command starts the kept loop from its top instead of recording a
    // new take.
    send(vn::Looper::kRecordPlayOverdub);
    expectSame(listen(24000), faded(x), "the kept take");
}

TEST_F(LooperTest, UndoWhileRecordingCancelsTheTake) {
    send(vn::Looper::kRecordPlayOverdub);
    // Long enough to be kept, so the empty result comes from the undo and not from the minimum
    // length.
    feed(take(24000));
    send(vn::Looper::kUndoRedo);
    const vn_looper_status s = looper.status();
    EXPECT_EQ(s.state, vn::Looper::kEmpty);
    EXPECT_EQ(s.length, 0.0);
    EXPECT_EQ(s.position, 0.0);
}

TEST_F(LooperTest, ClearFromEveryStateEmptiesAndRecordsAfresh) {
    // Commands that lead from a fresh take to each state.
    const std::vector<std::vector<int32_t>> paths = {
        {},                                                               // playing
        {vn::Looper::kRecordPlayOverdub},                                 // overdubbing
        {vn::Looper::kRecordPlayOverdub, vn::Looper::kRecordPlayOverdub}, // playing, can undo
        {vn::Looper::kRecordPlayOverdub, vn::Looper::kRecordPlayOverdub, vn::Looper::kUndoRedo}, // can redo
        {vn::Looper::kStop},                                                                     // stopped
    };
    for (size_t p = 0; p < paths.size(); ++p) {
        SCOPED_TRACE(p);
        send(vn::Looper::kClear);
        record(48000);
        for (int32_t command : paths[p]) {
            // Audio runs before each command, so a layer opened by one command holds 2000 frames
            // when the next one closes it, and there is something to undo.
            feed(take(2000, 3));
            send(command);
        }
        send(vn::Looper::kClear);
        const vn_looper_status s = looper.status();
        EXPECT_EQ(s.state, vn::Looper::kEmpty);
        EXPECT_EQ(s.length, 0.0);
        EXPECT_EQ(s.canUndo, 0);
        EXPECT_EQ(s.canRedo, 0);
        // After a clear there is no older version, so an undo must not bring the cleared loop
        // back.
        send(vn::Looper::kUndoRedo);
        EXPECT_EQ(looper.status().state, vn::Looper::kEmpty);
        const Stereo in = take(1000, 50);
        expectSame(feed(in), in, "an empty looper adds nothing");

        // The new take differs from the cleared loop in length and content, so anything left over
        // from the old one would show in the comparison.
        const Stereo x = take(12000, 20000);
        send(vn::Looper::kRecordPlayOverdub);
        feed(x);
        send(vn::Looper::kRecordPlayOverdub);
        expectSame(listen(12000), faded(x), "the new take");
    }
}

TEST_F(LooperTest, LaterCommandReplacesAnUntakenOne) {
    looper.command(vn::Looper::kRecordPlayOverdub);
    // Both commands are posted before any process call. If the record command were still there,
    // the next slices would leave the looper recording.
    looper.command(vn::Looper::kStop);
    listen(100);
    EXPECT_EQ(looper.status().state, vn::Looper::kEmpty);
    // A number that is no command is ignored.
    looper.command(42);
    listen(100);
    EXPECT_EQ(looper.status().state, vn::Looper::kEmpty);
}

TEST_F(LooperTest, RestartKeepsTheLoopOnlyAtTheSameRate) {
    const Stereo a = record(48000);
    listen(1000);
    looper.allocate(kRate, 10.0);
    EXPECT_EQ(looper.status().state, vn::Looper::kPlaying);
    // 1000 frames had been played before the reallocation. Another 47000 reach the end of the loop
    // only if the playhead was kept as well as the audio, and the next comparison relies on that.
    listen(47000);
    expectSame(listen(48000), a, "kept");

    looper.command(vn::Looper::kStop);
    // The loop is stored as frames, so 48000 of them would last about 1.09 s at this rate and
    // sound lower. The limit is given in seconds and stays 10.0, although it now means 441000
    // frames.
    looper.allocate(44100.0, 10.0);
    const vn_looper_status s = looper.status();
    EXPECT_EQ(s.state, vn::Looper::kEmpty);
    EXPECT_EQ(s.length, 0.0);
    EXPECT_DOUBLE_EQ(s.maxLength, 10.0);
    listen(10);
    EXPECT_EQ(looper.status().state, vn::Looper::kEmpty) << "a reallocation drops the waiting command";
}

TEST(Looper, WithoutBuffersItPassesAudioAndIgnoresCommands) {
    // Never allocated (-1), nothing asked for, or more than memory can hold.
    for (double seconds : {-1.0, 0.0, 1e12}) {
        SCOPED_TRACE(seconds);
        vn::Looper looper;
        if (seconds >= 0.0) looper.allocate(kRate, seconds);
        EXPECT_EQ(looper.capacityFrames(), 0);
        looper.command(vn::Looper::kRecordPlayOverdub);
        // The two channels hold opposite values, so a swap or a mix between them would show as
        // well as added sound.
        std::vector<float> l(512, 0.25f), r(512, -0.25f);
        looper.process(l.data(), r.data(), 512, 1.0f);
        looper.process(l.data(), r.data(), 512, 1.0f);
        EXPECT_EQ(l, std::vector<float>(512, 0.25f));
        EXPECT_EQ(r, std::vector<float>(512, -0.25f));
        const vn_looper_status s = looper.status();
        EXPECT_EQ(s.state, vn::Looper::kEmpty);
        EXPECT_EQ(s.maxLength, 0.0);
    }
}

TEST_F(LooperTest, NonFiniteInputNeverEntersTheLoop) {
    Stereo x = take(48000);
    x.left[1000] = std::numeric_limits<float>::quiet_NaN();
    x.right[2000] = std::numeric_limits<float>::infinity();
    send(vn::Looper::kRecordPlayOverdub);
    feed(x);
    send(vn::Looper::kRecordPlayOverdub);
    // Closing the take put the playhead on frame 0, so the layer y falls frame for frame on the
    // loop.
    send(vn::Looper::kRecordPlayOverdub); // overdub a NaN too
    Stereo y = take(48000, 100);
    y.left[3000] = std::numeric_limits<float>::quiet_NaN();
    const Stereo out = feed(y);
    EXPECT_TRUE(std::isnan(out.left[3000])) << "the slice still carries it to the chain's check";
    send(vn::Looper::kRecordPlayOverdub);
    const Stereo heard = listen(48000);
    for (int64_t i = 0; i < 48000; ++i) {
        ASSERT_TRUE(std::isfinite(heard.left[i]) && std::isfinite(heard.right[i])) << i;
    }
    // The first take was not finite at these two frames. Hearing exactly y there means that the
    // bad samples went into the loop as zeros, so only the layer is left.
    EXPECT_EQ(heard.left[1000], y.left[1000]);
    EXPECT_EQ(heard.right[2000], y.right[2000]);
}

TEST(Looper, ProcessDoesNotAllocate) {
    FV_REQUIRE_ALLOCATION_HOOKS();
    vn::Looper looper;
    looper.allocate(kRate, 2.0);
    std::vector<float> l(512, 0.1f), r(512, -0.1f);
    // Created after the looper and the buffers have their memory, so only what the commands and
    // slices do is counted.
    vn::test::AllocationGuard guard;
    // Record past the limit, overdub, undo, redo, stop, play and clear.
    const int32_t commands[] = {1, 0, 0, 1, 0, 4, 4, 2, 3, 5, 1, 1, 0, 1, 4};
    for (int32_t command : commands) {
        // A 0 sends nothing and just runs another 100 slices, 51200 frames. The buffers hold 2 s,
        // or 96000 frames, so the first take reaches the limit during the 0 that follows the first
        // command.
        if (command != 0) looper.command(command);
        for (int i = 0; i < 100; ++i)
            looper.process(l.data(), r.data(), 512, 1.0f);
    }
    EXPECT_EQ(guard.count(), 0u);
}

} // namespace
