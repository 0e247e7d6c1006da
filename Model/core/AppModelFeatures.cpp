// What the start-up asks of the feature members (each reads its own stored state; those not built yet
// find nothing stored), and the reactions that run on every assignment of a field.
#include "core/AppModel.h"

#include "audio/AudioChoice.h"
#include "core/Log.h"

namespace fv {

void AppModel::writeSettingOnAssignment(Observed<bool>& field, const char* key) {
    const QString k = QString::fromLatin1(key);
    field.setReaction([this, &field, k](const bool&) { settings_->setBool(k, field()); });
}

void AppModel::attachReactions() {
    config.setReaction([this](const AudioConfig& previous) {
        if (previous == config()) return;
        const AudioConfig stored = choiceToStore(chosenConfig_, previous, config(), resolving_, devices());
        if (stored != chosenConfig_) {
            chosenConfig_ = stored;
            settings_->setData(QStringLiteral("audio.config"), stored.toJson());
        }
        scheduleRestart();
    });
    writeSettingOnAssignment(showsFullRig, "rig.full");
    writeSettingOnAssignment(showsAllPedals, "rig.allPedals");
    writeSettingOnAssignment(advanced, "ui.advanced");
    writeSettingOnAssignment(recordDI, "record.di");
    writeSettingOnAssignment(chordsFollowKey, "track.chordsFollowKey");
    macAudioEnabled.setReaction([this](const bool& previous) {
        if (previous != macAudioEnabled()) macAudioEnabledChanged();
    });
    showSetup.setReaction([this](const bool&) { showSetupChanged(); });
    setupMuted.setReaction([this](const bool&) { updateTunerMute(); });
    tunerMutesOutput.setReaction([this](const bool&) { updateTunerMute(); });
    showTuner.setReaction([this](const bool&) {
        updateTunerMute();
        refreshTunerEar();
    });
    tunerSettings.setReaction([this](const TunerSettings& previous) { tunerSettingsChanged(previous); });
    remoteEnabled.setReaction([this](const bool&) { remoteEnabledChanged(); });
}

void AppModel::saveSongs() {
    if (!persists) return;
    // The list in memory keeps the change either way; the next save that works writes all of it.
    if (const auto failure = songStore.save(songs())) {
        lastSongSaveError_ = SongStore::saveErrorText(*failure);
        songError = lastSongSaveError_;
    } else if (lastSongSaveError_) {
        if (songError() == lastSongSaveError_) songError = std::nullopt;
        lastSongSaveError_.reset();
    }
}

} // namespace fv
