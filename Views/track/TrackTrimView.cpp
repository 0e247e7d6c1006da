/*
 * Builds the trim editor's widgets once, then redraws them from a TrimEditor when that editor or
 * the model's state announces a change. Clicks, typing and waveform gestures go to the editor, and
 * what shows is read back from it. Opening makes a fresh editor, attaches it and starts the timer
 * that ticks it; closing stops the timer first. The sheet around the view follows one flag in the
 * model: the editor's dismissal clears the flag, and the flag's change hides the dialog. The
 * widgets must be built before an editor is attached, because attaching redraws at once.
 */
#include "track/TrackTrimView.h"

#include "core/AppModel.h"
#include "kit/IconButton.h"
#include "kit/Icons.h"
#include "kit/RoundedFill.h"
#include "kit/Theme.h"
#include "track/TrimWaveform.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace fv {
namespace {

// About 30 ticks a second (1000 / 33).
constexpr int kTickMs = 33;

// The free functions here have no tr() of their own, so the translation context is named outright;
// texts passed through say() are looked up under it.
QString say(const char* source) {
    return QCoreApplication::translate("TrackTrimView", source);
}

// Sets three roles because widgets draw their text from different ones: labels from WindowText,
// buttons from ButtonText, entry fields from Text. Starting from the widget's own palette keeps
// its other colours.
void setColour(QWidget* widget, const QColor& colour) {
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::ButtonText, colour);
    pal.setColor(QPalette::Text, colour);
    widget->setPalette(pal);
}

// Names from files are shown as they are, never as markup.
QLabel* label(double points, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(Theme::font(points, weight));
    setColour(l, colour);
    return l;
}

QPushButton* button(const QString& title, const QString& help, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(title, parent);
    b->setObjectName(name);
    b->setToolTip(help);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // whichever has the focus. With this off, Enter is left to the one default button, Save.
    b->setAutoDefault(false);
    b->setFont(Theme::font(12));
    return b;
}

// Draws an icon sharp on scaled screens: the pixmap is sized in device pixels, while the painting
// is done in points. At 13 points and a ratio of 2 it is 26 pixels square, yet the painter still
// fills a 13 by 13 rectangle, since the ratio is set before painting begins.
QPixmap symbol(const QString& name, const QColor& colour, double points, qreal ratio) {
    QPixmap pm(QSize(qRound(points * ratio), qRound(points * ratio)));
    pm.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it is cleared before an icon that does not cover
    // all of it is painted.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    Icons::paint(p, name, QRectF(0, 0, points, points), colour);
    return pm;
}

// The secondary tint leaves the switch and takes the final return, which also gives a value
// outside the listed ones a colour.
QColor tint(trim::NoteTint t) {
    switch (t) {
    case trim::NoteTint::accent:
        return Theme::accent();
    case trim::NoteTint::ok:
        return Theme::ok();
    case trim::NoteTint::secondary:
        break;
    }
    return Theme::secondary();
}

} // namespace

// The order matters: build() makes the widgets that refresh() writes to, and attach() ends with a
// refresh, so it comes last. A state change that arrives before the editor exists is dropped by
// the check at the top of refresh().
TrackTrimView::TrackTrimView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("TrackTrimView"));
    // The 20 point margins set in build() leave 740 points of width for the content, the figure
    // refresh() uses to shorten the title. Change them together.
    setFixedSize(780, 532);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::panel());
    setPalette(pal);
    // A child widget does not paint its Window colour unless this is on, so the panel colour set
    // above would not show.
    setAutoFillBackground(true);
    // Made stopped; open() starts it and close() stops it.
    ticker_ = new QTimer(this);
    ticker_->setInterval(kTickMs);
    connect(ticker_, &QTimer::timeout, this, [this] {
        if (editor_) editor_->tick();
    });
    build();
    watches_.push_back(model_.state.subscribe([this] { refresh(); }));
    editor_ = std::make_unique<TrimEditor>(model_);
    attach();
}

