// The stem model offer on the model: when it is looked for and withdrawn, how a download moves the state
// along, cancels, failures, and the whole way from a signed archive to a loaded model and back out.
#include "ModelTestSupport.h"
#include "updates/UpdateTestSupport.h"

#include "stems/InstalledStemModels.h"
#include "stems/StemModelDownload.h"
#include "updates/UpdateKeys.h"
#include "zip/ZipWriter.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>

#include <mutex>

namespace fv {
namespace {

using test::drainEvents;
using test::sharedEngine;
using test::spinUntil;
using test::TestServer;
using Kind = StemOfferState::Kind;

// A separator that is never run: it only stands for a loaded model.
class StandIn final : public StemSeparator {
public:
    QString id() const override { return QStringLiteral("stand-in"); }
    QString name() const override { return QStringLiteral("Stand-in"); }
    QStringList stems() const override { return {QStringLiteral("vocals"), QStringLiteral("other")}; }
    std::optional<SeparationError> separateInto(const TrackAudio&, const ProgressReport&,
                                                StemSink&) const override {
        return std::nullopt;
    }
};

class FakeModels final : public StemModels {
public:
    QStringList installed() const override { return files; }
    StemModelLoad load(const QString&) const override { return std::make_shared<const StandIn>(); }
    QStringList files;
};

// The "stems" log's lines while it lives.
class StemsLog {
public:
    // Qt has one message handler for the whole process, so only one StemsLog may live at a time.
    // The lines are cleared first, or one from an earlier test could satisfy has().
    StemsLog() {
        lines().clear();
        previous_ = qInstallMessageHandler(&StemsLog::handle);
    }
    ~StemsLog() { qInstallMessageHandler(previous_); }
    bool has(const QString& line) const { return std::ranges::find(lines(), line) != lines().end(); }

private:
    // Static, because Qt takes a plain function as its handler, and that has no object to keep the
    // lines in.
    static std::vector<QString>& lines() {
        static std::vector<QString> all;
        return all;
    }
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        // The category can be null, so it is tested before a string is made of it. Messages of
        // other categories are dropped while this handler is in place.
        if (context.category && std::string(context.category) == "com.fretvane.Fretvane.stems")
            lines().push_back(message);
    }
    QtMessageHandler previous_ = nullptr;
};

class StemDownloadModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        server.serve(QStringLiteral("/models/stems.json"), {200, offer().toJson()});
    }
    // Running jobs are waited for before the model goes, and the events left over are run while
    // the folder and the server still exist. The model is null if a test never made one.
    void TearDown() override {
        if (model) spinUntil([&] { return model->jobs.running() == 0; });
        model.reset();
        drainEvents();
    }

    void makeModel(bool persisting, std::shared_ptr<StemModels> stemModels = nullptr) {
        // The old model goes first, so that two of them never have the same settings file and data
        // folder open.
        model.reset();
        AppServices s;
        s.createEngine = [] { return sharedEngine(); };
        s.settingsFile = dir.filePath("config/Fretvane.ini");
        s.dataFolder = dir.filePath("data");
        s.clock = std::make_shared<test::ManualClock>();
        s.stemModels = stemModels ? stemModels : models;
        s.stemDownload.offer = server.url(QStringLiteral("/models/stems.json"));
        // The model is told to accept the fixture's own public key, whose private half signs the
        // offers below.
        s.stemDownload.keys = QStringList{key.publicKey};
        model = std::make_unique<AppModel>(persisting, s);
        drainEvents();
    }

    // An offer of `archive`, served from a file.
    StemModelOffer offer(const QByteArray& archive = "not a model") const {
        // The size and signature are worked out from the given bytes, but no file is written. A
        // download from this offer fails unless served() has put the archive in place.
        StemModelOffer o;
        o.name = QStringLiteral("Five Stems");
        o.version = 2;
        o.url = QUrl::fromLocalFile(dir.filePath("served/model.zip"));
        o.size = archive.size();
        o.signature = UpdateKeys::sign(UpdateKeys::bytes(archive), key.privateKey).value();
        return o;
    }
    StemModelOffer served(const QByteArray& archive) {
        EXPECT_TRUE(test::writeFile(dir.filePath("served/model.zip"), archive));
        return offer(archive);
    }

    QString downloadFolder() const { return dir.filePath("data/.stem-model-download"); }
    QString modelsFolder() const { return dir.filePath("data/Models"); }

    // Also true before a download has begun, so it only says something after downloadStemModel(),
    // which sets the downloading state before it returns.
    bool idle() {
        return model->stemOffer().kind != Kind::downloading && model->stemOffer().kind != Kind::installing;
    }

    QTemporaryDir dir;
    TestServer server;
    const UpdateKeys::KeyPair key = UpdateKeys::make();
    std::shared_ptr<FakeModels> models = std::make_shared<FakeModels>();
    std::unique_ptr<AppModel> model;
};

