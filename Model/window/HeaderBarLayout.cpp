/*
 * Turns the engine state, the presets and the stored message texts into plain values that the
 * header bar can show. Each function works from its arguments and leaves the model alone, so a
 * change in the model reaches the header only when the caller asks again. An item's action, the
 * menu's reset kind and the message's source say what a click or a dismissal is about; carrying it
 * out is left to the caller.
 */
#include "window/HeaderBarLayout.h"

#include "audio/AudioChoice.h"
#include "core/Localization.h"

#include <QCoreApplication>

namespace fv {

namespace {

// The functions below share this one translation context. A text moved to another context would no
// longer find its translations.
QString tr(const char* text) {
    return QCoreApplication::translate("HeaderBar", text);
}

const QString kWarning = QStringLiteral("exclamationmark.triangle.fill");

} // namespace

std::vector<EngineNoticeItem> engineNotice(const EngineState& state, std::optional<InputOff> inputOff,
                                           bool droppingOut, const QString& inputError) {
    using Item = EngineNoticeItem;
    // The engine state decides first: input and dropout hints are looked at only while the engine
    // runs, and the other states each give their own fixed items.
    switch (state.kind()) {
    case EngineState::Kind::stopped:
        return {{Item::Style::pillButton, tr("Turn Audio On"), QStringLiteral("speaker.slash.fill"),
                 tr("Audio is off: nothing plays and Fretvane isn't listening. Click to start it (Ctrl+R)."),
                 Item::Colour::text, Item::Action::toggleAudio}};
    case EngineState::Kind::running: {
        std::vector<Item> items;
        // An empty inputOff compares unequal to noPermission, so it adds nothing, and neither does
        // an input that is off for another reason.
        if (inputOff == InputOff::noPermission) {
            // No permission gate here: the input failed to open, and its own error says why.
            const QString text = inputError.isEmpty() ? tr("Fretvane can't hear your guitar") : inputError;
            items.push_back({Item::Style::label, text, kWarning,
                             tr("Fretvane can't hear your guitar. Playing along with tracks still works."),
                             Item::Colour::warn, Item::Action::none});
        }
        // Tested apart from the input, so both items can show at once, the input's label first.
        // With neither, the list stays empty.
        if (droppingOut) {
            items.push_back({Item::Style::pillButton, tr("The sound is breaking up"), kWarning,
                             tr("The audio dropped out because the buffer is too small. Click to raise it in "
                                "Settings."),
                             Item::Colour::warn, Item::Action::showAudioSettings});
        }
        return items;
    }
    case EngineState::Kind::needsPermission:
        return {{Item::Style::label,
                 tr("Fretvane needs microphone access to hear your guitar"),
                 kWarning,
                 {},
                 Item::Colour::warn,
                 Item::Action::none},
                {Item::Style::smallButton,
                 tr("Open Settings"),
                 {},
                 {},
                 Item::Colour::text,
                 Item::Action::showAudioSettings}};
    // The missing device is recognised by comparing texts, so this help appears only while the
    // failure message equals noAudioDeviceText() exactly. Label and button share the help.
    case EngineState::Kind::failed: {
        // With nothing to play through, say what brings a device.
        const QString help =
            state.message() == noAudioDeviceText()
                ? tr("Connect an audio interface or start your desktop's sound server, then click Retry.")
                : QString();
        return {
            {Item::Style::label, state.message(), kWarning, help, Item::Colour::bad, Item::Action::none},
            {Item::Style::smallButton, tr("Retry"), {}, help, Item::Colour::text, Item::Action::startAudio}};
    }
    }
    return {};
}

PresetMenu PresetMenu::of(const std::vector<Preset>& userPresets, const std::vector<Preset>& factoryPresets,
                          const std::vector<TonePack>& packs, const Preset* current, bool isModified,
                          bool advanced) {
    PresetMenu menu;
    // Added even when there are no factory presets, unlike the sections after it, which are
    // skipped when empty.
    menu.sections.push_back({LK(QStringLiteral("Factory")), factoryPresets});
    if (!userPresets.empty()) menu.sections.push_back({LK(QStringLiteral("My Presets")), userPresets});
    for (const TonePack& pack : packs) {
        if (!pack.presets.empty()) menu.sections.push_back({pack.name, pack.presets});
    }
    // Needs both a change and a current preset. A pack's preset that is not a factory one counts
    // as saved here.
    if (isModified && current) menu.reset = current->isFactory() ? Reset::toFactory : Reset::toSaved;
    if (current && current->isUser()) menu.deleteTitle = tr("Delete “%1”").arg(current->name);
    menu.packsSubmenu = advanced;
    if (advanced) {
        menu.exportEnabled = !userPresets.empty();
        // Runs over all packs in their given order, so title number i belongs to packs[i],
        // including a pack that got no section above.
        for (const TonePack& pack : packs)
            menu.removeTitles << tr("Remove “%1”…").arg(pack.name);
    }
    return menu;
}

QString PresetMenu::resetTitle() const {
    switch (reset) {
    case Reset::none:
        return {};
    case Reset::toFactory:
        return tr("Reset to Factory Settings");
    case Reset::toSaved:
        return tr("Reset to Saved Settings");
    }
    return {};
}

std::optional<PackMessage> PackMessage::of(const std::optional<QString>& packError,
                                           const std::optional<QString>& packNotice) {
    Texts texts;
    texts.packError = packError;
    texts.packNotice = packNotice;
    return of(texts);
}

std::optional<PackMessage> PackMessage::of(const Texts& texts) {
    // The array's order is the priority: the first error that is set wins. Pointers avoid copying
    // texts that are not shown.
    const std::pair<const std::optional<QString>*, Source> errors[] = {
        {&texts.settingsError, Source::settingsError},
        {&texts.packError, Source::packError},
        {&texts.presetError, Source::presetError},
        {&texts.songError, Source::songError},
    };
    // Tests whether a text is set, not whether it has characters, so an error set to an empty
    // string still hides the ones after it.
    for (const auto& [text, source] : errors)
        if (*text) return PackMessage{**text, true, source};
    if (texts.packNotice) return PackMessage{*texts.packNotice, false, Source::packNotice};
    return std::nullopt;
}

// The margin counts on both sides and an exact fit is still full: a row of 768 needs 768 + 2 * 16
// = 800, so 800 gives full and 799 compact.
HeaderLayout headerLayout(double availableWidth, double fullRowWidth) {
    return fullRowWidth + 2 * kHeaderSideMargin <= availableWidth ? HeaderLayout::full
                                                                  : HeaderLayout::compact;
}

} // namespace fv
