/*
 * Works out what the looper, the recorder and the track panel show: symbols, colours, texts, help
 * and whether a control is enabled. The functions that take the model copy what is needed into
 * small fact structs; the others decide from those facts or plain arguments, so the same input
 * gives the same face under the same language and menus. Tooltips with a key go through
 * withShortcut, which looks the key up in the menu table, so the two cannot disagree. Several
 * faces are filled by position, in the order symbol, title, tint, fill, outline, enabled, help.
 */
#include "track/TransportFaces.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "window/WindowCommands.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

QString tr(const char* english) {
    return LK(QString::fromUtf8(english));
}

// Whole seconds of a finite, non-negative count; anything else is 0.
long long wholeSeconds(double seconds) {
    // floor passes NaN through, and the negated test below then turns it into 0 together with
    // negative values. The cap keeps the cast in range.
    const double down = std::floor(seconds);
    if (!(down >= 0)) return 0;
    return down < 9.0e15 ? static_cast<long long>(down) : static_cast<long long>(9.0e15);
}

QString minutesAndSeconds(long long seconds) {
    // There is no hours part: 3725 seconds read 62:05.
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

const QChar kEnDash(0x2013);

} // namespace

QString timeString(double seconds) {
    return minutesAndSeconds(wholeSeconds(seconds));
}

QString withShortcut(const char* english, Command command) {
    // Translated with its placeholders still in place, so a translation may put the key anywhere
    // in the sentence.
    const QString text = tr(english);
    for (const MenuSpec& menu : menus())
        for (const MenuRow& row : menu.rows)
            if (row.command == command && *row.shortcut) return text.arg(QString::fromLatin1(row.shortcut));
    // A command without a key: the parentheses go with the placeholder.
    QString bare = text;
    // "Stop the loop (%1)" becomes "Stop the loop". The second removal catches a translation that
    // has the placeholder without the parentheses.
    return bare.remove(QStringLiteral(" (%1)")).remove(QStringLiteral("%1"));
}

double filledFraction(double fraction) {
    // The negation sends NaN to 0 as well.
    if (!(fraction > 0)) return 0;
    return std::min(fraction, 1.0);
}

