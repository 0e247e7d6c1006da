// The update panel: what the updater is doing or found, the release notes, the buttons that fit the
// state and the switch for automatic checks. What shows is UpdatePanel's decision; this paints it and
// forwards the clicks. UpdateSheet shows it over the window while `showUpdate` is set.
#pragma once

#include "core/Observable.h"
#include "updates/UpdatePanel.h"

#include <QDialog>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace fv {

class AppModel;

class UpdateView : public QWidget {
    Q_OBJECT

public:
    // `openPage`: shows a web page (the download page); by default in the desktop's browser.
    explicit UpdateView(AppModel& model, QWidget* parent = nullptr,
                        std::function<void(const QUrl&)> openPage = {});

    // What the view shows now, for tests.
    const UpdatePanel& panel() const { return panel_; }
    QPushButton* button(UpdatePanel::Action action) const;
    QCheckBox* automaticBox() const { return automatic_; }
    QWidget* notesBox() const { return notes_; }
    QWidget* spinner() const { return spinner_; }
    QProgressBar* bar() const { return bar_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void perform(UpdatePanel::Action action);

    AppModel& model_;
    std::function<void(const QUrl&)> openPage_;
    UpdatePanel panel_;
    QWidget* symbol_;
    QLabel* title_;
    QLabel* detail_;
    QWidget* notes_;
    QBoxLayout* noteRows_;
    QWidget* spinner_;
    QProgressBar* bar_;
    QCheckBox* automatic_;
    QBoxLayout* buttonRow_;
    std::vector<std::pair<UpdatePanel::Action, QPushButton*>> buttons_;
    Subscription updateSubscription_;
    Subscription automaticSubscription_;
};

// The panel as a sheet over the main window, open while `showUpdate` is set; closing it by hand clears
// the field. Closing it changes nothing in the update itself.
class UpdateSheet : public QDialog {
    Q_OBJECT

public:
    explicit UpdateSheet(AppModel& model, QWidget* parent = nullptr);
    UpdateView* view() const { return view_; }

private:
    void follow();

    AppModel& model_;
    UpdateView* view_;
    Subscription subscription_;
};

} // namespace fv
