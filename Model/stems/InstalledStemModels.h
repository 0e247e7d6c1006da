// The stem models the player installed, loaded through the runtime module: the module (and the tensor
// library it links) is opened the first time a model is loaded, so a machine without a model never
// loads it.
#pragma once

#include "stems/StemModels.h"
#include "stems/StemRuntime.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace fv {

class InstalledStemModels final : public StemModels {
public:
    // `folders`: where models are looked for, first the one whose models win. `module`: the runtime
    // module's file.
    InstalledStemModels(QStringList folders, QString module);
    // The user's models folder in `dataFolder`, then the application's own "Models" folder; the module
    // beside the executable.
    static std::shared_ptr<InstalledStemModels> standard(const QString& dataFolder);

    QStringList installed() const override;
    StemModelLoad load(const QString& path) const override;

    // The runtime in the module at `path`, opened once and kept for the process; or why it can't be.
    static std::variant<StemRuntime*, QString> runtime(const QString& path);
    // The runtime module's file name, and its place beside the executable (empty without an application).
    static QString moduleName();
    static QString modulePath();

private:
    QStringList folders_;
    QString module_;
};

} // namespace fv
