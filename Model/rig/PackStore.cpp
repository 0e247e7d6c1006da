/*
 * Turns pack folders into TonePack values and deletes them again. loadAll passes each real
 * subfolder of the packs folder to load, which combines two sources: the optional pack.json,
 * accepted as a whole or not at all, and a walk of the folder for impulse responses. The sorted,
 * capped list of relative paths from that walk links the two, since a preset's impulse response is
 * found by its position there. Files and packs are both ordered by lessInListOrder. Nothing is
 * cached, so each call reads the disk again.
 */
#include "rig/PackStore.h"

#include "core/FilePaths.h"
#include "zip/PackEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <system_error>

namespace fv::PackStore {
namespace {

namespace fs = std::filesystem;

// Holds pack.json after its shape is checked but before it is matched to files: ir is still the
// text from the manifest, which load looks up among the files found. name stays unset when it is
// blank, so that the folder name can take over.
struct Manifest {
    std::optional<QString> name;
    std::optional<QString> author;
    struct Entry {
        QString name; // trimmed; empty entries are skipped but keep their index
        std::map<QString, float> values;
        std::optional<QString> ir;
    };
    std::vector<Entry> presets;
};

// The manifest, or none when anything about it is missing or of the wrong shape.
std::optional<Manifest> readManifest(const QString& folder) {
    QFile file(QDir(folder).filePath(QStringLiteral("pack.json")));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    // With exceptions off, text that isn't JSON gives a discarded value. That is no object either,
    // so the next check covers both a syntax error and a wrong top level.
    const nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!json.is_object()) return std::nullopt;
    auto text = [](const nlohmann::json& j) { return QString::fromStdString(j.get<std::string>()); };

    Manifest m;
    // Each top-level member may be absent, but one that is present with another type, null
    // included, rejects the whole manifest. load then goes on with the impulse responses alone.
    if (const auto it = json.find("name"); it != json.end()) {
        if (!it->is_string()) return std::nullopt;
        const QString trimmed = text(*it).trimmed();
        if (!trimmed.isEmpty()) m.name = trimmed;
    }
    if (const auto it = json.find("author"); it != json.end()) {
        if (!it->is_string()) return std::nullopt;
        m.author = text(*it);
    }
    if (const auto it = json.find("presets"); it != json.end()) {
        if (!it->is_array()) return std::nullopt;
        for (const nlohmann::json& entry : *it) {
            if (!entry.is_object()) return std::nullopt;
            const auto name = entry.find("name");
            if (name == entry.end() || !name->is_string()) return std::nullopt;
            Manifest::Entry e;
            e.name = text(*name).trimmed();
            if (const auto values = entry.find("values"); values != entry.end()) {
                if (!values->is_object()) return std::nullopt;
                for (const auto& [key, value] : values->items()) {
                    if (!value.is_number()) return std::nullopt;
                    // Beyond a float's range the value is held at its edge (the parameter clamps it anyway).
                    const double v = std::clamp(value.get<double>(), -double(FLT_MAX), double(FLT_MAX));
                    e.values[QString::fromStdString(key)] = float(v);
                }
            }
            if (const auto ir = entry.find("ir"); ir != entry.end()) {
                if (!ir->is_string()) return std::nullopt;
                e.ir = text(*ir);
            }
            m.presets.push_back(std::move(e));
        }
    }
    return m;
}

// Impulse-response files below `root`, relative with "/" between parts; hidden items are skipped and
// linked folders are not entered, so a loop of links can't hold the walk.
void listIRs(const fs::path& root, const fs::path& relative, QStringList& out) {
    std::error_code ec;
    fs::directory_iterator it(root / relative, ec), end;
    // increment sets or clears ec itself, so an entry whose status can't be read is passed over,
    // while a failed step ends the loop.
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path name = it->path().filename();
        if (name.string().starts_with('.')) continue;
        const fs::file_status link = it->symlink_status(ec);
        if (ec) continue;
        // A linked file still counts: the regular-file test uses status, which follows the link,
        // while the folder test looks at the entry itself.
        if (fs::is_directory(link)) {
            listIRs(root, relative / name, out);
        } else if (PackEntries::isImpulseResponse(name.string()) && fs::is_regular_file(it->status(ec))) {
            out << fromPath(relative / name);
        }
    }
}

// Chunks of digits compare by value; the rest without letter case.
int compareInListOrder(const QString& a, const QString& b) {
    // The names need an index each because equal numbers may differ in length: in "Cab 007" and
    // "Cab 7" both runs count as 7, and the walk goes on behind each run. A digit facing a
    // non-digit is compared as a plain character.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a[i].isDigit(), db = b[j].isDigit();
        if (da && db) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            QString na = a.mid(i, ei - i), nb = b.mid(j, ej - j);
            // One digit is always left, so "000" becomes "0" and not an empty text.
            while (na.size() > 1 && na[0] == u'0')
                na.remove(0, 1);
            while (nb.size() > 1 && nb[0] == u'0')
                nb.remove(0, 1);
            // Without leading zeros the longer run is the larger number, so runs of any length
            // compare without a conversion that could overflow. For "IR 2" and "IR 10", one digit
            // against two gives -1. Runs of equal length compare as text.
            if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
            if (const int c = na.compare(nb); c != 0) return c;
            i = ei;
            j = ej;
            continue;
        }
        const int c = QString::compare(a.mid(i, 1), b.mid(j, 1), Qt::CaseInsensitive);
        if (c != 0) return c;
        ++i;
        ++j;
    }
    // When one name is the beginning of the other, the shorter comes first: "Lead" before "Lead
    // 2".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

} // namespace

