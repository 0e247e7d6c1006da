/*
 * Builds the tools shown in the track's popover, with sections for trim, key, stems and chords in
 * one column. The build methods make the lasting widgets once, and refresh() then fills them from
 * TrackTools. Changes in the model go through later(), which gathers them into one refresh on the
 * next turn of the event loop. The status, stem rows, offer, model menu and chord row are emptied
 * and made anew at each refresh, so no pointer to a widget in them may be kept. Clicks go to the
 * model, whose state decides what is shown next.
 */
#include "track/TrackToolsView.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/IconButton.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "kit/ToggleSwitch.h"
#include "track/PopoverParts.h"
#include "track/TransportFaces.h"
#include "window/WindowCommands.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace fv {
namespace {

// Read as UTF-8 because some of the texts hold characters outside ASCII, such as the ellipsis in
// the button titles.
QString localized(const char* english) {
    return LK(QString::fromUtf8(english));
}

// Removes and deletes everything a row holds; deleted later, since a button of it may be the sender of
// the click being handled.
void clear(QLayout* layout) {
    // takeAt hands the item over to the caller and moves the rest up, so taking index 0 until it
    // returns null empties the layout.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The widget lives on until the event loop gets to it. Without hiding, it would be
            // seen next to its replacement until then.
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // An inner layout is emptied first, because deleting a layout doesn't delete the
            // widgets it arranges.
            clear(inner);
        }
        // Frees the item or the inner layout itself. A widget's item doesn't own the widget, and a
        // stretch has neither widget nor layout, so for that this is all there is to do.
        delete item;
    }
}

// Widgets added to a shown parent appear at once rather than after the next turn of the event loop, so
// a picture or a test taken right after a change sees them.
void showNew(QWidget* parent) {
    // Children of a hidden parent appear along with it, so there is nothing to do yet.
    if (!parent->isVisible()) return;
    // The explicit show or hide attribute marks widgets that were shown or hidden on purpose. It
    // keeps this loop from bringing back a hidden lead row or the old widgets that clear() has
    // hidden but Qt has not deleted yet.
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isVisible() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide) && !w->isWindow()) w->show();
}

// Adds a titled group to the column and returns its layout, to which the caller adds its rows. The
// title's label is handed out only if titleLabel is given.
QVBoxLayout* section(QVBoxLayout* column, const QString& title, QWidget* parent,
                     QLabel** titleLabel = nullptr) {
    auto* box = new QVBoxLayout;
    box->setSpacing(8);
    box->setContentsMargins(0, 0, 0, 0);
    QLabel* label = sectionTitle(title, parent);
    if (titleLabel) *titleLabel = label;
    box->addWidget(label);
    column->addLayout(box);
    return box;
}

QPushButton* smallButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFont(Theme::font(11));
    // An auto-default button inside a dialog can be pressed by the Enter key, and none of these
    // should be.
    b->setAutoDefault(false);
    return b;
}

QPushButton* symbolButton(const QString& symbol, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(Icons::icon(symbol, Theme::text()), text, parent);
    b->setFont(Theme::font(13));
    b->setAutoDefault(false);
    return b;
}

// Has to stay in the order of kStemLevels, since refreshStems uses one index for both. The English
// words also end up in the object names, such as StemQuieter, so changing them changes those
// names.
const char* kSegmentNames[] = {"In", "Quieter", "Out"};

QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The stem levels' picker: segments on a dark track; the chosen one a light face with the text at full
// strength, the others the secondary colour until the pointer is over them.
QString segmentStyle() {
    // The checked rule stands after the hover rule. Both match when the pointer is over the chosen
    // segment, and the later one wins, so that segment keeps its light face. %3 serves for hovered
    // and chosen text alike.
    return QStringLiteral("#StemLevels { background: rgba(0, 0, 0, 90); border-radius: 7px; }"
                          "QToolButton { background: transparent; border: none; border-radius: 5px;"
                          " padding: 0 8px; color: %1; }"
                          "QToolButton:hover { background: %2; color: %3; }"
                          "QToolButton:checked { background: %4; color: %3; }")
        .arg(rgba(Theme::secondary()), rgba(Theme::grey(1, 0.08)), rgba(Theme::text()),
             rgba(Theme::grey(1, 0.26)));
}

} // namespace

