/*
 * Turns an offer document into an installed model file in steps the caller runs in order:
 * fetchOffer, then fetchArchive and check (or download, which joins the two), then install. The
 * steps share no memory, only the archive's path and the download folder around it, which a failed
 * check or the end of install deletes. Network results go through callQueued, so a caller gets its
 * pointer to the transfer back before an answer can arrive. ArchiveTransfer streams the bytes to
 * disk under a cap taken from the offer's size; install reads the file back whole and copies
 * entries through a staging folder. The small file helpers in between serve install's need to have
 * each file complete before it appears under its final name.
 */
#include "stems/StemModelDownload.h"

#include "core/FilePaths.h"
#include "core/QueuedCall.h"
#include "core/ReplyBody.h"
#include "updates/UpdateKeys.h"
#include "zip/PackEntries.h"
#include "zip/ZipArchive.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fv::StemModelDownload {
namespace {

namespace fs = std::filesystem;

const QString kHost = QStringLiteral("models.fretvane.invalid");
// An offer is a few hundred bytes; a server that sends more is not read to its end.
constexpr qint64 kMaxOfferBytes = 1 << 20;

// Separates web addresses from local files, which carry no status code and must not be refused for
// lacking one.
bool isHttp(const QUrl& url) {
    return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
}

// Shared by the offer and the archive, so both follow the same cache, redirect and time-out rules.
// Extra authorities are added to the request's existing TLS configuration, which keeps the
// system's own in force.
QNetworkRequest requestFor(const QUrl& url, const Options& options) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(int(options.timeout.count()));
    if (!options.authorities.isEmpty()) {
        QSslConfiguration tls = request.sslConfiguration();
        tls.addCaCertificates(options.authorities);
        request.setSslConfiguration(tls);
    }
    return request;
}

// An HTTP answer other than 200; a local file has no status.
bool statusRefused(QNetworkReply* reply) {
    // The reply's own address is asked, not the requested one, since a redirect may have changed
    // it. A missing status, as when the connection failed before any header came, is not a refusal
    // here; the reply's error covers that case.
    if (!isHttp(reply->url())) return false;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() != 200;
}

// One archive download from request to answer, written to a ".part" file that takes its final name
// only when the transfer has ended well. The handlers connected in start hold a shared pointer to
// the object, so it lives as long as the reply's connections do, even if the caller drops its own
// pointer.
class ArchiveTransfer final : public Transfer, public std::enable_shared_from_this<ArchiveTransfer> {
public:
    ArchiveTransfer(QNetworkAccessManager& network, fs::path folder, qint64 size, Progress progress,
                    std::function<void(const StemResult<QString>&)> done)
        : network_(&network), folder_(std::move(folder)), size_(size), progress_(std::move(progress)),
          done_(std::move(done)) {}

