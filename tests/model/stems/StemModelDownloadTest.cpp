// The stem model service: reading the offer, downloading and checking the archive over HTTPS and from
// files, and installing the model from hostile and ordinary archives.
#include "ModelTestSupport.h"
#include "ReadOnlyFolder.h"
#include "updates/UpdateTestSupport.h"

#include "stems/StemModelDownload.h"
#include "updates/UpdateKeys.h"
#include "zip/ZipWriter.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace fv {
namespace {

using test::TestServer;
using Error = StemDownloadError;
namespace Download = StemModelDownload;

// The length goes in explicitly, so zero bytes inside an archive survive and the result owns its
// own copy of the data.
QByteArray bytes(const std::vector<uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}
// Each char converts to its unsigned value, so a byte held as -1 comes out as 255.
std::vector<uint8_t> vec(const QByteArray& b) {
    return std::vector<uint8_t>(b.begin(), b.end());
}

// Everything in a folder, hidden entries too, sorted.
QStringList contents(const QString& folder) {
    // A folder that doesn't exist also gives an empty list. A check that the folder itself is gone
    // therefore needs QFileInfo::exists instead.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

// Each test gets its own temporary folder, two fresh key pairs, and an archive in "served" with an
// offer signed by the first pair. Nothing under "data" exists until the code under test makes it,
// so the tests can check for leftovers there.
class StemServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The bytes vary with their position, so a lost, repeated or swapped block shows up in the
        // comparison and in the signature. Index 1 gives 7919 >> 3 = 989, which is kept as 989 - 3
        // * 256 = 221.
        archive = QByteArray(300'000, '\0');
        for (qsizetype i = 0; i < archive.size(); ++i)
            archive[i] = char((i * 7919) >> 3);
        ASSERT_TRUE(test::writeFile(path("served/model.zip"), archive));
        offer.name = QStringLiteral("Six Stems");
        offer.version = 3;
        offer.url = QUrl::fromLocalFile(path("served/model.zip"));
        offer.size = archive.size();
        // The signature covers the archive's bytes alone. A test can change the offer's size or
        // address and still have a signature that matches the archive.
        offer.signature = UpdateKeys::sign(UpdateKeys::bytes(archive), key.privateKey).value();
        offer.credit = QStringLiteral("By its makers, under the MIT license.");
    }

    QString path(const QString& relative) const { return dir.filePath(relative); }
    QString folder() const { return path(QStringLiteral("data/.stem-model-download")); }

    // Turns the callback call into a plain return value. If no answer arrives, the test is marked
    // as failed and cannotInstall stands in, an error that none of the service tests expects.
    StemResult<StemModelOffer> fetch(const QUrl& from, const Download::Options& options = {}) {
        const auto answer = test::answerOf<StemResult<StemModelOffer>>(
            [&](auto done) { Download::fetchOffer(network, from, done, options); });
        EXPECT_TRUE(answer);
        return answer.value_or(Error::cannotInstall);
    }

    // Works as fetch() does, for the whole download into folder(). A null `progress` drops the
    // reports; otherwise the vector must outlive the call, since the callback keeps only the
    // pointer.
    StemResult<QString> download(const StemModelOffer& o, const QStringList& keys,
                                 const Download::Options& options = {},
                                 std::vector<double>* progress = nullptr) {
        const auto answer = test::answerOf<StemResult<QString>>([&](auto done) {
            Download::download(
                network, o, folder(), keys,
                [progress](double p) {
                    if (progress) progress->push_back(p);
                },
                done, options);
        });
        EXPECT_TRUE(answer);
        return answer.value_or(Error::cannotInstall);
    }

    QTemporaryDir dir;
    test::TrustingNetwork network; // trusts nothing extra: the service's own settings must
    const UpdateKeys::KeyPair key = UpdateKeys::make();
    // A well-formed key pair that signed nothing here, so its public key can be refused only by
    // checking the signature.
    const UpdateKeys::KeyPair other = UpdateKeys::make();
    QByteArray archive;
    StemModelOffer offer;
};

// ---- The offer

TEST_F(StemServiceTest, OnlyAnOfferWithASafeNameAndAddressIsRead) {
    // This offer points at a local file, so the first case also shows that toJson() writes such an
    // address in a form the reader accepts.
    const QByteArray good = offer.toJson();
    struct Case {
        const char* what;
        QByteArray json;
        bool read;
    };
    // The fixed text ends inside an open quote, which the key then closes: with("credit", "null")
    // ends in "credit":null}. The value goes in as raw JSON, so text would have to bring its own
    // quotes.
    const auto with = [](const char* key, const char* value) {
        return QByteArray(R"({"name":"Six Stems","version":3,"url":"https://example.invalid/m.zip",)"
                          R"("size":10,"signature":"c2ln",")") +
               key + "\":" + value + "}";
    };
    const Case cases[] = {
        {"the offer as written", good, true},
        {"no credit", R"({"name":"A","version":1,"url":"https://h.invalid/a.zip","size":5,"signature":"x"})",
         true},
        {"a null credit and keys nobody knows", with("credit", "null"), true},
        {"an unknown key", with("mirror", "[1,2]"), true},
        {"an archive on plain http",
         R"({"name":"A","version":1,"url":"http://h.invalid/a.zip","size":5,"signature":"x"})", false},
        {"an archive in a local file",
         R"({"name":"A","version":1,"url":"file:///srv/a.zip","size":5,"signature":"x"})", true},
        {"an empty name",
         R"({"name":"","version":1,"url":"https://h.invalid/a.zip","size":5,"signature":"x"})", false},
        {"a name that is a path",
         R"({"name":"a/b","version":1,"url":"https://h.invalid/a.zip","size":5,"signature":"x"})", false},
        {"a hidden name",
         R"({"name":".x","version":1,"url":"https://h.invalid/a.zip","size":5,"signature":"x"})", false},
        {"a version that is text",
         R"({"name":"A","version":"1","url":"https://h.invalid/a.zip","size":5,"signature":"x"})", false},
        {"no signature", R"({"name":"A","version":1,"url":"https://h.invalid/a.zip","size":5})", false},
        {"not JSON", "<html>Moved</html>", false},
        {"a list", "[]", false},
    };
    for (const Case& c : cases) {
        // One file is overwritten for each case, so the address stays the same and only the
        // content decides the result.
        ASSERT_TRUE(test::writeFile(path("offer.json"), c.json));
        const StemResult<StemModelOffer> r = fetch(QUrl::fromLocalFile(path("offer.json")));
        EXPECT_EQ(r.ok(), c.read) << c.what;
        if (!r.ok()) {
            // Broken JSON, a missing field and a field with a forbidden value all end in the same
            // error; a caller can't tell them apart.
            EXPECT_EQ(r.error(), Error::offerUnreadable) << c.what;
        }
    }
    // The last case left "[]" in the file, so the good offer has to be written again. This time
    // the fields are compared too, where the loop looked only at whether the reading succeeded.
    ASSERT_TRUE(test::writeFile(path("offer.json"), good));
    const StemResult<StemModelOffer> back = fetch(QUrl::fromLocalFile(path("offer.json")));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), offer);
}

TEST_F(StemServiceTest, TheOfferOverHttpNeedsA200InTime) {
    FV_SKIP_HTTP_UNDER_TSAN();
    TestServer server;
    server.serve(QStringLiteral("/models/stems.json"), {200, offer.toJson()});
    // The body is a perfectly good offer, so the status 500 is the only ground for refusing it.
    server.serve(QStringLiteral("/moved.json"), {500, offer.toJson()});
    const StemResult<StemModelOffer> read = fetch(server.url(QStringLiteral("/models/stems.json")));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), offer);
    EXPECT_TRUE(
        server.lastRequest(QStringLiteral("/models/stems.json")).contains("accept: application/json"));

    EXPECT_EQ(fetch(server.url(QStringLiteral("/missing.json"))).error(), Error::offerUnreadable);
    EXPECT_EQ(fetch(server.url(QStringLiteral("/moved.json"))).error(), Error::offerUnreadable);

    // A server that takes the request and never answers.
    QTcpServer silent;
    // The port is open, so the connection itself succeeds and only the timeout can end the wait.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QUrl quiet(QStringLiteral("http://127.0.0.1:%1/models/stems.json").arg(silent.serverPort()));
    Download::Options quick;
    quick.timeout = std::chrono::milliseconds(300);
    EXPECT_EQ(fetch(quiet, quick).error(), Error::offerUnreadable);
}

// ---- Downloading and checking

TEST_F(StemServiceTest, OnlyTheSignedArchiveOfTheExactSizeIsKept) {
    // The space and the exclamation mark lie outside the base64 alphabet, so this key fails at
    // decoding. The next one decodes cleanly to 31 bytes and can be turned down only after that.
    const QString notBase64 = QStringLiteral("not base64!");
    const QString short31 = QString::fromLatin1(QByteArray(31, 'k').toBase64());
    struct Case {
        const char* what;
        // Added to the offered size while the archive stays at 300,000 bytes: +1 offers 300,001
        // and -1 offers 299,999. The signature still fits the archive in both cases, so only the
        // size is wrong.
        qint64 sizeChange;
        QStringList keys;
        bool accepted;
    };
    const Case cases[] = {
        {"signed by the second of three keys", 0, {notBase64, key.publicKey, short31}, true},
        {"after keys that are no keys and another's",
         0,
         {short31, notBase64, other.publicKey, key.publicKey},
         true},
        {"one byte more", +1, {key.publicKey}, false},
        {"one byte less", -1, {key.publicKey}, false},
        {"the wrong key", 0, {other.publicKey}, false},
        {"no key at all", 0, {}, false},
    };
    for (const Case& c : cases) {
        StemModelOffer o = offer;
        o.size += c.sizeChange;
        const StemResult<QString> r = download(o, c.keys);
        EXPECT_EQ(r.ok(), c.accepted) << c.what;
        if (r.ok()) {
            // The archive is kept under this fixed name whatever the offer calls the model; here
            // the offer's name is "Six Stems".
            EXPECT_EQ(r.value(), QDir(folder()).filePath(QStringLiteral("model.zip"))) << c.what;
            EXPECT_EQ(test::readAll(r.value()), archive) << c.what;
            // Qt's permission flags use one hex digit for each class of user: 0x0070 is the group
            // and 0x0007 is everyone else. An empty result means that only the owner can get into
            // the folder.
            EXPECT_EQ(QFileInfo(folder()).permissions() & 0x0077, QFile::Permissions()) << c.what;
        } else {
            EXPECT_EQ(r.error(), Error::notSigned) << c.what;
            // The accepted cases come first and leave their archive behind, so the first refused
            // one starts with an older model.zip in place. That has to go as well, together with
            // the folder.
            EXPECT_FALSE(QFileInfo::exists(folder())) << c.what << ": the folder stays";
        }
    }
}

TEST_F(StemServiceTest, OverHttpsOnlyTheTrustedServersWholeArchiveCounts) {
    FV_SKIP_HTTP_UNDER_TSAN();
    const auto identity = test::Identity::make(path(QString()), QStringLiteral("server"));
    ASSERT_TRUE(identity) << "openssl made no certificate";
    TestServer https(identity);
    TestServer http;
    https.serve(QStringLiteral("/model.zip"), {200, archive});
    http.serve(QStringLiteral("/endless.zip"), {200, {}, TestServer::Response::Kind::endless});
    // The plain server offers the very same archive, so following the downgrade would yield a
    // correctly signed file. The refusal has to come from the redirect and not from the content.
    http.serve(QStringLiteral("/model.zip"), {200, archive});
    // The header needs the plain server's full address with its port, so that server must exist
    // before this route is set up.
    https.serve(QStringLiteral("/downgrade.zip"), {302, {}},
                "Location: " + http.url(QStringLiteral("/model.zip")).toEncoded() + "\r\n");
    https.serve(QStringLiteral("/moved.zip"), {302, {}},
                "Location: " + https.url(QStringLiteral("/model.zip")).toEncoded() + "\r\n");
    Download::Options trusting;
    // The server's certificate is handed over as an authority through the options. The fixture's
    // network doesn't know it, so without this line the https downloads would be refused.
    trusting.authorities = {identity->certificate};

    StemModelOffer o = offer;
    o.url = https.url(QStringLiteral("/model.zip"));
    std::vector<double> progress;
    const StemResult<QString> served = download(o, {key.publicKey}, trusting, &progress);
    ASSERT_TRUE(served.ok());
    EXPECT_EQ(test::readAll(served.value()), archive);
    ASSERT_FALSE(progress.empty());
    // Exact equality is fair here, because the last report is the full size over itself, 300,000 /
    // 300,000.
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_TRUE(std::ranges::all_of(progress, [](double p) { return p >= 0 && p <= 1; }));

    // A redirect that stays on https is followed.
    o.url = https.url(QStringLiteral("/moved.zip"));
    EXPECT_TRUE(download(o, {key.publicKey}, trusting).ok());

    struct Case {
        const char* what;
        QString path;
        Download::Options options;
        Error error;
    };
    const Case cases[] = {
        {"a missing archive", QStringLiteral("/missing.zip"), trusting, Error::downloadFailed},
        {"a redirect from https to http", QStringLiteral("/downgrade.zip"), trusting, Error::downloadFailed},
    };
    for (const Case& c : cases) {
        o.url = https.url(c.path);
        const StemResult<QString> r = download(o, {key.publicKey}, c.options);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
        // The redirected download just before succeeded and left its archive in the folder. A
        // failed transfer must not leave that older file to be taken for the new one.
        EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(QStringLiteral("model.zip")))) << c.what;
        EXPECT_TRUE(contents(folder()).isEmpty())
            << c.what << ": " << contents(folder()).join(",").toStdString();
    }
    // A certificate nobody vouches for (a fresh manager: connections are kept between requests).
    test::TrustingNetwork fresh;
    o.url = https.url(QStringLiteral("/model.zip"));
    // The fixture's download() is tied to its own network, so this call is made directly. The
    // empty braces are the progress callback; the options are left at their defaults and so name
    // no authority.
    const auto untrusted = test::answerOf<StemResult<QString>>(
        [&](auto done) { Download::download(fresh, o, folder(), {key.publicKey}, {}, done); });
    ASSERT_TRUE(untrusted);
    ASSERT_FALSE(untrusted->ok());
    EXPECT_EQ(untrusted->error(), Error::downloadFailed);
    EXPECT_TRUE(contents(folder()).isEmpty());

    // A server that never stops (plain http: the download itself doesn't look at the scheme) is left
    // one byte past the size, and that is not the signed archive.
    o.url = http.url(QStringLiteral("/endless.zip"));
    const StemResult<QString> endless = download(o, {key.publicKey});
    ASSERT_FALSE(endless.ok());
    EXPECT_EQ(endless.error(), Error::notSigned);
    EXPECT_FALSE(QFileInfo::exists(folder()));
    // The allowance of 16 << 20 is 16,777,216 bytes, which makes the limit 17,077,216. It leaves
    // room for what the server pushes into the socket buffers before it sees the connection close,
    // yet still catches a client that reads on without end.
    EXPECT_LT(http.bytesSent(), archive.size() + (16 << 20));
    EXPECT_TRUE(http.lastRequest(QStringLiteral("/model.zip")).isEmpty()) << "the downgrade was followed";
}

TEST_F(StemServiceTest, ACancelStopsTheTransferAndLeavesNoFolder) {
    FV_SKIP_HTTP_UNDER_TSAN();
    TestServer server;
    // The body is only the first 50,000 of the 300,000 bytes the offer promises, so the transfer
    // is still unfinished when the first progress above 0 is reported.
    server.serve(QStringLiteral("/stall.zip"),
                 {200, archive.left(50'000), TestServer::Response::Kind::stall});
    StemModelOffer o = offer;
    o.url = server.url(QStringLiteral("/stall.zip"));
    std::optional<StemResult<QString>> answer;
    // Declared before the call because the progress callback captures it by reference. It is null
    // until fetchArchive returns, so a report above 0 must not arrive from inside that call.
    std::shared_ptr<Download::Transfer> transfer;
    bool cancelled = false;
    transfer = Download::fetchArchive(
        network, o, folder(),
        [&](double p) {
            // The flag keeps the cancel to a single call even if another report follows, and it
            // later proves that the callback really ran.
            if (p > 0 && !cancelled) {
                cancelled = true;
                transfer->cancel();
                // Gone before the cancel returns, not when the answer comes.
                EXPECT_FALSE(QFileInfo::exists(folder()));
            }
        },
        [&](const StemResult<QString>& r) { answer = r; });
    ASSERT_TRUE(test::spinUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(answer->cancelled());
    EXPECT_FALSE(QFileInfo::exists(folder()));
    // Nothing more arrives after the answer.
    test::spin(100);
    // The callback overwrites `answer` each time it runs, so a late success or failure would have
    // replaced the cancelled result by now.
    EXPECT_TRUE(answer->cancelled());
}

// ---- Installing

class StemInstallTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& relative) const { return dir.filePath(relative); }
    // Neither this folder nor the download folder is made in SetUp, so the tests also cover an
    // install that has to create "Models" itself.
    QString models() const { return path(QStringLiteral("data/Models")); }
    QString downloads() const { return path(QStringLiteral("data/.stem-model-download")); }

    // Writes the archive where a download leaves it and installs it.
    StemResult<QString> install(const std::vector<ZipWriter::UnixEntry>& entries) {
        const auto zip = ZipWriter::unixArchive(entries);
        EXPECT_TRUE(zip);
        // An archive that couldn't be built marks the test as failed and goes on as empty bytes,
        // so the missing value is never read.
        return installBytes(zip ? bytes(*zip) : QByteArray());
    }
    StemResult<QString> installBytes(const QByteArray& zip) {
        // The archive is written anew for each install, because a finished install is expected to
        // take the download folder away with the archive in it.
        const QString archive = QDir(downloads()).filePath(QStringLiteral("model.zip"));
        EXPECT_TRUE(test::writeFile(archive, zip));
        return Download::install(archive, models());
    }

    QTemporaryDir dir;
};

ZipWriter::UnixEntry file(const char* name, const char* data) {
    // The octal mode holds the file type in its upper digits: 0100000 is a regular file and 0644
    // its permissions. The cases below that don't use this helper give 0120000 for a symbolic
    // link, whose data is its target, and 0020000 for a character device.
    return {name, vec(QByteArray(data)), 0100644};
}

TEST_F(StemInstallTest, TheModelAndItsTextsGoIntoTheModelsFolder) {
    struct Case {
        const char* what;
        std::vector<ZipWriter::UnixEntry> entries;
        std::optional<Error> error; // none: installed
        QStringList installed;      // what "Models" holds afterwards
    };
    // The bad names each stand alone in their archive, so nothing else can explain the refusal.
    // The link and the device carry the good name six.pt, which leaves their mode as the only
    // difference.
    const Case cases[] = {
        {"a model and its licence",
         {file("six.pt", "weights"), file("LICENSE.txt", "MIT"), file("notes.md", "skip me")},
         {},
         {"LICENSE.txt", "six.pt"}},
        {"a model in capitals", {file("SIX.PT", "weights")}, {}, {"SIX.PT"}},
        {"two models",
         {file("a.pt", "1"), file("b.pt", "2"), file("LICENSE.txt", "MIT")},
         Error::notAModel,
         {}},
        {"no model", {file("LICENSE.txt", "MIT")}, Error::notAModel, {}},
        {"a model only in a folder", {file("inside/six.pt", "weights")}, Error::notAModel, {}},
        {"a model that climbs out", {file("../six.pt", "weights")}, Error::notAModel, {}},
        {"a model with an absolute path", {file("/tmp/six.pt", "weights")}, Error::notAModel, {}},
        {"a model behind a backslash", {file("..\\six.pt", "weights")}, Error::notAModel, {}},
        {"a hidden model", {file(".six.pt", "weights")}, Error::notAModel, {}},
        {"a link as the model", {{"six.pt", vec("/etc/passwd"), 0120777}}, Error::notAModel, {}},
        {"a device as the model", {{"six.pt", {}, 0020644}}, Error::notAModel, {}},
        {"hostile entries beside a good model",
         {file("../escape.txt", "out"),
          {"link.txt", vec("/etc/passwd"), 0120777},
          file("good.pt", "weights"),
          file("/abs.txt", "out")},
         {},
         {"good.pt"}},
    };
    for (const Case& c : cases) {
        // Clears what the case before installed, so the listing below holds this case's files
        // alone.
        QDir(models()).removeRecursively();
        const StemResult<QString> r = install(c.entries);
        if (c.error) {
            ASSERT_FALSE(r.ok()) << c.what;
            EXPECT_EQ(r.error(), *c.error) << c.what;
        } else {
            ASSERT_TRUE(r.ok()) << c.what;
            // The answer is the path of the model itself, and it must lie directly in "Models",
            // not in a folder below it.
            EXPECT_EQ(QFileInfo(r.value()).dir().path(), models()) << c.what;
        }
        EXPECT_EQ(contents(models()), c.installed) << c.what;
        EXPECT_FALSE(QFileInfo::exists(downloads())) << c.what << ": the download or staging folder stays";
        // Taken from "data/Models" or from the download folder, "../escape.txt" would land in
        // "data". One level deeper in the climb is the temporary folder's root, so both places are
        // checked.
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("escape.txt")))) << c.what;
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("data/escape.txt")))) << c.what;
    }
    // This works because the folder is cleared at the start of a round and not at its end: the
    // last case's model is still there.
    EXPECT_EQ(test::readAll(QDir(models()).filePath(QStringLiteral("good.pt"))), "weights");
}

