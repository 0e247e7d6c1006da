#include "remote/RemoteServer.h"

#include "AudioLog.h"
#include "remote/RemoteTestSupport.h"
#include "text/Text.h"

#include <QElapsedTimer>
#include <QNetworkAddressEntry>

#include <gtest/gtest.h>

#include <list>

namespace {

using namespace fv;
using namespace fv::remote;
using fv::test::CategoryLog;
using fv::test::DeafPhone;
using fv::test::FakeAdvertiser;
using fv::test::Phone;
using fv::test::spinUntil;
using namespace std::chrono_literals;

// Carries no line feed of its own, so the flood case, which builds its bytes by hand, has to add
// one after each copy.
const std::string kToggle = R"({"toggle":{"key":"gate.on"}})";

// One server under test with a record of what it reported. `calls` is declared before `server`
// because members are initialised in that order and the server's advertiser is built from it.
struct Served {
    explicit Served(RemoteLimits limits = {}, QString code = QStringLiteral("1234"))
        : calls(std::make_shared<FakeAdvertiser::Calls>()),
          server(QStringLiteral("Studio"), code, std::make_unique<FakeAdvertiser>(calls), limits) {
        // Both callbacks are in place before start(), so no message or list can come in
        // unrecorded.
        server.onMessage = [this](const RemoteClientMessage& m) { messages.push_back(m); };
        server.onClientsChanged = [this](const QStringList& names) { published.push_back(names); };
        server.start();
    }
    // Empty both when nothing was ever reported and when the last report named nobody; a test that
    // must tell these apart looks at `published` itself.
    QStringList lastList() const { return published.empty() ? QStringList() : published.back(); }
    // A fresh phone that pairs with `code`; true when it got its welcome.
    bool pairs(Phone& phone, const std::string& code = "1234", const std::string& device = "Phone") {
        if (!phone.connected()) return false;
        const std::size_t before = phone.lines.size();
        phone.hello(code, device);
        return phone.waitLines(before + 1) && phone.kind(before) == "welcome";
    }

