// The application's one main window: the content, the menu bar built from the window's commands, the
// sheets that open while a model field asks for them, and the two naming prompts.
#pragma once

#include "core/Observable.h"
#include "window/WindowCommands.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QDialog;
class QLineEdit;
class QMenu;

namespace fv {

class AppModel;
class ContentView;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(AppModel& model, QWidget* parent = nullptr);
    ~MainWindow() override;

    ContentView* content() const { return content_; }
    // The menu item of a command (every command has one, also while its item is hidden).
    QAction* action(Command command) const;
    // The song items of the Song menu, in order.
    QList<QAction*> songActions() const;

    // Runs once, on the next turn of the event loop after the content first came on screen.
    std::function<void()> onContentShown;

    // Brings the window's titles, enabled states and song items in line with the model.
    void refreshMenus();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    void rebuildSongItems();
    void buildSheets();
    void buildPrompts();
    void openSavePresetPrompt();
    void openSongNamePrompt();

    AppModel& model_;
    ContentView* content_;
    std::map<Command, QAction*> actions_;
    QMenu* songMenu_ = nullptr;
    QAction* songDivider_ = nullptr;
    QList<QAction*> songActions_;
    QDialog* savePresetPrompt_ = nullptr;
    QLineEdit* presetName_ = nullptr;
    QDialog* songNamePrompt_ = nullptr;
    QLineEdit* songName_ = nullptr;
    std::vector<Subscription> subscriptions_;
    bool shown_ = false;
};

} // namespace fv
