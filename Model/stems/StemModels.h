// The installed stem-separation models, as the model is handed them: which there are, and loading one
// into a separator.
#pragma once

#include "stems/StemSeparator.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <variant>

namespace fv {

// A model that failed to load for a reason other than its own message: the failure's description.
struct StemModelFault {
    QString description;
    bool operator==(const StemModelFault&) const = default;
};

// A loaded model, or why not: `SeparationError::model` with a message for the player, or a fault.
using StemModelLoad = std::variant<std::shared_ptr<const StemSeparator>, SeparationError, StemModelFault>;

class StemModels {
public:
    virtual ~StemModels() = default;
    // The installed model files, the one to use first. The standard service knows of none.
    virtual QStringList installed() const { return {}; }
    // Loads a model file into a separator. Main thread.
    virtual StemModelLoad load(const QString& path) const;
};

} // namespace fv
