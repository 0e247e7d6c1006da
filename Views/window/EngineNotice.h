// Why the player may hear nothing, in one place in the header, with the one-click remedy beside it. It
// shows what `engineNotice` decides for the audio state and redraws when that state changes.
#pragma once

#include "core/Observable.h"
#include "window/HeaderBarLayout.h"

#include <QWidget>

#include <vector>

class QHBoxLayout;

namespace fv {

class AppModel;

// A symbol and up to two lines of text, aligned to the trailing edge, cut off below the second line.
class NoticeLabel : public QWidget {
    Q_OBJECT

public:
    NoticeLabel(const QString& symbol, const QString& text, const QColor& colour, int maxWidth,
                QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString text_;
    QColor colour_;
    int maxWidth_;
};

class EngineNotice : public QWidget {
    Q_OBJECT

public:
    explicit EngineNotice(AppModel& model, QWidget* parent = nullptr);

    // What shows now, left to right (empty: the notice is hidden and takes no room).
    const std::vector<EngineNoticeItem>& items() const { return items_; }
    // The widget of each item, in the same order; buttons are QAbstractButtons.
    const std::vector<QWidget*>& itemWidgets() const { return widgets_; }

signals:
    // The items changed, and with them the notice's width.
    void changed();

private:
    void refresh();
    void perform(EngineNoticeItem::Action action);

    AppModel& model_;
    QHBoxLayout* row_;
    std::vector<EngineNoticeItem> items_;
    std::vector<QWidget*> widgets_;
    bool built_ = false;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
