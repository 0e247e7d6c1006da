// The feed: the release record, reading it over HTTP, HTTPS and from a file, and comparing a release
// with this copy and this system.
#include "UpdateTestSupport.h"

#include "core/Localization.h"
#include "core/SettingsStore.h"
#include "updates/UpdateService.h"
#include "updates/Updater.h"

#include <gtest/gtest.h>

#include <gnu/libc-version.h>

namespace fv {
namespace {

using test::TestServer;

// Checks the path from feed text to a release the updater may offer. One text, kFeed, and the
// record it must parse to, sample(), are the fixed pair behind both the parsing tests and the
// fetching ones. FeedTest turns the updater's callback answers into plain results and gives each
// test a fresh folder and network manager. The tests after it need no server: they check which
// settings the updater heeds, how a build number is read from text, and how a minimum system is
// compared with a version.
const QByteArray kFeed =
    R"({"version": "1.4", "build": 58, "url": "https://updates.fretvane.invalid/Fretvane.zip",
  "size": 1234, "signature": "c2lnbmF0dXJl", "minimumSystem": "2.31", "notes": ["Faster tuner.", "New amp."],
  "published": "1 March"})";

AppRelease sample() {
    AppRelease r;
    r.version = QStringLiteral("1.4");
    r.build = 58;
    r.url = QUrl(QStringLiteral("https://updates.fretvane.invalid/Fretvane.zip"));
    r.size = 1234;
    r.signature = QStringLiteral("c2lnbmF0dXJl");
    r.minimumSystem = QStringLiteral("2.31");
    r.notes = QStringList{QStringLiteral("Faster tuner."), QStringLiteral("New amp.")};
    r.published = QStringLiteral("1 March");
    return r;
}

// The second parse is compared with sample() and not with kFeed's bytes, so toJson() is free in
// key order and spacing as long as no value is lost.
TEST(AppRelease, ReadsEveryFieldAndWritesThemBack) {
    const std::optional<AppRelease> read = AppRelease::fromJson(kFeed);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, sample());
    EXPECT_EQ(AppRelease::fromJson(read->toJson()), sample());

    // An unset optional must leave its key out of the written text altogether. Writing null would
    // also read back as unset, so the last comparison alone could not tell the two apart; the
    // search for the key names does.
    AppRelease bare = sample();
    bare.minimumSystem.reset();
    bare.notes.reset();
    bare.published.reset();
    const QByteArray written = bare.toJson();
    for (const char* key : {"minimumSystem", "notes", "published"})
        EXPECT_FALSE(written.contains(key)) << key;
    EXPECT_EQ(AppRelease::fromJson(written), bare);
}

// Each row differs from a readable release in one respect, so a wrong result points at one rule. A
// required key that is missing or of the wrong type makes the whole release unreadable, while an
// optional key may be null but not of the wrong type.
TEST(AppRelease, RequiredKeysAndTheirTypes) {
    struct Case {
        const char* what;
        const char* json;
        bool reads;
    };
    const char* url = R"("url": "https://a.example/F.zip")";
    // Numbers are taken exactly or not at all: 2.5 must not become 2, and 9223372036854775808, one
    // more than the largest qint64, must not be clamped or wrapped. The row with a bad address
    // writes its own url, so the %URL% replacement below changes nothing in it.
    const Case cases[] = {
        {"all required", R"({"version": "1", "build": 2, %URL%, "size": 3, "signature": "s"})", true},
        {"optional ones null", R"({"version": "1", "build": 2, %URL%, "size": 3, "signature": "s",
           "minimumSystem": null, "notes": null, "published": null})",
         true},
        {"unknown keys", R"({"version": "1", "build": 2, %URL%, "size": 3, "signature": "s", "x": [1, {}]})",
         true},
        {"no signature", R"({"version": "1", "build": 2, %URL%, "size": 3})", false},
        {"build as text", R"({"version": "1", "build": "2", %URL%, "size": 3, "signature": "s"})", false},
        {"build with a fraction", R"({"version": "1", "build": 2.5, %URL%, "size": 3, "signature": "s"})",
         false},
        {"build past 64 bits",
         R"({"version": "1", "build": 9223372036854775808, %URL%, "size": 3, "signature": "s"})", false},
        {"size as text", R"({"version": "1", "build": 2, %URL%, "size": "3", "signature": "s"})", false},
        {"version as number", R"({"version": 1, "build": 2, %URL%, "size": 3, "signature": "s"})", false},
        {"url no address", R"({"version": "1", "build": 2, "url": "a b c", "size": 3, "signature": "s"})",
         false},
        {"a note not text",
         R"({"version": "1", "build": 2, %URL%, "size": 3, "signature": "s", "notes": [1]})", false},
        {"an array", R"([])", false},
        {"not JSON", R"(<html>)", false},
    };
    for (const Case& c : cases) {
        QByteArray json(c.json);
        json.replace("%URL%", url);
        const std::optional<AppRelease> r = AppRelease::fromJson(json);
        EXPECT_EQ(r.has_value(), c.reads) << c.what;
        // EXPECT_EQ lets the test go on after a mismatch, so r is tested before it is
        // dereferenced.
        if (r && QByteArray(c.what) == "optional ones null") {
            EXPECT_TRUE(!r->minimumSystem && !r->notes && !r->published);
        }
    }
}

