/*
 * Connects the window and the model in both directions: menu items and prompts call into the
 * model, and subscriptions to its fields call back to bring the window up to date. Menu state has
 * one path, refreshMenus, which runs when a watched field changes, when a menu opens and after a
 * command. The preset prompt opens on a signal from the model, while the song prompt follows a
 * model field and clears it when it closes. The hooks the constructor puts into the model are
 * taken out in the destructor, so the model has to outlive the window.
 */
#include "window/MainWindow.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "kit/LevelMeter.h"
#include "kit/Theme.h"
#include "meeting/MeetingView.h"
#include "settings/AudioSettingsSheet.h"
#include "setup/SetupGuideSheet.h"
#include "sheet/SheetDialogs.h"
#include "track/ChordReviewView.h"
#include "track/TrackTrimView.h"
#include "updates/UpdateView.h"
#include "window/ContentSize.h"
#include "window/ContentView.h"
#include "window/FilePanels.h"
#include "window/PlaceholderPanel.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include <functional>

namespace fv {
namespace {

// A screen shown over the window while a model field is set; closing it by hand clears the field.
class Sheet final : public QDialog {
public:
    // `done`: what the Done button does; by default it clears the field.
    Sheet(QWidget* parent, const QString& screen, QSize size, Observed<bool>& field, bool dismissable,
          bool doneButton, std::function<void()> done = {})
        : QDialog(parent), field_(field), dismissable_(dismissable), done_(std::move(done)) {
        setObjectName(screen + QStringLiteral("Sheet"));
        setWindowTitle(QCoreApplication::translate("MainWindow", "Fretvane"));
        setWindowModality(Qt::WindowModal);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new PlaceholderPanel(screen, size, this));
        if (doneButton) {
            auto* done = new QPushButton(QCoreApplication::translate("MainWindow", "Done"), this);
            done->setDefault(true);
            auto* row = new QHBoxLayout;
            row->setContentsMargins(16, 0, 16, 16);
            row->addStretch(1);
            row->addWidget(done);
            column->addLayout(row);
            connect(done, &QPushButton::clicked, this, [this] {
                if (done_)
                    done_();
                else
                    field_ = false;
            });
        }
        if (doneButton) {
            QPalette pal = palette();
            pal.setColor(QPalette::Window, Theme::panel());
            setPalette(pal);
            setAutoFillBackground(true);
        }
        subscription_ = field.subscribe([this] { follow(); });
        connect(this, &QDialog::finished, this, [this] {
            if (field_()) field_ = false;
        });
        follow();
    }

    void follow() {
        if (field_() && !isVisible())
            open();
        else if (!field_() && isVisible())
            QDialog::done(QDialog::Rejected);
    }

    void reject() override {
        // The setup guide closes only when its own flow clears the field.
        if (dismissable_) QDialog::reject();
    }

private:
    Observed<bool>& field_;
    bool dismissable_;
    std::function<void()> done_;
    Subscription subscription_;
};

// Plain text keeps a name with angle brackets from being read as markup, which QLabel would
// otherwise detect by itself.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A naming prompt: a title, a message, one text field and two buttons, on the panel colour.
QDialog* namingDialog(QWidget* parent, const QString& objectName, QLineEdit*& field, QLabel*& message,
                      QPushButton*& confirm) {
    // Each dialog is made once with the window as its parent and then reused, so what changes from
    // one opening to the next is set by the function that opens it.
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowModality(Qt::WindowModal);
    QPalette pal = dialog->palette();
    pal.setColor(QPalette::Window, Theme::panel());
    dialog->setPalette(pal);
    dialog->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(22, 20, 22, 18);
    column->setSpacing(10);
    // Stays empty until the caller sets the window title; the connection below copies it here, so
    // title bar and heading cannot differ.
    QLabel* title = plainLabel(QString(), dialog);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(16, QFont::Bold));
    message = plainLabel(QString(), dialog);
    message->setObjectName(QStringLiteral("message"));
    message->setFont(Theme::font(13));
    QPalette quiet = message->palette();
    quiet.setColor(QPalette::WindowText, Theme::secondary());
    message->setPalette(quiet);
    field = new QLineEdit(dialog);
    field->setObjectName(QStringLiteral("name"));
    field->setFont(Theme::font(14));
    // The button box puts confirm and cancel in the order the platform expects, going by their
    // roles.
    auto* buttons = new QDialogButtonBox(dialog);
    confirm = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("confirm"));
    // As the default button it also answers Enter pressed in the text field.
    confirm->setDefault(true);
    QPushButton* cancel = buttons->addButton(QCoreApplication::translate("ContentView", "Cancel"),
                                             QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The title follows the window's title, which names the prompt.
    QObject::connect(dialog, &QWidget::windowTitleChanged, title, &QLabel::setText);
    column->addWidget(title);
    column->addWidget(message);
    column->addSpacing(4);
    column->addWidget(field);
    column->addSpacing(6);
    column->addWidget(buttons);
    dialog->setMinimumWidth(400);
    return dialog;
}

} // namespace

