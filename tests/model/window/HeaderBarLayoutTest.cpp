/*
 * Checks what the header bar would show by calling the functions that decide it and comparing the
 * values they return; no window is built here. Tables hold the inputs beside the expected result,
 * and a loop runs the rows through one call, so a new case is usually a new row. The engine's
 * notices pass through a small text-and-action form first, which keeps their table short, and
 * their colour and help are checked apart from it. The tests share no state, so their order
 * doesn't matter.
 */
#include "window/HeaderBarLayout.h"

#include <gtest/gtest.h>

namespace {

using fv::EngineNoticeItem;
using fv::EngineState;
using fv::InputOff;
using fv::Preset;
using fv::PresetMenu;

using Action = EngineNoticeItem::Action;

// The part of a notice item that the table compares. The defaulted equality lets EXPECT_EQ compare
// whole vectors, so the number and order of items count too.
struct Shown {
    QString text;
    Action action;
    bool operator==(const Shown&) const = default;
};

std::vector<Shown> shown(const std::vector<EngineNoticeItem>& items) {
    std::vector<Shown> out;
    for (const auto& item : items)
        out.push_back({item.text, item.action});
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Shown.
// Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const Shown& shown, std::ostream* os) {
    *os << shown.text.toStdString() << "/" << static_cast<int>(shown.action);
}

TEST(HeaderBarLayoutTest, EngineNoticeForEachState) {
    // Passed with every row, though only the refused input expects to see it: the other rows also
    // prove that the text stays out when it doesn't apply.
    const QString openError = QStringLiteral("Couldn't open hw:1 for recording: Device or resource busy");
    struct Row {
        const char* what;
        EngineState state;
        std::optional<InputOff> inputOff;
        bool droppingOut;
        std::vector<Shown> items;
    };
    // Stopped and failed rows set droppingOut and still expect no word of dropouts, which count
    // only while the engine runs. An input that was chosen off or has no device gives no notice; a
    // refused one gives the open error, placed before the dropouts.
    const Row rows[] = {
        {"stopped", EngineState::stopped(), std::nullopt, true, {{"Turn Audio On", Action::toggleAudio}}},
        {"running quietly", EngineState::running(), std::nullopt, false, {}},
        {"input chosen off", EngineState::running(), InputOff::chosen, false, {}},
        {"no input device", EngineState::running(), InputOff::noDevice, false, {}},
        {"dropouts",
         EngineState::running(),
         std::nullopt,
         true,
         {{"The sound is breaking up", Action::showAudioSettings}}},
        {"input refused, then dropouts",
         EngineState::running(),
         InputOff::noPermission,
         true,
         {{openError, Action::none}, {"The sound is breaking up", Action::showAudioSettings}}},
        {"failed",
         EngineState::failed("No audio output device found."),
         std::nullopt,
         true,
         {{"No audio output device found.", Action::none}, {"Retry", Action::startAudio}}},
        {"nothing to play through",
         EngineState::failed("No audio device found"),
         std::nullopt,
         false,
         {{"No audio device found", Action::none}, {"Retry", Action::startAudio}}},
        {"needs permission",
         EngineState::needsPermission(),
         std::nullopt,
         false,
         {{"Fretvane needs microphone access to hear your guitar", Action::none},
          {"Open Settings", Action::showAudioSettings}}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(shown(fv::engineNotice(row.state, row.inputOff, row.droppingOut, openError)), row.items)
            << row.what;

    // Never a prompt for a permission the system doesn't gate.
    for (const auto& item : fv::engineNotice(EngineState::running(), InputOff::noPermission, false, {}))
        EXPECT_NE(item.text, "Allow Microphone");
    // "x" stands for a failure with no special treatment. Its empty help, beside the filled one
    // for "No audio device found", shows that the help depends on the message.
    const auto failed = fv::engineNotice(EngineState::failed("x"), std::nullopt, false, {});
    EXPECT_EQ(failed[0].colour, EngineNoticeItem::Colour::bad);
    // With no device at all, the notice says what brings one.
    const auto none = fv::engineNotice(EngineState::failed("No audio device found"), std::nullopt, false, {});
    EXPECT_TRUE(none[0].help.contains(QStringLiteral("sound server"))) << none[0].help.toStdString();
    EXPECT_TRUE(failed[0].help.isEmpty());
}

// Fills in what these tests don't look at. The name matters only where a title is built from it,
// as in Delete “Mine”.
Preset preset(const QString& id, const QString& name = QStringLiteral("Sound")) {
    return Preset{id, name, {}, std::nullopt};
}

TEST(HeaderBarLayoutTest, PresetMenuForEachKindOfCurrentPreset) {
    const std::vector<Preset> factory{preset("factory:Clean", "Clean")};
    const std::vector<Preset> user{preset("user:1", "Mine")};
    // One pack has a preset and no impulse response, the other the reverse, so listing a pack's
    // presets and offering to remove the pack can be told apart.
    const fv::TonePack blues{"blues", "Delta", std::nullopt, "/p", {preset("pack:blues:0", "Slide")}, {}};
    const fv::TonePack irs{"irs", "Cabs", std::nullopt, "/q", {}, {fv::PackIR{"Room", "/q/Room.wav"}}};

    using Reset = PresetMenu::Reset;
    // The current preset is a pointer into the vectors above, null for none, so those vectors must
    // outlive the rows and not grow after the rows are made.
    struct Row {
        const char* what;
        const Preset* current;
        bool modified;
        Reset reset;
        std::optional<QString> deleteTitle;
    };
    // A reset needs both a current preset and a change: the first row is modified but has nothing
    // to reset. Factory presets go back to the factory's settings, pack and user presets to the
    // saved ones. Only user presets can be deleted, changed or not.
    const Row rows[] = {
        {"no current preset", nullptr, true, Reset::none, std::nullopt},
        {"factory untouched", &factory[0], false, Reset::none, std::nullopt},
        {"factory changed", &factory[0], true, Reset::toFactory, std::nullopt},
        {"pack changed", &blues.presets[0], true, Reset::toSaved, std::nullopt},
        {"user untouched", &user[0], false, Reset::none, "Delete “Mine”"},
        {"user changed", &user[0], true, Reset::toSaved, "Delete “Mine”"},
    };
    for (const Row& row : rows) {
        const auto menu = PresetMenu::of(user, factory, {blues, irs}, row.current, row.modified, false);
        EXPECT_EQ(menu.reset, row.reset) << row.what;
        EXPECT_EQ(menu.deleteTitle, row.deleteTitle) << row.what;
    }
    // The title follows from the reset field alone, so a menu built by hand is enough here.
    PresetMenu titled;
    titled.reset = Reset::toFactory;
    EXPECT_EQ(titled.resetTitle(), "Reset to Factory Settings");
    titled.reset = Reset::toSaved;
    EXPECT_EQ(titled.resetTitle(), "Reset to Saved Settings");

    // Factory first in the menu, packs without presets left out of the list but still removable.
    const auto advanced = PresetMenu::of(user, factory, {irs, blues}, nullptr, false, true);
    // An assertion that ends the test, because the lines below index up to section 2. Two packs go
    // in but only Delta adds a section.
    ASSERT_EQ(advanced.sections.size(), 3u);
    EXPECT_EQ(advanced.sections[0].title, "Factory");
    EXPECT_EQ(advanced.sections[1].title, "My Presets");
    EXPECT_EQ(advanced.sections[2].title, "Delta");
    EXPECT_TRUE(advanced.packsSubmenu);
    EXPECT_TRUE(advanced.exportEnabled);
    // The titles use the packs' display names, not their ids "irs" and "blues".
    EXPECT_EQ(advanced.removeTitles, (QStringList{"Remove “Cabs”…", "Remove “Delta”…"}));

    // An empty user list gives no "My Presets" section, which leaves Factory alone.
    const auto plain = PresetMenu::of({}, factory, {}, nullptr, false, false);
    ASSERT_EQ(plain.sections.size(), 1u);
    EXPECT_FALSE(plain.packsSubmenu);
    // Factory presets by themselves give nothing to export, even with the last argument true as in
    // the advanced menu above.
    EXPECT_FALSE(PresetMenu::of({}, factory, {}, nullptr, false, true).exportEnabled);
}

TEST(HeaderBarLayoutTest, PackMessageAndLayoutChoice) {
    EXPECT_FALSE(fv::PackMessage::of(std::nullopt, std::nullopt));
    // With an error and a notice at once, the error is the one shown.
    const auto both = fv::PackMessage::of(QStringLiteral("bad"), QStringLiteral("good"));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->text, "bad");
    EXPECT_TRUE(both->isError);
    const auto notice = fv::PackMessage::of(std::nullopt, QStringLiteral("good"));
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isError);

    // The stores' failures show in the same place: settings that are not kept before everything, the
    // presets' and songs' after a pack error, and all of them before a pack notice.
    using Source = fv::PackMessage::Source;
    struct Case {
        fv::PackMessage::Texts texts;
        std::optional<Source> shown;
    };
    const QString t = QStringLiteral("text");
    const std::optional<QString> no;
    // The texts stand in the order pack error, preset error, song error, settings error, pack
    // notice, which isn't their rank. In {no, t, t, no, t} settings and pack are silent, so the
    // preset error wins over the song error and the notice.
    const Case cases[] = {
        {{no, no, no, no, no}, std::nullopt},       {{no, t, t, t, t}, Source::settingsError},
        {{t, no, no, t, t}, Source::settingsError}, {{no, t, t, no, t}, Source::presetError},
        {{no, no, t, no, t}, Source::songError},    {{t, t, t, no, no}, Source::packError},
        {{no, no, no, no, t}, Source::packNotice},
    };
    for (const Case& c : cases) {
        const auto message = fv::PackMessage::of(c.texts);
        // Must hold before either optional is read; the row that expects no message then skips the
        // rest.
        ASSERT_EQ(message.has_value(), c.shown.has_value());
        if (!message) continue;
        EXPECT_EQ(message->source, *c.shown);
        EXPECT_EQ(message->isError, *c.shown != Source::packNotice);
    }

    // The two calls pin the edge: against 1000, the full layout needs at least 32 more, so 1032
    // gets it and 1031 doesn't.
    EXPECT_EQ(fv::headerLayout(1032, 1000), fv::HeaderLayout::full);
    EXPECT_EQ(fv::headerLayout(1031, 1000), fv::HeaderLayout::compact);
}

} // namespace
