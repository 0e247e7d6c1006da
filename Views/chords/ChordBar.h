// The chord panel across the bottom of the window: the selected chord's card, its fingerings and the
// song's chord list. Full (176 points: the large card and the strip of fingerings) under the tone page;
// compact (86 points, 132 with a chord selected, easing between the two) under the sheet.
#pragma once

#include "core/Observable.h"

#include <QVariantAnimation>
#include <QWidget>

#include <vector>

namespace fv {

class AppModel;
class ChordList;
class CompactChordCard;
class CurrentChordCard;
class FingeringPager;
class FingeringStrip;

class ChordBar : public QWidget {
public:
    ChordBar(AppModel& model, bool scrolls, QWidget* parent = nullptr);
    ~ChordBar() override;

    void setCompact(bool compact);
    bool compact() const { return compact_; }
    // The height the bar is at or is easing towards.
    int targetHeight() const { return target_; }
    static constexpr int kListMinWidth = 470;
    ChordList* list() const { return list_; }

    CurrentChordCard* card() const { return card_; }
    CompactChordCard* compactCard() const { return compactCard_; }
    FingeringStrip* strip() const { return strip_; }
    FingeringPager* pager() const { return pager_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void resizeTo(int height);

    AppModel& model_;
    bool compact_ = false;
    int target_ = 0;
    CurrentChordCard* card_;
    QWidget* stripDivider_;
    FingeringStrip* strip_;
    QWidget* listDivider_;
    CompactChordCard* compactCard_;
    QWidget* pagerDivider_;
    FingeringPager* pager_;
    QWidget* compactDivider_;
    ChordList* list_;
    QVariantAnimation resize_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
