// The small painted pieces of the header: a button face of symbol and title on a filled shape, the page
// switch, the song menu, the Meeting Mode badge, the remote indicator and the header buttons, and a menu
// that shows its destructive items in the warning colour.
#pragma once

#include "core/Observable.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMenu>
#include <QSet>

#include <vector>

namespace fv {

class AppModel;

// A button whose face is an optional symbol and an optional title on a capsule or rounded rectangle; the
// whole shape takes clicks.
class FaceButton : public QAbstractButton {
    Q_OBJECT

public:
    struct Look {
        QString symbol;
        double symbolSize = 12; // the symbol's box, in points
        QFont font;
        QColor foreground;
        QColor symbolColour; // invalid: the foreground
        QColor fill;         // transparent: no shape drawn
        double radius = 7;   // negative: a capsule
        double padX = 10;
        double padY = 5;
        double spacing = 6;
        int height = 0;             // 0: natural
        int minWidth = 0;           // the whole button at least this wide
        int faceWidth = 0;          // >0: symbol and title take exactly this width, the title cut off to fit
        bool menuIndicator = false; // a small down chevron after the face
    };

    explicit FaceButton(Look look, QWidget* parent = nullptr);

    const Look& look() const { return look_; }
    void setLook(Look look);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};

// A menu whose destructive items (deleting, removing) are drawn in the warning colour.
class HeaderMenu : public QMenu {
    Q_OBJECT

public:
    explicit HeaderMenu(QWidget* parent = nullptr);
    // An item that destroys something; marked with the property "destructive".
    QAction* addDestructive(const QString& title);
    bool isDestructive(const QString& text) const { return destructive_.contains(text); }
    // Removes every item, submenus included.
    void reset();

private:
    QSet<QString> destructive_;
};

// A menu title shows a name as it is: an ampersand is a letter, not a mnemonic.
QString menuTitle(const QString& name);

// One header button: a symbol with an optional title, lit while its flag is on.
class HeaderButton : public FaceButton {
    Q_OBJECT

public:
    HeaderButton(const QString& symbol, const QString& title, const QString& label,
                 QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return active_; }
    // Full layout: the title beside the symbol; compact: the symbol alone in a 30 × 30 square.
    void setTitled(bool titled);
    bool isTitled() const { return titled_; }
    const QString& title() const { return title_; }
    // The width the button takes with its title, whichever layout it shows.
    int titledWidth() const;

private:
    Look lookFor(bool titled) const;

    QString symbol_;
    QString title_;
    bool active_ = false;
    bool titled_ = true;
};

// Song or Tone: which page shows.
class PageSwitch : public QWidget {
    Q_OBJECT

public:
    explicit PageSwitch(AppModel& model, QWidget* parent = nullptr);
    FaceButton* songButton() const { return song_; }
    FaceButton* toneButton() const { return tone_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    FaceButton* song_;
    FaceButton* tone_;
    std::vector<Subscription> subscriptions_;
};

// The current song's name, opening the menu of songs and song commands.
class SongMenu : public FaceButton {
    Q_OBJECT

public:
    explicit SongMenu(AppModel& model, QWidget* parent = nullptr);
    // The menu, as it is when it opens (rebuilt from the model each time).
    HeaderMenu* menu() const { return menu_; }
    void rebuildMenu();

private:
    void refresh();

    AppModel& model_;
    HeaderMenu* menu_;
    std::vector<Subscription> subscriptions_;
};

// Shown only while Meeting Mode is on; a click opens the Meeting Mode sheet.
class MeetingBadge : public FaceButton {
    Q_OBJECT

public:
    explicit MeetingBadge(AppModel& model, QWidget* parent = nullptr);

private:
    AppModel& model_;
    Subscription subscription_;
};

// Shown only while a phone is connected; names the phones in its help text.
class RemoteIndicator : public QWidget {
    Q_OBJECT

public:
    explicit RemoteIndicator(AppModel& model, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    Subscription subscription_;
};

// The update badge: "Update to V" on an accent capsule while a release is staged or must be installed
// by hand; hidden otherwise, taking no room. A click opens the update panel.
class UpdateBadge : public FaceButton {
    Q_OBJECT

public:
    explicit UpdateBadge(AppModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    AppModel& model_;
    Subscription subscription_;
};

} // namespace fv