TEST_F(StemInstallTest, AModelOfTheSameNameIsReplacedWhole) {
    ASSERT_TRUE(test::writeFile(QDir(models()).filePath(QStringLiteral("six.pt")), "old weights"));
    ASSERT_TRUE(test::writeFile(QDir(models()).filePath(QStringLiteral("LICENSE.txt")), "old licence"));
    // The archive has no file of this name. It must survive, so an install may replace single
    // files but not swap the whole folder.
    ASSERT_TRUE(test::writeFile(QDir(models()).filePath(QStringLiteral("mine.pt")), "the player's own"));
    const StemResult<QString> r =
        install({file("six.pt", "new weights"), file("LICENSE.txt", "new licence")});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(test::readAll(r.value()), "new weights");
    EXPECT_EQ(test::readAll(QDir(models()).filePath(QStringLiteral("LICENSE.txt"))), "new licence");
    // The listing is exact and includes hidden entries, so a backup or a half-written file left
    // beside the models would show.
    EXPECT_EQ(contents(models()), QStringList({"LICENSE.txt", "mine.pt", "six.pt"}));
}

TEST_F(StemInstallTest, ADamagedArchiveIsUnpackFailed) {
    const auto zip = ZipWriter::unixArchive({file("six.pt", "weights")});
    ASSERT_TRUE(zip);
    const QByteArray whole = bytes(*zip);
    struct Case {
        const char* what;
        QByteArray data;
    };
    QByteArray badEntry = whole;
    // Four bytes replace four, so every offset in the directory still points to the right place
    // and the damage is found only when the entry is opened.
    badEntry.replace(0, 4, "XXXX"); // the entry's own header, while the directory still lists it
    // A ZIP ends with a record of at least 22 bytes that leads to its directory. Cutting off the
    // last 10 breaks that record while the entry's own data stays whole.
    const Case cases[] = {
        {"an entry whose header is broken", badEntry},
        {"not a ZIP", "this is not an archive"},
        {"cut short", whole.left(whole.size() - 10)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        const StemResult<QString> r = installBytes(c.data);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), Error::unpackFailed) << c.what;
        // A failed unpacking must not even create the models folder, since nothing before this
        // point has made one.
        EXPECT_FALSE(QFileInfo::exists(models())) << c.what;
        EXPECT_FALSE(QFileInfo::exists(downloads())) << c.what;
    }
}

