// Presets, impulse responses and the order of the pedals: stepping through the preset list, saving,
// reverting and deleting the player's presets, reading a cabinet impulse response from a file, and
// moving a stomp box or an effect to a new place.
#include "core/AppModel.h"

#include "core/Log.h"
#include "rig/IRFile.h"
#include "rig/RigLayout.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace fv {

// The pointer leads into the list held by `presets` and is good only until that list changes;
// callers that change it copy the id or the preset first. Null means that no preset is current or
// that its id is no longer in the list, as after its pack was removed.
const Preset* AppModel::currentPreset() const {
    if (!currentPresetID()) return nullptr;
    for (const Preset& preset : presets())
        if (preset.id == *currentPresetID()) return &preset;
    return nullptr;
}

// Moves `step` places through the whole list, factory, own and pack presets alike, and wraps at
// both ends. Without a current preset it loads the first one, whatever the step.
void AppModel::stepPreset(int step) {
    const auto& list = presets();
    if (list.empty()) return;
    const auto count = static_cast<int64_t>(list.size());
    int64_t target = 0;
    if (const Preset* current = currentPreset()) {
        // Gives the index, which works only because currentPreset points into this same list.
        const int64_t position = current - list.data();
        // The remainder keeps the sign of its left side in C++, hence the second round. With 5
        // presets, one step back from position 0 gives -1 % 5 = -1, then (-1 + 5) % 5 = 4, the
        // last preset.
        target = ((position + step) % count + count) % count;
    }
    const Preset preset = list[static_cast<size_t>(target)]; // load may change the list
    load(preset);
}

std::vector<Preset> AppModel::factoryPresets() const {
    std::vector<Preset> out;
    for (const Preset& preset : presets())
        if (preset.isFactory()) out.push_back(preset);
    return out;
}

// Copies in list order. The result is both what writeUserPresets stores and what exportPack puts
// in a pack.
std::vector<Preset> AppModel::userPresets() const {
    std::vector<Preset> out;
    for (const Preset& preset : presets())
        if (preset.isUser()) out.push_back(preset);
    return out;
}

// A loaded impulse response belongs to a preset only while the user IR cabinet is selected. With
// another cabinet the preset is saved without a path, and refreshModified likewise compares paths
// only in the user IR case.
std::optional<QString> AppModel::irPathForPreset() const {
    return usesUserIR() ? irPath() : std::nullopt;
}

// Stores all of the player's presets at once, so the callers change `presets` first and call this
// afterwards.
void AppModel::writeUserPresets() {
    if (!persists) return;
    // The list in memory keeps the change either way; the next save that works writes all of it.
    if (const auto failure = store.save(userPresets())) {
        // The text is remembered so that a later success can tell this message from another one in
        // `presetError`.
        lastPresetSaveError_ = PresetStore::saveErrorText(*failure);
        presetError = lastPresetSaveError_;
    } else if (lastPresetSaveError_) {
        // Clears the message only if it is still the one set by a failed save; any other error
        // stays visible.
        if (presetError() == lastPresetSaveError_) presetError = std::nullopt;
        lastPresetSaveError_.reset();
    }
}

// Overwrites the player's preset of exactly this name, or adds a new one, and makes it current. A
// factory or pack preset of the same name is not touched. The name is trimmed first, and a blank
// one saves nothing.
void AppModel::savePreset(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return;
    const auto values = presetValues();
    const auto ir = irPathForPreset();

    QString id;
    presets.modify([&](std::vector<Preset>& list) {
        for (Preset& preset : list) {
            if (preset.isUser() && preset.name == trimmed) {
                preset.values = values;
                preset.irPath = ir;
                id = preset.id;
                return;
            }
        }
        Preset made{.id = Preset::newUserId(), .name = trimmed, .values = values, .irPath = ir};
        id = made.id;
        // New presets go before the first pack preset, so packs stay at the end, where
        // replacePackPresets also puts them. Without packs this is the end of the list.
        const auto firstPack =
            std::find_if(list.begin(), list.end(), [](const Preset& p) { return p.isPack(); });
        list.insert(firstPack, std::move(made));
    });
    currentPresetID = id;
    writeUserPresets();
    // No comparison is needed, as the preset has just been filled from the current sound.
    isModified = false;
    scheduleSave();
}

// Writes the current sound into the current preset. Returns false, with nothing changed, when
// there is none or it isn't the player's own.
bool AppModel::saveCurrentPreset() {
    const Preset* current = currentPreset();
    if (!current || !current->isUser()) return false;
    // Copied because `current` points into the list that is about to be modified.
    const QString id = current->id;
    const auto values = presetValues();
    const auto ir = irPathForPreset();
    presets.modify([&](std::vector<Preset>& list) {
        for (Preset& preset : list) {
            if (preset.id == id) {
                preset.values = values;
                preset.irPath = ir;
                return;
            }
        }
    });
    writeUserPresets();
    isModified = false;
    return true;
}

void AppModel::resetPreset() {
    if (!isModified()) return;
    if (const Preset* current = currentPreset()) {
        // A copy, as in stepPreset, so that load doesn't work on an element of a list that may
        // change under it.
        const Preset preset = *current;
        load(preset);
    }
}

