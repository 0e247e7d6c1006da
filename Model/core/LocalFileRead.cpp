#include "core/LocalFileRead.h"

#include "core/QueuedCall.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fv {
namespace {

// What the reading thread and the context's thread share.
struct Shared {
    std::atomic<qint64> progress{0};
    std::atomic<bool> cancelled{false};
    bool answered = false; // the context's thread only
};

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool writeAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

// On the reading thread.
LocalFileRead read(const QByteArray& path, qint64 most, const QByteArray& into, Shared& shared) {
    LocalFileRead out;
    // Looked at before it is opened: opening a pipe waits for its writer, and opening a device may do
    // something.
    struct stat before {};
    if (::stat(path.constData(), &before) != 0 || !S_ISREG(before.st_mode)) return out;
    const Descriptor in(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (in.get() < 0 || ::fstat(in.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_dev != before.st_dev || opened.st_ino != before.st_ino)
        return out;
    const Descriptor sink(
        into.isEmpty() ? -1 : ::open(into.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!into.isEmpty() && sink.get() < 0) return out;

    std::vector<char> buffer(1 << 16);
    while (out.bytes < most) {
        if (shared.cancelled.load(std::memory_order_relaxed)) return LocalFileRead{};
        const ssize_t n = ::read(in.get(), buffer.data(),
                                 size_t(std::min<qint64>(qint64(buffer.size()), most - out.bytes)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return LocalFileRead{};
        if (n == 0) break;
        if (sink.get() < 0)
            out.data.append(buffer.data(), qsizetype(n));
        else if (!writeAll(sink.get(), buffer.data(), n))
            return LocalFileRead{};
        out.bytes += n;
        shared.progress.store(out.bytes, std::memory_order_relaxed);
    }
    out.ok = true;
    return out;
}

} // namespace

void LocalFileRead::start(QObject* context, const QString& path, qint64 most, const QString& into,
                          const TransferBounds& bounds, std::function<void(const LocalFileRead&)> done) {
    auto shared = std::make_shared<Shared>();
    // Holds the watch, and goes with the context: without it nothing is answered.
    QPointer<QObject> holder = new QObject(context);
    auto answer = std::make_shared<std::function<void(const LocalFileRead&)>>(
        [shared, holder, done = std::move(done)](const LocalFileRead& result) {
            if (shared->answered || !holder) return;
            shared->answered = true;
            shared->cancelled = true;
            holder->deleteLater();
            done(result);
        });
    watchTransfer(
        holder, bounds, [shared] { return shared->progress.load(std::memory_order_relaxed); },
        [answer] { (*answer)(LocalFileRead{}); });
    std::thread([shared, answer, path = QFile::encodeName(path),
                 into = into.isEmpty() ? QByteArray() : QFile::encodeName(into),
                 most = std::max<qint64>(most, 0)]() mutable {
        LocalFileRead result = read(path, most, into, *shared);
        // The application outlives every context; the answer finds out whether its context is still there.
        // It goes with the call, so that what it holds ends on the main thread.
        if (QCoreApplication* app = QCoreApplication::instance())
            callQueued(app, [answer = std::move(answer), result = std::move(result)] { (*answer)(result); });
    }).detach();
}

} // namespace fv
