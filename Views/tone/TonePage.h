// The central page whenever no song sheet is shown: the preset browser, or the full rig with its own bar
// ("Presets", the preset's name, All Pedals / Only Pedals in Use) above the rig screen, which shrinks
// to fit the page, never below 0.72 of its size, and scrolls beyond that.
#pragma once

#include "core/Observable.h"

#include <QGraphicsView>
#include <QPointer>
#include <QWidget>

#include <vector>

class QGraphicsProxyWidget;

namespace fv {

class AppModel;
class FitLabel;
class PageBarButton;
class ToneView;

// The rig screen drawn scaled to fit its area, its controls working at any scale.
class RigArea final : public QGraphicsView {
public:
    // Takes `rig`, a widget without parent, shown at its ideal size with 20 points left and right and 16
    // above and below.
    explicit RigArea(QWidget* rig, QWidget* parent = nullptr);
    ~RigArea() override;

    // The padded rig's size at scale 1, as last measured.
    QSize rigSize() const { return rigSize_; }
    double scale() const { return scale_; }
    // The rig's place in the scrolled area, in the area's coordinates at the present scale.
    QRectF rigFrame() const;
    QWidget* rig() const { return rig_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();

    QWidget* host_;
    QWidget* rig_;
    QGraphicsProxyWidget* proxy_;
    QSize rigSize_;
    double scale_ = 1;
};

class TonePage final : public QWidget {
    Q_OBJECT

public:
    explicit TonePage(AppModel& model, QWidget* parent = nullptr);

    static constexpr int kBarHeight = 44;

    // The face on show: the browser, or null while the rig shows.
    ToneView* toneView() const { return toneView_; }
    RigArea* rigArea() const { return rigArea_; }
    PageBarButton* pedalsButton() const { return pedals_; }
    QString rigBarName() const;

private:
    void showFace();
    QWidget* makeRigFace();
    void refreshRigBar();

    AppModel& model_;
    QPointer<QWidget> face_;
    ToneView* toneView_ = nullptr;
    RigArea* rigArea_ = nullptr;
    FitLabel* presetName_ = nullptr;
    PageBarButton* pedals_ = nullptr;
    bool showsRig_ = false;
    Subscription faceWatch_;
    std::vector<Subscription> barWatches_;
};

} // namespace fv