TEST_F(StemDownloadModelTest, TheOfferIsLookedForOnlyWhileNothingIsThere) {
    FV_SKIP_HTTP_UNDER_TSAN();
    const QString path = QStringLiteral("/models/stems.json");
    // A model that doesn't persist never asks.
    makeModel(false);
    model->checkStemOffer();
    // There is no event to wait for when nothing should happen, so the test gives a wrong request
    // a fixed time to show up.
    test::spin(200);
    EXPECT_EQ(model->stemOffer(), StemOfferState::none());
    EXPECT_TRUE(server.lastRequest(path).isEmpty());

    makeModel(true);
    model->checkStemOffer();
    ASSERT_TRUE(spinUntil([&] { return model->stemOffer().kind == Kind::available; }));
    EXPECT_EQ(model->stemOffer(), StemOfferState::available(offer()));

    // A model arrives: the offer is withdrawn, and nothing is fetched while it stays.
    models->files = {dir.filePath("data/Models/mine.pt")};
    model->refreshStemModel();
    model->checkStemOffer();
    EXPECT_EQ(model->stemOffer(), StemOfferState::none());

    // An offer that comes back after a model was loaded is not shown.
    models->files = {};
    model->refreshStemModel();
    ASSERT_EQ(model->stemModel(), nullptr);
    model->checkStemOffer();
    // The look began while no model was there, and the model arrives before its answer has been
    // handled. The answer has to be weighed against the state at that moment, not the one it was
    // asked in.
    models->files = {dir.filePath("data/Models/mine.pt")};
    model->refreshStemModel();
    test::spin(300);
    EXPECT_EQ(model->stemOffer(), StemOfferState::none());

    // Nor one that comes after the state moved on; a failed look says nothing.
    models->files = {};
    model->refreshStemModel();
    model->checkStemOffer();
    const StemOfferState failed = StemOfferState::failed(offer(), QStringLiteral("earlier"));
    // Set while the look is still under way: an answer may only replace the state none, or it
    // would wipe out the message of a failure.
    model->stemOffer = failed;
    test::spin(300);
    EXPECT_EQ(model->stemOffer(), failed);
    // Back to none, so that the failed look is not simply hidden by another state.
    model->stemOffer = StemOfferState::none();
    server.serve(path, {404, "gone"});
    model->checkStemOffer();
    test::spin(300);
    EXPECT_EQ(model->stemOffer(), StemOfferState::none());
}

TEST_F(StemDownloadModelTest, ADownloadStartsOnlyFromAnOfferOrAFailure) {
    makeModel(true);
    const StemModelOffer o = offer(); // its archive file doesn't exist
    // With nothing offered there is nothing to fetch, and in the other two states a download is
    // already on its way; a second one must not start beside it.
    const StemOfferState still[] = {StemOfferState::none(), StemOfferState::downloading(o, 0.3),
                                    StemOfferState::installing(o)};
    for (const StemOfferState& state : still) {
        model->stemOffer = state;
        model->downloadStemModel();
        EXPECT_EQ(model->stemOffer(), state);
        EXPECT_EQ(model->stemDownloadTask, nullptr);
    }

    StemsLog log;
    model->stemOffer = StemOfferState::failed(o, QStringLiteral("the last try"));
    model->downloadStemModel();
    // Checked before any event has run: the state moves to downloading at 0 within the call
    // itself, and the offer is taken over from the failure.
    EXPECT_EQ(model->stemOffer(), StemOfferState::downloading(o, 0));
    EXPECT_NE(model->stemDownloadTask, nullptr);
    ASSERT_TRUE(spinUntil([&] { return idle(); }));
    EXPECT_EQ(model->stemOffer(), StemOfferState::failed(o, message(StemDownloadError::downloadFailed)));
    EXPECT_TRUE(log.has(QStringLiteral("The stem model didn't install: downloadFailed")));
    // Once it has ended, the task is cleared and its folder removed, so that a new try starts from
    // nothing.
    EXPECT_EQ(model->stemDownloadTask, nullptr);
    EXPECT_FALSE(QFileInfo::exists(downloadFolder()));

    // Progress reported out of order never goes back.
    model->stemOffer = StemOfferState::downloading(o, 0);
    // The state goes through 0.5, 0.5, 0.7 and 0.7: a lower report is ignored and the highest one
    // so far stays.
    for (double p : {0.5, 0.3, 0.7, 0.6})
        model->raiseStemDownloadProgress(p);
    EXPECT_EQ(model->stemOffer(), StemOfferState::downloading(o, 0.7));
    model->stemOffer = StemOfferState::available(o);
    // A report that comes in after the download has ended must not bring the downloading state
    // back.
    model->raiseStemDownloadProgress(0.9);
    EXPECT_EQ(model->stemOffer(), StemOfferState::available(o));
}

