// The tuner panel over the main window and the views inside it: the note, the cents gauge and the
// readout, what the tuner listens with, the instrument and tuning choice, and the string row with its
// custom-tuning arrows. Each paints what TunerPresentation decides and acts through the model.
#pragma once

#include "core/Observable.h"
#include "tuner/TunerPresentation.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace fv {

class AppModel;

// The colour of a reading: in tune, near, far, or no pitch.
QColor closenessColor(Closeness closeness);

// A painted control that runs `action` on a click released over its hit shape; it knows when the
// pointer is over it.
class TunerControl : public QWidget {
    Q_OBJECT
public:
    explicit TunerControl(QWidget* parent = nullptr);

    std::function<void()> action;
    bool hovering() const { return hovering_; }
    // What a click does, also for a click that does not come from the pointer.
    void click();

protected:
    // Where a press counts; the whole widget unless a control says otherwise.
    virtual QPainterPath hitShape() const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool hovering_ = false;
    bool down_ = false;
};

// A needle over a scale from -50 to +50 cents with the in-tune zone in the middle.
class CentsGauge : public QWidget {
    Q_OBJECT
public:
    explicit CentsGauge(QWidget* parent = nullptr);

    void setReading(float cents, bool active, const QColor& color);
    float cents() const { return cents_; }
    bool active() const { return active_; }
    const QColor& color() const { return color_; }
    // The needle's centre once it has moved to `cents`.
    double needleCentre() const;

    QSize sizeHint() const override { return {468, 54}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float cents_ = 0;
    float shown_ = 0; // where the needle is drawn while it glides
    bool active_ = false;
    QColor color_;
    QVariantAnimation* glide_;
};

// The big note name with its octave, in the reading's colour.
class TunerNoteLine : public QWidget {
    Q_OBJECT
public:
    explicit TunerNoteLine(QWidget* parent = nullptr);

    // No octave: the note stands alone (no pitch).
    void setNote(const QString& note, std::optional<int> octave, const QColor& color);
    const QString& note() const { return note_; }
    const std::optional<int>& octave() const { return octave_; }
    const QColor& color() const { return color_; }

