/*
 * Reads and writes a copy's manifest, measures the files on disk and builds the archive that
 * carries them. A manifest goes from bytes through fromJson into optional members, and its file
 * list is what matches holds against the list describe makes from the folder. Both are sorted maps
 * of the same record type, so one comparison settles whether the copy is intact. A manifest or
 * list that can't be read whole comes back as none, not as a partial one.
 */
#include "updates/ReleaseFiles.h"

#include "core/FilePaths.h"
#include "zip/ZipWriter.h"

#include <QFile>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace fv {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A member of the wrong type counts as missing: "build": 57 gives none, "build": "57" gives the
// text.
std::optional<QString> textMember(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Capitals are refused because sha256 below writes lower case, so a digest in capitals could not
// equal a measured one.
bool isHexDigest(const std::string& s) {
    if (s.size() != 64) return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// One malformed record spoils the whole list, so a caller does not work from a list with entries
// silently left out. An empty "files" object still gives a list, which is not the same as none.
std::optional<ReleaseFileList> fileList(const json& object) {
    const auto it = object.find("files");
    if (it == object.end() || !it->is_object()) return std::nullopt;
    ReleaseFileList out;
    for (const auto& [path, record] : it->items()) {
        if (!record.is_object()) return std::nullopt;
        const auto size = record.find("size");
        const auto digest = record.find("sha256");
        const auto mode = record.find("mode");
        // The type is tested before get, which would throw on a text. Both "12" and 12.0 are
        // refused; 0 is a valid size, for an empty file.
        if (size == record.end() || !size->is_number_integer() || size->get<std::int64_t>() < 0)
            return std::nullopt;
        if (digest == record.end() || !digest->is_string() || !isHexDigest(digest->get<std::string>()))
            return std::nullopt;
        if (mode == record.end() || !mode->is_string()) return std::nullopt;
        const std::string m = mode->get<std::string>();
        if (m != "755" && m != "644") return std::nullopt;
        out[QString::fromStdString(path)] = {size->get<std::int64_t>(),
                                             QString::fromStdString(digest->get<std::string>()), m == "755"};
    }
    return out;
}

} // namespace

std::optional<ReleaseManifest> ReleaseManifest::fromJson(const QByteArray& bytes) {
    // parse throws on empty or malformed bytes, and the catch turns that into none.
    try {
        const json object = json::parse(bytes.begin(), bytes.end());
        if (!object.is_object()) return std::nullopt;
        // An object with none of the four keys still gives a manifest, with every member none, so
        // callers must check each member they need.
        return ReleaseManifest{textMember(object, "id"), textMember(object, "version"),
                               textMember(object, "build"), fileList(object)};
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

QByteArray ReleaseManifest::toJson() const {
    json object = json::object();
    if (id) object["id"] = id->toStdString();
    if (version) object["version"] = version->toStdString();
    if (build) object["build"] = build->toStdString();
    if (files) {
        json list = json::object();
        // The inner braces hold name and value pairs, which nlohmann turns into an object. Its
        // default object type sorts by key, so equal manifests give equal bytes.
        for (const auto& [path, f] : *files)
            list[path.toStdString()] = {
                {"mode", f.executable ? "755" : "644"}, {"sha256", f.sha256.toStdString()}, {"size", f.size}};
        object["files"] = std::move(list);
    }
    return QByteArray::fromStdString(object.dump(2) + "\n");
}

namespace ReleaseFiles {

std::optional<ReleaseManifest> read(const QString& folder) {
    const fs::path path = toPath(folder) / toPath(kManifest);
    std::error_code ec;
    // symlink_status looks at the entry itself, so a release.json that is a link is refused even
    // when it points to a regular file.
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return std::nullopt;
    QFile file(fromPath(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return ReleaseManifest::fromJson(file.readAll());
}

std::optional<QString> sha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    // A file of 100000 bytes is hashed as 65536 and then 34464 bytes, so memory use does not grow
    // with the file.
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const qint64 n = file.read(buffer.data(), qint64(buffer.size()));
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                  static_cast<unsigned long long>(n));
    }
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state, digest.data());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size())).toHex());
}

std::optional<ReleaseFileList> describe(const QString& folder) {
    const fs::path root = toPath(folder);
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec), end;
    if (ec) return std::nullopt;
    ReleaseFileList out;
    // A failed increment moves the iterator to the end, which looks like a finished walk. The
    // check of ec after the loop tells the two apart.
    for (; it != end; it.increment(ec)) {
        if (ec) return std::nullopt;
        const fs::file_status status = it->symlink_status(ec);
        if (ec) return std::nullopt;
        if (fs::is_directory(status)) continue;
        // A link is refused, not followed, since a record has no way to express one. Folders were
        // passed over above and leave no entry of their own.
        if (!fs::is_regular_file(status)) return std::nullopt;
        // This works on the text of the paths alone: with root "/r/57", "/r/57/bin/fretvane"
        // becomes "bin/fretvane", the form of the list's keys.
        const fs::path relative = it->path().lexically_relative(root);
        const QString name = fromPath(relative);
        if (name == kManifest) continue;
        const std::optional<QString> digest = sha256(fromPath(it->path()));
        const uintmax_t size = fs::file_size(it->path(), ec);
        if (!digest || ec) return std::nullopt;
        out[name] = {qint64(size), *digest,
                     (status.permissions() & fs::perms::owner_exec) != fs::perms::none};
    }
    if (ec) return std::nullopt;
    return out;
}

bool matches(const QString& folder, const ReleaseFileList& files) {
    // The cheap check of the list comes first, before every file is hashed. Since describe leaves
    // out release.json, a list that names it can't match.
    const auto program = files.find(kProgram);
    if (program == files.end() || !program->second.executable) return false;
    const std::optional<ReleaseFileList> found = describe(folder);
    return found && *found == files;
}

std::optional<QByteArray> pack(const QString& folder) {
    const fs::path root = toPath(folder);
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec), end;
    if (ec) return std::nullopt;
    std::vector<ZipWriter::UnixEntry> entries;
    for (; it != end; it.increment(ec)) {
        if (ec) return std::nullopt;
        const fs::file_status status = it->symlink_status(ec);
        // Folders and links get no entry; a file's folder is carried only in its name. Unlike
        // describe, this walk keeps release.json, which the unpacked copy needs.
        if (ec || !fs::is_regular_file(status)) continue;
        QFile file(fromPath(it->path()));
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray data = file.readAll();
        const bool executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
        // The octal mode joins the Unix regular-file type, 0100000, with permissions 755 or 644,
        // chosen by the owner's execute bit alone.
        entries.push_back(
            {(kTopFolder + QLatin1Char('/') + fromPath(it->path().lexically_relative(root))).toStdString(),
             std::vector<uint8_t>(data.begin(), data.end()), executable ? 0100755u : 0100644u});
    }
    if (ec) return std::nullopt;
    // Directory iteration has no fixed order, so sorting by name keeps the entry order the same
    // from one run to the next.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    const std::optional<std::vector<uint8_t>> archive = ZipWriter::unixArchive(entries);
    if (!archive) return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(archive->data()), qsizetype(archive->size()));
}

} // namespace ReleaseFiles

} // namespace fv
