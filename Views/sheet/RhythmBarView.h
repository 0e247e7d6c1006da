// The rhythm bar: "Bar C of B", a track filled as far as the rhythm clock has come, and a note that it
// follows the tempo. A press or drag on the track moves the rhythm scroll there. Painted in one widget.
#pragma once

#include "core/Observable.h"
#include "notation/RhythmPlan.h"
#include "sheetpage/RhythmBar.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace fv {

class SheetPageState;

class RhythmBarView final : public QWidget {
public:
    static constexpr int kHeight = 26;
    static constexpr int kSide = 20;
    static constexpr int kGap = 10;
    static constexpr int kMinLabel = 96;
    static constexpr int kMinTrack = 80;

    RhythmBarView(SheetPageState& state, QWidget* parent = nullptr);
    ~RhythmBarView() override;

    RhythmBarFace face() const;
    // The track's rectangle in the widget.
    QRectF trackRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followValue();
    void replan();
    void seekAt(double x);
    int labelWidth() const;
    int noteWidth() const;

    SheetPageState& state_;
    std::optional<RhythmPlan> plan_;
    uint64_t clockToken_ = 0;
    bool dragging_ = false;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