TrackToolsView::TrackToolsView(AppModel& model, QWidget* parent, bool asksOnShowing)
    : QWidget(parent), model_(model), asksOnShowing_(asksOnShowing) {
    setObjectName(QStringLiteral("TrackToolsView"));
    setFixedWidth(kWidth);
    // The size follows the content, so the view grows and shrinks in height as stem rows and the
    // offer come and go. The width is held by the line above.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::panel());
    setPalette(pal);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    buildTrim(column);
    column->addWidget(divider());
    buildKey(column);
    column->addWidget(divider());
    buildStems(column);
    column->addWidget(divider());
    buildChords(column);

    const TransportModel& t = model_.transport;
    // Every field leads to the same full refresh, since one change can affect several sections.
    // The subscriptions are kept in a member because their callbacks capture this.
    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { later(); }));
    };
    watch(t.trackLoaded);
    watch(t.capturing);
    watch(t.trackPitch);
    watch(model_.trackPath);
    watch(model_.clips);
    watch(model_.chordsFollowKey);
    watch(model_.chordDetection);
    watch(model_.chordDetectionError);
    watch(model_.stemLevels);
    watch(model_.separation);
    watch(model_.stemModelName);
    watch(model_.stemModelError);
    watch(model_.advanced);
    watch(model_.stemOffer);
    // Watched apart from the others: a different stem model can bring another number of stems, and
    // then redrawing the rows is not enough and the popover is reopened.
    subscriptions_.push_back(model_.stemModel.subscribe([this] {
        later();
        stemCountMayHaveChanged();
    }));
    // Called directly and not through later(), so the view has its content and its size before it
    // is first shown.
    refresh();
}

TrackToolsView::~TrackToolsView() = default;

void TrackToolsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing: the installed stem model is looked at again and the offer may be fetched; the stem
    // count found now is where changes are counted from.
    if (!asksOnShowing_) return;
    model_.refreshStemModel();
    model_.checkStemOffer();
    // Recorded after the model was told to look again. stemCountMayHaveChanged measures against
    // this number, so changes made while the view was hidden don't reopen it.
    stemCount_.shown(TrackTools::stemCount(model_));
    // Done at once, so the first picture doesn't show the state from before the calls above.
    refresh();
}

void TrackToolsView::stemCountMayHaveChanged() {
    // Visibility is tested first, so stemCount_ is not consulted at all while the view is hidden.
    if (isVisible() && stemCount_.changed(TrackTools::stemCount(model_))) TrackTools::reopen(model_);
}

QWidget* TrackToolsView::divider() {
    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    // A plain child widget doesn't paint its palette's window colour unless told to, and without
    // this the line would be invisible.
    rule->setAutoFillBackground(true);
    QPalette p = rule->palette();
    p.setColor(QPalette::Window, Theme::stroke());
    rule->setPalette(p);
    return rule;
}

void TrackToolsView::buildTrim(QVBoxLayout* column) {
    QVBoxLayout* box = section(column, localized("TRIM"), this);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    trim_ = symbolButton(QStringLiteral("scissors"), localized("Trim This Track…"), this);
    trim_->setObjectName(QStringLiteral("TrimTrack"));
    trim_->setToolTip(
        localized("Cut a silence, an intro or an outro off the ends. Nothing is deleted from the file."));
    connect(trim_, &QPushButton::clicked, this, [this] { model_.openTrackTrim(); });
    // Starts out empty. refresh() gives it a text, or hides it when there is none to show.
    played_ = plainLabel({}, 11, QFont::Bold, Theme::accent(), this);
    played_->setObjectName(QStringLiteral("TrimPlayed"));
    row->addWidget(trim_);
    row->addWidget(played_);
    row->addStretch(1);
    box->addLayout(row);
}

