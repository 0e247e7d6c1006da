/*
 * Builds the bar's row of controls, paints the custom ones and keeps them all in step with the
 * page and the model. Observed values call refresh(), which asks SheetHeader::elements() what to
 * show, hands the controls their new faces and sets their visibility; clicks change the model or
 * page, and the result comes back by the same subscriptions. Layout requests and resizes run
 * fitTitle(), which shrinks controls until the title has its room. The library popover follows a
 * model flag and its button's visibility. Painted controls measure in sizeHint() with the fonts
 * and gaps used in paintEvent(), so the two must change together.
 */
#include "sheet/SheetHeaderBar.h"

#include "core/AppModel.h"
#include "kit/FocusRing.h"
#include "kit/IconButton.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "sheet/ScrollControlsRow.h"
#include "sheet/SheetLibraryView.h"
#include "sheetpage/SheetPageState.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <cmath>

namespace fv {
namespace {

// Shared by fitted(), sizeHint() and paintEvent(); they agree on where the sub-line starts only
// while they use the same gap.
constexpr double kTitleGap = 10;

QFont titleFont() {
    return Theme::font(15, QFont::Bold);
}

QFont subLineFont() {
    return Theme::font(11, Theme::kSemibold);
}

// The keyboard's focus ring around a control's rounded shape.
void paintFocus(QPainter& p, const QWidget& w, double radius) {
    if (!hasKeyboardFocus(&w)) return;
    // KeyButton paints its pressed face at opacity 0.7; the reset keeps the ring at full strength.
    p.setOpacity(1.0);
    p.setPen(QPen(Theme::accent(), 1.5));
    p.setBrush(Qt::NoBrush);
    // Half of the 1.5 pen lies outside the path, so an inset of 0.75 keeps the whole stroke inside
    // the widget.
    p.drawRoundedRect(QRectF(w.rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
}

QFont spaced(QFont font, double spacing) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// Rounded up so that a fraction of a pixel does not cut the last glyph: 41.2 becomes 42. fitted()
// and sizeHint() add up the same rounded numbers, so a block given its hinted width draws both
// texts whole.
double advance(const QFont& font, const QString& text) {
    return std::ceil(QFontMetricsF(font).horizontalAdvance(text));
}

// The title and sub-line fitted into `width`: the sub-line is cut first, and dropped when not even its
// ellipsis fits; then the title is cut.
std::pair<QString, QString> fitted(const std::optional<QString>& title,
                                   const std::optional<SheetSubLine>& sub, double width) {
    const QString t = title.value_or(QString());
    const QString s = sub ? sub->text : QString();
    const double tw = title ? advance(titleFont(), t) : 0;
    const double sw = sub ? advance(subLineFont(), s) : 0;
    const double gap = title && sub ? kTitleGap : 0;
    if (tw + gap + sw <= width) return {t, s};
    const QFontMetricsF subMetrics(subLineFont());
    // With a title of 100, a sub-line of 80 and the gap of 10, the full text needs 190. At a width
    // of 150 the sub-line is elided into the remaining 40; at 105 the room is -5, so the sub-line
    // goes and the title still fits whole.
    const double room = width - tw - gap;
    if (sub && room >= subMetrics.horizontalAdvance(QStringLiteral("…")) + 2)
        return {t, subMetrics.elidedText(s, Qt::ElideRight, room)};
    // Reached without a title only when the width is below an ellipsis plus 2; there is then
    // nothing to sacrifice but the sub-line itself.
    if (!title) return {QString(), subMetrics.elidedText(s, Qt::ElideRight, width)};
    return {QFontMetricsF(titleFont()).elidedText(t, Qt::ElideRight, width), QString()};
}

QPushButton* textButton(const QString& title, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setFont(Theme::font(12, Theme::kSemibold));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Push buttons inside a QDialog are auto-default, and Return could then press one of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---- SheetTitleBlock

SheetTitleBlock::SheetTitleBlock(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(24);
}

void SheetTitleBlock::set(const std::optional<QString>& title, const std::optional<SheetSubLine>& subLine) {
    // Equal texts stop here, so refresh() can call this freely. A real change goes on to
    // updateGeometry(), whose layout request makes the bar fit the title again.
    if (title == title_ && subLine == subLine_) return;
    title_ = title;
    subLine_ = subLine;
    updateGeometry();
    update();
}

QString SheetTitleBlock::titleShown() const {
    return fitted(title_, subLine_, width()).first;
}

QString SheetTitleBlock::subLineShown() const {
    return fitted(title_, subLine_, width()).second;
}

int SheetTitleBlock::keptWidth() const {
    if (!title_) return 0;
    // Characters as the reader counts them: a letter with its marks is one.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, *title_);
    int count = 0;
    qsizetype end = 0;
    while (count < kKeptCharacters && graphemes.toNextBoundary() != -1) {
        end = graphemes.position();
        ++count;
    }
    // A title of up to 24 graphemes ends the loop at its own end and is measured whole, without an
    // ellipsis; an empty one gives 0. With 30 graphemes, `end` stands after the 24th and the cut
    // text is measured below.
    if (end >= title_->size()) return int(advance(titleFont(), *title_));
    // Trimming drops a space left at the cut, so the ellipsis follows the last word directly. The
    // extra pixel is slack for rounding.
    return int(advance(titleFont(), title_->left(end).trimmed() + QStringLiteral("…"))) + 1;
}

QSize SheetTitleBlock::sizeHint() const {
    const double tw = title_ ? advance(titleFont(), *title_) : 0;
    const double sw = subLine_ ? advance(subLineFont(), subLine_->text) : 0;
    const double gap = title_ && subLine_ ? kTitleGap : 0;
    return {int(std::ceil(tw + gap + sw)), 24};
}

void SheetTitleBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Fitted anew at each paint from the present width, so a resize needs no stored result. The
    // structured names shadow nothing in the members: `title` may be cut while title_ stays
    // complete.
    const auto [title, sub] = fitted(title_, subLine_, width());
    double x = 0;
    if (!title.isEmpty()) {
        p.setFont(titleFont());
        p.setPen(Theme::text());
        const double w = advance(titleFont(), title);
        p.drawText(QRectF(0, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        x = w + kTitleGap;
    }
    if (!sub.isEmpty()) {
        p.setFont(subLineFont());
        // `sub` is only the fitted string; whether it reports an error has to come from the stored
        // sub-line.
        p.setPen(subLine_ && subLine_->error ? Theme::bad() : Theme::secondary());
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, sub);
    }
}

// ---- KeyButton

namespace {

constexpr double kKeyPad = 6;
constexpr double kKeyGap = 5;
constexpr double kArrow = 8;

QFont keyCaptionFont() {
    return spaced(Theme::font(11, Theme::kHeavy), 1.5);
}

} // namespace

KeyButton::KeyButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyButton::setFace(const SheetKeyFace& face) {
    if (face == face_) return;
    face_ = face;
    // A click leads to SheetHeader::keyBack(), so the button is enabled only for a moved key. The
    // cursor follows the same flag.
    setEnabled(face.moved);
    setCursor(face.moved ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setToolTip(face.help);
    setAccessibleName(face.current);
    setAccessibleDescription(face.help);
    updateGeometry();
    update();
}

// Adds the parts in the order paintEvent() draws them. Pads, gaps and arrow come to 6 + 5 + 5 + 8
// + 5 + 6 = 35, so texts 30, 10 and 12 wide give 87.
QSize KeyButton::sizeHint() const {
    const double width = kKeyPad + advance(keyCaptionFont(), SheetHeader::keyLabel()) + kKeyGap +
                         advance(Theme::font(12, QFont::Bold), face_.written) + kKeyGap + kArrow + kKeyGap +
                         advance(Theme::font(12, Theme::kHeavy), face_.current) + kKeyPad;
    return {int(std::ceil(width)), 24};
}

void KeyButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Untransposed the button rests, but reads in the text colour as the key it names; only a held one
    // dims.
    p.setOpacity(isDown() ? 0.7 : 1.0);
    const double h = height();
    double x = kKeyPad;
    // Draws at x and then moves x past the text and one gap, so the order of the calls is the
    // order on screen. The rectangle is 2 wider than the measured text to spare glyphs that
    // overhang, but x advances by the measured width alone, as sizeHint() assumes.
    auto text = [&](const QString& t, const QFont& font, const QColor& colour) {
        p.setFont(font);
        p.setPen(colour);
        const double w = advance(font, t);
        p.drawText(QRectF(x, 0, w + 2, h), Qt::AlignLeft | Qt::AlignVCenter, t);
        x += w + kKeyGap;
    };
    text(SheetHeader::keyLabel(), keyCaptionFont(), Theme::secondary());
    text(face_.written, Theme::font(12, QFont::Bold), face_.moved ? Theme::secondary() : Theme::text());
    Icons::paint(p, QStringLiteral("arrow.right"), QRectF(x, (h - kArrow) / 2, kArrow, kArrow),
                 Theme::secondary());
    // The icon is painted outside the lambda, so x has to be moved by hand before the current key
    // is drawn.
    x += kArrow + kKeyGap;
    text(face_.current, Theme::font(12, Theme::kHeavy), face_.moved ? Theme::accent() : Theme::text());
    paintFocus(p, *this, 6);
}

// ---- KeyControl

KeyControl::KeyControl(AppModel& model, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(SheetHeader::keyAccessibleName());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    down_ = IconButton::keyStep(QStringLiteral("minus"), SheetHeader::downHelp(), this);
    key_ = new KeyButton(this);
    up_ = IconButton::keyStep(QStringLiteral("plus"), SheetHeader::upHelp(), this);
    row->addWidget(down_);
    row->addWidget(key_);
    row->addWidget(up_);
    // The lambdas keep the model's address, so the model must outlive this control. Passing `this`
    // as context ends the connections together with the control.
    AppModel* m = &model;
    connect(down_, &QAbstractButton::clicked, this, [m] { SheetHeader::keyDown(*m); });
    connect(key_, &QAbstractButton::clicked, this, [m] { SheetHeader::keyBack(*m); });
    connect(up_, &QAbstractButton::clicked, this, [m] { SheetHeader::keyUp(*m); });
}

void KeyControl::setFace(const SheetKeyFace& face) {
    key_->setFace(face);
}

// A parent is painted before its children, so this one rectangle lies behind all three buttons and
// makes them look like a single control.
void KeyControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::stroke());
    p.drawRoundedRect(QRectF(rect()), 6, 6);
}

// ---- CapoChip

CapoChip::CapoChip(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(SheetHeader::capoHelp());
}

void CapoChip::setFret(std::int64_t fret) {
    const QString text = SheetHeader::capoChip(fret);
    // Compares the finished text rather than the fret, so two frets that read the same cause no
    // new layout.
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QSize CapoChip::sizeHint() const {
    // The text is drawn centred, so the 18 leaves 9 on either side: a text 42 wide gives a chip of
    // 60.
    return {int(advance(Theme::font(11, QFont::Bold), text_) + 18), 24};
}

void CapoChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Theme::withOpacity(Theme::accent(), 0.6), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel of inset puts the 1-wide outline inside the widget and on pixel centres, where
    // it stays crisp.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setFont(Theme::font(11, QFont::Bold));
    p.setPen(Theme::accent());
    p.drawText(QRectF(rect()), Qt::AlignCenter, text_);
}

// ---- PerformanceButton

namespace {

constexpr double kPerformanceSymbol = 12;
constexpr double kPerformanceGap = 5;

QFont performanceFont() {
    return Theme::font(12, Theme::kHeavy);
}

} // namespace

PerformanceButton::PerformanceButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PerformanceButton::setCompact(bool compact) {
    // giveWay() sets this on every fitting pass; without the check an unchanged state would still
    // ask for a new layout each time.
    if (compact == compact_) return;
    compact_ = compact;
    updateGeometry();
    update();
}

void PerformanceButton::setFace(const PerformanceFace& face) {
    if (face == face_) return;
    face_ = face;
    setText(face.title);
    setToolTip(face.help);
    setAccessibleName(face.title);
    updateGeometry();
    update();
}

QSize PerformanceButton::sizeHint() const {
    // 8 + 12 + 8 is 28, the same as the height, so the compact button is a square.
    if (compact_) return {int(8 + kPerformanceSymbol + 8), 28};
    // Symbol, gap and the two insets take 12 + 12 + 5 + 12 = 41; a title 110 wide makes the button
    // 151.
    return {int(12 + kPerformanceSymbol + kPerformanceGap + advance(performanceFont(), face_.title) + 12),
            28};
}

void PerformanceButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::accent());
    p.drawRoundedRect(QRectF(rect()), 7, 7);
    const QColor ink = QColor::fromRgbF(0, 0, 0, isDown() ? 0.6 : 0.88);
    const double h = height();
    // Compact, the symbol is centred: at the natural width of 28 it starts at (28 - 12) / 2 = 8.
    // Otherwise it keeps the fixed inset that sizeHint() counts.
    const double inset = compact_ ? (width() - kPerformanceSymbol) / 2 : 12;
    Icons::paint(p, face_.symbol,
                 QRectF(inset, (h - kPerformanceSymbol) / 2, kPerformanceSymbol, kPerformanceSymbol), ink);
    if (!compact_) {
        p.setFont(performanceFont());
        p.setPen(ink);
        const double x = 12 + kPerformanceSymbol + kPerformanceGap;
        p.drawText(QRectF(x, 0, width() - x, h), Qt::AlignLeft | Qt::AlignVCenter, face_.title);
    }
    // Drawn here in the dark ink instead of by paintFocus(), whose accent-coloured ring would
    // vanish on the accent-coloured fill.
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.88), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
    }
}

