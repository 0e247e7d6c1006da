// How long a transfer may take, and the watch that holds one to it. A silence is not the only way a
// server can hold a transfer open: one byte every few seconds keeps a time-out between bytes from ever
// firing, so a transfer is also held to a floor of throughput and, where it makes sense, to a bound on the
// whole of it.
#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>

class QObject;

namespace fv {

struct TransferBounds {
    // The whole transfer, from its start to its last byte; none: no such bound.
    std::optional<std::chrono::milliseconds> whole;
    // Every window must bring at least this many bytes.
    qint64 floorBytes = 1;
    std::chrono::milliseconds window{60'000};
};

// Watches a transfer on `owner`'s thread for as long as `owner` lives: `progress` (the bytes so far) is
// read at the end of every window, and `broken` runs once, when a window brought less than the floor or
// the whole bound has passed. Stops by itself after that.
void watchTransfer(QObject* owner, const TransferBounds& bounds, std::function<qint64()> progress,
                   std::function<void()> broken);

} // namespace fv