// ---- Looper ----
namespace Looper {

Facts facts(const AppModel& model) {
    const TransportModel& t = model.transport;
    // Filled by position: the order must follow the fields of Facts, and two swapped numbers would
    // still compile.
    return {t.looperState(), t.looperPosition(), t.looperLength(), t.looperMax(), t.canUndo(), t.canRedo()};
}

QString stateText(int32_t state) {
    switch (state) {
    case 1:
        return tr("RECORDING");
    case 2:
        return tr("PLAYING");
    case 3:
        return tr("OVERDUB");
    case 4:
        return tr("STOPPED");
    default:
        return tr("EMPTY");
    }
}

BarPaint stateColour(int32_t state) {
    switch (state) {
    case 1:
        return BarPaint::bad;
    case 2:
        return BarPaint::ok;
    case 3:
        return BarPaint::accent;
    // Empty, stopped and unknown states share one colour; stateText is what tells empty and
    // stopped apart.
    default:
        return BarPaint::secondary;
    }
}

double progress(const Facts& f) {
    // While recording, the ring shows how much of the longest loop is used: 30 s of 120 s is 0.25.
    // The minimum of 1 avoids a division by zero when the maximum is 0.
    if (f.state == 1) return f.length / std::max(f.max, 1.0);
    // Afterwards it shows the place within the loop, and 0 as long as the loop has no length.
    return f.length > 0 ? f.position / f.length : 0.0;
}

QString timeText(const Facts& f) {
    switch (f.state) {
    case 0: {
        // The whole seconds, the fraction dropped towards zero.
        const double whole = std::isfinite(f.max) ? std::trunc(f.max) : 0.0;
        return tr("Up to %1 s").arg(static_cast<long long>(whole));
    }
    case 1:
        return QString::asprintf("%.1f s", f.length);
    default:
        return QString::asprintf("%.1f / %.1f s", f.position, f.length);
    }
}

BarFace mainButton(int32_t state) {
    // The command is the same in each state, as one key steps the looper on; the face tells what
    // the next press will do.
    BarFace b;
    b.tint = BarPaint::ink;
    switch (state) {
    case 0:
        b.symbol = QStringLiteral("record.circle");
        b.fill = BarPaint::bad;
        b.help = withShortcut("Record a loop (%1)", Command::looperRecord);
        break;
    case 1:
        b.symbol = QStringLiteral("play.fill");
        b.fill = BarPaint::ok;
        b.help = withShortcut("Close the loop and play it (%1)", Command::looperRecord);
        break;
    case 2:
        b.symbol = QStringLiteral("plus");
        b.fill = BarPaint::accent;
        b.help = withShortcut("Overdub a new layer (%1)", Command::looperRecord);
        break;
    // Overdubbing and stopped both lead to playing, so they share this face.
    default:
        b.symbol = QStringLiteral("play.fill");
        b.fill = BarPaint::ok;
        b.help = withShortcut("Play the loop (%1)", Command::looperRecord);
        break;
    }
    return b;
}

BarFace stopButton(int32_t state) {
    // Off when the looper is empty (0) or already stopped (4), where there is nothing to stop.
    return {QStringLiteral("stop.fill"),
            std::nullopt,
            BarPaint::text,
            BarPaint::wash,
            BarPaint::none,
            state != 0 && state != 4,
            withShortcut("Stop the loop (%1)", Command::looperStop)};
}

BarFace undoButton(const Facts& f) {
    // One button and one command serve both directions. Redo is shown only once nothing is left to
    // undo, so with both possible it reads as undo.
    const bool redo = f.canRedo && !f.canUndo;
    // The enabled value also holds during an overdub (3), when the layer being played in may not
    // be counted as undoable yet.
    return {redo ? QStringLiteral("arrow.uturn.forward") : QStringLiteral("arrow.uturn.backward"),
            std::nullopt,
            BarPaint::text,
            BarPaint::wash,
            BarPaint::none,
            f.canUndo || f.canRedo || f.state == 3,
            redo ? withShortcut("Redo the last layer (%1)", Command::looperUndo)
                 : withShortcut("Undo the last layer (%1)", Command::looperUndo)};
}

BarFace clearButton(int32_t state) {
    return {QStringLiteral("trash"), std::nullopt, BarPaint::text,      BarPaint::wash,
            BarPaint::none,          state != 0,   tr("Clear the loop")};
}

} // namespace Looper

// ---- Recorder ----
namespace Recorder {

Status status(bool recording, double seconds, const std::optional<QString>& error) {
    // A running recording hides an earlier error; the error shows again only if it is still set
    // when the recording ends.
    if (recording) return {timeString(seconds), BarPaint::bad};
    if (error) return {*error, BarPaint::warn};
    return {tr("Ready"), BarPaint::secondary};
}

bool recordEnabled(bool audioRunning, bool recording) {
    // Stays on during a recording even if the audio has stopped, so that the recording can still
    // be ended.
    return audioRunning || recording;
}

QString recordHelp(bool recording, const QString& folder) {
    if (recording) return withShortcut("Stop recording (%1)", Command::toggleRecording);
    // withShortcut handles "%1" alone and leaves "%2" in the text. The folder goes in last, so a
    // "%1" in its name is never taken for the key's placeholder.
    return withShortcut("Record what you hear to %2 (%1)", Command::toggleRecording)
        .replace(QStringLiteral("%2"), folder);
}

QString shownFolder(const QString& folder, const QString& home) {
    const QString clean = QDir::cleanPath(folder);
    const QString root = QDir::cleanPath(home);
    // An empty home would make each absolute path look as if it lay inside it, and a home of "/"
    // would turn the root folder into "~".
    if (!root.isEmpty() && root != QStringLiteral("/")) {
        if (clean == root) return QStringLiteral("~");
        // The added slash keeps "/home/me2" from matching the home "/home/me", while
        // "/home/me/Takes" becomes "~/Takes".
        if (clean.startsWith(root + QLatin1Char('/'))) return QStringLiteral("~") + clean.mid(root.size());
    }
    return clean;
}

QString diHelp() {
    return tr("Also save your dry guitar signal, so you can re-amp it later");
}

QString folderHelp() {
    return tr("Show recordings in the file manager");
}

} // namespace Recorder

