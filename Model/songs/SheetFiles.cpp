/*
 * Finds sheet files by walking a folder tree and sorts them by name, and offers small helpers for
 * export names and typed numbers. list() converts the folder to a native path, lets Walk collect
 * matching files up to a shared limit, and then orders the result with sortByFileName(). The
 * listing and isSheetFile() use the same extension test, so they agree on what counts as a sheet.
 */
#include "songs/SheetFiles.h"

#include "gp/GuitarPro.h"
#include "sheet/SheetFile.h"

#include <QCollator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>
#include <numeric>

namespace fv {
namespace {

namespace fs = std::filesystem;

// Changes A to Z only and leaves other bytes alone, so multi-byte characters stay intact and the
// locale plays no part.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool hasSheetExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    // The extension includes its dot, so a length below 2 means none at all or a name ending in a
    // dot. "Song.CHO" is looked up as "cho".
    if (extension.size() < 2) return false;
    extension = lowerAscii(extension.substr(1));
    return SheetFile::extensions().contains(extension) || GuitarPro::isExtension(extension);
}

struct Walk {
    int limit;
    QStringList found;

    bool full() const { return found.size() >= limit; }

    // An error ends only the folder it occurs in: files found so far are kept, and the caller goes
    // on with its own error code.
    void folder(const fs::path& dir, int depth) {
        std::error_code ec;
        fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            // Tested before each entry at every level, so once the limit is reached the whole
            // recursion unwinds.
            if (full()) return;
            const fs::directory_entry& entry = *it;
            const std::string name = entry.path().filename().string();
            if (name.empty() || name.front() == '.') continue;
            std::error_code typeError;
            // Has to come before the other type tests, because those follow links and would report
            // a linked folder as a directory.
            if (entry.is_symlink(typeError)) {
                // A link to a file counts as that file; a link to a folder is never entered, so a link
                // back up the tree cannot loop.
                if (entry.is_regular_file(typeError) && hasSheetExtension(entry.path())) keep(entry.path());
                continue;
            }
            if (entry.is_directory(typeError)) {
                // The root is walked at depth 1. For root/a/b/c, the files in c are at depth 4 and
                // are kept, but folders inside c are not entered.
                if (depth < SheetLibrary::kMaxDepth) folder(entry.path(), depth + 1);
            } else if (entry.is_regular_file(typeError) && hasSheetExtension(entry.path())) {
                keep(entry.path());
            }
        }
    }

    void keep(const fs::path& path) { found.append(QFile::decodeName(path.native().c_str())); }
};

QString fileNameOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

namespace SheetLibrary {

bool isSheetFile(const QString& path) {
    return hasSheetExtension(fs::path(QFile::encodeName(path).toStdString()));
}

QStringList list(const QString& folder, int limit) {
    if (folder.isEmpty() || limit <= 0) return {};
    const fs::path root(QFile::encodeName(folder).toStdString());
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return {};
    Walk walk{limit, {}};
    walk.folder(root, 1);
    // The limit was applied in walk order, so a cut-off list holds the first files met, not the
    // first by name.
    sortByFileName(walk.found);
    return walk.found;
}

void sortByFileName(QStringList& paths) {
    // The C locale's collation compares code points and knows no numbers, so a run without a locale
    // sorts as English does.
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    // "Song 2" sorts before "Song 10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);

    // One key per path is built up front, so comparisons need not collate the names again. Sorting
    // indexes keeps keys and paths matched: for the names b, a, c the order becomes 1, 0, 2.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<size_t>(paths.size()));
    for (const QString& path : paths)
        keys.push_back(collator.sortKey(fileNameOf(path)));
    std::vector<qsizetype> order(static_cast<size_t>(paths.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]) < 0;
    });
    QStringList sorted;
    sorted.reserve(paths.size());
    for (qsizetype i : order)
        sorted.append(paths[i]);
    paths = std::move(sorted);
}

} // namespace SheetLibrary

// "Verse/Chorus: 1" becomes "Verse-Chorus- 1.cho"; an empty title gives just ".cho".
QString exportFileName(const QString& title) {
    QString name = title;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name + QStringLiteral(".cho");
}

std::optional<long long> wholeNumber(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    // The pattern turns away input such as " 3", which toLongLong would accept because it skips
    // leading spaces.
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const long long n = text.toLongLong(&ok, 10);
    // Digits that do not fit in a long long, such as 9223372036854775808, give none instead of a
    // wrong number.
    return ok ? std::optional<long long>(n) : std::nullopt;
}

} // namespace fv
