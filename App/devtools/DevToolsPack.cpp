// The pack tool: installs a pack into a scratch folder as the application would, lists what came in,
// and can export it again.
#include "devtools/DevTools.h"
#include "rig/PackStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace fv::DevTools {

int packInfo(const QString& path) {
    const QString scratch = temporaryPath(QStringLiteral("fretvane-pack-"));
    const QString cannotInstall = QStringLiteral("can't install ") + path + QStringLiteral(": ");
    // An export never replaces a file or folder already there (a track, a pack of the player's own).
    const std::optional<QString> exportTo = value(QStringLiteral("--export"));
    struct stat existing;
    if (exportTo && ::lstat(QFile::encodeName(*exportTo).constData(), &existing) == 0)
        fail(cannotInstall + *exportTo + QStringLiteral(" is already there"));
    auto failWith = [&](const QString& reason) {
        QDir(scratch).removeRecursively();
        fail(cannotInstall + reason);
    };
    if (!QDir().mkpath(scratch)) failWith(QStringLiteral("the scratch folder %1 can't be made").arg(scratch));
    made(scratch);

    const PackStore::InstallResult result = PackStore::install(path, scratch);
    if (const auto* failure = std::get_if<PackStore::Failure>(&result)) failWith(failure->describe());
    const TonePack& pack = std::get<TonePack>(result);

    // The names come from the pack's files: shown safe for the terminal, each on its own line.
    auto shown = [](const QString& name) {
        return printable(name).replace(QLatin1Char('\n'), QChar::ReplacementCharacter);
    };
    printLine(shown(pack.name) + QStringLiteral(" by ") + shown(pack.author.value_or(QStringLiteral("-"))) +
              QStringLiteral(" (folder ") + shown(pack.id) + QStringLiteral("): ") +
              countOf(qsizetype(pack.presets.size()), "preset", "presets") + QStringLiteral(", ") +
              countOf(qsizetype(pack.irs.size()), "impulse response", "impulse responses"));
    for (const Preset& p : pack.presets)
        printLine(QStringLiteral("  preset ") + shown(p.name) + QStringLiteral(": ") +
                  countOf(qsizetype(p.values.size()), "value", "values") + QStringLiteral(", IR ") +
                  (p.irPath ? shown(QFileInfo(*p.irPath).fileName()) : QStringLiteral("-")));
    for (const PackIR& ir : pack.irs)
        printLine(QStringLiteral("  IR ") + shown(ir.name));

    if (exportTo) {
        if (const auto failure = PackStore::exportPack(pack.name + QStringLiteral(" copy"), pack.author,
                                                       pack.presets, *exportTo))
            failWith(failure->describe());
        made(*exportTo);
        printLine(QStringLiteral("exported to ") + *exportTo);
    }
    QDir(scratch).removeRecursively();
    return 0;
}

} // namespace fv::DevTools
