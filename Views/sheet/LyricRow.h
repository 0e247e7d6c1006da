// One lyric line of the sheet: its cells flowed left to right and wrapped, each cell a chord row over its
// text. The chord of a cell stands over the cell's first character; a label wider than its cell runs on
// over the chordless cells after it. Live rows take the pointer: a click on a character places the armed
// chord or opens the chord picker there, a label is picked by a click and moved by a drag, chords from
// the chord panel or other programs are dropped on characters, and the context menu changes, removes,
// ties and adds a tab. Still rows draw the same picture and take nothing.
//
// The row follows its line by id: when the sheet is re-parsed it lays out the line's new cells. What a
// click or drop does is decided in lyrics/CellRules; the row measures, paints and forwards.
#pragma once

#include "core/Observable.h"
#include "lyrics/CellRules.h"
#include "sheet/LyricFonts.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QVariantAnimation;

namespace fv {

class AppModel;
class ChordBook;
class ChordPicker;

class LyricRow : public QWidget {
public:
    struct Actions {
        std::function<void()> onAlign; // present: a click on a cell or label runs it and nothing else
        std::function<void()> onSync;  // present: the menu offers "This Line Starts Now"
        std::function<void()> addTab;  // "Add Tab Below This Line"
    };

    // `interactive` false: the still body, for renders that do not scroll.
    LyricRow(AppModel& model, SheetPicks& picks, int lineId, bool interactive, QWidget* parent = nullptr);
    ~LyricRow() override;

    int lineId() const { return lineId_; }
    void setActions(Actions actions);
    // The cell whose chord sounds now (its label lit), if any.
    void setSounding(std::optional<int> cell);
    // A still render's aim: the character of this line's cell drawn as if the pointer rested on it.
    void setPreviewAim(std::optional<LyricTarget> aim);

    // ---- Geometry, in the row's coordinates (for the sheet, tests and pictures).
    int cellCount() const { return int(cells_.size()); }
    QRectF cellRect(int cell) const;
    QRectF textRect(int cell) const;
    // The chord label's box (its padding included); empty for a cell without a chord.
    QRectF labelRect(int cell) const;
    // The middle of a character of a cell's text row, measured as the row measures.
    QPointF characterPoint(int cell, int character) const;
    // The label's text as drawn; the text row's tint; the aimed (cell, character) of the live row.
    QString labelText(int cell) const;
    QString labelTip(int cell) const;
    double tint(int cell) const;
    std::optional<std::pair<int, int>> aimed() const;
    bool hasChordRow() const { return chordRow_; }
    // The picker popup while the sheet's target names a cell of this row.
    ChordPicker* picker() const;

    // For accessibility: the cells whose chord labels show, and the registered interface of one label
    // (a button named by the chord, described by its tooltip).
    std::vector<int> labelCells() const;
    unsigned labelAccessId(int cell);
    void pressLabel(int cell);

    // What overhangs the row (a ghost chord, a flashing label), drawn by a layer over it.
    void paintOverhang(QPainter& p);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Cell {
        CellRef ref;
        QString shown;    // the text as drawn: spaces as no-break spaces, empty as one space
        double slot = 0;  // the chord row's width
        double width = 0; // the cell's width: its text or its chord row, the wider
        QPointF pos;      // top-left corner in the row
        // The text shaped at `laidSize`, kept for painting: shaping it again on every paint costs more than
        // drawing it, and a scrolling sheet paints rows many times a second.
        std::shared_ptr<const QTextLayout> laid;
        double laidSize = 0;
    };

    double lyricSize() const;
    void rebuild();
    void placeCells();
    std::vector<CellRules::Size> cellSizes() const;
    double textTop() const;
    double cellHeight() const;
    std::optional<int> cellAt(QPointF point) const;
    std::optional<int> labelAt(QPointF point) const;
    std::optional<int> characterAt(int cell, double x) const;
    bool sounding(int cell) const { return sounding_ == cell; }
    CellRules::Label label(int cell) const;
    std::optional<std::string> ghostText() const;
    void setAim(std::optional<int> cell, std::optional<int> character);
    void startDrag(int cell);
    void showMenu(int cell, QPoint global);
    void followTarget();
    void openPicker(int cell);
    void closePicker();
    void flashChanged();
    double flashAmount(const CellRules::Label& label) const;
    struct AimNow {
        int cell = 0, character = 0;
        std::string ghost;
    };
    std::optional<AimNow> aimNow() const;
    bool overhangs(int cell) const;
    QRectF overhangRect() const;
    void refresh();
    void refreshOverhang();
    void paintCell(QPainter& p, int cell, bool withChord);
    void paintLabel(QPainter& p, int cell, const CellRules::Label& label);
    void paintOverlay(QPainter& p, int cell, std::optional<int> character,
                      const std::optional<std::string>& ghost);
    // Runs `work` once the event that asked for it is over: it rewrites the sheet, which rebuilds rows.
    void later(std::function<void()> work);

    AppModel& model_;
    ChordBook& book_;
    SheetPicks& picks_;
    const int lineId_;
    const bool interactive_;
    Actions actions_;
    LyricFonts fonts_;

    std::vector<Cell> cells_;
    // What the cells were laid out from.
    bool builtOnce_ = false;
    std::optional<LyricLine> builtLine_;
    double builtSize_ = 0;
    bool chordRow_ = false;
    double chordRowHeight_ = 0;
    double ascent_ = 0, descent_ = 0; // the text row's, the same for every cell of the line
    double laidWidth_ = -1;

    std::optional<int> sounding_;
    std::optional<LyricTarget> previewAim_;

    // The pointer, per cell as the cells keep it.
    std::optional<int> hovering_;
    std::optional<std::pair<int, int>> aim_; // cell, character
    std::optional<int> dropping_;
    std::optional<int> pressedLabel_, pressedCell_;
    QPointF pressedAt_;

    // The flash: the chord it lit last and how far its spring has gone.
    std::optional<Chord> flashChord_;
    double flash_ = 0;
    QVariantAnimation* flashSpring_ = nullptr;

    QPointer<QWidget> layer_;
    QPoint layerAnchor_;
    QPointer<QWidget> popup_;
    std::optional<int> popupCell_;

    std::map<int, unsigned> accessIds_; // label interfaces by cell, dropped when the cells change
    void dropAccess();

    std::vector<Subscription> watches_;
};

} // namespace fv
