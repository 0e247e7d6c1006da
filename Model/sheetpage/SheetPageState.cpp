/*
 * Holds what the sheet page shows and does, between the chord book, the model and the auto-scroll
 * driver. It gives the driver its maps, speed and clocks; the driver's reports come back through
 * `follow`, `keepAudio` or `keepTime`, which set the active line and sounding chord. Clicks, keys
 * and drops become edits of the text or commands to the model. Subscriptions made at construction
 * keep editing, tabs, picking and placing from overlapping. Some of those act only between
 * `appear` and `disappear`, so a view has to call both.
 */
#include "sheetpage/SheetPageState.h"

#include "core/AppModel.h"
#include "gp/GuitarPro.h"
#include "sheet/LyricSheet.h"
#include "sheet/SheetFile.h"
#include "song/SyncMap.h"
#include "text/Text.h"
#include "track/TrackAudio.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fv {

namespace {

// The pointer leads into the given sheet and lasts only while its lines stay unchanged; null when
// no line has the id.
const LyricLine* lineWithID(const LyricSheet& sheet, int id) {
    for (const LyricLine& line : sheet.lines)
        if (line.id == id) return &line;
    return nullptr;
}

} // namespace

SheetPageState::SheetPageState(AppModel& m, bool scrolls_, std::optional<int> highlight,
                               std::optional<LyricTarget> preview_)
    : model(m), book(m.chordBook), scrolls(scrolls_), tabs(m.chordBook), activeLine(highlight),
      preview(preview_) {
    // Comes after all members are set up, since the reactions use them.
    attachReactions();
}

SheetPageState::~SheetPageState() = default;

// ---- Derived values

double SheetPageState::size() const {
    return book.lyricsFontSize();
}

// Size 16 gives 12.8, rounded to 13.
int SheetPageState::tabSize() const {
    return int(std::lround(0.8 * size()));
}

bool SheetPageState::followsAudio() const {
    return model.transport.trackLoaded() && !model.syncPoints().empty();
}

std::optional<int> SheetPageState::shownLine() const {
    // The line is hidden only when all four conditions hold, so a still render shows the highlight
    // it was built with.
    if (!book.lyricsScrolling() && !model.performanceMode() && scrolls && !followsAudio())
        return std::nullopt;
    return activeLine();
}

bool SheetPageState::clickResync() const {
    const bool performance = model.performanceMode();
    // Tapping counts only with a track loaded; without one, rhythm scroll must be on and either
    // rolling or in performance mode. `tapToTie` is the first half alone and decides what the
    // click then does.
    return (model.transport.trackLoaded() && (tapping() || performance)) ||
           (book.rhythmScroll() && (book.lyricsScrolling() || performance));
}

bool SheetPageState::tapToTie() const {
    return model.transport.trackLoaded() && (tapping() || model.performanceMode());
}

std::optional<LyricTarget> SheetPageState::litChord() const {
    if (!clickResync() && scrolls && !followsAudio()) return std::nullopt;
    return sounding();
}

std::map<int, SyncAnchor> SheetPageState::syncPointByLine() const {
    std::map<int, SyncAnchor> byLine;
    for (const SyncAnchor& anchor : model.syncPoints())
        byLine.emplace(anchor.line, anchor);
    return byLine;
}

std::set<int> SheetPageState::tiedLines() const {
    std::set<int> lines;
    for (const SyncAnchor& anchor : book.sync().anchors)
        lines.insert(anchor.line);
    return lines;
}

bool SheetPageState::sheetIsEmpty() const {
    const std::vector<LyricLine>& lines = book.sheet().lines;
    // Also true for a sheet with no lines at all.
    return std::all_of(lines.begin(), lines.end(), [](const LyricLine& l) { return l.isBlank(); });
}

SheetArea SheetPageState::area() const {
    // Tested before emptiness, so the editor can stand on an empty sheet.
    if (editing()) return SheetArea::editor;
    if (sheetIsEmpty()) return model.currentSong() ? SheetArea::emptyState : SheetArea::startPage;
    return scrolls ? SheetArea::scrolling : SheetArea::still;
}

bool SheetPageState::rowsTakeClicks() const {
    // In performance mode rows take clicks only when there is a tempo to re-sync or a track to tie
    // to.
    return !model.performanceMode() || book.rhythmScroll() || model.transport.trackLoaded();
}