// ---- SheetHeaderBar

SheetHeaderBar::SheetHeaderBar(SheetPageState& page, QWidget* parent)
    : QWidget(parent), page_(page), model_(page.model) {
    setObjectName(QStringLiteral("SheetHeader"));
    setFixedHeight(44);
    // The background is filled from the palette's Window role, so the panel colour set below takes
    // effect only with this switched on.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::panel());
    setPalette(pal);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(10);

    caption_ = new QLabel(SheetHeader::caption(), this);
    caption_->setFont(spaced(Theme::font(11, Theme::kHeavy), 2));
    QPalette captionPal = caption_->palette();
    captionPal.setColor(QPalette::WindowText, Theme::secondary());
    caption_->setPalette(captionPal);
    caption_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(caption_);

    library_ = IconButton::sizeButton(QStringLiteral("books.vertical"), SheetHeader::libraryHelp(), this);
    row->addWidget(library_);
    titleBlock_ = new SheetTitleBlock(this);
    row->addWidget(titleBlock_);
    // Stretches to push the controls after it to the right edge, but never shrinks below 8;
    // titleRoom() counts that minimum.
    row->addSpacerItem(new QSpacerItem(8, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));

    paste_ = textButton(SheetHeader::paste(), this);
    paste_->setToolTip(SheetHeader::pasteHelp());
    cancel_ = textButton(SheetHeader::cancel(), this);
    // Qt does not fire the shortcut of a hidden button, so Escape here, and Ctrl+Return on Done,
    // work only while refresh() shows the editor's buttons. On macOS Qt::CTRL stands for the
    // Command key.
    cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
    done_ = textButton(SheetHeader::done(), this);
    done_->setToolTip(SheetHeader::doneHelp());
    done_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    row->addWidget(paste_);
    row->addWidget(cancel_);
    row->addWidget(done_);

    keys_ = new KeyControl(model_, this);
    row->addWidget(keys_);
    capo_ = new CapoChip(this);
    row->addWidget(capo_);
    scrollSlot_ = new QWidget(this);
    scrollSlot_->setObjectName(QStringLiteral("ScrollControlsSlot"));
    auto* slotRow = new QHBoxLayout(scrollSlot_);
    slotRow->setContentsMargins(0, 0, 0, 0);
    slotRow->setSpacing(10);
    row->addWidget(scrollSlot_);
    // Lets eventFilter() notice a widget that enters or leaves the slot without going through
    // fillScrollSlot().
    scrollSlot_->installEventFilter(this);
    smaller_ =
        IconButton::sizeButton(QStringLiteral("textformat.size.smaller"), SheetHeader::smallerHelp(), this);
    larger_ =
        IconButton::sizeButton(QStringLiteral("textformat.size.larger"), SheetHeader::largerHelp(), this);
    row->addWidget(smaller_);
    row->addWidget(larger_);
    edit_ = IconButton::sizeButton(QStringLiteral("pencil"), SheetHeader::editHelp(), this);
    row->addWidget(edit_);
    menuButton_ = IconButton::sizeButton(QStringLiteral("ellipsis"), SheetHeader::menuHelp(), this);
    menuButton_->setAccessibleName(SheetHeader::menuHelp());
    // The button owns the menu, which stays empty until aboutToShow has rebuildMenu() fill it.
    menu_ = new QMenu(menuButton_);
    menuButton_->setMenu(menu_);
    row->addWidget(menuButton_);
    performance_ = new PerformanceButton(this);
    row->addWidget(performance_);

    SheetPageState* p = &page_;
    AppModel* m = &model_;
    // Only raises the flag; the popover itself is opened by followLibrary() through the
    // subscription to that flag.
    connect(library_, &QAbstractButton::clicked, this, [m] { m->showSheetLibrary = true; });
    connect(paste_, &QAbstractButton::clicked, this, [p] {
        const QMimeData* data =
            QGuiApplication::clipboard() ? QGuiApplication::clipboard()->mimeData() : nullptr;
        // Without text on the clipboard, such as when it holds only an image, the click does
        // nothing and the draft stays as it is.
        if (data && data->hasText()) p->pasteDraft(data->text());
    });
    connect(cancel_, &QAbstractButton::clicked, this, [p] { p->cancelEditing(); });
    connect(done_, &QAbstractButton::clicked, this, [p] { p->finishEditing(); });
    connect(smaller_, &QAbstractButton::clicked, this, [m] { SheetHeader::smallerText(m->chordBook); });
    connect(larger_, &QAbstractButton::clicked, this, [m] { SheetHeader::largerText(m->chordBook); });
    connect(edit_, &QAbstractButton::clicked, this, [p] { p->startEditing(); });
    connect(menu_, &QMenu::aboutToShow, this, [this] { rebuildMenu(); });
    connect(performance_, &QAbstractButton::clicked, this, [m] { SheetHeader::togglePerformance(*m); });

    // Any of these values can change which elements stand in the bar, so they share the full
    // refresh(). The library flag below affects the popover alone and takes the shorter way.
    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refresh(); }));
    };
    watch(page_.editing);
    watch(page_.book.sheet);
    watch(page_.book.transposition);
    watch(model_.performanceMode);
    watch(model_.sheetError);
    subscriptions_.push_back(model_.showSheetLibrary.subscribe([this] { followLibrary(); }));
    // Must come last, because refresh() touches the widgets created above. The bar is not visible
    // yet, so a library flag already set opens nothing until showEvent().
    refresh();
}

