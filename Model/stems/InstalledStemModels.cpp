/*
 * Lists model files and loads them on a runtime taken from a shared library. `load` gets the
 * runtime for `module_` first and then hands it, with the model's path, to ModelSeparator. Opened
 * runtimes sit in one table for the whole process, shared by the instances and guarded by a mutex.
 */
#include "stems/InstalledStemModels.h"
#include "stems/ModelSeparator.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include <map>
#include <mutex>

namespace fv {

InstalledStemModels::InstalledStemModels(QStringList folders, QString module)
    : folders_(std::move(folders)), module_(std::move(module)) {}

QString InstalledStemModels::moduleName() {
    return QStringLiteral("libfvtorch.so");
}

QString InstalledStemModels::modulePath() {
    if (!QCoreApplication::instance()) return {};
    return QDir(QCoreApplication::applicationDirPath()).filePath(moduleName());
}

std::shared_ptr<InstalledStemModels> InstalledStemModels::standard(const QString& dataFolder) {
    QStringList folders{ModelSeparator::folder(dataFolder)};
    if (QCoreApplication::instance())
        folders.append(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Models")));
    return std::make_shared<InstalledStemModels>(std::move(folders), modulePath());
}

QStringList InstalledStemModels::installed() const {
    return ModelSeparator::installed(folders_);
}

std::variant<StemRuntime*, QString> InstalledStemModels::runtime(const QString& path) {
    // Opened modules stay loaded: their networks may outlive any one separator.
    static std::mutex mutex;
    // Holds successes only, so a module that couldn't be opened is tried again at the next call.
    static std::map<QString, StemRuntime*> opened;
    const std::lock_guard lock(mutex);
    if (const auto found = opened.find(path); found != opened.end()) return found->second;
    if (path.isEmpty())
        return QStringLiteral("the stem model runtime (%1) isn't installed").arg(moduleName());
    // Destroying a QLibrary doesn't unload the library, so the runtime pointer stays valid after
    // this object goes.
    QLibrary library(path);
    if (!library.load())
        return QStringLiteral("the stem model runtime can't be opened: %1").arg(library.errorString());
    // `resolve` gives null when the module lacks the entry symbol. That and an entry that returns
    // null are reported alike.
    const auto entry = reinterpret_cast<FvStemRuntimeEntry>(library.resolve(FV_STEM_RUNTIME_ENTRY));
    StemRuntime* runtime = entry ? entry() : nullptr;
    if (!runtime) return QStringLiteral("%1 is no stem model runtime").arg(path);
    opened.emplace(path, runtime);
    return runtime;
}

StemModelLoad InstalledStemModels::load(const QString& path) const {
    const auto opened = runtime(module_);
    // A runtime that can't be had is a fault of the installation, told apart from an error about
    // the model itself.
    if (const auto* error = std::get_if<QString>(&opened)) return StemModelFault{*error};
    return ModelSeparator::load(path, *std::get<StemRuntime*>(opened));
}

} // namespace fv