    // Needs the object to be owned by a shared_ptr already, because shared_from_this is called
    // here; that is why this work is not done in the constructor.
    void start(const QUrl& url, const Options& options) {
        removeQuietly(folder_);
        std::error_code ec;
        fs::create_directories(folder_, ec);
        // Only the owner may change what waits there between the checks and the install.
        if (!ec) fs::permissions(folder_, fs::perms::owner_all, ec);
        if (ec) return answer(StemDownloadError::downloadFailed);
        part_.setFileName(fromPath(folder_ / toPath(kArchiveName + QStringLiteral(".part"))));
        // NewOnly makes the open fail if the name exists, so the bytes always go into a file
        // created by this transfer.
        if (!part_.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return answer(StemDownloadError::downloadFailed);

        QNetworkReply* reply = network_->get(requestFor(url, options));
        // Qt holds at most 1 MiB of unread data, so a large archive flows to disk instead of
        // piling up in memory.
        reply->setReadBufferSize(1 << 20);
        reply_ = reply;
        auto self = shared_from_this();
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [self, reply] {
            // Aborting makes the reply emit finished, so finish still runs and picks the error
            // from the flags that take has set.
            if (!self->take(reply)) reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [self, reply] { self->finish(reply); });
    }

    void cancel() override {
        if (answered_) return;
        if (QNetworkReply* reply = reply_.data()) {
            // Must come before abort, which emits finished: with the handler still connected,
            // finish would run in the middle of the cancellation. As finish is then bypassed, the
            // reply has to be scheduled for deletion here.
            QObject::disconnect(reply, nullptr, nullptr, nullptr);
            reply->abort();
            reply->deleteLater();
        }
        part_.close();
        removeQuietly(folder_);
        answer(StemDownloadCancelled{});
    }

private:
    // Writes what has arrived; false once the transfer should stop.
    bool take(QNetworkReply* reply) {
        // Runs for each readyRead and once more from finish for the last bytes. Both flags are
        // sticky, so nothing more is written after a refusal.
        if (tooLong_ || failed_) return false;
        // A refused status is known before its body, which is never written.
        if (statusRefused(reply)) {
            failed_ = true;
            return false;
        }
        QByteArray chunk = reply->isOpen() ? reply->readAll() : QByteArray();
        // One byte past the size is enough to know it is not the signed archive.
        const qint64 room = std::max<qint64>(0, size_ - kept_) + 1;
        if (chunk.size() > room) chunk.truncate(room);
        if (part_.write(chunk) != chunk.size()) {
            failed_ = true;
            return false;
        }
        kept_ += chunk.size();
        tooLong_ = kept_ > size_;
        if (!chunk.isEmpty()) report(reply);
        return !tooLong_;
    }

    // Every chunk moves the progress: what arrived over the announced length, else the offer's size.
    void report(QNetworkReply* reply) {
        if (!progress_) return;
        bool announced = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
        // A length that is absent, unparsable or zero falls back to the offer's size. The clamp
        // below keeps the fraction at 1 when more arrives than was announced.
        const qint64 whole = announced && length > 0 ? length : size_;
        // A copy: the callback may cancel the transfer, which lets go of `progress_`.
        const Progress callback = progress_;
        if (whole > 0) callback(std::clamp(double(kept_) / double(whole), 0.0, 1.0));
    }

    void finish(QNetworkReply* reply) {
        reply->deleteLater();
        if (answered_) return;
        // The order matters: take is called only for a reply without error, and it collects
        // whatever came after the last readyRead.
        const bool complete =
            reply->error() == QNetworkReply::NoError && take(reply) && !statusRefused(reply);
        // QFile buffers its writes, so a full disk may show up only at this flush and not in take.
        const bool flushed = part_.flush();
        part_.close();
        // Tested first because going past the size also aborts the reply and so makes the transfer
        // incomplete; the other order would report downloadFailed. A file shorter than the offer's
        // size is not noticed here but in check, which compares the exact size.
        if (tooLong_) {
            removeQuietly(folder_);
            return answer(StemDownloadError::notSigned);
        }
        if (!complete || !flushed) {
            part_.remove();
            return answer(StemDownloadError::downloadFailed);
        }
        const QString archive = fromPath(folder_ / toPath(kArchiveName));
        // QFile::rename does not overwrite, so the name has to be free.
        QFile::remove(archive);
        if (!part_.rename(archive)) {
            part_.remove();
            return answer(StemDownloadError::downloadFailed);
        }
        answer(archive);
    }

    void answer(StemResult<QString> result) {
        // Set before the callback is queued, so that a later cancel returns without touching the
        // folder that now belongs to the receiver. The result is copied into the queued call, and
        // clearing progress_ releases whatever the callback had captured.
        answered_ = true;
        // The application object stands in when the network manager has already been destroyed,
        // which the QPointer shows as null.
        callQueued(network_.data() ? static_cast<QObject*>(network_.data()) : QCoreApplication::instance(),
                   [done = std::move(done_), result] { done(result); });
        progress_ = nullptr;
    }

    QPointer<QNetworkAccessManager> network_;
    fs::path folder_;
    qint64 size_ = 0;
    Progress progress_;
    std::function<void(const StemResult<QString>&)> done_;
    QPointer<QNetworkReply> reply_;
    QFile part_;
    // Bytes written to part_ so far; at most one more than size_.
    qint64 kept_ = 0;
    bool tooLong_ = false;
    // Set by a refused status or a short write.
    bool failed_ = false;
    bool answered_ = false;
};

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A write may take only part of the data: if 4 of 10 bytes go out, the next round starts at offset
// 4 with 6 left. An interrupted call is repeated, while a result of 0 counts as failure so that
// the loop can't spin forever.
bool writeAll(int fd, const std::vector<uint8_t>& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Writes `data` as the new file `path`, on disk before the call returns.
bool writeFile(const fs::path& path, const std::vector<uint8_t>& data) {
    // O_EXCL and O_NOFOLLOW make an existing name, even a symbolic link, an error instead of
    // something to write through.
    const Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    return file.fd >= 0 && writeAll(file.fd, data) && ::fsync(file.fd) == 0;
}

// Puts the file `from` at `to` in one step, replacing what is there. Across file systems the file is
// copied beside `to` under a hidden name first, so that `to` is never half written.
bool place(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return true;
    // Copying helps only when the two paths are on different file systems; any other rename error
    // is final.
    if (ec != std::errc::cross_device_link) return false;
    const fs::path beside = to.parent_path() / ("." + to.filename().string() + ".partial");
    // copy_file refuses an existing target, so a leftover of an earlier attempt has to go first.
    fs::remove(beside, ec);
    if (!fs::copy_file(from, beside, ec)) return false;
    {
        // copy_file doesn't promise that the data has reached the disk, so the copy is synced
        // before it can replace the old file.
        const Fd copied(::open(beside.c_str(), O_RDONLY | O_CLOEXEC));
        if (copied.fd < 0 || ::fsync(copied.fd) != 0) {
            fs::remove(beside, ec);
            return false;
        }
    }
    fs::rename(beside, to, ec);
    if (ec) fs::remove(beside, ec);
    return !ec;
}

// The part after the last dot in lower case: "Voice.v2.PT" gives "pt", and a name without a dot or
// ending in one gives an empty string.
QString extensionOf(const std::string& name) {
    const QString file = QString::fromStdString(name);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : file.mid(dot + 1).toLower();
}

constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kRegular = 0100000;
constexpr int kUnixMaker = 3;

// The name of a plain file at the archive's top level, or none for anything else.
std::optional<std::string> topLevelFile(const ZipArchive::Entry& e) {
    if (e.isSymlink() || e.name.empty() || e.name.back() == '/') return std::nullopt;
    // The high byte of madeBy names the system that wrote the entry; for Unix the upper 16 bits of
    // the attributes are the file mode. A mode of 0100644 masks to 0100000, a regular file. Type 0
    // is let through because an archive may record no type at all.
    if (e.madeBy >> 8 == kUnixMaker) {
        const uint32_t type = (e.externalAttributes >> 16) & kTypeMask;
        if (type != kRegular && type != 0) return std::nullopt;
    }
    if (e.size > ZipArchive::kMaxEntrySize) return std::nullopt;
    const auto parts = PackEntries::safeParts(e.name);
    if (!parts || parts->size() != 1) return std::nullopt;
    return parts->front();
}

} // namespace

QUrl offer() {
    return QUrl(QStringLiteral("https://") + kHost + QStringLiteral("/models/stems.json"));
}

// The reply is both sender and context of the handler, which owns the body and the callback, so
// nothing depends on the caller's arguments after the return.
void fetchOffer(QNetworkAccessManager& network, const QUrl& from,
                std::function<void(const StemResult<StemModelOffer>&)> done, const Options& options) {
    QNetworkRequest request = requestFor(from, options);
    request.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = network.get(request);

    auto body = ReplyBody::collect(reply, kMaxOfferBytes);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, done = std::move(done)] {
        reply->deleteLater();
        const auto answer = [&](StemResult<StemModelOffer> r) {
            callQueued(QCoreApplication::instance(), [done, r] { done(r); });
        };
        const StemResult<StemModelOffer> unreadable = StemDownloadError::offerUnreadable;
        if (!body->finish(reply) || reply->error() != QNetworkReply::NoError) return answer(unreadable);
        // Unlike in statusRefused, a missing status reads as 0 here and is refused.
        if (isHttp(reply->url()) && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return answer(unreadable);
        const std::optional<StemModelOffer> offer = StemModelOffer::fromJson(body->bytes);
        if (!offer || !offer->acceptable()) return answer(unreadable);
        answer(*offer);
    });
}