// ---- The rhythm scroll

std::optional<RhythmPlan> SheetPageState::rhythmPlan() const {
    // The plan is built anew on each call from the current sheet and tempo, so there is no stored
    // copy to go stale.
    if (!book.rhythmScroll()) return std::nullopt;
    const Progression& progression = book.progression();
    RhythmPlan plan =
        RhythmPlan::make(book.sheet(), progression.bpm, progression.beatsPerBar, book.rhythmBarsPerChord());
    if (plan.lines.empty()) return std::nullopt;
    return plan;
}

bool SheetPageState::showsRhythmBar() const {
    if (editing() || sheetIsEmpty()) return false;
    if (model.transport.trackLoaded() && !model.syncPoints().empty()) return false;
    return rhythmPlan().has_value();
}

double SheetPageState::barLength() const {
    const Progression& progression = book.progression();
    // 4 beats at 120 last 2 seconds. The floor of 20 avoids dividing by zero and caps 4 beats at
    // 12 seconds.
    return progression.beatsPerBar * 60.0 / std::max(progression.bpm, 20.0);
}

void SheetPageState::seekRhythm(double time) {
    // The driver acts once per token, so the raised token lets a second seek to the same time
    // count.
    rhythmSeek = RhythmSeek{rhythmSeek().token + 1, time};
}

void SheetPageState::align(int line) {
    const std::optional<RhythmPlan> plan = rhythmPlan();
    if (!plan) return;
    if (std::optional<double> start = plan->start(line)) seekRhythm(*start);
}

// ---- Following

RhythmTrack SheetPageState::track(const RhythmPlan& plan) const {
    // Pairs each planned line's start time with the top of its row. `times` and `ys` must stay
    // equally long, so a line without a row is left out of both.
    RhythmTrack map;
    map.total = plan.total;
    const std::map<int, SheetSpan>& rows = spans();
    for (const RhythmPlan::Line& line : plan.lines) {
        auto it = rows.find(line.id);
        if (it == rows.end()) continue;
        map.times.push_back(line.start);
        map.ys.push_back(it->second.first);
    }
    if (!plan.lines.empty()) {
        auto last = rows.find(plan.lines.back().id);
        if (last != rows.end()) {
            // Closes the map at the last line's bottom so the sheet keeps moving through that
            // line. If it starts at 56 with its row from 900 to 940 and the total is 60, the point
            // (60, 940) is added.
            map.times.push_back(plan.total);
            map.ys.push_back(last->second.second);
        }
    }
    return map;
}

std::optional<RhythmTrack> SheetPageState::audioMap() const {
    if (!followsAudio()) return std::nullopt;
    const std::map<int, SheetSpan>& rows = spans();
    if (rows.empty()) return std::nullopt;
    // Starts inside out so the first row sets both ends; the check for empty rows above keeps the
    // infinities from reaching the map.
    SyncMap::Extent sheet{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const auto& [id, span] : rows) {
        sheet.start = std::min(sheet.start, span.first);
        sheet.end = std::max(sheet.end, span.second);
    }
    const double offset = model.trackAudio ? model.trackAudio->offset : 0;
    std::vector<SyncMap::Point> points;
    for (const SyncAnchor& anchor : model.syncPoints()) {
        auto it = rows.find(anchor.line);
        // Anchor times are moved to the decoded track's time, as in `markText`: 12.5 with offset
        // 0.5 becomes 12. An anchor whose line has no row is dropped.
        if (it != rows.end()) points.push_back({anchor.time - offset, it->second.first});
    }
    return SyncMap::make(points, sheet, model.transport.trackLength());
}

double SheetPageState::pointsPerSecond() const {
    // The speed is in lines a minute: 12 at font size 20 gives 12 / 60 * 20 * 2.9 = 11.6 points a
    // second. Larger text moves faster in proportion.
    return book.lyricsScrollSpeed() / 60 * book.lyricsFontSize() * 2.9;
}

std::optional<AutoScrollDriver::TrackClock> SheetPageState::trackClock() const {
    // While the track is being edited the driver is told there is none, so the edit's playback
    // does not move the sheet.
    if (model.trackEditing) return std::nullopt;
    const std::optional<AppModel::TrackClock> clock = model.trackClock();
    if (!clock) return std::nullopt;
    return AutoScrollDriver::TrackClock{clock->position, clock->length, clock->speed};
}

