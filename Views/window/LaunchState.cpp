/*
 * Turns command-line flags into changes to the model, so that a window can start in a chosen
 * state. apply first checks for "--no-audio" and then works through the flags in the order of its
 * code, not of the command line. It finds them with has and value, and the readers turn their text
 * into numbers, chords or a size. A value that does not read is skipped without a message, and the
 * remaining flags still apply.
 */
#include "window/LaunchState.h"

#include "core/AppModel.h"
#include "sheet/SheetFile.h"
#include "song/Progression.h"
#include "updates/Updater.h"

#include <QTimer>
#include <QUuid>

#include <charconv>
#include <cmath>

namespace fv::LaunchState {
namespace {

using namespace std::chrono_literals;

// Makes the QString that has and value compare with; the flag names are plain Latin-1 literals.
QString flag(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

// Fixed contents make every demonstration look alike; only the download address is taken from the
// Updater.
AppRelease demonstrationRelease() {
    AppRelease r;
    r.version = QStringLiteral("1.0.0");
    r.build = 99;
    r.minimumSystem = QStringLiteral("14.0");
    r.url = Updater::downloadPage();
    r.size = 5'300'000;
    r.notes = QStringList{QStringLiteral("Meeting Mode keeps its levels between calls."),
                          QStringLiteral("Rhythm scroll follows the song's time signature.")};
    return r;
}

// The search starts at 1 to pass over the program's path. A missing flag gives -1, and so does an
// empty list.
bool has(const QStringList& arguments, const QString& flag) {
    return arguments.indexOf(flag, 1) >= 1;
}

std::optional<QString> value(const QStringList& arguments, const QString& flag) {
    const qsizetype at = arguments.indexOf(flag, 1);
    // The second test covers a flag that comes last: with three arguments and the flag at 2, there
    // is nothing at 3 to return.
    if (at < 1 || at + 1 >= arguments.size()) return std::nullopt;
    return arguments[at + 1];
}

namespace {

// The number's characters, without one leading "+" (a "+" before a "-" stays, so it does not read). A
// character beyond Latin-1 turns into "?", which no number holds.
QByteArray numberText(QStringView text) {
    // std::from_chars takes a leading "-" but no "+", so one "+" is removed: "+5" becomes "5".
    // "++5" keeps one and "+-5" keeps both, and neither reads; a lone "+" is left to fail too.
    QByteArray bytes = text.toLatin1();
    if (bytes.size() > 1 && bytes[0] == '+' && bytes[1] != '-') bytes.remove(0, 1);
    return bytes;
}

} // namespace

std::optional<int> wholeNumber(QStringView text) {
    const QByteArray bytes = numberText(text);
    const char* end = bytes.constData() + bytes.size();
    int n = 0;
    const auto [stop, ec] = std::from_chars(bytes.constData(), end, n, 10);
    // An empty text or a number beyond an int, such as "2147483648", sets ec. Trailing characters
    // do not, so "12px" is caught by stop not reaching the end.
    if (ec != std::errc() || stop != end) return std::nullopt;
    return n;
}

std::optional<double> decimal(QStringView text) {
    const QByteArray bytes = numberText(text);
    const char* end = bytes.constData() + bytes.size();
    double n = 0;
    const auto [stop, ec] = std::from_chars(bytes.constData(), end, n, std::chars_format::general);
    // from_chars reads "nan" as a valid number, so it needs its own test. "inf" passes, and
    // callers that need a finite value check for themselves.
    if (ec != std::errc() || stop != end || std::isnan(n)) return std::nullopt;
    return n;
}

// Keeps the order of the text and any repeated chord.
std::vector<Chord> chordList(const QString& text) {
    std::vector<Chord> chords;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (std::optional<Chord> chord = Chord::parse(piece.toStdString())) chords.push_back(*chord);
    return chords;
}

std::optional<QSize> windowSize(const QString& text) {
    std::vector<double> numbers;
    for (const QString& piece : text.split(QLatin1Char('x'), Qt::SkipEmptyParts))
        if (std::optional<double> n = decimal(piece); n && std::isfinite(*n)) numbers.push_back(*n);
    if (numbers.size() != 2) return std::nullopt;
    return QSize(qRound(numbers[0]), qRound(numbers[1]));
}

bool apply(AppModel& model, const QStringList& args, const Hooks& hooks) {
    if (!has(args, flag("--no-audio"))) return false;
    ChordBook& book = model.chordBook;

    if (auto folder = value(args, flag("--sheets"))) model.sheetFolder = *folder;
    if (auto path = value(args, flag("--lyrics"))) {
        const SheetFile::ReadResult read = SheetFile::read(path->toStdString());
        // A sheet that cannot be read leaves the model as it was.
        if (read) model.show(read.sheet(), *path);
    }
    if (auto text = value(args, flag("--progression"))) {
        book.setProgression(text->toStdString());
        book.showsProgression = true;
        book.visible = true;
    }
    if (auto text = value(args, flag("--chords"))) {
        for (const Chord& chord : chordList(*text))
            book.add(chord);
        book.visible = true;
    }
    if (auto name = value(args, flag("--placing")))
        if (std::optional<Chord> chord = Chord::parse(name->toStdString())) {
            book.show(*chord);
            book.placing = *chord;
        }
    if (has(args, flag("--rhythm"))) {
        book.rhythmScroll = true;
        book.lyricsScrolling = true;
    }
    if (auto path = value(args, flag("--track"))) model.loadTrack(*path, 1.0f, 0, {}, false);
    if (has(args, flag("--track-library"))) model.showTrackLibrary = true;
    if (auto name = value(args, flag("--demo-song"))) {
        Song song;
        song.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
        song.name = name->toStdString();
        // The list is replaced before the id is set, so that whoever hears of the new id can
        // already find its song.
        model.songs = std::vector<Song>{song};
        model.currentSongID = QString::fromStdString(song.id);
    }
    if (auto name = value(args, flag("--preset-name")))
        for (const Preset& preset : model.presets())
            if (preset.name == *name) {
                // The first preset with the name wins. Leaving the loop right after loading also
                // means that the list is not walked any further once the model has changed.
                model.load(preset);
                break;
            }
    // Comes after "--placing", so when both are given this chord is the last one shown.
    if (auto name = value(args, flag("--select")))
        if (std::optional<Chord> chord = Chord::parse(name->toStdString())) book.show(*chord);
    if (has(args, flag("--rig")) || has(args, flag("--tone"))) {
        book.lyricsVisible = false;
        // Either flag leaves the lyrics page, but "--rig" alone decides about the full rig, also
        // when "--tone" is given with it.
        model.showsFullRig = has(args, flag("--rig"));
    }
    if (has(args, flag("--all-pedals"))) model.showsAllPedals = true;
    if (has(args, flag("--advanced"))) model.advanced = true;
    if (auto text = value(args, flag("--window-size")))
        if (std::optional<QSize> size = windowSize(*text); size && hooks.resize) {
            // The hook is copied because hooks is only a reference and may be gone when the timer
            // fires. The zero delay puts the resize off until the event loop runs, after apply has
            // returned.
            const auto resize = hooks.resize;
            QTimer::singleShot(0, [resize, s = *size] { resize(s); });
        }
    if (has(args, flag("--meeting-on"))) {
        // Meeting Mode goes on only with a device to send to; the device choice comes with Meeting Mode.
        model.refreshDevices();
    }
    if (has(args, flag("--meeting")) || has(args, flag("--meeting-on"))) model.showMeeting = true;
    if (has(args, flag("--stem-offer")) || has(args, flag("--stem-downloading"))) {
        // "--stem-downloading" is enough by itself: it opens the same offer and selects its
        // downloading form.
        model.showStemOfferDemonstration(has(args, flag("--stem-downloading")));
        model.showTrackTools = true;
    }
    if (has(args, flag("--update-ready"))) {
        // The state is set before the panel is asked for, so the panel finds a release when it
        // opens.
        model.update = UpdateState::ready(demonstrationRelease());
        model.showUpdate = true;
        if (has(args, flag("--update-quit")) && hooks.quitForUpdate) {
            const auto quit = hooks.quitForUpdate;
            // Works only together with "--update-ready". The sheet stays up for three seconds
            // before the copied hook runs.
            QTimer::singleShot(3s, [quit] { quit(); });
        }
    }
    return true;
}

} // namespace fv::LaunchState
