/*
 * Drives the editing of one track's start and end: reads the track from the model, holds the two
 * handles, the view, the playhead and the suggested name, and hands the result back to be saved.
 * The member state is the only source for the texts and button states, which are worked out afresh
 * on each call. Changes end in notify(), which is how views learn to read again. Most edits need a
 * shape, so they do nothing until open() has been answered or present() has supplied one.
 */
#include "track/TrimEditor.h"

#include "core/AppModel.h"
#include "core/Localization.h"

#include <QFileInfo>

namespace fv {
namespace {

// Silence kept on each side by "Trim Silence".
constexpr double kSilencePadding = 0.15;

} // namespace

TrimEditor::TrimEditor(AppModel& model) : model_(model) {
    // Progress of a save lives in the model, so its changes are passed on for views that read
    // saving().
    savingWatch_ = model_.trimSaving.subscribe([this] { notify(); });
}

TrimEditor::~TrimEditor() {
    // Runs even when cancel() or a finished save has already given the track back, so the model
    // calls in close() have to bear being repeated.
    close();
    *alive_ = false;
}

void TrimEditor::open() {
    std::weak_ptr<bool> alive = alive_;
    // The reading may be answered after the editor is gone; the weak pointer has then expired and
    // no member is touched.
    model_.readTrackForTrim([this, alive](const AppModel::TrimReading& reading) {
        if (alive.expired()) return;
        path_ = reading.path;
        if (!reading.shape) {
            problem_ = reading.problem;
            notify();
            return;
        }
        // The kept trim, if there is one, goes into the opening handles, so an earlier edit can be
        // taken up again.
        const TrimRegion handles = trim::openingHandles(reading.shape->duration, model_.trim(path_));
        start_ = handles.lower;
        end_ = handles.upper;
        shape_ = reading.shape;
        notify();
    });
    // Gives the title a track name while the reading is under way; a path already set by the
    // reading stays.
    if (model_.trackPath() && path_.isEmpty()) path_ = *model_.trackPath();
    notify();
}

void TrimEditor::present(const QString& path, TrackShape shape, const TrimRegion& handles,
                         const QString& name, const trim::View& view) {
    path_ = path;
    shape_ = std::move(shape);
    problem_.reset();
    start_ = handles.lower;
    end_ = handles.upper;
    name_ = name;
    view_ = view;
    notify();
}

void TrimEditor::close() {
    model_.abandonTrimReading();
    // Stops only a save this editor began, not one running elsewhere in the model.
    if (saveUnderway_) model_.cancelTrimCommit();
    model_.handTrackBack();
}

// Reads the clock once, lets the view follow the playhead and notifies at most once. When the
// position disappears, only the first such tick notifies.
void TrimEditor::tick() {
    std::optional<double> position;
    if (model_.trackEditing)
        if (const auto clock = model_.trackClock()) position = clock->position;
    if (!position) {
        if (playhead_) {
            playhead_.reset();
            notify();
        }
        return;
    }
    bool moved = playhead_ != position;
    playhead_ = position;
    if (shape_) {
        const trim::View followed = trim::follow(view_, *position, shape_->duration);
        if (!(followed == view_)) {
            view_ = followed;
            moved = true;
        }
    }
    if (moved) notify();
}

// The model's progress counts only while this editor's own save runs; otherwise there is none.
std::optional<double> TrimEditor::saving() const {
    return saveUnderway_ ? model_.trimSaving() : std::nullopt;
}

QString TrimEditor::display() const {
    return model_.displayName(path_);
}

QString TrimEditor::title() const {
    return LK(QStringLiteral("Trim “%1”")).arg(path_.isEmpty() ? QString() : display());
}

TrimJudgement TrimEditor::judgement() const {
    return shape_ ? shape_->judge({start_, end_}) : TrimJudgement{};
}

bool TrimEditor::isTrimmed() const {
    return shape_ && trim::isTrimmed(start_, end_, shape_->duration);
}

// Measures against the trim the model keeps for the path, whereas isTrimmed() measures against the
// whole duration.
bool TrimEditor::changed() const {
    return shape_ && trim::changed(start_, end_, shape_->duration, model_.trim(path_));
}

bool TrimEditor::asNew() const {
    return trim::savesAsNew(choice_, judgement());
}

QString TrimEditor::handleTitle(TrimEnd end) const {
    const bool tenths = trim::handleTenths(view_, duration());
    return end == TrimEnd::start ? LK(QStringLiteral("Starts at %1")).arg(trim::clock(start_, tenths))
                                 : LK(QStringLiteral("Ends at %1")).arg(trim::clock(end_, tenths));
}

QString TrimEditor::keepsText() const {
    return LK(QStringLiteral("Keeps %1 of %2"))
        .arg(trim::clock(end_ - start_, false), trim::clock(duration(), false));
}

bool TrimEditor::audioRunning() const {
    return model_.state() == EngineState::running();
}

trim::TrimNote TrimEditor::note() const {
    return trim::note(changed(), isTrimmed(), judgement(), asNew(), display());
}

trim::OutcomeRows TrimEditor::rows() const {
    return trim::outcomeRows(changed(), asNew(), judgement(), recordSong().has_value(),
                             model_.currentSong() != nullptr);
}

trim::TrimFooter TrimEditor::footer() const {
    return trim::footer(shape_.has_value(), changed(), isTrimmed(), asNew(), model_.isClip(path_));
}

// None both when the path has no clip record and when its record names no song.
std::optional<QString> TrimEditor::recordSong() const {
    const auto found = model_.clips().find(path_);
    if (found == model_.clips().end()) return std::nullopt;
    return found->second.song;
}

QString TrimEditor::keepSongLabel() const {
    const auto found = model_.clips().find(path_);
    if (found == model_.clips().end() || !found->second.song) return {};
    const std::optional<QString>& artist = found->second.artist;
    return trim::keepSongLabel(*found->second.song, artist && !artist->isEmpty() ? artist : std::nullopt);
}

QString TrimEditor::songLine() const {
    const Song* song = model_.currentSong();
    return song ? trim::songLine(QString::fromStdString(song->name), display()) : QString();
}

// Passes the kept length and the rest: with handles at 10 and 190 in a 200 s track, 180 and 20.
QString TrimEditor::deleteMessage() const {
    return trim::deleteMessage(display(), end_ - start_, duration() - (end_ - start_));
}

// The handle grabbed last stays in focus_, and zoomStep() later zooms around it.
void TrimEditor::grab(TrimEnd end) {
    focus_ = end;
    model_.pauseEditedTrack();
    notify();
}

// Each real move also renews the suggested name, since the suggestion depends on the handles; a
// typed name stays.
void TrimEditor::setHandles(double start, double end) {
    if (start == start_ && end == end_) return;
    start_ = start;
    end_ = end;
    rename();
    notify();
}

void TrimEditor::seek(double time) {
    model_.previewEditedTrack(time, end_);
}

void TrimEditor::setView(const trim::View& v) {
    if (v == view_) return;
    view_ = v;
    notify();
}

void TrimEditor::pan(double seconds) {
    if (shape_) setView(trim::pan(view_, seconds, shape_->duration));
}

void TrimEditor::zoomBy(double factor, double keep) {
    if (shape_) setView(trim::setZoom(view_, view_.zoom * factor, keep, shape_->duration));
}

void TrimEditor::moveTo(double time) {
    if (shape_) setView(trim::centredOn(view_, time, shape_->duration));
}

void TrimEditor::handleButton(TrimEnd end) {
    if (!shape_) return;
    focus_ = end;
    setView(trim::onHandle(view_, end == TrimEnd::end ? end_ : start_, shape_->duration));
    // Needed besides setView(), which stays silent when the view is unchanged although the focus
    // may have moved.
    notify();
}

void TrimEditor::zoomStep(double factor) {
    if (shape_) setView(trim::step(view_, factor, focus_ == TrimEnd::end ? end_ : start_, shape_->duration));
}

void TrimEditor::fit() {
    setView({1, 0});
}

// A playhead left by the last tick() means playback is on, so the click pauses; without one the
// result is played.
void TrimEditor::playResult() {
    if (playhead_) {
        model_.pauseEditedTrack();
        return;
    }
    preview(trim::Preview::result);
}

void TrimEditor::preview(trim::Preview which) {
    const TrimRegion r = trim::previewRange(which, start_, end_);
    model_.previewEditedTrack(r.lower, r.upper);
}

void TrimEditor::trimSilence() {
    if (!shape_) return;
    // With no bounds found the handles stay where they are.
    if (const auto bounds = shape_->soundBounds(kSilencePadding)) setHandles(bounds->lower, bounds->upper);
}

void TrimEditor::showAll() {
    if (shape_) setHandles(0, shape_->duration);
}

// Choosing a kind of save drops a typed name and returns to the suggestion, which handle moves
// then update again.
void TrimEditor::pick(bool asNewTrack) {
    choice_ = asNewTrack;
    named_ = false;
    rename();
    notify();
}

void TrimEditor::typeName(const QString& text) {
    name_ = text;
    named_ = true;
    notify();
}

void TrimEditor::setKeepSong(bool keep) {
    if (keep == keepSong_) return;
    keepSong_ = keep;
    rename();
    notify();
}

// Does nothing once a name has been typed; only pick() lifts that.
void TrimEditor::rename() {
    if (named_) return;
    const auto found = model_.clips().find(path_);
    const std::optional<ClipInfo> info =
        found != model_.clips().end() ? std::optional(found->second) : std::nullopt;
    name_ = TrimNaming::suggestion(display(), info, {start_, end_}, keepSong_);
}

void TrimEditor::save(bool permanent) {
    if (!shape_ || saveUnderway_) return;
    const TrimJudgement j = judgement();
    const TrimSave what = trim::saveOf(start_, end_, j, asNew(), name_, keepSong_, permanent);
    // Set before the commit, so that an answer arriving during the call can clear it, and a second
    // save() meanwhile returns at once.
    saveUnderway_ = true;
    std::weak_ptr<bool> alive = alive_;
    model_.commitTrim(path_, shape_->duration, what, [this, alive](const AppModel::TrimOutcome& outcome) {
        if (alive.expired()) return;
        saveUnderway_ = false;
        if (const auto* failure = std::get_if<TrackFileError>(&outcome)) {
            // A stopped save changes nothing: the editor stays as it was.
            if (!failure->cancelled) {
                problem_ = LK(QStringLiteral("Couldn't save the trim: %1")).arg(failure->description);
                // Without a shape, save() and the handle and view edits do nothing, which leaves
                // the problem text standing alone.
                shape_.reset();
            }
            notify();
            return;
        }
        // The track goes back under the path the save reports, which need not be the one that was
        // opened.
        model_.handTrackBack(std::get<QString>(outcome));
        notify();
        if (onDismiss) onDismiss();
    });
    notify();
}

// During a save the first call only stops it and the editor stays open with its handles; a further
// call, once the stop has been reported, closes it.
void TrimEditor::cancel() {
    if (saveUnderway_) {
        model_.cancelTrimCommit();
        return;
    }
    close();
    if (onDismiss) onDismiss();
}

} // namespace fv
