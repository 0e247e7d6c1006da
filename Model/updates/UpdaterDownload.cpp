// Downloading a release, proving the archive genuine, and unpacking it with the checks of the copy inside.
#include "updates/Updater.h"

#include "core/FilePaths.h"
#include "core/LocalFileRead.h"
#include "core/QueuedCall.h"
#include "updates/UpdateKeys.h"
#include "zip/ZipArchive.h"
#include "zip/ZipExtract.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include <sys/stat.h>

namespace fv::Updater {
namespace {

namespace fs = std::filesystem;

// A local file's reply carries no HTTP status, so only http and https are judged. A status not yet
// received counts as not refused: a reply that fails before its headers is caught by its error
// instead.
bool statusRefused(QNetworkReply* reply) {
    const QString scheme = reply->url().scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) return false;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() != 200;
}

enum class Arrival { whole, tooLong, failed };

// One transfer from the network into the staging folder.
struct Transfer {
    // Written under the part name until the transfer ends, so the archive's own name appears only
    // on a complete file.
    QFile part;
    qint64 size = 0; // what the release promises
    qint64 kept = 0; // written so far, at most size + 1: enough to know it is the wrong archive
    bool tooLong = false;
    bool failed = false;

    // Writes what has arrived; false once the transfer should stop.
    bool take(QNetworkReply* reply) {
        // A stopped transfer stays stopped: data still arriving after the abort can't be appended
        // or change the verdict.
        if (tooLong || failed) return false;
        // A refused status is known before its body, which is never written.
        if (statusRefused(reply)) {
            failed = true;
            return false;
        }
        // A reply that was aborted or failed may already be closed, and reading a closed device
        // only brings a warning, so it counts as an empty chunk.
        QByteArray chunk = reply->isOpen() ? reply->readAll() : QByteArray();
        // Room for what is missing plus one byte. With size 1000 and kept 990, a chunk of 50 is
        // cut to 11, kept becomes 1001 and the transfer is too long; a chunk of 10 ends at exactly
        // 1000 and passes. A negative size leaves no room, and kept 0 already exceeds it.
        const qint64 room = size < 0 ? 0 : std::max<qint64>(0, size - kept) + 1;
        if (chunk.size() > room) chunk.truncate(room);
        if (part.write(chunk) != chunk.size()) {
            failed = true;
            return false;
        }
        kept += chunk.size();
        tooLong = kept > size;
        return !tooLong;
    }
};

} // namespace