SheetHeaderBar::~SheetHeaderBar() {
    // The callbacks capture `this`, so they are given up before closing the popover can change
    // anything they watch.
    subscriptions_.clear();
    if (popover_) popover_->closeQuietly();
}

SheetLibraryPopover* SheetHeaderBar::libraryPopover() const {
    return popover_.data();
}

void SheetHeaderBar::refresh() {
    const LyricSheet& sheet = page_.book.sheet();
    const SheetHeaderElements e =
        SheetHeader::elements(sheet, page_.editing(), model_.performanceMode(), model_.sheetError());
    caption_->setVisible(e.caption);
    library_->setVisible(e.library);
    titleBlock_->set(e.title, e.subLine);
    // Hidden when there is neither text, so that it takes no spacing in the row and fitTitle()
    // reserves no room for it.
    titleBlock_->setVisible(e.title || e.subLine);
    paste_->setVisible(e.editorButtons);
    cancel_->setVisible(e.editorButtons);
    done_->setVisible(e.editorButtons);
    // Can be empty for two reasons: the key controls are not wanted, or keyFace() itself returns
    // nothing. Either way the control keeps its old face and is hidden.
    const std::optional<SheetKeyFace> face =
        e.keyControls ? SheetHeader::keyFace(sheet, page_.book.transposition()) : std::nullopt;
    if (face) keys_->setFace(*face);
    keys_->setVisible(face.has_value());
    if (e.capo) capo_->setFret(*e.capo);
    capo_->setVisible(e.capo.has_value());
    // An empty slot stays hidden even when scroll controls are wanted, since a visible one would
    // still cost the row a spacing of 10.
    scrollSlot_->setVisible(e.scrollControls && scrollSlot_->layout()->count() > 0);
    smaller_->setVisible(e.sizeButtons);
    larger_->setVisible(e.sizeButtons);
    edit_->setVisible(e.editButton);
    menuButton_->setVisible(e.menu);
    performance_->setFace(SheetHeader::performanceFace(model_.performanceMode()));
    performance_->setVisible(e.performanceButton);
    // The library button may just have been hidden or shown, and the popover has to follow it.
    followLibrary();
}

