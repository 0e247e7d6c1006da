// Asking the desktop's RealtimeKit for the audio thread's priority, against a stand-in service on the
// test's private bus that records each request and checks what the real service checks: a thread of the
// caller, a priority within its maximum, and the caller's RLIMIT_RTTIME within its bound.
#include "audio/RealtimeKit.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace realtime = fv::realtime;

// One record per MakeThreadRealtime call. It is stored before the verdict, so refused calls count
// as well.
struct Asked {
    int64_t thread = 0;
    uint32_t priority = 0;
    rlim_t rttime = RLIM_INFINITY; // the caller's hard limit when it asked
};

// Answers on its path in two steps: property reads give the limits, then MakeThreadRealtime is
// judged against those same fields. A test changes the fields between requests to play a different
// service.
class StandIn final : public QDBusVirtualObject {
public:
    int32_t maxPriority = 20;
    int64_t maxMicroseconds = 200000;
    bool refuses = false;
    std::vector<Asked> asked;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QList<QVariant> args = message.arguments();
        // Get carries an interface name and a property name. Only the second is looked at, and the
        // size check keeps args[1] in range.
        if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties") &&
            message.member() == QStringLiteral("Get") && args.size() == 2) {
            const QString name = args[1].toString();
            // Get replies with a variant, hence the QDBusVariant around each value. The priority
            // travels as a 32-bit integer and the time as a 64-bit one; the qlonglong cast picks a
            // type Qt can marshal whatever int64_t is an alias for.
            if (name == QStringLiteral("MaxRealtimePriority"))
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(maxPriority))));
            else if (name == QStringLiteral("RTTimeUSecMax"))
                connection.send(
                    message.createReply(QVariant::fromValue(QDBusVariant(qlonglong(maxMicroseconds)))));
            else
                connection.send(message.createErrorReply(QDBusError::UnknownProperty, name));
            return true;
        }
        // The signature "tu" (unsigned 64-bit, unsigned 32-bit) guarantees both arguments, so
        // args[0] and args[1] need no further check.
        if (message.interface() == QLatin1String(realtime::kService) &&
            message.member() == QStringLiteral("MakeThreadRealtime") &&
            message.signature() == QStringLiteral("tu")) {
            Asked a;
            a.thread = static_cast<int64_t>(args[0].toULongLong());
            a.priority = args[1].toUInt();
            rlimit limit{};
            getrlimit(RLIMIT_RTTIME, &limit); // the caller is this process
            a.rttime = limit.rlim_max;
            asked.push_back(a);
            // Linux lists each live thread of this process under /proc/self/task, so a missing
            // entry means the id belongs to no thread here.
            const bool ownThread = std::filesystem::exists("/proc/self/task/" + std::to_string(a.thread));
            // Both bounds are inclusive: with the defaults, priority 20 and a hard limit of 200000
            // pass, while 21 or 200001 is refused.
            if (refuses || !ownThread || a.priority > static_cast<uint32_t>(maxPriority) ||
                limit.rlim_max == RLIM_INFINITY || limit.rlim_max > static_cast<rlim_t>(maxMicroseconds))
                connection.send(message.createErrorReply(QDBusError::AccessDenied,
                                                         QStringLiteral("Operation not permitted")));
            else
                connection.send(message.createReply());
            return true;
        }
        // Tells Qt the message was not handled, so no reply has been sent from here.
        return false;
    }
};

