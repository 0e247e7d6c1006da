// The saved sound: every parameter's value, the current preset and the tuner's mute choice, written
// half a second after the last change and once more at quit.
#include "core/AppModel.h"

#include <cmath>

namespace fv {
namespace {

using namespace std::chrono_literals;

const QString kValuesKey = QStringLiteral("session.values");
const QString kPresetKey = QStringLiteral("session.preset");
const QString kTunerMutesKey = QStringLiteral("tuner.mutes");

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// The stored values as parameter values, or none when any entry is not a number. A number that is
// not finite (or too large for a float) is left out, as if it were missing: the engine never sees it.
std::optional<std::map<QString, float>> storedValues(const QVariantMap& stored) {
    std::map<QString, float> values;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!isNumber(it.value())) return std::nullopt;
        const float v = static_cast<float>(it.value().toDouble());
        if (std::isfinite(v)) values[it.key()] = v;
    }
    return values;
}

} // namespace

void AppModel::restoreSession() {
    std::optional<std::map<QString, float>> values;
    if (auto stored = settings_->map(kValuesKey)) values = storedValues(*stored);
    if (values) {
        apply(*values, false);
        currentPresetID = settings_->text(kPresetKey);
        refreshModified();
        return;
    }
    if (!presets().empty()) load(presets().front());
}

void AppModel::saveSession() {
    if (!persists) return;
    QVariantMap values;
    for (const ParamValue& p : params)
        if (p.info.id != VN_PARAM_TUNER_MUTE) values.insert(p.info.key, p.value());
    settings_->setMap(kValuesKey, values);
    if (currentPresetID())
        settings_->setText(kPresetKey, *currentPresetID());
    else
        settings_->remove(kPresetKey);
    settings_->setBool(kTunerMutesKey, tunerMutesOutput());
    saveCurrentSong();
    settings_->sync();
    settingsError = settings_->failure();
}

void AppModel::scheduleSave() {
    if (!persists) return;
    saveWork->schedule(500ms, [this] { saveSession(); });
}

} // namespace fv