// Both sources, a local file and the network, end in `arrived`, which alone decides between the
// archive's path and an error and cleans up to match. Failures before a transfer starts go through
// `failLater` instead, so that `done` isn't called while the caller is still inside this function.
void download(QNetworkAccessManager& network, const AppRelease& release, const QString& folder,
              const QStringList& keys, std::function<void(const UpdateResult<QString>&)> done,
              const TransferBounds& bounds) {
    const fs::path dir = toPath(folder);
    // Capturing by reference is fine here because the lambda is called only before download
    // returns; the queued inner one outlives it and so copies `done` and `why`.
    const auto failLater = [&](UpdateError::Case why) {
        callQueued(&network, [done, why] { done(UpdateError::of(why)); });
    };

    // Clears what an earlier attempt left, including a part file that would make the NewOnly open
    // below fail.
    removeQuietly(dir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Only the owner may change what waits there between the checks and the install.
    if (!ec) fs::permissions(dir, fs::perms::owner_all, ec);
    if (ec) return failLater(UpdateError::Case::downloadFailed);

    const QString archive = fromPath(dir / toPath(kArchiveName));
    const QString part = archive + QStringLiteral(".part");
    // What every transfer ends with: the part file, whole, cut one byte past the size, or failed.
    const auto arrived = [archive, part, dir, release, keys, done](Arrival how) {
        // A failed transfer loses only its part file, while an archive that proves wrong takes the
        // whole folder with it.
        if (how == Arrival::failed) {
            QFile::remove(part);
            return done(UpdateError::of(UpdateError::Case::downloadFailed));
        }
        if (how == Arrival::tooLong) {
            removeQuietly(dir);
            return done(UpdateError::of(UpdateError::Case::notSigned));
        }
        // QFile::rename doesn't overwrite, so a file already under the archive's name would make
        // it fail.
        QFile::remove(archive);
        if (!QFile::rename(part, archive)) {
            QFile::remove(part);
            return done(UpdateError::of(UpdateError::Case::downloadFailed));
        }
        // A transfer that ended early without an error still arrives as whole; nothing before this
        // looks for too few bytes, which is why the promised size is passed along with the
        // signature.
        if (!UpdateKeys::verifyFile(archive, release.size, release.signature, keys)) {
            removeQuietly(dir);
            return done(UpdateError::of(UpdateError::Case::notSigned));
        }
        done(archive);
    };

    // One byte past the size is enough to know it is not the signed archive.
    const qint64 most = release.size < 0                                     ? 0
                        : release.size == std::numeric_limits<qint64>::max() ? release.size
                                                                             : release.size + 1;
    if (release.url.isLocalFile()) {
        // With a size of 500 at most 501 bytes are asked for, and a count of 501 is what tells a
        // longer file from an exact one.
        LocalFileRead::start(
            &network, release.url.toLocalFile(), most, part, bounds,
            [arrived, size = release.size](const LocalFileRead& file) {
                arrived(!file.ok ? Arrival::failed : file.bytes > size ? Arrival::tooLong : Arrival::whole);
            });
        return;
    }

    // Shared because the handlers below run after this function has returned; each holds a
    // reference, so the open file lives as long as they do.
    auto transfer = std::make_shared<Transfer>();
    transfer->size = release.size;
    transfer->part.setFileName(part);
    if (!transfer->part.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failLater(UpdateError::Case::downloadFailed);

    QNetworkRequest request(release.url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = network.get(request);
    // Limits what the reply holds unread to 1 MiB, so a large archive passes to disk in pieces
    // instead of gathering in memory.
    reply->setReadBufferSize(1 << 20);
    // Progress is measured in bytes written to the part file. Aborting makes the reply emit
    // finished, so a transfer that is too slow is reported by the same handler as the others.
    watchTransfer(
        reply, bounds, [transfer] { return transfer->kept; },
        [reply] {
            if (!reply->isFinished()) reply->abort();
        });

    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer] {
        if (!transfer->take(reply)) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, transfer, arrived] {
        // The reply is still emitting its signal here, so it can't be deleted directly.
        reply->deleteLater();
        const bool complete =
            reply->error() == QNetworkReply::NoError && transfer->take(reply) && !statusRefused(reply);
        // Buffered bytes may reach the disk only now, so a full disk can first show here and has
        // to count as a failure.
        const bool flushed = transfer->part.flush();
        transfer->part.close();
        // tooLong is tested first: stopping an oversized transfer aborts the reply, which also
        // leaves an error and would otherwise turn notSigned into downloadFailed.
        arrived(transfer->tooLong       ? Arrival::tooLong
                : !complete || !flushed ? Arrival::failed
                                        : Arrival::whole);
    });
}

UpdateResult<QString> unpack(const QString& archivePath, const AppRelease& as,
                             const ReleaseManifest& replacing) {
    const fs::path target = toPath(archivePath).parent_path() / toPath(kUnpackedName);
    // A leftover folder from an earlier run could be counted as a second candidate below.
    removeQuietly(target);
    auto fail = [&](UpdateError error) -> UpdateResult<QString> {
        removeQuietly(target);
        return error;
    };
    const UpdateError unpackFailed = UpdateError::of(UpdateError::Case::unpackFailed);

    QFile file(archivePath);
    // The size is tested before reading because the whole archive is then held in memory; exactly
    // 2 GiB still passes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxArchiveBytes) return fail(unpackFailed);
    const QByteArray bytes = file.readAll();
    // readAll has no error result of its own; a read that broke off shows only as fewer bytes.
    if (bytes.size() != file.size()) return fail(unpackFailed);
    file.close();
    auto opened = ZipArchive::open(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!opened || !ZipExtract::extract(opened.value(), target.string())) return fail(unpackFailed);

    // Exactly one folder at the top holding a manifest and the program.
    std::optional<fs::path> found;
    int candidates = 0;
    std::error_code ec;
    for (fs::directory_iterator it(target, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // symlink_status doesn't follow links, so a link to a folder is no candidate, nor is a
        // folder whose manifest or program is a link. Other entries at the top are skipped, not
        // refused.
        if (!fs::is_directory(it->symlink_status(kind))) continue;
        if (!fs::is_regular_file(fs::symlink_status(it->path() / toPath(ReleaseFiles::kManifest), kind)) ||
            !fs::is_regular_file(fs::symlink_status(it->path() / toPath(ReleaseFiles::kProgram), kind)))
            continue;
        found = it->path();
        // Counting goes on after the first match, so that two complete copies are refused instead
        // of one being picked by listing order.
        ++candidates;
    }
    if (candidates != 1) return fail(UpdateError::wrongApp(WrongApp::noApp));
    const QString copy = fromPath(*found);
    const std::optional<ReleaseManifest> manifest = ReleaseFiles::read(copy);
    if (!manifest) return fail(UpdateError::wrongApp(WrongApp::noApp));

    if (manifest->id != replacing.id) return fail(UpdateError::wrongApp(WrongApp::anotherApp));
    // For a release of build 120 the manifest must say 120 and the copy being replaced at most
    // 119, so the same build isn't installed again. A build text that can't be read counts as 0.
    if (currentBuild(*manifest) != as.build || currentBuild(replacing) >= as.build)
        return fail(UpdateError::wrongApp(WrongApp::wrongBuild));
    // Linux copies carry no developer identity to compare: the list of files, vouched for by the
    // archive's signature, stands for the code signature.
    if (!manifest->files || !ReleaseFiles::matches(copy, *manifest->files))
        return fail(UpdateError::wrongApp(WrongApp::brokenSignature));
    return copy;
}

int run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The child shares this program's standard input.
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start();
    // -1 means no time limit, here and in the wait below, so a program that hangs blocks the
    // calling thread.
    if (!process.waitForStarted(-1)) return -1;
    process.waitForFinished(-1);
    // After a crash or a killing signal the exit code means nothing, hence -1.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace fv::Updater
