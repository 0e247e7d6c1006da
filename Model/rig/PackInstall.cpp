// Installing a pack from an archive or a folder: everything goes into a hidden staging folder first,
// only files the pack format uses are taken, and nothing can land outside that folder.
#include "rig/PackStore.h"

#include "core/FilePaths.h"
#include "zip/PackEntries.h"
#include "zip/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fv::PackStore {
namespace {

namespace fs = std::filesystem;

// A failure with a code, from which AppModel picks its message.
Failure packError(PackError e) {
    return {e, {}};
}
// A failure of the file system: no code, only the system's text.
Failure systemError(const std::error_code& ec) {
    return {std::nullopt, QString::fromLocal8Bit(ec.message())};
}

// Removes the staging folder however the installation ends.
struct Staging {
    // Empty means that there is nothing to remove: before the folder is made, and after it has
    // been renamed to its final place.
    fs::path path;
    ~Staging() {
        // The error code form keeps remove_all from throwing file system errors out of the
        // destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// Writes one unpacked entry, making the folders above it as needed.
std::optional<Failure> writeFile(const fs::path& target, const std::vector<uint8_t>& data) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return systemError(ec);
    // An earlier entry of the same name is replaced.
    if (fs::is_directory(fs::symlink_status(target, ec)))
        return systemError(std::make_error_code(std::errc::is_a_directory));
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return systemError(std::error_code(errno, std::generic_category()));
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    // Closed before the check, because buffered bytes may reach the disk only now and a full disk
    // would otherwise go unnoticed.
    out.close();
    if (!out) return systemError(std::error_code(errno ? errno : EIO, std::generic_category()));
    return std::nullopt;
}

// Unpacks the entries the format uses. `budget` is the number of unpacked bytes still allowed; it
// is a plain copy here, while copyFolder shares it by reference across its recursion.
std::optional<Failure> copyArchive(const fs::path& source, const fs::path& staging, int64_t budget) {
    std::error_code ec;
    // The whole archive is read into memory, so its own size is limited before the buffer is made.
    const uintmax_t size = fs::file_size(source, ec);
    if (ec || size > uintmax_t(kBudget)) return packError(PackError::unreadable);
    std::ifstream in(source, std::ios::binary);
    if (!in) return packError(PackError::unreadable);
    std::vector<uint8_t> bytes(size);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
    if (!in || in.gcount() != std::streamsize(size)) return packError(PackError::unreadable);

    auto opened = ZipArchive::open(std::move(bytes));
    if (!opened) return packError(PackError::unreadable);
    const ZipArchive& archive = opened.value();

    std::vector<std::string> names;
    for (const ZipArchive::Entry& e : archive.entries())
        names.push_back(e.name);
    // Worked out from all names together, hence the pass over the entries before the one that
    // unpacks them.
    const std::string prefix = PackEntries::sharedTopFolder(names);

    for (const ZipArchive::Entry& e : archive.entries()) {
        const std::optional<std::vector<std::string>> parts = PackEntries::parts(e.name, prefix);
        // Skipped entries come before the budget is charged, so they don't count towards the size
        // of the pack.
        if (!parts || e.isSymlink()) continue;
        // Charged by the declared size before unpacking: with 10 bytes left, an entry of 11 ends
        // the installation without being unpacked.
        budget -= int64_t(e.size);
        if (budget < 0) return packError(PackError::tooBig);
        auto data = archive.contents(e);
        // An entry holding more or less than it declares is not taken at its word.
        if (!data || data.value().size() != e.size) return packError(PackError::unreadable);
        fs::path target = staging;
        for (const std::string& part : *parts)
            target /= part;
        if (auto failed = writeFile(target, data.value())) return failed;
    }
    return std::nullopt;
}

// Copies the taken files below `from`, skipping hidden items and links of every kind.
std::optional<Failure> copyFolder(const fs::path& root, const fs::path& relative, const fs::path& staging,
                                  int64_t& budget, bool top) {
    std::error_code ec;
    fs::directory_iterator it(root / relative, ec), end;
    // A chosen folder that can't be listed is a failure; a folder inside it is just passed over.
    if (ec) return top ? std::optional<Failure>(packError(PackError::unreadable)) : std::nullopt;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        if (name.string().starts_with('.')) continue;
        std::error_code kind;
        // symlink_status looks at the item itself and not at what a link leads to, so links can be
        // told apart and left out.
        const fs::file_status status = it->symlink_status(kind);
        if (kind || fs::is_symlink(status)) continue;
        if (fs::is_directory(status)) {
            if (auto failed = copyFolder(root, relative / name, staging, budget, false)) return failed;
            continue;
        }
        if (!fs::is_regular_file(status) || !PackEntries::taken(name.string())) continue;
        std::error_code sizeError;
        const uintmax_t size = fs::file_size(it->path(), sizeError);
        // Capped before the cast, as a huge size would turn negative and raise the budget. The cap
        // is one more than kBudget, so such a file still uses up a budget of that size.
        budget -= sizeError ? 0 : int64_t(std::min<uintmax_t>(size, uintmax_t(kBudget) + 1));
        if (budget < 0) return packError(PackError::tooBig);
        // The subfolder is kept, so files of the same name in different folders don't overwrite
        // each other.
        const fs::path target = staging / relative / name;
        std::error_code io;
        fs::create_directories(target.parent_path(), io);
        if (!io) fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, io);
        if (io) return systemError(io);
    }
    return std::nullopt;
}

