/*
 * Lays the header out in one row and decides how much of it fits. rowWidth() adds up what the
 * shown items want, and chooseLayout() compares that with the actual width to pick titled or
 * compact buttons and to tell the preset bar whether it has room for messages. Resizes, layout
 * requests from children, the notice's signal and several model fields all lead to chooseLayout().
 * It returns early when its decision stands, so the layout requests that its own changes cause die
 * out.
 */
#include "window/HeaderBar.h"

#include "core/AppModel.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "window/EngineNotice.h"
#include "window/HeaderPieces.h"
#include "window/PresetBar.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>

#include <cmath>

namespace fv {
namespace {

// The header's texts, looked up under one context whatever class shows them.
QString say(const char* text) {
    return QCoreApplication::translate("HeaderBar", text);
}

constexpr int kSpacing = 14;
// The least width of the flexible gap. rowWidth() counts it as an item, so it also brings its own
// share of kSpacing.
constexpr int kMinGap = 8;
constexpr int kGroupSpacing = 8;
// The width rowWidth() reckons for a header button without its title.
constexpr int kCompactButton = 30;

// The application's name with its mark; keeps its natural size.
class AppName final : public QWidget {
public:
    explicit AppName(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("Fretvane"));
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // Rounded up, because the size is fixed to this hint and a fraction lost would clip the
        // last letter.
        return {int(std::ceil(kMark + kGap + metrics.horizontalAdvance(QStringLiteral("Fretvane")))),
                int(std::ceil(metrics.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double mid = height() / 2.0;
        Icons::paint(p, QStringLiteral("bolt.fill"), QRectF(0, mid - kMark / 2, kMark, kMark),
                     Theme::accent());
        p.setFont(font());
        p.setPen(Theme::text());
        p.drawText(QRectF(kMark + kGap, 0, width() - kMark - kGap, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Fretvane"));
    }

private:
    // Hides QWidget::font() on purpose of use here: sizeHint() and paintEvent() both get this
    // font, so the measured and the drawn text agree.
    QFont font() const { return Theme::font(17, Theme::kBlack); }
    static constexpr double kMark = 17;
    static constexpr double kGap = 6;
};

} // namespace

HeaderBar::HeaderBar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    name_ = new AppName(this);
    pageSwitch_ = new PageSwitch(model, this);
    songMenu_ = new SongMenu(model, this);
    songMenu_->setObjectName(QStringLiteral("SongMenu"));
    presetBar_ = new PresetBar(model, this);
    presetBar_->setObjectName(QStringLiteral("PresetBar"));
    update_ = new UpdateBadge(model, this);
    update_->setObjectName(QStringLiteral("UpdateBadge"));
    notice_ = new EngineNotice(model, this);
    notice_->setObjectName(QStringLiteral("EngineNotice"));
    meeting_ = new MeetingBadge(model, this);
    meeting_->setObjectName(QStringLiteral("MeetingBadge"));

    // The buttons share a widget of their own so that they stand 8 apart while the row's items
    // stand 14 apart; the row sees them as one item.
    group_ = new QWidget(this);
    group_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    remote_ = new RemoteIndicator(model, group_);
    remote_->setObjectName(QStringLiteral("RemoteIndicator"));
    chords_ =
        new HeaderButton(QStringLiteral("music.note.list"), say("Chords"), say("Chords (Ctrl+K)"), group_);
    chords_->setObjectName(QStringLiteral("ChordsButton"));
    tuner_ = new HeaderButton(QStringLiteral("tuningfork"), say("Tuner"), say("Tuner (Ctrl+T)"), group_);
    tuner_->setObjectName(QStringLiteral("TunerButton"));
    settings_ =
        new HeaderButton(QStringLiteral("gearshape.fill"), say("Settings"), say("Settings (Ctrl+,)"), group_);
    settings_->setObjectName(QStringLiteral("SettingsButton"));
    auto* groupRow = new QHBoxLayout(group_);
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->setSpacing(kGroupSpacing);
    groupRow->addWidget(remote_, 0, Qt::AlignVCenter);
    groupRow->addWidget(chords_);
    groupRow->addWidget(tuner_);
    groupRow->addWidget(settings_);

    auto* row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the items off the line that paintEvent() draws there.
    row->setContentsMargins(int(kHeaderSideMargin), 0, int(kHeaderSideMargin), 1);
    row->setSpacing(kSpacing);
    // The window may be narrower than everything at once: the row then takes from its widest items
    // (the notice, the pack message) rather than widen the window.
    row->setSizeConstraint(QLayout::SetNoConstraint);
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (QWidget* w : {name_, static_cast<QWidget*>(pageSwitch_), static_cast<QWidget*>(songMenu_),
                       static_cast<QWidget*>(presetBar_)})
        row->addWidget(w, 0, Qt::AlignVCenter);
    row->addSpacerItem(new QSpacerItem(kMinGap, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (QWidget* w : {static_cast<QWidget*>(update_), static_cast<QWidget*>(notice_),
                       static_cast<QWidget*>(meeting_), group_})
        row->addWidget(w, 0, Qt::AlignVCenter);

    // The Chords and Tuner buttons switch their flags; Settings only ever opens its sheet.
    connect(chords_, &QAbstractButton::clicked, this,
            [this] { model_.chordBook.visible = !model_.chordBook.visible(); });
    connect(tuner_, &QAbstractButton::clicked, this, [this] { model_.showTuner = !model_.showTuner(); });
    connect(settings_, &QAbstractButton::clicked, this, [this] { model_.showAudioSettings = true; });
    // The notice emits this after its widgets and visibility are updated, so the new width is what
    // gets measured.
    connect(notice_, &EngineNotice::changed, this, &HeaderBar::chooseLayout);

    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refreshButtons(); }));
    };
    watch(model.chordBook.visible);
    watch(model.showTuner);
    watch(model.showAudioSettings);
    // What comes and goes changes the full row's width.
    auto relayout = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { chooseLayout(); }));
    };
    relayout(model.meetingMode);
    relayout(model.remoteClients);
    relayout(model.packError);
    relayout(model.packNotice);
    relayout(model.presetError);
    relayout(model.songError);
    relayout(model.settingsError);
    // Only the buttons' state is set here. The layout is first chosen on a resize, a layout
    // request or one of the changes watched above.
    refreshButtons();
}

