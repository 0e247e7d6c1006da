// A level in dB as a bar 8 high: a dark capsule track, the fill from the leading edge in the colour of
// the level, and, when asked, the target zone from -18 to -6 dB.
#pragma once

#include <QWidget>

namespace fv {

class LevelBar : public QWidget {
    Q_OBJECT
public:
    explicit LevelBar(bool target, QWidget* parent = nullptr);

    void setDb(float db);
    float db() const { return db_; }
    bool target() const { return target_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool target_;
    float db_ = -120;
};

} // namespace fv
