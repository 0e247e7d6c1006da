/*
 * Lays out, paints and edits one line of the lyric sheet as a flow of cells, each holding text and
 * perhaps a chord label above it. Changes in the book and the picks arrive by subscription: a new
 * sheet or size rebuilds the cells, the rest repaints them or moves the picker. Pointer, drop and
 * menu handlers find a cell and a character, then hand the edit to CellRules through later(),
 * since an edit can rebuild cells_ while the handler is still running. What spills past the row's
 * rectangle is painted by a layer in an ancestor, which calls back into the row's painting.
 */
#include "sheet/LyricRow.h"

#include "chords/ChordPicker.h"
#include "core/AppModel.h"
#include "kit/PopupPlace.h"
#include "kit/Theme.h"
#include "songs/ChordBook.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace fv {
namespace {

// Long enough for the spring to settle.
constexpr double kSpringTime = 0.45;

// What the drag this program started last carries. A drop bringing this very object came from here; the
// pointer clears itself when the drag is gone.
QPointer<QMimeData> ownDrag;

QColor chordColor() {
    return QColor::fromRgbF(float(CellRules::kChordRed), float(CellRules::kChordGreen),
                            float(CellRules::kChordBlue));
}

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The picker's popup: closing it by any means tells the sheet.
class PickerPopup : public QWidget {
public:
    PickerPopup(QWidget* parent, std::function<void()> onHide)
        : QWidget(parent, Qt::Popup), onHide_(std::move(onHide)) {
        // close() destroys the popup as well as hiding it, so each opening makes a new one.
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // The callback is emptied before it is called, so a second hide, even one caused by the
        // callback itself, reports nothing.
        if (onHide_) std::exchange(onHide_, nullptr)();
    }

private:
    std::function<void()> onHide_;
};

// Three box blurs of the alpha channel, close to a gaussian of `radius` / 2.
void blurAlpha(QImage& image, int radius) {
    // Each pass is a running mean over 2k + 1 samples, so the cost per pixel does not grow with
    // the radius; a radius of 8 gives k = 4 and a window of nine. Only the alpha byte is touched,
    // which leaves the colours out of step with it until the caller fills them again.
    const int k = std::max(1, radius / 2);
    const int w = image.width(), h = image.height();
    std::vector<int> line(std::size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, lines = horizontal ? h : w;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> uchar& {
                uchar* row = image.scanLine(horizontal ? l : i);
                return row[(horizontal ? i : l) * 4 + 3];
            };
            // The pass writes in place, yet the window still has to subtract the old values behind
            // it, so the line is copied first.
            for (int i = 0; i < n; ++i)
                line[std::size_t(i)] = at(i);
            int sum = 0;
            for (int i = -k; i <= k; ++i)
                sum += (i >= 0 && i < n) ? line[std::size_t(i)] : 0;
            for (int i = 0; i < n; ++i) {
                at(i) = uchar(sum / (2 * k + 1));
                const int out = i - k, in = i + k + 1;
                if (out >= 0) sum -= line[std::size_t(out)];
                if (in < n) sum += line[std::size_t(in)];
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

} // namespace

// What a row draws beyond its own rectangle: the ghost chord over a line and a flashing label's growth
// and glow. It lies over the rows in an ancestor and lets the pointer through.
class OverhangLayer : public QWidget {
public:
    // The layer is a child of an ancestor, not of the row, and holds a plain pointer to the row.
    // That pointer stays good because the row's destructor deletes the layer.
    OverhangLayer(LyricRow* row, QWidget* parent) : QWidget(parent), row_(row) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    QPointF origin; // the layer's corner in the row's coordinates

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Lets the row paint in its own coordinates: with an origin of (-10, -5), the row's corner
        // lands at (10, 5) in the layer.
        p.translate(-origin);
        row_->paintOverhang(p);
    }

private:
    LyricRow* row_;
};

// A chord label as assistive technology sees it: a button named by the chord.
class ChordLabelAccess : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ChordLabelAccess(LyricRow* row, int cell) : row_(row), cell_(cell) {}

    bool isValid() const override {
        // An entry goes invalid when the row is gone, when its index runs past the cells, or when
        // the cell has no chord, for which labelRect() is empty.
        return row_ && cell_ < row_->cellCount() && !row_->labelRect(cell_).isEmpty();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return row_ ? row_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(row_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return row_->labelText(cell_);
        if (t == QAccessible::Description || t == QAccessible::Help) return row_->labelTip(cell_);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect local = row_->labelRect(cell_).toAlignedRect();
        return QRect(row_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invisible = !row_ || !row_->isVisible();
        return s;
    }
    // Assistive technology finds the press action only through this cast; a role of button alone
    // would not make the label pressable.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Takes the same way as a mouse click on the label, with the edit queued.
        if (name == pressAction() && isValid()) row_->pressLabel(cell_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<LyricRow> row_;
    int cell_;
};

// A row: one child for each chord label.
class LyricRowAccess : public QAccessibleWidget {
public:
    explicit LyricRowAccess(LyricRow* row) : QAccessibleWidget(row, QAccessible::Grouping) {}
    int childCount() const override { return int(row()->labelCells().size()); }
    // The index counts labels, not cells: with chords on cells 0 and 3, child 1 is cell 3.
    QAccessibleInterface* child(int index) const override {
        const std::vector<int> cells = row()->labelCells();
        if (index < 0 || index >= int(cells.size())) return nullptr;
        return QAccessible::accessibleInterface(row()->labelAccessId(cells[std::size_t(index)]));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Comparing pointers works because labelAccessId() hands out the same registered interface
        // for a cell until dropAccess().
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child) return i;
        return -1;
    }

private:
    LyricRow* row() const { return static_cast<LyricRow*>(widget()); }
};

namespace {

QAccessibleInterface* rowAccess(const QString&, QObject* object) {
    // Null for other objects lets Qt go on to its other accessibility factories.
    if (auto* row = dynamic_cast<LyricRow*>(object)) return new LyricRowAccess(row);
    return nullptr;
}

} // namespace

std::vector<int> LyricRow::labelCells() const {
    std::vector<int> out;
    for (int i = 0; i < int(cells_.size()); ++i)
        if (cells_[std::size_t(i)].ref.cell.chord) out.push_back(i);
    return out;
}

// Registers the label's interface on first request and remembers the id. Qt's accessibility cache
// owns the interface from then on, so it is freed through its id in dropAccess() and not with
// delete.
unsigned LyricRow::labelAccessId(int cell) {
    auto found = accessIds_.find(cell);
    if (found == accessIds_.end())
        found = accessIds_
                    .emplace(cell, QAccessible::registerAccessibleInterface(new ChordLabelAccess(this, cell)))
                    .first;
    return found->second;
}

// The entries hold cell indexes, so they have to go whenever the cells are replaced; rebuild() and
// the destructor both call this.
void LyricRow::dropAccess() {
    for (const auto& [cell, id] : accessIds_)
        QAccessible::deleteAccessibleInterface(id);
    accessIds_.clear();
}

QString LyricRow::labelTip(int cell) const {
    if (cell < 0 || cell >= int(cells_.size())) return {};
    return CellRules::labelTip(cells_[std::size_t(cell)].ref.cell.chord.value_or(std::string()));
}

void LyricRow::pressLabel(int cell) {
    if (!interactive_ || cell < 0 || cell >= int(cells_.size()) || !cells_[std::size_t(cell)].ref.cell.chord)
        return;
    // The cell's ref and the callback are copied here, because the queued work may run after
    // cells_ has been rebuilt.
    const CellRef ref = cells_[std::size_t(cell)].ref;
    const auto align = actions_.onAlign;
    later([this, ref, align] { CellRules::clickLabel(book_, picks_, ref, align); });
}

LyricRow::LyricRow(AppModel& model, SheetPicks& picks, int lineId, bool interactive, QWidget* parent)
    : QWidget(parent), model_(model), book_(model.chordBook), picks_(picks), lineId_(lineId),
      interactive_(interactive) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes a layout ask heightForWidth(), since a narrower row breaks into more lines of cells.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (interactive_) {
        // Without tracking, moves would arrive only while a button is down, and there would be no
        // hover or aim.
        setMouseTracking(true);
        setAcceptDrops(true);
    }
    // A static initialiser runs once, so the factory is installed with the first row and not again
    // for each later one.
    static const bool accessible = [] {
        QAccessible::installFactory(rowAccess);
        return true;
    }();
    (void)accessible;
    watches_.push_back(book_.sheet.subscribe([this] { rebuild(); }));
    watches_.push_back(book_.lyricsFontSize.subscribe([this] { rebuild(); }));
    watches_.push_back(book_.chords.subscribe([this] { refresh(); }));
    watches_.push_back(book_.selection.subscribe([this] { refresh(); }));
    watches_.push_back(book_.placing.subscribe([this] { refresh(); }));
    watches_.push_back(book_.flashed.subscribe([this] { flashChanged(); }));
    watches_.push_back(picks_.picked.subscribe([this] { refresh(); }));
    watches_.push_back(picks_.target.subscribe([this] {
        followTarget();
        refresh();
    }));
    // A row created while a chord is flashing starts at the full flash instead of growing into it.
    if (book_.flashed()) {
        flashChord_ = book_.flashed();
        flash_ = 1;
    }
    rebuild();
}

LyricRow::~LyricRow() {
    // The watches go first: hiding the popup below runs pickerClosed() on picks_, and a change
    // there must not call back into a row being destroyed.
    watches_.clear();
    dropAccess();
    // An ancestor is the layer's parent, so destroying the row's children would not remove it.
    delete layer_.data();
    // Left to QWidget's destructor, the popup would outlive the row's members that its hide
    // callback uses. Hiding it here runs the callback while they still exist.
    if (popup_) {
        popup_->hide();
        delete popup_.data();
    }
}

void LyricRow::setActions(Actions actions) {
    actions_ = std::move(actions);
}

void LyricRow::setSounding(std::optional<int> cell) {
    if (sounding_ == cell) return;
    sounding_ = cell;
    refresh();
}

void LyricRow::setPreviewAim(std::optional<LyricTarget> aim) {
    // An aim at another line counts as none, so a caller can pass one target to several rows.
    previewAim_ = aim && aim->line == lineId_ ? aim : std::nullopt;
    refresh();
}

double LyricRow::lyricSize() const {
    return book_.lyricsFontSize();
}

// ---- Layout

void LyricRow::rebuild() {
    const LyricSheet& sheet = book_.sheet();
    const auto line = std::find_if(sheet.lines.begin(), sheet.lines.end(),
                                   [&](const LyricLine& l) { return l.id == lineId_; });
    const double s = lyricSize();
    // Every edit of the sheet re-parses it whole: a row whose own line came back the same stays as laid.
    std::optional<LyricLine> now;
    // A line that is no longer in the sheet leaves this empty, and the row ends up with no cells.
    if (line != sheet.lines.end()) now = *line;
    // builtOnce_ is tested on its own because, on the very first call, a missing line would equal
    // the builtLine_ that was not set yet.
    if (builtOnce_ && now == builtLine_ && s == builtSize_) return;
    builtOnce_ = true;
    builtLine_ = std::move(now);
    builtSize_ = s;
    dropAccess();
    cells_.clear();
    chordRow_ = false;
    chordRowHeight_ = QFontMetricsF(LyricFonts::chordFont(s)).height();
    const QFontMetricsF lyric(LyricFonts::lyricFont(s));
    // Starting from the lyric face's own metrics gives a line without cells the height of a line
    // of text.
    ascent_ = lyric.ascent();
    descent_ = lyric.descent();
    if (line != sheet.lines.end() && line->cells()) {
        const std::vector<LyricCell>& cells = *line->cells();
        chordRow_ = CellRules::hasChordRow(*line);
        const std::vector<double> room = LyricType::chordSlots(cells, s, fonts_);
        const double space = QFontMetricsF(LyricFonts::chordFont(s)).horizontalAdvance(QLatin1Char(' '));
        for (std::size_t i = 0; i < cells.size(); ++i) {
            Cell cell;
            cell.ref = CellRef{lineId_, int(i), cells[i]};
            cell.shown = QString::fromStdString(LyricType::measured(cells[i].text));
            cell.slot = i < room.size() ? room[i] : 0;
            // One baseline for the whole line, deep enough for every face the text falls back on.
            cell.laid = LyricFonts::layout(cell.shown, s);
            cell.laidSize = s;
            const QTextLine text = cell.laid->lineAt(0);
            ascent_ = std::max(ascent_, double(text.ascent()));
            descent_ = std::max(descent_, double(text.descent()));
            // A cell is as wide as the larger of its text and its chord's room: text of 30 with a
            // slot of 42 takes 42. In a line with chords, a cell without one still keeps a space
            // of the chord face; in a line with none, only the text counts.
            const double chordWidth = !chordRow_ ? 0 : cells[i].chord ? cell.slot : space;
            cell.width = std::max(double(text.naturalTextWidth()), chordWidth);
            cells_.push_back(std::move(cell));
        }
    }
    // Indexes kept from before the rebuild are dropped when they run past the new cells, as
    // painting and dragging index cells_ with them unchecked.
    if (hovering_ && *hovering_ >= int(cells_.size())) hovering_.reset();
    if (aim_ && aim_->first >= int(cells_.size())) aim_.reset();
    if (dropping_ && *dropping_ >= int(cells_.size())) dropping_.reset();
    // No widget has a width of -1, so placeCells() cannot take its early return although the row's
    // width is the same as before.
    laidWidth_ = -1;
    placeCells();
    updateGeometry();
    refresh();
}

std::vector<CellRules::Size> LyricRow::cellSizes() const {
    std::vector<CellRules::Size> sizes;
    for (const Cell& c : cells_)
        sizes.push_back({c.width, cellHeight()});
    return sizes;
}

void LyricRow::placeCells() {
    if (laidWidth_ == width()) return;
    laidWidth_ = width();
    // heightForWidth() calls flow() with the same sizes and the same 0.4 × size, so the height
    // promised to the layout fits the places given here. Change both together.
    const auto at = CellRules::flow(cellSizes(), width(), 0.4 * lyricSize());
    for (std::size_t i = 0; i < cells_.size(); ++i)
        cells_[i].pos = QPointF(at[i].first, at[i].second);
}

double LyricRow::textTop() const {
    // With a chord row 20 high and a lyric size of 25, the text starts at 20 + 2 = 22; without a
    // chord row it starts at 0.
    return chordRow_ ? chordRowHeight_ + 0.08 * lyricSize() : 0;
}

double LyricRow::cellHeight() const {
    return textTop() + ascent_ + descent_;
}

int LyricRow::heightForWidth(int width) const {
    if (cells_.empty()) return int(std::ceil(cellHeight()));
    const auto at = CellRules::flow(cellSizes(), width, 0.4 * lyricSize());
    // The last cell stands on the lowest line, so its top plus one cell height is the whole
    // height, rounded up: 40 + 30.2 gives 71.
    return int(std::ceil(at.back().second + cellHeight()));
}

QSize LyricRow::sizeHint() const {
    double w = 0;
    for (const Cell& c : cells_)
        w += c.width;
    // The preferred width is the sum of the cells, and the height is the one that belongs to that
    // width.
    return {int(std::ceil(w)), heightForWidth(int(std::ceil(w)))};
}

QSize LyricRow::minimumSizeHint() const {
    // As narrow as the widest cell; the height follows the width given (heightForWidth).
    double w = 0;
    for (const Cell& c : cells_)
        w = std::max(w, c.width);
    return {int(std::ceil(w)), int(std::ceil(cellHeight()))};
}

void LyricRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCells();
    refreshOverhang();
}

void LyricRow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The overhang layer is no child of the row, so Qt does not move it along.
    refreshOverhang();
}

