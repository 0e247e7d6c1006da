// The updater's operations: reading the maker's feed, downloading a release and proving it genuine,
// unpacking it with its checks, and putting it in place once the program has quit. None keeps state
// between calls; the asynchronous ones answer on the thread of the network manager they are given.
//
// An installed Fretvane lives in an install root R that the user owns:
//
//   R/releases/<build>/bin/fretvane, R/releases/<build>/release.json   one folder per installed build
//   R/current -> releases/<build>                                      the copy that runs
//
// An update unpacks into a staging folder, and after the program has quit a shell script moves it to
// R/releases/<new build> and switches `current` to it with one rename. Songs, presets and settings live
// elsewhere and are never touched.
#pragma once

#include "core/TransferBounds.h"
#include "updates/AppRelease.h"
#include "updates/ReleaseFiles.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace fv {

class SettingsStore;

namespace Updater {

// ---- the feed ----

// The setting that holds the feed's address.
inline const QString kFeedSetting = QStringLiteral("updates.feed");

// The maker's addresses. No update server exists yet, so the host is a reserved one that never answers.
QUrl defaultFeed();
QUrl downloadPage();
// The feed's address: the setting when it is a valid address, else defaultFeed().
QUrl feed(const SettingsStore& settings);

// The keys this copy trusts: the ones compiled into the program, never a setting, so that nothing
// written into a file can make it accept an archive its makers didn't sign.
QStringList publicKeys();
QStringList shippedPublicKeys();

// The whole of a feed's fetch, from the request to its last byte.
inline constexpr std::chrono::milliseconds kFeedTimeout{20'000};
// A feed is a few hundred bytes; a server that sends more than this is not read to its end.
inline constexpr qint64 kMaxFeedBytes = 1 << 20;

// Reads the release a feed describes, bypassing every cache, with "Accept: application/json". Feeds
// come over https or from a local file (read off the main thread, a regular file only); plain http only
// from this computer (127.0.0.1, ::1, localhost). Every failure is feedUnreadable: another address, a
// transport failure, a fetch that takes longer than `timeout` as a whole, an HTTP status other than 200,
// a body that is no release, or a release whose archive address is neither https nor a local file.
// `done` runs later, never inside the call.
void fetchFeed(QNetworkAccessManager& network, const QUrl& from,
               std::function<void(const UpdateResult<AppRelease>&)> done,
               std::chrono::milliseconds timeout = kFeedTimeout);

// A build text read as a whole decimal number with an optional sign, within 64 bits; 0 otherwise.
qint64 buildNumber(const std::optional<QString>& text);
// The build and version a copy's release.json gives: 0 and "?" when missing or unreadable.
qint64 currentBuild(const ReleaseManifest& copy);
QString currentVersion(const ReleaseManifest& copy);

// A system version as three numbers; on Linux, the GNU C Library's ("2.36" is 2, 36, 0).
struct SystemVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
};
SystemVersion systemVersion();
// Whether the release runs on `system`: its minimum's dotted pieces (empty ones dropped, unreadable
// ones 0, at most three) compared in order; the first difference decides; none at all runs anywhere.
bool runs(const AppRelease& release, const SystemVersion& system);

// ---- download and verification ----

inline const QString kArchiveName = QStringLiteral("Fretvane.zip");
inline const QString kUnpackedName = QStringLiteral("unpacked");

// A download is given up when a minute brings less than 64 KiB: a silence, or a trickle that would keep
// the check busy for days.
inline constexpr TransferBounds kDownloadBounds{std::nullopt, 64 << 10, std::chrono::milliseconds(60'000)};

// Empties and makes `folder` (for the owner alone), downloads the release's archive into it as
// kArchiveName and checks it: exactly the release's size and signed by one of `keys`. The answer is
// the archive's path. An archive on this computer is read off the main thread, and only from a regular
// file. A folder that can't be made, a file that is not a regular one, a transport failure, a transfer
// slower than `bounds`, or an HTTP status other than 200 is downloadFailed, and no archive stays. An archive
// of another size (the transfer stops one byte past the size) or that no key verifies is notSigned, and the
// whole folder is removed. `done` runs later, never inside the call.
void download(QNetworkAccessManager& network, const AppRelease& release, const QString& folder,
              const QStringList& keys, std::function<void(const UpdateResult<QString>&)> done,
              const TransferBounds& bounds = kDownloadBounds);

// The largest archive that is unpacked.
inline constexpr qint64 kMaxArchiveBytes = qint64(2) << 30;

// Unpacks a verified archive into kUnpackedName beside it (emptied first) and checks the copy inside;
// the answer is the copy's folder. unpackFailed: the archive can't be read, or an entry would land
// outside, is a link or a special file, or the entries pass 20,000 or 2 GiB. wrongApp: "no app inside"
// (not exactly one top-level folder holding release.json and the program), "another app" (another id
// than `replacing`), "not the build that was promised" (not the release's build, or `replacing` not
// older), "its code signature is broken" (the files differ from the list in release.json). On any
// failure the unpacked folder is removed. Blocks: run it off the main thread.
UpdateResult<QString> unpack(const QString& archive, const AppRelease& as, const ReleaseManifest& replacing);

// Runs a program with its output discarded and waits for it; its exit status, -1 when it can't start
// or doesn't exit normally.
int run(const QString& program, const QStringList& arguments);

// ---- installing ----

// The copy a program belongs to: the folder above its "bin" folder.
QString copyFolder(const QString& programPath);

// Whether the copy at `copy` can be replaced in place: it lies in R/releases beside R's `current`
// link, and R and R/releases are writable. False for a build tree, a copy the user can't write to,
// and a read-only mount.
bool canReplace(const QString& copy);

inline constexpr int kWaitTests = 300; // 0.1 s apart: 30 s for the program to quit

// The shell script that waits for process `pid` to end (tested every 0.1 s, at most `waitTests`
// times; if it is still there, nothing changes), moves the new copy to R/releases/<build>, switches
// R/current to it with one rename and removes the old copy `over`; if the move or the switch fails,
// the new copy is removed and `current` stays. Either way the staging folder (two levels above
// `newCopy`) is removed. The last line starts the program through `current` when `relaunch`, else ":".
// Every path is single-quoted, a quote inside written '\''.
QString installScript(const QString& newCopy, const QString& over, qint64 build, qint64 pid, bool relaunch,
                      int waitTests = kWaitTests);

// Starts the install script in /bin/sh, in a session of its own with no input or output, and returns
// at once: whether the shell started. False without starting anything when the paths are not absolute,
// `over` is not in a releases folder, or the new build's folder would be `over` itself.
bool install(const QString& newCopy, const QString& over, qint64 build, bool relaunch, qint64 waitingFor,
             int waitTests = kWaitTests);

} // namespace Updater
} // namespace fv
