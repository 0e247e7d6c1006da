// Writing and keeping the model's JSON files: whole-file atomic replacement, and moving aside a file
// that cannot be read so that the next save does not overwrite what the player had.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace fv::StoreFile {

// Creates the file's folder with its parents, writes the bytes to a temporary file beside it and
// renames it over `path`: a reader sees the old file or the new one, never a part. On failure the old
// file stays and the result is the reason.
std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes);

// Renames "Name.json" to "Name.unreadable-<time>.json" in the same folder (a number is added when that
// name is taken). Returns the new path, or none when the rename failed.
std::optional<QString> moveAside(const QString& path, const QDateTime& now = QDateTime::currentDateTime());

} // namespace fv::StoreFile