QRectF LyricRow::cellRect(int cell) const {
    // An index out of range gives an empty rectangle, which contains no point, so hit tests simply
    // miss.
    if (cell < 0 || cell >= int(cells_.size())) return {};
    const Cell& c = cells_[std::size_t(cell)];
    return {c.pos, QSizeF(c.width, cellHeight())};
}

QRectF LyricRow::textRect(int cell) const {
    if (cell < 0 || cell >= int(cells_.size())) return {};
    const Cell& c = cells_[std::size_t(cell)];
    const std::vector<double> x = LyricType::edges(c.ref.cell.text, lyricSize(), fonts_);
    // The width is the last character edge, not the cell's width: room kept only for a long chord
    // is not part of the text.
    return {c.pos + QPointF(0, textTop()), QSizeF(x.empty() ? 0 : x.back(), ascent_ + descent_)};
}

QRectF LyricRow::labelRect(int cell) const {
    if (cell < 0 || cell >= int(cells_.size()) || !cells_[std::size_t(cell)].ref.cell.chord) return {};
    const Cell& c = cells_[std::size_t(cell)];
    const double w = QFontMetricsF(LyricFonts::chordFont(lyricSize())).horizontalAdvance(labelText(cell));
    // The box starts one pad left of the cell, so the chord's letters line up with the cell's left
    // edge. With the cell at 50 and a label 20 wide, it runs from 50 - pad to 70 + pad.
    return {c.pos + QPointF(-CellRules::kLabelPad, 0), QSizeF(w + 2 * CellRules::kLabelPad, chordRowHeight_)};
}

