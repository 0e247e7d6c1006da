// The update key tools: making the key pair that signs update archives, and signing an archive for the
// feed.
#include "DevTools.h"
#include "updates/UpdateKeys.h"
#include "updates/Updater.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fv::DevTools {
namespace {

KeyToolOutcome stopping(const QString& message) {
    return {std::nullopt, message};
}

// write() may take only part of the bytes, so the loop goes on from `done`. An interrupted call is
// repeated; a return of 0 counts as failure, since repeating it could go on forever.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

int finish(const KeyToolOutcome& outcome) {
    // stop() must not return: outcome.line is empty on this path and the next line reads it.
    if (!outcome.line) stop(outcome.message);
    printLine(*outcome.line);
    return 0;
}

} // namespace

KeyToolOutcome makeUpdateKey(const std::optional<QString>& out) {
    if (!out) return stopping(QStringLiteral("say where the private key goes: --out file"));
    const QString alreadyThere =
        *out +
        QStringLiteral(" is already there. Updates signed with another key won't be accepted by copies of "
                       "Fretvane already out.");
    const QByteArray path = QFile::encodeName(*out);
    struct stat existing;
    // lstat() looks at a link itself, so even a link that leads nowhere counts as already there.
    if (::lstat(path.constData(), &existing) == 0) return stopping(alreadyThere);

    const UpdateKeys::KeyPair pair = UpdateKeys::make();
    // Made here or not at all: nothing that appears at the path meanwhile is written over.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return stopping(errno == EEXIST ? alreadyThere : QStringLiteral("couldn't write ") + *out);
    // The umask may have taken bits from the mode given to open(); fchmod() sets exactly 0600.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, pair.privateKey.toLatin1() + '\n');
    // close() comes first in the condition so that it runs even after a failed write. Its own
    // failure counts too, as some file systems report a write error only then. Removing the file
    // lets a second try get past the check for an existing one.
    if (::close(fd) != 0 || !written) {
        ::unlink(path.constData());
        return stopping(QStringLiteral("couldn't write ") + *out);
    }
    return {pair.publicKey, {}};
}

int updateKey(const QString&) {
    return finish(makeUpdateKey(value(QStringLiteral("--out"))));
}

KeyToolOutcome signArchive(const QString& archive, const std::optional<QString>& keyFile,
                           const QStringList& trusted) {
    const QString noKey = QStringLiteral("give the private key's file: --key file");
    if (!keyFile) return stopping(noKey);
    QFile key(*keyFile);
    if (!key.open(QIODevice::ReadOnly)) return stopping(noKey);
    // Stateless makes a character cut off at the end an error instead of holding it back for a
    // next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString keyText = utf8(key.readAll());
    if (utf8.hasError() || key.error() != QFileDevice::NoError) return stopping(noKey);

    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly)) return stopping(QStringLiteral("can't read ") + archive);
    const QByteArray bytes = file.readAll();
    // The size comparison catches a read that ended early without an error.
    if (file.error() != QFileDevice::NoError || bytes.size() != file.size())
        return stopping(QStringLiteral("can't read ") + archive);

    const std::optional<QString> signature = UpdateKeys::sign(UpdateKeys::bytes(bytes), keyText);
    if (!signature) return stopping(QStringLiteral("that isn't an update key"));
    // Checks the new signature against the `trusted` keys, so one made with any other key isn't
    // handed out.
    if (!UpdateKeys::verify(UpdateKeys::bytes(bytes), *signature, trusted))
        return stopping(
            QStringLiteral("signed, but not with a key this Fretvane accepts: its public half must be in "
                           "Updater.publicKeys"));
    return {QStringLiteral("{\"size\": %1, \"signature\": \"%2\"}").arg(bytes.size()).arg(*signature), {}};
}

int signUpdate(const QString& archive) {
    return finish(signArchive(archive, value(QStringLiteral("--key")), Updater::publicKeys()));
}

} // namespace fv::DevTools
