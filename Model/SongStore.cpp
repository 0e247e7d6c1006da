/*
 * Loads and saves the song list as one file and makes the ids for new songs. A load ends in one of
 * three ways: songs, nothing because there is no file, or an error text for the player. When an
 * unreadable file was left in its place, holdsUnreadable_ carries that from load() to save(),
 * which must move the file aside before it writes.
 */
#include "SongStore.h"

#include "StoreFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace fv {

// An empty path selects the default file.
SongStore::SongStore(QString url) : url_(url.isEmpty() ? defaultUrl() : std::move(url)) {}

QString SongStore::defaultUrl() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Fretvane/Songs.json"));
}

SongStore::Loaded SongStore::load(bool moveAsideUnreadable) {
    Loaded loaded;
    // Reset on each load, so the flag speaks only of the latest one.
    holdsUnreadable_ = false;
    if (!QFileInfo::exists(url_)) return loaded;

    QFile file(url_);
    QString reason;
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
    } else {
        const QByteArray bytes = file.readAll();
        file.close();
        std::string why;
        // The view points into bytes without copying, so bytes must outlive the call. On failure
        // the decoder's own reason goes to the log, while the player gets the plainer text below.
        if (auto songs = SongList::decode(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &why)) {
            loaded.songs = std::move(*songs);
            return loaded;
        }
        reason = QString::fromStdString(why);
    }

    const QString name = QFileInfo(url_).fileName();
    if (moveAsideUnreadable) loaded.movedTo = StoreFile::moveAside(url_);
    // movedTo is set only if the rename worked, so the player is told of a kept file only when
    // there is one, and by its new name.
    if (loaded.movedTo) {
        qWarning().noquote() << "Fretvane: couldn't read songs:" << reason << "- kept as" << *loaded.movedTo;
        loaded.error = QCoreApplication::translate("SongStore",
                                                   "Your songs couldn't be read. The file was kept as “%1”.")
                           .arg(QFileInfo(*loaded.movedTo).fileName());
    } else {
        holdsUnreadable_ = true;
        qWarning().noquote() << "Fretvane: couldn't read songs:" << reason;
        loaded.error =
            QCoreApplication::translate("SongStore", "Your songs in “%1” couldn't be read.").arg(name);
    }
    return loaded;
}

// Returns none when the songs were written, else the reason, which saveErrorText() can wrap for
// display.
std::optional<QString> SongStore::save(const std::vector<Song>& songs) {
    std::optional<QString> failure;
    if (holdsUnreadable_) {
        if (const auto moved = StoreFile::moveAside(url_)) {
            holdsUnreadable_ = false;
            qWarning().noquote() << "Fretvane: unreadable songs kept as" << *moved;
        } else {
            // Setting a failure here skips the write below, which would otherwise replace the only
            // copy of the unreadable songs.
            failure = QStringLiteral("the unreadable file %1 could not be kept aside").arg(url_);
        }
    }
    if (!failure)
        failure = StoreFile::writeAtomically(url_, QByteArray::fromStdString(SongList::encode(songs)));
    // One plain line, as every failure to save the songs is logged.
    if (failure) qWarning().noquote() << QStringLiteral("Fretvane: couldn't save songs: ") + *failure;
    return failure;
}

QString SongStore::saveErrorText(const QString& reason) {
    return QCoreApplication::translate("SongStore", "Couldn't save your songs: %1").arg(reason);
}

// A random UUID in upper case without braces, 36 characters long with its hyphens.
std::string SongStore::newID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

} // namespace fv
