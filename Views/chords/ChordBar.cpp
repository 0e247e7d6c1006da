/*
 * Lays out the chord bar and keeps it in step with the chord book. The widgets of the full and the
 * compact arrangement sit in one row, and `refresh` shows those that fit the arrangement, the
 * current chord and its fingerings, fills them and passes the wanted height to `resizeTo`. Changes
 * to the book's chords, selection or fingerings, as well as `setCompact`, all lead to `refresh`,
 * so visibility and contents are decided in that one place.
 */
#include "chords/ChordBar.h"

#include "chords/ChordCards.h"
#include "chords/ChordList.h"
#include "chords/ChordPanel.h"
#include "chords/Fingerings.h"
#include "core/AppModel.h"
#include "kit/Theme.h"

#include <QBoxLayout>
#include <QPainter>

namespace fv {
namespace {

// A rectangle one point wide in the hairline colour.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::stroke()); }
};

} // namespace

ChordBar::ChordBar(AppModel& model, bool scrolls, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("ChordBar"));
    ChordBook& book = model.chordBook;
    card_ = new CurrentChordCard(this);
    stripDivider_ = new Divider(this);
    strip_ = new FingeringStrip(book, scrolls, this);
    strip_->setMinimumWidth(FingeringStrip::kMinWidth);
    strip_->setMaximumWidth(FingeringStrip::kIdealWidth);
    strip_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    listDivider_ = new Divider(this);
    // The card only clears the selection in the book; the subscription below then brings the bar
    // up to date.
    compactCard_ = new CompactChordCard([&book] { book.selection = std::nullopt; }, this);
    pagerDivider_ = new Divider(this);
    pager_ = new FingeringPager(book, scrolls, this);
    pager_->setFixedWidth(FingeringPager::kWidth);
    compactDivider_ = new Divider(this);
    list_ = new ChordList(model, scrolls, this);
    list_->setMinimumWidth(kListMinWidth);
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Hidden widgets take no room in the layout, so both arrangements can share the row. Only the
    // list has a stretch factor and takes up spare width.
    for (QWidget* w : std::initializer_list<QWidget*>{card_, compactCard_, stripDivider_, strip_,
                                                      pagerDivider_, pager_, compactDivider_, listDivider_})
        row->addWidget(w);
    row->addWidget(list_, 1);

    resize_.setDuration(ChordPanel::kResizeMilliseconds);
    resize_.setEasingCurve(QEasingCurve::OutCubic);
    // Each step fixes the height anew, so the layout around the bar follows the easing.
    connect(&resize_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setFixedHeight(v.toInt()); });

    // Generic because the three fields hold different types; the subscriptions are kept in the
    // member for as long as the bar lives.
    auto watch = [&](const auto& field) { subscriptions_.push_back(field.subscribe([this] { refresh(); })); };
    watch(book.chords);
    watch(book.selection);
    watch(book.fingerings);
    refresh();
}

ChordBar::~ChordBar() = default;

void ChordBar::setCompact(bool compact) {
    // target_ is 0 until a height has been set once; after that, repeating the same arrangement
    // changes nothing.
    if (compact == compact_ && target_ != 0) return;
    compact_ = compact;
    refresh();
}

void ChordBar::refresh() {
    ChordBook& book = model_.chordBook;
    const std::optional<Chord> chord = book.current();
    // True only with a chord present, which is what makes the dereferences of `chord` under this
    // flag valid further down.
    const bool hasFingerings = chord && !ChordPanel::fingerings(book, *chord).empty();

    list_->setCompact(compact_);
    // The full bar keeps the list at least this wide; the compact one lets it take what is left.
    list_->setMinimumWidth(compact_ ? 0 : kListMinWidth);
    card_->setVisible(!compact_);
    stripDivider_->setVisible(!compact_ && hasFingerings);
    strip_->setVisible(!compact_ && hasFingerings);
    listDivider_->setVisible(!compact_);
    compactCard_->setVisible(compact_ && chord);
    pagerDivider_->setVisible(compact_ && hasFingerings);
    pager_->setVisible(compact_ && hasFingerings);
    compactDivider_->setVisible(compact_ && chord);

    // Only the arrangement on show is given the chord; the other one's cards may be out of date
    // until a switch runs `refresh` again.
    if (compact_) {
        if (chord) compactCard_->setChord(*chord);
        if (hasFingerings) pager_->setChord(*chord);
    } else {
        card_->setChord(chord, !book.chords().empty());
        if (hasFingerings) strip_->setChord(*chord);
    }
    resizeTo(ChordPanel::barHeight(compact_, chord.has_value()));
}

void ChordBar::resizeTo(int height) {
    // Compared with the target and not the present height, so a refresh during an easing doesn't
    // restart it.
    if (height == target_) return;
    const int from = target_;
    target_ = height;
    // A running animation would go on setting its own heights over the one chosen here.
    resize_.stop();
    // Only the compact bar eases, and only on screen: a picture or a switch of arrangement jumps.
    const bool eases = compact_ && from != 0 && isVisible() && from != ChordPanel::kFullHeight;
    if (!eases) {
        setFixedHeight(height);
        return;
    }
    // Starts from the height on screen, not from the old target: a selection cleared when the bar
    // has reached 110 on its way to 132 eases from 110 back to 86 without a jump.
    resize_.setStartValue(this->height());
    resize_.setEndValue(height);
    resize_.start();
}

void ChordBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::panel());
    // Drawn after the panel colour, which would otherwise cover this hairline along the top edge.
    p.fillRect(QRect(0, 0, width(), 1), Theme::stroke());
}

} // namespace fv