void TrackToolsView::buildKey(QVBoxLayout* column) {
    QVBoxLayout* box = section(column, localized("KEY"), this);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // Makes the two step buttons alike, so minus and plus differ only in symbol and help.
    auto step = [this](const char* symbol, const QString& help) {
        auto* b = new IconButton(
            {.symbol = QString::fromLatin1(symbol), .symbolSize = 11, .box = {26, 24}, .filled = true}, help,
            this);
        return b;
    };
    down_ = step("minus", withShortcut("Down a semitone (%1)", Command::keyDown));
    down_->setObjectName(QStringLiteral("KeyDown"));
    // No limit is checked here. refresh() disables the button when TrackTools says there is no
    // further step down, and the same goes for the plus button.
    connect(down_, &QAbstractButton::clicked, this,
            [this] { model_.setTrackPitch(model_.transport.trackPitch() - 1, true); });
    keyText_ = plainLabel({}, 13, QFont::Bold, Theme::text(), this);
    keyText_->setObjectName(QStringLiteral("KeyText"));
    // The text changes with the key, and a minimum width keeps the plus button from moving under
    // the pointer between clicks.
    keyText_->setMinimumWidth(128);
    keyText_->setAlignment(Qt::AlignCenter);
    keyText_->setToolTip(
        localized("The tempo doesn't change, and the key works together with the speed setting."));
    up_ = step("plus", withShortcut("Up a semitone (%1)", Command::keyUp));
    up_->setObjectName(QStringLiteral("KeyUp"));
    connect(up_, &QAbstractButton::clicked, this,
            [this] { model_.setTrackPitch(model_.transport.trackPitch() + 1, true); });
    original_ = smallButton(localized("Original Key"), this);
    original_->setObjectName(QStringLiteral("OriginalKey"));
    connect(original_, &QPushButton::clicked, this, [this] { model_.setTrackPitch(0, true); });
    row->addWidget(down_);
    row->addWidget(keyText_);
    row->addWidget(up_);
    row->addStretch(1);
    row->addWidget(original_);
    box->addLayout(row);
    follow_ = new QCheckBox(localized("Move the song's chords with the key"), this);
    follow_->setObjectName(QStringLiteral("ChordsFollowKey"));
    follow_->setFont(Theme::font(11));
    follow_->setToolTip(
        localized("Changing the key also moves the chord list, the progression and the chords on "
                  "the sheet, so what you read is what you hear. Tabs stay as written."));
    // toggled is also emitted when code sets the box. The comparison makes sure the model is
    // written only when the player's choice differs from it, which would otherwise notify its
    // watchers for nothing.
    connect(follow_, &QCheckBox::toggled, this, [this](bool on) {
        if (model_.chordsFollowKey() != on) model_.chordsFollowKey = on;
    });
    box->addWidget(follow_);
}

void TrackToolsView::buildStems(QVBoxLayout* column) {
    // A widget of its own and not just a layout, so refreshStems can disable the whole section in
    // one call when no track is loaded.
    stems_ = new QWidget(this);
    stems_->setObjectName(QStringLiteral("StemsSection"));
    auto* box = new QVBoxLayout(stems_);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    stemsTitle_ = sectionTitle(localized("PLAY IN PLACE OF"), stems_);
    stemsTitle_->setObjectName(QStringLiteral("StemsTitle"));
    // As tall as the menu button's box, so the header keeps its height when that button comes or
    // goes.
    stemsTitle_->setFixedHeight(20);
    header->addWidget(stemsTitle_);
    header->addStretch(1);
    // Two separate layouts, because they are emptied at different times: refreshStems clears the
    // status and refreshOffer clears the menu.
    status_ = new QHBoxLayout;
    status_->setSpacing(8);
    header->addLayout(status_);
    menu_ = new QHBoxLayout;
    header->addLayout(menu_);
    box->addLayout(header);

    leadRow_ = new QWidget(stems_);
    auto* lead = new QHBoxLayout(leadRow_);
    lead->setContentsMargins(0, 0, 0, 0);
    QLabel* leadLabel =
        plainLabel(localized("Take out the vocals and the lead"), 13, QFont::Bold, Theme::text(), leadRow_);
    lead_ = new ToggleSwitch(leadRow_);
    lead_->setObjectName(QStringLiteral("LeadSwitch"));
    lead_->setCheckable(true);
    lead_->setToolTip(withShortcut("To sing or play in their place (%1)", Command::toggleLead));
    // clicked, unlike toggled, comes only from the player, so the setChecked calls in this class
    // can't flip the lead by themselves. By the time this runs the switch has already turned over,
    // and on is its new state.
    connect(lead_, &QAbstractButton::clicked, this, [this](bool on) {
        TrackTools::flipLead(model_, on);
        // The switch shows the model, not its own state.
        lead_->setChecked(TrackTools::leadSwitchOn(model_));
    });
    lead->addWidget(leadLabel, 1);
    lead->addWidget(lead_);
    box->addWidget(leadRow_);

    // Stays empty until refreshStems adds a row for each stem.
    rows_ = new QVBoxLayout;
    rows_->setSpacing(8);
    box->addLayout(rows_);

    offer_ = new QWidget(stems_);
    offer_->setObjectName(QStringLiteral("StemOffer"));
    // The same height for button, progress and warning, so going from one to the next doesn't make
    // the popover jump.
    offer_->setFixedHeight(22);
    offerRow_ = new QHBoxLayout(offer_);
    offerRow_->setContentsMargins(0, 0, 0, 0);
    offerRow_->setSpacing(8);
    box->addWidget(offer_);
    column->addWidget(stems_);
}

