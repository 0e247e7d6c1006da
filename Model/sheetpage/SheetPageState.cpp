#include "sheetpage/SheetPageState.h"

#include "core/AppModel.h"
#include "gp/GuitarPro.h"
#include "sheet/LyricSheet.h"
#include "sheet/SheetFile.h"
#include "text/Text.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace fv {

namespace {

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
    attachReactions();
}

SheetPageState::~SheetPageState() = default;

// ---- Derived values

double SheetPageState::size() const {
    return book.lyricsFontSize();
}

int SheetPageState::tabSize() const {
    return int(std::lround(0.8 * size()));
}

bool SheetPageState::followsAudio() const {
    return model.transport.trackLoaded() && !model.syncPoints().empty();
}

std::optional<int> SheetPageState::shownLine() const {
    if (!book.lyricsScrolling() && !model.performanceMode() && scrolls && !followsAudio())
        return std::nullopt;
    return activeLine();
}

bool SheetPageState::clickResync() const {
    const bool performance = model.performanceMode();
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
    return std::all_of(lines.begin(), lines.end(), [](const LyricLine& l) { return l.isBlank(); });
}

SheetArea SheetPageState::area() const {
    if (editing()) return SheetArea::editor;
    if (sheetIsEmpty()) return model.currentSong() ? SheetArea::emptyState : SheetArea::startPage;
    return scrolls ? SheetArea::scrolling : SheetArea::still;
}

bool SheetPageState::rowsTakeClicks() const {
    return !model.performanceMode() || book.rhythmScroll() || model.transport.trackLoaded();
}

// ---- The rhythm scroll

std::optional<RhythmPlan> SheetPageState::rhythmPlan() const {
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
    return progression.beatsPerBar * 60.0 / std::max(progression.bpm, 20.0);
}

void SheetPageState::seekRhythm(double time) {
    rhythmSeek = RhythmSeek{rhythmSeek().token + 1, time};
}

void SheetPageState::align(int line) {
    const std::optional<RhythmPlan> plan = rhythmPlan();
    if (!plan) return;
    if (std::optional<double> start = plan->start(line)) seekRhythm(*start);
}

// ---- Clicks and keys

void SheetPageState::lineAction(int line) {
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
    if (editing() || tabEdit() || target()) return false;
    switch (qtKey) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (!picked()) return false;
        removePicked();
        return true;
    case Qt::Key_Escape:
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
    QTimer::singleShot(0, m, [m, p = *path] { m->openSheet(p); });
    return true;
}

// ---- The text editor and the starters

void SheetPageState::startEditing() {
    finishTab();
    draft = book.lyrics();
    target = std::nullopt;
    book.lyricsScrolling = false;
    editing = true;
}

void SheetPageState::finishEditing() {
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

// ---- The picked chord

std::optional<std::string> SheetPageState::chordName(const LyricTarget& at) const {
    const LyricLine* line = lineWithID(book.sheet(), at.line);
    const std::vector<LyricCell>* cells = line ? line->cells() : nullptr;
    if (!cells || at.cell < 0 || at.cell >= int(cells->size())) return std::nullopt;
    return (*cells)[size_t(at.cell)].chord;
}

void SheetPageState::removePicked() {
    const std::optional<LyricTarget> pick = picked();
    if (!pick) return;
    const LyricLine* line = lineWithID(book.sheet(), pick->line);
    const std::vector<LyricCell>* cells = line ? line->cells() : nullptr;
    if (!cells || pick->cell < 0 || pick->cell >= int(cells->size())) return;
    const LyricCell cell = (*cells)[size_t(pick->cell)];
    picked = std::nullopt;

    std::vector<std::string> lines = splitLines(book.lyrics());
    if (pick->line >= 0 && pick->line < int(lines.size()) && cell.chordStart && *cell.chordStart >= 0) {
        std::string& textLine = lines[size_t(pick->line)];
        const text::Chars chars = text::characters(textLine);
        const size_t start = size_t(*cell.chordStart);
        const size_t end = start + size_t(std::max(cell.chordLength, 0));
        if (end <= chars.size()) textLine = text::join(chars, 0, start) + text::join(chars, end);
    }
    book.lyrics = joinLines(lines);
}

// ---- Reactions

void SheetPageState::attachReactions() {
    auto on = [this](const auto& field, std::function<void()> action) {
        subscriptions_.push_back(field.subscribe(std::move(action)));
    };
    on(book.lyrics, [this] {
        if (shown_) picked = std::nullopt;
    });
    on(editing, [this] {
        if (editing()) {
            book.placing = std::nullopt;
            picked = std::nullopt;
        }
        book.editingText = editing();
    });
    on(target, [this] {
        if (target()) finishTab();
    });
    on(model.performanceMode, [this] {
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
            if (!sheetIsEmpty() && !editing()) book.lyricsScrolling = true;
        } else {
            book.lyricsScrolling = false;
        }
    });
    on(model.sheetOpens, [this] {
        if (!shown_) return;
        tabEdit = std::nullopt;
        tabUndo.clear();
        target = std::nullopt;
    });
}

void SheetPageState::appear() {
    if (shown_) return;
    shown_ = true;
    if (model.transport.trackPlaying() && !model.trackEditing && !sheetIsEmpty()) book.lyricsScrolling = true;
}

void SheetPageState::disappear() {
    if (!shown_) return;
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