void SheetHeaderBar::fillScrollSlot(QWidget* controls) {
    // The layout reparents the widget to the slot, which also sets off eventFilter() and its
    // delayed refresh. The direct call below makes the controls appear without waiting for that.
    scrollSlot_->layout()->addWidget(controls);
    refresh();
}

void SheetHeaderBar::rebuildMenu() {
    // Also deletes the actions the menu owns, so repeated openings do not pile up entries.
    menu_->clear();
    SheetPageState* p = &page_;
    ChordBook* book = &page_.book;
    menu_->addAction(SheetHeader::addTabItem(), this, [p] { SheetHeader::addTab(*p); });
    // The count serves twice: it goes into the item's label, and at 0 the item is left out.
    const int keep = int(SheetHeader::chordsToKeep(book->sheet(), book->chords()).size());
    if (keep >= 1)
        menu_->addAction(SheetHeader::keepItem(keep), this, [book] { SheetHeader::keepChords(*book); });
    if (SheetHeader::hasContent(book->sheet())) {
        // Added only together with the export item, so the menu never ends in a bare separator.
        menu_->addSeparator();
        menu_->addAction(SheetHeader::exportItem(), this, [p] { SheetHeader::exportSheet(*p); });
    }
}

// Brings the popover in line with the flag, whatever the state before, so it can be called at any
// time and repeatedly. isVisible() asks about the bar on screen, isVisibleTo() about the button
// within the bar.
void SheetHeaderBar::followLibrary() {
    // The library hangs on its button: it shows only while the button does.
    const bool open = model_.showSheetLibrary() && isVisible() && library_->isVisibleTo(this);
    if (!open) {
        if (popover_) popover_->closeQuietly();
        return;
    }
    if (popover_) return;
    auto* popover = new SheetLibraryPopover(model_, this);
    // Stored before showUnder(), so that a call arriving while the popover opens finds it and does
    // not create a second one. The QPointer turns null by itself when the popover is destroyed.
    popover_ = popover;
    popover->showUnder(library_);
}

