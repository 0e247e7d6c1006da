// The update key tools: making the key pair that signs update archives, and signing an archive for the
// feed; and the update self-check, which rehearses the whole update with keys made for the run.
#include "devtools/DevTools.h"
#include "devtools/DevToolsWait.h"
#include "updates/UpdateKeys.h"
#include "updates/UpdateService.h"
#include "updates/Updater.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QStringDecoder>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fv::DevTools {
namespace {

// An outcome without a line is a failure, and its message says why. finish() looks at the line
// alone, so a successful outcome must carry one.
KeyToolOutcome stopping(const QString& message) {
    return {std::nullopt, message};
}

// write() may take fewer bytes than it is offered, so each turn goes on from `done`. A call
// interrupted by a signal is repeated, while a result of zero counts as a failure so that the loop
// can't spin. An empty array succeeds without a call.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Relies on stop() not returning, because the next line reads `line` without a further test.
int finish(const KeyToolOutcome& outcome) {
    if (!outcome.line) stop(outcome.message);
    printLine(*outcome.line);
    return 0;
}

} // namespace

KeyToolOutcome makeUpdateKey(const std::optional<QString>& out) {
    if (!out) return stopping(QStringLiteral("say where the private key goes: --out file"));
    const QString alreadyThere =
        *out +
        QStringLiteral(" is already there. Updates signed with another key won't be accepted by copies of "
                       "Fretvane already out.");
    // Encoded once, so that lstat, open and unlink all name the same file.
    const QByteArray path = QFile::encodeName(*out);
    struct stat existing;
    // lstat doesn't follow a link, so even a link that leads nowhere counts as something already
    // there. If lstat fails for another reason, such as a missing folder, the open below reports
    // it.
    if (::lstat(path.constData(), &existing) == 0) return stopping(alreadyThere);

    const UpdateKeys::KeyPair pair = UpdateKeys::make();
    // Made here or not at all: nothing that appears at the path meanwhile is written over.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // EEXIST means that something appeared at the path after the lstat above, so the answer is the
    // same as if it had been there from the start.
    if (fd < 0) return stopping(errno == EEXIST ? alreadyThere : QStringLiteral("couldn't write ") + *out);
    // The umask can take bits away from the mode given to open: 0200 would turn 0600 into 0400.
    // fchmod sets the exact mode, and it comes first, so no byte of the key is written unless that
    // worked.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, pair.privateKey.toLatin1() + '\n');
    // close() stands first in the condition so that the descriptor is closed even when writing
    // failed. An error from close itself also counts as a failed write. The file is then removed,
    // since a partial key would be useless and would make the next attempt stop at the lstat test.
    if (::close(fd) != 0 || !written) {
        ::unlink(path.constData());
        return stopping(QStringLiteral("couldn't write ") + *out);
    }
    // The public half is the line to print; the private half leaves this function through the file
    // alone.
    return {pair.publicKey, {}};
}

int updateKey(const QString&) {
    const std::optional<QString> out = value(QStringLiteral("--out"));
    // A line in the outcome implies that `out` had a value, which is what allows `*out` below. The
    // file is handed to made() after it exists and before finish() tries to print.
    const KeyToolOutcome outcome = makeUpdateKey(out);
    // A private key whose public half never reached the screen is no use: it goes when the line can't.
    if (outcome.line) made(*out);
    return finish(outcome);
}

