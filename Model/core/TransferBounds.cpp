/*
 * A repeating timer compares successive byte counts and an optional single shot bounds the whole
 * transfer; both finish through one closure.
 */
#include "core/TransferBounds.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace fv {

void watchTransfer(QObject* owner, const TransferBounds& bounds, std::function<qint64()> progress,
                   std::function<void()> broken) {
    struct Watch {
        qint64 last = 0;
        bool over = false;
    };
    auto watch = std::make_shared<Watch>();
    auto* window = new QTimer(owner);
    const auto end = [watch, window, broken = std::move(broken)] {
        // Stopping the window timer doesn't cancel the single shot, so this flag keeps `broken`
        // from running twice.
        if (watch->over) return;
        watch->over = true;
        window->stop();
        broken();
    };
    QObject::connect(window, &QTimer::timeout, owner,
                     [watch, progress = std::move(progress), floor = bounds.floorBytes, end] {
                         const qint64 now = progress();
                         // With a floor of 1000, counts of 5000 and then 5400 bring 400 and end
                         // the watch.
                         const qint64 brought = now - watch->last;
                         watch->last = now;
                         if (brought < floor) end();
                     });
    window->start(bounds.window);
    if (bounds.whole) QTimer::singleShot(*bounds.whole, window, end);
}

} // namespace fv
