// Downloading a release and proving it genuine, and unpacking it with the checks of the copy inside.
#include "UpdateTestSupport.h"

#include "updates/UpdateKeys.h"
#include "updates/Updater.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace fv {
namespace {

using test::TestServer;
// Drives an update from its archive to a checked copy on disk, and expects one exact error for
// each way it can go wrong. The download tests pack and sign a small copy, then fetch it from a
// file or a local server with the release altered. The unpacking tests skip the download: they
// write an archive straight to where it would wait and unpack it against a running build. Both
// look at what is left on disk afterwards, since a refusal must also clean up. The last test
// covers the helper that runs a program and returns its exit status.
const UpdateError kNotSigned = UpdateError::of(UpdateError::Case::notSigned);
const UpdateError kDownloadFailed = UpdateError::of(UpdateError::Case::downloadFailed);
const UpdateError kUnpackFailed = UpdateError::of(UpdateError::Case::unpackFailed);

// Each test gets its own temporary folder, key pairs and signed archive, so nothing carries over
// from one test to the next. Within a test, repeated downloads share one staging folder.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::writeCopy(path("source"), {}));
        // A failed pack becomes an empty archive, which the next line catches before anything is
        // signed.
        archive = ReleaseFiles::pack(path("source")).value_or(QByteArray());
        ASSERT_FALSE(archive.isEmpty());
        ASSERT_TRUE(test::writeFile(path("served/Fretvane.zip"), archive));
        release.version = QStringLiteral("1.1");
        release.build = 58;
        release.url = QUrl::fromLocalFile(path("served/Fretvane.zip"));
        // Size and signature are taken from the very bytes that are served, so the release is good
        // until a test changes one of its fields.
        release.size = archive.size();
        release.signature = UpdateKeys::sign(UpdateKeys::bytes(archive), key.privateKey).value();
    }

    QString path(const char* relative) const { return dir.filePath(QString::fromUtf8(relative)); }

    // Waits for the answer of the asynchronous download. If none comes, the failure is recorded
    // and cannotReplace is returned, an error that no test here expects, so the caller's own
    // comparison fails as well instead of reading an absent value.
    UpdateResult<QString> download(const AppRelease& r, const QStringList& keys,
                                   const TransferBounds& bounds = Updater::kDownloadBounds) {
        const auto answer = test::answerOf<UpdateResult<QString>>(
            [&](auto done) { Updater::download(network, r, staging(), keys, done, bounds); });
        EXPECT_TRUE(answer);
        return answer.value_or(UpdateError::of(UpdateError::Case::cannotReplace));
    }
    // Setting up doesn't create this folder; the download has to make it, parents included.
    QString staging() const { return path("Updates/58"); }

    QTemporaryDir dir;
    test::TrustingNetwork network;
    const UpdateKeys::KeyPair key = UpdateKeys::make();
    // Signs nothing. It stands for a valid key that has no part in the release.
    const UpdateKeys::KeyPair other = UpdateKeys::make();
    QByteArray archive;
    AppRelease release;
};

