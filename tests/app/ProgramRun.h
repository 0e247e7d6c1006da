// The program run as a person starts it, from the tests: a clean environment of the test's own (its
// settings and folders in a temporary home, no display, the simulated audio machine) and what came out.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace apptest {

inline constexpr int kTimeoutMs = 60000;

struct Outcome {
    int status = -1;
    bool finished = false;
    QString out;
    QString err;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // A clean environment: the user's settings and folders are the test's own, no display.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("FRETVANE_AUDIO"), QStringLiteral("sim"));
        return env;
    }

    Outcome run(const QStringList& arguments, const QProcessEnvironment& env, int timeoutMs = kTimeoutMs) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(FV_APP), arguments);
        Outcome r;
        r.finished = p.waitForFinished(timeoutMs);
        if (!r.finished) p.kill();
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Lines on standard error that are not the program's own notices ("fretvane: ..."): Qt's warnings.
    static QStringList foreignLines(const QString& err) {
        QStringList out;
        for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!line.startsWith(QLatin1String("fretvane: "))) out << line;
        return out;
    }

    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
};

} // namespace apptest