// Runs while the child widgets and the timer still exist: they are deleted later, by the base
// class.
TrackTrimView::~TrackTrimView() {
    close();
}

// Has to follow each replacement of editor_, since the callbacks and the subscription belong to
// one editor object. The closing refresh replaces what the previous editor showed.
void TrackTrimView::attach() {
    // Looks up the view's own onDismiss when called rather than copying it now, so the owner can
    // set it after construction, as the sheet does.
    editor_->onDismiss = [this] {
        if (onDismiss) onDismiss();
    };
    subscription_ = editor_->subscribe([this] { refresh(); });
    refresh();
}

// Starts from a new editor each time, so nothing of an earlier session's handles, name or zoom is
// carried over. The old one is closed before it is replaced, and the new one is attached before it
// opens, so that changes it announces while opening reach refresh().
void TrackTrimView::open() {
    if (editor_) editor_->close();
    editor_ = std::make_unique<TrimEditor>(model_);
    attach();
    editor_->open();
    ticker_->start();
}

// Hides QWidget::close(), and leaves the widget's visibility alone. It keeps editor_, so the view
// can still refresh afterwards. It can run more than once for the same editor: the sheet calls it
// on hiding, then open() or the destructor closes that editor again.
void TrackTrimView::close() {
    ticker_->stop();
    if (editor_) editor_->close();
}

// Shows a given track and handles instead of having the editor open the model's track. The timer
// is not started here, so the picture does not advance by ticks.
void TrackTrimView::present(const QString& path, TrackShape shape, const TrimRegion& handles,
                            const QString& name, const trim::View& view) {
    editor_ = std::make_unique<TrimEditor>(model_);
    attach();
    editor_->present(path, std::move(shape), handles, name, view);
}