TEST_F(DownloadTest, OnlyTheSignedArchiveOfTheRightSizeIsKept) {
    // Proper base64, but of 31 bytes only, so it gets past the decoding that "not base64!" fails
    // at.
    const QString shortKey = QString::fromLatin1(QByteArray(31, 'k').toBase64());
    struct Case {
        const char* what;
        qint64 sizeChange = 0;
        // None keeps the real signature of the release.
        std::optional<QString> signature;
        QStringList keys;
        bool accepted;
    };
    // One matching key is enough, wherever it stands in the list and whatever unusable entries
    // come before it. A size that is off by one is refused even though the bytes and the signature
    // still match.
    const Case cases[] = {
        {"as signed", 0, {}, {key.publicKey}, true},
        {"one byte short", -1, {}, {key.publicKey}, false},
        {"one byte long", +1, {}, {key.publicKey}, false},
        {"a key not listed", 0, {}, {other.publicKey}, false},
        {"that key added after", 0, {}, {other.publicKey, key.publicKey}, true},
        {"that key added before", 0, {}, {key.publicKey, other.publicKey}, true},
        {"undecodable keys before a good one",
         0,
         {},
         {QStringLiteral("not base64!"), shortKey, key.publicKey},
         true},
        {"no keys", 0, {}, {}, false},
        {"a signature that is nonsense", 0, QStringLiteral("nonsense"), {key.publicKey}, false},
        {"a signature that isn't base64", 0, QStringLiteral("%%%"), {key.publicKey}, false},
        {"the signature of another archive",
         0,
         UpdateKeys::sign(UpdateKeys::bytes(QByteArray("another")), key.privateKey),
         {key.publicKey},
         false},
    };
    for (const Case& c : cases) {
        // Changing a copy lets every case start from the good release.
        AppRelease r = release;
        r.size += c.sizeChange;
        if (c.signature) r.signature = *c.signature;
        // All cases use the same staging folder. The first one leaves an archive there, so the
        // refusal after it must also clear away what an earlier download had kept.
        const UpdateResult<QString> result = download(r, c.keys);
        EXPECT_EQ(result.ok(), c.accepted) << c.what;
        // The archive lies directly in the folder asked for, under a fixed name. The mask 0x0077
        // below covers Qt's read, write and execute bits for the group and for others, so they may
        // not even read the folder.
        if (result.ok()) {
            EXPECT_EQ(result.value(), QDir(staging()).filePath(QStringLiteral("Fretvane.zip"))) << c.what;
            EXPECT_EQ(test::readAll(result.value()), archive) << c.what;
            // Only the owner may change what waits there.
            EXPECT_EQ(QFileInfo(staging()).permissions() & 0x0077, QFile::Permissions()) << c.what;
        } else {
            EXPECT_EQ(result.error(), kNotSigned) << c.what;
            EXPECT_FALSE(QFileInfo::exists(staging())) << c.what << ": the folder stays";
        }
    }
}

TEST_F(DownloadTest, OverHttp) {
    // Stands before the server is created, so a skipped run doesn't start one.
    FV_SKIP_HTTP_UNDER_TSAN();
    TestServer server;
    server.serve(QStringLiteral("/Fretvane.zip"), {200, archive});
    server.serve(QStringLiteral("/endless.zip"), {200, {}, TestServer::Response::Kind::endless});
    // Ten bytes arrive and then nothing more. No response is set up for /missing.zip, which is
    // requested further down.
    server.serve(QStringLiteral("/stall.zip"), {200, archive.left(10), TestServer::Response::Kind::stall});

    // Size and signature stay those of the real archive throughout; only the address changes
    // between requests.
    AppRelease r = release;
    r.url = server.url(QStringLiteral("/Fretvane.zip"));
    const UpdateResult<QString> served = download(r, {key.publicKey});
    ASSERT_TRUE(served.ok()) << served.error().description().toStdString();
    EXPECT_EQ(test::readAll(served.value()), archive);

    // A missing archive leaves no part of one.
    r.url = server.url(QStringLiteral("/missing.zip"));
    const UpdateResult<QString> missing = download(r, {key.publicKey});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), kDownloadFailed);
    // The list is empty both for an empty folder and for an absent one, so either passes. Hidden
    // entries count, and the archive kept by the download before must be gone too.
    EXPECT_TRUE(QDir(staging()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    // A server that never stops is left one byte past the size, and that is not the signed archive.
    r.url = server.url(QStringLiteral("/endless.zip"));
    const UpdateResult<QString> endless = download(r, {key.publicKey});
    ASSERT_FALSE(endless.ok());
    EXPECT_EQ(endless.error(), kNotSigned);
    EXPECT_FALSE(QFileInfo::exists(staging()));
    // The server may have sent more than the client read, because data waits in buffers between
    // them. The 16 MiB on top allow for that while still proving that the transfer was cut off.
    EXPECT_LT(server.bytesSent(), archive.size() + (16 << 20));

    // One that stops sending is given up after a window without enough.
    r.url = server.url(QStringLiteral("/stall.zip"));
    // Passes its own bounds to keep the wait short: ten bytes fall far below 1024 within 300
    // milliseconds.
    const UpdateResult<QString> stalled =
        download(r, {key.publicKey}, {std::nullopt, 1024, std::chrono::milliseconds(300)});
    ASSERT_FALSE(stalled.ok());
    EXPECT_EQ(stalled.error(), kDownloadFailed);
    EXPECT_FALSE(QFileInfo::exists(QDir(staging()).filePath(QStringLiteral("Fretvane.zip"))));
}

TEST_F(DownloadTest, AFolderThatCantBeMadeFails) {
    // A plain file takes the name of the parent folder, so Updates/58 can't be created. The
    // release itself is good, which leaves the folder as the only cause of the failure.
    ASSERT_TRUE(test::writeFile(path("Updates"), "a file where the folder goes"));
    const UpdateResult<QString> r = download(release, {key.publicKey});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kDownloadFailed);
}

