// What the update panel and badge show in each state, as a table.
#include "updates/UpdatePanel.h"
#include "core/Localization.h"

#include <gtest/gtest.h>

namespace fv {
namespace {

using Kind = UpdateState::Kind;
using A = UpdatePanel::Action;
using K = UpdatePanel::Key;
using T = UpdatePanel::Tint;

AppRelease release(std::optional<QStringList> notes) {
    AppRelease r;
    r.version = QStringLiteral("1.2");
    r.build = 58;
    r.notes = std::move(notes);
    return r;
}

TEST(UpdatePanel, EachStateShowsItsSymbolTextsAndButtons) {
    installTranslations(QStringLiteral("none"));
    const QString line = QStringLiteral("You have version 0.9 (57).");
    const QStringList two{QStringLiteral("One."), QStringLiteral("Two.")};
    struct Case {
        UpdateState state;
        const char* symbol;
        T tint;
        QString title;
        QString detail;
        QStringList notes;
        bool spinner, bar;
        std::vector<A> actions;
    } cases[] = {
        {UpdateState::downloading(release(two)),
         "arrow.triangle.2.circlepath",
         T::secondary,
         QStringLiteral("Downloading Fretvane 1.2…"),
         QStringLiteral(
             "It is checked when it arrives, and goes in when you restart Fretvane. You can carry on "
             "playing."),
         two,
         false,
         true,
         {A::ok}},
        {UpdateState::ready(release(std::nullopt)),
         "arrow.down.app.fill",
         T::accent,
         QStringLiteral("Fretvane 1.2 is ready"),
         QStringLiteral(
             "It goes in when you restart Fretvane, or by itself the next time you quit. Your songs, "
             "presets and settings stay as they are."),
         {},
         false,
         false,
         {A::later, A::restartAndUpdate}},
        {UpdateState::ready(release(QStringList{})),
         "arrow.down.app.fill",
         T::accent,
         QStringLiteral("Fretvane 1.2 is ready"),
         QStringLiteral(
             "It goes in when you restart Fretvane, or by itself the next time you quit. Your songs, "
             "presets and settings stay as they are."),
         {},
         false,
         false,
         {A::later, A::restartAndUpdate}},
        {UpdateState::manual(release(two), QStringLiteral("Why.")),
         "arrow.down.circle",
         T::accent,
         QStringLiteral("Fretvane 1.2 is out"),
         QStringLiteral("Why."),
         two,
         false,
         false,
         {A::later, A::download}},
        {UpdateState::failed(QStringLiteral("It broke.")),
         "exclamationmark.triangle.fill",
         T::warn,
         QStringLiteral("The update didn't work"),
         QStringLiteral("It broke. ") + line,
         {},
         false,
         false,
         {A::checkNow, A::ok}},
        {UpdateState::of(Kind::idle),
         "arrow.triangle.2.circlepath",
         T::secondary,
         QStringLiteral("Fretvane 0.9"),
         line,
         {},
         false,
         false,
         {A::checkNow, A::ok}},
        {UpdateState::of(Kind::checking),
         "arrow.triangle.2.circlepath",
         T::secondary,
         QStringLiteral("Looking for updates…"),
         line,
         {},
         true,
         false,
         {A::ok}},
        {UpdateState::of(Kind::upToDate),
         "checkmark.seal.fill",
         T::ok,
         QStringLiteral("Fretvane is up to date"),
         line,
         {},
         false,
         false,
         {A::ok}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const UpdatePanel p = UpdatePanel::of(c.state, QStringLiteral("0.9"), 57);
        EXPECT_EQ(p.symbol, QString::fromLatin1(c.symbol));
        EXPECT_EQ(p.tint, c.tint);
        EXPECT_EQ(p.title, c.title);
        EXPECT_EQ(p.detail, c.detail);
        EXPECT_EQ(p.notes, c.notes);
        EXPECT_EQ(p.spinner, c.spinner);
        EXPECT_EQ(p.bar, c.bar);
        std::vector<A> actions;
        for (const UpdatePanel::Button& b : p.buttons)
            actions.push_back(b.action);
        EXPECT_EQ(actions, c.actions);
        // Return presses the last button wherever it has one; only "Later" answers Escape; "Check Now"
        // neither.
        for (const UpdatePanel::Button& b : p.buttons) {
            const K expected = b.action == A::later      ? K::escape
                               : b.action == A::checkNow ? K::none
                                                         : K::returnKey;
            EXPECT_EQ(b.key, expected) << b.title.toStdString();
        }
    }
    // A missing version reads "?" in the title and the version line alike.
    const UpdatePanel unknown = UpdatePanel::of(UpdateState::of(Kind::idle), QStringLiteral("?"), 0);
    EXPECT_EQ(unknown.title, QStringLiteral("Fretvane ?"));
    EXPECT_EQ(unknown.detail, QStringLiteral("You have version ? (0)."));
    EXPECT_EQ(UpdatePanel::automaticHelp(QStringLiteral("updates.example")),
              QStringLiteral("Once a day Fretvane asks updates.example whether there is a newer version, and "
                             "downloads it in the background. Nothing about you or your songs is sent."));
}

TEST(UpdatePanel, TheBadgeShowsForAStagedOrManualReleaseOnly) {
    installTranslations(QStringLiteral("none"));
    for (Kind k : {Kind::downloading, Kind::failed, Kind::idle, Kind::checking, Kind::upToDate})
        EXPECT_FALSE(UpdateBadgeLook::of({k, release(std::nullopt), {}})) << int(k);
    const auto ready = UpdateBadgeLook::of(UpdateState::ready(release(std::nullopt)));
    const auto manual = UpdateBadgeLook::of(UpdateState::manual(release(std::nullopt), QStringLiteral("x")));
    ASSERT_TRUE(ready && manual);
    EXPECT_EQ(ready->title, QStringLiteral("Update to 1.2"));
    EXPECT_EQ(manual->title, ready->title);
    EXPECT_EQ(manual->help, ready->help);
    EXPECT_EQ(ready->help,
              QStringLiteral("A newer Fretvane is ready. Click to see what changed and restart into it."));
    EXPECT_EQ(ready->symbol, QStringLiteral("arrow.down.circle.fill"));
}

TEST(UpdatePanel, TheTextsAreTranslated) {
    for (const char* code : {"zh-Hans", "ja"}) {
        ASSERT_TRUE(installTranslations(QString::fromLatin1(code)));
        const UpdatePanel ready =
            UpdatePanel::of(UpdateState::ready(release(std::nullopt)), QStringLiteral("0.9"), 57);
        EXPECT_NE(ready.title, QStringLiteral("Fretvane 1.2 is ready")) << code;
        EXPECT_TRUE(ready.title.contains(QStringLiteral("1.2"))) << code;
        EXPECT_NE(UpdatePanel::versionLine(QStringLiteral("0.9"), 57),
                  QStringLiteral("You have version 0.9 (57)."));
        EXPECT_NE(UpdateBadgeLook::of(UpdateState::ready(release(std::nullopt)))->title,
                  QStringLiteral("Update to 1.2"));
    }
    installTranslations(QStringLiteral("none"));
}

} // namespace
} // namespace fv
