// The player's handle on presets in the header: previous and next, the current preset's name opening the
// preset menu, and the last pack message until it is clicked away. The menu is rebuilt from the model
// each time it opens; every command is the model's.
#pragma once

#include "core/Observable.h"
#include "window/HeaderBarLayout.h"
#include "window/HeaderPieces.h"

#include <QLabel>
#include <QWidget>

#include <optional>
#include <vector>

namespace fv {

class AppModel;

// The message beside the preset bar: a pack error or a presets, songs or settings file that could not be
// read or written, in the warning colour, else the pack notice. A click clears what it shows.
class PackMessageLabel : public QLabel {
    Q_OBJECT

public:
    explicit PackMessageLabel(AppModel& model, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasMessage() const { return hasMessage_; }
    // The width the message takes where there is room for it.
    int fullWidth() const { return width_; }
    // A header too crowded even in its compact layout leaves the message out until there is room; a
    // settings failure stays, narrowed to two lines cut short (the whole text in its tip).
    void setRoom(bool room);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refresh();
    std::optional<PackMessage> message() const;

    AppModel& model_;
    int width_ = 0;         // at full width
    bool narrowed_ = false; // shown in its narrowest form
    bool hasMessage_ = false;
    bool room_ = true;
    std::vector<Subscription> subscriptions_;
};

class PresetBar : public QWidget {
    Q_OBJECT

public:
    explicit PresetBar(AppModel& model, QWidget* parent = nullptr);

    FaceButton* previousButton() const { return previous_; }
    FaceButton* nextButton() const { return next_; }
    FaceButton* menuButton() const { return menuButton_; }
    PackMessageLabel* packMessage() const { return message_; }
    // The menu, as it is when it opens (rebuilt from the model each time).
    HeaderMenu* menu() const { return menu_; }
    void rebuildMenu();
    // The bar's width with its pack message, whether or not there is room to show it.
    int fullWidth() const;
    void setMessageRoom(bool room) { message_->setRoom(room); }

private:
    void refresh();

    AppModel& model_;
    FaceButton* previous_;
    FaceButton* menuButton_;
    FaceButton* next_;
    PackMessageLabel* message_;
    HeaderMenu* menu_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