// Runs once, from the constructor, before there is an editor. The handlers connected here
// therefore read editor_ when they fire instead of capturing the editor, which also makes them act
// on the newest one after open() replaces it.
void TrackTrimView::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    title_ = label(18, QFont::Bold, Theme::text(), this);
    title_->setObjectName(QStringLiteral("TrimTitle"));
    column->addWidget(title_);

    // refresh() picks pages by number, so the order they are added in is fixed: 0 is reading, 1 a
    // problem, 2 the editor.
    content_ = new QStackedWidget(this);
    column->addWidget(content_);

    // Reading.
    // Reading and a problem show in a frame at least 150 pt tall at the top of the content.
    auto topFramed = [this](QWidget*& frame) {
        // Each call adds one page to the stack and hands its frame back through the reference for
        // the caller to fill. The column here is the page's own, not the view's.
        auto* page = new QWidget(content_);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        frame = new QWidget(page);
        frame->setMinimumHeight(150);
        column->addWidget(frame);
        column->addStretch(1);
        content_->addWidget(page);
    };
    QWidget* reading = nullptr;
    topFramed(reading);
    auto* readingRow = new QHBoxLayout(reading);
    readingRow->setSpacing(8);
    readingRow->addStretch(1);
    auto* spinner = new QProgressBar(reading);
    // Equal ends of the range turn the bar into a busy indicator, as there is no progress figure
    // to show while reading.
    spinner->setRange(0, 0);
    spinner->setFixedSize(60, 8);
    spinner->setTextVisible(false);
    readingRow->addWidget(spinner);
    QLabel* readingText = label(12, Theme::kSemibold, Theme::secondary(), reading);
    readingText->setText(say("Reading the track…"));
    readingRow->addWidget(readingText);
    readingRow->addStretch(1);

    // A problem.
    QWidget* trouble = nullptr;
    topFramed(trouble);
    auto* troubleRow = new QHBoxLayout(trouble);
    troubleRow->setSpacing(6);
    troubleRow->addStretch(1);
    auto* warnSymbol = new QLabel(trouble);
    warnSymbol->setPixmap(
        symbol(QStringLiteral("exclamationmark.triangle.fill"), Theme::warn(), 13, devicePixelRatioF()));
    troubleRow->addWidget(warnSymbol);
    problem_ = label(12, Theme::kSemibold, Theme::warn(), trouble);
    problem_->setObjectName(QStringLiteral("TrimProblem"));
    troubleRow->addWidget(problem_);
    troubleRow->addStretch(1);

    // The editor.
    auto* editing = new QWidget(content_);
    auto* area = new QVBoxLayout(editing);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(10);

    auto* handles = new QHBoxLayout;
    auto handleButton = [&](const char* name, const char* help, TrimEnd end) {
        auto* b = new QToolButton(editing);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(say(help));
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setLayoutDirection(Qt::RightToLeft); // the magnifier after the title
        b->setIcon(Icons::icon(QStringLiteral("plus.magnifyingglass"), Theme::secondary()));
        b->setIconSize(QSize(10, 10));
        b->setFont(Theme::font(11, Theme::kSemibold));
        setColour(b, Theme::secondary());
        // Copies `end`: the surrounding lambda holds its locals by reference, and those are gone
        // by the time of a click.
        connect(b, &QToolButton::clicked, this, [this, end] { editor_->handleButton(end); });
        return b;
    };
    startButton_ = handleButton("TrimStart", "Zoom in on where it starts", TrimEnd::start);
    endButton_ = handleButton("TrimEnd", "Zoom in on where it ends", TrimEnd::end);
    keeps_ = label(13, QFont::Bold, Theme::text(), editing);
    keeps_->setObjectName(QStringLiteral("TrimKeeps"));
    handles->addWidget(startButton_);
    handles->addStretch(1);
    handles->addWidget(keeps_);
    handles->addStretch(1);
    handles->addWidget(endButton_);
    area->addLayout(handles);

    waveform_ = new TrimWaveform(editing);
    waveform_->setFixedHeight(132);
    // Gestures leave the waveform through these callbacks, and the changes the editor then
    // announces come back as a new picture from refresh().
    waveform_->onGrab = [this](TrimEnd end) { editor_->grab(end); };
    waveform_->onHandles = [this](double s, double e) { editor_->setHandles(s, e); };
    waveform_->onSeek = [this](double t) { editor_->seek(t); };
    waveform_->onPan = [this](double seconds) { editor_->pan(seconds); };
    waveform_->onZoom = [this](double factor, double keep) { editor_->zoomBy(factor, keep); };
    area->addWidget(waveform_);

    auto* zoomRow = new QHBoxLayout;
    zoomRow->setSpacing(8);
    overview_ = new TrimOverview(editing);
    overview_->onMove = [this](double t) { editor_->moveTo(t); };
    // The overview and the hint take turns in this place: refresh() shows one and hides the other
    // by the zoom. Both have stretch 1, so the zoom buttons stay where they are when they swap.
    zoomRow->addWidget(overview_, 1);
    hint_ = label(11, Theme::kSemibold, Theme::secondary(), editing);
    hint_->setText(say("Pinch, or hold Alt and scroll, to zoom in. Scroll to move along."));
    hint_->setMinimumHeight(22);
    zoomRow->addWidget(hint_, 1);
    auto* cluster = new RoundedFill(Theme::withOpacity(QColor(Qt::white), 0.07), 6, editing);
    auto* clusterRow = new QHBoxLayout(cluster);
    clusterRow->setContentsMargins(0, 0, 0, 0);
    clusterRow->setSpacing(2);
    zoomOut_ = new IconButton({QStringLiteral("minus.magnifyingglass"), 11, {26, 22}, false}, say("Zoom out"),
                              cluster);
    zoomOut_->setObjectName(QStringLiteral("TrimZoomOut"));
    zoomIn_ = new IconButton({QStringLiteral("plus.magnifyingglass"), 11, {26, 22}, false}, say("Zoom in"),
                             cluster);
    zoomIn_->setObjectName(QStringLiteral("TrimZoomIn"));
    zoomText_ = label(11, QFont::Bold, Theme::secondary(), cluster);
    zoomText_->setObjectName(QStringLiteral("TrimZoomText"));
    zoomText_->setFixedWidth(40);
    zoomText_->setAlignment(Qt::AlignCenter);
    clusterRow->addWidget(zoomOut_);
    clusterRow->addWidget(zoomText_);
    clusterRow->addWidget(zoomIn_);
    connect(zoomOut_, &QToolButton::clicked, this, [this] { editor_->zoomStep(0.5); });
    connect(zoomIn_, &QToolButton::clicked, this, [this] { editor_->zoomStep(2); });
    zoomRow->addWidget(cluster);
    fit_ = button(say("Fit"), say("Zoom out to the whole file"), QStringLiteral("TrimFit"), editing);
    fit_->setFont(Theme::font(11));
    connect(fit_, &QPushButton::clicked, this, [this] { editor_->fit(); });
    zoomRow->addWidget(fit_);
    area->addLayout(zoomRow);

    auto* playRow = new QHBoxLayout;
    playRow->setSpacing(8);
    // Made without a title: refresh() sets its text and icon, which change between playing and
    // stopping.
    play_ = button(QString(), say("Play what is kept, from its start to its end"), QStringLiteral("TrimPlay"),
                   editing);
    playStart_ = button(say("Play the Start"),
                        say("The first four seconds of what is kept, to check where it comes in"),
                        QStringLiteral("TrimPlayStart"), editing);
    playEnd_ =
        button(say("Play the End"), say("The last four seconds of what is kept, to check where it stops"),
               QStringLiteral("TrimPlayEnd"), editing);
    audioOff_ = label(11, Theme::kSemibold, Theme::warn(), editing);
    audioOff_->setText(say("Turn audio on to hear it"));
    trimSilence_ = button(say("Trim Silence"), say("Put the handles at the first sound and the last"),
                          QStringLiteral("TrimSilence"), editing);
    showAll_ = button(say("Show All of It"), say("Take the trim away: the whole file again"),
                      QStringLiteral("TrimShowAll"), editing);
    connect(play_, &QPushButton::clicked, this, [this] { editor_->playResult(); });
    connect(playStart_, &QPushButton::clicked, this, [this] { editor_->preview(trim::Preview::start); });
    connect(playEnd_, &QPushButton::clicked, this, [this] { editor_->preview(trim::Preview::end); });
    connect(trimSilence_, &QPushButton::clicked, this, [this] { editor_->trimSilence(); });
    connect(showAll_, &QPushButton::clicked, this, [this] { editor_->showAll(); });
    // Wide enough for either label, so the row does not jump when a preview starts or ends.
    {
        // Measured in the button's own font and in the current language. If the two labels came to
        // 90 and 30, the minimum would be 90 + 48 = 138, the 48 leaving room for the icon and the
        // padding.
        const QFontMetrics m(play_->font());
        const int label =
            std::max(m.horizontalAdvance(say("Play the Result")), m.horizontalAdvance(say("Stop")));
        play_->setMinimumWidth(label + 48);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{play_, playStart_, playEnd_, audioOff_})
        playRow->addWidget(w);
    playRow->addStretch(1);
    playRow->addWidget(trimSilence_);
    playRow->addWidget(showAll_);
    area->addLayout(playRow);

    outcome_ = new RoundedFill(Theme::withOpacity(QColor(Qt::black), 0.25), 10, editing);
    auto* box = new QVBoxLayout(outcome_);
    box->setContentsMargins(12, 12, 12, 12);
    box->setSpacing(10);
    auto* noteRow = new QHBoxLayout;
    noteRow->setSpacing(8);
    noteSymbol_ = new QLabel(outcome_);
    noteSymbol_->setAlignment(Qt::AlignTop);
    note_ = label(12, Theme::kSemibold, Theme::text(), outcome_);
    note_->setObjectName(QStringLiteral("TrimNote"));
    note_->setWordWrap(true);
    noteRow->addWidget(noteSymbol_, 0, Qt::AlignTop);
    noteRow->addWidget(note_, 1);
    box->addLayout(noteRow);

    // A widget rather than a bare layout, as are the name row and the outcome box: refresh() can
    // then hide a label together with its controls in one call.
    saveAsRow_ = new QWidget(outcome_);
    auto* saveAs = new QHBoxLayout(saveAsRow_);
    saveAs->setContentsMargins(0, 0, 0, 0);
    saveAs->setSpacing(10);
    QLabel* saveAsLabel = label(12, Theme::kSemibold, Theme::text(), saveAsRow_);
    saveAsLabel->setText(say("Save as"));
    saveAs->addWidget(saveAsLabel);
    thisTrack_ = button(say("This Track"), QString(), QStringLiteral("TrimThisTrack"), saveAsRow_);
    newTrack_ = button(say("A New Track"), QString(), QStringLiteral("TrimNewTrack"), saveAsRow_);
    // A button group is exclusive by default, so the two buttons act as one switch with a single
    // side down.
    auto* segments = new QButtonGroup(saveAsRow_);
    for (QPushButton* b : {thisTrack_, newTrack_}) {
        b->setCheckable(true);
        segments->addButton(b);
    }
    saveAs->addSpacing(0);
    auto* segmentRow = new QHBoxLayout;
    segmentRow->setSpacing(0);
    segmentRow->addWidget(thisTrack_);
    segmentRow->addWidget(newTrack_);
    saveAs->addLayout(segmentRow);
    saveAs->addStretch(1);
    // These connect to clicked, which setChecked() does not send. With toggled, refresh() setting
    // the buttons would call back into the editor. The keep-song box below relies on the same
    // thing.
    connect(thisTrack_, &QPushButton::clicked, this, [this] { editor_->pick(false); });
    connect(newTrack_, &QPushButton::clicked, this, [this] { editor_->pick(true); });
    box->addWidget(saveAsRow_);

    nameRow_ = new QWidget(outcome_);
    auto* nameRow = new QHBoxLayout(nameRow_);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(10);
    QLabel* nameLabel = label(12, Theme::kSemibold, Theme::text(), nameRow_);
    nameLabel->setText(say("Name"));
    name_ = new QLineEdit(nameRow_);
    name_->setObjectName(QStringLiteral("TrimName"));
    name_->setPlaceholderText(say("Track name"));
    name_->setMaximumWidth(360);
    // textEdited is sent for the user's typing but not for setText(), so a name filled in by
    // refresh() is not reported back as typed.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { editor_->typeName(t); });
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(name_, 1);
    nameRow->addStretch(1);
    box->addWidget(nameRow_);

    keepSong_ = new QCheckBox(outcome_);
    keepSong_->setObjectName(QStringLiteral("TrimKeepSong"));
    keepSong_->setFont(Theme::font(12, Theme::kSemibold));
    keepSong_->setToolTip(
        say("Untick this when what is kept is no longer that song: its name and artist are then "
            "left off the track."));
    connect(keepSong_, &QCheckBox::clicked, this, [this](bool on) { editor_->setKeepSong(on); });
    box->addWidget(keepSong_);

    songLine_ = label(11, Theme::kSemibold, Theme::secondary(), outcome_);
    songLine_->setWordWrap(true);
    box->addWidget(songLine_);
    area->addWidget(outcome_);
    area->addStretch(1);
    content_->addWidget(editing);
    column->addStretch(1);

    // The footer.
    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    delete_ =
        button(say("Delete the Cut Audio…"),
               say("Cut the file itself down to what is kept, to save room. This can't be undone, so it asks "
                   "first."),
               QStringLiteral("TrimDelete"), this);
    // Asks before the save that cuts the file. exec() runs its own event loop, so timers and
    // refreshes go on behind the question, and editor_ is read afresh once it is answered.
    connect(delete_, &QPushButton::clicked, this, [this] {
        QMessageBox alert(QMessageBox::Warning, say("Delete the cut audio for good?"),
                          editor_->deleteMessage(), QMessageBox::NoButton, this);
        alert.setObjectName(QStringLiteral("TrimDeleteAlert"));
        // The message is put together by the editor, so it is shown literally even if it holds
        // something that looks like markup.
        alert.setTextFormat(Qt::PlainText);
        QPushButton* yes = alert.addButton(say("Delete"), QMessageBox::DestructiveRole);
        alert.addButton(say("Cancel"), QMessageBox::RejectRole);
        alert.exec();
        // Compares with the Delete button itself: Cancel and Escape both give another button, and
        // then nothing is saved or deleted.
        if (alert.clickedButton() == yes) editor_->save(true);
    });
    footer->addWidget(delete_);
    footer->addStretch(1);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("TrimSaving"));
    // A whole-number scale for the saved fraction: refresh() multiplies it by 1000, so 0.5 becomes
    // 500.
    progress_->setRange(0, 1000);
    progress_->setFixedWidth(160);
    progress_->setTextVisible(false);
    savingLabel_ = label(12, Theme::kSemibold, Theme::secondary(), this);
    savingLabel_->setText(say("Saving the trim…"));
    footer->addWidget(savingLabel_);
    footer->addWidget(progress_);
    // refresh() never hides or disables this one, so it stays available while a save is running.
    cancel_ = button(say("Cancel"), QString(), QStringLiteral("TrimCancel"), this);
    connect(cancel_, &QPushButton::clicked, this, [this] { editor_->cancel(); });
    footer->addWidget(cancel_);
    save_ = button(QString(), QString(), QStringLiteral("TrimSave"), this);
    // Enter presses this, from the name field too, because the other push buttons have
    // auto-default off.
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, [this] { editor_->save(false); });
    footer->addWidget(save_);
    column->addLayout(footer);
}

