#include "WindowScript.h"

#include "window/LaunchState.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <memory>

namespace fv::WindowScript {
namespace {

// Splits at `separator` into at most `most` parts, empty parts dropped and not counted; the last part
// keeps the rest of the text, separators and all.
QStringList splitAtMost(const QString& text, QChar separator, int most) {
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size() && parts.size() + 1 < most; ++i) {
        if (text[i] != separator) continue;
        if (i > start) parts << text.mid(start, i - start);
        start = i + 1;
    }
    if (start < text.size()) parts << text.mid(start);
    return parts;
}

quint64 uptimeMs() {
    using namespace std::chrono;
    return quint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The application's top-level widgets in the order their windows were made.
std::vector<QWidget*> windowList() {
    const QWidgetList widgets = QApplication::topLevelWidgets();
    std::vector<QWidget*> list;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        for (QWidget* widget : widgets)
            if (widget->windowHandle() == window) {
                list.push_back(widget);
                break;
            }
    return list;
}

// What a window shows below its frame: a main window's central widget (without the menu bar), else the
// whole window.
QWidget* contentOf(QWidget* window) {
    if (auto* main = qobject_cast<QMainWindow*>(window)) return main->centralWidget();
    return window;
}

bool takesKeys(QWidget* window) {
    switch (window->windowType()) {
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        return !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) &&
               !window->testAttribute(Qt::WA_ShowWithoutActivating);
    }
}

void save(const QPixmap& picture, const QString& folder, const QString& name) {
    if (!picture.isNull()) picture.save(QDir(folder).filePath(name), "PNG");
}

// A window on the screen: shown, and a window of the screen's own. A widget drawn inside another (a
// graphics view's) is a top-level window to Qt, visible yet never mapped.
bool onScreen(const QWidget* w) {
    return w->isVisible() && !w->testAttribute(Qt::WA_DontShowOnScreen) && w->windowHandle() &&
           w->windowHandle()->isVisible();
}

void shot(int picture, const QString& folder) {
    QWidget* main = mainWindow();
    if (!main) return;
    std::vector<QWidget*> windows{main};
    for (QWidget* w : windowList())
        if (w != main && onScreen(w) && contentOf(w)) windows.push_back(w);
    for (size_t k = 0; k < windows.size(); ++k) {
        QWidget* content = contentOf(windows[k]);
        // A window too narrow to show anything keeps its number.
        if (content->width() <= 1) continue;
        save(content->grab(), folder, pictureName(picture, int(k) + 1));
    }
}

// Notes the first widget a double click reaches.
class DoubleClickWitness final : public QObject {
public:
    QPointer<QWidget> first;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick && !first && watched->isWidgetType())
            first = static_cast<QWidget*>(watched);
        return false;
    }
};

