// Asking music players over MPRIS, against fake players served on connections of their own from a thread
// of their own (a player served by the asking thread could never answer a blocking ask).
#include "track/NowPlaying.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace {

using fv::MprisPlayers;
using fv::PlayingTrack;

// Serves made-up players on the session bus and checks which of them MprisPlayers reports, and in
// what form. A FakeSpec describes one player, a FakePlayer answers property calls from it, and a
// FakeBus owns the players with their connections and thread. A test adds its players first and
// then calls current(), which blocks while the other thread replies. The players count the calls
// they receive, so a test can also tell who was asked and how often.
struct FakeSpec {
    QString name; // after "org.mpris.MediaPlayer2."
    QString status = QStringLiteral("Playing");
    QString title = QStringLiteral("Song");
    QStringList artists{QStringLiteral("A"), QStringLiteral("B")};
    // In microseconds, as MPRIS has it: 83'500'000 is 83.5 seconds. Without a value the property
    // is left out of the reply altogether.
    std::optional<qlonglong> positionUs = 83'500'000;
    QString identity = QStringLiteral("Fake Player");
    // denies sends back an access error, while silent takes the call and sends nothing, so the
    // asker has to run into its own timeout.
    enum Mode { answers, denies, silent } mode = answers;
};

class FakePlayer final : public QDBusVirtualObject {
public:
    explicit FakePlayer(FakeSpec spec) : spec_(std::move(spec)) {}
    // Raised on the serving thread and read on the test's thread, hence atomic.
    std::atomic<int> asked{0};

    QString introspect(const QString&) const override { return {}; }
    // Returning true tells QtDBus that the message is dealt with, even when no reply was sent;
    // silent mode rests on that. Returning false leaves the answer to QtDBus. Only calls to the
    // Properties interface are counted.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QStringLiteral("org.freedesktop.DBus.Properties")) return false;
        ++asked;
        if (spec_.mode == FakeSpec::silent) return true; // never replies
        if (spec_.mode == FakeSpec::denies) {
            connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("not you")));
            return true;
        }
        const QList<QVariant> args = message.arguments();
        if (message.member() == QStringLiteral("GetAll")) {
            QVariantMap metadata;
            metadata[QStringLiteral("xesam:title")] = spec_.title;
            metadata[QStringLiteral("xesam:artist")] = spec_.artists;
            QVariantMap all;
            all[QStringLiteral("PlaybackStatus")] = spec_.status;
            all[QStringLiteral("Metadata")] = metadata;
            if (spec_.positionUs) all[QStringLiteral("Position")] = *spec_.positionUs;
            connection.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        // Get carries the interface and then the property name, so the name is the second
        // argument. An empty identity falls through to the error below, as with a player that has
        // no such property.
        if (message.member() == QStringLiteral("Get") && args.size() == 2 &&
            args[1].toString() == QStringLiteral("Identity") && !spec_.identity.isEmpty()) {
            // The reply to Get has the D-Bus type variant. Without the QDBusVariant wrapper the
            // name would go out as a plain string, which is another signature.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(spec_.identity))));
            return true;
        }
        connection.send(message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("no such")));
        return true;
    }

private:
    FakeSpec spec_;
};

