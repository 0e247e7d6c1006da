// An installed or unpacked copy of Fretvane: a folder holding "bin/fretvane" and "release.json", which
// names the application, its version and build, and lists every other file of the copy with its size,
// SHA-256 and mode. The archive's signature vouches for the list, the list for every file.
//
//   {"build": "57", "files": {"bin/fretvane": {"mode": "755", "sha256": "…", "size": 123}},
//    "id": "com.fretvane.Fretvane", "version": "0.1.0"}
#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace fv {

struct ReleaseFile {
    qint64 size = 0;
    QString sha256;          // 64 lower-case hex digits
    bool executable = false; // "mode" "755"; "644" otherwise

    bool operator==(const ReleaseFile&) const = default;
};

using ReleaseFileList = std::map<QString, ReleaseFile>; // by path below the copy, "/" between parts

struct ReleaseManifest {
    // Each only when it is a text.
    std::optional<QString> id;
    std::optional<QString> version;
    std::optional<QString> build;
    // None when missing or when any record is malformed.
    std::optional<ReleaseFileList> files;

    bool operator==(const ReleaseManifest&) const = default;

    // None when the bytes are not one JSON object.
    static std::optional<ReleaseManifest> fromJson(const QByteArray& json);
    // Pretty-printed, keys sorted; absent members left out.
    QByteArray toJson() const;
};

namespace ReleaseFiles {

inline const QString kManifest = QStringLiteral("release.json");
inline const QString kProgram = QStringLiteral("bin/fretvane");
inline const QString kAppId = QStringLiteral("com.fretvane.Fretvane");
// The one folder an update archive holds.
inline const QString kTopFolder = QStringLiteral("Fretvane");

// The manifest of the copy in `folder`; none when its release.json is missing, no regular file or not
// a JSON object.
std::optional<ReleaseManifest> read(const QString& folder);

// Every file below `folder` but its release.json, as the list records them; none when anything there
// is neither a regular file nor a folder, or a file can't be read.
std::optional<ReleaseFileList> describe(const QString& folder);

// Whether the copy in `folder` is exactly what `files` lists: no file missing, none more, none of
// another kind, size, content or executable bit; and the program is listed as executable.
bool matches(const QString& folder, const ReleaseFileList& files);

// The SHA-256 of a file in lower-case hex; none when it can't be read.
std::optional<QString> sha256(const QString& path);

// An update archive of the copy in `folder`: every regular file under kTopFolder, with its mode, in
// path order. None when the folder can't be read or the archive would not fit the format.
std::optional<QByteArray> pack(const QString& folder);

} // namespace ReleaseFiles

} // namespace fv