void TrackToolsView::buildChords(QVBoxLayout* column) {
    QVBoxLayout* box = section(column, localized("CHORDS"), this);
    auto* holder = new QWidget(this);
    // The Find button and the progress bar take turns in this holder, and its fixed height keeps
    // the popover's size the same for both.
    holder->setFixedHeight(24);
    chords_ = new QHBoxLayout(holder);
    chords_->setContentsMargins(0, 0, 0, 0);
    chords_->setSpacing(8);
    box->addWidget(holder);
}

// Several fields often change together. When a new track sets its path, its clips and the loaded
// flag, the first change queues a refresh and the others find pending_ set, so the view is rebuilt
// once and not three times.
void TrackToolsView::later() {
    if (pending_) return;
    pending_ = true;
    // Waiting a turn also means a button isn't replaced in the middle of its own click. With this
    // as the context, the call is dropped if the view is destroyed before then.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void TrackToolsView::refresh() {
    // Cleared at the start, so a change that comes in while the view is being refreshed queues
    // another one and is not lost.
    pending_ = false;
    const TrackTools::TrimFace t = TrackTools::trim(model_);
    trim_->setEnabled(t.enabled);
    played_->setVisible(t.played.has_value());
    played_->setText(t.played.value_or(QString()));

    const TrackTools::KeyFace k = TrackTools::key(model_.transport.trackPitch());
    down_->setEnabled(k.downEnabled);
    up_->setEnabled(k.upEnabled);
    original_->setEnabled(k.originalEnabled);
    keyText_->setText(k.text);
    QPalette pal = keyText_->palette();
    // The accent colour tells a moved key from the original one. It is set both ways each time, or
    // it would stay on after a return to the original key.
    pal.setColor(QPalette::WindowText, k.moved ? Theme::accent() : Theme::text());
    keyText_->setPalette(pal);
    {
        // The box only shows the model's value here, so toggled must not run and be taken for a
        // choice by the player.
        const QSignalBlocker quiet(follow_);
        follow_->setChecked(model_.chordsFollowKey());
    }

    refreshStems();
    refreshOffer();
    refreshChords();
    // showNew looks at direct children only, so it is called for each parent that has just been
    // given new widgets: the section, the offer and the chords' holder.
    showNew(stems_);
    showNew(offer_);
    showNew(chords_->parentWidget());
}

