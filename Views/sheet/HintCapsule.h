// The hint floating over the sheet: one capsule on the panel colour with an accent outline and a shadow,
// holding what the sheet waits for and the hint's buttons. It keeps its own size; the page places it.
#pragma once

#include "sheetpage/SheetHints.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QProgressBar;

namespace fv {

class SheetPageState;

class HintCapsule final : public QWidget {
public:
    static constexpr int kHeight = 36;

    HintCapsule(SheetPageState& page, QWidget* parent);

    // Shows the hint of the page's state now, or hides.
    void refresh();
    const std::optional<SheetHint>& shown() const { return shown_; }
    QWidget* body() const { return body_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* build(const SheetHint& hint);

    SheetPageState& page_;
    std::optional<SheetHint> shown_;
    QWidget* body_ = nullptr;
};

} // namespace fv
