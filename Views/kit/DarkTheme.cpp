#include "kit/DarkTheme.h"

#include "kit/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace fv {

void applyDarkTheme(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    QPalette p;
    const QColor text = Theme::text();
    p.setColor(QPalette::Window, Theme::background());
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, Theme::panel());
    p.setColor(QPalette::AlternateBase, Theme::background());
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, Theme::secondary());
    p.setColor(QPalette::Button, Theme::panel());
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Theme::bad());
    p.setColor(QPalette::Highlight, Theme::accent());
    p.setColor(QPalette::HighlightedText, Theme::background());
    p.setColor(QPalette::ToolTipBase, Theme::panel());
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Link, Theme::accent());
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, Theme::withOpacity(text, 0.35));
    QApplication::setPalette(p);
    QApplication::setFont(Theme::font(13));
    app.setProperty("fretvaneDark", true);
}

} // namespace fv
