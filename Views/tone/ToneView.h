// The preset browser: the "TONE" bar with "Edit the Rig", the current tone card, and the presets in
// sections of tiles ("My Presets" when there are any, "Factory", one per pack with presets), in a column
// at most 1180 points wide centred on the page. Scrolls in the window; laid out whole in a still picture.
#pragma once

#include "core/Observable.h"

#include <QWidget>

#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace fv {

class AppModel;
class CurrentTone;
class ToneTile;

class ToneView final : public QWidget {
    Q_OBJECT

public:
    ToneView(AppModel& model, bool scrolls, QWidget* parent = nullptr);

    static constexpr int kBarHeight = 44;
    static constexpr int kMaxColumnWidth = 1180;

    bool scrolls() const { return scroll_ != nullptr; }
    CurrentTone* currentTone() const { return card_; }
    // The section headings as shown, top to bottom.
    QStringList sectionHeadings() const;
    // Every tile, in section order.
    std::vector<ToneTile*> tiles() const;
    // The column holding the card and the sections.
    QWidget* column() const { return column_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    void rebuildSections();

    AppModel& model_;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_;
    CurrentTone* card_;
    QWidget* sections_;
    QVBoxLayout* sectionsLayout_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
