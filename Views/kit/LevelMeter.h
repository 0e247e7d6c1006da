// Bar meters for audio levels, and the feed through which the 30 Hz tick reaches them directly: no
// observed state, no layout pass, and at most one small repaint per meter per tick.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace fv {

class LevelMeterView;
class MeterModel;

class MeterFeed {
public:
    enum class Channel { input, outputL, outputR, meetingVoice, meetingRig, meetingSend };

    // The one feed of the application, made on first use and kept for the rest of the run.
    static MeterFeed& shared();

    MeterFeed() = default;
    MeterFeed(const MeterFeed&) = delete;
    MeterFeed& operator=(const MeterFeed&) = delete;

    // Adds a meter. The feed never keeps a meter alive: entries of meters that are gone are skipped and
    // dropped at the next registration.
    void registerView(LevelMeterView* view, Channel channel);
    // Shows a level on every meter of `channel`.
    void publish(Channel channel, float db);
    // Shows the six levels the tick keeps in the meter model, one channel each.
    void publish(const MeterModel& levels);

    // Entries held, live or not (for tests and diagnostics).
    size_t entryCount() const { return entries_.size(); }

private:
    struct Entry {
        Channel channel;
        QPointer<LevelMeterView> view;
    };
    std::vector<Entry> entries_;
};

// A meter: a dark track, the green-yellow-red bar up to the level, and four marks across it at -6,
// -12, -24 and -48 dB. Mouse events pass through it.
class LevelMeterView : public QWidget {
    Q_OBJECT
public:
    explicit LevelMeterView(bool horizontal = false, QWidget* parent = nullptr);

    // The shown level on the meter's scale, 0 (empty) to 1 (full); starts at 0.
    float level() const { return level_; }
    bool horizontal() const { return horizontal_; }

    // Shows `level` (0..1) when it differs from the shown one by more than the redraw step; repaints only
    // the strip between the old and the new end of the bar. Returns whether anything changed.
    bool showLevel(float level);

    // Repaints asked for since creation (for tests and the benchmark).
    int repaintRequests() const { return repaintRequests_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The meter drawn empty and full at the current size and pixel ratio; a repaint copies the strip it
    // needs from each.
    void renderFaces(double pixelRatio);

    QPixmap empty_;
    QPixmap full_;
    float level_ = 0.0f;
    bool horizontal_ = false;
    int repaintRequests_ = 0;
};

// A meter that follows one channel of the feed from its creation.
class LevelMeter : public LevelMeterView {
    Q_OBJECT
public:
    LevelMeter(MeterFeed::Channel channel, bool horizontal = false, QWidget* parent = nullptr,
               MeterFeed& feed = MeterFeed::shared());

    MeterFeed::Channel channel() const { return channel_; }

private:
    MeterFeed::Channel channel_;
};

} // namespace fv