std::optional<AutoScrollDriver::Playhead> SheetPageState::playhead() const {
    if (model.trackEditing) return std::nullopt;
    const std::optional<AppModel::TrackPlayhead> head = model.trackPlayhead();
    if (!head) return std::nullopt;
    return AutoScrollDriver::Playhead{head->position, head->playing};
}

void SheetPageState::follow(double offset, double viewport, double limit) {
    // In these modes `keepAudio` or `keepTime` sets the active line; writing it here too would
    // make the two compete.
    if (followsAudio() || book.rhythmScroll()) return;
    if (limit > 1) {
        // The reading place slides from the viewport's top at the start to its bottom at the
        // limit, so both the first and the last lines can become active. Offset 300 of 600 with a
        // viewport of 400 gives 300 + 200 = 500.
        const double y = offset + viewport * std::clamp(offset / limit, 0.0, 1.0);
        std::optional<int> line;
        double top = 0;
        std::optional<int> first;
        double firstTop = 0;
        // Rows are ordered by line id, not by height, so all are searched for the lowest top at or
        // above y. The topmost row is kept as the fallback when y lies above them all.
        for (const auto& [id, span] : spans()) {
            if (span.first <= y && (!line || span.first > top)) {
                line = id;
                top = span.first;
            }
            if (!first || span.first < firstTop) {
                first = id;
                firstTop = span.first;
            }
        }
        activeLine = line ? line : first;
    } else if (activeLine() && scrolls) {
        // A sheet that fits the viewport has no line to follow; a still render keeps its
        // highlight.
        activeLine = std::nullopt;
    }
}

void SheetPageState::keepAudio(double time, const RhythmTrack& map) {
    const double y = map.y(time);
    const std::map<int, SheetSpan>& rows = spans();
    std::optional<int> line;
    SheetSpan at{};
    // Takes the lowest row starting no more than one point below y, so a y that rounding leaves
    // just short of a row's top still selects that row.
    for (const auto& [id, span] : rows)
        if (span.first <= y + 1 && (!line || span.first > at.first)) {
            line = id;
            at = span;
        }
    if (!line) {
        activeLine = std::nullopt;
        sounding = std::nullopt;
        return;
    }
    activeLine = line;

    std::vector<int> chordCells;
    for (const LyricLine& l : book.sheet().lines) {
        if (l.id != *line) continue;
        if (const std::vector<LyricCell>* cells = l.cells())
            for (std::size_t i = 0; i < cells->size(); ++i)
                if ((*cells)[i].chord) chordCells.push_back(int(i));
        break;
    }
    if (chordCells.empty()) {
        sounding = std::nullopt;
        return;
    }
    const double s = at.first;
    double u = std::numeric_limits<double>::infinity();
    // The line's stretch runs to the next top more than half a point below its own; the last line
    // uses its own bottom. Without a positive height there is nothing to divide, and no chord is
    // lit.
    for (const auto& [id, span] : rows)
        if (span.first > s + 0.5) u = std::min(u, span.first);
    if (!std::isfinite(u)) u = at.second;
    if (!(u > s)) {
        sounding = std::nullopt;
        return;
    }
    const auto k = static_cast<double>(chordCells.size());
    // The stretch is shared equally among the chords, wherever they stand in the text. With 4
    // chords from 100 to 140, y 125 gives 4 * 25 / 40 = 2.5, so index 2, the third chord. The
    // clamp covers a y up to a point above the top and one past the end.
    const auto index = static_cast<std::size_t>(std::clamp(std::floor(k * (y - s) / (u - s)), 0.0, k - 1));
    sounding = LyricTarget{*line, chordCells[index], 0};
}

void SheetPageState::keepTime(double time, const RhythmPlan& plan) {
    rhythmClock.setTime(time);
    // Line and chord are looked up separately, and either may be absent; the old value is then
    // cleared, not kept.
    const std::optional<RhythmPlan::Position> at = plan.position(time);
    activeLine = at ? std::optional<int>(at->line.id) : std::nullopt;
    const std::optional<RhythmPlan::ChordAt> chord = plan.chord(time);
    sounding = chord ? std::optional<LyricTarget>(LyricTarget{chord->line, chord->cell, 0}) : std::nullopt;
}

