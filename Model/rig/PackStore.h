// Packs on disk: reading installed packs, listing and removing them, installing a pack from an archive
// or a folder, and exporting presets with their impulse responses as one archive.
#pragma once

#include "rig/TonePack.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace fv::PackStore {

// The packs folder inside the application-support folder `dataFolder`; not created here.
QString folder(const QString& dataFolder);
// The file types the pack chooser offers besides folders.
const QStringList& extensions();

inline constexpr int kMaxIRs = 2000;
inline constexpr int64_t kBudget = 1'000'000'000;  // bytes one installation may copy
inline constexpr int64_t kMaxIRBytes = 50'000'000; // largest impulse response exported

// The pack in `folder`; none when it holds neither a usable preset nor an impulse response.
std::optional<TonePack> load(const QString& folder);
// Every pack directly inside `packsFolder`, sorted by name; empty when the folder can't be listed.
std::vector<TonePack> loadAll(const QString& packsFolder);
// Deletes the pack's folder, only when it lies directly inside `packsFolder`; a failure is ignored.
void remove(const TonePack& pack, const QString& packsFolder);

// Names in the order a file manager lists them: letter case ignored, runs of digits by their value.
bool lessInListOrder(const QString& a, const QString& b);

// An installation or export that failed: a pack error, or the file system's own description.
struct Failure {
    std::optional<PackError> error;
    QString message;
    bool operator==(const Failure&) const = default;
    // A short sentence for a person.
    QString describe() const;
};

using InstallResult = std::variant<TonePack, Failure>;

// Installs the pack at `source` (a ".vanepack" or ".zip" archive, or a folder) into a folder of its own
// inside `into`, replacing a pack of the same folder name. `budget` bounds the bytes copied.
InstallResult install(const QString& source, const QString& into, int64_t budget = kBudget);

// Writes `presets` and the impulse responses they use as one pack archive at `to`, atomically; none on
// success.
std::optional<Failure> exportPack(const QString& name, const std::optional<QString>& author,
                                  const std::vector<Preset>& presets, const QString& to);

} // namespace fv::PackStore