// ---- unpacking ----

class UnpackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The build is the only field filled in, as these tests hand over an archive already on
        // disk. The running copy is build 57, so 58 counts as newer.
        release.build = 58;
    }

    QString path(const QString& relative) const { return dir.filePath(relative); }

    // A copy made from `spec` in its own folder, then changed by `after` before it is packed.
    QString copy(const QString& name, const test::CopySpec& spec,
                 const std::function<void(const QString&)>& after = {}) {
        const QString folder = path(QStringLiteral("copies/") + name);
        EXPECT_TRUE(test::writeCopy(folder, spec));
        // Runs when the files and release.json are already written, so a change made here no
        // longer agrees with that list.
        if (after) after(folder);
        return folder;
    }

    UpdateResult<QString> unpack(const std::vector<ZipWriter::UnixEntry>& entries) {
        return unpack(test::bytesOf(ZipWriter::unixArchive(entries)));
    }
    // Replaces the archive at one fixed path and reads the running manifest at the time of the
    // call, so a test must set its fields beforehand.
    UpdateResult<QString> unpack(const QByteArray& bytes) {
        EXPECT_TRUE(test::writeFile(archivePath(), bytes));
        return Updater::unpack(archivePath(), release, running);
    }
    QString archivePath() const { return path(QStringLiteral("Updates/58/Fretvane.zip")); }
    // Next to the archive, inside the folder of the same build.
    QString unpacked() const { return path(QStringLiteral("Updates/58/unpacked")); }

    QTemporaryDir dir;
    AppRelease release;
    ReleaseManifest running{ReleaseFiles::kAppId, QStringLiteral("1.0"), QStringLiteral("57"), std::nullopt};
};

