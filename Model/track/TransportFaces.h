// What the transport bar at the foot of the window shows and what its clicks do, decided apart from
// drawing: the minutes-and-seconds text, the looper's state, bar, time and buttons, the recorder's status,
// the track button's title, help, colours and menu, the pills of the first row, the speed and key
// steppers, the take-out-vocals and section pills and the section's mark under the slider.
// Texts come back localised; help texts name the menu command's shortcut from the window's menu table.
#pragma once

#include "core/ModelTypes.h"
#include "track/Clips.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace fv {

class AppModel;
enum class Command;

// The whole seconds (floored, a negative count as 0) as minutes and seconds: "0:59", "62:05".
QString timeString(double seconds);

// The colours of the bar's faces: the palette's named colours and the few mixes the bar paints with.
enum class BarPaint {
    none,
    text,
    secondary,
    accent,
    ok,
    warn,
    bad,
    ink,     // black at 85 %, on a coloured fill
    wash,    // white at 8 %, the quiet fill of buttons and pills
    okWash,  // ok at 14 %
    badLine, // bad at 70 %, an outline
    clear,
};

// A round button or a pill: what it shows, whether it works and what its tooltip says.
struct BarFace {
    QString symbol;
    std::optional<QString> title{}; // pills only; none: the symbol alone
    BarPaint tint = BarPaint::text;
    BarPaint fill = BarPaint::wash;
    BarPaint outline = BarPaint::none;
    bool enabled = true;
    QString help{};

    bool operator==(const BarFace&) const = default;
};

// The help text of a command that has a key: "Record a loop (Ctrl+L)". `english` holds "%1" for the key.
QString withShortcut(const char* english, Command command);

// The share of a progress bar that is filled: the fraction held to 0...1 (not a number: empty).
double filledFraction(double fraction);

// ---- The looper panel ----
namespace Looper {

struct Facts {
    int32_t state = 0; // 0 empty, 1 recording, 2 playing, 3 overdubbing, 4 stopped
    double position = 0;
    double length = 0;
    double max = 60;
    bool canUndo = false;
    bool canRedo = false;
};
Facts facts(const AppModel& model);

QString stateText(int32_t state);
BarPaint stateColour(int32_t state);
// Recording: the take's share of the longest loop (at least 1 s); otherwise the place in the loop.
double progress(const Facts& facts);
QString timeText(const Facts& facts);

// The four buttons and the engine's command each sends.
inline constexpr int32_t kMain = 1, kStop = 2, kUndo = 4, kClear = 5;
BarFace mainButton(int32_t state);
BarFace stopButton(int32_t state);
BarFace undoButton(const Facts& facts);
BarFace clearButton(int32_t state);

} // namespace Looper

// ---- The recorder panel ----
namespace Recorder {

struct Status {
    QString text;
    BarPaint colour = BarPaint::secondary;
    bool operator==(const Status&) const = default;
};
// The time while recording, else the last error, else "Ready".
Status status(bool recording, double seconds, const std::optional<QString>& error);
// A running recording can always be stopped; a new one starts only while audio runs.
bool recordEnabled(bool audioRunning, bool recording);
// `folder` is the recordings folder as the player reads it ("~/Music/Fretvane").
QString recordHelp(bool recording, const QString& folder);
// The folder with the home folder written "~".
QString shownFolder(const QString& folder, const QString& home);
QString diHelp();
QString folderHelp();

} // namespace Recorder

// ---- The track panel ----
namespace TrackFaces {

// What the track panel reads, gathered once per redraw.
struct Facts {
    bool loaded = false;
    bool playing = false;
    bool looping = false;
    double position = 0;
    double length = 0;
    bool capturing = false;
    double captureSeconds = 0;
    std::optional<PlayingTrack> capturePlaying{};
    bool loading = false;
    std::optional<QString> name{};
    std::optional<QString> path{};
    std::optional<QString> error{};
    std::optional<QString> macAudioError{};
    std::optional<ClipInfo> clip{}; // the path's clip record
    bool canRename = false;
    QString displayName{}; // the clip's name, else the file name without its extension
};
Facts facts(const AppModel& model);

BarFace playButton(const Facts& facts);
QString title(const Facts& facts);
QString titleHelp(const Facts& facts);
QString accessibleTitle();

enum class Look { inviting, warning, plain };
Look look(const Facts& facts);
// Content and fill of each look.
BarPaint content(Look look);
BarPaint plate(Look look);
// The scissors stand by the title while the loaded file plays a kept trim.
bool showsScissors(const Facts& facts);
// The kept part's length in seconds, when the file keeps a trim.
std::optional<double> keptLength(const std::optional<ClipInfo>& clip);

// The track button's context menu.
enum class MenuEntry { trim, rename };
std::vector<MenuEntry> menuEntries(const Facts& facts);
QString menuTitle(MenuEntry entry);

// "1:05 / 3:40", shown only while a track is loaded and no capture runs.
bool showsTime(const Facts& facts);
QString timeText(const Facts& facts);
// The slider runs from 0 to the larger of 0.1 and the length.
double sliderEnd(double length);
// Where a move of the slider seeks to: never below 0.
double seekTarget(double value);

BarFace loopPill(bool looping);

// Of dropped files, in order, the first whose extension (in lower case) is a track's; none refuses the drop.
std::optional<QString> droppedTrack(const QStringList& paths);

// The first row's pills: computer audio, capture (only while it can run or runs) and tools.
struct SourceFacts {
    bool macAudioEnabled = false;
    bool macAudioSignal = false;
    bool audioRunning = false;
    bool systemAudio = false;
    bool capturing = false;
    int pitch = 0;
    SeparationState separation{};
    bool stemsReduced = false;
};
SourceFacts sourceFacts(const AppModel& model);
BarFace macAudioPill(const SourceFacts& facts, bool roomy);
std::optional<BarFace> capturePill(const SourceFacts& facts, bool roomy);
BarFace toolsPill(const SourceFacts& facts, bool roomy);
// "Key +2, parts turned down. Track tools: …"
QString toolsHelp(int pitch, const SeparationState& separation, bool stemsReduced);

// The speed and key steppers.
struct Stepper {
    std::optional<QString> symbol{};
    QString value;
    bool moved = false;
    bool enabled = false;
    bool canLower = false;
    bool canRaise = false;
    QString lowerHelp;
    QString raiseHelp;
    QString valueHelp;
    bool operator==(const Stepper&) const = default;
};
Stepper speedControl(float speed, bool loaded);
Stepper keyControl(int pitch, bool loaded);
// "75%": the speed in percent, halves away from zero.
QString speedText(float speed);

// The take-out-vocals pill, or the separation badge while a separation works.
struct LeadFacts {
    bool loaded = false;
    bool working = false; // a separation runs
    bool out = false;     // a lead stem is turned down
};
LeadFacts leadFacts(const AppModel& model);
BarFace leadPill(const LeadFacts& facts, bool roomy);
QString badgeText();
QString badgeHelp();

// The section pill and the mark under the slider.
struct SectionFacts {
    bool loaded = false;
    std::optional<double> mark{};
    double start = 0;
    double end = 0;
    double length = 0;
};
SectionFacts sectionFacts(const AppModel& model);
BarFace sectionPill(const SectionFacts& facts, bool roomy);
// The mark's rectangle within a strip `width` wide and 2 high: from the start's place, the section's
// width or 2 for a mark alone, never narrower than 2; none with nothing to mark or no length.
std::optional<QRectF> sectionMarkRect(const SectionFacts& facts, double width);

} // namespace TrackFaces

} // namespace fv