std::shared_ptr<Transfer> fetchArchive(QNetworkAccessManager& network, const StemModelOffer& offer,
                                       const QString& folder, Progress progress,
                                       std::function<void(const StemResult<QString>&)> done,
                                       const Options& options) {
    auto transfer = std::make_shared<ArchiveTransfer>(network, toPath(folder), offer.size,
                                                      std::move(progress), std::move(done));
    // Started only after make_shared, which start relies on. A failure inside start still gives
    // back a valid transfer, and its answer arrives by the queue.
    transfer->start(offer.url, options);
    return transfer;
}

StemResult<QString> check(const QString& archive, const StemModelOffer& offer, const QStringList& keys) {
    if (UpdateKeys::verifyFile(archive, offer.size, offer.signature, keys)) return archive;
    // The whole folder goes, so a rejected archive can't be picked up by a later install.
    removeQuietly(toPath(archive).parent_path());
    return StemDownloadError::notSigned;
}

std::shared_ptr<Transfer> download(QNetworkAccessManager& network, const StemModelOffer& offer,
                                   const QString& folder, const QStringList& keys, Progress progress,
                                   std::function<void(const StemResult<QString>&)> done,
                                   const Options& options) {
    // The offer and the keys are captured by value because the answer comes after this call has
    // returned.
    return fetchArchive(
        network, offer, folder, std::move(progress),
        [offer, keys, done = std::move(done)](const StemResult<QString>& fetched) {
            done(fetched.ok() ? check(fetched.value(), offer, keys) : fetched);
        },
        options);
}