// The menus and the two prompts are built once here. Later changes only reset their texts and
// states, except for the song items, which are deleted and made again.
MainWindow::MainWindow(AppModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QCoreApplication::translate("MainWindow", "Fretvane"));
    content_ = new ContentView(model, ContentView::Kind::window, this);
    setCentralWidget(content_);
    buildMenus();
    ContentSize::setUp(*this);
    buildSheets();
    buildPrompts();
    installSheetDialogs(model_, this);
    content_->setFocus();
    installFilePanels(model_, this);
    // The tick's levels go straight to the meter views, which share the channel order.
    model_.meters.feed = [](MeterChannel channel, float db) {
        // The cast carries over the number alone. A channel inserted in just one of the two enums
        // would still compile and send levels to the wrong meter.
        MeterFeed::shared().publish(static_cast<MeterFeed::Channel>(channel), db);
    };
}

// Runs while the model still exists. Without this the model would go on publishing levels and keep
// the file panel hooks after the window they were installed for is gone.
MainWindow::~MainWindow() {
    model_.meters.feed = nullptr;
    removeFilePanels(model_);
}

// Looks up without inserting, since refreshMenus dereferences each entry of the map and a null one
// would crash it. A command that has no row gives nullptr.
QAction* MainWindow::action(Command command) const {
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

QList<QAction*> MainWindow::songActions() const {
    return songActions_;
}

void MainWindow::buildMenus() {
    for (const MenuSpec& spec : menus()) {
        QMenu* menu = menuBar()->addMenu(LK(QString::fromUtf8(spec.title)));
        // Compares the title from the table, before translation, so the About item lands in the
        // same menu in each language.
        const bool applicationMenu = spec.title == std::string_view("Fretvane");
        if (applicationMenu) {
            QAction* about = menu->addAction(QCoreApplication::translate("MainWindow", "About Fretvane"));
            connect(about, &QAction::triggered, this, [this] {
                QMessageBox::about(this, QCoreApplication::translate("MainWindow", "About Fretvane"),
                                   QStringLiteral("Fretvane %1").arg(QCoreApplication::applicationVersion()));
            });
        }
        for (const MenuRow& row : spec.rows) {
            if (!row.command) {
                menu->addSeparator();
                continue;
            }
            // Copied out of the row because the lambda below captures it and runs long after this
            // loop.
            const Command command = *row.command;
            // Created without a text: the refreshMenus call at the end of this function supplies
            // it, together with the enabled and visible states.
            QAction* action = menu->addAction(QString());
            // A row without a shortcut holds an empty string, recognised by its first character,
            // so the pointer itself must not be null.
            if (*row.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
            // Shortcuts work wherever the window has focus, the menus closed or not.
            action->setShortcutContext(Qt::WindowShortcut);
            // Quit bypasses perform and ends the application directly. The role lets macOS move
            // the item to its application menu.
            if (command == Command::quit) {
                action->setMenuRole(QAction::QuitRole);
                connect(action, &QAction::triggered, this, [] { QCoreApplication::quit(); });
            } else {
                // The refresh after the command picks up state that changed without any watched
                // field reporting it.
                connect(action, &QAction::triggered, this, [this, command] {
                    perform(model_, command);
                    refreshMenus();
                });
            }
            // One row per command: a second row would replace the first in the map, and the first
            // item would keep its empty text because refreshMenus walks the map.
            actions_[command] = action;
        }
        // The divider is the last entry when this runs, so song items appended later stand below
        // it. It stays hidden until there are songs to divide off.
        if (spec.listsSongs) {
            songMenu_ = menu;
            songDivider_ = menu->addSeparator();
            songDivider_->setVisible(false);
        }
        // A menu that opens shows the state of this moment.
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::refreshMenus);
    }

    // Every field a title, an enabled state or an item depends on.
    auto watch = [this](const auto& field) {
        // A generic lambda, as the fields hold different types. The subscriptions are kept in a
        // member so that they last beyond this function.
        subscriptions_.push_back(field.subscribe([this] { refreshMenus(); }));
    };
    const TransportModel& t = model_.transport;
    const ChordBook& book = model_.chordBook;
    // A title or state that comes to depend on another field needs a line here. Opening a menu
    // refreshes it anyway, but a shortcut works with the menus closed, and a stale disabled item
    // would ignore its key.
    watch(model_.state);
    watch(model_.status);
    watch(model_.showTuner);
    watch(model_.advanced);
    watch(model_.presets);
    watch(model_.songs);
    watch(model_.currentSongID);
    watch(model_.performanceMode);
    watch(model_.macAudioEnabled);
    watch(model_.stemLevels);
    watch(model_.chordDetection);
    watch(book.visible);
    watch(book.lyricsVisible);
    watch(book.lyricsScrolling);
    watch(book.bars);
    watch(book.editingText);
    watch(book.sheet);
    watch(t.progressionPlaying);
    watch(t.sectionEnd);
    watch(t.sectionMark);
    watch(t.trackLoaded);
    watch(t.trackPitch);
    watch(t.capturing);
    watch(t.recording);
    refreshMenus();
}

void MainWindow::refreshMenus() {
    for (const auto& [command, action] : actions_) {
        // Quit keeps a fixed title from its own translation context and is never disabled or
        // hidden, so the model is not asked about it.
        if (command == Command::quit) {
            action->setText(QCoreApplication::translate("MainWindow", "Quit Fretvane"));
            continue;
        }
        action->setText(LK(commandTitle(model_, command)));
        action->setEnabled(commandEnabled(model_, command));
        action->setVisible(commandShown(model_, command));
    }
    // Called on each refresh, though most fields have nothing to do with songs; the signature
    // check inside makes that cheap.
    rebuildSongItems();
}

void MainWindow::rebuildSongItems() {
    if (!songMenu_) return;
    const std::vector<Song>& songs = model_.songs();
    // Rebuilt only when the list or the current song differ from what the menu shows.
    QStringList wanted;
    // Each song adds its id and name, and the current id comes last, so renaming, reordering or
    // switching songs all change the result. Songs a "Blues" and b "Jam" with b current give a,
    // newline, Blues, tab, b, newline, Jam, tab, b.
    for (const Song& song : songs)
        wanted << QString::fromStdString(song.id) + QLatin1Char('\n') + QString::fromStdString(song.name);
    wanted << model_.currentSongID().value_or(QString());
    const QString signature = wanted.join(QLatin1Char('\t'));
    // A menu never filled has no such property and reads as an empty string. With no songs and no
    // current one the signature is empty too, so the first call returns here and the divider stays
    // hidden as built.
    if (songMenu_->property("songs").toString() == signature) return;
    songMenu_->setProperty("songs", signature);

    // Deleting an action also takes it out of the menu. The list is cleared right after, so it
    // holds no dead pointers when the new items are added.
    for (QAction* a : songActions_)
        delete a;
    songActions_.clear();
    songDivider_->setVisible(!songs.empty());
    for (const Song& song : songs) {
        // Names are shown as stored: an ampersand is a letter here, not a mnemonic.
        QString title = QString::fromStdString(song.name);
        // "Rock & Roll" becomes "Rock && Roll", which the menu draws with a single ampersand.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* item = songMenu_->addAction(title);
        const QString id = QString::fromStdString(song.id);
        // The current song is listed but cannot be chosen again. With no current song the
        // comparison is against an empty id.
        item->setEnabled(id != model_.currentSongID().value_or(QString()));
        // The item keeps its own copy of the id, since the song in the model's list may be gone by
        // the time it is clicked.
        connect(item, &QAction::triggered, this, [this, id] { model_.openSong(id); });
        songActions_ << item;
    }
}

// No pointers are kept: each sheet receives the model and the window, and this class does not
// touch it again.
void MainWindow::buildSheets() {
    new AudioSettingsSheet(model_, this);
    new SetupGuideSheet(model_, this);
    // Every other sheet the player may close has a Done button.
    new UpdateSheet(model_, this);
    new TrackTrimSheet(model_, this);
    new MeetingSheet(model_, this);
    new ChordReviewSheet(model_, this);
}

// Both locals serve only to set texts here and are overwritten by the second namingDialog call, so
// no lambda may capture them by reference.
void MainWindow::buildPrompts() {
    QLabel* message = nullptr;
    QPushButton* confirm = nullptr;

    savePresetPrompt_ = namingDialog(this, QStringLiteral("SavePresetPrompt"), presetName_, message, confirm);
    savePresetPrompt_->setWindowTitle(QCoreApplication::translate("ContentView", "Save Preset"));
    presetName_->setPlaceholderText(QCoreApplication::translate("ContentView", "Preset name"));
    confirm->setText(QCoreApplication::translate("ContentView", "Save"));
    message->setText(QCoreApplication::translate(
        "ContentView",
        "Saves the current pedals, amp, cab and effects. Input gain and master volume aren't included."));
    connect(savePresetPrompt_, &QDialog::accepted, this, [this] { model_.savePreset(presetName_->text()); });
    connect(&model_, &AppModel::showSaveAs, this, &MainWindow::openSavePresetPrompt);

    songNamePrompt_ = namingDialog(this, QStringLiteral("SongNamePrompt"), songName_, message, confirm);
    songName_->setPlaceholderText(QCoreApplication::translate("ContentView", "Song name"));
    // The kind of naming comes from the property stored at opening, not from the model field. The
    // handler below clears that field on finished, so reading it here would depend on which of the
    // two signals Qt sends first.
    connect(songNamePrompt_, &QDialog::accepted, this, [this] {
        const QVariant naming = songNamePrompt_->property("naming");
        if (naming.isValid())
            confirmSongName(model_, static_cast<SongNaming>(naming.toInt()), songName_->text());
    });
    // Finished follows confirm, cancel and Escape alike, so the field is cleared however the
    // prompt ends. The dialog is already hidden by then, and the change this causes finds nothing
    // left to close.
    connect(songNamePrompt_, &QDialog::finished, this, [this] {
        if (model_.songNaming()) model_.songNaming = std::nullopt;
    });
    subscriptions_.push_back(model_.songNaming.subscribe([this] { openSongNamePrompt(); }));
}

// The name is filled in and selected at each request, so typing replaces the suggestion. Opening
// does not block: the result arrives later through the accepted signal.
void MainWindow::openSavePresetPrompt() {
    presetName_->setText(presetNamePrefill(model_.presets(), model_.currentPresetID()));
    presetName_->selectAll();
    if (!savePresetPrompt_->isVisible()) savePresetPrompt_->open();
}

// Follows the field both ways: a value fills and opens the prompt, an empty field closes it.
// Rejecting here leads to the finished handler, which finds the field already empty and leaves it
// alone.
void MainWindow::openSongNamePrompt() {
    const std::optional<SongNaming> naming = model_.songNaming();
    if (!naming) {
        if (songNamePrompt_->isVisible()) songNamePrompt_->reject();
        return;
    }
    const SongNamePrompt prompt = songNamePrompt(*naming, model_.currentSong());
    // Stored as a plain int, which the accepted handler casts back to the enum.
    songNamePrompt_->setProperty("naming", static_cast<int>(*naming));
    songNamePrompt_->setWindowTitle(prompt.title);
    // Found by the object names given in namingDialog. Renaming one there without changing it here
    // would make the lookup return null and crash.
    songNamePrompt_->findChild<QLabel*>(QStringLiteral("message"))->setText(prompt.message);
    songNamePrompt_->findChild<QPushButton*>(QStringLiteral("confirm"))->setText(prompt.confirm);
    songName_->setText(prompt.field);
    songName_->selectAll();
    // If the prompt is already up when the kind of naming changes, the steps above have updated it
    // in place.
    if (!songNamePrompt_->isVisible()) songNamePrompt_->open();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again whenever the window is hidden and shown; the flag lets only the first
    // one through.
    if (shown_) return;
    shown_ = true;
    // The zero timer waits for the event loop, so the callback does not run inside the show event.
    // It is tested only then, so it may still be assigned after show, and the timer is dropped if
    // the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (onContentShown) onContentShown();
    });
}

} // namespace fv
