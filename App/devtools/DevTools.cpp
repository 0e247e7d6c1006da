/*
 * Picks one developer mode from the command line by a fixed table, runs its handler and ends the
 * process with the status it returns. The arguments are stored once and must be set before
 * anything asks for a flag; until then no flag is found. Handlers get only their mode's own value
 * and look up further options in the same stored list. Output goes through one line writer that
 * reports failed writes, so a mode whose output is lost can have its recorded files removed before
 * the process ends.
 */
#include "devtools/DevTools.h"
#include "core/AppModel.h"
#include "core/TemporaryFolder.h"
#include "devtools/MeetingSelfCheck.h"
#include "devtools/SheetSelfCheck.h"
#include "track/TrackAudio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fv::DevTools {
namespace {

QStringList& storedArguments() {
    static QStringList list;
    return list;
}

// The options serve only the list of known flags; choosing a mode never looks at them.
struct Mode {
    const char* flag;
    bool takesValue;
    // Runs the mode and returns its exit status.
    std::function<int(const QString& value)> handler;
    // The further options the mode reads.
    std::vector<Flag> options = {};
};

// Order matters: when several modes are asked for, the earlier row wins, so "--rig-json
// --sheet-test" runs the sheet test.
const std::vector<Mode>& modes() {
    static const std::vector<Mode> table = {
        {"--chords-of", true, chordsOf, {{"--half", false}, {"--double", false}}},
        {"--separate",
         true,
         separate,
         {{"--stem-model", true}, {"--stems", true}, {"--lower", false}, {"--out", true}}},
        {"--sheet-of", true, sheetOf, {{"--gp-track", true}}},
        {"--pack-info", true, packInfo, {{"--export", true}}},
        {"--self-test", true, selfTest},
        {"--sheet-test", false, sheetTest},
        {"--meeting-check", false, meetingCheck, {{"--out", true}, {"--send", true}, {"--hear", true}}},
        {"--rig-json", false, rigJSON},
        {"--update-test", false, updateTest},
        {"--stem-download-test", false, stemDownloadTest, {{"--live", false}}},
        {"--update-key", false, updateKey, {{"--out", true}}},
        {"--sign-update", true, signUpdate, {{"--key", true}}},
    };
    return table;
}

// False when the stream did not take the whole line.
bool writeLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream) ==
                         static_cast<size_t>(bytes.size());
    // A full disk or closed pipe may show only when the buffer is flushed, so both results count.
    // The flush stands first so that it also runs after a short write.
    return std::fflush(stream) == 0 && written;
}

QStringList& madePaths() {
    static QStringList list;
    return list;
}

} // namespace

void setArguments(const QStringList& arguments) {
    storedArguments() = arguments;
}

const QStringList& arguments() {
    return storedArguments();
}

bool has(const QString& flag) {
    // The program path is skipped, so it can't pass for a flag.
    return arguments().mid(1).contains(flag);
}

bool requested() {
    // A flag missing its value counts here but not in `chosen`; `run` then ends with status 0
    // unless another mode applies.
    for (const Mode& mode : modes())
        if (has(QLatin1String(mode.flag))) return true;
    return false;
}

std::optional<QString> value(const QString& flag) {
    const QStringList& args = arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i] == flag) return i + 1 < args.size() ? std::optional<QString>(args[i + 1]) : std::nullopt;
    return std::nullopt;
}

TrackAudio readTrack(const QString& path) {
    auto decoded = AppModel::decodeTrack(path);
    if (!std::holds_alternative<DecodedTrack>(decoded)) fail(QStringLiteral("can't read ") + path);
    TrackAudio track;
    track.path = path;
    // Only the samples are moved out, so the rate can still be read from the same result
    // afterwards.
    track.hold(std::move(std::get<DecodedTrack>(decoded).samples));
    track.rate = std::get<DecodedTrack>(decoded).rate;
    return track;
}

void fail(const QString& message) {
    writeLine(stderr, message);
    // `_Exit` runs no destructors or exit handlers and need not flush streams, so earlier lines
    // are pushed out by hand.
    std::fflush(stdout);
    std::_Exit(1);
}

void stop(const QString& message) {
    writeLine(stderr, message);
    std::fflush(stdout);
    std::_Exit(2);
}

void printLine(const QString& line) {
    if (writeLine(stdout, line)) return;
    // Kept before the removals below, which can overwrite `errno`.
    const int error = errno;
    // What the output was to announce (a key whose public half it held, a file it named) goes with it.
    for (const QString& path : madePaths()) {
        // `isDir` follows links, so a link to a folder is told apart and only the link is removed,
        // not the folder's contents.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    // A reader that went away (a pipe into `head`) needs no word; anything else is said.
    if (error != EPIPE)
        writeLine(stderr, QStringLiteral("fretvane: couldn't write to standard output: ") +
                              QString::fromLocal8Bit(std::strerror(error)));
    std::_Exit(1);
}

// Call this before printing the line that announces the path, or a failed write leaves it behind.
void made(const QString& path) {
    madePaths().append(path);
}

QString printable(const QString& text) {
    QString out = text;
    // Carriage returns are replaced too. Control characters are all single UTF-16 units, so
    // surrogate pairs stay whole.
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control && c != u'\n' && c != u'\t') c = QChar::ReplacementCharacter;
    return out;
}

QString countOf(long long n, const char* one, const char* many) {
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

QString temporaryPath(const QString& prefix) {
    return QDir(temporaryFolder())
        .filePath(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

std::vector<Flag> flags() {
    std::vector<Flag> out;
    for (const Mode& mode : modes()) {
        out.push_back({mode.flag, mode.takesValue});
        // Options shared by several modes, such as "--out", appear once for each of them.
        out.insert(out.end(), mode.options.begin(), mode.options.end());
    }
    return out;
}

std::vector<Flag> modeFlags() {
    std::vector<Flag> out;
    for (const Mode& mode : modes())
        out.push_back({mode.flag, mode.takesValue});
    return out;
}

std::optional<Chosen> chosen() {
    for (const Mode& mode : modes()) {
        const QString flag = QLatin1String(mode.flag);
        if (mode.takesValue) {
            // A flag standing last has no value and is passed over: "--sheet-test --sheet-of"
            // gives the sheet test, though "--sheet-of" is earlier in the table.
            if (const std::optional<QString> argument = value(flag)) return Chosen{flag, *argument};
        } else if (has(flag)) {
            return Chosen{flag, QString()};
        }
    }
    return std::nullopt;
}

void run() {
    if (const std::optional<Chosen> mode = chosen()) {
        // The flag came from this same table, so the search always finds a row.
        const auto found = std::find_if(modes().begin(), modes().end(),
                                        [&](const Mode& m) { return mode->flag == QLatin1String(m.flag); });
        const int status = found->handler(mode->value);
        std::fflush(stdout);
        std::exit(status);
    }
    std::fflush(stdout);
    std::exit(0);
}

} // namespace fv::DevTools
