// The speaker cabinet beside the amplifier head: a woven grille with its switch and nameplate, the menu of
// cabinet models and, with the extra controls, the impulse-response menu or the microphone knob and the
// two cut knobs. It keeps no state: it reads the model and writes through the model's operations.
#pragma once

#include "core/Observable.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <vector>

class QMenu;
class QVBoxLayout;

namespace fv {

class AppModel;
class ChoiceMenu;
class Knob;
class LED;
class OffLookEffect;

// The grille: a diagonal weave of 5-point pitch filling whatever frame it is given.
struct GrilleCloth {
    static void paint(QPainter& painter, const QRectF& frame);
};

// "CAB ON" or "CAB OFF" with its light; a click turns "cab.on" over.
class CabinetSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit CabinetSwitch(AppModel& model, QWidget* parent = nullptr);
    bool isOn() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppModel& model_;
    LED* light_ = nullptr;
    Subscription watch_;
};

// The impulse-response menu: a "Load IR" button that opens the files of the installed packs.
class IRMenuButton final : public QAbstractButton {
    Q_OBJECT
public:
    IRMenuButton(AppModel& model, QColor tint, QWidget* parent = nullptr);

    // The menu as it opens: "Choose a File…", one section per pack with impulse responses, a divider and
    // "Install an IR Pack…". Its actions call the model.
    QMenu* buildMenu(QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    QColor tint_;
};

class Cabinet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 250, kHeight = 224, kGrilleWithExtras = 74;

    Cabinet(AppModel& model, QColor tint, QWidget* parent = nullptr);

    bool isOn() const;
    // The extra controls show in advanced mode and whenever the impulse response is in use.
    bool extras() const;
    // The nameplate's words: the impulse response's state with `userIR`, else the model's name.
    QString nameplate(bool userIR) const;

    QWidget* grille() const { return grille_; }
    ChoiceMenu* modelMenu() const { return modelMenu_; }
    // Null unless the impulse response is in use.
    IRMenuButton* irMenu() const { return irMenu_; }
    // Mic Pos (unless the IR menu stands in its place), Low Cut and High Cut; empty without extras.
    const std::vector<Knob*>& extraKnobs() const { return extraKnobs_; }
    OffLookEffect* look() const { return look_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void refresh();

    AppModel& model_;
    QColor tint_;
    QVBoxLayout* column_ = nullptr;
    QWidget* grille_ = nullptr;
    QWidget* plate_ = nullptr;
    QPointer<ChoiceMenu> modelMenu_;
    QPointer<QWidget> extrasRow_;
    IRMenuButton* irMenu_ = nullptr;
    std::vector<Knob*> extraKnobs_;
    OffLookEffect* look_ = nullptr;
    int built_ = -1; // the extras and user-IR state the controls were built for
    std::vector<Subscription> watches_;
};

} // namespace fv
