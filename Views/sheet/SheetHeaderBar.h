// The bar over the song page's sheet: the caption or the sheet's title with its sub-line, the sheet
// library's button and its popover, the editor's Paste, Cancel and Done, the key control, the capo chip,
// a slot for the scroll controls, the text size buttons, the edit button, the sheet menu and the
// performance button. Which of them stand there and what they do is decided in the model
// (sheethead/SheetHeader.h); absent elements are hidden and take no room.
#pragma once

#include "core/Observable.h"
#include "sheethead/SheetHeader.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QMenu;
class QPushButton;

namespace fv {

class AppModel;
class IconButton;
class SheetLibraryPopover;
class SheetPageState;

// The title and the sub-line side by side; when the bar is narrow the sub-line gives up its room first,
// then the title is cut off.
class SheetTitleBlock : public QWidget {
public:
    explicit SheetTitleBlock(QWidget* parent = nullptr);
    void set(const std::optional<QString>& title, const std::optional<SheetSubLine>& subLine);
    // The texts as drawn at the present width, elided where cut; empty when not drawn.
    QString titleShown() const;
    QString subLineShown() const;
    const std::optional<SheetSubLine>& subLine() const { return subLine_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 24}; }
    // The room the title keeps before the controls give way: its first characters (all of a short
    // title) with the ellipsis; none without a title.
    int keptWidth() const;
    static constexpr int kKeptCharacters = 24;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> title_;
    std::optional<SheetSubLine> subLine_;
};

// The key button: "KEY", the written key, an arrow and the current key.
class KeyButton : public QAbstractButton {
public:
    explicit KeyButton(QWidget* parent = nullptr);
    void setFace(const SheetKeyFace& face);
    const SheetKeyFace& face() const { return face_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SheetKeyFace face_;
};

// "−", the key button and "+" on one rounded rectangle.
class KeyControl : public QWidget {
public:
    KeyControl(AppModel& model, QWidget* parent = nullptr);
    void setFace(const SheetKeyFace& face);
    IconButton* down() const { return down_; }
    KeyButton* key() const { return key_; }
    IconButton* up() const { return up_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconButton* down_;
    KeyButton* key_;
    IconButton* up_;
};

// "Capo N" outlined in the accent colour.
class CapoChip : public QWidget {
public:
    explicit CapoChip(QWidget* parent = nullptr);
    void setFret(std::int64_t fret);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// "Performance Mode" / "Exit Performance" on the accent colour; compact, its symbol alone.
class PerformanceButton : public QAbstractButton {
public:
    explicit PerformanceButton(QWidget* parent = nullptr);
    void setFace(const PerformanceFace& face);
    const PerformanceFace& face() const { return face_; }
    void setCompact(bool compact);
    bool compact() const { return compact_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PerformanceFace face_;
    bool compact_ = false;
};

class SheetHeaderBar : public QWidget {
public:
    SheetHeaderBar(SheetPageState& page, QWidget* parent = nullptr);
    ~SheetHeaderBar() override;

    // The elements, for the scroll controls to fill their slot (it shows once it holds a widget and the
    // sheet has content) and for tests.
    QLabel* caption() const { return caption_; }
    IconButton* libraryButton() const { return library_; }
    SheetTitleBlock* titleBlock() const { return titleBlock_; }
    QPushButton* pasteButton() const { return paste_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* doneButton() const { return done_; }
    KeyControl* keyControl() const { return keys_; }
    CapoChip* capoChip() const { return capo_; }
    QWidget* scrollSlot() const { return scrollSlot_; }
    IconButton* smallerButton() const { return smaller_; }
    IconButton* largerButton() const { return larger_; }
    IconButton* editButton() const { return edit_; }
    IconButton* menuButton() const { return menuButton_; }
    QMenu* menu() const { return menu_; }
    PerformanceButton* performanceButton() const { return performance_; }
    // The open library, or null.
    SheetLibraryPopover* libraryPopover() const;

    // Puts the scroll controls into their slot and shows them at once when the sheet has content.
    void fillScrollSlot(QWidget* controls);

    // Fills the sheet menu as it is now (done each time it opens).
    void rebuildMenu();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void followLibrary();
    // The controls give way, one after another, until the title has the room it keeps.
    void fitTitle();
    void giveWay(int steps);
    int titleRoom() const;

    SheetPageState& page_;
    AppModel& model_;
    QLabel* caption_;
    IconButton* library_;
    SheetTitleBlock* titleBlock_;
    QPushButton* paste_;
    QPushButton* cancel_;
    QPushButton* done_;
    KeyControl* keys_;
    CapoChip* capo_;
    QWidget* scrollSlot_;
    IconButton* smaller_;
    IconButton* larger_;
    IconButton* edit_;
    IconButton* menuButton_;
    QMenu* menu_;
    PerformanceButton* performance_;
    QPointer<SheetLibraryPopover> popover_;
    bool fitting_ = false;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
