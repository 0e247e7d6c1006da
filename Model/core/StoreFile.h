// Writing and keeping the model's JSON files: whole-file atomic replacement, and moving aside a file
// that cannot be read so that the next save does not overwrite what the player had.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace fv::StoreFile {

// Creates the file's folder with its parents, writes the bytes to a temporary file beside it and
// renames it over `path`: a reader sees the old file or the new one, never a part. On failure the old
// file stays and the result is the reason.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes);

// Renames "Name.json" to "Name.unreadable-<time>.json" in the same folder (a number is added when that
// name is taken). Returns the new path, or none when the rename failed.
std::optional<QString> moveAside(const QString& path, const QDateTime& now = QDateTime::currentDateTime());

// One store's file, never written over while it holds something that could not be read.
class KeptFile {
public:
    explicit KeptFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    struct Unreadable {
        QString reason;                 // why it did not read
        std::optional<QString> movedTo; // where it was kept, when it was moved aside
    };
    // Reads the file and hands its bytes to `decode`, which answers the reason they don't decode, or
    // none. A missing file is no failure. An unreadable one is moved aside when asked; while it stays in
    // place, `write` moves it aside first and refuses to write when it can't.
    std::optional<Unreadable> read(bool moveAsideUnreadable,
                                   const std::function<std::optional<QString>(const QByteArray&)>& decode);
    // Writes `bytes` atomically. `keptAs` receives where a held unreadable file was moved. Returns the
    // reason of a failure.
    std::optional<QString> write(const QByteArray& bytes, std::optional<QString>* keptAs = nullptr);

private:
    QString path_;
    bool holdsUnreadable_ = false; // an unreadable file is still at path_
};

} // namespace fv::StoreFile