// ---- Giving way to the title

// The steps, in order: the performance button keeps its symbol alone, then the play button of the
// scroll controls. Each saves the width of a title the player needs less than the song's.
constexpr int kGiveWaySteps = 2;

// Takes the total number of steps, not an increment: 0 gives both controls their full width, 1
// shortens the performance button, 2 the scroll controls as well. A lower number therefore undoes
// the higher steps.
void SheetHeaderBar::giveWay(int steps) {
    performance_->setCompact(steps >= 1);
    if (auto* row = scrollSlot_->findChild<ScrollControlsRow*>()) row->setCompact(steps >= 2);
}

// What the title block gets beside the other elements at their natural widths and the space's least.
int SheetHeaderBar::titleRoom() const {
    // For a bar 900 wide with margins of 40, the space of 8 and five other widgets totalling 500,
    // six widgets stand in the row with five gaps of 10: 598 are taken and 302 remain. The result
    // is negative when the controls alone overflow the bar.
    const QLayout* row = layout();
    const QMargins margins = row->contentsMargins();
    int taken = margins.left() + margins.right();
    int spaced = 0; // the widgets shown, which stand `spacing` apart; the space between takes none
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        QWidget* w = item->widget();
        if (!w) {
            taken += item->minimumSize().width();
            continue;
        }
        // isHidden() tells whether the widget itself was hidden, so the sum also holds before the
        // bar is on screen, when isVisible() would be false for all of them.
        if (w->isHidden()) continue;
        ++spaced;
        // Uses the hint and not the present width, which is still that of the last layout;
        // fitTitle() measures right after changing a control. The title block adds no width of its
        // own, but it does count for the gaps.
        if (w != titleBlock_) taken += w->sizeHint().width();
    }
    taken += std::max(0, spaced - 1) * row->spacing();
    return width() - taken;
}

