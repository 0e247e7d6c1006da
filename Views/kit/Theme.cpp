/*
 * Builds the shared colours and the UI font. Each named colour is a static inside its function,
 * made on the first call, so callers get a reference that stays valid and no start-up order
 * matters. font() asks fontFamilies() each time, so a font made earlier keeps the family order of
 * its own moment.
 */
#include "kit/Theme.h"

#include "core/Localization.h"

#include <QStringList>

namespace fv::Theme {

namespace {

QColor rgb(double r, double g, double b, double a = 1.0) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

} // namespace

const QColor& background() {
    static const QColor c = rgb(0.067, 0.07, 0.082);
    return c;
}
const QColor& panel() {
    static const QColor c = rgb(0.105, 0.11, 0.125);
    return c;
}
const QColor& stroke() {
    static const QColor c = rgb(1, 1, 1, 0.07);
    return c;
}
const QColor& text() {
    static const QColor c = rgb(0.93, 0.93, 0.93);
    return c;
}
const QColor& secondary() {
    static const QColor c = rgb(0.68, 0.68, 0.68);
    return c;
}
const QColor& accent() {
    static const QColor c = rgb(1.0, 0.64, 0.22);
    return c;
}
const QColor& ok() {
    static const QColor c = rgb(0.33, 0.86, 0.47);
    return c;
}
const QColor& warn() {
    static const QColor c = rgb(1.0, 0.78, 0.27);
    return c;
}
const QColor& bad() {
    static const QColor c = rgb(1.0, 0.34, 0.30);
    return c;
}

QColor withOpacity(const QColor& color, double opacity) {
    QColor c = color;
    // Scales the alpha the colour already has: 0.07 at an opacity of 0.5 becomes 0.035.
    c.setAlphaF(float(color.alphaF() * opacity));
    return c;
}

QColor grey(double level, double opacity) {
    return rgb(level, level, level, opacity);
}

QStringList fontFamilies() {
    const QString chinese = QString::fromLatin1(kChineseFamily);
    const QString japanese = QString::fromLatin1(kJapaneseFamily);
    const QStringList latin{QString::fromLatin1(kFontFamily), QString::fromLatin1(kAccidentalFamily)};
    const std::optional<QString> language = installedLanguage();
    // An empty optional equals neither language, so with none installed the Latin faces lead and
    // the Chinese face comes before the Japanese one.
    if (language == QLatin1String("ja")) return QStringList{japanese} + latin + QStringList{chinese};
    if (language == QLatin1String("zh")) return QStringList{chinese} + latin + QStringList{japanese};
    return latin + QStringList{chinese, japanese};
}

QFont font(double points, QFont::Weight weight) {
    QFont f;
    f.setFamilies(fontFamilies());
    // Pixel sizes are whole and must be above zero: 11.4 becomes 11, and 0.2 becomes 1.
    f.setPixelSize(qMax(1, qRound(points)));
    f.setWeight(weight);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

} // namespace fv::Theme
