// The first-run setup guide, 580 by 560: a header with the page title and the step counter, the page
// (welcome, input, output, sound check) and a footer with the page's two buttons. What it shows and what
// its buttons do come from `SetupGuideState`; it watches the per-channel levels and the dropout count and
// hands each new value to the state.
#pragma once

#include "core/Observable.h"
#include "setup/SetupGuide.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace fv {

class AppModel;
class LevelBar;

class SetupGuideView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{580, 560};

    explicit SetupGuideView(AppModel& model, QWidget* parent = nullptr);
    ~SetupGuideView() override;

    SetupGuideState& state() { return state_; }
    QPushButton* leftButton() const { return left_; }
    QPushButton* rightButton() const { return right_; }

    // Shows `step` as a press of the footer would (for snapshots and tests).
    void go(SetupGuide::Step step);

private:
    void rebuild();
    void refreshLive();
    void buildWelcome(QVBoxLayout* column);
    void buildInput(QVBoxLayout* column);
    void buildOutput(QVBoxLayout* column);
    void buildCheck(QVBoxLayout* column);
    void addProblem(QVBoxLayout* column, const std::optional<QString>& text);
    void pressLeft();
    void pressRight();

    AppModel& model_;
    SetupGuideState state_;
    QLabel* title_ = nullptr;
    QLabel* counter_ = nullptr;
    QVBoxLayout* pageHolder_ = nullptr;
    QPointer<QWidget> page_;
    QPushButton* left_ = nullptr;
    QPushButton* right_ = nullptr;

    // The live parts of the page shown, null when it has none.
    std::vector<QPointer<LevelBar>> channelBars_;
    QPointer<QLabel> heard_;
    QPointer<LevelBar> rigBar_;
    QPointer<QPushButton> setLevel_;
    QPointer<QLabel> levelNote_;
    QPointer<QLabel> figure_;
    QPointer<QLabel> verdict_;
    QPointer<QLabel> bufferNote_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
