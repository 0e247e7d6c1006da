/*
 * Finds the first music player on the bus that is playing something and reports its song.
 * `current` lists the bus names, sorts them and passes each to `ask`, which fetches the player's
 * properties, has `reading` judge them and then looks up a name to show. Values go through the
 * unwrapping helpers because they may come inside a variant or still marshalled. The names that
 * refused last from call to call, guarded by `lock_`.
 */
#include "track/NowPlaying.h"

#include "text/Text.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

QString trimmed(const QString& s) {
    return QString::fromStdString(std::string(text::trimWhiteSpace(s.toStdString())));
}

// A value out of a D-Bus variant: complex values arrive still marshalled.
QVariant unwrapped(QVariant value) {
    if (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

QVariantMap toMap(const QVariant& value) {
    const QVariant v = unwrapped(value);
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        QVariantMap map;
        const QDBusArgument argument = v.value<QDBusArgument>();
        // A marshalled value that is not a map gives an empty one, so the lookups in it find
        // nothing and `reading` answers none.
        if (argument.currentType() != QDBusArgument::MapType) return {};
        argument >> map;
        return map;
    }
    return v.toMap();
}

QStringList toStrings(const QVariant& value) {
    const QVariant v = unwrapped(value);
    if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
        QStringList list;
        const QDBusArgument argument = v.value<QDBusArgument>();
        if (argument.currentType() != QDBusArgument::ArrayType) return {};
        argument >> list;
        return list;
    }
    // The artist may come as one plain string instead of a list; it becomes a list of one.
    if (v.metaType() == QMetaType::fromType<QString>()) return {v.toString()};
    return v.toStringList();
}

} // namespace

MprisPlayers::MprisPlayers(std::function<QDBusConnection()> connect) : connect_(std::move(connect)) {
    if (!connect_) connect_ = [] { return QDBusConnection::sessionBus(); };
}

std::set<QString> MprisPlayers::refused() const {
    std::lock_guard guard(lock_);
    return refused_;
}

std::optional<PlayingTrack> MprisPlayers::current() {
    QDBusConnection bus = connect_();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage list = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    // Each call may block for a second: one for this list, one for each player asked, and one more
    // for the name of the player that is found, so three players can take five seconds.
    const QDBusMessage names = bus.call(list, QDBus::Block, kTimeoutMs);
    if (names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty()) return std::nullopt;
    QStringList players;
    for (const QString& name : names.arguments().first().toStringList())
        if (name.startsWith(kPrefix) && name.size() > kPrefix.size()) players << name;
    const QString spotify = kPrefix + QStringLiteral("spotify");
    // Only the exact name goes first; the same name with a suffix sorts among the others. The
    // order decides which of two playing players is reported.
    std::sort(players.begin(), players.end(), [&](const QString& a, const QString& b) {
        const bool aFirst = a == spotify, bFirst = b == spotify;
        if (aFirst != bFirst) return aFirst;
        return a < b;
    });
    for (const QString& name : players) {
        {
            // Held for the lookup alone: `ask` takes the same non-recursive lock to record a
            // refusal and would deadlock if it were still held, and `refused` need not wait for
            // the bus.
            std::lock_guard guard(lock_);
            if (refused_.count(name)) continue;
        }
        if (auto track = ask(bus, name)) return track;
    }
    return std::nullopt;
}

std::optional<PlayingTrack> MprisPlayers::reading(const QVariantMap& properties, const QString& player) {
    if (unwrapped(properties.value(QStringLiteral("PlaybackStatus"))).toString() != QStringLiteral("Playing"))
        return std::nullopt;
    const QVariantMap metadata = toMap(properties.value(QStringLiteral("Metadata")));
    PlayingTrack track;
    track.song = trimmed(unwrapped(metadata.value(QStringLiteral("xesam:title"))).toString());
    if (track.song.isEmpty()) return std::nullopt;
    track.artist =
        trimmed(toStrings(metadata.value(QStringLiteral("xesam:artist"))).join(QStringLiteral(", ")));
    const QVariant position = unwrapped(properties.value(QStringLiteral("Position")));
    bool isNumber = false;
    const double micros = position.toDouble(&isNumber);
    if (!position.isValid() || !isNumber) return std::nullopt;
    // Microseconds to seconds: 83,500,000 gives 83.5.
    track.position = micros / 1'000'000.0;
    if (!std::isfinite(track.position) || track.position < 0) return std::nullopt;
    track.player = player;
    return track;
}

std::optional<PlayingTrack> MprisPlayers::ask(QDBusConnection& bus, const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(name, kPath, kProperties, QStringLiteral("GetAll"));
    call << kPlayer;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Only a denial is remembered; after a timeout or another error the player is asked again
        // by the next `current`.
        if (reply.errorName() == QDBusError::errorString(QDBusError::AccessDenied)) {
            std::lock_guard guard(lock_);
            refused_.insert(name);
        }
        return std::nullopt;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    // The player's name stays blank until the second call, which is made only for a track that
    // counts.
    std::optional<PlayingTrack> track = reading(toMap(reply.arguments().first()), QString());
    if (!track) return std::nullopt;

    QDBusMessage identity = QDBusMessage::createMethodCall(name, kPath, kProperties, QStringLiteral("Get"));
    identity << kRoot << QStringLiteral("Identity");
    const QDBusMessage who = bus.call(identity, QDBus::Block, kTimeoutMs);
    if (who.type() == QDBusMessage::ReplyMessage && !who.arguments().isEmpty())
        track->player = trimmed(unwrapped(who.arguments().first()).toString());
    // Without a usable identity the bus name serves: what follows the prefix, or its last part
    // when that holds more dots.
    if (track->player.isEmpty()) track->player = name.mid(kPrefix.size()).section(u'.', -1);
    return track;
}

} // namespace fv
