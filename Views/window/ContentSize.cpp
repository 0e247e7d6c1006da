#include "window/ContentSize.h"

#include <QMainWindow>
#include <QMenuBar>

namespace fv::ContentSize {
namespace {

// The room the window's own menu bar takes above the content; none when the desktop shows it elsewhere.
int menuBarHeight(QMainWindow& window) {
    QMenuBar* bar = window.menuBar();
    if (!bar || bar->isNativeMenuBar()) return 0;
    return bar->isVisible() ? bar->height() : bar->sizeHint().height();
}

} // namespace

QSize fitted(QSize requested) {
    return requested.expandedTo(kMinimum);
}

void apply(QMainWindow& window, QSize content) {
    const QSize size = fitted(content);
    window.resize(size.width(), size.height() + menuBarHeight(window));
}

void setUp(QMainWindow& window) {
    if (QWidget* content = window.centralWidget()) content->setMinimumSize(kMinimum);
    apply(window, kDefault);
}

} // namespace fv::ContentSize
