/*
 * Takes over the opening of file URLs with a recording object, reveals three folders and checks
 * that each comes back from its URL as the same path.
 */
#include "kit/FileManager.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Stands in for the desktop: records the URLs it is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

TEST(FileManager, FoldersGoToTheDesktopAsFileUrlsWhateverTheirNames) {
    UrlRecorder recorder;
    // The slot is called by its name, so `open` must stay a slot that takes a QUrl.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    const QStringList folders = {QStringLiteral("/tmp/Packs"),
                                 QStringLiteral("/tmp/a b/it's \"here\"; rm -rf x"),
                                 QStringLiteral("/tmp/$(touch y)/#?%20")};
    for (const QString& folder : folders)
        EXPECT_TRUE(fv::revealInFileManager(folder));
    // Unset before the assertion below, which can leave the test early while the recorder is about
    // to be destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(recorder.opened.size(), folders.size());
    for (qsizetype i = 0; i < folders.size(); ++i) {
        EXPECT_TRUE(recorder.opened[i].isLocalFile());
        EXPECT_EQ(recorder.opened[i].toLocalFile(), folders[i]);
    }
}

} // namespace

#include "FileManagerTest.moc"