TEST_F(StemDownloadModelTest, AnArchiveNobodySignedFailsWithItsMessage) {
    makeModel(true);
    // The archive and its size are right, and the signature below is a real one over the same
    // bytes. Only the key is another, so the failure can't come from anything else.
    StemModelOffer o = served("an archive");
    o.signature =
        UpdateKeys::sign(UpdateKeys::bytes(QByteArray("an archive")), UpdateKeys::make().privateKey).value();
    StemsLog log;
    model->stemOffer = StemOfferState::available(o);
    model->downloadStemModel();
    ASSERT_TRUE(spinUntil([&] { return idle(); }));
    EXPECT_EQ(model->stemOffer(), StemOfferState::failed(o, message(StemDownloadError::notSigned)));
    EXPECT_EQ(model->stemOffer().message,
              "The stem model that arrived isn't the one Fretvane's makers signed, so it was thrown away.");
    EXPECT_TRUE(log.has(QStringLiteral("The stem model didn't install: notSigned")));
    EXPECT_FALSE(QFileInfo::exists(downloadFolder()));
    // The Models folder is not even made, so the archive was turned down before anything was
    // installed.
    EXPECT_FALSE(QFileInfo::exists(modelsFolder()));
}

TEST_F(StemDownloadModelTest, ACancelGoesBackToTheSameOffer) {
    FV_SKIP_HTTP_UNDER_TSAN();
    makeModel(true);
    // The server sends 20,000 of the 200,000 bytes and then stalls. Progress gets above 0 but
    // can't go past 0.1, which leaves the download under way for as long as the test needs.
    const QByteArray archive(200'000, 'a');
    server.serve(QStringLiteral("/stall.zip"),
                 {200, archive.left(20'000), TestServer::Response::Kind::stall});
    StemModelOffer o = offer(archive);
    o.url = server.url(QStringLiteral("/stall.zip"));
    model->stemOffer = StemOfferState::available(o);
    model->downloadStemModel();
    ASSERT_TRUE(spinUntil([&] { return model->stemOffer().progress > 0; }));
    EXPECT_EQ(model->stemOffer().kind, Kind::downloading);
    EXPECT_EQ(model->stemOffer().offer, o);
    ASSERT_TRUE(QFileInfo::exists(downloadFolder()));

    // As the panel's button does it: the task cancelled and cleared.
    model->stemDownloadTask->cancel();
    model->stemDownloadTask = nullptr;
    // Checked before the event loop runs again: the cancel itself removes the folder. The state
    // follows later, through events.
    EXPECT_FALSE(QFileInfo::exists(downloadFolder()));
    ASSERT_TRUE(spinUntil([&] { return model->stemOffer().kind != Kind::downloading; }));
    EXPECT_EQ(model->stemOffer(), StemOfferState::available(o));
    // Looked at once more, in case something still running had made the folder again.
    EXPECT_FALSE(QFileInfo::exists(downloadFolder()));

    // And through the model's own member, once more from the start.
    model->downloadStemModel();
    ASSERT_TRUE(spinUntil([&] { return model->stemOffer().progress > 0; }));
    // Cancels and clears the task in one call, which the button's way above does in two steps.
    model->cancelStemDownload();
    EXPECT_EQ(model->stemDownloadTask, nullptr);
    ASSERT_TRUE(spinUntil([&] { return model->stemOffer().kind != Kind::downloading; }));
    EXPECT_EQ(model->stemOffer(), StemOfferState::available(o));
}

TEST_F(StemDownloadModelTest, TheDemonstrationOffer) {
    makeModel(false);
    // True shows a download standing at 0.42, false the same offer waiting to be taken.
    model->showStemOfferDemonstration(true);
    const StemModelOffer o = AppModel::demonstrationStemOffer();
    EXPECT_EQ(model->stemOffer(), StemOfferState::downloading(o, 0.42));
    // The demonstration carries the application's own offer address, not the test server's.
    EXPECT_EQ(o.url, StemModelDownload::offer());
    EXPECT_EQ(o.url.path(), "/models/stems.json");
    EXPECT_EQ(o.url.scheme(), "https");
    EXPECT_EQ(o.size, 176'334'907);
    model->showStemOfferDemonstration(false);
    EXPECT_EQ(model->stemOffer(), StemOfferState::available(o));
}

#ifdef FV_STEM_RUNTIME_MODULE
// Points the freedesktop trash into the test's folder while it lives.
class TrashHere {
public:
    // Both variables are read in the initializers, before the body overwrites them.
    explicit TrashHere(const QString& home) : home_(qgetenv("HOME")), data_(qgetenv("XDG_DATA_HOME")) {
        // The trash is made inside the data home, which must be there (test mode moves it under .qttest).
        QDir().mkpath(home + "/share");
        QDir().mkpath(home + "/.qttest/share");
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/share"));
    }
    ~TrashHere() {
        qputenv("HOME", home_);
        // qgetenv gives the same empty result for an unset variable and an empty one. Both are put
        // back as unset, which the freedesktop rules treat alike.
        if (data_.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", data_);
    }

private:
    QByteArray home_, data_;
};

// Searches the whole home, because the trash may lie under either data folder. Hidden is needed to
// get into folders such as .qttest, and the path check leaves out the records the trash keeps
// beside the files.
QStringList trashed(const QString& home) {
    QStringList out;
    QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.contains(QLatin1String("Trash/files/"))) out << QFileInfo(file).fileName();
    }
    return out;
}

// From a signed archive holding the committed test model to a separator that splits into its stems,
// and back to the built-in one once it is removed.
TEST_F(StemDownloadModelTest, ASignedModelInstallsLoadsAndGoesToTheTrash) {
    FV_SKIP_HTTP_UNDER_TSAN();
    QFile weights(FV_TEST_DATA "/stems/stacked4.pt");
    ASSERT_TRUE(weights.open(QIODevice::ReadOnly));
    const QByteArray model4 = weights.readAll();
    // 0100644 is the octal Unix mode of a regular file that its owner may write and everyone may
    // read.
    const auto zip =
        ZipWriter::unixArchive({{"stacked4.pt", std::vector<uint8_t>(model4.begin(), model4.end()), 0100644},
                                {"LICENSE.txt", {'M', 'I', 'T'}, 0100644}});
    ASSERT_TRUE(zip);
    const StemModelOffer o =
        served(QByteArray(reinterpret_cast<const char*>(zip->data()), qsizetype(zip->size())));
    // Replaces the offer from SetUp, whose size and signature belong to another archive.
    server.serve(QStringLiteral("/models/stems.json"), {200, o.toJson()});
    const QString appModels = dir.filePath("app/Models");
    // Uses the real lookup over two folders, the player's own and the application's, in place of
    // the fake one.
    makeModel(true, std::make_shared<InstalledStemModels>(QStringList{modelsFolder(), appModels},
                                                          QStringLiteral(FV_STEM_RUNTIME_MODULE)));
    ASSERT_EQ(model->separator()->id(), CenterSeparator().id());

    model->checkStemOffer();
    ASSERT_TRUE(spinUntil([&] { return model->stemOffer().kind == Kind::available; }));
    StemsLog log;
    model->downloadStemModel();
    ASSERT_TRUE(spinUntil([&] { return idle(); }));
    // Success ends in none and not in available, because a model is now there and nothing is left
    // to offer.
    ASSERT_EQ(model->stemOffer(), StemOfferState::none()) << model->stemOffer().message.toStdString();
    ASSERT_NE(model->stemModel(), nullptr) << model->stemModelError().value_or("").toStdString();
    EXPECT_TRUE(log.has(QStringLiteral("Installed the stem model stacked4.pt")));
    EXPECT_EQ(model->separator()->stems(), QStringList({"vocals", "bass", "drums", "other", "lead"}));
    // Hidden entries are listed too, so a temporary file left behind by the install would be
    // noticed.
    EXPECT_EQ(
        QDir(modelsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
        QStringList({"LICENSE.txt", "stacked4.pt"}));
    EXPECT_FALSE(QFileInfo::exists(downloadFolder()));
    EXPECT_TRUE(model->stemModelIsRemovable());

    // Removed: to the trash, the built-in separator serves again, and the offer is looked at again.
    const QString home = dir.filePath("home");
    {
        // The environment is changed only around the removal, and is back before the checks run.
        TrashHere trash(home);
        model->removeStemModel();
    }
    EXPECT_EQ(model->stemModel(), nullptr);
    EXPECT_EQ(model->separator()->id(), CenterSeparator().id());
    EXPECT_FALSE(QFileInfo::exists(QDir(modelsFolder()).filePath("stacked4.pt")));
    EXPECT_EQ(trashed(home), QStringList({"stacked4.pt"}));
    // No checkStemOffer() is called here: the removal has to start the look itself.
    ASSERT_TRUE(spinUntil([&] { return model->stemOffer().kind == Kind::available; }));

    // A model that came with the application is not the player's to remove.
    ASSERT_TRUE(test::writeFile(QDir(appModels).filePath("stacked4.pt"), model4));
    model->refreshStemModel();
    ASSERT_NE(model->stemModel(), nullptr);
    EXPECT_FALSE(model->stemModelIsRemovable());
    // The call has to do nothing: the file stays and the model stays loaded.
    model->removeStemModel();
    EXPECT_TRUE(QFileInfo::exists(QDir(appModels).filePath("stacked4.pt")));
    EXPECT_NE(model->stemModel(), nullptr);
}
#endif

} // namespace
} // namespace fv
