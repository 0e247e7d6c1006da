/*
 * Works out from the arguments and the environment what the process is to do, without starting
 * anything itself. decide() builds on snapshotPath(); hasDisplay() is a separate question, and
 * noDisplayMessage() is the text for when its answer is no.
 */
#include "Launch.h"

namespace fv::Launch {

std::optional<QString> snapshotPath(const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--snapshot"), 1);
    // With `--snapshot` as the last argument there is no path, so decide() goes on as if no
    // snapshot were asked for.
    if (at < 1 || at + 1 >= arguments.size()) return std::nullopt;
    return arguments[at + 1];
}

Decision decide(const QStringList& arguments, bool developerRequested) {
    Decision d;
    d.snapshotPath = snapshotPath(arguments);
    const bool noAudio = arguments.indexOf(QStringLiteral("--no-audio"), 1) >= 1;
    d.startsAudio = !d.snapshotPath && !developerRequested && !noAudio;
    // A developer mode wins over a snapshot.
    if (developerRequested)
        d.after = After::developerMode;
    else if (d.snapshotPath)
        d.after = After::snapshot;
    return d;
}

bool hasDisplay(const QProcessEnvironment& environment) {
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    // A platform that needs no display server ("offscreen", "vnc", "linuxfb", ...) counts as one.
    const QString platform =
        environment.value(QStringLiteral("QT_QPA_PLATFORM")).section(QLatin1Char(':'), 0, 0);
    // A named platform needs its own server: "xcb" with only WAYLAND_DISPLAY set gives false. The
    // prefix test also covers names such as "wayland-egl".
    if (platform.startsWith(QLatin1String("xcb"))) return x11;
    if (platform.startsWith(QLatin1String("wayland"))) return wayland;
    if (!platform.isEmpty()) return true;
    return x11 || wayland;
}

QString noDisplayMessage() {
    return QStringLiteral(
        "fretvane: there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
        "Start it from a desktop session, or draw the window into a picture with: fretvane --snapshot "
        "FILE.png\n");
}

} // namespace fv::Launch
