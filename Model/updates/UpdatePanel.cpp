/*
 * Turns an update state into the texts, symbol, tint and buttons that the views paint. The panel
 * is built from one case per state kind, with the release's notes added afterwards whatever the
 * kind. The badge is decided separately and appears for only two kinds. Nothing is stored here, so
 * the same state, version, build and interface language give the same result.
 */
#include "updates/UpdatePanel.h"

#include <QCoreApplication>

namespace fv {
namespace {

using Kind = UpdateState::Kind;

// The context must stay "UpdateView" for the translation files to match; Qt falls back to the
// source text when it finds no entry.
QString tr(const char* text) {
    return QCoreApplication::translate("UpdateView", text);
}

// Pairs with an action on the Return key, so that Escape puts off the update.
UpdatePanel::Button later() {
    return {UpdatePanel::Action::later, tr("Later"), UpdatePanel::Key::escape};
}
UpdatePanel::Button ok() {
    return {UpdatePanel::Action::ok, tr("OK"), UpdatePanel::Key::returnKey};
}

} // namespace

QString UpdatePanel::versionLine(const QString& version, qint64 build) {
    // Both values go into one arg call, so a "%2" inside the version text would not be replaced by
    // the build. Version "0.1.0" and build 57 give "You have version 0.1.0 (57)."
    return tr("You have version %1 (%2).").arg(version, QString::number(build));
}

QString UpdatePanel::automaticTitle() {
    return tr("Look for updates automatically");
}

QString UpdatePanel::automaticHelp(const QString& host) {
    return tr("Once a day Fretvane asks %1 whether there is a newer version, and downloads it in the "
              "background. Nothing about you or your songs is sent.")
        .arg(host);
}

UpdatePanel UpdatePanel::of(const UpdateState& state, const QString& version, qint64 build) {
    UpdatePanel p;
    const QString line = versionLine(version, build);
    // A state may carry no release, so its version falls back to an empty text instead of reading
    // through an empty optional.
    const QString releaseVersion = state.release ? state.release->version : QString();
    // Each case names exactly one button for the Return key. There is no default, so a new kind
    // needs its own case, or the panel would come out without title and buttons.
    switch (state.kind) {
    case Kind::downloading:
        p.symbol = QStringLiteral("arrow.triangle.2.circlepath");
        p.title = tr("Downloading Fretvane %1…").arg(releaseVersion);
        p.detail =
            tr("It is checked when it arrives, and goes in when you restart Fretvane. You can carry on "
               "playing.");
        p.bar = true;
        // No second check is offered while a download runs; the same holds for checking below.
        p.buttons = {ok()};
        break;
    case Kind::ready:
        p.symbol = QStringLiteral("arrow.down.app.fill");
        p.tint = Tint::accent;
        p.title = tr("Fretvane %1 is ready").arg(releaseVersion);
        p.detail =
            tr("It goes in when you restart Fretvane, or by itself the next time you quit. Your songs, "
               "presets and settings stay as they are.");
        p.buttons = {later(), {Action::restartAndUpdate, tr("Restart and Update"), Key::returnKey}};
        break;
    case Kind::manual:
        p.symbol = QStringLiteral("arrow.down.circle");
        p.tint = Tint::accent;
        p.title = tr("Fretvane %1 is out").arg(releaseVersion);
        // The state brings its own explanation here, so the version line is not shown.
        p.detail = state.text;
        p.buttons = {later(), {Action::download, tr("Download…"), Key::returnKey}};
        break;
    case Kind::failed:
        p.symbol = QStringLiteral("exclamationmark.triangle.fill");
        p.tint = Tint::warn;
        p.title = tr("The update didn't work");
        // The reason comes first and the version line follows after a space, so state.text should
        // be a complete sentence.
        p.detail = state.text + QLatin1Char(' ') + line;
        // Return goes to OK, so a retry takes a deliberate click on the other button.
        p.buttons = {{Action::checkNow, tr("Check Now"), Key::none}, ok()};
        break;
    case Kind::idle:
        p.symbol = QStringLiteral("arrow.triangle.2.circlepath");
        p.title = tr("Fretvane %1").arg(version);
        p.detail = line;
        p.buttons = {{Action::checkNow, tr("Check Now"), Key::none}, ok()};
        break;
    case Kind::checking:
        p.symbol = QStringLiteral("arrow.triangle.2.circlepath");
        p.title = tr("Looking for updates…");
        p.detail = line;
        p.spinner = true;
        p.buttons = {ok()};
        break;
    case Kind::upToDate:
        p.symbol = QStringLiteral("checkmark.seal.fill");
        p.tint = Tint::ok;
        p.title = tr("Fretvane is up to date");
        p.detail = line;
        p.buttons = {ok()};
        break;
    }
    // Notes belong to the release the state carries.
    if (state.release && state.release->notes) p.notes = *state.release->notes;
    return p;
}

std::optional<UpdateBadgeLook> UpdateBadgeLook::of(const UpdateState& state) {
    // The release is tested as well as the kind because the title below reads its version. A
    // release that is still downloading gives no badge.
    if ((state.kind != Kind::ready && state.kind != Kind::manual) || !state.release) return std::nullopt;
    return UpdateBadgeLook{
        QCoreApplication::translate("UpdateBadge", "Update to %1").arg(state.release->version),
        QCoreApplication::translate(
            "UpdateBadge", "A newer Fretvane is ready. Click to see what changed and restart into it."),
        QStringLiteral("arrow.down.circle.fill")};
}

} // namespace fv
