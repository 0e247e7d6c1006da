// The string row: one button per string of the tuning in use, the lock ring, the arrows of the
// custom-tuning editor, the pencil that opens it, and the caption saying what the row does.
#include "tuner/TunerView.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/Icons.h"
#include "kit/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace fv {
namespace {

constexpr double kCircle = 44;
// The ring's path has a radius of 22 + 3 = 25, and its line of 2 reaches 26. That fills the 4
// points kept around the circle; a larger value would be cut off at the widget's edge.
constexpr double kRingOut = 3;

} // namespace

// ---- StringButton ----

StringButton::StringButton(int note, bool flats, QWidget* parent)
    : TunerControl(parent), note_(note), flats_(flats) {
    setObjectName(QStringLiteral("StringButton"));
    // The size is fixed, so the button keeps the room for the ring even when unlocked, and locking
    // a string does not shift its neighbours.
    setFixedSize(sizeHint());
}

// No tint means the string is not being heard. Heard and locked are independent, so a button can
// have the fill, the ring, both or neither.
void StringButton::setState(std::optional<QColor> tint, bool locked) {
    if (tint == tint_ && locked == locked_) return;
    tint_ = std::move(tint);
    locked_ = locked;
    update();
}

QString StringButton::noteName() const {
    return stringNoteName(note_, flats_);
}

QString StringButton::octave() const {
    return stringOctave(note_);
}

// Drawing and hit testing share this circle, so what looks clickable is what reacts.
QRectF StringButton::circle() const {
    return {(width() - kCircle) / 2, (height() - kCircle) / 2, kCircle, kCircle};
}

QPainterPath StringButton::hitShape() const {
    QPainterPath path;
    // The square corners and the room for the ring are left out, so a click just beside the circle
    // does not lock the string.
    path.addEllipse(circle());
    return path;
}

void StringButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF c = circle();
    p.setBrush(tint_ ? *tint_ : QColor::fromRgbF(1, 1, 1, 0.07f));
    p.drawEllipse(c);

    // Name and octave on one baseline, centred in the circle.
    const QColor ink = tint_ ? QColor(0, 0, 0) : Theme::text();
    const QFont nameFont = Theme::font(15, QFont::Bold);
    const QFont octaveFont = Theme::font(11, QFont::DemiBold);
    const QString name = noteName();
    const QString oct = octave();
    const double nameW = QFontMetricsF(nameFont).horizontalAdvance(name);
    // Name, a gap of 1 and octave are measured together so that the pair is centred, not the name
    // alone.
    const double total = nameW + 1 + QFontMetricsF(octaveFont).horizontalAdvance(oct);
    const double x = c.center().x() - total / 2;
    const double baseline = c.center().y() + QFontMetricsF(nameFont).capHeight() / 2;
    p.setFont(nameFont);
    p.setPen(ink);
    p.drawText(QPointF(x, baseline), name);
    p.setFont(octaveFont);
    p.setPen(Theme::withOpacity(ink, 0.7));
    p.drawText(QPointF(x + nameW + 1, baseline), oct);

    if (locked_) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Theme::accent(), 2));
        p.drawEllipse(c.adjusted(-kRingOut, -kRingOut, kRingOut, kRingOut));
    }
}

// ---- TunerSymbolButton ----

TunerSymbolButton::TunerSymbolButton(Shape shape, QWidget* parent) : TunerControl(parent), shape_(shape) {
    // sizeHint reads `shape_`, which the initialiser list has set by now.
    setFixedSize(sizeHint());
}

// `lit` changes the look of the pencil only; the other shapes ignore it.
void TunerSymbolButton::setSymbol(const QString& symbol, bool lit) {
    symbol_ = symbol;
    lit_ = lit;
    update();
}

QSize TunerSymbolButton::sizeHint() const {
    switch (shape_) {
    case Shape::arrow:
        return {44, 18};
    case Shape::pencil:
        return {28, 28};
    case Shape::close:
        return {24, 24};
    }
    return {};
}