void TrackToolsView::refreshStems() {
    // Disabling the section disables everything inside it, including the rows added further down.
    stems_->setEnabled(model_.transport.trackLoaded());
    stemsTitle_->setToolTip(TrackTools::separatorNote(model_));

    // Emptied before the state is looked at. When parts are neither being worked on nor in
    // trouble, nothing is added and the header shows just its title.
    clear(status_);
    const TrackTools::PartsStatus s = TrackTools::partsStatus(model_);
    if (s.kind == TrackTools::PartsStatus::Kind::working) {
        auto* bar = new ThinProgress(70, stems_);
        bar->setObjectName(QStringLiteral("SeparationProgress"));
        bar->setFraction(s.progress);
        status_->addWidget(bar);
        QLabel* text = plainLabel(s.text, 11, Theme::kSemibold, Theme::secondary(), stems_);
        text->setObjectName(QStringLiteral("SeparationText"));
        status_->addWidget(text);
    } else if (s.kind == TrackTools::PartsStatus::Kind::warning) {
        status_->addWidget(new WarningSign(s.text, stems_));
    }

    // The lead row is one of the lasting widgets, so it is shown or hidden and not built again.
    leadRow_->setVisible(TrackTools::leadSwitchShown(model_));
    lead_->setChecked(TrackTools::leadSwitchOn(model_));

    clear(rows_);
    const QString levelsHelp =
        localized("In: as recorded. Quieter: turned down 12 dB, so you can still follow it. "
                  "Out: taken out, leaving the space for you.");
    for (const TrackTools::StemRow& stem : TrackTools::stemRows(model_)) {
        auto* row = new QWidget(stems_);
        row->setObjectName(QStringLiteral("StemRow"));
        // All the rows have the same object name, and this property tells which stem a row stands
        // for.
        row->setProperty("stem", stem.stem);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        QLabel* name = plainLabel(stem.name, 12, Theme::kSemibold, Theme::text(), row);
        name->setObjectName(QStringLiteral("StemName"));
        line->addWidget(name);
        line->addStretch(1);
        line->addSpacing(8);
        // Owned by the row, so it is deleted with it at the next refresh. Being exclusive, it
        // turns off the old segment when another is chosen.
        auto* group = new QButtonGroup(row);
        group->setExclusive(true);
        // A segmented picker: a dark track, the chosen segment lifted out of it.
        auto* track = new QWidget(row);
        track->setObjectName(QStringLiteral("StemLevels"));
        // A plain QWidget paints no background from a style sheet without this attribute, and the
        // dark track would be missing.
        track->setAttribute(Qt::WA_StyledBackground, true);
        track->setStyleSheet(segmentStyle());
        auto* segments = new QHBoxLayout(track);
        segments->setContentsMargins(2, 2, 2, 2);
        segments->setSpacing(2);
        for (int i = 0; i < 3; ++i) {
            // The same index picks the level here and the name below, which is why the two arrays
            // have to agree in order.
            const StemLevel level = kStemLevels[i];
            auto* b = new QToolButton(row);
            b->setText(localized(kSegmentNames[i]));
            b->setObjectName(QStringLiteral("Stem") + QString::fromLatin1(kSegmentNames[i]));
            b->setCheckable(true);
            b->setChecked(level == stem.level);
            b->setFont(Theme::font(11, Theme::kSemibold));
            b->setFixedHeight(20);
            b->setCursor(Qt::PointingHandCursor);
            b->setToolTip(levelsHelp);
            group->addButton(b, i);
            // Adding the button to this layout moves it from the row to the track widget, and so
            // under the track's style sheet.
            segments->addWidget(b);
            // Stem and level are copied into the handler, since the list being looped over is gone
            // by the time of a click. later() then redraws the picker from the model even if the
            // level there did not change, so the segment shown follows the model.
            connect(b, &QToolButton::clicked, this, [this, s = stem.stem, level] {
                model_.setStemLevel(s, level);
                later();
            });
        }
        line->addWidget(track);
        rows_->addWidget(row);
    }
}