// The message for the user leaves out which wrong app was found; the description keeps it, as in
// "wrongApp(another app)". Equality counts the reason too, so noApp and anotherApp are different
// errors.
TEST(UpdateError, MessagesAndDescriptions) {
    EXPECT_EQ(UpdateError::of(UpdateError::Case::notSigned).message(),
              QStringLiteral(
                  "The update that arrived isn't the one Fretvane's makers signed, so it was thrown away."));
    EXPECT_EQ(UpdateError::wrongApp(WrongApp::anotherApp).message(),
              QStringLiteral(
                  "The update that arrived isn't a Fretvane this copy can trust, so it was thrown away."));
    EXPECT_EQ(UpdateError::wrongApp(WrongApp::anotherApp).description(),
              QStringLiteral("wrongApp(another app)"));
    EXPECT_EQ(UpdateError::of(UpdateError::Case::feedUnreadable).description(),
              QStringLiteral("feedUnreadable"));
    EXPECT_NE(UpdateError::wrongApp(WrongApp::noApp), UpdateError::wrongApp(WrongApp::anotherApp));
    // The copy that can't replace itself says what to run, as the README does.
    EXPECT_EQ(UpdateError::of(UpdateError::Case::cannotReplace).message(),
              QStringLiteral("Fretvane can't update itself from where it is. Install it with \u201c./dev "
                             "install\u201d in its source folder, or download the new version."));

    // message() takes no language, so it follows whichever translation is installed at the time of
    // the call. The English texts are therefore compared before this switch.
    ASSERT_TRUE(installTranslations(QStringLiteral("ja")));
    EXPECT_EQ(UpdateError::of(UpdateError::Case::feedUnreadable).message(),
              QStringLiteral("アップデートサーバーに接続できませんでした。"));
    // Replaces Japanese again, so that the language doesn't carry over into later tests in the
    // same process that compare English messages.
    installTranslations(QStringLiteral("none"));
}

class FeedTest : public ::testing::Test {
protected:
    // Starts the fetch and waits for its callback. If none comes, the failure is recorded and
    // cannotReplace is returned, an error that unreadable() doesn't accept, so a fetch that never
    // answered can't pass for one that was refused.
    UpdateResult<AppRelease> fetch(QNetworkAccessManager& network, const QUrl& url,
                                   std::chrono::milliseconds timeout = Updater::kFeedTimeout) {
        const auto answer = test::answerOf<UpdateResult<AppRelease>>(
            [&](auto done) { Updater::fetchFeed(network, url, done, timeout); });
        EXPECT_TRUE(answer) << "no answer from " << url.toString().toStdString();
        return answer.value_or(UpdateError::of(UpdateError::Case::cannotReplace));
    }
    // ok() is asked first because error() has a meaning only for a failed result.
    bool unreadable(const UpdateResult<AppRelease>& r) {
        return !r.ok() && r.error() == UpdateError::of(UpdateError::Case::feedUnreadable);
    }

