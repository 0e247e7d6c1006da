/*
 * Builds the window's screens once, lays them out in a column with a middle row, and afterwards
 * switches them by visibility. The model is the single source: a change to an observed field runs
 * refresh(), which works out from the model's flags which panels show and then places the
 * overlays. The overlays stand outside the layout, so they need placing on each resize too. Keys
 * go the other way: leaving the performance view writes the model's flag, and the subscription
 * brings the panels back.
 */
#include "window/ContentView.h"

#include "chords/ChordBar.h"
#include "core/AppModel.h"
#include "kit/Theme.h"
#include "rig/InputOutputStrips.h"
#include "rig/RigView.h"
#include "sheet/SheetPage.h"
#include "tone/TonePage.h"
#include "tone/ToneView.h"
#include "track/TransportBar.h"
#include "tuner/TunerView.h"
#include "window/HeaderBar.h"
#include "window/MIDILearnBanner.h"

#include <QBoxLayout>
#include <QKeyEvent>

namespace fv {

ContentView::ContentView(AppModel& model, Kind kind, QWidget* parent, StillSheet still)
    : QWidget(parent), model_(model), kind_(kind) {
    setObjectName(QStringLiteral("ContentView"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::background());
    setPalette(pal);
    // The view must be able to take focus itself, or keyPressEvent() would get just the keys that
    // a focused child passes up.
    setFocusPolicy(Qt::StrongFocus);

    // Each screen joins under its type name.
    auto adopt = [&](QWidget* screen, const char* name) -> QWidget* {
        // panel() searches by this name, so it is a lookup key and must differ between screens.
        screen->setObjectName(QString::fromLatin1(name));
        panels_.push_back(screen);
        return screen;
    };
    header_ = adopt(new HeaderBar(model, this), "HeaderBar");
    inputStrip_ = adopt(new InputStrip(model, this), "InputStrip");
    songPage_ = adopt(new SheetPage(model, kind == Kind::window, still.line, still.aim, this), "LyricsView");
    // A snapshot registers its tone side as "RigView" or "ToneView", so panel("TonePage") gives
    // null there.
    const bool window = kind == Kind::window;
    if (window)
        tonePage_ = adopt(new TonePage(model, this), "TonePage");
    else if (model.showsFullRig())
        tonePage_ = adopt(new RigView(model, this), "RigView");
    else
        tonePage_ = adopt(new ToneView(model, false, this), "ToneView");
    outputStrip_ = adopt(new OutputStrip(model, this), "OutputStrip");
    // Kept under its own type, since refresh() calls setCompact(), which a plain QWidget pointer
    // would not offer.
    chordBar_ = new ChordBar(model, true, this);
    adopt(chordBar_, "ChordBar");
    transportBar_ = adopt(new TransportBar(model, this), "TransportBar");
    midiBanner_ = adopt(new MIDILearnBanner(model, this), "MIDILearnBanner");
    tuner_ = adopt(new TunerOverlay(model, this), "TunerOverlay");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(inputStrip_);
    if (!window && model.showsFullRig()) {
        // The full rig keeps 20 points left and right and 16 above and below.
        auto* padded = new QVBoxLayout;
        padded->setContentsMargins(20, 16, 20, 16);
        padded->addWidget(tonePage_);
        row->addWidget(songPage_, 1);
        row->addLayout(padded, 1);
    } else {
        // Both pages have stretch 1, but refresh() shows one at a time and a hidden widget takes
        // no room, so the visible page gets the whole middle.
        row->addWidget(songPage_, 1);
        row->addWidget(tonePage_, 1);
    }
    row->addWidget(outputStrip_);
    column->addLayout(row, 1);
    column->addWidget(chordBar_);
    column->addWidget(transportBar_);

    // Siblings stack in order of creation and raising. The tuner is raised last so that it also
    // covers the banner.
    midiBanner_->raise();
    tuner_->raise();

    ChordBook& book = model.chordBook;
    auto watch = [&](const auto& field) { subscriptions_.push_back(field.subscribe([this] { refresh(); })); };
    watch(model.performanceMode);
    watch(book.lyricsVisible);
    watch(book.visible);
    watch(model.showTuner);
    watch(model.midiLearnTarget);
    // Choosing the tone page leaves the performance view for good.
    subscriptions_.push_back(book.lyricsVisible.subscribe([this] {
        // Without this the flag would stay set while the tone page shows, and going back to the
        // song page would drop straight into the performance view.
        if (!model_.chordBook.lyricsVisible() && model_.performanceMode()) model_.performanceMode = false;
    }));
    refresh();
}

ContentView::~ContentView() = default;

bool ContentView::inPerformanceView() const {
    // Both flags count: performance mode alone changes nothing while the tone page is showing.
    return model_.performanceMode() && model_.chordBook.lyricsVisible();
}

QWidget* ContentView::panel(const QString& name) const {
    for (QWidget* p : panels_)
        if (p->objectName() == name) return p;
    return nullptr;
}

void ContentView::refresh() {
    const bool performance = inPerformanceView();
    const bool song = model_.chordBook.lyricsVisible();
    header_->setVisible(!performance);
    inputStrip_->setVisible(!performance);
    outputStrip_->setVisible(!performance);
    songPage_->setVisible(song);
    tonePage_->setVisible(!song);
    // Performance hides the chord bar without touching its own flag, so it comes back as it was on
    // leaving.
    chordBar_->setVisible(model_.chordBook.visible() && !performance);
    chordBar_->setCompact(song);
    transportBar_->setVisible(!performance);
    // The MIDI-learn banner shows and hides itself, sliding in and out.
    tuner_->setVisible(model_.showTuner());
    placeOverlays();
}

void ContentView::placeOverlays() {
    // Centred at the top edge: a banner 400 wide in a view 1280 wide starts at x = 440.
    const QSize banner = midiBanner_->sizeHint();
    midiBanner_->setGeometry((width() - banner.width()) / 2, 0, banner.width(), banner.height());
    // The tuner's backdrop covers the whole window; its panel centres itself.
    tuner_->setGeometry(rect());
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

void ContentView::keyPressEvent(QKeyEvent* event) {
    // Escape counts with any modifiers, the period with exactly Ctrl (Command on macOS, where Qt
    // swaps the two).
    const bool exitKey = event->key() == Qt::Key_Escape ||
                         (event->key() == Qt::Key_Period && event->modifiers() == Qt::ControlModifier);
    if (exitKey && inPerformanceView()) {
        model_.performanceMode = false;
        event->accept();
        return;
    }
    // Outside the performance view the exit keys take the ordinary path too, so a parent may still
    // handle them.
    QWidget::keyPressEvent(event);
}

} // namespace fv
