// The developer command line: analysis tools, self-checks and key tools that run instead of the window.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace fv {
struct TrackAudio;
}

namespace fv::DevTools {

// The process's arguments, program path first. Set once at start.
void setArguments(const QStringList& arguments);
const QStringList& arguments();

// True when any developer flag stands among the arguments, with or without its value.
bool requested();
// The argument right after the first occurrence of `flag`; absent when the flag is missing or last.
std::optional<QString> value(const QString& flag);
bool has(const QString& flag);

// A flag and whether it takes the argument after it as its value.
struct Flag {
    const char* flag;
    bool takesValue;
};
// Every flag of the developer modes and their options, built or not, so none of them is taken for a
// typing mistake.
std::vector<Flag> flags();

// Writes `message` and a line feed to standard error and ends the process with status 1.
[[noreturn]] void fail(const QString& message);
// Writes one line to standard output. When standard output takes nothing (a full disk, a closed pipe),
// what the mode made (`made`) is removed and the process ends with status 1.
void printLine(const QString& line);
// A file or folder the mode made, removed again should its output not reach standard output.
void made(const QString& path);
// The audio file at `path`, decoded; one that doesn't read ends the process through `fail`.
TrackAudio readTrack(const QString& path);

// Text taken from a file, safe to show on a terminal: control characters other than line feeds and tabs
// (an escape sequence that would re-title or recolour the terminal) become U+FFFD.
QString printable(const QString& text);

// A count with its noun in the form the number takes in English, as the tools print it whatever the
// interface language: "1 preset", "0 presets", "2 presets".
QString countOf(long long n, const char* one, const char* many);

// A new path in the temporary folder: `prefix` followed by a new UUID in upper case. Nothing is made.
QString temporaryPath(const QString& prefix);

// "--chords-of FILE [--half] [--double]": the tempo, metre, bars, tuning and chords found in a track, as
// a summary line and progression text. Returns the exit status; failures end the process through `fail`.
int chordsOf(const QString& path);

// "--separate FILE [--stem-model MODEL] [--stems LIST] [--lower] [--out FILE]": splits the track, prints
// what came out and how loud each stem is, and optionally writes the track without the chosen stems.
// Returns the exit status; failures end the process through `fail`.
int separate(const QString& path);

// "--sheet-of FILE [--gp-track N]": what the sheet reader finds in a sheet or Guitar Pro file. Returns
// the exit status; failures end the process through `fail`.
int sheetOf(const QString& path);

// "--pack-info PACK [--export FILE]": installs a pack into a scratch folder, lists its presets and
// impulse responses, and optionally exports it again. Returns the exit status; failures end the process
// through `fail`.
int packInfo(const QString& path);

// "--self-test FILE": key changes, stems and chord finding of the model on a backing track, one line per
// check and the verdict; 0 when every check passed, else 1. A wait that times out ends through `fail`.
int selfTest(const QString& path);

// "--rig-json": prints the rig's layout, units, factory presets and parameter ranges as one JSON line.
int rigJSON(const QString& unused);

// Writes `message` and a line feed to standard error and ends the process with status 2: a key tool
// used wrongly.
[[noreturn]] void stop(const QString& message);

// What a key tool ends with: the line it prints, or the message it stops with.
struct KeyToolOutcome {
    std::optional<QString> line;
    QString message;
};

// "--update-key --out FILE": makes an update signing key pair, writes the private half to a new file
// that only its owner may read (never over anything already there) and prints the public half.
int updateKey(const QString& unused);
KeyToolOutcome makeUpdateKey(const std::optional<QString>& out);

// "--sign-update ARCHIVE --key FILE": signs an update archive with the private key in FILE, checks the
// signature against the keys this copy trusts, and prints the feed's "size" and "signature" members.
int signUpdate(const QString& archive);
KeyToolOutcome signArchive(const QString& archive, const std::optional<QString>& keyFile,
                           const QStringList& trusted);

// "--update-test": rehearses the whole update with keys made for the run: signatures, feeds, downloads
// and unpacking from files, then, from an installed copy, an install into a copy of it in a temporary
// folder. Prints one line per check and the summary; 0 when every check passed, else 1.
int updateTest(const QString& unused);

// The mode `run` picks: the first in table order whose flag (and value, where it takes one) is present.
struct Chosen {
    QString flag;
    QString value; // empty for a mode that takes none
    bool operator==(const Chosen&) const = default;
};
std::optional<Chosen> chosen();

// The flags of the modes, in table order.
std::vector<Flag> modeFlags();

// "--stem-download-test [--live]": the stem model's offer, download, signature check and install,
// rehearsed on fixtures made for the run, or with "--live" against the makers' offer. One line per
// check and the verdict; 0 when every check passed, else 1.
int stemDownloadTest(const QString& unused);

// Runs the first mode whose flag (and value, where it takes one) is present; ends the process with its
// status, or with 0 when no mode applies.
[[noreturn]] void run();

} // namespace fv::DevTools
