/*
 * Turns a list of songs into the bytes of one file and back. `load` and `save` both go through the
 * same `file_`: loading hands it a reader that decodes the bytes, saving hands it the encoded
 * bytes. Failures come back as values rather than exceptions. The log gets the full path or
 * reason, while the text for the player names just the file.
 */
#include "songs/SongStore.h"

#include "core/StoreFile.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace fv {

SongStore::SongStore(QString url) : file_(url.isEmpty() ? defaultUrl() : std::move(url)) {}

// The generic data location carries no application name, so the "Fretvane" folder is spelled out
// here.
QString SongStore::defaultUrl() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Fretvane/Songs.json"));
}

SongStore::Loaded SongStore::load(bool moveAsideUnreadable) {
    Loaded loaded;
    // The reader answers with a reason when decoding fails and with nothing when it succeeds, so
    // `unreadable` is empty after a good read. `loaded.songs` is filled just on success and stays
    // empty otherwise.
    const auto unreadable =
        file_.read(moveAsideUnreadable, [&](const QByteArray& bytes) -> std::optional<QString> {
            std::string why;
            auto songs = SongList::decode(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), &why);
            if (!songs) return QString::fromStdString(why);
            loaded.songs = std::move(*songs);
            return std::nullopt;
        });
    if (!unreadable) return loaded;
    loaded.movedTo = unreadable->movedTo;
    if (loaded.movedTo) {
        qWarning().noquote() << "Fretvane: couldn't read songs:" << unreadable->reason << "- kept as"
                             << *loaded.movedTo;
        loaded.error = QCoreApplication::translate("SongStore",
                                                   "Your songs couldn't be read. The file was kept as “%1”.")
                           .arg(QFileInfo(*loaded.movedTo).fileName());
    } else {
        qWarning().noquote() << "Fretvane: couldn't read songs:" << unreadable->reason;
        loaded.error = QCoreApplication::translate("SongStore", "Your songs in “%1” couldn't be read.")
                           .arg(QFileInfo(url()).fileName());
    }
    return loaded;
}

std::optional<QString> SongStore::save(const std::vector<Song>& songs) {
    std::optional<QString> keptAs;
    const std::optional<QString> failure =
        file_.write(QByteArray::fromStdString(SongList::encode(songs)), &keptAs);
    if (keptAs) qWarning().noquote() << "Fretvane: unreadable songs kept as" << *keptAs;
    // One plain line, as every failure to save the songs is logged.
    if (failure) qWarning().noquote() << QStringLiteral("Fretvane: couldn't save songs: ") + *failure;
    return failure;
}

QString SongStore::saveErrorText(const QString& reason) {
    return QCoreApplication::translate("SongStore", "Couldn't save your songs: %1").arg(reason);
}

// QUuid writes its hexadecimal digits in lower case, hence the change to upper case for the stored
// form.
std::string SongStore::newID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

} // namespace fv