    QTemporaryDir dir;
    // Made without extra certificates. The HTTPS test builds its own manager with the one it
    // needs.
    test::TrustingNetwork network;
};

// All four statuses carry the same valid body, so only the status can decide. Each has its own
// path, which also lets the request for the 200 feed be looked up afterwards.
TEST_F(FeedTest, OverHttpOnlyStatus200IsRead) {
    FV_SKIP_HTTP_UNDER_TSAN();
    TestServer server;
    for (const int status : {200, 304, 404, 500}) {
        const QString path = QStringLiteral("/feed-%1.json").arg(status);
        server.serve(path, {status, kFeed});
        const UpdateResult<AppRelease> r = fetch(network, server.url(path));
        if (status == 200) {
            ASSERT_TRUE(r.ok());
            EXPECT_EQ(r.value(), sample());
        } else {
            EXPECT_TRUE(unreadable(r)) << status;
        }
    }
    const QByteArray asked = server.lastRequest(QStringLiteral("/feed-200.json"));
    EXPECT_TRUE(asked.contains("accept: application/json")) << asked.toStdString();
    // no-cache makes a cache on the way ask the server before it answers from a stored copy, which
    // could otherwise hide a new release behind an old feed.
    EXPECT_TRUE(asked.contains("cache-control: no-cache")) << asked.toStdString();
}

// Every answer here has status 200, so the body alone decides. The archive's address is judged
// while the feed is read: a release with an http or ftp address on this host is refused before any
// download begins.
TEST_F(FeedTest, WhatTheFeedHoldsDecides) {
    FV_SKIP_HTTP_UNDER_TSAN();
    TestServer server;
    struct Case {
        const char* what;
        QByteArray body;
        bool reads;
    };
    QByteArray httpArchive = kFeed;
    httpArchive.replace("https://updates", "http://updates");
    QByteArray fileArchive = kFeed;
    // The test doesn't create this archive. Reading the feed accepts the file address itself, and
    // the archive matters only to a later download.
    fileArchive.replace("https://updates.fretvane.invalid/Fretvane.zip", "file:///tmp/Fretvane.zip");
    QByteArray ftpArchive = kFeed;
    ftpArchive.replace("https://", "ftp://");
    const Case cases[] = {
        {"an http archive", httpArchive, false},   {"a file archive", fileArchive, true},
        {"an ftp archive", ftpArchive, false},     {"no release", "{\"version\": \"1\"}", false},
        {"not JSON", "<html>moved</html>", false},
    };
    for (const Case& c : cases) {
        // The path comes from the row's description, "an http archive" becoming
        // "/an-http-archive", so each row is served at its own address without spaces.
        const QString path =
            QStringLiteral("/") + QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-'));
        server.serve(path, {200, c.body});
        EXPECT_EQ(fetch(network, server.url(path)).ok(), c.reads) << c.what;
    }
}