void TrackToolsView::refreshOffer() {
    clear(offerRow_);
    clear(menu_);
    const TrackTools::ModelMenu m = TrackTools::modelMenu(model_);
    if (m.shown) {
        auto* button = new IconButton(
            {.symbol = QStringLiteral("ellipsis"), .symbolSize = 11, .box = {24, 20}, .filled = true}, m.help,
            stems_);
        button->setObjectName(QStringLiteral("ModelMenu"));
        // Belongs to the button, so the menu and its entries go when clear() removes the button.
        auto* menu = new QMenu(button);
        if (m.remove)
            connect(menu->addAction(localized("Remove Model")), &QAction::triggered, this,
                    [this] { model_.removeStemModel(); });
        if (m.folder)
            connect(menu->addAction(localized("Models Folder")), &QAction::triggered, this,
                    [this] { model_.revealModelsFolder(); });
        button->setMenu(menu);
        menu_->addWidget(button);
    }

    const TrackTools::OfferFace o = TrackTools::offer(model_);
    using Kind = TrackTools::OfferFace::Kind;
    // Once a stem model is there, the offer stays hidden whatever its kind. Its widgets are still
    // made below, but in a hidden parent.
    offer_->setVisible(!model_.stemModel() && o.kind != Kind::none);
    switch (o.kind) {
    case Kind::none:
        break;
    case Kind::button: {
        QPushButton* get = smallButton(o.title, offer_);
        get->setObjectName(QStringLiteral("GetStemModel"));
        get->setToolTip(o.help);
        connect(get, &QPushButton::clicked, this, [this] { model_.downloadStemModel(); });
        offerRow_->addWidget(get);
        break;
    }
    // Both stages show a bar and a text. Only the download sets a fraction and can be cancelled,
    // so installing goes without the Cancel button.
    case Kind::downloading:
    case Kind::installing: {
        auto* bar = new ThinProgress(90, offer_);
        bar->setObjectName(QStringLiteral("StemDownloadProgress"));
        if (o.kind == Kind::downloading) bar->setFraction(o.progress);
        offerRow_->addWidget(bar);
        QLabel* text = plainLabel(o.title, 11, Theme::kSemibold, Theme::secondary(), offer_);
        text->setObjectName(QStringLiteral("StemDownloadText"));
        offerRow_->addWidget(text);
        if (o.kind == Kind::downloading) {
            QPushButton* cancel = smallButton(localized("Cancel"), offer_);
            cancel->setObjectName(QStringLiteral("CancelStemDownload"));
            connect(cancel, &QPushButton::clicked, this, [this] { model_.cancelStemDownload(); });
            offerRow_->addWidget(cancel);
        }
        break;
    }
    case Kind::failed: {
        offerRow_->addWidget(new WarningSign(o.message, offer_));
        QPushButton* again = smallButton(localized("Try Again"), offer_);
        again->setObjectName(QStringLiteral("RetryStemDownload"));
        // Trying again is the same request as the first download, and this row gives way to the
        // next state at the following refresh.
        connect(again, &QPushButton::clicked, this, [this] { model_.downloadStemModel(); });
        offerRow_->addWidget(again);
        break;
    }
    }
    // Keeps the widgets together on the left. clear() removes this stretch with the rest, so
    // stretches don't pile up from one refresh to the next.
    offerRow_->addStretch(1);
}

void TrackToolsView::refreshChords() {
    clear(chords_);
    QWidget* holder = chords_->parentWidget();
    const TrackTools::ChordsFace c = TrackTools::chords(model_);
    // What counts is whether there is a progress value, not how large it is: a detection that has
    // just begun at 0 still shows the bar and Cancel.
    if (c.progress) {
        auto* bar = new ThinProgress(0, holder);
        bar->setObjectName(QStringLiteral("ChordProgress"));
        bar->setFraction(*c.progress);
        chords_->addWidget(bar, 1);
        QPushButton* cancel = smallButton(localized("Cancel"), holder);
        cancel->setObjectName(QStringLiteral("CancelChords"));
        connect(cancel, &QPushButton::clicked, this, [this] { model_.cancelChordDetection(); });
        chords_->addWidget(cancel);
        // While chords are being looked for, the Find button isn't offered, so a second search
        // can't be started from here.
        return;
    }
    QPushButton* find = symbolButton(QStringLiteral("waveform.badge.magnifyingglass"),
                                     localized("Find the Chords in This Track…"), holder);
    find->setObjectName(QStringLiteral("FindChords"));
    find->setEnabled(c.findEnabled);
    find->setToolTip(
        localized("Listens for the beat and the chord in each bar, then shows you the progression to "
                  "check and correct before it is kept with the song."));
    connect(find, &QPushButton::clicked, this, [this] { model_.detectChords(); });
    chords_->addWidget(find);
    // The warning stands next to the Find button and doesn't replace it, so the button stays in
    // view after a failure.
    if (c.warning) chords_->addWidget(new WarningSign(*c.warning, holder));
    chords_->addStretch(1);
}

} // namespace fv
