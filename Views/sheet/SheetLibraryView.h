// The sheet library: a search field, the sheets opened lately and the sheet folder's files under their
// headings (or a notice), and the buttons to open any file, show the folder and choose another one. It
// lists the folder when it comes on screen; what it lists and what a click does are the library state's
// (sheethead/SheetLibraryState.h). The popover holds it under the header's library button.
#pragma once

#include "core/Observable.h"
#include "sheethead/SheetLibraryState.h"

#include <QWidget>

#include <vector>

class QLineEdit;
class QPushButton;
class QScrollArea;

namespace fv {

class AppModel;

// The listing, painted: headings, rows and the notice; only the rows in view are drawn.
class SheetLibraryList : public QWidget {
public:
    explicit SheetLibraryList(SheetLibraryState& state, QWidget* parent = nullptr);
    // Lays the listing out again from the state.
    void refresh();

    struct Item {
        enum class Kind { heading, row, notice } kind = Kind::row;
        QRectF box;
        QString text; // heading or notice
        SheetLibraryRow row;
    };
    const std::vector<Item>& items() const { return items_; }
    // The row at a point, or null.
    const Item* rowAt(const QPointF& at) const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    SheetLibraryState& state_;
    SheetLibraryListing listing_;
    std::vector<Item> items_;
    double height_ = 0;
};

class SheetLibraryView : public QWidget {
public:
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 440;

    // Comes on screen at once: the folder is listed and an old sheet error cleared.
    explicit SheetLibraryView(AppModel& model, QWidget* parent = nullptr);
    ~SheetLibraryView() override;

    SheetLibraryState& state() { return state_; }
    QLineEdit* searchField() const { return search_; }
    SheetLibraryList* list() const { return list_; }
    QPushButton* openFileButton() const { return openFile_; }
    QPushButton* showFolderButton() const { return showFolder_; }
    QPushButton* changeFolderButton() const { return changeFolder_; }

private:
    void refresh();

    SheetLibraryState state_;
    QLineEdit* search_;
    QScrollArea* scroller_;
    SheetLibraryList* list_;
    QPushButton* openFile_;
    QPushButton* showFolder_;
    QPushButton* changeFolder_;
    std::vector<Subscription> subscriptions_;
};

// The library in a popup under an anchor. Dismissed by the player (a click outside, Escape), it sets
// `AppModel.showSheetLibrary` back to false.
class SheetLibraryPopover : public QWidget {
public:
    SheetLibraryPopover(AppModel& model, QWidget* parent);
    SheetLibraryView* view() const { return view_; }
    // Under `anchor`, centred on it, kept on its screen; the search field takes the keyboard.
    void showUnder(QWidget* anchor);
    // Closes without touching the model's flag (the anchor went away or the flag was cleared).
    void closeQuietly();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    AppModel& model_;
    SheetLibraryView* view_;
    bool quiet_ = false;
};

} // namespace fv