// The click handlers only write the model's flags; the look follows here, so a flag changed from
// elsewhere lights its button as well.
void HeaderBar::refreshButtons() {
    chords_->setActive(model_.chordBook.visible());
    tuner_->setActive(model_.showTuner());
    settings_->setActive(model_.showAudioSettings());
}

// Adds up wished widths, not the ones laid out now. The titled width can therefore be asked for
// while the buttons are compact, which is how the row finds out that it may expand again.
int HeaderBar::rowWidth(bool titled) const {
    // Shown items in order, the gap counting as one item of its least width.
    std::vector<int> widths;
    for (QWidget* w : {name_, static_cast<QWidget*>(pageSwitch_), static_cast<QWidget*>(songMenu_)})
        widths.push_back(w->sizeHint().width());
    widths.push_back(presetBar_->fullWidth());
    widths.push_back(kMinGap);
    for (QWidget* w :
         {static_cast<QWidget*>(update_), static_cast<QWidget*>(notice_), static_cast<QWidget*>(meeting_)})
        if (!w->isHidden()) widths.push_back(w->sizeHint().width());
    int group = 0;
    int groupItems = 0;
    if (!remote_->isHidden()) {
        group += remote_->sizeHint().width();
        ++groupItems;
    }
    for (const HeaderButton* b : {chords_, tuner_, settings_}) {
        group += titled ? b->titledWidth() : kCompactButton;
        ++groupItems;
    }
    // One gap fewer than items; the three buttons are always counted, so this is at least two
    // gaps. Compact without the remote indicator: 3 * 30 + 2 * 8 = 106.
    widths.push_back(group + kGroupSpacing * (groupItems - 1));
    int total = 0;
    for (int w : widths)
        total += w;
    // With the update badge, notice and meeting badge all hidden there are six items, hence five
    // gaps: 5 * 14 = 70.
    return total + kSpacing * int(widths.size() - 1);
}

void HeaderBar::chooseLayout() {
    const HeaderLayout layout = headerLayout(width(), rowWidth(true));
    const bool titled = layout == HeaderLayout::full;
    // Asks the same rule about the compact row. This gives three steps as the window narrows:
    // titles and message room, message room alone, then neither.
    const bool messageRoom = titled || headerLayout(width(), rowWidth(false)) == HeaderLayout::full;
    // chosen_ makes the first call apply its result even if it equals the members' initial values;
    // later calls go on only when something differs.
    if (chosen_ && layout == layout_ && messageRoom == messageRoom_) return;
    chosen_ = true;
    layout_ = layout;
    messageRoom_ = messageRoom;
    for (HeaderButton* b : {chords_, tuner_, settings_})
        b->setTitled(titled);
    presetBar_->setMessageRoom(messageRoom);
    // The group has a fixed size policy, so the row must be told to read its hint again after the
    // titles change.
    group_->updateGeometry();
}

QSize HeaderBar::sizeHint() const {
    // Asks for the full titled row and both side margins, whichever layout is showing.
    return {fullRowWidth() + 2 * int(kHeaderSideMargin), kHeight};
}

QSize HeaderBar::minimumSizeHint() const {
    // A minimum width of zero keeps the header from setting a lower limit on the window's width;
    // chooseLayout() deals with the shortage.
    return {0, kHeight};
}

void HeaderBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    chooseLayout();
}

bool HeaderBar::event(QEvent* event) {
    // A child's size changing (a longer notice, a badge coming) may move the row across its fit.
    if (event->type() == QEvent::LayoutRequest) chooseLayout();
    return QWidget::event(event);
}

void HeaderBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::panel());
    // Drawn over the fill, in the last row of pixels, which the layout's bottom margin leaves
    // free.
    p.fillRect(QRectF(0, height() - 1, width(), 1), Theme::stroke());
}

} // namespace fv
