// Hands the sheet the keys pressed in its window without the sheet holding the keyboard: an event filter
// on the application, installed while the page is in a window. Keys of other windows, and keys typed while
// a text input has the focus, pass untouched. Delete and Escape are claimed before the menus' shortcuts
// see them, but only when the sheet will use them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace fv {

class KeyCatcher final : public QObject {
public:
    // `wants`: whether the sheet would use the key now; `onKey`: use it, true when it did.
    KeyCatcher(QWidget* page, std::function<bool(int)> wants, std::function<bool(int)> onKey);
    ~KeyCatcher() override;

    void start();
    void stop();
    bool running() const { return running_; }

    // A line edit, text edit, plain-text edit, editable combo box or spin box.
    static bool isTextInput(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> page_;
    std::function<bool(int)> wants_;
    std::function<bool(int)> onKey_;
    bool running_ = false;
};

} // namespace fv