// The fake players, each on its own connection, all served by one thread.
class FakeBus {
public:
    // home_ has no work of its own: it lives on the thread so that calls queued to it run there.
    FakeBus() {
        thread_.start();
        home_.moveToThread(&thread_);
    }
    // The connections are closed before the players are deleted, so no message can reach a deleted
    // player, and both happen on the thread that serves them. The thread must have ended before
    // the members go, since destroying a running QThread aborts the program. Closing the
    // connections also frees their names for the next FakeBus, which counts from 1 again.
    ~FakeBus() {
        QMetaObject::invokeMethod(
            &home_,
            [this] {
                for (const QString& c : connections_)
                    QDBusConnection::disconnectFromBus(c);
                players_.clear();
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    // Blocks until the player is on the bus, so a test can ask right after it; called from the
    // serving thread itself it would deadlock. The reference stays good until the FakeBus is
    // destroyed: the vector may grow, but it moves only the pointers.
    FakePlayer& add(const FakeSpec& spec) {
        FakePlayer* made = nullptr;
        QMetaObject::invokeMethod(
            &home_,
            [&] {
                const QString id = QStringLiteral("fake-%1").arg(++count_);
                QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, id);
                connections_ << id;
                auto player = std::make_unique<FakePlayer>(spec);
                made = player.get();
                // The object is registered before the service name, so a player that can be found
                // by name can already answer.
                bus.registerVirtualObject(QStringLiteral("/org/mpris/MediaPlayer2"), made);
                bus.registerService(MprisPlayers::kPrefix + spec.name);
                players_.push_back(std::move(player));
            },
            Qt::BlockingQueuedConnection);
        return *made;
    }

private:
    QThread thread_;
    QObject home_;
    QStringList connections_;
    std::vector<std::unique_ptr<FakePlayer>> players_;
    int count_ = 0;
};

TEST(NowPlaying, APlayingPlayerAnswersWithItsSongArtistPositionAndName) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    FakeBus bus;
    bus.add({.name = QStringLiteral("fake")});
    MprisPlayers players;
    const auto track = players.current();
    ASSERT_TRUE(track.has_value());
    // The artists are joined with a comma and a space, and the position is turned from
    // microseconds into seconds.
    EXPECT_EQ(*track, (PlayingTrack{QStringLiteral("Song"), QStringLiteral("A, B"), 83.5,
                                    QStringLiteral("Fake Player")}));
}

TEST(NowPlaying, PlayersThatDoNotPlayAreSkipped) {
    struct Case {
        const char* what;
        FakeSpec first;
    };
    // Each first player lacks one thing a usable answer needs. A title of spaces counts as empty,
    // and -5 is refused although the second player's position of 0 is accepted.
    const Case cases[] = {
        {"paused", {.name = QStringLiteral("a"), .status = QStringLiteral("Paused")}},
        {"empty title", {.name = QStringLiteral("a"), .title = QStringLiteral("  ")}},
        {"no position", {.name = QStringLiteral("a"), .positionUs = std::nullopt}},
        {"negative position", {.name = QStringLiteral("a"), .positionUs = -5}},
    };
    for (const Case& c : cases) {
        FakeBus bus;
        FakePlayer& first = bus.add(c.first);
        // The next player by name answers, under its bus name's last part for want of an identity.
        bus.add({.name = QStringLiteral("b.instance7"),
                 .title = QStringLiteral(" Other \n"),
                 .artists = {},
                 .positionUs = 0,
                 .identity = {}});
        MprisPlayers players;
        const auto track = players.current();
        ASSERT_TRUE(track.has_value()) << c.what;
        // The title comes back trimmed, no artists give an empty string, and the name is what
        // follows the last dot of b.instance7.
        EXPECT_EQ(*track, (PlayingTrack{QStringLiteral("Other"), QString(), 0, QStringLiteral("instance7")}))
            << c.what;
        // Shows that the first player was really asked and then passed over, not just missed.
        EXPECT_GE(first.asked.load(), 1) << c.what;
    }
}

// By name alone aaa would come first, so the answer shows that spotify goes ahead of the alphabet.
TEST(NowPlaying, SpotifyIsAskedFirst) {
    FakeBus bus;
    bus.add({.name = QStringLiteral("aaa"), .identity = QStringLiteral("First by name")});
    bus.add({.name = QStringLiteral("spotify"), .identity = QStringLiteral("Spotify")});
    MprisPlayers players;
    const auto track = players.current();
    ASSERT_TRUE(track.has_value());
    EXPECT_EQ(track->player, QStringLiteral("Spotify"));
}

TEST(NowPlaying, APlayerThatRefusesIsNeverAskedAgain) {
    FakeBus bus;
    FakePlayer& denying = bus.add({.name = QStringLiteral("denies"), .mode = FakeSpec::denies});
    MprisPlayers players;
    EXPECT_EQ(players.current(), std::nullopt);
    // Refusals are kept under the full bus name, prefix included.
    EXPECT_EQ(players.refused(), (std::set<QString>{MprisPlayers::kPrefix + QStringLiteral("denies")}));
    EXPECT_EQ(players.current(), std::nullopt);
    // Still one call after two rounds: the refusal is remembered within this MprisPlayers object,
    // and the second round sends the player nothing.
    EXPECT_EQ(denying.asked.load(), 1);
}

TEST(NowPlaying, APlayerThatNeverAnswersIsLeftAfterASecond) {
    FakeBus bus;
    FakePlayer& silent = bus.add({.name = QStringLiteral("a.silent"), .mode = FakeSpec::silent});
    bus.add({.name = QStringLiteral("b"), .identity = QStringLiteral("B")});
    MprisPlayers players;
    QElapsedTimer t;
    t.start();
    const auto track = players.current();
    // The lower bound sits a little under a second to allow for timer slack, and the upper one is
    // wide enough for a slow machine while still catching a wait without limit.
    EXPECT_GE(t.elapsed(), 900);
    EXPECT_LT(t.elapsed(), 5000);
    ASSERT_TRUE(track.has_value());
    EXPECT_EQ(track->player, QStringLiteral("B"));
    // One call only: after the timeout the player is neither tried again nor asked for its
    // identity.
    EXPECT_EQ(silent.asked.load(), 1);
    EXPECT_TRUE(players.refused().empty()); // skipped this time only
}

TEST(NowPlaying, NoBusNoAnswer) {
    // The constructor takes a function that opens the connection, which lets the test hand over
    // one that can't connect. The result must be no track, the same as for a working bus without
    // players.
    MprisPlayers players([] {
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/fretvane-bus"),
                                             QStringLiteral("nobus"));
    });
    EXPECT_EQ(players.current(), std::nullopt);
    FakeBus none;
    EXPECT_EQ(MprisPlayers().current(), std::nullopt); // a bus without players
}

} // namespace