// Shared by hitShape and paintEvent, so both follow the widget's full area.
QRectF TunerSymbolButton::face() const {
    return QRectF(rect());
}

QPainterPath TunerSymbolButton::hitShape() const {
    QPainterPath path;
    if (shape_ == Shape::pencil)
        path.addEllipse(face());
    else
        path.addRect(face());
    return path;
}

void TunerSymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF f = face();
    double side = 10;
    QColor ink = Theme::text();
    switch (shape_) {
    case Shape::arrow:
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.07f));
        p.drawRoundedRect(f, 5, 5);
        // The arrow is the one shape drawn differently when disabled, as at the end of a string's
        // range it stays in place but faint.
        if (!isEnabled()) ink = Theme::withOpacity(ink, 0.3);
        break;
    case Shape::pencil:
        p.setBrush(lit_ ? Theme::accent() : QColor::fromRgbF(1, 1, 1, 0.07f));
        p.drawEllipse(f);
        ink = lit_ ? QColor(0, 0, 0) : Theme::text();
        side = 12;
        break;
    case Shape::close:
        ink = Theme::secondary();
        side = 12;
        break;
    }
    Icons::paint(p, symbol_, QRectF(f.center().x() - side / 2, f.center().y() - side / 2, side, side), ink);
}

// ---- StringRow ----

StringRow::StringRow(AppModel& model, Observed<bool>& editing, QWidget* parent)
    : QWidget(parent), model_(model), editing_(editing), color_(Theme::secondary()) {
    setObjectName(QStringLiteral("StringRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The buttons sit in a holder of their own, so they keep their natural width and are centred
    // over the caption, which spans the row.
    strings_ = new QWidget(this);
    auto* row = new QHBoxLayout(strings_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("StringRowCaption"));
    caption_->setWordWrap(true);
    caption_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption_->setFont(Theme::font(11, QFont::DemiBold));
    QPalette pal = caption_->palette();
    pal.setColor(QPalette::WindowText, Theme::secondary());
    caption_->setPalette(pal);
    column->addWidget(strings_, 0, Qt::AlignHCenter);
    column->addWidget(caption_);

    // The settings and the editing state decide which controls exist, so they rebuild the row.
    subscriptions_.push_back(model.tunerSettings.subscribe([this] { rebuild(); }));
    subscriptions_.push_back(editing.subscribe([this] { rebuild(); }));
    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refreshStates(); }));
    };
    // The lock and the string being heard only change how existing buttons look. They go the
    // cheaper way, which also keeps the buttons alive while the player is clicking them.
    watch(model.tunerLockedString);
    watch(model.tuner.hasPitch);
    watch(model.tuner.string);
    rebuild();
}

void StringRow::setColor(const QColor& color) {
    if (color == color_) return;
    // The tint is stored before the refresh, which reads it for the string being heard.
    color_ = color;
    refreshStates();
}

