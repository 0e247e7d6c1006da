// The decisions of the header bar that hold no drawing: the engine notice for each audio state, the
// preset menu for each kind of current preset, the pack message and the full or compact layout.
#pragma once

#include "audio/AudioRecords.h"
#include "rig/TonePageLayout.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fv {

// One element of the engine notice, left to right.
struct EngineNoticeItem {
    enum class Style { pillButton, label, smallButton };
    enum class Colour { text, warn, bad };
    enum class Action { none, toggleAudio, startAudio, showAudioSettings };

    Style style = Style::label;
    QString text;
    QString symbol; // empty: text only
    QString help;
    Colour colour = Colour::text;
    Action action = Action::none;

    bool operator==(const EngineNoticeItem&) const = default;
};

// What the header says about audio: nothing while it runs with a live input and no dropouts. An input
// that would not open shows the device's own error (inputError) where a permission prompt would stand.
std::vector<EngineNoticeItem> engineNotice(const EngineState& state, std::optional<InputOff> inputOff,
                                           bool droppingOut, const QString& inputError);

// The preset bar's menu, below its presets: what can be done with the current sound.
struct PresetMenu {
    enum class Reset { none, toFactory, toSaved };

    std::vector<PresetSection> sections; // "Factory", then "My Presets" when any, then the packs with presets
    Reset reset = Reset::none;
    std::optional<QString> deleteTitle; // only for the player's own preset
    bool packsSubmenu = false;          // advanced only
    bool exportEnabled = false;         // "Save My Presets as a Pack…" needs a preset of the player's
    QStringList removeTitles;           // one per installed pack, presets or not

    static PresetMenu of(const std::vector<Preset>& userPresets, const std::vector<Preset>& factoryPresets,
                         const std::vector<TonePack>& packs, const Preset* current, bool isModified,
                         bool advanced);
    QString resetTitle() const;
};

// The message beside the preset bar: the error wins over the notice; none when neither is set.
struct PackMessage {
    // Which of the model's texts is shown, so that dismissing it clears that one.
    enum class Source { packError, presetError, songError, settingsError, packNotice };
    QString text;
    bool isError = false;
    Source source = Source::packNotice;
    static std::optional<PackMessage> of(const std::optional<QString>& packError,
                                         const std::optional<QString>& packNotice);
    // With the stores' failures too: the settings file that could not be read or written first (what the
    // player changes is not kept), then a pack error (the player just acted), then the presets and songs
    // files that could not be read or written, then the pack notice.
    struct Texts {
        std::optional<QString> packError;
        std::optional<QString> presetError;
        std::optional<QString> songError;
        std::optional<QString> settingsError;
        std::optional<QString> packNotice;
    };
    static std::optional<PackMessage> of(const Texts& texts);
};

// The header takes its full layout (titled buttons) whenever that row fits the width.
enum class HeaderLayout { full, compact };
inline constexpr double kHeaderSideMargin = 16;
HeaderLayout headerLayout(double availableWidth, double fullRowWidth);

} // namespace fv
