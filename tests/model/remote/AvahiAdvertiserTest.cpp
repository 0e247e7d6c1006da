// The listener advertised through a real Avahi daemon: the test runs its own system bus and daemon on the
// loopback interface and browses for the service as a phone would.
#include "remote/RemoteServer.h"

#include "remote/RemoteTestSupport.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

namespace {

using namespace fv;
using fv::test::Phone;
using fv::test::spinUntil;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)) {
        old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// A daemon of the test's own, ended by its process id.
class Daemon {
public:
    bool start(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, args);
        return process_.waitForStarted(5000);
    }
    bool running() const { return process_.state() == QProcess::Running; }
    QString output() { return QString::fromUtf8(process_.readAll()); }
    ~Daemon() {
        if (process_.state() == QProcess::NotRunning) return;
        ::kill(pid_t(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(5000)) {
            ::kill(pid_t(process_.processId()), SIGKILL);
            process_.waitForFinished(2000);
        }
    }

private:
    QProcess process_;
};

bool writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// The Avahi daemon's fixed pid file names a live process (a stale file left by a killed daemon does not
// count: the daemon itself overwrites it).
bool daemonPidAlive() {
    QFile f(QStringLiteral("/run/avahi-daemon/pid"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    bool ok = false;
    const int pid = QString::fromLatin1(f.readAll()).trimmed().toInt(&ok);
    return ok && pid > 0 && ::kill(pid, 0) == 0;
}

// avahi-browse's parsable lines write a byte of a name as a backslash and three decimal digits.
QString unescaped(const QString& field) {
    QByteArray out;
    const QByteArray in = field.toUtf8();
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && std::isdigit(in[i + 1]) && std::isdigit(in[i + 2]) &&
            std::isdigit(in[i + 3])) {
            out += char(in.mid(i + 1, 3).toInt());
            i += 3;
        } else {
            out += in[i];
        }
    }
    return QString::fromUtf8(out);
}

TEST(AvahiAdvertiser, ThePhoneFindsTheComputerAndThePort) {
    const QString dbus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString avahi =
        QStandardPaths::findExecutable(QStringLiteral("avahi-daemon"), {"/usr/sbin", "/sbin"});
    const QString browse = QStandardPaths::findExecutable(QStringLiteral("avahi-browse"));
    if (dbus.isEmpty() || avahi.isEmpty() || browse.isEmpty())
        GTEST_SKIP() << "dbus-daemon, avahi-daemon or avahi-browse is not installed";
    // The daemon keeps one fixed pid file; another daemon holding it means this one cannot run.
    if (daemonPidAlive()) GTEST_SKIP() << "another avahi-daemon holds /run/avahi-daemon/pid";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socket = dir.filePath(QStringLiteral("system_bus_socket"));
    ASSERT_TRUE(writeFile(
        dir.filePath("bus.conf"),
        QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)")
            .arg(socket)
            .toUtf8()));
    ASSERT_TRUE(writeFile(dir.filePath("avahi.conf"),
                          "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\n"
                          "enable-dbus=yes\n[wide-area]\nenable-wide-area=no\n"
                          "[publish]\npublish-hinfo=no\npublish-workstation=no\n"));
    const QByteArray address = "unix:path=" + socket.toUtf8();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QString::fromUtf8(address));

    Daemon bus;
    ASSERT_TRUE(bus.start(dbus, {"--config-file=" + dir.filePath("bus.conf"), "--nofork"}, env));
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(socket); }, 10000)) << bus.output().toStdString();
    Daemon daemon;
    ASSERT_TRUE(
        daemon.start(avahi, {"-f", dir.filePath("avahi.conf"), "--no-drop-root", "--no-chroot"}, env));
    // The daemon writes its pid file once it is up (its own output is buffered in the pipe).
    const bool up = spinUntil([&] { return daemonPidAlive() || !daemon.running(); }, 15000);
    if (!up || !daemon.running())
        GTEST_SKIP() << "avahi-daemon cannot run here: " << daemon.output().toStdString();

    ScopedEnv bound("DBUS_SYSTEM_BUS_ADDRESS", address);
    RemoteServer server(QStringLiteral("Fretvane Test"), QStringLiteral("1234"));
    server.start();
    ASSERT_TRUE(server.listening());

    // "=;lo;IPv4;Fretvane Test;_fretvane._tcp;local;vm.local;127.0.0.1;PORT;"
    QString found, browsed;
    const bool resolved = spinUntil(
        [&] {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(browse, {"-r", "-p", "-t", "-k", QString::fromLatin1(kRemoteServiceType)});
            p.waitForFinished(10000);
            browsed = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
            for (const QString& line : browsed.split('\n'))
                if (line.startsWith('=') && unescaped(line).contains(QLatin1String("Fretvane Test")))
                    found = line;
            return !found.isEmpty();
        },
        30000);
    ASSERT_TRUE(resolved) << browsed.toStdString() << daemon.output().toStdString();
    const QStringList fields = found.split(';');
    ASSERT_GE(fields.size(), 9);
    EXPECT_EQ(unescaped(fields[3]), "Fretvane Test");
    EXPECT_EQ(fields[6], QHostInfo::localHostName() + ".local");
    EXPECT_EQ(fields[8].toUShort(), server.port());

    // A phone that found it pairs at that port.
    Phone phone(fields[8].toUShort());
    ASSERT_TRUE(phone.connected());
    phone.hello("1234");
    ASSERT_TRUE(phone.waitLines(1));
    EXPECT_EQ(phone.kind(0), "welcome");
}

TEST(AvahiAdvertiser, WithoutADaemonTheServerStillServes) {
    QTemporaryDir dir;
    ScopedEnv nobody("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.filePath("no_bus_here").toUtf8());
    RemoteServer server(QStringLiteral("Studio"), QStringLiteral("1234"));
    server.start();
    ASSERT_TRUE(server.listening());
    Phone phone(server.port());
    ASSERT_TRUE(phone.connected());
    phone.hello("1234");
    ASSERT_TRUE(phone.waitLines(1));
    EXPECT_EQ(phone.kind(0), "welcome");
    server.stop();
    EXPECT_TRUE(phone.waitClosed());
}

} // namespace