TEST_F(UnpackTest, TheCopyInsideIsCheckedAgainstItsList) {
    const QString good = copy(QStringLiteral("good"), {});
    const UpdateResult<QString> r = unpack(ReleaseFiles::pack(good).value());
    ASSERT_TRUE(r.ok()) << r.error().description().toStdString();
    // The result is the folder inside the archive, not the folder it was unpacked into.
    EXPECT_EQ(r.value(), QDir(unpacked()).filePath(QStringLiteral("Fretvane")));
    const QFileInfo program(QDir(r.value()).filePath(QStringLiteral("bin/fretvane")));
    EXPECT_TRUE(program.isExecutable());
    // Executable bits must survive packing and unpacking file by file: the program has one, the
    // notes don't.
    EXPECT_FALSE(
        QFileInfo(QDir(r.value()).filePath(QStringLiteral("share/fretvane/notes.txt"))).isExecutable());
    EXPECT_EQ(test::readAll(program.filePath()), QByteArray("#!/bin/sh\necho new\n"));

    test::CopySpec anonymous;
    anonymous.id.reset();
    test::CopySpec otherId;
    otherId.id = QStringLiteral("org.example.Other");
    test::CopySpec nextBuild;
    nextBuild.build = QStringLiteral("59");
    test::CopySpec notAProgram;
    // The spec itself makes the program not executable, unlike the later case that takes the bit
    // away after the copy is written.
    notAProgram.files[QStringLiteral("bin/fretvane")].second = false;

    const QString brokenSignature = WrongApp::brokenSignature;
    struct Case {
        QString what;
        std::vector<ZipWriter::UnixEntry> entries;
        std::optional<QString> runningId = ReleaseFiles::kAppId;
        QString runningBuild = QStringLiteral("57");
        std::optional<QString> reason; // none: accepted
    };
    // The name only keeps the copies apart on disk. In the archive each one sits in a folder
    // called Fretvane, as a real release does.
    auto entries = [&](const QString& name, const test::CopySpec& spec,
                       const std::function<void(const QString&)>& after = {}) {
        return test::entriesOf(copy(name, spec, after), QStringLiteral("Fretvane"));
    };
    // Two complete copies side by side, so neither can be picked as the one meant.
    auto both = [&] {
        auto a = entries(QStringLiteral("a"), {});
        auto b = test::entriesOf(copy(QStringLiteral("b"), {}), QStringLiteral("Second"));
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The good copy's files at the top of the archive, in no folder.
    auto flat = [&] {
        // Cuts the nine characters of "Fretvane/" from each name. This needs every entry to have
        // that prefix; an entry called just "Fretvane" would make substr throw.
        auto out = test::entriesOf(good, QStringLiteral("Fretvane"));
        for (auto& e : out)
            e.name = e.name.substr(std::string("Fretvane/").size());
        return out;
    };
    // Ids must be equal, and missing on both sides counts as equal, while missing on one side
    // doesn't. The build has to match the promised 58 and be newer than the running one: 59 fails
    // the first, and 58 over a running 58 fails the second. The changed files fail against the
    // list in both directions, whether a file is extra or missing.
    const Case cases[] = {
        {QStringLiteral("two copies"), both(), ReleaseFiles::kAppId, QStringLiteral("57"), WrongApp::noApp},
        {QStringLiteral("no folder"), flat(), ReleaseFiles::kAppId, QStringLiteral("57"), WrongApp::noApp},
        {QStringLiteral("no release list"),
         entries(QStringLiteral("nolist"), {},
                 [](const QString& f) { QFile::remove(f + QStringLiteral("/release.json")); }),
         ReleaseFiles::kAppId, QStringLiteral("57"), WrongApp::noApp},
        {QStringLiteral("another id"), entries(QStringLiteral("other"), otherId), ReleaseFiles::kAppId,
         QStringLiteral("57"), WrongApp::anotherApp},
        {QStringLiteral("no id on either side"), entries(QStringLiteral("anon"), anonymous), std::nullopt,
         QStringLiteral("57"), std::nullopt},
        {QStringLiteral("an id only here"), entries(QStringLiteral("anon2"), anonymous), ReleaseFiles::kAppId,
         QStringLiteral("57"), WrongApp::anotherApp},
        {QStringLiteral("one build more than promised"), entries(QStringLiteral("next"), nextBuild),
         ReleaseFiles::kAppId, QStringLiteral("57"), WrongApp::wrongBuild},
        {QStringLiteral("the build already running"), entries(QStringLiteral("same"), {}),
         ReleaseFiles::kAppId, QStringLiteral("58"), WrongApp::wrongBuild},
        {QStringLiteral("a tampered file"),
         entries(QStringLiteral("tampered"), {},
                 [](const QString& f) {
                     test::writeFile(f + QStringLiteral("/bin/fretvane"), "#!/bin/sh\nevil\n", true);
                 }),
         ReleaseFiles::kAppId, QStringLiteral("57"), brokenSignature},
        {QStringLiteral("an extra file"),
         entries(QStringLiteral("extra"), {},
                 [](const QString& f) { test::writeFile(f + QStringLiteral("/lib/extra.so"), "more"); }),
         ReleaseFiles::kAppId, QStringLiteral("57"), brokenSignature},
        {QStringLiteral("a missing file"),
         entries(QStringLiteral("missing"), {},
                 [](const QString& f) { QFile::remove(f + QStringLiteral("/share/fretvane/notes.txt")); }),
         ReleaseFiles::kAppId, QStringLiteral("57"), brokenSignature},
        {QStringLiteral("a lost executable bit"),
         entries(QStringLiteral("noexec"), {},
                 [](const QString& f) {
                     // Sets the whole set of permissions, leaving the owner reading and writing.
                     // The contents stay the same, so only the mode can give this case away.
                     QFile::setPermissions(f + QStringLiteral("/bin/fretvane"),
                                           QFile::ReadOwner | QFile::WriteOwner);
                 }),
         ReleaseFiles::kAppId, QStringLiteral("57"), brokenSignature},
        {QStringLiteral("a program listed as not executable"), entries(QStringLiteral("plain"), notAProgram),
         ReleaseFiles::kAppId, QStringLiteral("57"), brokenSignature},
    };
    for (const Case& c : cases) {
        // Both fields are set for every case, so no value lingers from the case before.
        running.id = c.runningId;
        running.build = c.runningBuild;
        const UpdateResult<QString> result = unpack(c.entries);
        if (!c.reason) {
            EXPECT_TRUE(result.ok()) << c.what.toStdString() << ": "
                                     << (result.ok() ? "" : result.error().description().toStdString());
            continue;
        }
        ASSERT_FALSE(result.ok()) << c.what.toStdString();
        // The reason is compared as well, so a copy refused on other grounds than the intended one
        // still fails.
        EXPECT_EQ(result.error(), UpdateError::wrongApp(*c.reason)) << c.what.toStdString();
        // The good copy unpacked at the start, or by an accepted case, must not outlive a later
        // refusal either.
        EXPECT_FALSE(QFileInfo::exists(unpacked())) << c.what.toStdString() << ": the unpacked folder stays";
    }
}

// Each archive here has to be refused as a whole, leaving the disk as it was before.
TEST_F(UnpackTest, HostileArchivesWriteNothingOutside) {
    const std::vector<uint8_t> data = {'x'};
    struct Case {
        const char* what;
        std::vector<ZipWriter::UnixEntry> entries;
    };
    // The top digits of each mode give the kind of file: 0100000 is a regular file, 0120000 a
    // symbolic link, 0020000 a character device and 0010000 a pipe. A link's data is its target,
    // so "out" points to ../.. and a file written through it would land in Updates/58, beside the
    // archive. The last case repeats a name with a different mode.
    const Case cases[] = {
        {"a climb out", {{"Fretvane/../../../escaped", data, 0100644}}},
        {"an absolute path", {{(dir.path() + QStringLiteral("/escaped")).toStdString(), data, 0100644}}},
        {"a backslash climb", {{"Fretvane\\..\\..\\escaped", data, 0100644}}},
        {"a link", {{"Fretvane/bin/fretvane", std::vector<uint8_t>{'/', 'e', 't', 'c'}, 0120777}}},
        {"a link to a folder, then a file through it",
         {{"Fretvane/out", std::vector<uint8_t>{'.', '.', '/', '.', '.'}, 0120777},
          {"Fretvane/out/escaped", data, 0100644}}},
        {"a device", {{"Fretvane/dev", {}, 0020644}}},
        {"a pipe", {{"Fretvane/pipe", {}, 0010644}}},
        {"the same file twice", {{"Fretvane/a", data, 0100644}, {"Fretvane/a", data, 0100755}}},
    };
    for (const Case& c : cases) {
        const UpdateResult<QString> result = unpack(c.entries);
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error(), kUnpackFailed) << c.what;
        EXPECT_FALSE(QFileInfo::exists(unpacked())) << c.what;
        const QStringList top =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // A file written to the absolute path would show up here, next to Updates.
        EXPECT_EQ(top, QStringList{QStringLiteral("Updates")}) << c.what;
        // The archive itself stays, but nothing may be added beside it, which is where the
        // backslash path and the linked folder would lead.
        EXPECT_EQ(QDir(path(QStringLiteral("Updates/58")))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("Fretvane.zip")})
            << c.what;
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/escaped")));
    }
    EXPECT_EQ(unpack(QByteArray("not a zip")).error(), kUnpackFailed);
    // Calls the updater directly, because the helper would first create the archive that has to be
    // absent here.
    EXPECT_EQ(Updater::unpack(path(QStringLiteral("nowhere/Fretvane.zip")), release, running).error(),
              kUnpackFailed);
}

// A program that can't be started gives -1, which no normal exit status can be, as those run from
// 0 to 255. Output from the program doesn't disturb the status.
TEST(UpdaterRun, ExitStatusOrMinusOne) {
    EXPECT_EQ(
        Updater::run(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo hi; exit 3")}),
        3);
    EXPECT_EQ(Updater::run(QStringLiteral("/bin/true"), {}), 0);
    EXPECT_EQ(Updater::run(QStringLiteral("/no/such/tool"), {}), -1);
}

} // namespace
} // namespace fv
