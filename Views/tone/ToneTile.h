// One preset in the browser: its name, its character (Clean, Crunch, Heavy) and what its stored values
// switch on. A click loads it; the current preset's tile stays highlighted while its sound is edited.
#pragma once

#include "core/Observable.h"
#include "rig/Preset.h"

#include <QAbstractButton>

namespace fv {

class AppModel;
struct ToneSummary;

// A summary as drawn: each separator stays on the line of the item before it.
QString summaryLine(const ToneSummary& summary);

// Its own meta-object: it is found among its parent's children by type (findChild).
class ToneTile final : public QAbstractButton {
    Q_OBJECT
public:
    ToneTile(AppModel& model, Preset preset, QWidget* parent = nullptr);

    const Preset& preset() const { return preset_; }
    bool isCurrent() const;
    bool isHovering() const { return hovering_; }
    // The summary line of the stored sound.
    QString summaryText() const;
    QString characterText() const;
    // The font the preset's name is drawn in at the tile's present width: 14 points when it fits,
    // shrunk down to 75 % when it does not.
    QFont drawnNameFont() const;

    static int tileHeight();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The checked state only mirrors "current"; a click never toggles it.
    void nextCheckState() override {}

private:
    void refresh();

    AppModel& model_;
    Preset preset_;
    bool hovering_ = false;
    Subscription currentWatch_;
};

} // namespace fv