QPointF LyricRow::characterPoint(int cell, int character) const {
    if (cell < 0 || cell >= int(cells_.size())) return {};
    const QRectF text = textRect(cell);
    const std::vector<double> x =
        LyricType::edges(cells_[std::size_t(cell)].ref.cell.text, lyricSize(), fonts_);
    // There is one edge more than there are characters. Edges 0, 10, 18 mean two characters;
    // character 1 has its middle at 14, and character 2 gives an empty point.
    if (character < 0 || character + 1 >= int(x.size())) return {};
    return {text.left() + (x[std::size_t(character)] + x[std::size_t(character) + 1]) / 2, text.center().y()};
}

QString LyricRow::labelText(int cell) const {
    if (cell < 0 || cell >= int(cells_.size())) return {};
    const Cell& c = cells_[std::size_t(cell)];
    return c.ref.cell.chord ? qs(label(cell).text) : QString();
}

double LyricRow::tint(int cell) const {
    if (!interactive_ || cell < 0 || cell >= int(cells_.size())) return 0;
    const Cell& c = cells_[std::size_t(cell)];
    const bool dropping = dropping_ == cell;
    // Asks about this cell alone, whereas ghostText() counts a drag over any cell of the row.
    const bool ghost = CellRules::ghost(dropping, book_.dragged, book_.placing()).has_value();
    return CellRules::tint(picks_.target(), c.ref, hovering_ == cell, ghost);
}

