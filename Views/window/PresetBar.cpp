/*
 * Shows the current preset with arrows to step through the list, a menu to load and manage presets
 * and packs, and a message that a click dismisses. Both widgets subscribe to the model and rebuild
 * what they show from its fields, so a click only changes the model and the display follows. The
 * menu is the exception: it is filled anew each time it is about to open. The message label works
 * out its own width, and the bar adds that to its full width whether or not the label has room to
 * show.
 */
#include "window/PresetBar.h"

#include "core/AppModel.h"
#include "kit/TextFit.h"
#include "kit/Theme.h"
#include "window/HeaderBarLayout.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QMouseEvent>

#include <cmath>

namespace fv {
namespace {

// In pixels: the usual limit for a message, the wider limit for texts that need it, and the width
// a crowded header may squeeze it down to.
constexpr int kPackMessageWidth = 220;
constexpr int kPackMessageMaxWidth = 440;
constexpr int kPackMessageMinWidth = 90;

// The header's texts, looked up under one context whatever class shows them.
QString say(const char* text) {
    return QCoreApplication::translate("HeaderBar", text);
}

FaceButton::Look arrowLook(const QString& symbol) {
    FaceButton::Look look;
    look.symbol = symbol;
    look.symbolSize = 12;
    look.foreground = Theme::text();
    look.fill = Qt::transparent;
    look.padX = 5;
    look.padY = 5;
    look.height = 22;
    look.minWidth = 22;
    return look;
}

FaceButton::Look menuLook() {
    FaceButton::Look look;
    look.symbol = QStringLiteral("dial.medium.fill");
    look.symbolSize = 13;
    look.symbolColour = Theme::secondary();
    look.font = Theme::font(13, QFont::Bold);
    look.foreground = Theme::text();
    // Black at 77 of 255, about 30 % opaque, so the button darkens the header behind it.
    look.fill = QColor(0, 0, 0, 77);
    look.radius = 7;
    look.padX = 10;
    look.padY = 5;
    look.faceWidth = 150;
    look.menuIndicator = true;
    return look;
}

} // namespace

// ---- PackMessageLabel ----

PackMessageLabel::PackMessageLabel(AppModel& model, QWidget* parent) : QLabel(parent), model_(model) {
    setObjectName(QStringLiteral("PackMessage"));
    setTextFormat(Qt::PlainText); // pack names come from files
    setWordWrap(true);
    setFont(Theme::font(11, QFont::DemiBold));
    // Two lines high whatever the text, so the header does not change height with the message. It
    // is measured after setFont, and refresh tests texts against it.
    setFixedHeight(fontMetrics().lineSpacing() * 2 + 2);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setToolTip(say("Click to dismiss"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // These are the five fields message() reads. A new kind of message needs a subscription here,
    // an entry there and a case in mousePressEvent, or it would appear late or not go away.
    subscriptions_.push_back(model.packError.subscribe([this] { refresh(); }));
    subscriptions_.push_back(model.packNotice.subscribe([this] { refresh(); }));
    subscriptions_.push_back(model.presetError.subscribe([this] { refresh(); }));
    subscriptions_.push_back(model.songError.subscribe([this] { refresh(); }));
    subscriptions_.push_back(model.settingsError.subscribe([this] { refresh(); }));
    refresh();
}

// Reads the fields afresh on each call, so refresh and a click judge the same current state. Which
// text wins when several are set is decided by PackMessage::of.
std::optional<PackMessage> PackMessageLabel::message() const {
    return PackMessage::of(PackMessage::Texts{.packError = model_.packError(),
                                              .presetError = model_.presetError(),
                                              .songError = model_.songError(),
                                              .settingsError = model_.settingsError(),
                                              .packNotice = model_.packNotice()});
}

void PackMessageLabel::refresh() {
    const std::optional<PackMessage> message = this->message();
    // Kept apart from visibility: a message hidden for lack of room still counts here, and so in
    // PresetBar::fullWidth.
    hasMessage_ = message.has_value();
    // Settings that are not kept must be seen whatever else the header holds.
    narrowed_ = message && !room_ && message->source == PackMessage::Source::settingsError;
    // With room, any message shows. Without room only a settings error does, in its narrowed form.
    setVisible(hasMessage_ && (room_ || narrowed_));
    if (!message) return;
    // The full text must be in place before the loop below, because heightForWidth measures what
    // the label holds.
    setText(message->text);
    // A long file name may not fit in two lines: the whole text is in the tip.
    setToolTip(message->text + QLatin1Char('\n') + say("Click to dismiss"));
    // As wide as the text wants, up to the limit; longer texts wrap onto a second line, and a crowded
    // header may narrow it further. A text that would need a third line (a kept file's long name) widens
    // it, up to a wider limit, so that the name shows whole.
    const int natural = int(std::ceil(fontMetrics().horizontalAdvance(message->text))) + 2;
    // Wrapping breaks at spaces, so a long file name cannot be split and the label must be at
    // least as wide as its longest word.
    int longestWord = 0;
    for (const QString& word : message->text.split(QLatin1Char(' ')))
        longestWord = std::max(longestWord, int(std::ceil(fontMetrics().horizontalAdvance(word))) + 2);
    // A text 150 wide gets 150. One 600 wide gets 220, or 300 if it holds a word that wide; a word
    // of 500 is held to 440.
    int width = std::max(std::min(kPackMessageWidth, natural), std::min(longestWord, kPackMessageMaxWidth));
    // Widens in steps of 8 until two lines are enough or the limit is reached. The last step can
    // pass the limit slightly: starting at 220, a text that never fits ends at 444.
    while (width < std::min(natural, kPackMessageMaxWidth) && heightForWidth(width) > height())
        width += 8;
    width_ = width;
    // Shortened only after measuring, so width_ still describes the whole text. The fitted lines
    // are 88 wide, 2 less than the label.
    if (narrowed_) setText(fittedLines(message->text, font(), kPackMessageMinWidth - 2, 2).join(u'\n'));
    const int shown = narrowed_ ? std::min(width_, kPackMessageMinWidth) : width_;
    // The range lets the layout choose: a message 220 wide may be squeezed to 90, while one 60
    // wide stays at 60.
    setMinimumWidth(std::min(shown, kPackMessageMinWidth));
    setMaximumWidth(shown);
    updateGeometry();
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, message->isError ? Theme::warn() : Theme::ok());
    setPalette(pal);
}

// The early return matters because refresh calls updateGeometry: a caller that sets the room
// during layout would otherwise start another layout each time.
void PackMessageLabel::setRoom(bool room) {
    if (room == room_) return;
    room_ = room;
    refresh();
}

// Has to agree with the maximum width set in refresh, narrowed or not.
QSize PackMessageLabel::sizeHint() const {
    return {narrowed_ ? std::min(width_, kPackMessageMinWidth) : width_, height()};
}

QSize PackMessageLabel::minimumSizeHint() const {
    return {minimumWidth(), height()};
}

void PackMessageLabel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Asked again at the click, so what is dismissed is the message that currently wins, not one
    // remembered from an earlier refresh.
    const std::optional<PackMessage> shown = message();
    if (!shown) return;
    // A pack message goes as a whole; a store's failure goes alone, and the next one (if any) shows.
    switch (shown->source) {
    case PackMessage::Source::packError:
    case PackMessage::Source::packNotice:
        // Both are cleared, so a notice does not come up from behind the error just dismissed.
        model_.packError = std::nullopt;
        model_.packNotice = std::nullopt;
        break;
    case PackMessage::Source::presetError:
        model_.presetError = std::nullopt;
        break;
    case PackMessage::Source::songError:
        model_.songError = std::nullopt;
        break;
    case PackMessage::Source::settingsError:
        model_.settingsError = std::nullopt;
        break;
    }
}

// ---- PresetBar ----

PresetBar::PresetBar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // Only the pack message gives way in a crowded header.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    previous_ = new FaceButton(arrowLook(QStringLiteral("chevron.left")), this);
    previous_->setObjectName(QStringLiteral("PreviousPreset"));
    previous_->setToolTip(say("Previous preset (Ctrl+←)"));
    previous_->setAccessibleName(previous_->toolTip());
    menuButton_ = new FaceButton(menuLook(), this);
    menuButton_->setObjectName(QStringLiteral("PresetMenu"));
    next_ = new FaceButton(arrowLook(QStringLiteral("chevron.right")), this);
    next_->setObjectName(QStringLiteral("NextPreset"));
    next_->setToolTip(say("Next preset (Ctrl+→)"));
    next_->setAccessibleName(next_->toolTip());
    message_ = new PackMessageLabel(model, this);
    menu_ = new HeaderMenu(this);
    menu_->setObjectName(QStringLiteral("PresetMenuItems"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(previous_);
    row->addWidget(menuButton_);
    row->addWidget(next_);
    row->addWidget(message_);

    connect(previous_, &QAbstractButton::clicked, this, [this] { model_.stepPreset(-1); });
    connect(next_, &QAbstractButton::clicked, this, [this] { model_.stepPreset(1); });
    // Opens with its top left corner at the button's bottom left. The call returns at once, and
    // the choice arrives through the item's own connection.
    connect(menuButton_, &QAbstractButton::clicked, this,
            [this] { menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))); });
    // The menu also depends on state the bar does not watch, such as whether the preset is
    // modified, so it is rebuilt at the moment of opening.
    connect(menu_, &QMenu::aboutToShow, this, &PresetBar::rebuildMenu);

    auto watch = [this](const auto& field) {
        subscriptions_.push_back(field.subscribe([this] { refresh(); }));
    };
    watch(model.presets);
    watch(model.currentPresetID);
    // The message fields do not affect the preset's name; they are watched because refresh also
    // announces the bar's new size.
    watch(model.packError);
    watch(model.packNotice);
    watch(model.presetError);
    watch(model.songError);
    watch(model.settingsError);
    refresh();
    rebuildMenu();
}