void SheetHeaderBar::fitTitle() {
    // Zero without a shown title, so the controls then give way only if they do not fit the bar
    // themselves.
    const int kept = titleBlock_->isHidden() ? 0 : titleBlock_->keptWidth();
    int steps = 0;
    // Starts from full widths each time, which is how controls get their text back when the bar
    // grows. If the title keeps 200 and finds 150, shrinking a performance button from 151 to 28
    // makes it 273, and the scroll controls stay as they are. After the last step the title is cut
    // instead.
    giveWay(steps);
    while (steps < kGiveWaySteps && titleRoom() < kept)
        giveWay(++steps);
}

bool SheetHeaderBar::event(QEvent* event) {
    // A control that changed its width (a longer play button, a key) may need room from the others.
    if (event->type() == QEvent::LayoutRequest && !fitting_) {
        // Keeps a layout request delivered while fitTitle() is changing the controls from starting
        // it again inside itself.
        fitting_ = true;
        fitTitle();
        fitting_ = false;
    }
    return QWidget::event(event);
}

void SheetHeaderBar::resizeEvent(QResizeEvent* event) {
    // width() already has the new value during a resize event, so titleRoom() measures the bar as
    // it now is.
    fitTitle();
    QWidget::resizeEvent(event);
}

// ChildAdded arrives before the layout holds the new widget, so count() would still be the old
// one; the refresh is put off to the event loop for that reason. The event is only observed and
// always passed on.
bool SheetHeaderBar::eventFilter(QObject* watched, QEvent* event) {
    // The scroll controls are put into their slot from outside: the slot follows what it holds.
    if (watched == scrollSlot_ &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved))
        QTimer::singleShot(0, this, [this] { refresh(); });
    return QWidget::eventFilter(watched, event);
}

void SheetHeaderBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A flag raised while the bar was hidden opened nothing, so it is looked at again here. The
    // delay lets the showing finish first, as the popover is placed by its button.
    QTimer::singleShot(0, this, [this] { followLibrary(); });
}

void SheetHeaderBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for example when the window is minimised,
    // and leaves the popover alone. Only a hide by the program itself, such as a change of page,
    // closes it.
    if (!event->spontaneous() && popover_) popover_->closeQuietly();
}

} // namespace fv
