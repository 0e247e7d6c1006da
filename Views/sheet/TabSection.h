// A tab line of the sheet: the block drawn as engraved tab with an input layer over it, and, while the
// block is edited, the tool bar under it. A click starts writing at the clicked cell; keys and buttons edit
// the block cell by cell through the tab editor's rules (tabs/TabEditor.h), each change rewriting the sheet
// text at once.
#pragma once

#include "core/Observable.h"
#include "tabs/TabEditor.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace fv {

class AppModel;
class FlowLayout;
class TabBlockView;

// The layer over a block that takes its clicks, keys, focus and context menu.
class TabInput : public QWidget {
public:
    explicit TabInput(QWidget* parent = nullptr);

    std::function<bool(const TabAction&)> perform = [](const TabAction&) { return false; };
    std::function<void(QPointF)> onClick = [](QPointF) {};
    std::function<void()> onResign = [] {};
    std::function<void()> onAdd = [] {};
    std::function<void()> onDelete = [] {};
    // The refusal sound (the system's beep).
    std::function<void()> beep;

    bool active() const { return active_; }
    // The keyboard is taken on the next turn when the block becomes the edited one, and given up when it
    // stops being it.
    void setActive(bool active);

    static QString addBelowTitle();
    static QString deleteTitle();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool active_ = false;
};

// A technique button: a glyph in the accent and a title on a small plate.
class TabMarkButton : public QAbstractButton {
public:
    TabMarkButton(const QString& title, const QString& glyph, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString glyph_;
};

// The tool bar under the block being edited.
class TabToolbar : public QFrame {
public:
    TabToolbar(AppModel& model, std::function<bool(const TabAction&)> perform, std::function<void()> onDelete,
               QWidget* parent = nullptr);

    // The technique buttons, in order (shown only in advanced mode).
    const std::vector<TabMarkButton*>& marks() const { return marks_; }
    QWidget* marksArea() const { return marksArea_; }
    QPushButton* button(const QString& title) const;
    static QString helpText();
    // Takes `width` and the height its rows need at that width (the technique buttons wrap).
    void fitTo(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int toolsWidth() const;

    AppModel& model_;
    std::function<bool(const TabAction&)> perform_;
    QWidget* marksArea_;
    QWidget* toolsArea_;
    bool wrapped_ = false;
    std::vector<TabMarkButton*> marks_;
    std::vector<QPushButton*> tools_;
    Subscription advancedWatch_;
};

// Its own meta-object: it is found among its parent's children by type (findChild).
class TabSection : public QWidget {
    Q_OBJECT
public:
    // `editing` holds the edited block and the undo stack; it must outlive the section.
    TabSection(AppModel& model, TabEditing& editing, int line, QWidget* parent = nullptr);

    int line() const { return line_; }
    void setBlock(const TabBlock& block);
    const TabBlock& block() const { return block_; }
    void setDrawingSize(double size);
    void setAvailableWidth(double width);

    // Adding a block below this one; finishing (by default the editing state's finish).
    std::function<void()> onAdd = [] {};
    std::function<void()> onDone;

    bool perform(const TabAction& action);
    void remove();

    TabBlockView* blockView() const { return view_; }
    TabInput* input() const { return input_; }
    TabToolbar* toolbar() const { return toolbar_; }

private:
    void refresh();
    void done();

    AppModel& model_;
    TabEditing& editing_;
    const int line_;
    TabBlock block_;
    double width_ = 400;
    TabBlockView* view_;
    TabInput* input_;
    QPointer<TabToolbar> toolbar_;
    Subscription editWatch_;
};

} // namespace fv