std::optional<std::pair<int, int>> LyricRow::aimed() const {
    return aim_;
}

std::optional<int> LyricRow::cellAt(QPointF point) const {
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cellRect(int(i)).contains(point)) return int(i);
    return std::nullopt;
}

std::optional<int> LyricRow::labelAt(QPointF point) const {
    // Labels lie over their neighbours: the nearest one to the right wins where two overlap.
    for (int i = int(cells_.size()) - 1; i >= 0; --i)
        if (labelRect(i).contains(point)) return i;
    return std::nullopt;
}

std::optional<int> LyricRow::characterAt(int cell, double x) const {
    // The index is not checked: pass one that cellAt() has just returned. The x is in the row's
    // coordinates and is made relative to the cell before the lookup.
    const Cell& c = cells_[std::size_t(cell)];
    return LyricType::character(x - c.pos.x(), c.ref.cell.text, lyricSize(), fonts_);
}

CellRules::Label LyricRow::label(int cell) const {
    // Needs an index within cells_. A cell without a chord is looked up under an empty name.
    const Cell& c = cells_[std::size_t(cell)];
    return CellRules::label(c.ref.cell.chord.value_or(std::string()), book_, sounding(cell),
                            bool(actions_.onAlign));
}

std::optional<std::string> LyricRow::ghostText() const {
    return CellRules::ghost(dropping_.has_value(), book_.dragged, book_.placing());
}

void LyricRow::setAim(std::optional<int> cell, std::optional<int> character) {
    std::optional<std::pair<int, int>> next;
    // A cell without a character is no aim, as over blank text. An aim equal to the last one
    // returns early, so moving within one character does not repaint.
    if (cell && character) next = std::make_pair(*cell, *character);
    if (next == aim_) return;
    aim_ = next;
    refresh();
}

// ---- Painting

void LyricRow::paintEvent(QPaintEvent*) {
    // A row moved by its sheet takes its overhang along.
    if (layer_ && layer_->parentWidget() && mapTo(layer_->parentWidget(), QPoint()) != layerAnchor_)
        QMetaObject::invokeMethod(
            this, [this] { refreshOverhang(); }, Qt::QueuedConnection);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Cells with a chord lie over their neighbours, so a long label shows whole.
    for (const bool withChord : {false, true})
        for (int i = 0; i < int(cells_.size()); ++i)
            if (cells_[std::size_t(i)].ref.cell.chord.has_value() == withChord) paintCell(p, i, withChord);
    // While the layer is up, it paints the overhang; otherwise the row does, clipped to its own
    // rectangle.
    if (!layer_ || !layer_->isVisible()) paintOverhang(p);
}

std::optional<LyricRow::AimNow> LyricRow::aimNow() const {
    // An interactive row needs both its own aim and a ghost, from a drag or from the chord being
    // placed. Other rows show the aim given to setPreviewAim(), whose cell is checked here because
    // rebuild() trims aim_ but not previewAim_.
    if (interactive_) {
        if (!aim_) return std::nullopt;
        const auto ghost = ghostText();
        if (!ghost) return std::nullopt;
        return AimNow{aim_->first, aim_->second, *ghost};
    }
    if (!previewAim_ || !book_.placing() || previewAim_->cell < 0 || previewAim_->cell >= int(cells_.size()))
        return std::nullopt;
    return AimNow{previewAim_->cell, previewAim_->character, book_.placing()->display()};
}

