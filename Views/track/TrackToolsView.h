// The track tools popover: trimming the loaded track, its key (with the chords following), which stems
// play in place of the player, the stem model's offer and menu, and finding the track's chords. It keeps
// no state: it shows the model and calls it; what it shows is decided in the model.
#pragma once

#include "core/Observable.h"
#include "track/TrackToolsRules.h"

#include <QWidget>

#include <vector>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace fv {

class AppModel;
class IconButton;
class ToggleSwitch;

class TrackToolsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;

    // `asksOnShowing`: each showing looks at the installed stem model and the offer again (a still
    // picture of a chosen state does not).
    explicit TrackToolsView(AppModel& model, QWidget* parent = nullptr, bool asksOnShowing = true);
    ~TrackToolsView() override;

    // Brings every section up to the model at once (normally done after the event that changed it).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* divider();
    void buildTrim(QVBoxLayout* column);
    void buildKey(QVBoxLayout* column);
    void buildStems(QVBoxLayout* column);
    void buildChords(QVBoxLayout* column);
    void refreshStems();
    void refreshOffer();
    void refreshChords();
    void later();
    void stemCountMayHaveChanged();

    AppModel& model_;
    QPushButton* trim_ = nullptr;
    QLabel* played_ = nullptr;
    IconButton* down_ = nullptr;
    IconButton* up_ = nullptr;
    QLabel* keyText_ = nullptr;
    QPushButton* original_ = nullptr;
    QCheckBox* follow_ = nullptr;
    QWidget* stems_ = nullptr;
    QLabel* stemsTitle_ = nullptr;
    QHBoxLayout* status_ = nullptr;
    QHBoxLayout* menu_ = nullptr;
    QWidget* leadRow_ = nullptr;
    ToggleSwitch* lead_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QWidget* offer_ = nullptr;
    QHBoxLayout* offerRow_ = nullptr;
    QHBoxLayout* chords_ = nullptr;
    bool pending_ = false;
    bool asksOnShowing_ = true;
    TrackTools::StemCountWatch stemCount_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
