// The auto-scroller: moves the sheet's scroll area by itself and reports where it stands. It follows the
// track's playhead through the audio map when it holds one (auto-scroll on or off); otherwise, while
// auto-scroll runs, it follows a rhythm clock through the rhythm map, spreads the sheet over a playing
// track, or moves at a steady speed until the bottom. It sees the scroll area through a small port and
// the time through an injected clock, so every rule runs without widgets. Main thread only.
#pragma once

#include "song/SyncMap.h"

#include <functional>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace fv {

// A request to move the rhythm scroll; each new one carries the previous token plus one.
struct RhythmSeek {
    int token = 0;
    double time = 0;
    bool operator==(const RhythmSeek&) const = default;
};

// The scroll area as the driver sees it. The offset is what the area shows now, which may be whole points
// only; the driver keeps its own position as a fraction.
class ScrollPort {
public:
    virtual ~ScrollPort() = default;
    // The driver sits in a scroll area inside a window.
    virtual bool present() const = 0;
    virtual double offset() const = 0;
    virtual double viewport() const = 0;
    virtual double documentHeight() const = 0;
    virtual void scrollTo(double y) = 0;
    // Starts or stops the steps, 60 a second.
    virtual void setTicking(bool on) = 0;
};

class AutoScrollDriver {
public:
    using Clock = std::function<double()>; // seconds, never going back
    struct TrackClock {
        double position = 0;
        double length = 0;
        double speed = 1;
    };
    struct Playhead {
        double position = 0;
        bool playing = false;
    };

    static constexpr double kReadingPoint = 0.3; // a map's offset sits this far down the viewport
    static constexpr double kMaxStep = 0.1;      // seconds; a stall never makes the sheet leap
    static constexpr double kJump = 0.75;        // seconds off playing on that count as a seek
    static constexpr double kHandsOff = 3;       // seconds the sheet is left alone after a scroll
    static constexpr double kScrolledAway = 1.5; // points off its own place: the player scrolled
    static constexpr double kTakeClockFrom = 4;  // points off the clock's place when starting

    AutoScrollDriver(ScrollPort& port, Clock now);

    // Copied in on every update of the page.
    double pointsPerSecond = 0;
    std::function<void()> onEnd;
    std::function<void(double offset, double viewport, double limit)> onScroll;
    std::function<void(double time)> onClock;
    std::function<std::optional<TrackClock>()> trackClock;
    std::optional<RhythmTrack> rhythm;
    std::function<std::optional<Playhead>()> playhead;
    std::function<void(double time)> onAudio;

    void setAudio(std::optional<RhythmTrack> map);
    void setRunning(bool run);
    // Moves the rhythm clock and the sheet to the seek's time, once per token.
    void jump(const RhythmSeek& seek);
    // Tells `onScroll` the geometry when it changed since the last report.
    void report();
    // The port has just become present: a wanted start that found no scroll area happens now.
    void arrived();
    // The view goes away: no map, not running.
    void dismantle();
    // One timer firing.
    void step();

    // The offset that puts the map's place for `time` at 30% of the viewport, and the limit.
    std::pair<double, double> offsetAt(double time, const RhythmTrack& map) const;
    double limit() const;

    bool wanted() const { return wanted_; }
    bool rolling() const { return rolling_; }
    bool ticking() const { return ticking_; }
    double clock() const { return clock_; }
    double position() const { return position_; }
    int steps() const { return steps_; }
    const std::optional<RhythmTrack>& audio() const { return audio_; }

private:
    void updateTimer();
    void end();
    void scrollTo(double y);

    static constexpr double kDistantPast = -std::numeric_limits<double>::infinity();

    ScrollPort& port_;
    Clock now_;
    std::tuple<double, double, double> reported_{-1, -1, -1};
    std::optional<double> lead_;
    double clock_ = 0;
    int jumped_ = 0;
    int steps_ = 0;
    bool ticking_ = false;
    double last_;
    double position_ = 0;
    bool wanted_ = false;
    bool rolling_ = false;
    std::optional<RhythmTrack> audio_;
    double heard_ = std::numeric_limits<double>::quiet_NaN();
    double handsOffUntil_ = kDistantPast;
};

} // namespace fv