bool LyricRow::overhangs(int cell) const {
    return cells_[std::size_t(cell)].ref.cell.chord && flashAmount(label(cell)) > 0;
}

QRectF LyricRow::overhangRect() const {
    QRectF area;
    if (const auto now = aimNow()) {
        const Cell& c = cells_[std::size_t(now->cell)];
        const double s = lyricSize();
        // aim() answers in coordinates that start at the text's top left, hence the shift by the
        // cell's position and textTop() below.
        const auto aim =
            CellRules::aim(now->character, true, LyricType::edges(c.ref.cell.text, s, fonts_), s);
        if (aim) {
            const double w = QFontMetricsF(LyricFonts::chordFont(s)).horizontalAdvance(qs(now->ghost));
            const QRectF marker(aim->x, 0, aim->width, ascent_ + descent_);
            const QRectF ghost(aim->ghostX, aim->ghostY, w + 2 * CellRules::kLabelPad, chordRowHeight_);
            area |= marker.united(ghost).translated(c.pos + QPointF(0, textTop()));
        }
    }
    for (int i = 0; i < int(cells_.size()); ++i) {
        if (!overhangs(i)) continue;
        const QRectF box = labelRect(i);
        // Uses the full flash scale whatever the current amount, so the layer keeps one size while
        // the spring runs. The growth is from the bottom-left corner, as in paintLabel(): at a
        // scale of 1.5, a box 40 by 20 becomes 60 by 30 and rises 10 above its old top.
        const double grow = CellRules::kFlashScale;
        const QRectF scaled(box.left(), box.bottom() - grow * box.height(), grow * box.width(),
                            grow * box.height());
        // 16 is twice the glow radius of 8 that paintLabel() uses at full flash.
        area |= scaled.adjusted(-16, -16, 16, 16);
    }
    return area;
}

void LyricRow::paintOverhang(QPainter& p) {
    // The painter has to be in the row's coordinates; both the row's own paintEvent() and the
    // layer's provide that.
    for (int i = 0; i < int(cells_.size()); ++i) {
        if (!overhangs(i)) continue;
        p.save();
        p.translate(cells_[std::size_t(i)].pos);
        paintLabel(p, i, label(i));
        p.restore();
    }
    if (const auto now = aimNow()) paintOverlay(p, now->cell, now->character, now->ghost);
}

void LyricRow::refresh() {
    update();
    refreshOverhang();
}

void LyricRow::refreshOverhang() {
    const QRectF area = overhangRect();
    if (area.isEmpty() || !parentWidget()) {
        // The layer is only hidden, to be used again at the next overhang.
        if (layer_) layer_->hide();
        return;
    }
    // The nearest ancestor that holds the whole overhang draws it above everything in it.
    QWidget* host = parentWidget();
    QRect mapped;
    // Climbs until the overhang fits. It also stops at the window, or at a widget without a
    // parent, where whatever still sticks out is clipped.
    while (true) {
        mapped = area.translated(mapTo(host, QPoint())).toAlignedRect();
        if (host->rect().contains(mapped) || host->isWindow() || !host->parentWidget()) break;
        host = host->parentWidget();
    }
    if (!layer_) layer_ = new OverhangLayer(this, host);
    // setParent() hides a widget, so show() further down is needed after a change of host as well
    // as for a new layer.
    if (layer_->parentWidget() != host) layer_->setParent(host);
    // Remembered so that paintEvent() can tell when an ancestor has moved: the row gets no
    // moveEvent() then, as its place in its own parent is unchanged.
    layerAnchor_ = mapTo(host, QPoint());
    // With the row at (30, 100) in the host and the layer at (20, 90), the origin is (-10, -10) in
    // the row's coordinates.
    static_cast<OverhangLayer*>(layer_.data())->origin = QPointF(mapped.topLeft() - layerAnchor_);
    layer_->setGeometry(mapped);
    layer_->raise();
    layer_->show();
    layer_->update();
}

void LyricRow::paintCell(QPainter& p, int i, bool withChord) {
    const Cell& c = cells_[std::size_t(i)];
    const double s = lyricSize();
    p.save();
    p.translate(c.pos);
    std::shared_ptr<const QTextLayout> laid = c.laid;
    // The lyric size can differ from the one the cell was laid at until rebuild() has run; the
    // text is then laid out afresh for this paint.
    if (!laid || c.laidSize != s) laid = LyricFonts::layout(c.shown, s);
    const QTextLine line = laid->lineAt(0);
    const QRectF row(0, textTop(), line.naturalTextWidth(), ascent_ + descent_);
    if (const double t = tint(i); t > 0) {
        QPainterPath plate;
        plate.addRoundedRect(row, 4, 4);
        p.fillPath(plate, Theme::grey(1.0, t));
    }
    p.setPen(Theme::text());
    // Puts each cell on the line's common baseline: text with an ascent of 18 in a line with an
    // ascent of 22 is drawn 4 lower.
    laid->draw(&p, QPointF(0, row.top() + ascent_ - line.ascent()));
    // A flashing label is left to the visible layer; drawn here too, it would show twice.
    if (withChord && !(overhangs(i) && layer_ && layer_->isVisible())) paintLabel(p, i, label(i));
    p.restore();
}

double LyricRow::flashAmount(const CellRules::Label& label) const {
    // flashChord_ outlives the flash itself, so the label still matches while flash_ falls back to
    // 0. A label without a chord is ruled out first, or it would equal a flashChord_ that was
    // never set.
    return label.chord && flashChord_ == label.chord ? flash_ : 0;
}