// The folder name for a pack: letters, numbers and a few safe marks, never hidden, at most 80 characters.
QString folderName(const QString& base) {
    static const QString kept = QStringLiteral(" -_().&'");
    QString out;
    // Goes by whole code points, so a letter outside the 16-bit range is tested and kept as one.
    // "A/B: 1" becomes "A-B- 1": a slash in a pack's name can't make a subfolder.
    for (const char32_t c : base.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || (c < 0x80 && kept.contains(QChar(c))))
            out += QString::fromUcs4(&c, 1);
        else
            out += QLatin1Char('-');
    }
    out = out.trimmed();
    // A name that would be empty or hidden is replaced altogether: ".live" gives "Pack".
    if (out.isEmpty() || out.startsWith(QLatin1Char('.'))) return QStringLiteral("Pack");
    // Cutting by code points never splits a surrogate pair.
    const QList<uint> points = out.toUcs4();
    if (points.size() > 80)
        out = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), 80);
    return out;
}

} // namespace

// Copies the source to staging, loads it there as a trial, and only then replaces an installed
// pack of the same folder name. A source that can't be read or holds nothing usable thus leaves
// the installed packs as they were.
InstallResult install(const QString& sourceText, const QString& into, int64_t budget) {
    const fs::path source = toPath(sourceText);
    const fs::path destination = toPath(into);
    std::error_code ec;

    Staging staging;
    // Inside the destination, so that the final rename stays in one folder and needs no copying.
    // The leading dot hides it, and the random part keeps two installations apart.
    const fs::path stagingPath =
        destination /
        (".incoming-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString());
    fs::create_directories(stagingPath, ec);
    if (ec) return systemError(ec);
    staging.path = stagingPath;

    // Follows links, unlike the checks inside copyFolder: the player may choose a link to a pack.
    const fs::file_status status = fs::status(source, ec);
    if (ec || !fs::exists(status)) return packError(PackError::unreadable);
    const std::optional<Failure> copied = fs::is_directory(status)
                                              ? copyFolder(source, {}, stagingPath, budget, true)
                                              : copyArchive(source, stagingPath, budget);
    if (copied) return *copied;

    const std::optional<TonePack> staged = load(fromPath(stagingPath));
    if (!staged) return packError(PackError::empty);

    const QString stagingName = fromPath(stagingPath.filename());
    QString base = staged->name;
    // A pack that bears the staging folder's name has none of its own to offer.
    if (base == stagingName) {
        // The chosen file's or folder's name without its extension ("Cabs.v2" gives "Cabs").
        base = QFileInfo(QDir::cleanPath(sourceText)).completeBaseName();
    }
    const fs::path target = destination / toPath(folderName(base));
    // Looks at the link itself, so even a dangling one is found and removed, without touching what
    // it leads to.
    if (fs::exists(fs::symlink_status(target, ec))) {
        fs::remove_all(target, ec);
        if (ec) return systemError(ec);
    }
    fs::rename(stagingPath, target, ec);
    if (ec) return systemError(ec);
    // The folder now belongs to the installed pack, so Staging has nothing left to clean up.
    staging.path.clear();

    // Loaded again from its final place, since the staged pack was read from a folder that no
    // longer exists.
    std::optional<TonePack> placed = load(fromPath(target));
    if (!placed) return packError(PackError::empty);
    return std::move(*placed);
}

} // namespace fv::PackStore