    std::shared_ptr<FakeAdvertiser::Calls> calls;
    RemoteServer server;
    std::vector<RemoteClientMessage> messages;
    std::vector<QStringList> published;
};

TEST(RemoteServer, ListensOnAPortOfItsOwnAndAdvertisesIt) {
    Served s;
    ASSERT_TRUE(s.server.listening());
    EXPECT_NE(s.server.port(), 0);
    EXPECT_EQ(s.calls->count, 1);
    EXPECT_EQ(s.calls->name, "Studio");
    // The advertised port has to be the one the server really listens on, or a phone that finds
    // the name could not connect.
    EXPECT_EQ(s.calls->port, s.server.port());
    s.server.start(); // already listening: nothing
    EXPECT_EQ(s.calls->count, 1);
}

TEST(RemoteServer, CommandsBeforePairingReachNobody) {
    Served s;
    Phone phone(s.server.port());
    ASSERT_TRUE(phone.connected());
    // Sent ahead of the hello on the same connection, so once the welcome is back the toggle has
    // already been read. That makes the check for no messages valid without a further wait.
    phone.sendLine(kToggle);
    ASSERT_TRUE(s.pairs(phone));
    EXPECT_TRUE(s.messages.empty()); // the toggle went nowhere, and the connection stayed open
    const auto welcome = std::get<server::Welcome>(phone.message(0));
    EXPECT_EQ(welcome.macName, "Studio");
    EXPECT_EQ(welcome.version, 1);
    EXPECT_EQ(s.lastList(), QStringList{"Phone"});

    phone.sendLine(kToggle);
    ASSERT_TRUE(spinUntil([&] { return s.messages.size() == 1; }));
    EXPECT_EQ(std::get<client::Toggle>(s.messages[0]).key, "gate.on");
}

TEST(RemoteServer, WrongCodeIsDeniedAndClosedHalfASecondLater) {
    Served s;
    Phone phone(s.server.port());
    ASSERT_TRUE(phone.connected());
    QElapsedTimer t;
    // Started before the hello, so the measured time cannot come out shorter than the server's own
    // delay; the bound of 400 ms leaves 100 ms of slack under the half second.
    t.start();
    phone.hello("9999");
    ASSERT_TRUE(phone.waitLines(1));
    EXPECT_EQ(std::get<server::Denied>(phone.message(0)).reason, kDeniedReason);
    // Not even an empty list may be reported for a phone that was refused.
    EXPECT_TRUE(s.published.empty());

    // A right hello in the meantime pairs, and the connection still closes.
    ASSERT_TRUE(s.pairs(phone));
    EXPECT_EQ(s.lastList(), QStringList{"Phone"});
    ASSERT_TRUE(phone.waitClosed());
    EXPECT_GE(t.elapsed(), 400);
    // The closing counts as a paired phone leaving, so the list empties again.
    ASSERT_TRUE(spinUntil([&] { return s.lastList().isEmpty(); }));
}

TEST(RemoteServer, OnlyTheExactCodePairs) {
    struct Row {
        QString code;
        std::string offered;
    };
    RemoteLimits limits;
    // With bounds this high, a "denied" here comes from comparing the codes and not from a
    // lock-out.
    limits.wrongCodesPerAddress = 1000;
    limits.wrongCodesPerWindow = 1000;
    // The code is text, not a number: "0042" and "42" are equal as integers yet must not match, in
    // either direction. Spaces and a line feed are not trimmed, and neither a longer code nor an
    // empty one passes.
    for (const Row& row : {Row{"0042", "42"}, Row{"42", "0042"}, Row{"1234", " 1234"}, Row{"1234", "1234 "},
                           Row{"1234", "12345"}, Row{"1234", ""}, Row{"1234", "1234\n"}}) {
        Served s(limits, row.code);
        Phone phone(s.server.port());
        ASSERT_TRUE(phone.connected());
        phone.hello(row.offered);
        ASSERT_TRUE(phone.waitLines(1));
        EXPECT_EQ(phone.kind(0), "denied") << row.offered;
    }
}

TEST(RemoteServer, PhonesListedSortedWithDuplicatesAndLeaving) {
    Served s;
    Phone b(s.server.port()), a1(s.server.port()), a2(s.server.port());
    ASSERT_TRUE(s.pairs(b, "1234", "Ben"));
    ASSERT_TRUE(s.pairs(a1, "1234", "Ada"));
    ASSERT_TRUE(s.pairs(a2, "1234", "Ada"));
    // Read without waiting: the list must be up to date by the time the phone has its welcome. Two
    // connections with the same name are two entries.
    EXPECT_EQ(s.lastList(), (QStringList{"Ada", "Ada", "Ben"}));

    // A second right hello renames and welcomes again.
    ASSERT_TRUE(s.pairs(b, "1234", "Cleo"));
    EXPECT_EQ(s.lastList(), (QStringList{"Ada", "Ada", "Cleo"}));

    // Only one of the two Adas goes, so entries belong to connections and not to names.
    a1.socket.disconnectFromHost();
    ASSERT_TRUE(spinUntil([&] { return s.lastList() == QStringList({"Ada", "Cleo"}); }));
}

TEST(RemoteServer, StopReportsNoPhonesAtOnceAndClosesThem) {
    Served s;
    Phone a(s.server.port()), b(s.server.port());
    ASSERT_TRUE(s.pairs(a));
    ASSERT_TRUE(s.pairs(b));
    s.server.stop();
    // No events are handled between stop() and this check, so the empty list has to be reported
    // from within stop() itself.
    EXPECT_TRUE(s.lastList().isEmpty());
    EXPECT_FALSE(s.server.listening());
    // Counted before the sockets finish closing; a report for each closing would raise the number
    // and fail the last check.
    const std::size_t reports = s.published.size();
    EXPECT_TRUE(a.waitClosed());
    EXPECT_TRUE(b.waitClosed());
    fv::test::drainEvents();
    EXPECT_EQ(s.published.size(), reports); // the closings found nobody left
}

TEST(RemoteServer, BroadcastReachesPairedPhonesOnly) {
    Served s;
    Phone waiting(s.server.port()), paired(s.server.port());
    ASSERT_TRUE(waiting.connected());
    // Nobody is paired yet, so this text must be dropped and not kept for later: the paired
    // phone's line after its welcome has to be "late".
    s.server.broadcast(server::Lyrics{"early"});
    ASSERT_TRUE(s.pairs(paired));
    s.server.broadcast(server::Lyrics{"late"});
    ASSERT_TRUE(paired.waitLines(2));
    EXPECT_EQ(std::get<server::Lyrics>(paired.message(1)).text, "late");
    // The waiting phone pairs now: the first thing it hears is its welcome, nothing broadcast before.
    ASSERT_TRUE(s.pairs(waiting));
    EXPECT_EQ(waiting.lines.size(), 1u);
    EXPECT_FALSE(waiting.socket.waitForReadyRead(50)); // a broadcast sent while unpaired never comes
    EXPECT_EQ(waiting.lines.size(), 1u);
}

TEST(RemoteServer, ClosePairedLeavesUnpairedConnectionsToPairWithTheNewCode) {
    Served s;
    Phone paired(s.server.port()), waiting(s.server.port());
    ASSERT_TRUE(s.pairs(paired));
    ASSERT_TRUE(waiting.connected());
    // The code changes before the paired phones are closed, so a phone that reconnects at once
    // already meets the new one.
    s.server.setCode(QStringLiteral("5678"));
    s.server.closePaired();
    EXPECT_TRUE(s.lastList().isEmpty());
    EXPECT_TRUE(paired.waitClosed());
    EXPECT_TRUE(waiting.open());
    // Pairs on the connection opened under the old code: the code is compared when the hello
    // arrives, not fixed when the phone connects.
    EXPECT_TRUE(s.pairs(waiting, "5678"));
}

// ---- hostile peers: each case leaves the server serving the next good phone ----

struct Hostile {
    // Names the case when the good phone afterwards fails.
    const char* what;
    RemoteLimits limits;
    std::function<void(Served&)> act;
};

void expectStillServing(Served& s, const char* what) {
    Phone good(s.server.port());
    EXPECT_TRUE(s.pairs(good, "1234", "Good")) << what;
    // The case may have left messages behind, so the toggle is recognised by the count growing,
    // not by the list being non-empty.
    const std::size_t before = s.messages.size();
    good.sendLine(kToggle);
    EXPECT_TRUE(spinUntil([&] { return s.messages.size() > before; })) << what;
}

// An ASSERT inside a case's lambda leaves only that lambda, so the good phone and the remaining
// cases still run after a failure.
TEST(RemoteServer, HostilePeers) {
    RemoteLimits shortLockout;
    // Short enough for the case to wait the lock-out through.
    shortLockout.lockout = 400ms;
    RemoteLimits shortWindow;
    // Lifts the bound per address out of the way, so thirty wrong codes from a single address
    // reach the bound that strangers share.
    shortWindow.wrongCodesPerAddress = 1000;
    RemoteLimits shortIdle;
    shortIdle.unpairedTimeout = 200ms;

    const std::vector<Hostile> cases = {
        {"2 MiB without a line feed",
         {},
         [](Served& s) {
             Phone p(s.server.port());
             ASSERT_TRUE(p.connected());
             p.write(std::string(2 << 20, 'a'));
             // The rest was dropped: a line after it is read on its own.
             p.write("\n");
             // The same connection pairs, so an overlong line costs the peer that line and not its
             // connection.
             ASSERT_TRUE(s.pairs(p));
         }},
        {"10,000 junk lines",
         {},
         [](Served& s) {
             Phone p(s.server.port());
             ASSERT_TRUE(p.connected());
             std::string junk;
             // Alternates text that is no JSON with JSON whose hello has the wrong type. Neither
             // may count as a wrong code: 5,000 malformed hellos would otherwise lock the address
             // out before the right one.
             for (int i = 0; i < 10'000; ++i)
                 junk += (i % 2 ? "{\"hello\":5}\n" : "not json at all\n");
             p.write(junk);
             ASSERT_TRUE(s.pairs(p));
             EXPECT_EQ(p.lines.size(), 1u); // junk gets no reply
         }},
        {"binary garbage",
         {},
         [](Served& s) {
             Phone p(s.server.port());
             ASSERT_TRUE(p.connected());
             std::string bytes;
             // A fixed seed gives the same bytes on each run, so a failure can be repeated. The
             // top byte is used because the low bits of such a generator repeat after short
             // periods.
             uint32_t x = 12345;
             for (int i = 0; i < 200'000; ++i) {
                 x = x * 1664525u + 1013904223u;
                 bytes += char(x >> 24);
             }
             p.write(bytes);
             // Ends whatever line the garbage left open, so that the hello starts on a line of its
             // own.
             p.write("\n");
             ASSERT_TRUE(s.pairs(p));
         }},
        {"a 100,000-deep nested array",
         {},
         [](Served& s) {
             Phone p(s.server.port());
             ASSERT_TRUE(p.connected());
             // The brackets balance, so the depth is what is tested and not a syntax error: a
             // parser that recursed once per level could exhaust the stack.
             p.sendLine("{\"toggle\":{\"key\":" + std::string(100'000, '[') + std::string(100'000, ']') +
                        "}}");
             ASSERT_TRUE(s.pairs(p));
         }},
        {"a fourth wrong code from one address", shortLockout,
         [](Served& s) {
             Phone p(s.server.port());
             ASSERT_TRUE(p.connected());
             for (int i = 0; i < 3; ++i)
                 p.hello("0000");
             p.hello("1234"); // right, but the address is locked out: refused without looking
             ASSERT_TRUE(p.waitLines(4));
             for (std::size_t i = 0; i < 4; ++i)
                 EXPECT_EQ(p.kind(i), "denied");
             EXPECT_TRUE(s.lastList().isEmpty());
             ASSERT_TRUE(p.waitClosed());
             // After the lock-out the right code pairs again (expectStillServing waits for it).
             QElapsedTimer t;
             t.start();
             // 450 ms from here outlasts the 400 ms lock-out, which began before the connection
             // closed.
             spinUntil([&] { return t.elapsed() > 450; }, 2000);
         }},
        {"the thirty-first wrong code from strangers in a window", shortWindow,
         [](Served& s) {
             // Strangers share one bound; this computer (where expectStillServing's phone comes from) does
             // not.
             Phone p(s.server.port(), QHostAddress::LocalHost, Phone::stranger(2));
             ASSERT_TRUE(p.connected());
             for (int i = 0; i < 30; ++i)
                 p.hello("0000");
             p.hello("1234");
             ASSERT_TRUE(p.waitLines(31));
             EXPECT_EQ(p.kind(30), "denied");
             // An address that has sent no wrong code is refused as well, since the count is
             // common to strangers.
             Phone other(s.server.port(), QHostAddress::LocalHost, Phone::stranger(3));
             ASSERT_TRUE(other.connected());
             other.hello("1234");
             ASSERT_TRUE(other.waitLines(1));
             EXPECT_EQ(other.kind(0), "denied");
         }},
        {"a ninth unpaired connection from strangers",
         {},
         [](Served& s) {
             // Eight from one neighbour: a phone from elsewhere takes the place of the neighbour's oldest,
             // and the neighbour's next connections only ever push out its own.
             std::list<Phone> phones;
             // Waiting for the count after each connection fixes the order in which the server
             // took them, so `phones.front()` is surely its oldest. A std::list lets phones be
             // added and removed without moving the others.
             for (int i = 0; i < 8; ++i) {
                 ASSERT_TRUE(phones.emplace_back(s.server.port(), QHostAddress::LocalHost, Phone::stranger(2))
                                 .connected());
                 ASSERT_TRUE(spinUntil([&] { return s.server.connectionCount() == i + 1; }));
             }
             Phone ninth(s.server.port(), QHostAddress::LocalHost, Phone::stranger(3));
             ASSERT_TRUE(ninth.connected());
             EXPECT_TRUE(phones.front().waitClosed()) << "the oldest waiting connection makes room";
             phones.pop_front();
             // The neighbour now holds seven of the eight places. Each new connection makes nine,
             // and its own oldest goes, so `ninth` keeps its place through all three rounds.
             for (int i = 0; i < 3; ++i) {
                 ASSERT_TRUE(phones.emplace_back(s.server.port(), QHostAddress::LocalHost, Phone::stranger(2))
                                 .connected());
                 EXPECT_TRUE(phones.front().waitClosed()) << "the neighbour's oldest, not the phone";
                 phones.pop_front();
             }
             EXPECT_TRUE(ninth.open());
             EXPECT_EQ(s.server.connectionCount(), 8);
             // Once this one is paired seven strangers are left waiting, so `next` is the eighth
             // and fits.
             ASSERT_TRUE(s.pairs(ninth));
             // Paired, it holds no waiting place: the next one closes nothing.
             Phone next(s.server.port(), QHostAddress::LocalHost, Phone::stranger(4));
             ASSERT_TRUE(next.connected());
             EXPECT_FALSE(next.socket.waitForDisconnected(200));
             for (Phone& p : phones)
                 EXPECT_TRUE(p.open());
         }},
        {"eight waiting strangers, each from its own address",
         {},
         [](Served& s) {
             std::list<Phone> phones;
             for (int i = 0; i < 8; ++i) {
                 ASSERT_TRUE(
                     phones.emplace_back(s.server.port(), QHostAddress::LocalHost, Phone::stranger(2 + i))
                         .connected());
                 ASSERT_TRUE(spinUntil([&] { return s.server.connectionCount() == i + 1; }));
             }
             Phone next(s.server.port(), QHostAddress::LocalHost, Phone::stranger(20));
             ASSERT_TRUE(s.pairs(next));
             EXPECT_TRUE(phones.front().waitClosed()) << "the oldest makes room";
             phones.pop_front();
             for (Phone& p : phones)
                 EXPECT_TRUE(p.open());
         }},
        {"a thirty-third connection",
         {},
         [](Served& s) {
             std::list<Phone> phones;
             // 24 paired and 8 unpaired phones make 32, so the bound counts both kinds together.
             for (int i = 0; i < 32; ++i) {
                 Phone& p = phones.emplace_back(s.server.port());
                 if (i < 24)
                     ASSERT_TRUE(s.pairs(p, "1234", "P" + std::to_string(i)));
                 else
                     ASSERT_TRUE(p.connected());
             }
             ASSERT_TRUE(spinUntil([&] { return s.server.connectionCount() == 32; }));
             // At this bound the newcomer is turned away and no earlier connection gives way to
             // it.
             Phone extra(s.server.port());
             EXPECT_TRUE(extra.waitClosed());
             phones.back().socket.disconnectFromHost(); // an unpaired one leaves: room for the next
             ASSERT_TRUE(spinUntil([&] { return s.server.connectionCount() == 31; }));
         }},
        {"an unpaired phone idle too long", shortIdle,
         [](Served& s) {
             Phone p(s.server.port());
             ASSERT_TRUE(p.connected());
             QElapsedTimer t;
             t.start();
             ASSERT_TRUE(p.waitClosed());
             // Less than the 200 ms limit because the server may have begun counting before the
             // timer here was started.
             EXPECT_GE(t.elapsed(), 150);
             // A paired one stays past the limit.
             Phone q(s.server.port());
             ASSERT_TRUE(s.pairs(q));
             EXPECT_FALSE(q.socket.waitForDisconnected(400));
         }},
        {"a paired flood of 10,000 commands",
         {},
         [](Served& s) {
             Phone p(s.server.port());
             ASSERT_TRUE(s.pairs(p));
             QElapsedTimer t;
             t.start();
             std::string flood;
             for (int i = 0; i < 10'000; ++i)
                 flood += kToggle + "\n";
             p.write(flood);
             // A different command marks the end; sent again until a new second lets it through.
             const std::string marker = R"({"record":{}})";
             const auto marked = [&] {
                 // Looks at the last message only. The flood went first on the same connection, so
                 // a record at the end means the toggles before it have been dealt with.
                 return !s.messages.empty() && std::holds_alternative<client::Record>(s.messages.back());
             };
             // Forty tries of up to 100 ms give the marker about four seconds to get through.
             for (int i = 0; i < 40 && !marked(); ++i) {
                 p.sendLine(marker);
                 spinUntil(marked, 100);
             }
             ASSERT_TRUE(marked());
             const auto toggles = std::count_if(s.messages.begin(), s.messages.end(), [](const auto& m) {
                 return std::holds_alternative<client::Toggle>(m);
             });
             const double seconds = double(t.elapsed()) / 1000.0;
             EXPECT_GE(toggles, 100);
             // One hundred for each second begun: 2.4 s allows 100 * (1 + 2) = 300. The timer
             // starts before the flood is written, so no second goes uncounted.
             EXPECT_LE(toggles, 100 * (1 + int(seconds)));
             s.messages.clear();
         }},
    };
    for (const Hostile& c : cases) {
        // A new server for each case, so lock-outs and wrong-code counts don't carry over into the
        // next.
        Served s(c.limits);
        c.act(s);
        expectStillServing(s, c.what);
    }
}

TEST(RemoteServer, OnlyLocalPeers) {
    const auto entry = [](const char* ip, int prefix) {
        QNetworkAddressEntry e;
        e.setIp(QHostAddress(QString::fromLatin1(ip)));
        e.setPrefixLength(prefix);
        return e;
    };
    const QList<QNetworkAddressEntry> interfaces = {entry("192.168.1.5", 24), entry("10.0.0.7", 8),
                                                    entry("fe80::1:2", 64), entry("2001:db8:1::5", 64)};
    struct Row {
        const char* peer;
        bool local;
    };
    for (const Row& row :
         {Row{"127.0.0.1", true}, Row{"127.8.9.10", true}, Row{"::1", true}, Row{"::ffff:127.0.0.1", true},
          Row{"192.168.1.200", true}, Row{"::ffff:192.168.1.20", true}, Row{"10.200.3.4", true},
          Row{"fe80::abcd", true}, Row{"2001:db8:1::99", true}, Row{"192.168.2.1", false},
          Row{"8.8.8.8", false}, Row{"2001:db8:2::1", false}, Row{"::ffff:8.8.8.8", false},
          Row{"0.0.0.0", false}}) {
        EXPECT_EQ(RemoteServer::isLocalPeer(QHostAddress(QString::fromLatin1(row.peer)), interfaces),
                  row.local)
            << row.peer;
    }
    // A default QHostAddress is null and must count as foreign.
    EXPECT_FALSE(RemoteServer::isLocalPeer(QHostAddress(), interfaces));
}

TEST(RemoteServer, DeviceNamesAreCleanedWhereTheyComeIn) {
    // A family of three joined into one character, 70 and 64 times.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    std::string families70, families64;
    // The first 64 copies go into one string and the last 6 into the other; joined below they make
    // the 70, and the 64 are exactly what should be kept.
    for (int i = 0; i < 70; ++i)
        (i < 64 ? families64 : families70) += family;
    families70 = families64 + families70;
    // Holds a NUL, so the row passes the length as well, less one for the terminator; built from
    // the bare pointer, the string would end at "Ana".
    const char controls[] = "Ana\0's\tiPhone\x1B[2J\x7F";
    struct Row {
        const char* what;
        std::string offered;
        std::string kept;
    };
    // Controls are dropped before the cut: cutting first would leave nothing of "Ben" behind
    // 100,000 of them. The 64 counts characters as a reader sees them, so a family of 18 bytes is
    // one, and an "e" with two accents is one too. Only the escape byte itself goes; the printable
    // "[2J" after it stays.
    const Row rows[] = {
        {"a plain name", "Ana's iPhone", "Ana's iPhone"},
        {"control characters", std::string(controls, sizeof controls - 1), "Ana'siPhone[2J"},
        {"line breaks of every kind", "Ana\n\r\u0085\u2028\u2029iPhone", "AnaiPhone"},
        {"exactly 64", std::string(64, 'a'), std::string(64, 'a')},
        {"65 cut to 64", std::string(65, 'a'), std::string(64, 'a')},
        {"300,000 characters", std::string(300'000, 'W'), std::string(64, 'W')},
        {"characters, not bytes", families70, families64},
        {"accents stay on their letter", std::string(63, 'e') + "e\u0301\u0301x",
         std::string(63, 'e') + "e\u0301\u0301"},
        {"controls before the name", std::string(100'000, '\x01') + "Ben", "Ben"},
        {"empty", "", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RemoteServer::deviceName(row.offered).toStdString(), row.kept) << row.what;
}

TEST(RemoteServer, RefusalsAreLoggedOncePerAddressAndWindowWithACount) {
    RemoteLimits limits;
    // Short, so that the summary line written when the window ends comes while the test waits.
    limits.logWindow = 300ms;
    CategoryLog log("com.fretvane.Fretvane.remote");
    Served s(limits);
    Phone p(s.server.port(), QHostAddress::LocalHost, Phone::stranger(2));
    ASSERT_TRUE(p.connected());
    std::string hellos;
    for (int i = 0; i < 2'000; ++i)
        hellos += *encodeJSON(client::Hello{"0000", "Spammer", 1}) + "\n";
    p.write(hellos);
    ASSERT_TRUE(spinUntil([&] { return log.count("more refusals from 127.0.0.2") == 1; }));
    EXPECT_EQ(log.count("Remote pairing refused for Spammer (127.0.0.2)"), 1);
    // The count stands for every hello after the first that was answered before the connection closed.
    int counted = 0;
    // The count is the second word of the line. If the wording changed, toInt() would give 0 and
    // the lower bound would catch it.
    for (const QString& line : log.all())
        if (line.contains(QLatin1String("more refusals from 127.0.0.2")))
            counted = line.section(QLatin1Char(' '), 1, 1).toInt();
    EXPECT_GE(counted, 1);
    EXPECT_LE(counted, 1'999);

    // Another address has its own line; the same address after the window another one.
    Phone q(s.server.port(), QHostAddress::LocalHost, Phone::stranger(3));
    ASSERT_TRUE(q.connected());
    q.hello("0000", "Other");
    ASSERT_TRUE(q.waitLines(1));
    EXPECT_EQ(log.count("Remote pairing refused for Other (127.0.0.3)"), 1);
    // The summary seen above means the first window for this address is over, so a single refusal
    // is written out again, making two.
    Phone again(s.server.port(), QHostAddress::LocalHost, Phone::stranger(2));
    ASSERT_TRUE(again.connected());
    again.hello("0000", "Spammer");
    ASSERT_TRUE(again.waitLines(1));
    EXPECT_EQ(log.count("Remote pairing refused for Spammer (127.0.0.2)"), 2);
}

// What waits for a connection that never reads is bounded; a phone that reads sees everything, however
// long one message is.
TEST(RemoteServer, AConnectionThatNeverReadsIsDropped) {
    Served s;
    DeafPhone deaf(s.server.port());
    ASSERT_TRUE(deaf.connected());
    ASSERT_TRUE(deaf.hello("1234", "Deaf"));
    Phone good(s.server.port());
    ASSERT_TRUE(s.pairs(good, "1234", "Good"));
    // The deaf phone reads nothing, its welcome included, so its pairing is confirmed from the
    // server's list.
    ASSERT_TRUE(spinUntil([&] { return s.lastList() == QStringList({"Deaf", "Good"}); }));

    // One lyric text of 900 KB (near the longest line a phone reads), then 20 KB more at a time until the
    // deaf phone is gone.
    const std::string lyrics(900'000, 'l');
    s.server.broadcast(server::Lyrics{lyrics});
    const std::string filler(20'000, 's');
    qint64 longest = 0, offered = 0;
    // Counts the lyrics; the good phone's welcome is the extra one added when its lines are
    // awaited. After 60 fillers `sent` is 61 and 62 lines are due.
    int sent = 1;
    // The cap ends the loop after 2,500 fillers if the deaf phone is never dropped, so the test
    // fails instead of hanging.
    while (s.lastList() != QStringList{"Good"} && offered < 50'000'000) {
        s.server.broadcast(server::Lyrics{filler});
        offered += qint64(filler.size());
        ++sent;
        longest = std::max(longest, s.server.longestQueue());
        fv::test::drainEvents();
    }
    EXPECT_EQ(s.lastList(), QStringList{"Good"})
        << offered << " bytes offered and the deaf phone is still there";
    // The first long text may wait on top of the 1 MB, plus two fillers and a little for the
    // framing: 1,940,100 bytes in all.
    EXPECT_LE(longest, qint64(lyrics.size()) + 1'000'000 + 2 * qint64(filler.size()) + 100);
    ASSERT_TRUE(good.waitLines(std::size_t(sent) + 1, 60'000));
    EXPECT_EQ(std::get<server::Lyrics>(good.message(1)).text, lyrics);
    EXPECT_TRUE(good.open());

    // It may come back.
    Phone back(s.server.port());
    EXPECT_TRUE(s.pairs(back, "1234", "Deaf"));
}

TEST(RemoteServer, ServesOverIPv6Too) {
    Served s;
    Phone phone(s.server.port(), QHostAddress::LocalHostIPv6);
    // A machine without IPv6 loopback skips the test, as that says nothing about the server.
    if (!phone.connected()) GTEST_SKIP() << "no IPv6 loopback on this machine";
    EXPECT_TRUE(s.pairs(phone));
}

} // namespace