void PresetBar::refresh() {
    const std::vector<Preset>& presets = model_.presets();
    const QString id = model_.currentPresetID().value_or(QString());
    const auto current =
        std::find_if(presets.begin(), presets.end(), [&](const Preset& p) { return p.id == id; });
    // Both tests are needed: a missing id reads as an empty string, which must not count as a
    // match, and an id may name a preset no longer in the list. Either way the button says
    // Untitled.
    const bool has = model_.currentPresetID().has_value() && current != presets.end();
    menuButton_->setText(has ? current->name : say("Untitled"));
    menuButton_->setAccessibleName(menuButton_->text());
    updateGeometry(); // the pack message comes and goes
}

// The width at which nothing is squeezed. The spacing has to equal the one set on the row in the
// constructor, or the sum would be off.
int PresetBar::fullWidth() const {
    const int spacing = 4;
    int width = previous_->sizeHint().width() + menuButton_->sizeHint().width() + next_->sizeHint().width() +
                2 * spacing;
    if (message_->hasMessage()) width += spacing + message_->fullWidth();
    return width;
}

void PresetBar::rebuildMenu() {
    menu_->reset();
    const std::vector<Preset>& presets = model_.presets();
    // Points into the model's own list and is used only within this call, as the list may change
    // afterwards.
    const Preset* current = nullptr;
    if (const std::optional<QString>& id = model_.currentPresetID()) {
        for (const Preset& p : presets)
            if (p.id == *id) {
                current = &p;
                break;
            }
    }
    // The shape is plain data saying which sections and items there are; the rest of the method
    // turns it into actions.
    const std::vector<Preset> user = model_.userPresets();
    const PresetMenu shape = PresetMenu::of(user, model_.factoryPresets(), model_.packs(), current,
                                            model_.isModified(), model_.advanced());

    for (const PresetSection& section : shape.sections) {
        menu_->addSection(section.title);
        for (const Preset& preset : section.presets) {
            QAction* item = menu_->addAction(menuTitle(preset.name));
            item->setData(preset.id);
            // The preset is captured by value because the shape it comes from is gone once this
            // method returns, long before the item is clicked.
            connect(item, &QAction::triggered, this, [this, preset] { model_.load(preset); });
        }
    }
    menu_->addSeparator();
    connect(menu_->addAction(say("Save")), &QAction::triggered, this, [this] {
        // Only the player's own preset can be overwritten; any other sound is saved under a new name.
        if (!model_.saveCurrentPreset()) emit model_.showSaveAs();
    });
    // MainWindow answers this signal with its naming prompt, the same one Save falls back to.
    connect(menu_->addAction(say("Save As…")), &QAction::triggered, this,
            [this] { emit model_.showSaveAs(); });
    // Reset and delete appear only when the shape offers them, instead of standing disabled.
    if (shape.reset != PresetMenu::Reset::none)
        connect(menu_->addAction(shape.resetTitle()), &QAction::triggered, this,
                [this] { model_.resetPreset(); });
    if (shape.deleteTitle)
        connect(menu_->addDestructive(menuTitle(*shape.deleteTitle)), &QAction::triggered, this,
                [this] { model_.deleteCurrentPreset(); });

    if (!shape.packsSubmenu) return;
    menu_->addSeparator();
    auto* packs = new HeaderMenu(menu_);
    packs->setTitle(say("Packs"));
    packs->setObjectName(QStringLiteral("PacksMenu"));
    menu_->addMenu(packs);
    connect(packs->addAction(say("Install a Pack…")), &QAction::triggered, this,
            [this] { model_.choosePack(); });
    QAction* exportItem = packs->addAction(say("Save My Presets as a Pack…"));
    // Unlike reset and delete, this item stays in the menu and is greyed out when it cannot be
    // used.
    exportItem->setEnabled(shape.exportEnabled);
    connect(exportItem, &QAction::triggered, this, [this] { model_.exportPack(); });
    connect(packs->addAction(say("Show Packs in File Manager")), &QAction::triggered, this,
            [this] { model_.revealPacks(); });
    const std::vector<TonePack>& installed = model_.packs();
    // Leaves before the separator is added, so the submenu does not end in an empty section.
    if (installed.empty()) return;
    packs->addSeparator();
    // Titles and packs are matched by position, and the loop stops at the shorter list: three
    // packs with two titles would give two items.
    for (size_t i = 0; i < installed.size() && i < size_t(shape.removeTitles.size()); ++i) {
        // A copy, since the model's list may have changed by the time the item is chosen.
        const TonePack pack = installed[i];
        // The model asks the player to confirm before anything is removed.
        connect(packs->addDestructive(menuTitle(shape.removeTitles[qsizetype(i)])), &QAction::triggered, this,
                [this, pack] { model_.removePack(pack); });
    }
}

} // namespace fv