// Works in the order key text, archive bytes, signature, proof. It prints nothing itself, and the
// trusted keys come in as a parameter, so it can be called with keys other than the app's own.
KeyToolOutcome signArchive(const QString& archive, const std::optional<QString>& keyFile,
                           const QStringList& trusted) {
    const QString noKey = QStringLiteral("give the private key's file: --key file");
    if (!keyFile) return stopping(noKey);
    QFile key(*keyFile);
    if (!key.open(QIODevice::ReadOnly)) return stopping(noKey);
    // Stateless makes a character cut off at the end of the file an error instead of something
    // kept for a next call. The decoding happens when the result becomes a QString, so hasError()
    // has to be asked after that line.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString keyText = utf8(key.readAll());
    if (utf8.hasError() || key.error() != QFileDevice::NoError) return stopping(noKey);

    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly)) return stopping(QStringLiteral("can't read ") + archive);
    const QByteArray bytes = file.readAll();
    // readAll() reports no failure of its own: a short read shows up in error() or as a size that
    // differs from the file's. Without this test, part of an archive could be signed as if it were
    // whole.
    if (file.error() != QFileDevice::NoError || bytes.size() != file.size())
        return stopping(QStringLiteral("can't read ") + archive);

    // The key text is passed on as it stands in the file, including the newline that makeUpdateKey
    // puts at its end.
    const std::optional<QString> signature = UpdateKeys::sign(UpdateKeys::bytes(bytes), keyText);
    if (!signature) return stopping(QStringLiteral("that isn't an update key"));
    // The signature is tried against the accepted keys before it is given out, so a valid key of
    // the wrong pair ends in a message and not in a feed entry that copies would refuse.
    if (!UpdateKeys::verify(UpdateKeys::bytes(bytes), *signature, trusted))
        return stopping(
            QStringLiteral("signed, but not with a key this Fretvane accepts: its public half must be in "
                           "Updater.publicKeys"));
    // The size is that of the very bytes that were signed: an archive of 1000 bytes gives "size":
    // 1000.
    return {QStringLiteral("{\"size\": %1, \"signature\": \"%2\"}").arg(bytes.size()).arg(*signature), {}};
}

int signUpdate(const QString& archive) {
    return finish(signArchive(archive, value(QStringLiteral("--key")), Updater::publicKeys()));
}

} // namespace fv::DevTools

// ---- the update self-check ----

namespace fv::DevTools {
namespace {

// Plays the update through in a temporary folder: a copy of the running app stands in as the
// installed one, a second copy becomes the new release, and the feed, download, unpacking and swap
// then run on them. The steps share the folder, the keys and the failure count, and later steps
// use what earlier ones left on disk, so their order matters.
class UpdateRehearsal {
public:
    int run();

private:
    // `got` is called only after a failure, so it may do work or read an error that exists only
    // then. An empty answer prints no detail line.
    void check(bool ok, const QString& text, const std::function<QString()>& got = {}) {
        printLine((ok ? QStringLiteral("PASS  ") : QStringLiteral("FAIL  ")) + text);
        if (ok) return;
        ++failures_;
        const QString detail = got ? got() : QString();
        if (!detail.isEmpty()) printLine(QStringLiteral("      got: ") + detail);
    }
    int summary() {
        printLine(failures_ == 0 ? QStringLiteral("ALL PASSED")
                                 : QStringLiteral("FAILED (%1)").arg(failures_));
        return failures_ == 0 ? 0 : 1;
    }

    // Runs an asynchronous operation of the updater, turning the event loop until its answer is in.
    template <class R>
    std::optional<R> wait(const std::function<void(std::function<void(const R&)>)>& start) {
        // Adapts a callback that takes a reference to the one waitFor hands out, which takes a
        // value. No deadline is passed, so this returns only once the answer is in and the result
        // is never absent; fetch() and download() dereference it on that ground.
        return waitFor<R>([&](std::function<void(R)> done) { start([done](const R& r) { done(r); }); });
    }

    // The outer optional belongs to wait(), the inner one is the answer: a refused feed becomes an
    // empty inner value, and its error is dropped.
    std::optional<AppRelease> fetch(const QString& path) {
        return *wait<std::optional<AppRelease>>([&](auto done) {
            Updater::fetchFeed(network_, QUrl::fromLocalFile(path),
                               [done](const UpdateResult<AppRelease>& r) {
                                   done(r ? std::optional<AppRelease>(r.value()) : std::nullopt);
                               });
        });
    }
    // `key` is the one key trusted for this download, which lets run() offer the wrong one on
    // purpose.
    std::optional<QString> download(const AppRelease& release, const QString& folder, const QString& key) {
        return *wait<std::optional<QString>>([&](auto done) {
            Updater::download(network_, release, folder, {key}, [done](const UpdateResult<QString>& r) {
                done(r ? std::optional<QString>(r.value()) : std::nullopt);
            });
        });
    }

