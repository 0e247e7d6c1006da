/*
 * Puts the backing track's controls in one panel and keeps them in step with AppModel. Clicks,
 * slider moves and drops go to the model or its transport. Changes come back through subscriptions
 * to the refresh methods, which read the model afresh and ask TrackFaces what each control should
 * show. TrackButton, SeparationBadge and SectionMark only paint what was last set on them. The
 * constructor makes the widgets first, then subscribes, then calls each refresh once, and that
 * order matters because the refreshes use the widgets unchecked.
 */
#include "track/TrackPanel.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/Icons.h"
#include "kit/Knob.h"
#include "kit/MIDILearnable.h"
#include "kit/Popover.h"
#include "kit/Theme.h"
#include "track/BarControls.h"
#include "track/TrackLibraryView.h"
#include "track/TrackToolsView.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>

#include <cmath>

namespace fv {
namespace {

// Used for measuring in sizeHint and for drawing in paintEvent. If the two fonts differed, titles
// would be cut although there was room, or leave a gap.
QFont trackTitleFont() {
    return Theme::font(13, QFont::Bold);
}

// The slider counts milliseconds.
constexpr double kTicks = 1000.0;

} // namespace

// ---- TrackButton

TrackButton::TrackButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Maximum lets the button shrink below its size hint but not grow past it, so in a narrow
    // panel the title is cut while a short title leaves no empty plate.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // With this policy a right click arrives as customContextMenuRequested, which TrackPanel
    // connects to showMenu.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void TrackButton::setFace(const QString& title, bool scissors, const QColor& content, const QColor& plate) {
    // refreshTrack calls this for many fields, the running capture seconds among them, and most of
    // those changes leave the face as it was. Returning here saves the repaint.
    if (title == title_ && scissors == scissors_ && content == content_ && plate == plate_) return;
    // Must be worked out before the members are overwritten. Only the title and the scissors
    // change the width, so a change of colours repaints without a new layout.
    const bool resized = title != title_ || scissors != scissors_;
    title_ = title;
    scissors_ = scissors;
    content_ = content;
    plate_ = plate;
    if (resized) updateGeometry();
    update();
}

// Comes to 49 without the scissors and 64 with them. paintEvent takes this off the width to find
// the title's room, so a change to its steps along x must be made here too.
double TrackButton::chrome() const {
    // 9 at each side, the list symbol (11), the chevron (8), the scissors (9) and 6 between each.
    return 9 + 11 + 6 + 6 + 8 + 9 + (scissors_ ? 9 + 6 : 0);
}

// Rounded up because text widths are fractional: a title 80.3 wide gives 129.3, so 130. Rounding
// down would leave too little room and cut the title.
QSize TrackButton::sizeHint() const {
    return {int(std::ceil(chrome() + QFontMetricsF(trackTitleFont()).horizontalAdvance(title_))), 24};
}

// Leaves 40 for the title, so the smallest button is 89 wide, or 104 with the scissors.
QSize TrackButton::minimumSizeHint() const {
    return {int(std::ceil(chrome() + 40)), 24};
}

void TrackButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 7, 7);
    p.fillPath(plate, plate_);
    // While the button is pressed, a faint white layer (20 of 255) lightens whatever plate colour
    // is set, so no separate pressed colour is needed.
    if (isDown()) p.fillPath(plate, QColor(255, 255, 255, 20));
    const double h = height();
    double x = 9;
    Icons::paint(p, QStringLiteral("music.note.list"), QRectF(x, (h - 11) / 2, 11, 11), content_);
    x += 11 + 6;
    // What the symbols leave over: a width of 130 without scissors gives 81. Below the chrome's
    // width it stops at 0 instead of going negative.
    const double titleRoom = std::max(0.0, width() - chrome());
    p.setFont(trackTitleFont());
    p.setPen(content_);
    const QString shown = QFontMetricsF(p.font()).elidedText(title_, Qt::ElideMiddle, titleRoom);
    // The box is 1 wider than the room the text was cut to, which keeps fractional widths from
    // clipping the last letter.
    p.drawText(QRectF(x, 0, titleRoom + 1, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    // Moves on by the room and not by the width of the drawn text, so the symbols after the title
    // stay at the right end when the title is cut shorter.
    x += titleRoom + 6;
    if (scissors_) {
        Icons::paint(p, QStringLiteral("scissors"), QRectF(x, (h - 9) / 2, 9, 9), Theme::accent());
        x += 9 + 6;
    }
    QColor chevron = content_;
    // Scales the alpha the colour already has, so a content colour that is itself see-through gets
    // a chevron fainter still.
    chevron.setAlphaF(chevron.alphaF() * 0.7);
    Icons::paint(p, QStringLiteral("chevron.down"), QRectF(x, (h - 8) / 2, 8, 8), chevron);
}

// ---- SeparationBadge

SeparationBadge::SeparationBadge(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(TrackFaces::badgeHelp());
    setAccessibleName(TrackFaces::badgeText());
}

// The two layouts have different widths, so the parent layout has to ask for the size again as
// well as repaint.
void SeparationBadge::setRoomy(bool roomy) {
    if (roomy == roomy_) return;
    roomy_ = roomy;
    updateGeometry();
    update();
}

// The spinner alone needs 14 and is widened to 28. With the text, 18 is added for the margins; as
// paintEvent centres its content, that is 9 at each side. A text 70 wide gives 14 + 6 + 70 + 18 =
// 108.
QSize SeparationBadge::sizeHint() const {
    double w = 14;
    if (roomy_)
        w += 6 + QFontMetricsF(Theme::font(11, QFont::Bold)).horizontalAdvance(TrackFaces::badgeText()) + 18;
    return {int(std::ceil(std::max(28.0, w))), 24};
}

void SeparationBadge::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A widget can get a show event more than once, for instance when its window is restored, so a
    // running timer is kept and not replaced by a second one. Eight steps of 80 ms make a turn of
    // 640 ms.
    if (!timer_) timer_ = startTimer(80);
}

void SeparationBadge::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Setting timer_ to 0 matters as much as stopping it: spinning() reads it, and showEvent
    // starts a new timer only when it is 0.
    if (timer_) killTimer(std::exchange(timer_, 0));
}

void SeparationBadge::timerEvent(QTimerEvent*) {
    // Stays within 0 to 7, the number of the spoke that is brightest now.
    phase_ = (phase_ + 1) % 8;
    update();
}

void SeparationBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 7, 7);
    p.fillPath(plate, Theme::grey(1.0, 0.08));
    const double text =
        roomy_ ? QFontMetricsF(Theme::font(11, QFont::Bold)).horizontalAdvance(TrackFaces::badgeText()) : 0;
    // Must match the offsets used below: spinner 14, gap 6, then the text. Half of what is left of
    // the width goes on each side.
    const double content = 14 + (roomy_ ? 6 + text : 0);
    double x = (width() - content) / 2;
    // Eight spokes at 70 %, the leading one brightest.
    const QPointF c(x + 7, height() / 2.0);
    for (int i = 0; i < 8; ++i) {
        // Spoke 0 points straight up and the others follow clockwise at 45 degrees. With sine for
        // x and minus cosine for y, spoke 2 at 90 degrees gives (1, 0), to the right, since y
        // grows downwards.
        const double a = (i * 45.0) * M_PI / 180.0;
        // How many steps ago this spoke was the leading one. Adding 8 keeps the sum positive
        // before the remainder: phase 1 and spoke 3 give (1 - 3 + 8) % 8 = 6.
        const int age = (phase_ - i + 8) % 8;
        QColor colour = Theme::secondary();
        // Falls from 1.0 for the leading spoke to 0.23 at age 7. It replaces the alpha of the
        // secondary colour and does not multiply it.
        colour.setAlphaF(1.0 - age * 0.11);
        p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
        const QPointF dir(std::sin(a), -std::cos(a));
        p.drawLine(c + dir * 2.6, c + dir * 4.9);
    }
    if (roomy_) {
        p.setFont(Theme::font(11, QFont::Bold));
        p.setPen(Theme::secondary());
        // Starts 20 in, past the 14 of the spinner and the gap of 6.
        p.drawText(QRectF(x + 20, 0, text + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   TrackFaces::badgeText());
    }
}

// ---- SectionMark

SectionMark::SectionMark(QWidget* parent) : QWidget(parent) {
    // The mark is raised above its siblings, so clicks on it have to pass through to whatever lies
    // beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("SectionMark"));
}

// The rectangle is in this widget's own coordinates. An empty value takes the mark away, and an
// unchanged one costs no repaint.
void SectionMark::setMark(std::optional<QRectF> mark) {
    if (mark == mark_) return;
    mark_ = mark;
    update();
}

