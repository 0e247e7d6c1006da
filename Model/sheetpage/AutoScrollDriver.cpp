/*
 * Scrolls a view in time with music, one `step` per tick of the port. A reported audio playhead
 * takes precedence, even with auto-scroll stopped; otherwise a rolling scroll follows the rhythm
 * map, the track's position or a constant speed, in that order. `position_` holds the offset last
 * set, and a port offset away from it is read as the player's own scrolling. `updateTimer` keeps
 * the ticks going while either kind of following needs them.
 */
#include "sheetpage/AutoScrollDriver.h"

#include <algorithm>
#include <cmath>

namespace fv {

// `last_` is read through `now_`, so `now_` must be declared before it in the class.
AutoScrollDriver::AutoScrollDriver(ScrollPort& port, Clock now)
    : port_(port), now_(std::move(now)), last_(now_()) {}

double AutoScrollDriver::limit() const {
    return std::max(0.0, port_.documentHeight() - port_.viewport());
}

// Places the line for `time` at the reading point instead of the top edge. Near the start that
// would be negative and is held to 0; near the end it is held to the limit.
std::pair<double, double> AutoScrollDriver::offsetAt(double time, const RhythmTrack& map) const {
    const double lim = limit();
    const double y = map.y(time) - kReadingPoint * port_.viewport();
    return {std::min(std::max(0.0, y), lim), lim};
}

void AutoScrollDriver::scrollTo(double y) {
    port_.scrollTo(y);
}

void AutoScrollDriver::setAudio(std::optional<RhythmTrack> map) {
    if (map == audio_) return;
    audio_ = std::move(map);
    // NaN means no position heard yet: the next step with a playhead counts as moved and jumped,
    // and so places the view at once.
    heard_ = std::numeric_limits<double>::quiet_NaN();
    handsOffUntil_ = kDistantPast;
    updateTimer();
}

void AutoScrollDriver::setRunning(bool run) {
    // Stored before the early returns, so that a start asked for without a view is remembered for
    // `arrived`.
    wanted_ = run;
    if (run == rolling_) return;
    if (!run) {
        rolling_ = false;
        updateTimer();
        return;
    }
    if (!port_.present()) {
        rolling_ = false;
        updateTimer();
        return;
    }
    rolling_ = true;
    const double y = port_.offset();
    const double viewport = port_.viewport();
    if (rhythm) {
        // The clock resumes where it stopped unless the view has moved well away from it. At the
        // very top the time is 0, because the reading point lies further down and would give a
        // later one.
        if (std::abs(y - offsetAt(clock_, *rhythm).first) > kTakeClockFrom)
            clock_ = y <= 1 ? 0 : rhythm->time(y + kReadingPoint * viewport);
        if (clock_ >= rhythm->total - 0.05) clock_ = 0;
    } else if (y >= port_.documentHeight() - viewport - 1) {
        scrollTo(0); // at the bottom (or nothing to scroll): start again from the top
    }
    position_ = port_.offset();
    // Keeps the time spent stopped out of the first step.
    last_ = now_();
    lead_ = std::nullopt;
    updateTimer();
}

void AutoScrollDriver::updateTimer() {
    if (!rolling_ && !audio_) {
        if (ticking_) {
            ticking_ = false;
            port_.setTicking(false);
        }
        return;
    }
    if (ticking_ || !port_.present()) return;
    last_ = now_();
    ticking_ = true;
    port_.setTicking(true);
}

void AutoScrollDriver::jump(const RhythmSeek& seek) {
    if (seek.token == jumped_) return;
    // Noted before the view is checked, so a seek that comes without a view is dropped and not
    // repeated later.
    jumped_ = seek.token;
    if (!rhythm || !port_.present()) return;
    clock_ = std::clamp(seek.time, 0.0, std::max(0.0, rhythm->total));
    position_ = offsetAt(clock_, *rhythm).first;
    scrollTo(position_);
    if (onClock) onClock(clock_);
}

void AutoScrollDriver::report() {
    const std::tuple<double, double, double> now{port_.offset(), port_.viewport(), limit()};
    if (now == reported_) return;
    reported_ = now;
    if (onScroll) onScroll(std::get<0>(now), std::get<1>(now), std::get<2>(now));
}

void AutoScrollDriver::arrived() {
    // If the driver is already rolling, `setRunning` returns at once and `updateTimer` is what
    // starts the ticks.
    if (!port_.present() || ticking_ || !(wanted_ || audio_)) return;
    if (wanted_) setRunning(true);
    updateTimer();
}

void AutoScrollDriver::dismantle() {
    // Audio goes first, since `updateTimer` keeps ticking while a map is set. Unlike `end`, this
    // does not call `onEnd`.
    setAudio(std::nullopt);
    wanted_ = false;
    if (rolling_) {
        rolling_ = false;
        updateTimer();
    }
}

void AutoScrollDriver::end() {
    wanted_ = false;
    if (rolling_) {
        rolling_ = false;
        updateTimer();
    }
    if (onEnd) onEnd();
}

void AutoScrollDriver::step() {
    if (!port_.present()) return;
    const double now = now_();
    double dt = now - last_;
    last_ = now;
    const double y = port_.offset();

    // Following the audio, whether auto-scroll runs or not.
    if (audio_) {
        if (const std::optional<Playhead> head = playhead ? playhead() : std::nullopt) {
            const double p = head->position;
            bool moved = true;
            bool jumped = true;
            if (!std::isnan(heard_)) {
                // A seek is a move other than playing on for the time since the last step: a step held
                // up by a busy machine is none.
                const std::optional<TrackClock> track =
                    head->playing && trackClock ? trackClock() : std::nullopt;
                // The distance normal playing would cover: 0.1 s at half speed is 0.05, so a
                // playhead that advanced by 0.05 has not jumped, however late the step.
                const double played = head->playing ? dt * (track ? track->speed : 1.0) : 0.0;
                const double d = p - heard_;
                moved = std::abs(d) > 0.0005;
                jumped = std::abs(d - played) > kJump;
            }
            heard_ = p;
            // The player scrolled, so following pauses for a while; a jump in the audio ends that
            // pause. This is checked before the return for an unmoved playhead, so scrolling
            // during a pause in playback counts too.
            if (std::abs(y - position_) > kScrolledAway) {
                position_ = y;
                if (!jumped) handsOffUntil_ = now + kHandsOff;
            }
            if (!moved) return;
            if (onAudio) onAudio(p);
            if (jumped) handsOffUntil_ = kDistantPast;
            if (now >= handsOffUntil_) {
                position_ = offsetAt(p, *audio_).first;
                scrollTo(position_);
            }
            return;
        }
    }

    if (!rolling_) return;
    // After a stall the scroll goes on from where it was without leaping over the lost time.
    dt = std::min(dt, kMaxStep);
    const std::optional<TrackClock> track = trackClock ? trackClock() : std::nullopt;

    if (rhythm) {
        if (std::abs(y - position_) <= kScrolledAway)
            clock_ += dt * (track ? track->speed : 1.0);
        else
            clock_ = y <= 1 ? 0 : rhythm->time(y + kReadingPoint * port_.viewport());
        position_ = offsetAt(clock_, *rhythm).first;
        scrollTo(position_);
        ++steps_;
        // The clock is reported on every sixth step; the end is reported separately below,
        // whichever step it falls on.
        if (steps_ % 6 == 0 && onClock) onClock(clock_);
        if (clock_ >= rhythm->total) {
            if (onClock) onClock(rhythm->total);
            end();
        }
        return;
    }

    if (track) {
        // Spread over the track, shifted by a lead the player sets by scrolling.
        const double target = track->length > 0 ? limit() * track->position / track->length : 0;
        // With a limit of 1000 and the track at 30 of 120, the target is 250. A view at 300 sets a
        // lead of 50, so at 60 of 120 it stands at 550.
        if (!lead_ || std::abs(y - position_) > kScrolledAway) lead_ = y - target;
        position_ = std::min(std::max(0.0, target + *lead_), limit());
        scrollTo(position_);
        return;
    }

    lead_ = std::nullopt;
    // A difference of up to 1 is not taken over, so small fractions added per step still build up
    // if the port rounds its offset.
    if (std::abs(y - position_) > 1) position_ = y;
    position_ = std::min(position_ + dt * pointsPerSecond, limit());
    scrollTo(position_);
    if (position_ >= limit()) end();
}

} // namespace fv
