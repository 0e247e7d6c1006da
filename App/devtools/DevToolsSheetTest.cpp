// "--sheet-test", its run and its first half: lyric cells, placing and moving chords, headings, the rhythm
// plan and what a music player reports.
#include "devtools/SheetSelfCheck.h"

#include "core/Localization.h"
#include "notation/RhythmPlan.h"
#include "sheet/LyricSheet.h"
#include "text/Text.h"
#include "track/Clips.h"
#include "track/NowPlaying.h"

#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fv::DevTools {
namespace {

// A song title of three ideographs, a lyric line of four, and a singer's name of three.
const std::string kT = "月亮船";
// Built from kT, so it must stay below it: globals in one file are initialised in the order they
// are defined.
const std::string kL = kT + "歌";
const std::string kA = "王小明";

// The length is passed along because a string_view need not end in a zero byte.
QString q(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString joined(const std::vector<QString>& parts, const QString& separator = QStringLiteral(", ")) {
    QStringList list;
    for (const QString& p : parts)
        list << p;
    return list.join(separator);
}

// Up to ten significant digits without trailing zeros, so 20.0 shows as 20 and 0.25 as 0.25.
QString number(double v) {
    return QString::number(v, 'g', 10);
}

QString numbers(const std::vector<double>& values) {
    std::vector<QString> parts;
    for (double v : values)
        parts.push_back(number(v));
    return joined(parts, QStringLiteral(","));
}

// An index past the end gives an empty cell, so a line that splits into too few cells makes the
// comparison that follows come out wrong instead of reading outside the list.
LyricCell cell(std::string_view line, size_t index) {
    const std::vector<LyricCell> cells = LyricSheet::cells(line);
    return index < cells.size() ? cells[index] : LyricCell{};
}

// Fixed measures: 20 points a character of text, 15 a character of a chord plus 5.
std::vector<double> chordRoom(std::string_view line) {
    // With these measures the chord Am is 35 wide, G is 20 and F#m7 is 65, against 20 for a single
    // ideograph. The expected numbers in lyricCells are worked out from them, so changing a
    // measure means working those out again.
    return LyricSheet::chordSlots(
        LyricSheet::cells(line), [](std::string_view t) { return 20.0 * double(text::count(t)); },
        [](std::string_view c) { return 15.0 * double(text::count(c)) + 5.0; });
}

std::vector<std::string> cellTexts(std::string_view line) {
    std::vector<std::string> out;
    for (const LyricCell& c : LyricSheet::cells(line))
        out.push_back(c.text);
    return out;
}

// Each text stands in quotes so that a space kept at the end of a cell can be seen.
QString textsOf(std::string_view line) {
    std::vector<QString> parts;
    for (const std::string& t : cellTexts(line))
        parts.push_back(QLatin1Char('"') + q(t) + QLatin1Char('"'));
    return joined(parts, QStringLiteral(" "));
}

// Gives chord, text and, if asked, offset: the first cell of "[Am]月" reads "Am:月@4", and a cell
// without a chord starts with "-".
QString described(const LyricCell& c, bool withOffset) {
    QString s = (c.chord ? q(*c.chord) : QStringLiteral("-")) + QLatin1Char(':') + q(c.text);
    if (withOffset) s += QLatin1Char('@') + QString::number(c.offset);
    return s;
}

QString cellsOf(std::string_view line, bool withOffset) {
    std::vector<QString> parts;
    for (const LyricCell& c : LyricSheet::cells(line))
        parts.push_back(described(c, withOffset));
    return joined(parts, QStringLiteral(" "));
}

void lyricCells(SelfCheck& run) {
    // Offsets count characters, not UTF-8 bytes, and include the chord brackets. "[Am]" fills 0 to
    // 3, so the three ideographs are at 4, 5 and 6; "[F]" fills 7 to 9 and 歌 is at 10. The space
    // at 11 belongs to 歌, which puts "know, " at 12 and "yes" at 18.
    const std::string first = "[Am]" + kT + "[F]" + "歌" + " know, yes";
    {
        const std::vector<LyricCell> cells = LyricSheet::cells(first);
        std::vector<std::string> texts;
        std::vector<std::optional<std::string>> chords;
        std::vector<int> offsets;
        for (const LyricCell& c : cells) {
            texts.push_back(c.text);
            chords.push_back(c.chord);
            offsets.push_back(c.offset);
        }
        const std::vector<std::string> wantTexts = {"月", "亮", "船", "歌 ", "know, ", "yes"};
        const std::vector<std::optional<std::string>> wantChords = {"Am", {}, {}, "F", {}, {}};
        run.check(texts == wantTexts && chords == wantChords &&
                      offsets == std::vector<int>{4, 5, 6, 10, 12, 18},
                  QStringLiteral("Chinese characters are cells of their own, Latin words stay whole"),
                  [&] { return cellsOf(first, true); });
    }
    run.check(cellTexts("你好，世界！") == std::vector<std::string>{"你", "好，", "世", "界！"},
              QStringLiteral("punctuation stays with the character before it"),
              [] { return textsOf("你好，世界！"); });
    {
        const std::string line = "There [Am]is a [C]house";
        const std::vector<LyricCell> cells = LyricSheet::cells(line);
        std::vector<std::optional<std::string>> chords;
        for (const LyricCell& c : cells)
            chords.push_back(c.chord);
        run.check(cellTexts(line) == std::vector<std::string>{"There ", "is ", "a ", "house"} &&
                      chords == std::vector<std::optional<std::string>>{{}, "Am", {}, "C"},
                  QStringLiteral("Latin lines split at words as before"),
                  [&] { return cellsOf(line, false); });
    }
    run.check(LyricSheet::cells("さくら咲く").size() == 5, QStringLiteral("kana and kanji are each a cell"),
              [] { return textsOf("さくら咲く"); });
    {
        const std::vector<std::string> lines = {"[Am]" + kT, "[Am]月[G]亮", "[F#m7]月亮[G]船", "月[Am]亮"};
        // Each number is the chord's width less the chordless characters after it, and not below
        // zero. Am over three ideographs needs 35 - 40, so 0; with G right after its first
        // character it needs the full 35; F#m7 with one free character after it needs 65 - 20 =
        // 45.
        const std::vector<std::vector<double>> want = {{0, 0, 0}, {35, 20}, {45, 0, 20}, {0, 35}};
        bool ok = true;
        for (size_t i = 0; i < lines.size(); ++i)
            ok = ok && chordRoom(lines[i]) == want[i];
        run.check(
            ok,
            QStringLiteral("a chord takes the room of the chordless characters after it, and only widens "
                           "its own for the rest"),
            [&] {
                std::vector<QString> parts;
                for (const std::string& l : lines)
                    parts.push_back(numbers(chordRoom(l)));
                return joined(parts, QStringLiteral(" "));
            });
    }
}

// The numbers given to placeChord and moveChord are a line index and a character offset in the
// line as it is written, brackets included. The results build on each other: g, c and front serve
// as both expected text and later input.
void placingChords(SelfCheck& run) {
    auto placed = [&](const std::string& result, const std::string& want, const char* text,
                      bool detail = true) {
        // Cases that expect the text to stay unchanged can pass false for detail, which leaves the
        // detail text empty.
        run.check(result == want, QString::fromUtf8(text), [&] { return detail ? q(result) : QString(); });
    };
    const std::string g = "月亮[G]船歌";
    const std::string c = "月亮[C]船歌";
    placed(LyricSheet::placeChord("G", 0, 2, kL), g, "a chord goes on the character clicked");
    // In g the brackets take offsets 2 to 4, so 船, which was at 2 before the chord went in, is now
    // at 5.
    placed(LyricSheet::placeChord("C", 0, 5, g), c, "a chord on a character that has one replaces it");
    // Offset 3 is the letter between the brackets; writing there would break the chord apart, so
    // the text must come back as it was.
    placed(LyricSheet::placeChord("D", 0, 3, c), c, "nothing lands inside a chord's brackets", false);
    placed(LyricSheet::placeChord("Am", 1, 3, "title\nHello world"), "title\nHel[Am]lo world",
           "a chord can go on a letter inside a Latin word");
    placed(LyricSheet::placeChord("Am", 9, 0, "abc"), "abc", "a line that isn't there changes nothing",
           false);
    const std::string front = "[G]" + kL;
    // The target offset refers to the line before the chord is taken out: with "[G]" still at the
    // front, 5 is 船. Once the chord is gone that character is at 2, and the move has to allow for
    // the shift.
    placed(LyricSheet::moveChord(0, cell(front, 0), 0, 5, front), g,
           "a chord moves forward to a character on its line");
    placed(LyricSheet::moveChord(0, cell(g, 2), 0, 0, g), front, "and back to an earlier one");
    const std::string twoLines = front + "\n山水花鸟";
    placed(LyricSheet::moveChord(0, cell(twoLines, 0), 1, 1, twoLines), kL + "\n山[G]水花鸟",
           "a chord moves to a character on another line");
    const std::string two = "[G]月[C]亮船";
    // Offset 7 is 亮, behind both chords' brackets. C is dropped, not moved along, so the line ends
    // up with one chord.
    placed(LyricSheet::moveChord(0, cell(two, 0), 0, 7, two), "月[G]亮船",
           "moved onto a character with a chord, it takes that chord's place");
}

QString label(const std::optional<std::string>& name) {
    return name ? q(*name) : QStringLiteral("nil");
}

// The sheet the heading and rhythm checks share: headings in both languages, two lines of two chords, a
// line without chords and a line of four.
LyricSheet sheetS() {
    // Both headings and rhythmPlan expect exact results from this text, so a changed heading, line
    // or chord changes their numbers too.
    return LyricSheet("主歌\n[Am]" + kT +
                      "[F]歌\n\n【副歌】\n[C]山水[G]花鸟\n没有和弦的一行\n\n[Bridge]\n"
                      "[Am]one [F]two [C]three [G]four");
}

void headings(SelfCheck& run, const SheetRules& rules) {
    // Written here as they group; checked in the byte order of their text.
    std::vector<std::pair<std::string, std::string>> named = {
        {"[Chorus]", "Chorus"}, {"Chorus", "Chorus"}, {"Verse 2:", "Verse 2"}, {"Bridge 2", "Bridge 2"},
        {"【副歌】", "副歌"},   {"副歌：", "副歌"},   {"副歌 A", "副歌 A"},    {"主歌一", "主歌一"},
        {"前奏", "前奏"},       {"サビ", "サビ"},
    };
    // std::string compares bytes as unsigned values, so headings that start with an ASCII
    // character come before the Chinese and Japanese ones.
    std::sort(named.begin(), named.end());
    for (const auto& [line, want] : named) {
        const std::optional<std::string> got = rules.sectionName(line);
        run.check(got == want, QStringLiteral("“") + q(line) + QStringLiteral("” is a heading"),
                  [&] { return label(got); });
    }
    // These come close to headings: a chord in the same brackets as "[Chorus]", plain lyrics in
    // both scripts, a lyric line that opens with a chord, and a sentence that merely contains the
    // word chorus.
    for (const std::string& line : {std::string("[Am]"), kL, std::string("Hello world"), "[Am]" + kT,
                                    std::string("I sing the chorus again tonight")}) {
        const std::optional<std::string> got = rules.sectionName(line);
        run.check(!got, QStringLiteral("“") + q(line) + QStringLiteral("” is not a heading"),
                  [&] { return label(got); });
    }
    std::vector<std::string> labels;
    // The names are copied because the sheet is a temporary that lives only as long as the loop.
    // They come from the sheet's own parsing and not from the rules passed in, so other rules
    // leave this check as it is.
    for (const LyricLine& line : sheetS().lines)
        if (const std::string* name = line.section()) labels.push_back(*name);
    run.check(labels == std::vector<std::string>{"主歌", "副歌", "Bridge"},
              QStringLiteral("a sheet's headings are read in both languages"), [&] {
                  std::vector<QString> parts;
                  for (const std::string& l : labels)
                      parts.push_back(q(l));
                  return joined(parts);
              });
    run.check(localizedSection(QStringLiteral("My Part")) == QStringLiteral("My Part") &&
                  localizedSection(QStringLiteral("副歌")) == QStringLiteral("副歌"),
              QStringLiteral("a heading with no name in the app's languages is shown as written"));
    // Printed as a note and compared with nothing, so these two names can't make the run fail.
    run.note(QStringLiteral("      “Chorus 2” is shown as “") + localizedSection(QStringLiteral("Chorus 2")) +
             QStringLiteral("”, “verse” as “") + localizedSection(QStringLiteral("verse")) +
             QStringLiteral("”"));
}

bool near(double a, double b, double within) {
    return std::abs(a - b) <= within;
}

// At 120 bpm with 4 beats a bar lasts 2 seconds. Two chords at a bar each make 4 seconds, the line
// without chords also takes 4, and four chords make 8. The lines therefore start at 0, 4, 8 and 12
// and the plan ends at 20; the checks below rest on these times. Headings and blank lines get no
// line in the plan.
void rhythmPlan(SelfCheck& run) {
    const LyricSheet s = sheetS();
    const RhythmPlan plan = RhythmPlan::make(s, 120, 4, 1);
    std::vector<double> durations;
    for (const RhythmPlan::Line& line : plan.lines)
        durations.push_back(line.duration);
    run.check(durations == std::vector<double>{4, 4, 4, 8} && plan.total == 20,
              QStringLiteral("a line lasts a bar for each chord, and one with none what lines usually take"),
              [&] { return numbers(durations) + QStringLiteral(", ") + number(plan.total); });

    // The plan's lines, when it has them: a wrong plan fails these checks instead of stopping the run.
    auto line = [&](size_t i) { return i < plan.lines.size() ? std::optional(plan.lines[i]) : std::nullopt; };
    // Gives the place of a line's nth chord in the form plan.chord returns, or nothing when the
    // line or chord is missing.
    auto chordCell = [&](size_t lineIndex, size_t chord) -> std::optional<RhythmPlan::ChordAt> {
        const auto l = line(lineIndex);
        if (!l || chord >= l->chordCells.size()) return std::nullopt;
        return RhythmPlan::ChordAt{l->id, l->chordCells[chord]};
    };
    {
        const auto at = plan.position(5);
        // The second line runs from 4 to 8, so 5 seconds is (5 - 4) / 4 = 0.25 of the way through
        // it.
        run.check(at && line(1) && at->line == *line(1) && near(at->fraction, 0.25, 0.001),
                  QStringLiteral("a time lands on its line, part way through"));
    }
    {
        const auto c1 = chordCell(0, 0), c2 = chordCell(0, 1), c4 = chordCell(3, 2);
        // The places are tested for being there first, because two empty optionals compare equal
        // and a plan without chords would otherwise pass. 0.5 and 3 fall in the two halves of the
        // first line; 17 is 5 seconds into the last line, at 2 seconds a chord its third; 9 is
        // inside the line without chords.
        run.check(
            c1 && c2 && c4 && plan.chord(0.5) == c1 && plan.chord(3) == c2 && plan.chord(17) == c4 &&
                !plan.chord(9),
            QStringLiteral("each chord of a line sounds for its share of it, and a line with none has no "
                           "chord"));
    }
    {
        const auto fourth = line(3);
        // 99 is far beyond the plan's 20 seconds and must still give a position, on the last line,
        // not an empty one.
        const auto end = plan.position(99);
        run.check(fourth && plan.start(fourth->id) == 12.0 && end && end->line == *fourth,
                  QStringLiteral("a line's start is known, and the end stays on the last line"));
    }
    {
        // The total comes out at exactly half, so the line without chords has to shrink as well: 2
        // + 2 + 2 + 4 = 10. In the waltz a bar is 3 * 60 / 90 = 2 seconds; 60 / 90 has no exact
        // binary form, hence the tolerance.
        const double half = RhythmPlan::make(s, 120, 4, 0.5).total;
        const double waltz = RhythmPlan::make(s, 90, 3, 1).total;
        run.check(half == 10 && near(waltz, 20, 0.001),
                  QStringLiteral("half a bar a chord halves it; 90 bpm in 3 is two seconds a bar too"),
                  [&] { return number(half) + QStringLiteral(", ") + number(waltz); });
    }
    // At 60 bpm a bar of 4 beats lasts 4 seconds, so two lines of two bars each come to 16.
    run.check(RhythmPlan::make(LyricSheet("只有歌词\n没有和弦"), 60, 4, 1).total == 16,
              QStringLiteral("a sheet with no chords moves at two bars a line"));
    run.check(!RhythmPlan::make(LyricSheet(""), 120, 4, 1).position(1),
              QStringLiteral("an empty sheet has nowhere to be"));
}

// A player's answer to "what are you playing": its properties as the session bus hands them over.
QVariantMap reply(const QString& status, const std::optional<QString>& title, const QStringList& artists,
                  const std::optional<QVariant>& position) {
    QVariantMap metadata;
    // A title that is present but empty is still put in, which differs from no title at all;
    // nowPlaying uses the empty one. The artists are a list, as MPRIS defines them, and are put in
    // even when there are none.
    if (title) metadata.insert(QStringLiteral("xesam:title"), *title);
    metadata.insert(QStringLiteral("xesam:artist"), artists);
    QVariantMap properties;
    properties.insert(QStringLiteral("PlaybackStatus"), status);
    properties.insert(QStringLiteral("Metadata"), metadata);
    if (position) properties.insert(QStringLiteral("Position"), *position);
    return properties;
}

void nowPlaying(SelfCheck& run, const SheetRules& rules) {
    const QString playing = QStringLiteral("Playing");
    // 83,500,000 microseconds must come back as 83.5 seconds. That number is exact in binary, so
    // the track can be compared with ==.
    const std::optional<PlayingTrack> read = MprisPlayers::reading(
        reply(playing, q(kT), {q(kA)}, QVariant(qlonglong(83'500'000))), QStringLiteral("Spotify"));
    run.check(read == PlayingTrack{q(kT), q(kA), 83.5, QStringLiteral("Spotify")},
              QStringLiteral("a player's reply is read, its position given in microseconds"));
    // In order: no properties at all, a paused player, a reply without a position, an empty title,
    // and a position that is text instead of a number. Apart from the first, each is otherwise
    // complete, so it tests that one reason for refusal.
    const std::vector<QVariantMap> nothing = {
        {},
        reply(QStringLiteral("Paused"), QStringLiteral("a"), {QStringLiteral("b")}, QVariant(qlonglong(3))),
        reply(playing, QStringLiteral("a"), {QStringLiteral("b")}, std::nullopt),
        reply(playing, QString(), {QStringLiteral("b")}, QVariant(qlonglong(3'000'000))),
        reply(playing, QStringLiteral("a"), {QStringLiteral("b")}, QVariant(QStringLiteral("soon"))),
    };
    run.check(
        std::all_of(nothing.begin(), nothing.end(),
                    [](const QVariantMap& r) { return !MprisPlayers::reading(r, QStringLiteral("Music")); }),
        QStringLiteral("a paused player, or a reply that makes no sense, is nothing playing"));
    // Fractions are cut, not rounded: 83.9 becomes 83, one minute and 23 seconds. 3723 is 3600 + 2
    // * 60 + 3, which brings in an hours part without a leading zero, and a time below zero shows
    // as zero.
    run.check(rules.clock(83.9) == QStringLiteral("01:23") &&
                  rules.clock(3723) == QStringLiteral("1:02:03") &&
                  rules.clock(-4) == QStringLiteral("00:00"),
              QStringLiteral("positions read as clocks"));
}

} // namespace

// Wraps the application's own functions in the form the checks take. The values are given by
// position, so they must follow the order of the struct's fields.
SheetRules SheetRules::real() {
    return {[](std::string_view line) { return LyricSheet::sectionName(line); },
            [](double seconds) { return PlayingTrack::clock(seconds); }};
}

// Only headings and nowPlaying ask the rules; the other groups call the sheet and plan code
// directly, so passing different rules affects just those two.
void sheetTextChecks(SelfCheck& run, const SheetRules& rules) {
    lyricCells(run);
    placingChords(run);
    headings(run, rules);
    rhythmPlan(run);
    nowPlaying(run, rules);
}

// Both halves report to the same SelfCheck, so finish comes last and its result, covering the
// whole run, is what the tool returns.
int sheetTest(const QString&) {
    SelfCheck run;
    const SheetRules rules = SheetRules::real();
    sheetTextChecks(run, rules);
    sheetModelChecks(run);
    return run.finish();
}

} // namespace fv::DevTools