// ---- Track panel ----
namespace TrackFaces {

Facts facts(const AppModel& model) {
    const TransportModel& t = model.transport;
    Facts f;
    f.loaded = t.trackLoaded();
    f.playing = t.trackPlaying();
    f.looping = t.trackLooping();
    f.position = t.trackPosition();
    f.length = t.trackLength();
    f.capturing = t.capturing();
    f.captureSeconds = t.captureSeconds();
    f.capturePlaying = model.capturePlaying();
    f.loading = model.trackLoading();
    f.name = model.trackName();
    f.path = model.trackPath();
    f.error = model.trackError();
    f.macAudioError = model.macAudioError();
    // Without a path the clip, the rename permission and the display name keep their defaults, so
    // readers of these facts need not ask the model again.
    if (f.path) {
        const ClipMap& clips = model.clips();
        if (auto found = clips.find(*f.path); found != clips.end()) f.clip = found->second;
        f.canRename = model.canRename(*f.path);
        f.displayName = model.displayName(*f.path);
    }
    return f;
}

BarFace playButton(const Facts& f) {
    return {f.playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
            std::nullopt,
            BarPaint::ink,
            f.loaded ? BarPaint::ok : BarPaint::wash,
            BarPaint::none,
            f.loaded,
            f.playing ? withShortcut("Pause (%1)", Command::playPauseTrack)
                      : withShortcut("Play (%1)", Command::playPauseTrack)};
}

QString title(const Facts& f) {
    // The order of these checks is the priority: a capture hides everything else, then loading,
    // then the two errors, and the track's name comes only after them.
    if (f.capturing) {
        if (f.capturePlaying) {
            const PlayingTrack& p = *f.capturePlaying;
            QString song = p.song;
            if (!p.artist.isEmpty()) song += QStringLiteral(" - ") + p.artist;
            // Song and clock are filled in one pass, so a percent sign followed by a digit in a
            // song title stays as it is.
            return tr("Capturing: %1 (%2)").arg(song, PlayingTrack::clock(p.position));
        }
        if (f.captureSeconds > 0) return tr("Capturing %1").arg(timeString(f.captureSeconds));
        return tr("Waiting for sound…");
    }
    if (f.loading) return tr("Loading…");
    if (f.error) return *f.error;
    if (f.macAudioError) return *f.macAudioError;
    if (f.name) return *f.name;
    return tr("Choose a Track…");
}

QString accessibleTitle() {
    return tr("Choose a backing track: played lately, your tracks folder, or any file");
}

std::optional<double> keptLength(const std::optional<ClipInfo>& clip) {
    // hasKeptTrim has to come first: the line below reads both trim ends without checking them.
    if (!clip || !clip->hasKeptTrim()) return std::nullopt;
    return *clip->trimEnd - *clip->trimStart;
}

QString titleHelp(const Facts& f) {
    const QString base = accessibleTitle();
    if (!f.path) return base;
    QStringList lines;
    // Lines go from the particular to the general: song, path, kept length, then what a click and
    // a right-click do. Missing details leave out their line and no gap.
    if (f.clip && f.clip->song) {
        QString line = *f.clip->song;
        if (auto detail = f.clip->detail()) line += QStringLiteral(" \u00B7 ") + *detail;
        lines << line;
    }
    lines << *f.path;
    if (auto kept = keptLength(f.clip))
        // The trim editor's clock without tenths: a hair added so 2:04.9999 reads as 2:05.
        lines
            << tr("Trimmed: %1 of the file is played.").arg(minutesAndSeconds(wholeSeconds(*kept + 0.0001)));
    lines << base << tr("Right-click to trim or rename it.");
    return lines.join(QLatin1Char('\n'));
}

Look look(const Facts& f) {
    // Warnings win over the inviting look, so a failed load with no track chosen is shown as a
    // failure.
    if (f.capturing || f.error || f.macAudioError) return Look::warning;
    // Inviting means that nothing is chosen and nothing is on its way; a track still loading
    // already gets the plain look.
    if (!f.name && !f.loaded && !f.loading) return Look::inviting;
    return Look::plain;
}

BarPaint content(Look l) {
    switch (l) {
    case Look::inviting:
        return BarPaint::ink;
    case Look::warning:
        return BarPaint::bad;
    case Look::plain:
        break;
    }
    return BarPaint::text;
}

BarPaint plate(Look l) {
    return l == Look::inviting ? BarPaint::accent : BarPaint::wash;
}

bool showsScissors(const Facts& f) {
    return f.path && keptLength(f.clip).has_value();
}

std::vector<MenuEntry> menuEntries(const Facts& f) {
    // An empty list means there is no menu to open. Otherwise trimming comes first, and renaming
    // follows where the model allows it.
    if (!f.path || !f.loaded || f.capturing) return {};
    std::vector<MenuEntry> entries{MenuEntry::trim};
    if (f.canRename) entries.push_back(MenuEntry::rename);
    return entries;
}

QString menuTitle(MenuEntry entry) {
    return entry == MenuEntry::trim ? tr("Trim This Track…") : tr("Rename This Track…");
}

bool showsTime(const Facts& f) {
    return f.loaded && !f.capturing;
}

QString timeText(const Facts& f) {
    return timeString(f.position) + QStringLiteral(" / ") + timeString(f.length);
}

double sliderEnd(double length) {
    // Keeps the slider's range from being empty at length 0. The constant stands first on purpose:
    // a NaN length fails the comparison inside max, and 0.1 is returned.
    return std::max(0.1, length);
}

double seekTarget(double value) {
    // Negative values and NaN both go to the start of the track.
    return value > 0 ? value : 0.0;
}

BarFace loopPill(bool looping) {
    return {QStringLiteral("repeat"),
            std::nullopt,
            looping ? BarPaint::accent : BarPaint::secondary,
            BarPaint::wash,
            BarPaint::none,
            true,
            looping ? tr("Looping the track (click to play once)") : tr("Playing once (click to loop)")};
}

std::optional<QString> droppedTrack(const QStringList& paths) {
    // The first path with a known audio extension wins and the rest are ignored. Just the part
    // after the last dot counts, in lower case: "Take.1.WAV" is checked as "wav". The file itself
    // is not opened.
    for (const QString& path : paths)
        if (AppModel::audioExtensions().contains(QFileInfo(path).suffix().toLower())) return path;
    return std::nullopt;
}

// ---- First row ----

SourceFacts sourceFacts(const AppModel& model) {
    SourceFacts f;
    f.macAudioEnabled = model.macAudioEnabled();
    f.macAudioSignal = model.transport.macAudioSignal();
    f.audioRunning = model.state().kind() == EngineState::Kind::running;
    f.systemAudio = model.status().systemAudio != 0;
    f.capturing = model.transport.capturing();
    f.pitch = model.transport.trackPitch();
    f.separation = model.separation();
    f.stemsReduced = model.stemsReduced();
    return f;
}

namespace {
std::optional<QString> titleIf(bool roomy, const char* english) {
    // No title at all, rather than an empty one, when there is no room for words.
    if (!roomy) return std::nullopt;
    return tr(english);
}
} // namespace

BarFace macAudioPill(const SourceFacts& f, bool roomy) {
    BarFace b;
    b.symbol = QStringLiteral("desktopcomputer");
    b.title = titleIf(roomy, "Computer Audio");
    if (f.macAudioEnabled) {
        // On but silent is drawn in the accent colour; it changes to the ok colour once a signal
        // arrives.
        b.tint = f.macAudioSignal ? BarPaint::ok : BarPaint::accent;
        b.fill = BarPaint::okWash;
        b.help = tr("Computer audio is on: songs and videos playing on this computer come out with your "
                    "guitar. Click to turn off.");
    } else {
        b.tint = BarPaint::text;
        b.fill = BarPaint::wash;
        b.help = tr("Play along with anything on this computer (a browser, a music app) through your "
                    "guitar's output");
    }
    return b;
}

std::optional<BarFace> capturePill(const SourceFacts& f, bool roomy) {
    // Shown when a capture could start, which takes running audio with system audio in it. A
    // capture already running keeps the pill whatever the audio does, so it can be stopped.
    if (!f.capturing && !(f.audioRunning && f.systemAudio)) return std::nullopt;
    BarFace b;
    b.symbol = f.capturing ? QStringLiteral("stop.fill") : QStringLiteral("record.circle");
    b.title = titleIf(roomy, f.capturing ? "Stop Capturing" : "Capture");
    b.tint = BarPaint::bad;
    b.fill = BarPaint::clear;
    b.outline = BarPaint::badLine;
    b.help = f.capturing ? tr("Stop and load what was captured as the backing track")
                         : tr("Capture what's playing on this computer as the backing track. It starts at "
                              "the first sound.");
    return b;
}

BarFace toolsPill(const SourceFacts& f, bool roomy) {
    BarFace b;
    b.symbol = QStringLiteral("wand.and.stars");
    b.title = titleIf(roomy, "Tools");
    // The colour shows on the closed popover's pill that the track is altered. A separation in
    // progress does not colour it and is told in the help alone.
    b.tint = f.pitch != 0 || f.stemsReduced ? BarPaint::accent : BarPaint::text;
    b.help = toolsHelp(f.pitch, f.separation, f.stemsReduced);
    return b;
}

QString toolsHelp(int pitch, const SeparationState& separation, bool stemsReduced) {
    QStringList parts;
    if (pitch != 0) parts << tr("Key %1").arg(AppModel::pitchText(pitch));
    // A running separation takes the place of the note on reduced parts, so at most two notes
    // stand before the general help, joined by a comma and closed with a full stop.
    if (separation.kind == SeparationState::Kind::working)
        parts << tr("separating…");
    else if (stemsReduced)
        parts << tr("parts turned down");
    const QString base = withShortcut("Track tools: change the key, take out the vocals and lead to play in "
                                      "their place, find the chords (%1)",
                                      Command::trackTools);
    if (parts.isEmpty()) return base;
    return parts.join(QStringLiteral(", ")) + QStringLiteral(". ") + base;
}

// ---- Speed and key ----

QString speedText(float speed) {
    // Halves away from zero, on the value as the single-precision speed holds it.
    const double percent = std::round(static_cast<double>(speed) * 100.0);
    return QString::number(static_cast<long long>(percent)) + QLatin1Char('%');
}

Stepper speedControl(float speed, bool loaded) {
    Stepper s;
    s.symbol = QStringLiteral("speedometer");
    s.value = speedText(speed);
    // Full speed is 1; the margin keeps a value just under it, left by single-precision
    // arithmetic, from counting as slowed down.
    s.moved = speed < 0.999f;
    s.enabled = loaded;
    // Relies on the last entry of trackSpeeds being the slowest. The margin stops a speed equal to
    // it but for rounding from offering one more step down.
    s.canLower = speed > AppModel::trackSpeeds.back() + 0.001f;
    s.canRaise = speed < 0.999f;
    s.lowerHelp = withShortcut("Slower, without changing the pitch (%1)", Command::slower);
    s.raiseHelp = withShortcut("Faster (%1)", Command::faster);
    s.valueHelp =
        tr("Speed: slow the track down without changing its pitch. Click to go back to full speed.");
    return s;
}

Stepper keyControl(int pitch, bool loaded) {
    Stepper s;
    s.value = tr("Key %1").arg(AppModel::pitchText(pitch));
    s.moved = pitch != 0;
    s.enabled = loaded;
    // The limits are -12 and 12, the same as in TrackTools::key, and the two must be changed
    // together.
    s.canLower = pitch >= -11;
    s.canRaise = pitch < 12;
    s.lowerHelp = withShortcut("Down a semitone (%1)", Command::keyDown);
    s.raiseHelp = withShortcut("Up a semitone (%1)", Command::keyUp);
    s.valueHelp = tr("Key: move the track up or down to suit your voice or your tuning, without changing its "
                     "speed. Click to go back to the original key.");
    return s;
}

// ---- Vocals ----

LeadFacts leadFacts(const AppModel& model) {
    return {model.transport.trackLoaded(), model.separation().kind == SeparationState::Kind::working,
            model.leadOut()};
}

BarFace leadPill(const LeadFacts& f, bool roomy) {
    BarFace b;
    b.enabled = f.loaded;
    if (f.out) {
        b.symbol = QStringLiteral("mic.slash.fill");
        b.title = titleIf(roomy, "Vocals Are Out");
        b.tint = BarPaint::ink;
        b.fill = BarPaint::accent;
        // The placeholder stands before the full stop, so without a key the sentence still ends
        // properly: "Click to bring them back."
        b.help = withShortcut("The vocals and the lead are out of the track. Click to bring them back (%1).",
                              Command::toggleLead);
    } else {
        b.symbol = QStringLiteral("mic.slash");
        b.title = titleIf(roomy, "Take Out Vocals");
        b.tint = BarPaint::text;
        b.fill = BarPaint::wash;
        b.help = withShortcut("Take the vocals and the lead out of the track, to sing or play in their place "
                              "(%1). The first time, the track is separated, which takes a moment.",
                              Command::toggleLead);
    }
    return b;
}

QString badgeText() {
    return tr("Separating…");
}

QString badgeHelp() {
    return tr("Separating the track into its parts. This happens once for each track.");
}

// ---- Section ----

SectionFacts sectionFacts(const AppModel& model) {
    const TransportModel& t = model.transport;
    return {t.trackLoaded(), t.sectionMark(), t.sectionStart(), t.sectionEnd(), t.trackLength()};
}

BarFace sectionPill(const SectionFacts& f, bool roomy) {
    BarFace b;
    b.enabled = f.loaded;
    // An end above 0 means a whole section is set, and it takes precedence over a lone mark.
    if (f.end > 0) {
        const QString span = timeString(f.start) + kEnDash + timeString(f.end);
        b.symbol = QStringLiteral("xmark");
        b.title = span;
        b.tint = BarPaint::ink;
        b.fill = BarPaint::accent;
        b.help = tr("Looping %1. Click to play the whole track.").arg(span);
    } else if (f.mark) {
        b.symbol = QStringLiteral("arrow.left.and.right");
        // The short form shows the start as set and the end as still open; below, "B" stands in
        // its place while nothing is marked.
        b.title = roomy ? tr("Set Loop End") : QStringLiteral("A") + kEnDash + QLatin1Char('?');
        b.tint = BarPaint::accent;
        b.help = tr("Section starts at %1. Click again where it should end.").arg(timeString(*f.mark));
    } else {
        b.symbol = QStringLiteral("arrow.left.and.right");
        b.title = roomy ? tr("Set Loop Start") : QStringLiteral("A") + kEnDash + QLatin1Char('B');
        b.tint = BarPaint::text;
        b.help = withShortcut("Loop a section: click at its start, then again at its end (%1)",
                              Command::markSection);
    }
    // Applied after the three cases, so the outline follows the mark itself and not the face
    // chosen above.
    if (f.mark) b.outline = BarPaint::accent;
    return b;
}

std::optional<QRectF> sectionMarkRect(const SectionFacts& f, double width) {
    const bool section = f.end > 0;
    if (!section && !f.mark) return std::nullopt;
    // Also keeps the divisions below from running on a zero or NaN length.
    if (!(f.length > 0)) return std::nullopt;
    const double start = section ? f.start : *f.mark;
    // Seconds are scaled to the width: at width 300 and length 200, a section from 50 to 100
    // starts at 75 and is 75 wide.
    const double x = width * start / f.length;
    const double w = section ? (f.end - f.start) / f.length * width : 2.0;
    // A lone mark is 2 wide, and a very short section is widened to the same so that it stays
    // visible.
    return QRectF(x, 0, std::max(2.0, w), 2);
}

} // namespace TrackFaces

} // namespace fv