TEST_F(StemInstallTest, AModelsFolderThatCantBeWrittenKeepsTheOldModel) {
    ASSERT_TRUE(test::writeFile(QDir(models()).filePath(QStringLiteral("six.pt")), "old weights"));
    // The install runs as an ordinary user while the folder is locked: it must reach the archive.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::Permissions(0x7755)));
    ASSERT_TRUE(QDir().mkpath(downloads()));
    // Write access for everyone lets the install clear this folder too when it runs as another
    // user.
    ASSERT_TRUE(QFile::setPermissions(downloads(), QFile::Permissions(0x7777)));
    const auto zip = ZipWriter::unixArchive({file("six.pt", "new weights")});
    ASSERT_TRUE(zip);
    const QString archive = QDir(downloads()).filePath(QStringLiteral("model.zip"));
    ASSERT_TRUE(test::writeFile(archive, bytes(*zip)));
    // The result is needed after the block, so it starts with an error that the check below
    // doesn't accept. Only a value assigned by the install can pass.
    StemResult<QString> r = Error::offerUnreadable;
    {
        // The lock lives for the install alone. It has to be gone before the folder is cleared
        // further down.
        fixtures::ReadOnlyFolder locked(models());
        r = Download::install(archive, models());
    }
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), Error::cannotInstall);
    EXPECT_EQ(test::readAll(QDir(models()).filePath(QStringLiteral("six.pt"))), "old weights");
    // The failed attempt leaves no partial copy next to the old model.
    EXPECT_EQ(contents(models()), QStringList({"six.pt"}));

    // A models folder that is a file can't be made.
    QDir(models()).removeRecursively();
    // The path is now taken by a plain file, so creating the folder fails whatever the permissions
    // are, even for an administrator.
    ASSERT_TRUE(test::writeFile(models(), "a file where the folder goes"));
    const StemResult<QString> blocked = install({file("six.pt", "new weights")});
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error(), Error::cannotInstall);
    // The download folder is cleared although the install got no further than the models folder.
    EXPECT_FALSE(QFileInfo::exists(downloads()));
}

} // namespace
} // namespace fv