void SectionMark::paintEvent(QPaintEvent*) {
    if (!mark_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::accent());
    p.drawRoundedRect(*mark_, 1, 1);
}

// ---- TrackPanel

TrackPanel::TrackPanel(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("TrackPanel"));
    // Qt sends drag and drop events only to widgets that accept drops, so dragEnterEvent and
    // dropEvent depend on this.
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(12);

    play_ = new RoundButton(48, this);
    // The state is read from the transport at the moment of the click, so the request is the
    // opposite of what is playing then, even if playback was started or stopped elsewhere.
    connect(play_, &QAbstractButton::clicked, this,
            [this] { model_.playTrack(!model_.transport.trackPlaying()); });
    new MIDILearnable(model_, MIDITarget::action(MIDIAction::trackPlay), play_);
    row->addWidget(play_);

    auto* column = new QVBoxLayout;
    column->setSpacing(5);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the column all the spare width, between the play button on the left and
    // the level knob on the right.
    row->addLayout(column, 1);

    // Row 1: the track button, the time, the source pills.
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    track_ = new TrackButton(this);
    track_->setAccessibleName(TrackFaces::accessibleTitle());
    connect(track_, &QAbstractButton::clicked, this, [this] {
        // Written only when it changes anything. The same flag is handed to library_ below, which
        // is how the click and the popover are tied together.
        if (!model_.showTrackLibrary()) model_.showTrackLibrary = true;
    });
    connect(track_, &QWidget::customContextMenuRequested, this, &TrackPanel::showMenu);
    first->addWidget(track_);
    time_ = new QLabel(this);
    time_->setFont(Theme::font(11, Theme::kSemibold));
    time_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    QPalette pal = time_->palette();
    pal.setColor(QPalette::WindowText, Theme::secondary());
    time_->setPalette(pal);
    first->addWidget(time_);
    first->addSpacing(6);
    first->addStretch(1);
    macAudio_ = new Pill(this);
    connect(macAudio_, &QAbstractButton::clicked, this,
            [this] { model_.macAudioEnabled = !model_.macAudioEnabled(); });
    capture_ = new Pill(this);
    connect(capture_, &QAbstractButton::clicked, this, [this] { model_.toggleCapture(); });
    tools_ = new Pill(this);
    connect(tools_, &QAbstractButton::clicked, this, [this] {
        if (!model_.showTrackTools()) model_.showTrackTools = true;
    });
    for (Pill* pill : {macAudio_, capture_, tools_})
        first->addWidget(pill);
    column->addLayout(first);

    // Row 2: the slider, the section's mark just under it.
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setAttribute(Qt::WA_MacSmallSize);
    slider_->setFixedHeight(16);
    slider_->setAccessibleName(LK(QStringLiteral("Position")));
    // valueChanged also comes when code sets the value. The flag keeps refreshTime's own updates
    // from turning into seeks, which would pull the playback back to the shown position. A value
    // of 12500 is 12.5 seconds.
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (!settingSlider_) moveSlider(value / kTicks);
    });
    column->addWidget(slider_);
    // Belongs to no layout, so nothing but placeMark ever gives it a place and a size.
    mark_ = new SectionMark(this);
    // The layout can move or resize the slider at moments when the panel itself isn't resized, so
    // the slider is watched directly.
    slider_->installEventFilter(this);

    // Row 3: speed, key, vocals, section, loop.
    auto* third = new QHBoxLayout;
    third->setSpacing(8);
    speed_ = new StepControl({[this] { model_.stepTrackSpeed(1); }, [this] { model_.stepTrackSpeed(-1); },
                              [this] { model_.resetTrackSpeed(); }},
                             this);
    // Each step counts from the pitch the transport reports when it is pressed, and the reset asks
    // for 0.
    key_ = new StepControl({[this] { model_.setTrackPitch(model_.transport.trackPitch() - 1, true); },
                            [this] { model_.setTrackPitch(model_.transport.trackPitch() + 1, true); },
                            [this] { model_.setTrackPitch(0, true); }},
                           this);
    lead_ = new Pill(this);
    connect(lead_, &QAbstractButton::clicked, this, [this] { model_.toggleLead(); });
    // Shares its place in the row with lead_: refreshLead shows one of the two and hides the
    // other.
    badge_ = new SeparationBadge(this);
    section_ = new Pill(this);
    connect(section_, &QAbstractButton::clicked, this, [this] { model_.markSection(); });
    new MIDILearnable(model_, MIDITarget::action(MIDIAction::trackSection), section_);
    loop_ = new Pill(this);
    connect(loop_, &QAbstractButton::clicked, this,
            [this] { model_.setTrackLooping(!model_.transport.trackLooping()); });
    // The element type is written out because the widgets are of different classes, and a bare
    // list could not settle on one type.
    for (QWidget* w : std::initializer_list<QWidget*>{speed_, key_, lead_, badge_, section_, loop_})
        third->addWidget(w);
    third->addStretch(1);
    column->addLayout(third);

    Knob::Style style;
    style.label = LK(QStringLiteral("Level"));
    style.size = 28;
    style.tint = Theme::accent();
    style.labelColor = Theme::secondary();
    style.labelSize = 11;
    level_ = new Knob(bindParam(model_, VN_PARAM_TRACK_LEVEL), style, this);
    row->addWidget(level_);

    library_ = new Popover(track_, model_.showTrackLibrary,
                           [this](QWidget* parent) { return new TrackLibraryView(model_, parent); });
    toolsPopover_ = new Popover(tools_, model_.showTrackTools,
                                [this](QWidget* parent) { return new TrackToolsView(model_, parent); });
    // The field is filled from newName_ when this function runs, so newName_ has to be set before
    // renaming turns true, as runMenuEntry does.
    renamePopover_ = new Popover(track_, renaming, [this](QWidget* parent) {
        auto* box = new QWidget(parent);
        box->setObjectName(QStringLiteral("RenamePopover"));
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(12, 12, 12, 12);
        line->setSpacing(8);
        auto* field = new QLineEdit(newName_, box);
        field->setPlaceholderText(LK(QStringLiteral("Track name")));
        field->setFixedWidth(240);
        // Keeps newName_ equal to the field while typing, so rename() needs no access to the
        // field.
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { newName_ = text; });
        connect(field, &QLineEdit::returnPressed, this, [this] { rename(); });
        auto* button = new QPushButton(LK(QStringLiteral("Rename")), box);
        button->setDefault(true);
        connect(button, &QPushButton::clicked, this, [this] { rename(); });
        line->addWidget(field);
        line->addWidget(button);
        field->setFocus();
        return box;
    });

    const TransportModel& t = model_.transport;
    // Ties one observed field to one refresh method. The callback captures this, so the
    // subscription is kept in a member of the panel. A field that several parts depend on is
    // watched once for each: trackLoaded leads to five refreshes.
    auto watch = [&](const auto& field, void (TrackPanel::*refresh)()) {
        subscriptions_.push_back(field.subscribe([this, refresh] { (this->*refresh)(); }));
    };
    for (auto* f : {&t.trackLoaded, &t.capturing})
        watch(*f, &TrackPanel::refreshTrack);
    watch(t.trackPlaying, &TrackPanel::refreshTrack);
    watch(t.captureSeconds, &TrackPanel::refreshTrack);
    watch(model_.capturePlaying, &TrackPanel::refreshTrack);
    watch(model_.trackLoading, &TrackPanel::refreshTrack);
    watch(model_.trackName, &TrackPanel::refreshTrack);
    watch(model_.trackPath, &TrackPanel::refreshTrack);
    watch(model_.trackError, &TrackPanel::refreshTrack);
    watch(model_.macAudioError, &TrackPanel::refreshTrack);
    watch(model_.clips, &TrackPanel::refreshTrack);
    watch(t.trackLooping, &TrackPanel::refreshTrack);
    // The position changes all the time during playback and goes to refreshTime alone, so the
    // pills are not worked out again at every step.
    watch(t.trackPosition, &TrackPanel::refreshTime);
    watch(t.trackLength, &TrackPanel::refreshTime);
    watch(t.trackLoaded, &TrackPanel::refreshTime);
    watch(t.capturing, &TrackPanel::refreshTime);
    watch(model_.macAudioEnabled, &TrackPanel::refreshSources);
    watch(t.macAudioSignal, &TrackPanel::refreshSources);
    watch(model_.state, &TrackPanel::refreshSources);
    watch(model_.status, &TrackPanel::refreshSources);
    watch(t.capturing, &TrackPanel::refreshSources);
    watch(t.trackPitch, &TrackPanel::refreshSources);
    watch(model_.separation, &TrackPanel::refreshSources);
    watch(model_.stemLevels, &TrackPanel::refreshSources);
    watch(t.trackSpeed, &TrackPanel::refreshSteps);
    watch(t.trackPitch, &TrackPanel::refreshSteps);
    watch(t.trackLoaded, &TrackPanel::refreshSteps);
    watch(model_.separation, &TrackPanel::refreshLead);
    watch(model_.stemLevels, &TrackPanel::refreshLead);
    watch(model_.stemModel, &TrackPanel::refreshLead);
    watch(t.trackLoaded, &TrackPanel::refreshLead);
    watch(t.sectionMark, &TrackPanel::refreshSection);
    watch(t.sectionStart, &TrackPanel::refreshSection);
    watch(t.sectionEnd, &TrackPanel::refreshSection);
    watch(t.trackLength, &TrackPanel::refreshSection);
    watch(t.trackLoaded, &TrackPanel::refreshSection);
    // Fills in the faces from the model as it stands, so the panel is right before any field has
    // changed.
    refreshTrack();
    refreshTime();
    refreshSources();
    refreshSteps();
    refreshLead();
    refreshSection();
}