void StringRow::rebuild() {
    // Old controls go once the click that may have come from one of them is over.
    auto* row = static_cast<QHBoxLayout*>(strings_->layout());
    // takeAt hands the item over, so it has to be deleted here. The widget in it belongs to
    // `strings_` and would outlive the item, hence the separate deleteLater.
    while (QLayoutItem* item = row->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden at once, because deletion waits for the event loop and the old buttons would
            // otherwise show together with the new ones.
            w->hide();
            w->deleteLater();
        }
        // Each string's column is a nested layout, and its widgets have to be taken out one by
        // one. Deleting the item then removes the column itself. A spacing item has neither widget
        // nor layout and is simply deleted.
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (QWidget* w = inner->widget()) {
                    w->hide();
                    w->deleteLater();
                }
                delete inner;
            }
        }
        delete item;
    }
    // These lists hold plain pointers to widgets that are about to be deleted, so they are emptied
    // before the new ones go in.
    buttons_.clear();
    raise_.clear();
    lower_.clear();

    const Tuning tuning = model_.tunerSettings().tuning();
    const TunerInstrument instrument = model_.tunerSettings().instrument;
    const bool editing = editing_();
    const int count = int(tuning.notes.size());
    for (int i = 0; i < count; ++i) {
        const int note = tuning.notes[size_t(i)];
        // `i` is the position in the tuning and is what the model is given; `number` is used only
        // in the spoken names.
        const int number = stringNumber(i, count);
        auto* stack = new QVBoxLayout;
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        // Step is +1 or -1. The lambda adds to the column at the moment it is called, so its calls
        // before and after the string button put the raise arrow above and the lower arrow below.
        auto arrow = [&](int step) {
            auto* a = new TunerSymbolButton(TunerSymbolButton::Shape::arrow, strings_);
            a->setObjectName(step > 0 ? QStringLiteral("RaiseArrow") : QStringLiteral("LowerArrow"));
            a->setSymbol(step > 0 ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
            a->setEnabled(arrowEnabled(instrument, note, step));
            const QString word = step > 0 ? LK(QStringLiteral("Raise")) : LK(QStringLiteral("Lower"));
            a->setAccessibleName(LK(QStringLiteral("%1 string %2 a semitone")).arg(word).arg(number));
            // `i` and `step` are captured by value because the action runs long after this loop
            // has ended.
            a->action = [this, i, step] { model_.stepString(i, step); };
            stack->addWidget(a, 0, Qt::AlignHCenter);
            (step > 0 ? raise_ : lower_).push_back(a);
        };
        if (editing) arrow(1);
        auto* button = new StringButton(note, tuning.flats, strings_);
        button->setAccessibleName(LK(QStringLiteral("String %1, %2"))
                                      .arg(number)
                                      .arg(QString::fromStdString(Pitch::label(note, tuning.flats))));
        // The lock lives in the model. The button shows it only when the change comes back through
        // refreshStates.
        button->action = [this, i] { model_.toggleStringLock(i); };
        stack->addWidget(button, 0, Qt::AlignHCenter);
        buttons_.push_back(button);
        if (editing) arrow(-1);
        row->addLayout(stack);
    }

    // The pencil is made even for a tuning with no strings, when it is the only control in the
    // row.
    pencil_ = new TunerSymbolButton(TunerSymbolButton::Shape::pencil, strings_);
    pencil_->setObjectName(QStringLiteral("StringPencil"));
    pencil_->setSymbol(editing ? QStringLiteral("checkmark") : QStringLiteral("pencil"), editing);
    pencil_->setToolTip(editing ? LK(QStringLiteral("Done"))
                                : LK(QStringLiteral("Set each string's note yourself")));
    pencil_->setAccessibleName(editing ? LK(QStringLiteral("Done setting strings"))
                                       : LK(QStringLiteral("Set each string's note")));
    // Flipping the value rebuilds the row, and this very button is replaced during its own click.
    // The delayed deletion above and the copy taken in TunerControl::click make that possible.
    pencil_->action = [this] { editing_ = !editing_(); };
    // The buttons keep 4 points around their circles for the ring: 8 between columns, 12 to the pencil.
    if (count > 0) row->addSpacing(8);
    row->addWidget(pencil_, 0, Qt::AlignVCenter);
    // New buttons start without tint or ring, so the current state is put on them at once, and the
    // caption follows the editing state.
    refreshStates();
}

// Sets each button from scratch, so the string heard before loses its tint without being tracked.
// With string 2 locked and string 4 heard, button 2 gets the ring, button 4 the colour, and the
// others neither.
void StringRow::refreshStates() {
    const Tuning tuning = model_.tunerSettings().tuning();
    const std::optional<int> locked = model_.tunerLockedString();
    const TunerModel& t = model_.tuner;
    for (int i = 0; i < int(buttons_.size()); ++i) {
        // The string index counts only while there is a pitch, so a leftover index does not keep a
        // button lit in silence.
        const bool heard = t.hasPitch() && t.string() == i;
        // Comparing an empty optional with `i` gives false, so with no lock no button gets the
        // ring.
        buttons_[size_t(i)]->setState(heard ? std::optional<QColor>(color_) : std::nullopt, locked == i);
    }
    caption_->setText(stringRowCaption(tuning, locked, editing_()));
}

} // namespace fv
