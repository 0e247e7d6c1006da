// The whole content of the main window: the header bar, the page between the input and output strips,
// the chord panel and the transport bar, stacked top to bottom; in the performance view only the page.
// The MIDI-learn banner and the tuner panel lie over it all. It reads the model and redraws on change.
#pragma once

#include "core/Observable.h"
#include "sheet/ChordDrag.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace fv {

class AppModel;
class ChordBar;

class ContentView : public QWidget {
    Q_OBJECT

public:
    enum class Kind {
        window,   // the live window: the tone page holds the rig or the preset browser
        snapshot, // a still picture: the full rig or the tone view itself, the sheet not scrolling
    };
    // What a still picture shows on the sheet: the line being played and a place aimed at.
    struct StillSheet {
        std::optional<int> line;
        std::optional<LyricTarget> aim;
    };
    explicit ContentView(AppModel& model, Kind kind = Kind::window, QWidget* parent = nullptr,
                         StillSheet still = {});
    ~ContentView() override;

    // True while only the page and the overlays show.
    bool inPerformanceView() const;

    // The panel standing for the named screen ("HeaderBar", "TonePage", ...), or null.
    QWidget* panel(const QString& name) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeOverlays();

    AppModel& model_;
    Kind kind_;
    std::vector<QWidget*> panels_;
    QWidget* header_;
    QWidget* inputStrip_;
    QWidget* songPage_;
    QWidget* tonePage_;
    QWidget* outputStrip_;
    ChordBar* chordBar_;
    QWidget* transportBar_;
    QWidget* midiBanner_;
    QWidget* tuner_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