// Left to Qt, child widgets would go in QWidget's destructor, after this class's members.
// renamePopover_ was made with the member renaming, so it has to go while that still exists.
TrackPanel::~TrackPanel() {
    // The popovers go first: their panels must not report closing to a panel half taken down.
    delete renamePopover_;
    delete toolsPopover_;
    delete library_;
}

// Refreshes just the parts whose faces depend on roomy_. The badge keeps a flag of its own, and
// the track, time and step controls look the same in both layouts.
void TrackPanel::setRoomy(bool roomy) {
    if (roomy == roomy_) return;
    roomy_ = roomy;
    badge_->setRoomy(roomy);
    refreshSources();
    refreshLead();
    refreshSection();
}

void TrackPanel::refreshTrack() {
    // One set of facts serves all the calls below, so title, scissors, colours and loop pill
    // describe the same moment.
    const TrackFaces::Facts f = TrackFaces::facts(model_);
    play_->setFace(TrackFaces::playButton(f));
    const TrackFaces::Look look = TrackFaces::look(f);
    track_->setFace(TrackFaces::title(f), TrackFaces::showsScissors(f), barColour(TrackFaces::content(look)),
                    barColour(TrackFaces::plate(look)));
    track_->setToolTip(TrackFaces::titleHelp(f));
    loop_->setFace(TrackFaces::loopPill(f.looping));
}

