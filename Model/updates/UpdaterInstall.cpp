// Putting a verified copy in place: whether this copy may be replaced, the script that swaps it once the
// program has quit, and starting that script so that it outlives the program.
#include "updates/Updater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fv::Updater {
namespace {

namespace fs = std::filesystem;

const QString kReleases = QStringLiteral("releases");
const QString kCurrent = QStringLiteral("current");

bool writable(const fs::path& p) {
    // The effective ids, so that a test running as root under another file-system id is judged as that.
    return ::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) == 0;
}

// One shell word: between single quotes, a quote inside written as '\''.
QString quoted(const QString& path) {
    QString inner = path;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// The install root of a copy in R/releases/<name>.
QString rootOf(const QString& copy) {
    return QFileInfo(QFileInfo(copy).absolutePath()).absolutePath();
}

} // namespace

QString copyFolder(const QString& programPath) {
    return QFileInfo(QFileInfo(programPath).absolutePath()).absolutePath();
}

bool canReplace(const QString& copy) {
    std::error_code ec;
    const fs::path real = fs::canonical(fs::path(QFile::encodeName(copy).toStdString()), ec);
    if (ec || !fs::is_directory(real, ec)) return false;
    const fs::path releases = real.parent_path();
    if (releases.filename() != kReleases.toStdString()) return false;
    const fs::path root = releases.parent_path();
    if (!fs::is_symlink(fs::symlink_status(root / kCurrent.toStdString(), ec))) return false;
    return writable(root) && writable(releases);
}

QString installScript(const QString& newCopy, const QString& over, qint64 build, qint64 pid, bool relaunch,
                      int waitTests) {
    const QString n = QDir::cleanPath(newCopy);
    const QString o = QDir::cleanPath(over);
    const QString root = rootOf(o);
    const QString staging = QFileInfo(QFileInfo(n).absolutePath()).absolutePath();
    const QString name = QString::number(build);
    const QString target = root + QLatin1Char('/') + kReleases + QLatin1Char('/') + name;
    const QString link = root + QStringLiteral("/.current.new");
    const QString current = root + QLatin1Char('/') + kCurrent;
    const QString p = QString::number(pid);

    QString s;
    s += QStringLiteral("n=0; while /bin/kill -0 ") + p + QStringLiteral(" 2>/dev/null && [ $n -lt ") +
         QString::number(waitTests) + QStringLiteral(" ]; do /bin/sleep 0.1; n=$((n+1)); done\n");
    s += QStringLiteral("if /bin/kill -0 ") + p + QStringLiteral(" 2>/dev/null; then exit 0; fi\n");
    s += QStringLiteral("/bin/rm -rf ") + quoted(target) + QLatin1Char('\n');
    s += QStringLiteral("if /bin/mv -T ") + quoted(n) + QLatin1Char(' ') + quoted(target);
    s += QStringLiteral(" && /bin/rm -f ") + quoted(link);
    s += QStringLiteral(" && /bin/ln -s ") + quoted(kReleases + QLatin1Char('/') + name) + QLatin1Char(' ') +
         quoted(link);
    s += QStringLiteral(" && /bin/mv -T ") + quoted(link) + QLatin1Char(' ') + quoted(current);
    s += QStringLiteral("; then /bin/rm -rf ") + quoted(o);
    s += QStringLiteral("; else /bin/rm -rf ") + quoted(target) + QLatin1Char(' ') + quoted(link) +
         QStringLiteral("; fi\n");
    s += QStringLiteral("/bin/rm -rf ") + quoted(staging) + QLatin1Char('\n');
    s += relaunch ? QStringLiteral("exec ") + quoted(current + QStringLiteral("/bin/fretvane"))
                  : QStringLiteral(":");
    return s;
}

bool install(const QString& newCopy, const QString& over, qint64 build, bool relaunch, qint64 waitingFor,
             int waitTests) {
    if (!QDir::isAbsolutePath(newCopy) || !QDir::isAbsolutePath(over)) return false;
    const QString o = QDir::cleanPath(over);
    if (QFileInfo(QFileInfo(o).absolutePath()).fileName() != kReleases) return false;
    // The new copy is what unpack answered, so the staging folder the script removes is the one above
    // its "unpacked" folder.
    const QString n = QDir::cleanPath(newCopy);
    const QString unpacked = QFileInfo(n).absolutePath();
    if (QFileInfo(unpacked).fileName() != kUnpackedName ||
        QFileInfo(unpacked).absolutePath() == QDir::rootPath())
        return false;
    const QString target =
        rootOf(o) + QLatin1Char('/') + kReleases + QLatin1Char('/') + QString::number(build);
    if (target == o) return false;

    const QByteArray script = installScript(newCopy, over, build, waitingFor, relaunch, waitTests).toUtf8();
    char sh[] = "/bin/sh";
    char dashC[] = "-c";
    char* argv[] = {sh, dashC, const_cast<char*>(script.constData()), nullptr};

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attributes);
    for (const int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // Its own session, so that closing the program's terminal or process group doesn't end it; no
    // signal blocked or ignored because the program had it so.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, sh, &files, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return false;
    // Reaped when it ends, in case this program outlives it.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

} // namespace fv::Updater