// Reads everything afresh from the editor and keeps nothing between calls, so it may run at any
// time and as often as changes are announced. The title and the footer come first because they
// show on every page; the rest needs the track's shape.
void TrackTrimView::refresh() {
    if (!editor_) return;
    const TrimEditor& e = *editor_;
    // Shortened in the middle, so that both the beginning and the end of a long title stay
    // readable.
    title_->setText(title_->fontMetrics().elidedText(e.title(), Qt::ElideMiddle, 740));
    // A shape wins over a problem, and having neither means the track is still being read. With
    // both set, page 2 shows and the problem's text is filled in but not seen.
    content_->setCurrentIndex(e.shape() ? 2 : e.problem() ? 1 : 0);
    if (e.problem()) problem_->setText(*e.problem());

    // Has a value just while a save runs. Delete is then hidden and Save stays in place but
    // disabled, so a second save cannot be started from the footer.
    const std::optional<double> saving = e.saving();
    const trim::TrimFooter foot = e.footer();
    delete_->setVisible(foot.deleteShown && !saving);
    save_->setVisible(foot.saveShown);
    save_->setText(foot.saveTitle);
    save_->setEnabled(foot.saveEnabled && !saving);
    progress_->setVisible(saving.has_value());
    savingLabel_->setVisible(saving.has_value());
    progress_->setValue(static_cast<int>(saving.value_or(0) * 1000));

    // Everything below belongs to the editor page and uses the shape, so it waits until there is
    // one.
    if (!e.shape()) return;
    const double duration = e.duration();
    startButton_->setText(e.handleTitle(TrimEnd::start));
    endButton_->setText(e.handleTitle(TrimEnd::end));
    keeps_->setText(e.keepsText());
    setColour(keeps_, e.isTrimmed() ? Theme::accent() : Theme::text());

    // One picture serves both the waveform and the overview, so the handles, the visible span and
    // the playhead agree between them.
    const TrimPicture picture{&*e.shape(), e.start(), e.end(), e.view().origin, e.span(), e.playhead()};
    waveform_->setPicture(picture);
    overview_->setPicture(picture);
    const bool zoomed = trim::zoomedIn(e.view().zoom);
    overview_->setVisible(zoomed);
    hint_->setVisible(!zoomed);
    zoomText_->setText(trim::zoomText(e.view().zoom));
    setColour(zoomText_, zoomed ? Theme::accent() : Theme::secondary());
    zoomOut_->setEnabled(zoomed);
    // Zooming in has a limit worked out from the track's length as well as the zoom, unlike
    // zooming out and Fit, which just need the view to be zoomed.
    zoomIn_->setEnabled(trim::canZoomIn(e.view().zoom, duration));
    fit_->setEnabled(zoomed);

    const bool running = e.audioRunning();
    // Only the label and icon change here. A click calls playResult() in either state.
    play_->setText(e.playhead() ? say("Stop") : say("Play the Result"));
    play_->setIcon(
        Icons::icon(e.playhead() ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"), Theme::text()));
    // All three play buttons need running audio. When it is off they are disabled and the label
    // beside them says why.
    for (QPushButton* b : {play_, playStart_, playEnd_})
        b->setEnabled(running);
    audioOff_->setVisible(!running);
    showAll_->setEnabled(e.canShowAll());

    const trim::TrimNote n = e.note();
    // Drawn again each time, since the note's symbol and tint change with the note and the pixel
    // ratio with the screen.
    noteSymbol_->setPixmap(symbol(n.symbol, tint(n.tint), 13, devicePixelRatioF()));
    note_->setText(n.text);
    const trim::OutcomeRows rows = e.rows();
    saveAsRow_->setVisible(rows.saveAs);
    // Both calls are needed. An exclusive group ignores unchecking the button that is down, so
    // when switching to a new track the first call does nothing and the second, by checking the
    // other button, releases this one. Switching back, the first call does all the work.
    thisTrack_->setChecked(!e.asNew());
    newTrack_->setChecked(e.asNew());
    nameRow_->setVisible(rows.name);
    // setText() moves the cursor to the end even when the text is the same. Typing in the middle
    // of a name can bring on a refresh through typeName(), and without this check the next letter
    // would land at the end.
    if (name_->text() != e.name()) name_->setText(e.name());
    keepSong_->setVisible(rows.keepSong);
    keepSong_->setText(e.keepSongLabel());
    keepSong_->setChecked(e.keepSong());
    songLine_->setVisible(rows.songLine);
    songLine_->setText(e.songLine());
}

// Wires the view to the model's flag. The last call covers a flag that is already set when the
// sheet is made, in which case it opens at once.
TrackTrimSheet::TrackTrimSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("TrackTrimViewSheet"));
    setWindowTitle(QCoreApplication::translate("MainWindow", "Fretvane"));
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Holds the dialog to the size of its content, the view's fixed 780 by 532, so it cannot be
    // resized.
    column->setSizeConstraint(QLayout::SetFixedSize);
    view_ = new TrackTrimView(model, this);
    column->addWidget(view_);
    // Clears the flag and leaves the hiding to follow(), so a dismissal by the editor and a flag
    // cleared elsewhere close the sheet the same way.
    view_->onDismiss = [this] { model_.showTrackTrim = false; };
    subscription_ = model.showTrackTrim.subscribe([this] { follow(); });
    follow();
}

// Qt also calls this when the window's close button is used. The base version is left out on
// purpose of the flow: the dialog stays up until the editor dismisses itself, which clears the
// flag and brings follow() to hide it.
void TrackTrimSheet::reject() {
    // Escape is the Cancel button: a save under way stops, otherwise the sheet goes.
    if (TrimEditor* e = view_->editor()) e->cancel();
}

// Compares the flag with what is on screen and acts when they differ, so a repeated notice neither
// reopens the editor over unsaved handles nor closes twice.
void TrackTrimSheet::follow() {
    if (model_.showTrackTrim() && !isVisible()) {
        // The view gets its new editor before the dialog appears, so the last session's contents
        // are not shown first.
        view_->open();
        open();
    } else if (!model_.showTrackTrim() && isVisible()) {
        view_->close();
        // Calls done() directly because reject() is overridden to mean Cancel: it would go back to
        // the editor and leave the dialog on screen.
        QDialog::done(QDialog::Rejected);
    }
}

} // namespace fv
