// The small upper-case heading of the chord panel's sections, shown as given.
#pragma once

#include <QWidget>

namespace fv {

class SectionTitle : public QWidget {
public:
    explicit SectionTitle(const QString& text, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    static QFont titleFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace fv
