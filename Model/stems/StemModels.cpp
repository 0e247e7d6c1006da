/*
 * The base load() opens nothing and answers with a fault that names the path.
 */
#include "stems/StemModels.h"

namespace fv {

StemModelLoad StemModels::load(const QString& path) const {
    return StemModelFault{QStringLiteral("stem models can't be loaded by this build: ") + path};
}

} // namespace fv