class RealtimeKit : public ::testing::Test {
protected:
    void SetUp() override {
        // A named connection of its own, apart from the sessionBus() the client uses, so that
        // requests travel between two bus peers.
        bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("rtkit-stand-in"));
        ASSERT_TRUE(bus_.isConnected()) << "no private bus (the tests run under dbus-run-session)";
        // The object goes up before the name, so whoever sees the service on the bus also finds
        // its object.
        ASSERT_TRUE(bus_.registerVirtualObject(QLatin1String(realtime::kPath), &standIn_));
        ASSERT_TRUE(bus_.registerService(QLatin1String(realtime::kService)));
        // No cap yet, where the process may lift it (as root): the client must set one itself.
        rlimit open{RLIM_INFINITY, RLIM_INFINITY};
        // The result is ignored: without the privilege to raise a hard limit the call fails and
        // the earlier cap stays in force.
        setrlimit(RLIMIT_RTTIME, &open);
    }
    void TearDown() override {
        bus_.unregisterService(QLatin1String(realtime::kService));
        bus_.unregisterObject(QLatin1String(realtime::kPath));
        QDBusConnection::disconnectFromBus(QStringLiteral("rtkit-stand-in"));
    }

    // Asks for this thread and turns the loop until the answer comes.
    std::optional<realtime::Outcome> ask(int32_t wanted) {
        std::optional<realtime::Outcome> outcome;
        realtime::request(QDBusConnection::sessionBus(), gettid(), wanted,
                          [&](const realtime::Outcome& o) { outcome = o; });
        QElapsedTimer t;
        t.start();
        // Each pass handles events for at most about 10 ms. After 10 s the optional is returned
        // empty, which keeps "no answer" distinct from a refusal, an Outcome that is not granted.
        while (!outcome && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return outcome;
    }

    // QDBusConnection has no default constructor, so this holds an unconnected placeholder until
    // SetUp.
    QDBusConnection bus_{QString()};
    StandIn standIn_;
};

TEST_F(RealtimeKit, TheThreadIsAskedForWithinTheServicesMaximumAfterTheTimeLimitIsCapped) {
    struct Case {
        int32_t maxPriority;
        int64_t maxMicroseconds;
        int32_t wanted;
        uint32_t expected;
    };
    // The expected priority is the smaller of maximum and wish: min(20, 70) = 20, min(99, 70) =
    // 70, min(20, 10) = 10.
    const Case cases[] = {
        {20, 200000, 70, 20}, // the usual service: its maximum
        {99, 200000, 70, 70}, // a generous one: what the thread wants
        {20, 50000, 10, 10},  // a stricter time limit, a modest wish
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "maximum " << c.maxPriority << ", wanted " << c.wanted);
        // Emptied per case so that the size check below counts this request alone.
        standIn_.asked.clear();
        standIn_.maxPriority = c.maxPriority;
        standIn_.maxMicroseconds = c.maxMicroseconds;
        const std::optional<realtime::Outcome> outcome = ask(c.wanted);
        ASSERT_TRUE(outcome) << "no answer within 10 s";
        EXPECT_TRUE(outcome->granted()) << outcome->error.toStdString();
        EXPECT_EQ(outcome->priority, static_cast<int32_t>(c.expected));
        ASSERT_EQ(standIn_.asked.size(), 1u);
        EXPECT_EQ(standIn_.asked[0].thread, static_cast<int64_t>(gettid()));
        EXPECT_EQ(standIn_.asked[0].priority, c.expected);
        // At most, not equal: a lower cap left by an earlier request is also within the bound.
        EXPECT_LE(standIn_.asked[0].rttime, static_cast<rlim_t>(c.maxMicroseconds));
    }
}

TEST_F(RealtimeKit, ARefusalOrNoServiceLeavesNormalPriorityAndIsLoggedOnce) {
    standIn_.refuses = true;
    const std::optional<realtime::Outcome> refused = ask(70);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->granted());
    EXPECT_FALSE(refused->error.isEmpty());
    // The refused request did reach the service, and was not tried again.
    EXPECT_EQ(standIn_.asked.size(), 1u);

    // Only the name goes; the object stays registered. The next request therefore finds no owner
    // for the service.
    bus_.unregisterService(QLatin1String(realtime::kService));
    const std::optional<realtime::Outcome> absent = ask(70);
    ASSERT_TRUE(absent) << "no answer within 10 s when no service runs";
    EXPECT_FALSE(absent->granted());

    // Every start of audio asks again; the log says each outcome once, and again when it changes.
    static std::vector<QString> lines;
    // The vector is static because the handler must be a plain function pointer and its lambda can
    // capture nothing. Clearing it drops lines from an earlier run in the same process.
    lines.clear();
    QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            if (m.contains(QStringLiteral("Audio thread"))) lines.push_back(m);
        });
    realtime::report(*refused);
    realtime::report(*refused);
    realtime::report(*refused);
    // Priority 20 with an empty error stands for a grant. Three equal refusals and two equal
    // grants make five reports but two lines.
    realtime::report({20, {}});
    realtime::report({20, {}});
    // Restored before the assertions, since a failing ASSERT returns at once and would leave the
    // test's handler installed.
    qInstallMessageHandler(previous);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("normal priority"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("real-time priority 20"))) << lines[1].toStdString();
}

} // namespace
