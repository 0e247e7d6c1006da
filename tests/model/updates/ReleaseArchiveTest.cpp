// The update archive that `./dev release` makes, through the updater's own checks: signed with a key made
// here, downloaded from its file, unpacked and found whole. Run by tests/app/install.sh, which names the
// archive and its build; skipped otherwise.
#include "UpdateTestSupport.h"

#include "updates/UpdateKeys.h"
#include "updates/Updater.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace fv {
namespace {

TEST(ReleaseArchive, PassesEveryCheckOfAnUpdate) {
    const QString archive = qEnvironmentVariable("FRETVANE_RELEASE_ARCHIVE");
    if (archive.isEmpty()) GTEST_SKIP() << "no release archive named";
    const QByteArray bytes = test::readAll(archive);
    ASSERT_FALSE(bytes.isEmpty());

    const UpdateKeys::KeyPair key = UpdateKeys::make();
    AppRelease release;
    release.version = QStringLiteral("test");
    release.build = qEnvironmentVariable("FRETVANE_RELEASE_BUILD").toLongLong();
    release.url = QUrl::fromLocalFile(archive);
    release.size = bytes.size();
    release.signature = UpdateKeys::sign(UpdateKeys::bytes(bytes), key.privateKey).value();

    QTemporaryDir dir;
    test::TrustingNetwork network;
    const auto downloaded = test::answerOf<UpdateResult<QString>>([&](auto done) {
        Updater::download(network, release, dir.filePath(QStringLiteral("Updates/new")), {key.publicKey},
                          done);
    });
    ASSERT_TRUE(downloaded && downloaded->ok());

    const ReleaseManifest running{ReleaseFiles::kAppId, QStringLiteral("0"), QStringLiteral("0"),
                                  std::nullopt};
    const UpdateResult<QString> copy = Updater::unpack(downloaded->value(), release, running);
    ASSERT_TRUE(copy.ok()) << copy.error().description().toStdString();
    EXPECT_TRUE(QFileInfo(QDir(copy.value()).filePath(ReleaseFiles::kProgram)).isExecutable());
    const std::optional<ReleaseManifest> manifest = ReleaseFiles::read(copy.value());
    ASSERT_TRUE(manifest);
    EXPECT_EQ(Updater::currentBuild(*manifest), release.build);
}

} // namespace
} // namespace fv
