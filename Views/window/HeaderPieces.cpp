/*
 * Paints the header's buttons and badges from a Look, a plain record of symbol, font, colours and
 * measures that FaceButton turns into both a size and a picture. The other buttons are FaceButtons
 * that compute a new Look when their state changes and hand it to setLook. The page switch, song
 * menu, badges and remote indicator take their state from AppModel: a click writes to the model or
 * calls it, and the model's subscriptions bring the change back to the widget. Each of these also
 * sets its first state in its constructor, so it is right before any change arrives.
 */
#include "window/HeaderPieces.h"

#include "core/AppModel.h"
#include "kit/DarkTheme.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "updates/UpdatePanel.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fv {
namespace {

// The header's texts, looked up under one context whatever class shows them.
QString say(const char* text) {
    // Text and context together are the lookup key, so changing either one loses its translation;
    // translate then returns the English text itself.
    return QCoreApplication::translate("HeaderBar", text);
}

// Shared by sizeHint, which reserves the chevron's room, and paintEvent, which fills it; the two
// must agree or the title runs into the chevron.
constexpr double kIndicatorWidth = 8;

} // namespace

// ---- FaceButton ----

FaceButton::FaceButton(Look look, QWidget* parent) : QAbstractButton(parent), look_(std::move(look)) {
    // A click leaves the keyboard focus where it was, so typing elsewhere in the window goes on
    // undisturbed.
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A look decides size as well as paint, so the layout has to be told along with the repaint.
void FaceButton::setLook(Look look) {
    look_ = std::move(look);
    updateGeometry();
    update();
}

// Adds up the face from the parts that are present. With a 15 wide symbol, spacing 6, a title 40
// wide and padX 10, the width is 15 + 6 + 40 + 20 = 81. Either part alone brings no spacing, and a
// button with neither comes down to its padding or minWidth.
QSize FaceButton::sizeHint() const {
    // Measured with the look's font, not the widget's own, because paintEvent draws with the
    // look's font too.
    const QFontMetricsF metrics(look_.font);
    const bool hasSymbol = !look_.symbol.isEmpty();
    const bool hasText = !text().isEmpty();
    double face = 0;
    // A fixed face ignores the title's length, so a new name does not move the button's
    // neighbours.
    if (look_.faceWidth > 0) {
        face = look_.faceWidth;
    } else {
        if (hasSymbol) face += look_.symbolSize;
        if (hasSymbol && hasText) face += look_.spacing;
        if (hasText) face += std::ceil(metrics.horizontalAdvance(text()));
    }
    // The chevron comes on top of the face, even a fixed one: a faceWidth of 130 with spacing 6
    // and padX 10 gives 130 + 6 + 8 + 20 = 164.
    if (look_.menuIndicator) face += look_.spacing + kIndicatorWidth;
    const int width = int(std::ceil(face + 2 * look_.padX));
    const double content = std::max(hasSymbol ? look_.symbolSize : 0.0, hasText ? metrics.height() : 0.0);
    const int height = look_.height > 0 ? look_.height : int(std::ceil(content + 2 * look_.padY));
    return {std::max(width, look_.minWidth), height};
}

// Lays the face out again with the same sums as sizeHint, but inside the rectangle the layout
// really gave. A change to the measures in one method needs the same change in the other.
void FaceButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    if (look_.fill.alpha() > 0) {
        // Half the height as radius turns the rectangle into a capsule whatever height the font
        // leads to.
        const double radius = look_.radius < 0 ? box.height() / 2 : look_.radius;
        p.setPen(Qt::NoPen);
        p.setBrush(look_.fill);
        p.drawRoundedRect(box, radius, radius);
    }
    const QColor fg = isEnabled() ? look_.foreground : Theme::withOpacity(look_.foreground, 0.4);
    // A symbol colour set in the look is used as it stands; without one the symbol follows the
    // text colour and fades with it when the button is disabled.
    const QColor symbolColour = look_.symbolColour.isValid() ? look_.symbolColour : fg;

    // The face: centred in the button unless it has a fixed width, which starts at the leading pad.
    const QFontMetricsF metrics(look_.font);
    const bool hasSymbol = !look_.symbol.isEmpty();
    double natural = 0;
    if (hasSymbol) natural += look_.symbolSize;
    if (hasSymbol && !text().isEmpty()) natural += look_.spacing;
    natural += metrics.horizontalAdvance(text());
    const double indicator = look_.menuIndicator ? look_.spacing + kIndicatorWidth : 0;
    // Spare width is shared between both sides, but the face never starts before the leading pad.
    // A compact header button, 30 wide with a 15 wide symbol and no padding, starts its symbol at
    // 7.5.
    double x =
        look_.faceWidth > 0 ? look_.padX : std::max(look_.padX, (box.width() - natural - indicator) / 2);
    // Where the title must stop. In a 164 wide button with a 130 wide face and padX 10 this is
    // 140, and the chevron takes 146 to 154.
    const double faceEnd =
        look_.faceWidth > 0 ? look_.padX + look_.faceWidth : box.width() - look_.padX - indicator;
    const double midY = box.height() / 2;
    if (hasSymbol) {
        const double s = look_.symbolSize;
        Icons::paint(p, look_.symbol, QRectF(x, midY - s / 2, s, s), symbolColour);
        x += s + look_.spacing;
    }
    if (!text().isEmpty()) {
        p.setFont(look_.font);
        p.setPen(fg);
        // Does not go below zero, so a button squeezed narrower than its symbol gets an empty clip
        // and not a negative width.
        const double room = std::max(0.0, faceEnd - x);
        // A name longer than the face is cut off at its edge.
        p.save();
        // The text's rectangle is one unit wider than this clip, so the clip is what ends a long
        // name. The save and restore around it keep the clip from also cutting off the chevron
        // drawn afterwards.
        p.setClipRect(QRectF(x, 0, room, box.height()));
        p.drawText(QRectF(x, 0, room + 1, box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        p.restore();
    }
    if (look_.menuIndicator) {
        const double s = kIndicatorWidth;
        Icons::paint(p, QStringLiteral("chevron.down"),
                     QRectF(box.width() - look_.padX - s, midY - s / 2, s, s), Theme::withOpacity(fg, 0.7));
    }
}

// ---- HeaderMenu ----

HeaderMenu::HeaderMenu(QWidget* parent) : QMenu(parent) {}

// Records the title exactly as given. A title that went through menuTitle is stored with its
// doubled ampersands, so isDestructive has to be asked with that same form.
QAction* HeaderMenu::addDestructive(const QString& title) {
    QAction* action = addAction(title);
    action->setProperty("destructive", true);
    // The set holds a repeated title once, and the whole list is published again with each
    // addition.
    destructive_.insert(title);
    // The application's style draws the items named here in the warning colour.
    setProperty(kDestructiveTitles, QStringList(destructive_.begin(), destructive_.end()));
    return action;
}

// Empties the menu for a rebuild and forgets the destructive titles, so that an ordinary item that
// later gets the same title is not marked.
void HeaderMenu::reset() {
    for (QAction* action : actions()) {
        // A submenu is a widget of its own that clear() does not delete, so it is released here,
        // while its action can still be reached. Deleting it later keeps it alive until control is
        // back in the event loop.
        if (QMenu* sub = action->menu()) sub->deleteLater();
    }
    clear();
    destructive_.clear();
    setProperty(kDestructiveTitles, QStringList());
}

// Qt reads "&" in an action's text as the mark of a shortcut letter and "&&" as a plain ampersand,
// so "Rock & Roll" becomes "Rock && Roll".
QString menuTitle(const QString& name) {
    QString title = name;
    title.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return title;
}

// ---- HeaderButton ----

HeaderButton::HeaderButton(const QString& symbol, const QString& title, const QString& label, QWidget* parent)
    : FaceButton({}, parent), symbol_(symbol), title_(title) {
    // The label stays when the title is hidden, so a compact button still has a tooltip and a name
    // for screen readers.
    setToolTip(label);
    setAccessibleName(label);
    // The base class starts with an empty look because lookFor reads symbol_ and active_, which
    // are set only after the base is built.
    setLook(lookFor(true));
    setText(title_);
}

// Takes the layout as an argument instead of reading titled_, so that titledWidth can ask for the
// titled look while the button is compact. Without padding, minWidth and height of 30 make the
// compact button a square.
FaceButton::Look HeaderButton::lookFor(bool titled) const {
    Look look;
    look.symbol = symbol_;
    look.symbolSize = 15;
    look.font = Theme::font(12, QFont::Bold);
    look.foreground = active_ ? QColor(Qt::black) : Theme::text();
    look.fill = active_ ? Theme::accent() : Theme::grey(1, 0.07);
    look.radius = 7;
    look.padX = titled ? 10 : 0;
    look.padY = 0;
    look.spacing = 6;
    look.height = 30;
    look.minWidth = 30;
    return look;
}

// Changes colours only: the present layout is passed on, so a compact button stays compact.
void HeaderButton::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    setLook(lookFor(titled_));
}

void HeaderButton::setTitled(bool titled) {
    if (titled == titled_) return;
    titled_ = titled;
    // The text is really emptied, because sizeHint and paintEvent decide by text() whether there
    // is a title to make room for. The full title remains in title_.
    setText(titled ? title_ : QString());
    setLook(lookFor(titled));
}

// Lets the titled layout be measured without switching to it, which would make the visible button
// change size.
int HeaderButton::titledWidth() const {
    if (titled_) return sizeHint().width();
    // A button without a parent that is never shown; it serves only to run sizeHint on the titled
    // look and goes away on return.
    FaceButton probe(lookFor(true));
    probe.setText(title_);
    return probe.sizeHint().width();
}

// ---- PageSwitch ----

namespace {

FaceButton::Look pageLook(const QString& symbol, bool shown) {
    FaceButton::Look look;
    look.symbol = symbol;
    look.symbolSize = 13;
    look.font = Theme::font(13, QFont::Bold);
    look.foreground = shown ? QColor(0, 0, 0, 217) : Theme::withOpacity(Theme::text(), 0.8);
    // The page not shown has no shape of its own, so the dark backing that PageSwitch paints shows
    // through.
    look.fill = shown ? Theme::accent() : QColor(Qt::transparent);
    look.radius = 7;
    look.padX = 11;
    look.padY = 0;
    look.spacing = 5;
    look.height = 28;
    return look;
}

} // namespace

PageSwitch::PageSwitch(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    song_ = new FaceButton(pageLook(QStringLiteral("text.quote"), true), this);
    song_->setObjectName(QStringLiteral("SongPage"));
    song_->setText(say("Song"));
    song_->setAccessibleName(say("Song"));
    song_->setToolTip(say("The song: its lyrics, chords and tabs (Ctrl+J)"));
    tone_ = new FaceButton(pageLook(QStringLiteral("dial.medium.fill"), false), this);
    tone_->setObjectName(QStringLiteral("TonePage"));
    tone_->setText(say("Tone"));
    tone_->setAccessibleName(say("Tone"));
    tone_->setToolTip(say("The tone: your guitar's sound (Ctrl+J)"));
    auto* row = new QHBoxLayout(this);
    // The margin leaves a rim of 2 around the 28 high buttons, making the switch 32 high.
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    row->addWidget(song_);
    row->addWidget(tone_);
    // Choosing the page already shown changes nothing: the observed field stores an equal value silently.
    connect(song_, &QAbstractButton::clicked, this, [this] { model_.chordBook.lyricsVisible = true; });
    connect(tone_, &QAbstractButton::clicked, this, [this] { model_.chordBook.lyricsVisible = false; });
    // Clicks do not restyle the buttons themselves. The look follows this field, so a page change
    // from anywhere else lights the right button as well.
    subscriptions_.push_back(model.chordBook.lyricsVisible.subscribe([this] { refresh(); }));
    refresh();
}

// Both looks come from the one flag, which keeps exactly one of the two pages lit.
void PageSwitch::refresh() {
    const bool song = model_.chordBook.lyricsVisible();
    song_->setLook(pageLook(QStringLiteral("text.quote"), song));
    tone_->setLook(pageLook(QStringLiteral("dial.medium.fill"), !song));
    song_->setCheckable(true);
    tone_->setCheckable(true);
    song_->setChecked(song);
    tone_->setChecked(!song);
}

void PageSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 89));
    // The buttons' corner radius of 7 plus the margin of 2 gives 9, so the inner and outer corners
    // run parallel.
    p.drawRoundedRect(QRectF(rect()), 9, 9);
}

