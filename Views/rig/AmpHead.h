// The amplifier's front panel: the power lamp, the logo, the ten channels in two rows and the six tone
// knobs on a gold plate. It keeps no state: every control reads its parameter from the model and writes
// through `AppModel::set`. A bypassed amplifier is drawn drained of colour but keeps working.
#pragma once

#include "core/Observable.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <vector>

namespace fv {

class AppModel;
class Knob;
class OffLookEffect;

// The power switch: a round lamp beside "ON" or "BYPASS". A click turns "amp.on" over.
class AmpPowerSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit AmpPowerSwitch(AppModel& model, QWidget* parent = nullptr);

    bool isOn() const;
    QString word() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    Subscription watch_;
};

// One channel of the picker; the picker paints the selection.
class AmpChannelButton final : public QAbstractButton {
    Q_OBJECT
public:
    AmpChannelButton(int index, const QString& name, QColor tint, QWidget* parent);

    int index() const { return index_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int index_;
    QColor tint_;
    bool selected_ = false;
};

// The ten channels in their two rows of five; a click writes the channel's index to "amp.model".
class AmpChannelPicker final : public QWidget {
    Q_OBJECT
public:
    AmpChannelPicker(AppModel& model, QColor tint, QWidget* parent = nullptr);

    // The selected channel: "amp.model" rounded, halves away from zero.
    int current() const;
    // The button of channel `index`, or null.
    AmpChannelButton* button(int index) const;
    const std::vector<AmpChannelButton*>& buttons() const { return buttons_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    std::vector<AmpChannelButton*> buttons_; // in screen order
    Subscription watch_;
};

class AmpHead final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 560, kHeight = 224;

    explicit AmpHead(AppModel& model, QWidget* parent = nullptr);

    bool isOn() const;
    AmpPowerSwitch* powerSwitch() const { return power_; }
    AmpChannelPicker* channelPicker() const { return picker_; }
    // Gain, Bass, Middle, Treble, Presence, Master.
    const std::vector<Knob*>& knobs() const { return knobs_; }
    OffLookEffect* look() const { return look_; }

    // The head's colours: the gold of the plate (top, bottom), the knob labels' ink and the knobs' arc.
    static QColor goldTop();
    static QColor goldBottom();
    static QColor ink();
    static QColor arc();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    AmpPowerSwitch* power_ = nullptr;
    AmpChannelPicker* picker_ = nullptr;
    std::vector<Knob*> knobs_;
    OffLookEffect* look_ = nullptr;
    Subscription watch_;
};

} // namespace fv