QString folder(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("Packs"));
}

const QStringList& extensions() {
    static const QStringList list = {QStringLiteral("vanepack"), QStringLiteral("zip")};
    return list;
}

// Names that differ just in letter case or leading zeros are equivalent here, neither being less,
// and the stable sorts below leave them in the order they were found.
bool lessInListOrder(const QString& a, const QString& b) {
    return compareInListOrder(a, b) < 0;
}

std::optional<TonePack> load(const QString& folder) {
    // cleanPath drops a trailing slash; with one left on, fileName would return an empty text and
    // the pack would have no id.
    const QString folderName = QFileInfo(QDir::cleanPath(folder)).fileName();
    const std::optional<Manifest> manifest = readManifest(folder);

    QStringList relative;
    listIRs(toPath(folder), {}, relative);
    // Compares the last path part alone, so "b/Amp 2.wav" comes before "a/Amp 10.wav".
    std::stable_sort(relative.begin(), relative.end(), [](const QString& a, const QString& b) {
        return lessInListOrder(a.section(QLatin1Char('/'), -1), b.section(QLatin1Char('/'), -1));
    });
    // The cut follows the sort, so the first 2000 in list order stay. It has to come before
    // pack.irs is filled, because relative and pack.irs share their indexes below.
    if (relative.size() > kMaxIRs) relative.resize(kMaxIRs);

    TonePack pack;
    pack.id = folderName;
    pack.folder = folder;
    for (const QString& r : relative)
        pack.irs.push_back({QFileInfo(r).completeBaseName(), QDir(folder).filePath(r)});
    if (manifest) {
        for (size_t i = 0; i < manifest->presets.size(); ++i) {
            const Manifest::Entry& e = manifest->presets[i];
            // Skipping happens here and not while reading, so that the id keeps the manifest's
            // index: if entry 0 has no name, entry 1 in the folder "Blues" is still
            // "pack:Blues:1".
            if (e.name.isEmpty()) continue;
            Preset p{.id = QStringLiteral("pack:%1:%2").arg(folderName, QString::number(i)),
                     .name = e.name,
                     .values = e.values,
                     .irPath = std::nullopt};
            if (e.ir) {
                // Only an exact match with a path from the walk counts. "./irs/Room.wav" finds
                // "irs/Room.wav", while a path with "..", or one cut off by the limit, leaves the
                // preset without an impulse response.
                QString ir = *e.ir;
                if (ir.startsWith(QLatin1String("./"))) ir.remove(0, 2);
                if (const qsizetype at = relative.indexOf(ir); at >= 0) p.irPath = pack.irs[size_t(at)].path;
            }
            pack.presets.push_back(std::move(p));
        }
    }
    if (pack.presets.empty() && pack.irs.empty()) return std::nullopt;
    pack.name = manifest && manifest->name ? *manifest->name : folderName;
    if (manifest) pack.author = manifest->author;
    return pack;
}

std::vector<TonePack> loadAll(const QString& packsFolder) {
    std::vector<TonePack> packs;
    std::error_code ec;
    fs::directory_iterator it(toPath(packsFolder), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with('.')) continue;
        std::error_code kind;
        // A link is not a pack folder: removing it must never reach what it points at.
        if (!fs::is_directory(it->symlink_status(kind)) || kind) continue;
        if (std::optional<TonePack> pack = load(fromPath(it->path()))) packs.push_back(std::move(*pack));
    }
    std::stable_sort(packs.begin(), packs.end(),
                     [](const TonePack& a, const TonePack& b) { return lessInListOrder(a.name, b.name); });
    return packs;
}

void remove(const TonePack& pack, const QString& packsFolder) {
    // Both sides are made absolute and cleaned, so a trailing slash or a ".." doesn't upset the
    // comparison. With the packs folder at /data/Packs, the folder /data/Packs/Blues passes, while
    // /data/Packs/Blues/irs and /data/Packs itself have another parent and nothing is deleted.
    const QString target = QDir::cleanPath(QDir(pack.folder).absolutePath());
    const QString parent = QFileInfo(target).path();
    const QString name = QFileInfo(target).fileName();
    if (parent != QDir::cleanPath(QDir(packsFolder).absolutePath())) return;
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return;
    std::error_code ec;
    // remove_all deletes links themselves, never what they point at.
    fs::remove_all(toPath(target), ec);
}

QString Failure::describe() const {
    // A pack error takes precedence and message is then ignored; without one, message is returned
    // as it stands.
    if (!error) return message;
    switch (*error) {
    case PackError::empty:
        return QStringLiteral("it holds no presets or impulse responses");
    case PackError::tooBig:
        return QStringLiteral("it holds more than 1,000,000,000 bytes to copy");
    case PackError::unreadable:
        return QStringLiteral("it is not a pack file, ZIP archive or folder that can be read");
    }
    return message;
}

} // namespace fv::PackStore
