// A local file read on a thread of its own, held to the bounds of a download, so that a file that never
// answers (a named pipe, a device, a hung network mount) holds up nothing else. Only a regular file is
// read.
#pragma once

#include "core/TransferBounds.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

namespace fv {

struct LocalFileRead {
    // The file was read to its end or to `most` bytes. False when it is not a regular file, can't be
    // read or written, or broke the bounds.
    bool ok = false;
    qint64 bytes = 0;
    QByteArray data; // what was read, when it was read into memory

    // Reads at most `most` bytes of `path` (a file of more is cut there: `bytes` then tells) into memory,
    // or, when `into` is given, into that file, made new for its owner alone. `done` runs once, later, on
    // the main thread, and not at all when `context` (an object of the main thread) has gone by then; a read
    // that broke the bounds is answered at once and its thread left to end by itself.
    static void start(QObject* context, const QString& path, qint64 most, const QString& into,
                      const TransferBounds& bounds, std::function<void(const LocalFileRead&)> done);
};

} // namespace fv