void LyricRow::paintLabel(QPainter& p, int i, const CellRules::Label& look) {
    const QFont font = LyricFonts::chordFont(lyricSize());
    const QString text = qs(look.text);
    const QFontMetricsF metrics(font);
    const QRectF box(-CellRules::kLabelPad, 0, metrics.horizontalAdvance(text) + 2 * CellRules::kLabelPad,
                     chordRowHeight_);
    const double flash = flashAmount(look);
    const QColor ink = look.highlighted || look.flashing ? QColor(Qt::black) : chordColor();
    // Draws both the shape the glow is made from and the label itself, so the two cannot differ.
    auto drawLabel = [&](QPainter& q) {
        if (look.highlighted) {
            QPainterPath plate;
            plate.addRoundedRect(box, 4, 4);
            q.fillPath(plate, Theme::accent());
        }
        q.setFont(font);
        q.setPen(ink);
        q.drawText(QPointF(0, metrics.ascent()), text);
    };
    p.save();
    // The flash grows the label from its bottom-left corner and lights a glow around it.
    const double scale = 1 + (CellRules::kFlashScale - 1) * flash;
    // Moving the corner to the origin, scaling, and moving back keeps the bottom-left corner where
    // it is.
    p.translate(box.bottomLeft());
    p.scale(scale, scale);
    p.translate(-box.bottomLeft());
    if (flash > 0) {
        const double radius = 8 * flash;
        // The growth is counted into the resolution, because the painter enlarges the glow image
        // when drawing it.
        const double dpr = p.device() ? p.device()->devicePixelRatioF() * scale : scale;
        const QRectF area = box.adjusted(-2 * radius, -2 * radius, 2 * radius, 2 * radius);
        QImage glow((area.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        glow.setDevicePixelRatio(dpr);
        glow.fill(Qt::transparent);
        {
            QPainter q(&glow);
            q.setRenderHint(QPainter::Antialiasing);
            q.translate(-area.topLeft());
            drawLabel(q);
            // Source-in keeps the alpha already there and replaces the colour, which turns plate
            // and letters into one accent silhouette.
            q.setCompositionMode(QPainter::CompositionMode_SourceIn);
            q.fillRect(area, Theme::accent());
        }
        // The blur works on device pixels: a radius of 8 at a ratio of 2 is 16.
        blurAlpha(glow, int(std::lround(radius * dpr)));
        // The colour goes back over the blurred alpha.
        {
            // A fresh painter has no translation, so this fill starts at the image's corner and
            // not at area.topLeft().
            QPainter q(&glow);
            q.setCompositionMode(QPainter::CompositionMode_SourceIn);
            q.fillRect(QRectF(QPointF(), area.size()), Theme::accent());
        }
        p.setOpacity(0.9 * flash);
        p.drawImage(area.topLeft(), glow);
        p.setOpacity(1);
    }
    drawLabel(p);
    p.restore();
    // Drawn after restore(), so the ring keeps its size while the label grows. A picked label is
    // stored as character 0 of its cell.
    if (interactive_ && picks_.picked() == LyricTarget{lineId_, i, 0}) {
        QPainterPath ring;
        ring.addRoundedRect(box, 4, 4);
        p.strokePath(ring, QPen(Theme::grey(1.0, 0.95), 1.5));
    }
}

void LyricRow::paintOverlay(QPainter& p, int i, std::optional<int> character,
                            const std::optional<std::string>& ghost) {
    if (i < 0 || i >= int(cells_.size())) return;
    const Cell& c = cells_[std::size_t(i)];
    const double s = lyricSize();
    // Needs a ghost to draw; paintOverhang() passes one taken from aimNow(), which returns nothing
    // without it.
    const auto aim =
        CellRules::aim(character, ghost.has_value(), LyricType::edges(c.ref.cell.text, s, fonts_), s);
    if (!aim) return;
    p.save();
    p.translate(c.pos + QPointF(0, textTop()));
    QPainterPath marker;
    marker.addRoundedRect(QRectF(aim->x, 0, aim->width, ascent_ + descent_), 3, 3);
    p.fillPath(marker, Theme::withOpacity(Theme::accent(), CellRules::kAimOpacity));
    const QFont font = LyricFonts::chordFont(s);
    const QFontMetricsF metrics(font);
    const QString text = qs(*ghost);
    const QRectF box(aim->ghostX, aim->ghostY, metrics.horizontalAdvance(text) + 2 * CellRules::kLabelPad,
                     chordRowHeight_);
    p.setOpacity(CellRules::kGhostOpacity);
    QPainterPath plate;
    plate.addRoundedRect(box, 4, 4);
    p.fillPath(plate, Theme::accent());
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QPointF(box.left() + CellRules::kLabelPad, box.top() + metrics.ascent()), text);
    p.restore();
}

// ---- The flash

void LyricRow::flashChanged() {
    const std::optional<Chord> flashed = book_.flashed();
    // When the flash ends, the old chord is kept, so that its label can fade instead of going dark
    // at once.
    if (flashed) flashChord_ = flashed;
    const double target = flashed ? 1.0 : 0.0;
    // Rows that take no input jump straight to the end state without an animation.
    if (!interactive_) {
        flash_ = target;
        refresh();
        return;
    }
    if (!flashSpring_) {
        flashSpring_ = new QVariantAnimation(this);
        // The animated value is the time in seconds, from 0 to 0.45, which is then put through
        // spring(); it is not the brightness.
        flashSpring_->setStartValue(0.0);
        flashSpring_->setEndValue(kSpringTime);
        flashSpring_->setDuration(int(kSpringTime * 1000));
    }
    flashSpring_->stop();
    // The previous run's handler carries its own start and target. Left connected, it would set
    // flash_ alongside the new one.
    flashSpring_->disconnect(this);
    // Starting from the current amount keeps a flash that is interrupted halfway from jumping.
    const double from = flash_;
    connect(flashSpring_, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant& t) {
        const double settled = CellRules::spring(kSpringTime);
        // Dividing by the spring's value at the end makes the last step land exactly on the
        // target, and the cap stops an overshoot. Fading from 0.4 to 0, a ratio of 0.5 gives 0.4 -
        // 0.4 × 0.5 = 0.2.
        flash_ = from + (target - from) * std::min(1.0, CellRules::spring(t.toDouble()) / settled);
        refresh();
    });
    flashSpring_->start();
}