void TrackPanel::refreshTime() {
    const TrackFaces::Facts f = TrackFaces::facts(model_);
    time_->setVisible(TrackFaces::showsTime(f));
    time_->setText(TrackFaces::timeText(f));
    // setRange can itself change the value when the new range is shorter, and that would emit
    // valueChanged too. So signals are blocked before the range is touched and not just around
    // setValue.
    const QSignalBlocker quiet(slider_);
    settingSlider_ = true;
    slider_->setEnabled(f.loaded);
    // Set before the value, which would otherwise be held to the range of the previous track. An
    // end of 183.25 seconds becomes 183250 ticks.
    slider_->setRange(0, int(std::lround(TrackFaces::sliderEnd(f.length) * kTicks)));
    // A position past the end is shown at the end: 200 seconds on a slider ending at 180 gives
    // 180000. std::clamp needs its limits in order, so sliderEnd must not return less than 0.
    slider_->setValue(
        int(std::lround(std::clamp(f.position, 0.0, TrackFaces::sliderEnd(f.length)) * kTicks)));
    settingSlider_ = false;
}

void TrackPanel::refreshSources() {
    const TrackFaces::SourceFacts f = TrackFaces::sourceFacts(model_);
    macAudio_->setFace(TrackFaces::macAudioPill(f, roomy_));
    // No value means the pill has no place at present. It is then hidden and keeps its last face
    // until there is a new one.
    const std::optional<BarFace> capture = TrackFaces::capturePill(f, roomy_);
    if (capture) capture_->setFace(*capture);
    capture_->setVisible(capture.has_value());
    tools_->setFace(TrackFaces::toolsPill(f, roomy_));
}

void TrackPanel::refreshSteps() {
    const TransportModel& t = model_.transport;
    speed_->setFace(TrackFaces::speedControl(t.trackSpeed(), t.trackLoaded()));
    key_->setFace(TrackFaces::keyControl(t.trackPitch(), t.trackLoaded()));
}

