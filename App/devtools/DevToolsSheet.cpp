// The sheet tool: reads one sheet or Guitar Pro file as the application would and prints what it found.
#include "core/Localization.h"
#include "core/SettingsStore.h"
#include "devtools/DevTools.h"

#include "gp/GuitarPro.h"
#include "notation/Chord.h"
#include "sheet/LyricSheet.h"
#include "sheet/SheetFile.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fv::DevTools {
namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The user's languages for the texts of binary Guitar Pro files: the chosen interface language, else
// the system's.
std::vector<std::string> preferredLanguages() {
    const SettingsStore settings(false);
    QStringList languages;
    if (const std::optional<QString> chosen = AppLanguage::atLaunch(settings))
        languages = {*chosen};
    else
        languages = QLocale::system().uiLanguages();
    std::vector<std::string> out;
    for (const QString& language : languages)
        out.push_back(language.toStdString());
    return out;
}

// Text taken from the file, safe to show on a terminal.
QString shown(const std::string& text) {
    return printable(qs(text));
}

// The same for a name that stands inside a line of the output: a line break of its own shows as U+FFFD.
QString shownInLine(const std::string& text) {
    return shown(text).replace(QLatin1Char('\n'), QChar::ReplacementCharacter);
}

QString describe(const GuitarProError& error) {
    switch (error.kind) {
    case GuitarProError::Case::unsupported:
        if (error.version.empty()) return QStringLiteral("the song has no fretted track");
        return QStringLiteral("a Guitar Pro version this reader does not know (%1)")
            .arg(shownInLine(error.version));
    case GuitarProError::Case::notGuitarPro:
        return QStringLiteral("not a Guitar Pro file");
    case GuitarProError::Case::damaged:
        return QStringLiteral("the file is damaged or cut short");
    }
    return {};
}

QString describe(const SheetFile::Error& error) {
    if (const auto* own = std::get_if<SheetFile::ReadError>(&error))
        return *own == SheetFile::ReadError::tooBig ? QStringLiteral("larger than the 1 MB limit for text")
                                                    : QStringLiteral("not a text file");
    if (const auto* gp = std::get_if<GuitarProError>(&error)) return describe(*gp);
    return QString::fromLocal8Bit(std::get<std::error_code>(error).message());
}

// The Guitar Pro reader calls a file over its size limit damaged without reading it; say which it is.
QString describeGuitarPro(const SheetFile::Error& error, const std::filesystem::path& file) {
    const auto* gp = std::get_if<GuitarProError>(&error);
    std::error_code ec;
    if (gp && gp->kind == GuitarProError::Case::damaged) {
        const std::uintmax_t size = std::filesystem::file_size(file, ec);
        if (!ec && size > SheetFile::kMaxGuitarProBytes) return QStringLiteral("larger than the 64 MB limit");
    }
    return describe(error);
}

// Written as a whole number: an optional sign and digits, nothing else.
bool isWholeNumber(const QString& value) {
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    return digits.match(value).hasMatch();
}

// Its value; none when it doesn't fit.
std::optional<int64_t> wholeNumber(const QString& value) {
    std::string s = value.toStdString();
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    if (s.empty() || s[0] == '+') return std::nullopt;
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return n;
}

// A tempo cut to its whole part, written in full whatever its size.
QString truncated(double value) {
    return QString::number(std::trunc(value), 'f', 0);
}

} // namespace

int sheetOf(const QString& path) {
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    const std::vector<std::string> languages = preferredLanguages();
    const QString cannotRead = QStringLiteral("can't read ") + path + QStringLiteral(": ");

    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');

    ImportedSheet sheet;
    if (GuitarPro::isExtension(extension)) {
        // A track asked for by a whole number; anything else leaves the song's default track in use.
        const std::optional<QString> asked = value(QStringLiteral("--gp-track"));
        const bool numbered = asked && isWholeNumber(*asked);

        const SheetFile::Result<GPSong> read = SheetFile::readGuitarPro(file, languages);
        if (!read) fail(cannotRead + describeGuitarPro(read.error(), file));
        const GPSong& song = read.value();

        QStringList tracks;
        for (std::size_t i = 0; i < song.tracks.size(); ++i) {
            const GPTrack& t = song.tracks[i];
            const QString kind = t.isPercussion ? QStringLiteral("drums")
                                                : countOf(qsizetype(t.strings.size()), "string", "strings");
            tracks << QStringLiteral("%1. %2 (%3)").arg(QString::number(i + 1), shownInLine(t.name), kind);
        }
        printLine(shownInLine(song.title) + QStringLiteral(" / ") + shownInLine(song.artist) +
                  QStringLiteral(": ") + countOf(qsizetype(song.bars.size()), "bar", "bars") +
                  QStringLiteral(", ") + truncated(song.tempo) + QStringLiteral(" bpm, tracks: ") +
                  tracks.join(QStringLiteral(", ")));

        int track = 0;
        if (numbered) {
            // A number too large for any count is no track either.
            const std::optional<int64_t> n = wholeNumber(*asked);
            if (!n || *n < 1 || *n > int64_t(song.tracks.size())) fail(QStringLiteral("no fretted track"));
            track = int(*n - 1);
        } else {
            const std::optional<int> fallback = song.defaultTrack();
            if (!fallback) fail(QStringLiteral("no fretted track"));
            track = *fallback;
        }
        sheet = song.sheet(track);
    } else {
        const SheetFile::ReadResult read = SheetFile::read(file, languages);
        if (!read) fail(cannotRead + describe(read.error()));
        sheet = read.sheet();
    }

    printLine(QStringLiteral("tempo ") + (sheet.bpm ? truncated(*sheet.bpm) : QStringLiteral("-")) +
              QStringLiteral(", beats in a bar ") +
              (sheet.beatsPerBar ? QString::number(*sheet.beatsPerBar) : QStringLiteral("-")));
    printLine(QStringLiteral("progression: ") +
              (sheet.progression ? shown(*sheet.progression).replace(QLatin1Char('\n'), QStringLiteral(" / "))
                                 : QStringLiteral("-")));

    const LyricSheet parsed(sheet.text);
    int tabBlocks = 0;
    for (const LyricLine& line : parsed.lines)
        if (line.tab()) ++tabBlocks;
    QStringList chords;
    for (const Chord& chord : parsed.chords())
        chords << shownInLine(chord.text());
    printLine(QStringLiteral("sheet: ") + (parsed.title ? shownInLine(*parsed.title) : QStringLiteral("-")) +
              QStringLiteral(" by ") + (parsed.artist ? shownInLine(*parsed.artist) : QStringLiteral("-")) +
              QStringLiteral(", ") + countOf(tabBlocks, "tab block", "tab blocks") +
              QStringLiteral(", chords ") + chords.join(QLatin1Char(' ')));
    printLine(shown(sheet.text));
    return 0;
}

} // namespace fv::DevTools
