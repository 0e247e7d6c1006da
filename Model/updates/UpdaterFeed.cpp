// The feed: its addresses and keys from the settings, reading it, and comparing a release with this copy.
#include "updates/Updater.h"

#include "core/LocalFileRead.h"
#include "core/QueuedCall.h"
#include "core/ReplyBody.h"
#include "core/SettingsStore.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gnu/libc-version.h>

#include <memory>

namespace fv::Updater {
namespace {

const QString kHost = QStringLiteral("updates.fretvane.invalid");

// The public half of the maker's update key; its private half never enters the repository.
const QString kShippedKey = QStringLiteral("TGjLf1yHlA4o5/2MSyOtWkGv9LV5YOPCn8D7tcNwOPo=");

bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool feedAddressAllowed(const QUrl& url) {
    if (!url.isValid()) return false;
    if (url.scheme() == QLatin1String("https") || url.isLocalFile()) return true;
    return url.scheme() == QLatin1String("http") && isLoopback(url);
}

} // namespace

QUrl defaultFeed() {
    return QUrl(QStringLiteral("https://") + kHost + QStringLiteral("/updates/beta.json"));
}

QUrl downloadPage() {
    return QUrl(QStringLiteral("https://") + kHost + QStringLiteral("/download"));
}

QUrl feed(const SettingsStore& settings) {
    if (const std::optional<QString> text = settings.text(kFeedSetting)) {
        // Text such as "example/beta.json" parses as a valid relative address, so the scheme is
        // tested too. Which schemes may be fetched isn't decided here: an ftp address is returned
        // as it is, and fetchFeed then answers feedUnreadable.
        const QUrl url(text->trimmed(), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty()) return url;
    }
    return defaultFeed();
}

QStringList shippedPublicKeys() {
    return {kShippedKey};
}

QStringList publicKeys() {
    return shippedPublicKeys();
}

// A local file and a network reply share the size limit, the time bounds and `read`, which turns
// the body into the answer. Each path calls `done` once, with the release or with the one error.
void fetchFeed(QNetworkAccessManager& network, const QUrl& from,
               std::function<void(const UpdateResult<AppRelease>&)> done, std::chrono::milliseconds timeout) {
    const UpdateError unreadable = UpdateError::of(UpdateError::Case::feedUnreadable);
    if (!feedAddressAllowed(from)) {
        callQueued(&network, [done = std::move(done), unreadable] { done(unreadable); });
        return;
    }
    const auto read = [done, unreadable](const QByteArray& body) {
        const std::optional<AppRelease> release = AppRelease::fromJson(body);
        if (!release) return done(unreadable);
        // Stricter than the rule for the feed itself: plain http is refused for the archive even
        // when the feed came from this computer.
        if (release->url.scheme() != QLatin1String("https") && !release->url.isLocalFile())
            return done(unreadable);
        done(*release);
    };
    // The whole fetch is bounded, not only its silences.
    const TransferBounds bounds{timeout, 1, timeout};
    if (from.isLocalFile()) {
        // One byte more than the limit is asked for, so that a file of exactly 1,048,576 bytes
        // passes and a longer one is noticed without being read to its end.
        LocalFileRead::start(&network, from.toLocalFile(), kMaxFeedBytes + 1, QString(), bounds,
                             [read, unreadable, done](const LocalFileRead& file) {
                                 if (!file.ok || file.bytes > kMaxFeedBytes) return done(unreadable);
                                 read(file.data);
                             });
        return;
    }
    QNetworkRequest request(from);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = network.get(request);

    auto body = ReplyBody::collect(reply, kMaxFeedBytes);
    // An abort ends in the finished handler below, where the reply's error makes it
    // feedUnreadable.
    watchTransfer(
        reply, bounds, [body] { return qint64(body->bytes.size()); },
        [reply] {
            if (!reply->isFinished()) reply->abort();
        });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, read, done, unreadable] {
        reply->deleteLater();
        // finish comes first in the condition, so it runs even when the reply has failed. A
        // missing status reads as 0 and is refused.
        const bool whole = body->finish(reply) && reply->error() == QNetworkReply::NoError &&
                           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        if (!whole) return done(unreadable);
        read(body->bytes);
    });
}

// "+12" gives 12 and "-3" gives -3, while "1.2", " 7" and a lone "+" give 0. Callers can't tell a
// real "0" from unreadable text.
qint64 buildNumber(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) return 0;
    // Digits with one optional sign in front, nothing else (no spaces, no dots).
    const QString& t = *text;
    const qsizetype first = (t.front() == QLatin1Char('+') || t.front() == QLatin1Char('-')) ? 1 : 0;
    if (first == t.size()) return 0;
    // The range test admits ASCII digits only, not the digits of other scripts.
    for (qsizetype i = first; i < t.size(); ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9')) return 0;
    bool ok = false;
    // A plus is cut off and a minus kept for the conversion. It fails past 64 bits, so
    // "9223372036854775808" gives 0 rather than a wrapped number.
    const qint64 n = t.mid(t.front() == QLatin1Char('+') ? 1 : 0).toLongLong(&ok);
    return ok ? n : 0;
}

qint64 currentBuild(const ReleaseManifest& copy) {
    return buildNumber(copy.build);
}

QString currentVersion(const ReleaseManifest& copy) {
    return copy.version.value_or(QStringLiteral("?"));
}

SystemVersion systemVersion() {
    const QStringList pieces = QString::fromLatin1(gnu_get_libc_version()).split(QLatin1Char('.'));
    SystemVersion v;
    // Pieces are stored by position: a missing one keeps its 0, an unreadable one converts to 0,
    // and those after the third are ignored.
    qint64* fields[] = {&v.major, &v.minor, &v.patch};
    for (qsizetype i = 0; i < pieces.size() && i < 3; ++i)
        *fields[i] = pieces[i].toLongLong();
    return v;
}

bool runs(const AppRelease& release, const SystemVersion& system) {
    if (!release.minimumSystem) return true;
    // Dropping empty pieces moves later ones forward: "2..36" is compared as 2, 36.
    const QStringList pieces = release.minimumSystem->split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const qint64 have[] = {system.major, system.minor, system.patch};
    // Pieces are compared as numbers, so on 2.36 a minimum of "2.9" runs (9 is less than 36),
    // which a text comparison would get wrong, and "2.38" doesn't. Numbers the minimum leaves out
    // aren't compared: "2" accepts every 2.x.
    for (qsizetype i = 0; i < pieces.size() && i < 3; ++i) {
        bool ok = false;
        qint64 need = pieces[i].toLongLong(&ok);
        if (!ok) need = 0;
        if (need != have[i]) return need < have[i];
    }
    // All the pieces given were equal, and a system exactly at the minimum is enough.
    return true;
}

} // namespace fv::Updater