    QSize sizeHint() const override { return {468, 104}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString note_;
    std::optional<int> octave_;
    QColor color_;
};

// One line: which way to turn the peg, the frequency and the distance; or what to play.
class TunerReadout : public QWidget {
    Q_OBJECT
public:
    explicit TunerReadout(AppModel& model, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    // Set while a pitch is heard.
    const std::optional<TunerDirection>& direction() const { return direction_; }
    // The frequency and distance while a pitch is heard, else what to play.
    const QString& text() const { return text_; }

    QSize sizeHint() const override { return {468, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    QColor color_;
    std::optional<TunerDirection> direction_;
    QString text_;
    std::vector<Subscription> subscriptions_;
};

// A small bar of the microphone's level.
class MicLevel : public QWidget {
    Q_OBJECT
public:
    explicit MicLevel(AppModel& model, QWidget* parent = nullptr);

    double fraction() const;
    QSize sizeHint() const override { return {44, 5}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    std::vector<Subscription> subscriptions_;
};

// A small push button with a title, as the status line offers its fixes.
class TunerTextButton : public TunerControl {
    Q_OBJECT
public:
    explicit TunerTextButton(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    const QString& title() const { return title_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

// What the tuner listens with, and the fix for each problem.
class EarStatus : public QWidget {
    Q_OBJECT
public:
    explicit EarStatus(AppModel& model, QWidget* parent = nullptr);

    const EarStatusLine& line() const { return line_; }
    QLabel* label() const { return text_; }
    MicLevel* level() const { return level_; }
    // Present only while the line offers a fix.
    TunerTextButton* button() const { return button_; }

private:
    void refresh();

    AppModel& model_;
    EarStatusLine line_;
    QLabel* icon_;
    QLabel* text_;
    MicLevel* level_;
    TunerTextButton* button_;
    std::vector<Subscription> subscriptions_;
};

// Guitar, bass and ukulele as three capsules; the current one lit.
class InstrumentSwitch : public QWidget {
    Q_OBJECT
public:
    explicit InstrumentSwitch(AppModel& model, QWidget* parent = nullptr);

    QRectF buttonRect(TunerInstrument instrument) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<TunerInstrument> at(QPointF point) const;

    AppModel& model_;
    std::optional<TunerInstrument> pressed_;
    std::vector<Subscription> subscriptions_;
};

// The tuning in use; a click opens or closes the list of tunings.
class TuningButton : public TunerControl {
    Q_OBJECT
public:
    TuningButton(AppModel& model, Observed<bool>& open, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    Observed<bool>& open_;
    std::vector<Subscription> subscriptions_;
};

// One tuning of the list: a checkmark when it is in use, its name and its string notes.
class TuningRow : public TunerControl {
    Q_OBJECT
public:
    TuningRow(Tuning tuning, bool selected, QWidget* parent = nullptr);

    const Tuning& tuning() const { return tuning_; }
    bool selected() const { return selected_; }
    QSize sizeHint() const override { return {468, 30}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tuning tuning_;
    bool selected_;
};

// The instrument's tunings, its custom one and the chromatic one; choosing one runs `done`.
class TuningList : public QWidget {
    Q_OBJECT
public:
    TuningList(AppModel& model, std::function<void()> done, QWidget* parent = nullptr);

    const std::vector<TuningRow*>& rows() const { return rows_; }
    QScrollArea* scrollArea() const { return scroll_; }

private:
    void rebuild();

    AppModel& model_;
    std::function<void()> done_;
    QScrollArea* scroll_;
    std::vector<TuningRow*> rows_;
    std::vector<Subscription> subscriptions_;
};

// One string's note in a circle: filled with the reading's colour while heard, ringed while locked.
class StringButton : public TunerControl {
    Q_OBJECT
public:
    StringButton(int note, bool flats, QWidget* parent = nullptr);

    void setState(std::optional<QColor> tint, bool locked);
    int note() const { return note_; }
    bool flats() const { return flats_; }
    const std::optional<QColor>& tint() const { return tint_; }
    bool locked() const { return locked_; }
    QString noteName() const;
    QString octave() const;

    // The 44-point circle; the widget keeps room around it for the lock ring.
    QRectF circle() const;
    QSize sizeHint() const override { return {52, 52}; }

protected:
    QPainterPath hitShape() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    int note_;
    bool flats_;
    std::optional<QColor> tint_;
    bool locked_ = false;
};

// A symbol on a small filled shape: the arrows of the custom-tuning editor and the pencil.
class TunerSymbolButton : public TunerControl {
    Q_OBJECT
public:
    enum class Shape { arrow, pencil, close };
    TunerSymbolButton(Shape shape, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, bool lit = false);
    const QString& symbol() const { return symbol_; }
    bool lit() const { return lit_; }
    QSize sizeHint() const override;

protected:
    QPainterPath hitShape() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF face() const;

    Shape shape_;
    QString symbol_;
    bool lit_ = false;
};

// The strings of the tuning in use, the pencil that opens the custom-tuning editor, and the caption.
class StringRow : public QWidget {
    Q_OBJECT
public:
    StringRow(AppModel& model, Observed<bool>& editing, QWidget* parent = nullptr);

    void setColor(const QColor& color);

    const std::vector<StringButton*>& buttons() const { return buttons_; }
    // Present only while editing.
    const std::vector<TunerSymbolButton*>& raiseArrows() const { return raise_; }
    const std::vector<TunerSymbolButton*>& lowerArrows() const { return lower_; }
    TunerSymbolButton* pencil() const { return pencil_; }
    QLabel* caption() const { return caption_; }

private:
    void rebuild();
    void refreshStates();

    AppModel& model_;
    Observed<bool>& editing_;
    QColor color_;
    QWidget* strings_;
    QLabel* caption_;
    TunerSymbolButton* pencil_ = nullptr;
    std::vector<StringButton*> buttons_;
    std::vector<TunerSymbolButton*> raise_;
    std::vector<TunerSymbolButton*> lower_;
    std::vector<Subscription> subscriptions_;
};

// "Mute output" with a small on/off switch.
class TunerMuteSwitch : public TunerControl {
    Q_OBJECT
public:
    explicit TunerMuteSwitch(AppModel& model, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    std::vector<Subscription> subscriptions_;
};

// The tuner: a dimmed backdrop over the whole window and the panel in its middle. Escape, the close
// button and a click on the backdrop hide it.
class TunerOverlay : public QWidget {
    Q_OBJECT
public:
    explicit TunerOverlay(AppModel& model, QWidget* parent = nullptr);
    ~TunerOverlay() override;

    // Fades in and out.
    void setVisible(bool visible) override;

    // The panel's place in the overlay.
    QRect panelRect() const;
    QColor readingColor() const;
    bool editing() const { return editing_(); }
    bool browsing() const { return browsing_(); }

    TunerNoteLine* noteLine() const { return note_; }
    CentsGauge* gauge() const { return gauge_; }
    TunerReadout* readout() const { return readout_; }
    StringRow* stringRow() const { return strings_; }
    EarStatus* earStatus() const { return status_; }
    InstrumentSwitch* instrumentSwitch() const { return instruments_; }
    TuningButton* tuningButton() const { return tuningButton_; }
    TuningList* tuningList() const { return list_; }
    TunerSymbolButton* closeButton() const { return close_; }
    TunerMuteSwitch* muteSwitch() const { return mute_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void close();
    void refreshReading();
    void refreshRows();
    void placePanel();
    void settingsChanged();

    AppModel& model_;
    Observed<bool> editing_{false};
    Observed<bool> browsing_{false};
    TunerInstrument instrument_;
    QWidget* panel_;
    QVBoxLayout* rows_;
    InstrumentSwitch* instruments_;
    TuningButton* tuningButton_;
    TuningList* list_;
    TunerNoteLine* note_;
    CentsGauge* gauge_;
    TunerReadout* readout_;
    StringRow* strings_;
    EarStatus* status_;
    TunerSymbolButton* close_;
    TunerMuteSwitch* mute_;
    QVariantAnimation* fade_;
    double opacity_ = 1.0;
    bool pressedBackdrop_ = false;
    QImage shadow_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
