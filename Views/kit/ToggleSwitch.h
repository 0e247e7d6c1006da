// An on/off switch for a plain setting: a rounded track lit in the accent colour when on, with a white
// knob at its end. Checkable; Space toggles it when it has the focus.
#pragma once

#include <QAbstractButton>

namespace fv {

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    static constexpr double kTrackWidth = 36;
    static constexpr double kTrackHeight = 20;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace fv