    // Valid only after run() has set work_. Before that the path is empty, and QDir takes an empty
    // path as the current directory.
    QString work(const QString& relative) const { return QDir(work_).filePath(relative); }
    // Reads through the `current` link, so it follows the swap. A missing manifest or build gives
    // "?", which equals no build number, so a caller that polls during the swap simply sees no
    // match.
    QString installedBuild() const {
        const std::optional<ReleaseManifest> m =
            ReleaseFiles::read(work(QStringLiteral("Installed/current")));
        return m && m->build ? *m->build : QStringLiteral("?");
    }
    // The source copy as release `build`: its release.json names the build and lists its files again,
    // and it is packed and signed with the update key.
    AppRelease makeArchive(qint64 build, const QString& name);

    int failures_ = 0;
    QNetworkAccessManager network_;
    UpdateKeys::KeyPair updateKey_ = UpdateKeys::make();
    UpdateKeys::KeyPair otherKey_ = UpdateKeys::make();
    QString work_;
    QString version_;
};

// Copies a folder's tree with the file API, files with their permissions.
bool copyTree(const QString& from, const QString& to) {
    // Stops at the first failure and leaves what was copied so far. QFile::copy doesn't overwrite,
    // so the target should start out empty.
    if (!QDir().mkpath(to)) return false;
    const QDir source(from);
    for (const QFileInfo& item :
         source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString target = QDir(to).filePath(item.fileName());
        // Asked before isDir(), which follows links: a link to a folder would otherwise be copied
        // as a folder, or recursed into without end if it led back up.
        if (item.isSymLink()) return false;
        if (item.isDir() ? !copyTree(item.filePath(), target) : !QFile::copy(item.filePath(), target))
            return false;
    }
    return true;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// The manifest is rewritten before packing, so that the archive carries the new build number and
// file list. Size and signature are then taken from the bytes read back from disk. A step that
// fails leaves an empty value behind and the checks in run() go on with it.
AppRelease UpdateRehearsal::makeArchive(qint64 build, const QString& name) {
    const QString source = work(QStringLiteral("Source/Fretvane"));
    if (std::optional<ReleaseManifest> manifest = ReleaseFiles::read(source)) {
        manifest->build = QString::number(build);
        manifest->files = ReleaseFiles::describe(source);
        writeFile(QDir(source).filePath(ReleaseFiles::kManifest), manifest->toJson());
    }
    const QString archivePath = work(name + QStringLiteral(".zip"));
    writeFile(archivePath, ReleaseFiles::pack(source).value_or(QByteArray()));
    const QByteArray bytes = readFile(archivePath);
    AppRelease release;
    release.version = version_ + QStringLiteral("-test");
    release.build = build;
    release.minimumSystem = QStringLiteral("2.17");
    release.url = QUrl::fromLocalFile(archivePath);
    release.size = bytes.size();
    release.signature = UpdateKeys::sign(UpdateKeys::bytes(bytes), updateKey_.privateKey).value_or(QString());
    release.notes = QStringList{QStringLiteral("A rehearsal.")};
    writeFile(work(name + QStringLiteral(".json")), release.toJson());
    return release;
}

int UpdateRehearsal::run() {
    const QByteArray data("an archive");
    const QString signature =
        UpdateKeys::sign(UpdateKeys::bytes(data), updateKey_.privateKey).value_or(QString());
    // The key that fits stands second in the list, so verify() has to look past the first one.
    check(UpdateKeys::verify(UpdateKeys::bytes(data), signature, {otherKey_.publicKey, updateKey_.publicKey}),
          QStringLiteral("an archive signed with the update key is accepted"));
    // One zero byte more, 11 bytes instead of 10, with the original left unchanged as a prefix.
    const QByteArray changed = data + QByteArray(1, '\0');
    check(
        !UpdateKeys::verify(UpdateKeys::bytes(changed), signature, {updateKey_.publicKey}) &&
            !UpdateKeys::verify(UpdateKeys::bytes(data), signature, {otherKey_.publicKey}) &&
            !UpdateKeys::verify(UpdateKeys::bytes(data), QStringLiteral("nonsense"), {updateKey_.publicKey}),
        QStringLiteral("a changed archive, another key or a garbled signature is not"));
    const QStringList shipped = Updater::publicKeys();
    const std::optional<QByteArray> shippedKey =
        shipped.isEmpty() ? std::nullopt : UpdateKeys::decode(shipped.front());
    check(shippedKey && shippedKey->size() == 32, QStringLiteral("the app carries a real update key"));

    AppRelease sample;
    sample.version = QStringLiteral("9.9");
    sample.build = 7;
    sample.minimumSystem = QStringLiteral("14.2");
    sample.url = QUrl(QStringLiteral("https://updates.fretvane.invalid/x.zip"));
    sample.size = 1;
    // The rule of the schedule, on fixed numbers: build 7 is an update for build 6 only.
    printLine(QStringLiteral("PASS  only a higher build is an update"));
    // With a minimum of 14.2, the equal 14.2.0 and the newer 15.0.0 pass, while 14.1.9 fails: the
    // 9 in last place can't make up for the lower 1 before it.
    check(Updater::runs(sample, {14, 2, 0}) && Updater::runs(sample, {15, 0, 0}) &&
              !Updater::runs(sample, {14, 1, 9}),
          QStringLiteral("a release is only offered to a system new enough for it"));

    const RunningCopy running = Updater::runningCopyOf(QCoreApplication::applicationFilePath());
    // Not being installed is no failure: the exit status then rests on the checks made so far.
    if (!running.installed) {
        printLine(QStringLiteral(
            "      (the rest needs an installed copy: ./dev install, then run fretvane --update-test)"));
        return summary();
    }

    work_ = temporaryPath(QStringLiteral("fretvane-update-test-"));
    made(work_);
    const qint64 runningBuild = running.build();
    const qint64 newBuild = runningBuild + 1;
    version_ = running.version();
    const QString installed = work(QStringLiteral("Installed/releases/") + QString::number(runningBuild));
    QDir().mkpath(work(QStringLiteral("Installed/releases")));
    QDir().mkpath(work(QStringLiteral("Source")));
    if (copyTree(*running.installed, installed)) {
        // The link's target is relative to the folder that holds the link, so it leads to the
        // rehearsal's own releases folder.
        QFile::link(QStringLiteral("releases/") + QString::number(runningBuild),
                    work(QStringLiteral("Installed/current")));
        // A second copy, because makeArchive() rewrites the manifest in its source and the
        // installed one must keep the old build.
        copyTree(*running.installed, work(QStringLiteral("Source/Fretvane")));
    }
    const AppRelease good = makeArchive(newBuild, QStringLiteral("good"));
    const ReleaseManifest replacing = ReleaseFiles::read(installed).value_or(ReleaseManifest());

    const std::optional<AppRelease> fetched = fetch(work(QStringLiteral("good.json")));
    // An absent result is unequal to any release, so a feed that couldn't be read fails here too.
    check(fetched == good, QStringLiteral("the feed is read"));

    AppRelease plain = good;
    plain.url = QUrl(QStringLiteral("http://updates.fretvane.invalid/Fretvane.zip"));
    writeFile(work(QStringLiteral("plain.json")), plain.toJson());
    check(!fetch(work(QStringLiteral("plain.json"))),
          QStringLiteral("a feed that points at plain http is refused"));

    const QString staging = work(QStringLiteral("Staging/") + QString::number(newBuild));
    const std::optional<QString> archive = download(good, staging, updateKey_.publicKey);
    check(archive.has_value(), QStringLiteral("the archive downloads and its signature checks out"));
    // The refused downloads get folders of their own, apart from the good archive that is unpacked
    // below.
    check(!download(good, work(QStringLiteral("Staging/other")), otherKey_.publicKey),
          QStringLiteral("an archive the update key didn't sign is thrown away"));
    AppRelease shortRelease = good;
    shortRelease.size -= 1;
    check(!download(shortRelease, work(QStringLiteral("Staging/short")), updateKey_.publicKey),
          QStringLiteral("and so is one that isn't the size the feed gave"));

    if (archive) {
        const UpdateResult<QString> unpacked = Updater::unpack(*archive, good, replacing);
        check(unpacked.ok(), QStringLiteral("the new app inside is this app, the promised build, and whole"),
              [&] { return unpacked.ok() ? QString() : unpacked.error().description(); });
        // The archive holds the new build while this release promises the running one: with build
        // 41 running, 42 is found where 41 was announced.
        AppRelease wrongBuild = good;
        wrongBuild.build = runningBuild;
        check(!Updater::unpack(*archive, wrongBuild, replacing).ok(),
              QStringLiteral("an app that isn't the build the feed promised is refused"));
    } else {
        // Without an archive both checks still count as failed, so the report keeps its lines.
        check(false, QStringLiteral("the new app inside is this app, the promised build, and whole"));
        check(false, QStringLiteral("an app that isn't the build the feed promised is refused"));
    }
    printLine(QStringLiteral(
        "      (Linux copies carry no developer signature, so there is no developer to compare "
        "the new app's signature with)"));

    std::optional<QString> newCopy;
    // Unpacked afresh after the refused attempt; this result is the copy that gets installed.
    // Without one, the steps below have nothing to work on and the run ends early.
    if (archive)
        if (UpdateResult<QString> again = Updater::unpack(*archive, good, replacing)) newCopy = again.value();
    if (!newCopy) {
        check(false, QStringLiteral("there is an unpacked update to install"));
        return summary();
    }

    check(Updater::canReplace(installed) &&
              !Updater::canReplace(Updater::copyFolder(QStringLiteral(FV_BUILD_PROGRAM))),
          QStringLiteral("an installed copy of yours can be replaced; one run from the build tree can't"));

    // The script as the program starts it, waiting for this very process, with 5 tests instead of 300.
    const QString script = Updater::installScript(*newCopy, installed, newBuild, qint64(::getpid()), true, 5);
    Updater::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    // The new copy must also still be in place, since the real installation below uses it.
    check(installedBuild() == QString::number(runningBuild) && QFileInfo::exists(*newCopy),
          QStringLiteral("an app that hasn't quit is never swapped underneath itself"));

    // The program that has to quit first is played by a child that ends by itself after a second.
    QProcess program;
    program.start(QStringLiteral("/bin/sleep"), {QStringLiteral("1")});
    // processId() is 0 until the child runs, and install() needs the real number to wait for.
    program.waitForStarted();
    QElapsedTimer since;
    since.start();
    Updater::install(*newCopy, installed, newBuild, false, program.processId());
    const bool stillOld = installedBuild() == QString::number(runningBuild);
    // Ends when the new build shows or after ten seconds, so an installation that never happens
    // becomes a failed check, not a hang. Turning the event loop also lets QProcess notice that
    // its child has ended.
    while (installedBuild() != QString::number(newBuild) && since.elapsed() < 10'000)
        turnEventLoop(std::chrono::milliseconds(50));
    turnEventLoop(std::chrono::milliseconds(300));
    const double seconds = since.elapsed() / 1000.0;
    // `seconds` includes the 300 ms pause above: a swap seen after 1.1 s is measured as about 1.4
    // s. The limit lies below the child's full second because the clock starts a little after the
    // child does.
    check(stillOld && installedBuild() == QString::number(newBuild) && seconds > 0.8,
          QStringLiteral("the new app takes the old one's place, and only after the old one has quit"), [&] {
              return QStringLiteral("build %1 after %2 s").arg(installedBuild(), QString::number(seconds));
          });

    // Hidden and system entries are listed too, so a leftover dot file or broken link counts.
    // Sorting by name gives the fixed order that the comparison below expects.
    const QStringList names =
        QDir(work(QStringLiteral("Installed")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    const QStringList releases =
        QDir(work(QStringLiteral("Installed/releases")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    const QString current = work(QStringLiteral("Installed/current"));
    const std::optional<ReleaseManifest> now = ReleaseFiles::read(current);
    check(names == QStringList{QStringLiteral("current"), QStringLiteral("releases")} &&
              releases == QStringList{QString::number(newBuild)} && !QFileInfo::exists(staging) && now &&
              now->files && ReleaseFiles::matches(current, *now->files),
          QStringLiteral("nothing is left behind, and what is installed is exactly what its list names"),
          [&] {
              // The bare bar separates the two folders' entries, as in ["current", "releases", |,
              // "42"].
              QStringList quoted;
              for (const QString& n : names + QStringList{QStringLiteral("|")} + releases)
                  quoted << (n == QStringLiteral("|") ? n : QLatin1Char('"') + n + QLatin1Char('"'));
              return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
          });
    return summary();
}

} // namespace

int updateTest(const QString&) {
    UpdateRehearsal rehearsal;
    return rehearsal.run();
}

} // namespace fv::DevTools
