// The trim editor's state and what its controls do: reading the track, the handles, the waveform's
// window, the previews through the model's player members, the verdict and saving. The sheet paints it
// and forwards clicks; every decision is made here or in the trim rules. Main thread only.
#pragma once

#include "core/Observable.h"
#include "track/TrackTrim.h"
#include "track/TrimRules.h"

#include <QString>

#include <functional>
#include <optional>

namespace fv {

class AppModel;

class TrimEditor {
public:
    explicit TrimEditor(AppModel& model);
    // Closes (see `close`).
    ~TrimEditor();
    TrimEditor(const TrimEditor&) = delete;
    TrimEditor& operator=(const TrimEditor&) = delete;

    // Every change of what the sheet shows.
    [[nodiscard]] Subscription subscribe(std::function<void()> callback) const {
        return changed_.subscribe(std::move(callback));
    }
    // Told when the sheet should close: after a successful save.
    std::function<void()> onDismiss;

    // Starts reading the loaded track; the editor shows once it is read.
    void open();
    // Shows `shape` of `path` at once, without the player: what a snapshot draws.
    void present(const QString& path, TrackShape shape, const TrimRegion& handles, const QString& name,
                 const trim::View& view);
    // The sheet goes: a reading is abandoned, a save under way is stopped, the player is given back.
    void close();
    // The 30 Hz ticker: the playhead from the player, the zoomed window following it.
    void tick();

    // ---- State ----
    const QString& path() const { return path_; }
    const std::optional<TrackShape>& shape() const { return shape_; }
    const std::optional<QString>& problem() const { return problem_; }
    bool reading() const { return !shape_ && !problem_; }
    double start() const { return start_; }
    double end() const { return end_; }
    double duration() const { return shape_ ? shape_->duration : 0; }
    const std::optional<double>& playhead() const { return playhead_; }
    const trim::View& view() const { return view_; }
    double span() const { return trim::span(view_, duration()); }
    TrimEnd focus() const { return focus_; }
    const QString& name() const { return name_; }
    bool keepSong() const { return keepSong_; }
    // The share of a save's file work done while it runs.
    std::optional<double> saving() const;

    // ---- What it shows ----
    QString title() const;
    QString display() const;
    TrimJudgement judgement() const;
    bool isTrimmed() const;
    bool changed() const;
    bool asNew() const;
    QString handleTitle(TrimEnd end) const;
    QString keepsText() const;
    bool audioRunning() const;
    bool canShowAll() const { return shape_ && isTrimmed(); }
    trim::TrimNote note() const;
    trim::OutcomeRows rows() const;
    trim::TrimFooter footer() const;
    // The song of the file's clip record, and its artist, when it has a song.
    std::optional<QString> recordSong() const;
    QString keepSongLabel() const;
    QString songLine() const;
    QString deleteMessage() const;

    // ---- The waveform ----
    // A handle was taken: it gets the focus, the player pauses.
    void grab(TrimEnd end);
    // The handles, as a drag left them.
    void setHandles(double start, double end);
    // A click in the kept part: plays from there to the end handle.
    void seek(double time);
    void pan(double seconds);
    void zoomBy(double factor, double keep);
    // The overview strip: the window centred on the time under the pointer.
    void moveTo(double time);

    // ---- Buttons ----
    void handleButton(TrimEnd end);
    void zoomStep(double factor);
    void fit();
    // "Play the Result", or "Stop" while the playhead shows.
    void playResult();
    void preview(trim::Preview which);
    void trimSilence();
    void showAll();
    // The save-as segment: a fresh suggested name.
    void pick(bool asNewTrack);
    // The player typed in the name field: automatic naming stops.
    void typeName(const QString& text);
    void setKeepSong(bool keep);
    // Saves the trim; `permanent` cuts the clip's own file.
    void save(bool permanent);
    // The footer's Cancel (and Escape): stops a save under way, otherwise the sheet goes.
    void cancel();

private:
    void rename();
    void notify() const { changed_.notify(); }
    void setView(const trim::View& v);

    AppModel& model_;
    ChangeSignal changed_;
    Subscription savingWatch_;
    QString path_;
    std::optional<TrackShape> shape_;
    std::optional<QString> problem_;
    double start_ = 0;
    double end_ = 0;
    std::optional<double> playhead_;
    std::optional<bool> choice_;
    QString name_;
    bool named_ = false;
    bool keepSong_ = true;
    trim::View view_;
    TrimEnd focus_ = TrimEnd::start;
    bool saveUnderway_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace fv
