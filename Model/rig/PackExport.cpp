// Exporting presets as one pack archive: the manifest first, then each impulse response once.
#include "rig/PackStore.h"

#include "zip/ZipWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <map>

namespace fv::PackStore {
namespace {

// "IRs/<file name>", or "IRs/<base> 2.<ext>", "… 3 …" while the name is taken.
std::string entryName(const QString& path, const std::vector<ZipWriter::Entry>& files) {
    // Two files from different folders can share a name: the second "Cab.wav" becomes "IRs/Cab
    // 2.wav", the third "IRs/Cab 3.wav". The caller must add each entry to `files` before asking
    // for the next name.
    const QFileInfo info(path);
    auto taken = [&](const std::string& name) {
        return std::any_of(files.begin(), files.end(),
                           [&](const ZipWriter::Entry& e) { return e.first == name; });
    };
    std::string name = "IRs/" + info.fileName().toStdString();
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    for (int n = 2; taken(name); ++n) {
        QString numbered = base + QLatin1Char(' ') + QString::number(n);
        // A name ending in a dot has an empty suffix, but the dot is kept: "Cab." becomes "Cab
        // 2.".
        if (!suffix.isEmpty() || info.fileName().endsWith(QLatin1Char('.')))
            numbered += QLatin1Char('.') + suffix;
        name = "IRs/" + numbered.toStdString();
    }
    return name;
}

// Takes the file's bytes as they are, without decoding them. None means that it can't be opened or
// read, or is over kMaxIRBytes.
std::optional<std::vector<uint8_t>> readIR(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxIRBytes) return std::nullopt;
    // Asking for one byte more than allowed reveals a file that has grown past the limit since its
    // size was checked.
    const QByteArray bytes = file.read(kMaxIRBytes + 1);
    if (bytes.size() > kMaxIRBytes || (file.error() != QFileDevice::NoError)) return std::nullopt;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

// Returns nothing on success. Its failures carry only a text and no PackError.
std::optional<Failure> exportPack(const QString& name, const std::optional<QString>& author,
                                  const std::vector<Preset>& presets, const QString& to) {
    std::vector<ZipWriter::Entry> files;
    std::map<QString, std::string> named; // impulse-response path to its entry name
    nlohmann::json entries = nlohmann::json::array();
    for (const Preset& preset : presets) {
        std::optional<std::string> ir;
        if (preset.irPath) {
            // Presets with the same path share one entry. A file that can't be read isn't an
            // error: the preset is exported without "ir", and its values still go into the pack.
            if (const auto known = named.find(*preset.irPath); known != named.end()) {
                ir = known->second;
            } else if (std::optional<std::vector<uint8_t>> data = readIR(*preset.irPath)) {
                ir = entryName(*preset.irPath, files);
                files.emplace_back(*ir, std::move(*data));
                named[*preset.irPath] = *ir;
            }
        }
        nlohmann::json values = nlohmann::json::object();
        for (const auto& [key, value] : preset.values)
            values[key.toStdString()] = double(value);
        nlohmann::json entry = {{"name", preset.name.toStdString()}, {"values", values}};
        if (ir) entry["ir"] = *ir;
        entries.push_back(std::move(entry));
    }
    nlohmann::json manifest = {{"name", name.toStdString()}, {"presets", entries}};
    if (author) manifest["author"] = author->toStdString();
    const std::string text = manifest.dump(2);
    // The manifest can be written only once all entry names are known, yet it goes to the front of
    // the archive. It can't clash with an impulse response, since those names all begin with
    // "IRs/".
    files.insert(files.begin(), {"pack.json", std::vector<uint8_t>(text.begin(), text.end())});

    const std::optional<std::vector<uint8_t>> archive = ZipWriter::archive(files);
    if (!archive)
        return Failure{std::nullopt,
                       QStringLiteral("the presets and impulse responses don't fit one ZIP archive")};
    // QSaveFile writes to a temporary file and puts it in place at commit, so an existing pack
    // survives a failed export. A failed write also makes commit fail, which is why write itself
    // isn't checked.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) return Failure{std::nullopt, out.errorString()};
    out.write(reinterpret_cast<const char*>(archive->data()), qint64(archive->size()));
    if (!out.commit()) return Failure{std::nullopt, out.errorString()};
    return std::nullopt;
}

} // namespace fv::PackStore
