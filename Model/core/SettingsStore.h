// The application's settings: dotted keys ("audio.config", "session.values", ...) in an INI file under
// the XDG config folder. A store made for a model that does not persist reads but never writes.
//
// Qt keeps a settings file it has read once for the rest of the process and does not read it again while
// it is unchanged on disk, so a second store over the same file would not see that it failed to read: the
// program opens one store at start, for the language and the model alike.
//
// A file that cannot be read (bytes that are no settings, no permission, a folder in its place) is moved
// aside when persisting, so that the session's writes cannot replace it; when it can't be moved, nothing
// is written over it. Read and write failures are logged and kept in `failure()` for a notice.
//
// The INI form does not keep value types, so each value is typed by its reader: a one-element list
// of texts reads back as a text, and texts() takes it as the list it was.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace fv {

class SettingsStore {
public:
    // `filePath` empty: the user's file, "Fretvane/Fretvane.ini" under the XDG config folder.
    explicit SettingsStore(bool persists, const QString& filePath = {});

    static QString defaultFilePath();

    bool persists() const { return persists_; }
    QString filePath() const;

    bool contains(const QString& key) const;

    // Typed reads: absent or unreadable values give nullopt.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> intValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> text(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QStringList> texts(const QString& key) const;
    // A map kept under one key, its values with their types (numbers stay numbers).
    std::optional<QVariantMap> map(const QString& key) const;

    // Writes; each does nothing when the store does not persist.
    void setBool(const QString& key, bool value);
    void setInt(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setText(const QString& key, const QString& value);
    void setData(const QString& key, const QByteArray& value);
    void setTexts(const QString& key, const QStringList& value);
    void setMap(const QString& key, const QVariantMap& value);
    void remove(const QString& key);

    // Pushes pending writes to the file. A failure is logged and kept in `failure()`; a later sync that
    // works clears it, and the writes made meanwhile reach the file then.
    void sync();
    // The file becomes readable and writable by its owner only (it is made so when missing); later saves
    // keep that. Nothing when the store does not persist, nor to a file it could not read.
    void restrictToOwner();

    // Why the file could not be read or written, in the player's words (in the language installed when
    // asked); none while all is well. A failure to save comes first.
    std::optional<QString> failure() const;

private:
    void write(const QString& key, const QVariant& value);
    void open(const QString& path);

    struct ReadFailure {
        QString path;
        std::optional<QString> keptAs; // the name the file was kept under, when it was moved aside
    };

    bool persists_;
    bool holdsUnreadable_ = false; // an unreadable file is still in place: never write over it
    std::optional<ReadFailure> readFailure_;
    bool writeFailed_ = false;
    std::unique_ptr<QSettings> settings_;
};

} // namespace fv
