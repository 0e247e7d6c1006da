// The pack tool: installs a pack into a scratch folder as the application would, lists what came in,
// and can export it again.
#include "devtools/DevTools.h"
#include "rig/PackStore.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace fv::DevTools {

int packInfo(const QString& path) {
    const QString scratch = QDir(QDir::tempPath())
                                .filePath(QStringLiteral("fretvane-pack-") +
                                          QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QString cannotInstall = QStringLiteral("can't install ") + path + QStringLiteral(": ");
    auto failWith = [&](const QString& reason) {
        QDir(scratch).removeRecursively();
        fail(cannotInstall + reason);
    };
    if (!QDir().mkpath(scratch)) failWith(QStringLiteral("the scratch folder %1 can't be made").arg(scratch));

    const PackStore::InstallResult result = PackStore::install(path, scratch);
    if (const auto* failure = std::get_if<PackStore::Failure>(&result)) failWith(failure->describe());
    const TonePack& pack = std::get<TonePack>(result);

    printLine(pack.name + QStringLiteral(" by ") + pack.author.value_or(QStringLiteral("-")) +
              QStringLiteral(" (folder ") + pack.id + QStringLiteral("): ") +
              QString::number(pack.presets.size()) + QStringLiteral(" presets, ") +
              QString::number(pack.irs.size()) + QStringLiteral(" impulse responses"));
    for (const Preset& p : pack.presets)
        printLine(QStringLiteral("  preset ") + p.name + QStringLiteral(": ") +
                  QString::number(p.values.size()) + QStringLiteral(" values, IR ") +
                  (p.irPath ? QFileInfo(*p.irPath).fileName() : QStringLiteral("-")));
    for (const PackIR& ir : pack.irs)
        printLine(QStringLiteral("  IR ") + ir.name);

    if (const std::optional<QString> to = value(QStringLiteral("--export"))) {
        if (const auto failure =
                PackStore::exportPack(pack.name + QStringLiteral(" copy"), pack.author, pack.presets, *to))
            failWith(failure->describe());
        printLine(QStringLiteral("exported to ") + *to);
    }
    QDir(scratch).removeRecursively();
    return 0;
}

} // namespace fv::DevTools