// Deletes only a preset of the player's own. The sound stays as it is, but with no current preset
// refreshModified then marks it as modified.
void AppModel::deleteCurrentPreset() {
    const Preset* current = currentPreset();
    if (!current || !current->isUser()) return;
    // Erasing the element makes `current` invalid, so the search goes by a copied id.
    const QString id = current->id;
    presets.modify([&](std::vector<Preset>& list) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const Preset& p) { return p.id == id; });
        if (it != list.end()) list.erase(it);
    });
    writeUserPresets();
    currentPresetID = std::nullopt;
    refreshModified();
    scheduleSave();
}

// Keeps the factory and own presets in their order and puts the new pack presets after them.
void AppModel::replacePackPresets(const std::vector<Preset>& packPresets) {
    std::vector<Preset> list;
    for (const Preset& preset : presets())
        if (!preset.isPack()) list.push_back(preset);
    list.insert(list.end(), packPresets.begin(), packPresets.end());
    presets = std::move(list);
    // The current preset may have come from a pack that is now gone or changed. Its id is kept,
    // but an id that no longer matches counts as modified.
    refreshModified();
}

// Reads the file before anything changes, so after a failure the engine, `irPath` and `irName`
// still hold the earlier impulse response and only `irError` is new. `selectCab` is for a file the
// player picks; load passes false because the preset's own values decide the cabinet.
bool AppModel::loadIR(const QString& path, bool selectCab) {
    auto result = IRFile::read(path);
    if (const auto* error = std::get_if<IRFileError>(&result)) {
        irError = IRFile::errorText(path, *error);
        qCWarning(logAudio).noquote()
            << QStringLiteral("IR load failed: %1: %2").arg(path, error->description);
        return false;
    }
    const ImpulseResponse& ir = std::get<ImpulseResponse>(result);
    vn_engine_set_ir(engine, ir.samples.data(), static_cast<int32_t>(ir.samples.size()), ir.sampleRate);
    irPath = path;
    irName = QFileInfo(path).completeBaseName();
    irError = std::nullopt;
    if (persists) settings().setText(QStringLiteral("session.irPath"), path);
    if (selectCab) {
        set(VN_PARAM_CAB_MODEL, static_cast<float>(Choices::kUserIRCabinet));
        set(VN_PARAM_CAB_ON, 1.0f);
    }
    // The path can change while every parameter stays the same, and set then does no check of its
    // own.
    refreshModified();
    return true;
}

void AppModel::chooseIR() {
    OpenPanelRequest request;
    request.message =
        QCoreApplication::translate("AppModel", "Choose a speaker cabinet impulse response (WAV or AIFF)");
    request.filters = {
        QCoreApplication::translate("AppModel", "Audio files") +
            QStringLiteral(
                " (*.wav *.wave *.aif *.aiff *.aifc *.flac *.caf *.w64 *.mp3 *.m4a *.aac *.ogg *.opus)"),
        QCoreApplication::translate("AppModel", "All files") + QStringLiteral(" (*)"),
    };
    // The panel starts in the folder of the impulse response now loaded, if there is one.
    if (irPath()) request.folder = QFileInfo(*irPath()).absolutePath();
    if (!openPanel) return;
    if (const auto chosen = openPanel(request)) loadIR(*chosen, true);
}

// Unpacks an order stored as one parameter value into `count` codes. `id` indexes `params` without
// a check, so it must be a valid parameter.
std::vector<int32_t> AppModel::order(vn_param_id id, int count) const {
    std::vector<int32_t> codes(static_cast<size_t>(count), 0);
    // An invalid code leaves whatever order the decoder falls back to.
    (void)vn_order_decode(count, codes.data(), params[id].value());
    return codes;
}

// Codes that stand for no stomp box are skipped, so the result can be shorter than the list of all
// kinds.
std::vector<StompKind> AppModel::stompOrder() const {
    std::vector<StompKind> kinds;
    for (int32_t code : order(VN_PARAM_ORDER_STOMPS, static_cast<int>(kAllStompKinds.size())))
        if (const auto kind = stompKind(code)) kinds.push_back(*kind);
    return kinds;
}

std::vector<EffectKind> AppModel::effectOrder() const {
    std::vector<EffectKind> kinds;
    for (int32_t code : order(VN_PARAM_ORDER_FX, static_cast<int>(kAllEffectKinds.size())))
        if (const auto kind = effectKind(code)) kinds.push_back(*kind);
    return kinds;
}

// Decodes the whole order, moves one box and encodes it again as a single value. Going through set
// updates the engine, the modified mark and the saved session, and does nothing when the order
// comes out the same.
void AppModel::move(StompKind kind, int position) {
    set(VN_PARAM_ORDER_STOMPS, orderCode(movedOrder(stompOrder(), kind, position)));
}

void AppModel::move(EffectKind kind, int position) {
    set(VN_PARAM_ORDER_FX, orderCode(movedOrder(effectOrder(), kind, position)));
}

} // namespace fv