// ---- SongMenu ----

namespace {

FaceButton::Look songLook(bool hasSong) {
    FaceButton::Look look;
    look.symbol = QStringLiteral("music.note");
    look.symbolSize = 13;
    look.font = Theme::font(13, QFont::Bold);
    look.foreground = hasSong ? Theme::text() : Theme::secondary();
    // Set apart from the text colour so that the note is in the accent colour while a song is
    // open, with the name beside it in the ordinary one.
    look.symbolColour = hasSong ? Theme::accent() : Theme::secondary();
    look.fill = QColor(0, 0, 0, 77);
    look.radius = 7;
    look.padX = 10;
    look.padY = 5;
    // Of these 130, the symbol and its spacing take 13 + 6, which leaves 111 for the name before
    // it is cut off.
    look.faceWidth = 130;
    look.menuIndicator = true;
    return look;
}

} // namespace

SongMenu::SongMenu(AppModel& model, QWidget* parent)
    : FaceButton(songLook(false), parent), model_(model), menu_(new HeaderMenu(this)) {
    menu_->setObjectName(QStringLiteral("SongMenuItems"));
    connect(menu_, &QMenu::aboutToShow, this, &SongMenu::rebuildMenu);
    // Opens at the button's lower left corner. popup returns at once; the items act later through
    // their own connections.
    connect(this, &QAbstractButton::clicked, this,
            [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
    // Both fields matter: the id tells which song is open, and the list holds its name, which can
    // change while the id stays the same.
    subscriptions_.push_back(model.songs.subscribe([this] { refresh(); }));
    subscriptions_.push_back(model.currentSongID.subscribe([this] { refresh(); }));
    refresh();
    // Fills the menu once now, so that menu() has its items even before the first opening.
    rebuildMenu();
}

void SongMenu::refresh() {
    const Song* song = model_.currentSong();
    setLook(songLook(song != nullptr));
    setText(song ? QString::fromStdString(song->name) : say("No Song"));
    // The accessible name is the whole song name, even where the painted one is cut off.
    setAccessibleName(text());
    setToolTip(
        song ? say("Changes to the tone, chords, progression, lyrics and track are saved into this song "
                   "as you make them")
             : say("Songs keep a tone, chords, progression, lyrics and backing track together. Save "
                   "what's here as a song, or open one."));
}

// Runs on every aboutToShow, so the items match the model at the moment of opening and nothing has
// to keep them up to date in between.
void SongMenu::rebuildMenu() {
    menu_->reset();
    const std::vector<Song>& songs = model_.songs();
    // A disabled line stands in for the list, so the top of the menu is not blank.
    if (songs.empty()) menu_->addAction(say("No songs yet"))->setEnabled(false);
    const QString current = model_.currentSongID().value_or(QString());
    for (const Song& song : songs) {
        const QString id = QString::fromStdString(song.id);
        QAction* item = menu_->addAction(menuTitle(QString::fromStdString(song.name)));
        item->setData(id);
        if (id == current) {
            item->setIcon(Icons::icon(QStringLiteral("checkmark"), Theme::text()));
            item->setProperty("current", true);
        }
        // Opening the song already open changes nothing; the model sees to that.
        connect(item, &QAction::triggered, this, [this, id] { model_.openSong(id); });
    }
    menu_->addSeparator();
    connect(menu_->addAction(say("New Empty Song…")), &QAction::triggered, this,
            [this] { model_.songNaming = SongNaming::empty; });
    connect(menu_->addAction(say("Save as New Song…")), &QAction::triggered, this,
            [this] { model_.songNaming = SongNaming::copy; });
    // These commands act on the open song, so they are left out altogether when there is none.
    if (const Song* song = model_.currentSong()) {
        menu_->addSeparator();
        connect(menu_->addAction(say("Rename…")), &QAction::triggered, this,
                [this] { model_.songNaming = SongNaming::rename; });
        connect(menu_->addAction(say("Close Song")), &QAction::triggered, this,
                [this] { model_.closeSong(); });
        // One click, no question: the song list keeps no undo, but the screen stays as it is.
        QAction* remove =
            menu_->addDestructive(menuTitle(say("Delete “%1”").arg(QString::fromStdString(song->name))));
        // The name is put in before menuTitle runs, so its ampersands are doubled along with the
        // rest of the title.
        connect(remove, &QAction::triggered, this, [this] { model_.deleteCurrentSong(); });
    }
}

// ---- MeetingBadge ----

MeetingBadge::MeetingBadge(AppModel& model, QWidget* parent) : FaceButton({}, parent), model_(model) {
    Look look;
    look.symbol = QStringLiteral("person.wave.2.fill");
    look.symbolSize = 13;
    look.font = Theme::font(11, QFont::Bold);
    look.foreground = Qt::black;
    look.fill = Theme::accent();
    // A negative radius asks FaceButton for a capsule.
    look.radius = -1;
    look.padX = 10;
    look.padY = 6;
    look.spacing = 5;
    setLook(look);
    setText(say("Meeting Mode"));
    setAccessibleName(text());
    setToolTip(say("Meeting Mode is on: your voice and guitar are going to the call (Meta+Ctrl+M)"));
    connect(this, &QAbstractButton::clicked, this, [this] { model_.showMeeting = true; });
    // The text and look never change, so the subscription only has to switch visibility.
    subscription_ = model.meetingMode.subscribe([this] { setVisible(model_.meetingMode()); });
    setVisible(model.meetingMode());
}

// ---- RemoteIndicator ----

RemoteIndicator::RemoteIndicator(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    subscription_ = model.remoteClients.subscribe([this] { refresh(); });
    refresh();
}

// An empty list leaves the tooltip without a name, which does not show because the indicator is
// hidden in that case.
void RemoteIndicator::refresh() {
    const QStringList& phones = model_.remoteClients();
    setToolTip(say("Controlled from ") + phones.join(QStringLiteral(", ")));
    setAccessibleName(toolTip());
    setVisible(!phones.isEmpty());
}

void RemoteIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Icons::paint(p, QStringLiteral("iphone.radiowaves.left.and.right"), QRectF(rect()), Theme::ok());
}

// ---- UpdateBadge ----

UpdateBadge::UpdateBadge(AppModel& model, QWidget* parent) : FaceButton({}, parent), model_(model) {
    Look look;
    look.symbol = QStringLiteral("arrow.down.circle.fill");
    look.symbolSize = 13;
    look.font = Theme::font(11, QFont::Bold);
    look.foreground = Qt::black;
    look.fill = Theme::accent();
    look.radius = -1;
    look.padX = 10;
    look.padY = 6;
    look.spacing = 5;
    setLook(look);
    connect(this, &QAbstractButton::clicked, this, [this] { model_.showUpdate = true; });
    subscription_ = model.update.subscribe([this] { refresh(); });
    refresh();
}

// UpdateBadgeLook decides which update states deserve a badge. For the others the old text simply
// stays on the hidden button until a new one replaces it.
void UpdateBadge::refresh() {
    const std::optional<UpdateBadgeLook> badge = UpdateBadgeLook::of(model_.update());
    if (badge) {
        setText(badge->title);
        setAccessibleName(badge->title);
        setToolTip(badge->help);
        updateGeometry();
    }
    setVisible(badge.has_value());
}

} // namespace fv