// ---- Clicks and keys

void SheetPageState::lineAction(int line) {
    // Tying wins over re-syncing the tempo when both are possible.
    if (tapToTie())
        model.syncLine(line);
    else
        align(line);
}

void SheetPageState::backgroundClick() {
    book.placing = std::nullopt;
    picked = std::nullopt;
}

bool SheetPageState::key(int qtKey) {
    // An open editor, tab edit or target keeps its own keys. `wantsKey` answers the same questions
    // without acting, so a change to either has to be made in both.
    if (editing() || tabEdit() || target()) return false;
    switch (qtKey) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (!picked()) return false;
        removePicked();
        return true;
    case Qt::Key_Escape:
        // One press undoes one state: the chord being placed, then the picked chord, then tapping.
        if (book.placing()) {
            book.placing = std::nullopt;
            return true;
        }
        if (picked()) {
            picked = std::nullopt;
            return true;
        }
        if (tapping()) {
            tapping = false;
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool SheetPageState::wantsKey(int qtKey) const {
    if (editing() || tabEdit() || target()) return false;
    switch (qtKey) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return picked().has_value();
    case Qt::Key_Escape:
        return book.placing() || picked() || tapping();
    default:
        return false;
    }
}

// ---- Dropped files

std::optional<QString> SheetPageState::droppedSheet(const QStringList& paths) {
    for (const QString& path : paths) {
        // The suffix is lowered before the lookup, so its case does not matter. The first file
        // with a known suffix wins and the rest are ignored.
        const std::string extension = QFileInfo(path).suffix().toLower().toStdString();
        if (extension.empty()) continue;
        if (SheetFile::extensions().contains(extension) || GuitarPro::isExtension(extension)) return path;
    }
    return std::nullopt;
}

bool SheetPageState::drop(const QStringList& paths) {
    if (editing()) return false;
    const std::optional<QString> path = droppedSheet(paths);
    if (!path) return false;
    AppModel* m = &model;
    // Opening waits for the next turn of the event loop, after the drop has been answered; true
    // means taken, not opened. The model is the timer's context and the page is not captured, so
    // the page may be gone by then.
    QTimer::singleShot(0, m, [m, p = *path] { m->openSheet(p); });
    return true;
}

// ---- The text editor and the starters

void SheetPageState::startEditing() {
    // An open tab is finished before the draft is copied from the text.
    finishTab();
    draft = book.lyrics();
    target = std::nullopt;
    book.lyricsScrolling = false;
    editing = true;
}

void SheetPageState::finishEditing() {
    // Without this a second call would write an old draft over the current text.
    if (!editing()) return;
    book.lyrics = LyricSheet::normalize(draft());
    editing = false;
}

void SheetPageState::cancelEditing() {
    editing = false;
}

void SheetPageState::pasteDraft(const QString& clipboard) {
    draft = clipboard.toStdString();
}

void SheetPageState::pasteLyrics(const QString& clipboard) {
    // With nothing to paste the editor opens instead, and the text stays as it is.
    if (clipboard.isEmpty()) {
        startEditing();
        return;
    }
    book.lyrics = LyricSheet::normalize(clipboard.toStdString());
}

void SheetPageState::openSheetLibrary() {
    model.showSheetLibrary = true;
}

// ---- Tabs

void SheetPageState::addTab(std::optional<int> after) {
    const int line = tabs.add(after, model.tunerSettings().tuning());
    book.lyricsScrolling = false;
    editing = false;
    newTab = line;
}

void SheetPageState::finishTab() {
    tabs.finish();
}

std::optional<double> SheetPageState::reveal(double top, double bottom, double offset, double viewport) {
    if (top < offset) return top;
    // A row from 380 to 450 in a viewport of 300 at offset 100 ends below 400, so the result is
    // 150. For a row taller than the viewport the minimum picks its top, so its start is shown. No
    // value means no move is needed.
    if (bottom > offset + viewport) return std::min(top, bottom - viewport);
    return std::nullopt;
}

// ---- The picked chord

std::optional<std::string> SheetPageState::chordName(const LyricTarget& at) const {
    const LyricLine* line = lineWithID(book.sheet(), at.line);
    const std::vector<LyricCell>* cells = line ? line->cells() : nullptr;
    // A target may be older than the current text, so its cell is checked against the line as it
    // is now.
    if (!cells || at.cell < 0 || at.cell >= int(cells->size())) return std::nullopt;
    return (*cells)[size_t(at.cell)].chord;
}

void SheetPageState::removePicked() {
    const std::optional<LyricTarget> pick = picked();
    if (!pick) return;
    const LyricLine* line = lineWithID(book.sheet(), pick->line);
    const std::vector<LyricCell>* cells = line ? line->cells() : nullptr;
    if (!cells || pick->cell < 0 || pick->cell >= int(cells->size())) return;
    // Copied, because writing the text below may replace the cells this points into.
    const LyricCell cell = (*cells)[size_t(pick->cell)];
    picked = std::nullopt;

    std::vector<std::string> lines = splitLines(book.lyrics());
    if (pick->line >= 0 && pick->line < int(lines.size()) && cell.chordStart && *cell.chordStart >= 0) {
        std::string& textLine = lines[size_t(pick->line)];
        const text::Chars chars = text::characters(textLine);
        // Start and length count characters, not bytes, so the cut cannot split a multibyte
        // letter. Start 4 with length 4 drops characters 4 to 7 and resumes at 8.
        const size_t start = size_t(*cell.chordStart);
        const size_t end = start + size_t(std::max(cell.chordLength, 0));
        // A range past the line's end leaves the line as it is.
        if (end <= chars.size()) textLine = text::join(chars, 0, start) + text::join(chars, end);
    }
    book.lyrics = joinLines(lines);
}

// ---- Reactions

void SheetPageState::attachReactions() {
    // The actions capture `this`, so their subscriptions are stored with the page.
    auto on = [this](const auto& field, std::function<void()> action) {
        subscriptions_.push_back(field.subscribe(std::move(action)));
    };
    on(book.lyrics, [this] {
        // A picked chord is held by line and cell index, which new text may shift to another
        // place.
        if (shown_) picked = std::nullopt;
        if (model.loadingSong) arrive();
    });
    on(editing, [this] {
        if (editing()) {
            book.placing = std::nullopt;
            picked = std::nullopt;
        }
        // Runs on both edges, so the book's flag follows the page's.
        book.editingText = editing();
    });
    on(target, [this] {
        if (target()) finishTab();
    });
    on(model.performanceMode, [this] {
        // Only entering performance mode closes things; leaving it restores nothing.
        if (!shown_ || !model.performanceMode()) return;
        finishTab();
        target = std::nullopt;
        editing = false;
        picked = std::nullopt;
        book.placing = std::nullopt;
    });
    on(model.transport.trackPlaying, [this] {
        if (!shown_ || model.trackEditing) return;
        if (model.transport.trackPlaying()) {
            // Playing starts the roll only when there is a sheet to move and no editor open, while
            // stopping ends it in either case.
            if (!sheetIsEmpty() && !editing()) book.lyricsScrolling = true;
        } else {
            book.lyricsScrolling = false;
        }
    });
    on(model.sheetOpens, [this] { arrive(); });
}

void SheetPageState::arrive() {
    // An undo writes back a whole text: the stack never reaches into another sheet.
    tabEdit = std::nullopt;
    tabUndo.clear();
    target = std::nullopt;
    // A count, so watchers see a change even when the same sheet arrives again.
    arrivals = arrivals() + 1;
}

void SheetPageState::appear() {
    if (shown_) return;
    shown_ = true;
    // Catches up with a track started while the page was hidden, when the playing reaction does
    // nothing.
    if (model.transport.trackPlaying() && !model.trackEditing && !sheetIsEmpty()) book.lyricsScrolling = true;
}

void SheetPageState::disappear() {
    if (!shown_) return;
    // Auto-scroll is left as it stands; only the page's own editing, picking, placing and tapping
    // end here.
    shown_ = false;
    // The page's own state does not outlive it: the next showing starts afresh.
    editing = false;
    book.editingText = false;
    book.placing = std::nullopt;
    target = std::nullopt;
    picked = std::nullopt;
    tabEdit = std::nullopt;
    tapping = false;
}

} // namespace fv