// ---- The pointer

void LyricRow::later(std::function<void()> work) {
    // Runs the work when control is back in the event loop. Being queued on the row, it is dropped
    // if the row is destroyed first, so the work may use `this`.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void LyricRow::mousePressEvent(QMouseEvent* event) {
    pressedLabel_.reset();
    pressedCell_.reset();
    if (!interactive_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    pressedAt_ = event->position();
    // A label wins over the text beneath it, and at most one of the two presses is remembered. A
    // press that hits neither is ignored and goes on to the parent.
    pressedLabel_ = labelAt(pressedAt_);
    if (!pressedLabel_) pressedCell_ = cellAt(pressedAt_);
    if (!pressedLabel_ && !pressedCell_) event->ignore();
}

void LyricRow::mouseMoveEvent(QMouseEvent* event) {
    if (!interactive_) return;
    const QPointF at = event->position();
    if (pressedLabel_ && (event->buttons() & Qt::LeftButton) &&
        (at - pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        // Taking the press away here keeps a later release from counting as a click on the label.
        const int cell = *std::exchange(pressedLabel_, std::nullopt);
        startDrag(cell);
        return;
    }
    const std::optional<int> cell = cellAt(at);
    if (cell != hovering_) {
        hovering_ = cell;
        refresh();
    }
    const std::optional<int> character = cell ? characterAt(*cell, at.x()) : std::nullopt;
    setAim(cell, CellRules::hoverAim(book_.placing().has_value(), character));
}

void LyricRow::mouseReleaseEvent(QMouseEvent* event) {
    if (!interactive_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    // Both presses are used up on release, and a click counts only if the pointer is still on the
    // label or cell where it went down.
    const std::optional<int> label = std::exchange(pressedLabel_, std::nullopt);
    const std::optional<int> cell = std::exchange(pressedCell_, std::nullopt);
    if (label && labelAt(at) == label) {
        pressLabel(*label);
        return;
    }
    if (cell && cellAt(at) == cell) {
        const CellRef ref = cells_[std::size_t(*cell)].ref;
        // Worked out now, while cells_ still matches what is under the pointer; the queued click
        // may find other cells.
        const std::optional<int> character = characterAt(*cell, at.x());
        const auto align = actions_.onAlign;
        later([this, ref, character, align] {
            if (CellRules::clickText(book_, picks_, ref, character, align))
                setAim(std::nullopt, std::nullopt);
        });
        return;
    }
    event->ignore();
}

void LyricRow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_.reset();
    // During a drag the aim belongs to the drop, so leaving with the pointer must not clear it.
    if (!dropping_) setAim(std::nullopt, std::nullopt);
    refresh();
}

void LyricRow::startDrag(int cell) {
    const ChordDrag drag = CellRules::startDrag(book_, cells_[std::size_t(cell)].ref);
    auto* mime = new QMimeData;
    mime->setText(qs(drag.payload()));
    auto* qdrag = new QDrag(this);
    qdrag->setMimeData(mime);
    // The drag object owns the data; this only watches it, so dropEvent() can recognise it.
    ownDrag = mime;
    const QRectF box = labelRect(cell);
    const double dpr = devicePixelRatioF();
    QImage picture((box.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        // paintLabel() draws relative to the cell, with the plate one pad to its left. This shift
        // brings the plate's corner to the picture's corner.
        p.translate(-box.topLeft() + cells_[std::size_t(cell)].pos);
        paintLabel(p, cell, label(cell));
    }
    qdrag->setPixmap(QPixmap::fromImage(picture));
    // Keeps the label under the pointer where it was gripped: pressed at (57, 8) on a box starting
    // at (50, 0), the hot spot is (7, 8).
    qdrag->setHotSpot((pressedAt_ - box.topLeft()).toPoint());
    // Returns only when the drag is over. Events are handled meanwhile, so cells_ may have changed
    // by then and `cell` should not be used after this line.
    qdrag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void LyricRow::dragEnterEvent(QDragEnterEvent* event) {
    if (!interactive_ || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // An enter event is also a move event, so the aim is worked out at once, before the pointer
    // moves again.
    dragMoveEvent(event);
}

void LyricRow::dragMoveEvent(QDragMoveEvent* event) {
    const QPointF at = event->position();
    const std::optional<int> cell = cellAt(at);
    if (cell != dropping_) {
        dropping_ = cell;
        refresh();
    }
    const std::optional<int> character = cell ? characterAt(*cell, at.x()) : std::nullopt;
    // Unlike hovering, a drag aims without asking hoverAim(), whether or not a chord is being
    // placed.
    setAim(cell, character);
    // Over blank text, or between cells, nothing can land.
    if (character)
        event->acceptProposedAction();
    else
        event->ignore();
}

void LyricRow::dragLeaveEvent(QDragLeaveEvent* event) {
    QWidget::dragLeaveEvent(event);
    dropping_.reset();
    setAim(std::nullopt, std::nullopt);
    refresh();
}

void LyricRow::dropEvent(QDropEvent* event) {
    const QPointF at = event->position();
    const std::optional<int> cell = cellAt(at);
    const std::optional<int> character = cell ? characterAt(*cell, at.x()) : std::nullopt;
    // The drag's marks are cleared before the data is judged, so a refused drop leaves no ghost
    // behind.
    dropping_.reset();
    setAim(std::nullopt, std::nullopt);
    refresh();
    // Qt sets the source for drags begun in this application; the second test catches the row's
    // own data arriving without one.
    const bool fromHere = event->source() != nullptr || (ownDrag && event->mimeData() == ownDrag.data());
    const std::optional<ChordDrag> drag =
        character ? CellRules::readDrop(event->mimeData()->text().toStdString(), fromHere) : std::nullopt;
    // Covers both text that readDrop() refuses and a point without a character. Past this check a
    // character was found, so `cell` is set as well.
    if (!drag) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Landing rewrites the sheet and rebuilds this row: it waits until the drop is over.
    const CellRef ref = cells_[std::size_t(*cell)].ref;
    later([this, ref, drag = *drag, character = *character] {
        CellRules::drop(book_, picks_, ref, drag, character);
    });
}

void LyricRow::contextMenuEvent(QContextMenuEvent* event) {
    if (!interactive_) {
        event->ignore();
        return;
    }
    std::optional<int> cell = labelAt(event->pos());
    if (!cell) cell = cellAt(event->pos());
    if (!cell) {
        event->ignore();
        return;
    }
    showMenu(*cell, event->globalPos());
}

void LyricRow::showMenu(int cell, QPoint global) {
    // Copied because the menu does not block: the sheet may change, and the row rebuild, while it
    // is open.
    const CellRef ref = cells_[std::size_t(cell)].ref;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const CellRules::MenuEntry& entry : CellRules::menu(ref, bool(actions_.onSync))) {
        if (entry.dividerBefore) menu->addSeparator();
        QAction* action = menu->addAction(entry.title);
        const CellRules::MenuAction what = entry.action;
        connect(action, &QAction::triggered, this, [this, ref, what] {
            // Queued so that the menu has finished handling its action before the sheet changes.
            later([this, ref, what] {
                switch (what) {
                case CellRules::MenuAction::openPicker:
                    CellRules::openPicker(picks_, ref);
                    break;
                case CellRules::MenuAction::remove:
                    CellRules::removeChord(book_, ref);
                    break;
                case CellRules::MenuAction::sync:
                    if (actions_.onSync) actions_.onSync();
                    break;
                case CellRules::MenuAction::addTab:
                    if (actions_.addTab) actions_.addTab();
                    break;
                }
            });
        });
    }
    menu->popup(global);
}

bool LyricRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && interactive_) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString tip;
        if (const auto label = labelAt(help->pos()))
            tip = labelTip(*label);
        else if (const auto cell = cellAt(help->pos()))
            tip = CellRules::textTip(book_.placing().has_value(),
                                     cells_[std::size_t(*cell)].ref.cell.chord.has_value());
        // An empty tip hides the one still showing from another cell.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

// ---- The chord picker

ChordPicker* LyricRow::picker() const {
    // A closed popup may exist a little longer until it is deleted, so being visible is tested as
    // well.
    return popup_ && popup_->isVisible() ? popup_->findChild<ChordPicker*>() : nullptr;
}

void LyricRow::followTarget() {
    std::optional<int> wanted;
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (CellRules::showsPicker(picks_.target(), cells_[i].ref)) wanted = int(i);
    if (!interactive_) return;
    // The picker already open for this cell stays, with whatever has been chosen in it so far.
    if (wanted && popup_ && popupCell_ == wanted) return;
    // The old popup has to close first: its hide callback resets popupCell_ and would otherwise
    // wipe the new cell's index.
    closePicker();
    if (wanted) openPicker(*wanted);
}

void LyricRow::closePicker() {
    popupCell_.reset();
    if (popup_) popup_->close();
}

void LyricRow::openPicker(int cell) {
    const CellRef ref = cells_[std::size_t(cell)].ref;
    const CellRules::Picker setup = CellRules::picker(ref, picks_.target(), book_);
    auto* popup = new PickerPopup(this, [this, ref] {
        popupCell_.reset();
        CellRules::pickerClosed(picks_, ref);
    });
    ChordPicker::Actions actions;
    actions.commit = [this, ref, setup](const Chord& chord) {
        later([this, ref, setup, chord] { CellRules::commitPicker(book_, picks_, ref, setup, chord); });
    };
    // Clearing the target is what closes the picker, by way of followTarget(). Queued, it lets the
    // picker's own callback return first.
    actions.done = [this] { later([this] { picks_.target = std::nullopt; }); };
    // Removal is offered only when the rules say the picker changes a chord; otherwise the action
    // stays unset.
    if (setup.change)
        actions.remove = [this, ref] {
            later([this, ref] {
                CellRules::removeChord(book_, ref);
                picks_.target = std::nullopt;
            });
        };
    auto* chooser = new ChordPicker(model_, setup.initial, setup.actionTitle, actions, popup);
    // Both sizes are fixed before the popup is shown, because the placing below needs its final
    // size to see whether it fits under the cell.
    chooser->setFixedSize(chooser->preferredSize());
    popup->setFixedSize(chooser->size());
    // Under the cell, or over it when the window has no room below.
    popup->move(
        PopupPlace::place(this, cellRect(cell).toAlignedRect(), popup->size(), 4, PopupPlace::Across::left));
    // Recorded before show(), so that a change of target from then on finds this popup and its
    // cell.
    popup_ = popup;
    popupCell_ = cell;
    popup->show();
}

} // namespace fv