TEST_F(FeedTest, AFileIsReadWithoutStatusAndOtherAddressesNever) {
    const QString path = dir.filePath(QStringLiteral("beta.json"));
    ASSERT_TRUE(test::writeFile(path, kFeed));
    const UpdateResult<AppRelease> r = fetch(network, QUrl::fromLocalFile(path));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), sample());

    EXPECT_TRUE(unreadable(fetch(network, QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.json"))))));
    // Plain http only from this computer: elsewhere anyone on the way could hold updates back.
    EXPECT_TRUE(
        unreadable(fetch(network, QUrl(QStringLiteral("http://updates.fretvane.invalid/beta.json")))));
    // The host is this computer, so here it is the scheme that gets the address refused.
    EXPECT_TRUE(unreadable(fetch(network, QUrl(QStringLiteral("ftp://127.0.0.1/beta.json")))));
    EXPECT_TRUE(unreadable(fetch(network, QUrl())));
}

// Both servers hand out the same feed and differ only in their certificate. The manager is given
// just the first one, so the second fetch must fail at the connection, whatever the body says.
TEST_F(FeedTest, HttpsNeedsACertificateTheManagerTrusts) {
    FV_SKIP_HTTP_UNDER_TSAN();
    const std::optional<test::Identity> trusted = test::Identity::make(dir.path(), QStringLiteral("trusted"));
    const std::optional<test::Identity> stranger =
        test::Identity::make(dir.path(), QStringLiteral("stranger"));
    ASSERT_TRUE(trusted && stranger) << "openssl could not make the test certificates";
    test::TrustingNetwork trusting({trusted->certificate});
    TestServer good(trusted), bad(stranger);
    good.serve(QStringLiteral("/beta.json"), {200, kFeed});
    bad.serve(QStringLiteral("/beta.json"), {200, kFeed});

    const UpdateResult<AppRelease> r = fetch(trusting, good.url(QStringLiteral("/beta.json")));
    ASSERT_TRUE(r.ok()) << r.error().description().toStdString();
    EXPECT_EQ(r.value(), sample());
    EXPECT_TRUE(unreadable(fetch(trusting, bad.url(QStringLiteral("/beta.json")))));
}

// Two ways of never finishing: a body without end has to be cut off by size, and one that stops
// after a few bytes by time.
TEST_F(FeedTest, AServerThatNeverEndsOrStallsIsLeft) {
    FV_SKIP_HTTP_UNDER_TSAN();
    TestServer server;
    server.serve(QStringLiteral("/endless"), {200, {}, TestServer::Response::Kind::endless});
    server.serve(QStringLiteral("/stall"), {200, "{\"vers", TestServer::Response::Kind::stall});
    EXPECT_TRUE(unreadable(fetch(network, server.url(QStringLiteral("/endless")))));
    // Bytes already handed to the socket count as sent even if the reader has left, so the bound
    // is a generous multiple of the limit and not the limit itself.
    EXPECT_LT(server.bytesSent(), 64 * Updater::kMaxFeedBytes);
    // The short timeout replaces kFeedTimeout so that the test needn't sit out the full wait.
    EXPECT_TRUE(
        unreadable(fetch(network, server.url(QStringLiteral("/stall")), std::chrono::milliseconds(300))));
}

// The feed's address may be set; the keys an archive must be signed with are the program's own, and
// nothing written into the settings file adds to them.
TEST(UpdateSettings, FeedComesFromTheSettingsAndTheKeysNeverDo) {
    QTemporaryDir dir;
    SettingsStore settings(true, dir.filePath(QStringLiteral("Fretvane.ini")));
    EXPECT_EQ(Updater::feed(settings),
              QUrl(QStringLiteral("https://updates.fretvane.invalid/updates/beta.json")));
    EXPECT_EQ(Updater::downloadPage(), QUrl(QStringLiteral("https://updates.fretvane.invalid/download")));
    EXPECT_EQ(Updater::publicKeys(), Updater::shippedPublicKeys());
    ASSERT_EQ(Updater::shippedPublicKeys().size(), 1);
    EXPECT_EQ(Updater::shippedPublicKeys().front().size(), 44);

    settings.setText(Updater::kFeedSetting, QStringLiteral("https://example.org/f.json"));
    // Writes a plausible key list into the settings, so that the checks below would notice if the
    // updater ever took keys from there.
    settings.setTexts(QStringLiteral("updates.publicKeys"), {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(Updater::feed(settings), QUrl(QStringLiteral("https://example.org/f.json")));
    EXPECT_EQ(Updater::publicKeys(), Updater::shippedPublicKeys());
    // A service built with default options starts from the same keys. Other keys get in only
    // through code that sets Options::keys, as a test with its own key pair does.
    EXPECT_EQ(StandardUpdateService::Options().keys, Updater::shippedPublicKeys());

    // An address that is none falls back to the maker's.
    settings.setText(Updater::kFeedSetting, QStringLiteral("not an address"));
    EXPECT_EQ(Updater::feed(settings), Updater::defaultFeed());
}

// The whole text must be a number with at most a sign in front; nothing is trimmed or cut off, so
// " 57" and "57a" both give 0. The largest qint64 is kept, and one more gives 0 instead of being
// clamped. A missing build gives 0 as well, so 0 can't be told apart from an unreadable one.
TEST(CurrentBuild, AWholeDecimalNumberOrZero) {
    const std::pair<std::optional<QString>, qint64> cases[] = {
        {QStringLiteral("57"), 57},
        {QStringLiteral("+57"), 57},
        {QStringLiteral("-3"), -3},
        {QStringLiteral("1.0"), 0},
        {std::nullopt, 0},
        {QStringLiteral(""), 0},
        {QStringLiteral("+"), 0},
        {QStringLiteral(" 57"), 0},
        {QStringLiteral("57a"), 0},
        {QStringLiteral("9223372036854775807"), 9223372036854775807},
        {QStringLiteral("9223372036854775808"), 0},
    };
    for (const auto& [text, build] : cases) {
        EXPECT_EQ(Updater::buildNumber(text), build)
            << text.value_or(QStringLiteral("(missing)")).toStdString();
        // The same text goes through a manifest, so that currentBuild() can't drift from
        // buildNumber().
        EXPECT_EQ(Updater::currentBuild(ReleaseManifest{std::nullopt, std::nullopt, text, std::nullopt}),
                  build);
    }
    // A manifest without a version gives a question mark, text that can be shown, where a missing
    // build gives 0.
    EXPECT_EQ(Updater::currentVersion(ReleaseManifest{}), QStringLiteral("?"));
    EXPECT_EQ(Updater::currentVersion(ReleaseManifest{std::nullopt, QStringLiteral("1.2"), std::nullopt, {}}),
              QStringLiteral("1.2"));
}

// Parts are compared as numbers from the left, and the first unequal pair settles it. A minimum of
// 14.2 on 14.1.9 fails at 2 against 1, and the 9 is never weighed.
TEST(Runs, TheFirstDifferenceDecides) {
    struct Case {
        std::optional<QString> minimum;
        Updater::SystemVersion on;
        bool runs;
    };
    const Updater::SystemVersion v1461{14, 6, 1};
    const Case cases[] = {
        {std::nullopt, v1461, true},
        {QStringLiteral(""), v1461, true},
        {QStringLiteral("."), v1461, true},
        {QStringLiteral("15"), v1461, false},
        {QStringLiteral("14.6.1"), v1461, true},
        {QStringLiteral("14.6.2"), v1461, false},
        {QStringLiteral("14"), {14, 0, 0}, true},
        {QStringLiteral("14"), {14, 5, 0}, true},
        {QStringLiteral("14.2"), {14, 1, 9}, false},
        {QStringLiteral("13.9"), {14, 0, 0}, true},
        {QStringLiteral("14.2.1.7"), {14, 2, 1}, true},
        {QStringLiteral("14.2.1.7"), {14, 2, 0}, false},
        {QStringLiteral("14.x"), {14, 0, 0}, true},
        {QStringLiteral("14.x"), {13, 9, 0}, false},
        {QStringLiteral("2.36"), {2, 36, 0}, true},
    };
    for (const Case& c : cases) {
        AppRelease r;
        r.minimumSystem = c.minimum;
        EXPECT_EQ(Updater::runs(r, c.on), c.runs)
            << c.minimum.value_or(QStringLiteral("(absent)")).toStdString() << " on " << c.on.major << "."
            << c.on.minor << "." << c.on.patch;
    }
    // This system is the GNU C Library's version.
    const Updater::SystemVersion here = Updater::systemVersion();
    // Only major and minor are compared, because the library reports its version in that form,
    // such as "2.36".
    EXPECT_EQ(QStringLiteral("%1.%2").arg(here.major).arg(here.minor),
              QString::fromLatin1(gnu_get_libc_version()));
    AppRelease newer;
    // Derived from the running system, so the test holds on any machine: with 2.36 here the
    // release asks for 2.37 and must not run.
    newer.minimumSystem = QStringLiteral("%1.%2").arg(here.major).arg(here.minor + 1);
    EXPECT_FALSE(Updater::runs(newer, here));
}

} // namespace
} // namespace fv