// One mouse event handed to the window as the window system hands them: Qt sends it to the widget under
// the point, to an open popup, or nowhere while a modal window blocks this one. Returns the widget a
// double click reached.
QWidget* sendMouse(QWidget* main, QPointF local, QEvent::Type type, Qt::MouseButtons buttons) {
    QWindow* handle = main->windowHandle();
    if (!handle) return nullptr;
    QMouseEvent event(type, local, local, main->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    event.setTimestamp(uptimeMs());
    DoubleClickWitness witness;
    qApp->installEventFilter(&witness);
    QCoreApplication::sendEvent(handle, &event);
    qApp->removeEventFilter(&witness);
    return witness.first;
}

void click(const QString& argument, int count) {
    const std::optional<QPointF> at = point(argument);
    QWidget* main = mainWindow();
    if (!at || !main) return;
    main->activateWindow();
    const QPointF local = contentOf(main)->mapTo(main, *at);

    // Widgets see a double click as press, release, double click, release; the events wait their turn
    // in the event queue behind what is there already.
    auto queue = [](std::function<void()> work) {
        QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
    };
    QPointer<QWidget> window = main;
    auto doubled = std::make_shared<QPointer<QWidget>>();
    for (int i = 1; i <= count; ++i) {
        const bool second = i == 2;
        queue([window, local, second, doubled] {
            if (!window) return;
            QWidget* reached =
                sendMouse(window, local, second ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress,
                          Qt::LeftButton);
            if (second) *doubled = reached;
        });
        queue([window, local, second, doubled] {
            if (!window) return;
            if (!second) {
                sendMouse(window, local, QEvent::MouseButtonRelease, Qt::NoButton);
                return;
            }
            // The window lets a release through only after a press: this one goes where the double
            // click went.
            QWidget* target = *doubled;
            if (!target) return;
            // At whole points, as the window gives them.
            const QPointF at = target->mapFrom(window, local.toPoint());
            QMouseEvent release(QEvent::MouseButtonRelease, at, local, window->mapToGlobal(local),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            release.setTimestamp(uptimeMs());
            QCoreApplication::sendEvent(target, &release);
        });
    }
}

void front() {
    QWidget* main = mainWindow();
    if (!main) return;
    main->raise();
    main->activateWindow();
}

void quit() {
    QCoreApplication::quit();
    // Whatever holds the main loop, the process ends a second later.
    QTimer::singleShot(std::chrono::seconds(1), Qt::PreciseTimer, qApp, [] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
}

} // namespace

std::vector<Step> parse(const QString& script) {
    std::vector<Step> steps;
    int pictures = 0;
    for (const QString& text : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = splitAtMost(text, QLatin1Char(':'), 3);
        if (parts.size() < 2) continue;
        const std::optional<double> seconds = LaunchState::decimal(parts[0]);
        if (!seconds) continue;
        Step step{.seconds = *seconds, .command = parts[1], .argument = parts.value(2)};
        if (step.command == QLatin1String("shot") || step.command == QLatin1String("frame"))
            step.picture = ++pictures;
        steps.push_back(step);
    }
    return steps;
}

std::optional<QPointF> point(const QString& argument) {
    std::vector<double> numbers;
    for (const QString& item : argument.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (std::optional<double> n = LaunchState::decimal(item); n && std::isfinite(*n))
            numbers.push_back(*n);
    if (numbers.size() != 2) return std::nullopt;
    return QPointF(numbers[0], numbers[1]);
}

std::optional<Key> key(const QString& argument) {
    const std::optional<int> n = LaunchState::wholeNumber(argument);
    if (!n || *n < 0 || *n > std::numeric_limits<quint16>::max()) return std::nullopt;
    const auto code = quint16(*n);
    switch (code) {
    case 36:
        return Key{Qt::Key_Return, QStringLiteral("\r"), code};
    case 53:
        return Key{Qt::Key_Escape, QString(QChar(27)), code};
    case 51:
        return Key{Qt::Key_Backspace, QString(QChar(127)), code};
    default:
        return Key{Qt::Key_Space, QStringLiteral(" "), code};
    }
}

std::vector<Key> typed(const QString& text) {
    std::vector<Key> keys;
    for (char32_t c : text.toUcs4()) {
        // Qt names a printable key by its upper-case character.
        const char32_t upper = QChar::toUpper(c);
        keys.push_back({c < 0x20 ? int(Qt::Key_unknown) : int(upper), QString::fromUcs4(&c, 1), 0});
    }
    return keys;
}

QString pictureName(int picture, int window) {
    return window == 1 ? QStringLiteral("shot-%1.png").arg(picture)
                       : QStringLiteral("shot-%1-%2.png").arg(picture).arg(window);
}

QWidget* mainWindow() {
    for (QWidget* w : windowList())
        if (onScreen(w) && w->windowType() == Qt::Window && contentOf(w)) return w;
    return nullptr;
}

void press(const Key& key, QWidget* window) {
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = QApplication::activeModalWidget();
    if (!target) {
        const std::vector<QWidget*> list = windowList();
        for (auto w = list.rbegin(); w != list.rend() && !target; ++w)
            if (*w != window && (*w)->isVisible() && takesKeys(*w)) target = *w;
    }
    if (!target) target = window;
    if (target->windowType() != Qt::Popup && !target->isActiveWindow()) target->activateWindow();

    QPointer<QWidget> receiver = target->focusWidget() ? target->focusWidget() : target;
    QKeyEvent down(QEvent::KeyPress, key.key, Qt::NoModifier, 0, key.code, 0, key.text);
    down.setTimestamp(uptimeMs());
    QCoreApplication::sendEvent(receiver, &down);
    // The press may have closed what it went to.
    if (!receiver) return;
    QKeyEvent up(QEvent::KeyRelease, key.key, Qt::NoModifier, 0, key.code, 0, key.text);
    up.setTimestamp(uptimeMs());
    QCoreApplication::sendEvent(receiver, &up);
}

void perform(const Step& step, const std::optional<QString>& shots) {
    const QString& c = step.command;
    if (c == QLatin1String("shot")) {
        if (shots) shot(step.picture, *shots);
    } else if (c == QLatin1String("frame")) {
        // The title bar belongs to the window manager: the picture is the whole window, menu bar and all.
        if (QWidget* main = mainWindow(); main && shots)
            save(main->grab(), *shots, pictureName(step.picture, 1));
    } else if (c == QLatin1String("click")) {
        click(step.argument, 1);
    } else if (c == QLatin1String("dclick")) {
        click(step.argument, 2);
    } else if (c == QLatin1String("key")) {
        if (std::optional<Key> k = key(step.argument))
            if (QWidget* main = mainWindow()) press(*k, main);
    } else if (c == QLatin1String("type")) {
        for (const Key& k : typed(step.argument))
            if (QWidget* main = mainWindow()) press(k, main);
    } else if (c == QLatin1String("front")) {
        front();
    } else if (c == QLatin1String("quit")) {
        quit();
    }
}

namespace {

using Moments = std::map<int, std::vector<Step>>;

// Arms the timer of the moment `at`, counted from `start`. Its steps run when it fires, after whatever
// the steps before queued (a click's press and release, the work they set off); the next moment is armed
// behind that too. A late event loop (a busy machine) so runs the steps late but in order, and a picture
// shows what the steps before it did.
void arm(const std::shared_ptr<const Moments>& moments, Moments::const_iterator at,
         std::chrono::steady_clock::time_point start, const std::optional<QString>& shots) {
    if (at == moments->end()) return;
    using namespace std::chrono;
    const auto due = start + milliseconds(at->first);
    const auto wait = std::max(milliseconds(0), duration_cast<milliseconds>(due - steady_clock::now()));
    QTimer::singleShot(wait, Qt::PreciseTimer, qApp, [moments, at, start, shots] {
        QCoreApplication::sendPostedEvents();
        for (const Step& step : at->second)
            perform(step, shots);
        QMetaObject::invokeMethod(
            qApp, [moments, at, start, shots] { arm(moments, std::next(at), start, shots); },
            Qt::QueuedConnection);
    });
}

} // namespace

void runIfAsked(const QStringList& arguments) {
    if (!LaunchState::has(arguments, QStringLiteral("--no-audio"))) return;
    const std::optional<QString> script = LaunchState::value(arguments, QStringLiteral("--script"));
    if (!script) return;
    const std::optional<QString> shots = LaunchState::value(arguments, QStringLiteral("--shots"));
    if (shots) QDir().mkpath(*shots);

    // The steps by moment, in script order within one; a moment too far off never comes.
    auto moments = std::make_shared<Moments>();
    for (const Step& step : parse(*script)) {
        const double ms = std::round(std::max(step.seconds, 0.0) * 1000.0);
        if (ms <= double(std::numeric_limits<int>::max())) (*moments)[int(ms)].push_back(step);
    }
    arm(moments, moments->cbegin(), std::chrono::steady_clock::now(), shots);
}

} // namespace fv::WindowScript
