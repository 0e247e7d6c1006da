// Asking the music players what they play: MPRIS over the session D-Bus.
#pragma once

#include "track/Clips.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace fv {

// What a music player plays now. `current` blocks while the players answer, so it runs off the main
// thread; it must not touch the model.
class NowPlayingService {
public:
    virtual ~NowPlayingService() = default;
    virtual std::optional<PlayingTrack> current() = 0;
};

// The players on the bus, the names beginning "org.mpris.MediaPlayer2.", "…spotify" first, then by name.
// A player counts while its PlaybackStatus is "Playing" with a title and a position. One that refuses
// access is never asked again by this object; one that fails otherwise or does not answer within a
// second is skipped this time.
class MprisPlayers final : public NowPlayingService {
public:
    static inline const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
    static constexpr int kTimeoutMs = 1000;

    // `connect` gives the bus to ask; by default the session bus. A bus that is not connected answers
    // nothing, quietly.
    explicit MprisPlayers(std::function<QDBusConnection()> connect = {});
    std::optional<PlayingTrack> current() override;

    // What a player's properties (its "org.mpris.MediaPlayer2.Player" interface, as GetAll answers) say
    // it plays: a title that is not blank, the artists joined by ", ", and a position in microseconds
    // that gives finite seconds not below 0, while the status is "Playing". None otherwise.
    static std::optional<PlayingTrack> reading(const QVariantMap& properties, const QString& player);

    // Bus names that refused, as the run has found them.
    std::set<QString> refused() const;

private:
    std::optional<PlayingTrack> ask(QDBusConnection& bus, const QString& name);
    std::function<QDBusConnection()> connect_;
    mutable std::mutex lock_;
    std::set<QString> refused_;
};

} // namespace fv