// The archive must lie in a folder of its own, and modelsFolder must not be inside it: finish
// deletes that folder on each way out, success included.
StemResult<QString> install(const QString& archivePath, const QString& modelsFolder) {
    const fs::path folder = toPath(archivePath).parent_path();
    const fs::path staging = folder / toPath(kUnpackedName);
    const auto finish = [&](StemResult<QString> result) {
        removeQuietly(folder);
        return result;
    };
    removeQuietly(staging);

    // The reader holds the archive in memory and knows no offsets past 4 GiB.
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > qint64(UINT32_MAX))
        return finish(StemDownloadError::unpackFailed);
    const QByteArray bytes = file.readAll();
    // readAll reports no error of its own, so a read that broke off shows only as a length
    // mismatch.
    if (bytes.size() != file.size()) return finish(StemDownloadError::unpackFailed);
    file.close();
    auto opened = ZipArchive::open(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!opened) return finish(StemDownloadError::unpackFailed);
    const ZipArchive& zip = opened.value();

    // The model first, then its text files; a name the archive holds twice is taken once.
    std::vector<std::pair<const ZipArchive::Entry*, std::string>> models, texts;
    std::set<std::string> seen;
    for (const ZipArchive::Entry& e : zip.entries()) {
        const std::optional<std::string> name = topLevelFile(e);
        if (!name || !seen.insert(*name).second) continue;
        const QString extension = extensionOf(*name);
        if (extension == kModelExtension)
            models.emplace_back(&e, *name);
        else if (extension == kTextExtension)
            texts.emplace_back(&e, *name);
    }
    if (models.size() != 1) return finish(StemDownloadError::notAModel);

    std::error_code ec;
    // create_directory returns false for a folder that already exists, so unpacking goes ahead
    // only in one made just now.
    if (!fs::create_directory(staging, ec) || ec) return finish(StemDownloadError::unpackFailed);
    std::vector<std::pair<const ZipArchive::Entry*, std::string>> taken = models;
    taken.insert(taken.end(), texts.begin(), texts.end());
    // Each entry is unpacked and synced before the models folder is touched, so a damaged archive
    // leaves the installed files as they were.
    for (const auto& [entry, name] : taken) {
        auto data = zip.contents(*entry);
        // An entry holding more or less than it declares is not taken at its word.
        if (!data || data.value().size() != entry->size || !writeFile(staging / name, data.value()))
            return finish(StemDownloadError::unpackFailed);
    }

    const fs::path target = toPath(modelsFolder);
    fs::create_directories(target, ec);
    if (ec || !fs::is_directory(target, ec)) return finish(StemDownloadError::cannotInstall);
    for (const auto& [entry, name] : taken)
        if (!place(staging / name, target / name)) return finish(StemDownloadError::cannotInstall);
    return finish(fromPath(target / models.front().second));
}

} // namespace fv::StemModelDownload