void TrackPanel::refreshLead() {
    const TrackFaces::LeadFacts f = TrackFaces::leadFacts(model_);
    lead_->setFace(TrackFaces::leadPill(f, roomy_));
    // The two conditions are opposites, so pill and badge never show together. Hiding the badge
    // also stops its timer, through its hideEvent.
    lead_->setVisible(!f.working);
    badge_->setVisible(f.working);
}

void TrackPanel::refreshSection() {
    section_->setFace(TrackFaces::sectionPill(TrackFaces::sectionFacts(model_), roomy_));
    // The mark is drawn from the same section facts as the pill, so it has to follow each change
    // to them.
    placeMark();
}

void TrackPanel::placeMark() {
    // A strip 2 high along the slider, moved 2 down from its bottom edge.
    const QRect s = slider_->geometry();
    // QRect's bottom() is the last row inside the rectangle, hence the 1. A slider at top 30 and
    // 16 high has bottom() 45, so the strip starts at 46 and covers rows 46 and 47.
    mark_->setGeometry(s.left(), s.bottom() + 1 + 2 - 2, s.width(), 2);
    // The strip has the slider's left edge and width, so a rectangle worked out for that width can
    // be used in the strip's own coordinates.
    mark_->setMark(TrackFaces::sectionMarkRect(TrackFaces::sectionFacts(model_), s.width()));
    // Widgets created after the mark would otherwise lie above it.
    mark_->raise();
}

void TrackPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeMark();
}

// Only looks on: the event is passed to the base class and not swallowed, so the slider still
// handles its own move or resize.
bool TrackPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == slider_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) placeMark();
    return QWidget::eventFilter(watched, event);
}

void TrackPanel::moveSlider(double seconds) {
    model_.seekTrack(TrackFaces::seekTarget(seconds));
}

QStringList TrackPanel::menuTitles() const {
    QStringList titles;
    for (TrackFaces::MenuEntry e : TrackFaces::menuEntries(TrackFaces::facts(model_)))
        titles << TrackFaces::menuTitle(e);
    return titles;
}

// The index counts in the list that menuTitles shows, but the list is made again here. If the
// model changed while the menu was open it may be shorter, and an index beyond it is dropped: 1
// does nothing when one entry is left.
void TrackPanel::runMenuEntry(int index) {
    const TrackFaces::Facts f = TrackFaces::facts(model_);
    const std::vector<TrackFaces::MenuEntry> entries = TrackFaces::menuEntries(f);
    if (index < 0 || index >= int(entries.size())) return;
    if (entries[size_t(index)] == TrackFaces::MenuEntry::trim) {
        model_.openTrackTrim();
    } else {
        // The name comes first, since setting renaming is what opens the popover and its field
        // starts from newName_.
        newName_ = f.displayName;
        renaming = true;
    }
}

void TrackPanel::showMenu(const QPoint& at) {
    const QStringList titles = menuTitles();
    if (titles.isEmpty()) return;
    QMenu menu(this);
    for (int i = 0; i < titles.size(); ++i)
        connect(menu.addAction(titles[i]), &QAction::triggered, this, [this, i] { runMenuEntry(i); });
    // exec returns only once the menu has closed, which is why the menu can live on the stack. The
    // point comes in the track button's coordinates and has to be turned into screen ones.
    menu.exec(track_->mapToGlobal(at));
}

// Null while the popover has no content, so callers have to check.
QLineEdit* TrackPanel::renameField() const {
    QWidget* content = renamePopover_->content();
    return content ? content->findChild<QLineEdit*>() : nullptr;
}

void TrackPanel::rename() {
    // Without a track path nothing is renamed, yet the popover closes all the same. The name is
    // passed on just as typed, an empty one included.
    if (const OptionalText path = model_.trackPath()) model_.renameClip(*path, newName_);
    renaming = false;
}

void TrackPanel::dragEnterEvent(QDragEnterEvent* event) {
    // Any URL is let in at this stage. Whether there is a usable file among them is decided in
    // dropEvent.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TrackPanel::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    // Picks at most one track out of the dropped files. Web addresses were left out above, so a
    // drop of nothing but those ends up here with an empty list.
    const std::optional<QString> track = TrackFaces::droppedTrack(paths);
    if (!track) {
        event->ignore();
        return;
    }
    model_.loadTrack(*track, 1.0f, 0, {}, false);
    event->acceptProposedAction();
}

} // namespace fv
