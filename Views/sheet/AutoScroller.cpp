/*
 * Joins a scroll driver to a Qt scroll area in both directions: the driver reads and moves the
 * area through the port methods at the end, and its callbacks write positions and times back to
 * the page state. A change to a watched field queues one updateDriver(), which refills the driver
 * and then queues the seek and the report.
 */
#include "sheet/AutoScroller.h"

#include "core/AppModel.h"
#include "sheetpage/SheetPageState.h"
#include "songs/ChordBook.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <chrono>
#include <cmath>

namespace fv {

namespace {

double seconds() {
    using namespace std::chrono;
    // A steady clock keeps the scroll from jumping when the system time is changed; only
    // differences between readings have a meaning.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Members initialise in header order, so timer_ exists before driver_ takes *this as its port,
// while plan_ comes after it.
AutoScroller::AutoScroller(SheetPageState& state, QScrollArea& area, QObject* parent)
    : QObject(parent), state_(state), area_(area), driver_(*this, &seconds) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] { driver_.step(); });
    QScrollBar* bar = area_.verticalScrollBar();
    // setValue() emits this signal synchronously, so the driver's own scrollTo() also leads back
    // into report() before it returns.
    connect(bar, &QScrollBar::valueChanged, this, [this] { driver_.report(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { driver_.report(); });
    area_.installEventFilter(this);

    driver_.onEnd = [this] {
        // Writing the field wakes its watch below, and the queued update then passes the stopped
        // state to setRunning().
        if (state_.book.lyricsScrolling()) state_.book.lyricsScrolling = false;
    };
    driver_.onScroll = [this](double offset, double viewport, double limit) {
        state_.follow(offset, viewport, limit);
    };
    driver_.onClock = [this](double t) {
        if (plan_) state_.keepTime(t, *plan_);
    };
    driver_.onAudio = [this](double t) {
        if (driver_.audio()) state_.keepAudio(t, *driver_.audio());
    };
    driver_.trackClock = [this] { return state_.trackClock(); };
    driver_.playhead = [this] { return state_.playhead(); };

    ChordBook& book = state_.book;
    AppModel& model = state_.model;
    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { schedule(); }));
    };
    watch(book.lyricsScrolling);
    watch(book.lyricsScrollSpeed);
    watch(book.lyricsFontSize);
    watch(book.rhythmScroll);
    watch(book.rhythmBarsPerChord);
    watch(book.progression);
    watch(book.sheet);
    watch(book.sync);
    watch(state_.spans);
    watch(state_.rhythmSeek);
    watch(model.trackPath);
    watch(model.transport.trackLoaded);
    watch(model.transport.trackLength);
    updateDriver();
}

AutoScroller::~AutoScroller() {
    // Done in the body, while the port's overrides and all members are still alive.
    driver_.dismantle();
}

void AutoScroller::schedule() {
    if (scheduled_) return;
    // Three fields changed in one turn post one call. updateDriver() clears the flag first, so a
    // change made during the update queues another.
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this, [this] { updateDriver(); }, Qt::QueuedConnection);
}

void AutoScroller::updateDriver() {
    scheduled_ = false;
    ChordBook& book = state_.book;
    driver_.pointsPerSecond = state_.pointsPerSecond();
    std::optional<RhythmTrack> audio = state_.audioMap();
    // An audio map wins over the rhythm plan, so at most one of them is set. The plan is kept
    // because onClock needs it later.
    plan_ = audio ? std::nullopt : state_.rhythmPlan();
    driver_.rhythm = plan_ ? std::optional<RhythmTrack>(state_.track(*plan_)) : std::nullopt;
    driver_.setAudio(std::move(audio));
    // Comes last, so the driver starts with the new speed and maps.
    driver_.setRunning(book.lyricsScrolling());
    // The seek and the first report wait a turn, so the rows have their places.
    QMetaObject::invokeMethod(
        this,
        [this] {
            driver_.jump(state_.rhythmSeek());
            driver_.report();
        },
        Qt::QueuedConnection);
}

bool AutoScroller::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &area_ && event->type() == QEvent::Show)
        QMetaObject::invokeMethod(
            this, [this] { driver_.arrived(); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

// False as well when a parent of the area is hidden.
bool AutoScroller::present() const {
    return area_.isVisible();
}

double AutoScroller::offset() const {
    return area_.verticalScrollBar()->value();
}

double AutoScroller::viewport() const {
    return area_.viewport()->height();
}

double AutoScroller::documentHeight() const {
    return area_.widget() ? area_.widget()->height() : 0;
}

void AutoScroller::scrollTo(double y) {
    // The bar holds whole pixels: 120.6 becomes 121, and a step of 0.3 from 120 stays at 120, so
    // offset() cannot return the fraction.
    area_.verticalScrollBar()->setValue(int(std::lround(y)));
}

void AutoScroller::setTicking(bool on) {
    if (on)
        timer_.start();
    else
        timer_.stop();
}

} // namespace fv
