/*
 * Finds when the chords written on a sheet are heard in a track, by global sequence alignment with
 * dynamic programming. SyncAligner::chords flattens the sheet into roots and minor flags, and
 * align scores that list against the heard chords at twelve transpositions. Only the best one is
 * filled again with its choices recorded, and traceBack turns those into pairs from which the line
 * times are taken. fill and traceBack must be given the same lists and transposition, since the
 * choice table means nothing otherwise.
 */
#include "song/SyncAligner.h"

#include "notation/Chord.h"
#include "notation/ChordQuality.h"
#include "sheet/LyricSheet.h"
#include "text/Text.h"

#include <cstdint>

namespace fv {
namespace {

// One of these is stored per table cell: takeMatch comes from the cell diagonally before,
// skipHeard from the left, skipSheet from above. A byte each keeps the largest table align accepts
// at 40 million bytes.
enum Choice : std::uint8_t { takeMatch, skipHeard, skipSheet };

// Fills the score table of one transposition row by row, keeping two rows; with `choices` (one byte per
// cell of the (n + 1) × (m + 1) table) also records how each cell was reached. Returns the final score.
double fill(const std::vector<SyncAligner::SheetChord>& sheet,
            const std::vector<SyncAligner::TrackChord>& heard, int k, std::uint8_t* choices) {
    const std::size_t n = sheet.size();
    const std::size_t m = heard.size();
    const std::size_t width = m + 1;
    std::vector<double> prev(width), cur(width);
    // Row 0 pairs no sheet chords, so each heard chord is skipped at 0.25. A four-chord intro
    // therefore costs just 1 before the sheet begins.
    prev[0] = 0;
    for (std::size_t j = 1; j <= m; ++j)
        prev[j] = prev[j - 1] - 0.25;
    if (choices)
        for (std::size_t j = 0; j <= m; ++j)
            choices[j] = skipHeard;

    std::vector<int> heardRoot(m);
    std::vector<bool> heardMinor(m);
    for (std::size_t j = 0; j < m; ++j) {
        heardRoot[j] = heard[j].chord.root;
        heardMinor[j] = heard[j].chord.minor;
    }

    for (std::size_t i = 1; i <= n; ++i) {
        // Only the sheet side is shifted; root 9 with k = 5 gives 14, compared as pitch class 2.
        const int root = pitchClassOf(sheet[i - 1].chord.root + k);
        const bool minor = sheet[i - 1].chord.minor;
        std::uint8_t* row = choices ? choices + i * width : nullptr;
        cur[0] = prev[0] - 1;
        if (row) row[0] = skipSheet;
        for (std::size_t j = 1; j <= m; ++j) {
            const bool agree = root == heardRoot[j - 1];
            // A full match earns 2, the right root with the wrong minor flag 1.2. A wrong root
            // costs 1, less than the 1.25 for skipping both chords, so a misheard chord can be
            // stepped over.
            const double match = prev[j - 1] + (agree ? (minor == heardMinor[j - 1] ? 2.0 : 1.2) : -1.0);
            // Skipping a heard chord with the current sheet chord's root earns 0.25, so a held
            // chord reported several times is absorbed. One sheet C against heard C, C scores 2 +
            // 0.25 and pairs with the first, the moment the chord starts.
            const double skipH = cur[j - 1] + (agree ? 0.25 : -0.25);
            const double skipS = prev[j] - 1.0;
            std::uint8_t choice;
            if (match >= skipH && match >= skipS) {
                cur[j] = match;
                choice = takeMatch;
            } else if (skipH >= skipS) {
                cur[j] = skipH;
                choice = skipHeard;
            } else {
                cur[j] = skipS;
                choice = skipSheet;
            }
            if (row) row[j] = choice;
        }
        // The finished row becomes the previous one; the old row is reused and wholly overwritten.
        // After the loop the last row is thus in prev, also when the sheet is empty.
        std::swap(prev, cur);
    }
    return prev[m];
}

// Walks the recorded choices back from the last cell; a match step between agreeing roots pairs the
// sheet chord with the heard chord.
std::vector<long> traceBack(const std::vector<SyncAligner::SheetChord>& sheet,
                            const std::vector<SyncAligner::TrackChord>& heard, int k,
                            const std::uint8_t* choices) {
    const std::size_t width = heard.size() + 1;
    std::vector<long> matchedTo(sheet.size(), -1);
    std::size_t i = sheet.size(), j = heard.size();
    while (i > 0 || j > 0) {
        // On the table's edges only one move is possible, so the choice is forced there and
        // neither index can drop below zero.
        const std::uint8_t choice = i == 0   ? std::uint8_t{skipHeard}
                                    : j == 0 ? std::uint8_t{skipSheet}
                                             : choices[i * width + j];
        if (choice == skipHeard) {
            --j;
        } else if (choice == skipSheet) {
            --i;
        } else {
            // A diagonal step over differing roots uses up both chords but leaves the sheet chord
            // at -1. The minor flag is not compared, so C against C minor counts as matched.
            if (pitchClassOf(sheet[i - 1].chord.root + k) == heard[j - 1].chord.root)
                matchedTo[i - 1] = static_cast<long>(j - 1);
            --i;
            --j;
        }
    }
    return matchedTo;
}

} // namespace

HeardChord HeardChord::of(const NoteName& root, std::string_view suffix) {
    const std::string lower = text::toLower(suffix);
    return {root.pitchClass(), lower.starts_with("m") && !lower.starts_with("maj")};
}

namespace SyncAligner {

std::vector<SheetChord> chords(const LyricSheet& sheet) {
    std::vector<SheetChord> out;
    for (const LyricLine& line : sheet.lines) {
        const std::vector<LyricCell>* cells = line.cells();
        if (!cells) continue;
        // The first cell that holds a chord mark (readable or not) or words; only a chord there opens.
        std::size_t first = cells->size();
        for (std::size_t c = 0; c < cells->size(); ++c) {
            const LyricCell& cell = (*cells)[c];
            if (cell.chord || !text::trimBlanks(cell.text).empty()) {
                first = c;
                break;
            }
        }
        bool opened = false;
        for (std::size_t c = 0; c < cells->size(); ++c) {
            const LyricCell& cell = (*cells)[c];
            if (!cell.chord) continue;
            const std::string_view written = text::trimBlanksAndLineBreaks(*cell.chord);
            const auto note = NoteName::parsePrefix(written);
            if (!note) continue;
            const std::vector<std::size_t> bounds = text::boundaries(written);
            // The parsed length counts characters while substr needs bytes, and a ♭ takes three
            // bytes in UTF-8, so the boundary list translates between them.
            std::string_view rest = written.substr(bounds[std::min(note->second, bounds.size() - 1)]);

            // The slash part goes only when all of it is a note name: "m7/G" becomes "m7", while
            // "6/9" stays whole.
            if (const std::size_t slash = rest.rfind('/'); slash != std::string_view::npos) {
                const std::string_view after = text::trimBlanks(rest.substr(slash + 1));
                const auto bass = NoteName::parsePrefix(after);
                if (bass && bass->second == text::count(after)) rest = rest.substr(0, slash);
            }
            rest = text::trimBlanks(rest);
            std::string suffix;
            if (const ChordQuality* quality = ChordQuality::lookup(Chord::normalize(rest))) {
                suffix = quality->suffix;
            } else {
                suffix = std::string(rest);
                for (const auto& [from, to] :
                     {std::pair<std::string_view, std::string_view>{"♯", "#"}, {"♭", "b"}})
                    for (std::size_t at = suffix.find(from); at != std::string::npos;
                         at = suffix.find(from, at))
                        suffix.replace(at, from.size(), to);
            }
            // When the first marked cell holds words without a chord, or an unreadable chord, no
            // chord of the line counts as opening. A later chord would give the line too late a
            // time.
            out.push_back({line.id, HeardChord::of(note->first, suffix), !opened && c == first});
            opened = true;
        }
    }
    return out;
}

Scored score(const std::vector<SheetChord>& sheet, const std::vector<TrackChord>& heard, int transposition) {
    std::vector<std::uint8_t> choices((sheet.size() + 1) * (heard.size() + 1));
    Scored out;
    // Sheet C, G against heard C, C, G, all major and untransposed, scores 2 + 0.25 + 2 = 4.25 and
    // matches heard chords 0 and 2.
    out.score = fill(sheet, heard, transposition, choices.data());
    out.matchedTo = traceBack(sheet, heard, transposition, choices.data());
    return out;
}

std::optional<Result> align(const std::vector<SheetChord>& sheet, const std::vector<TrackChord>& heard) {
    const std::size_t n = sheet.size();
    const std::size_t m = heard.size();
    if (n < kMinChords || m < kMinChords) return std::nullopt;
    // Dividing instead of multiplying keeps the test free of overflow. With 7999 heard chords the
    // quotient is 5000, so up to 4999 sheet chords pass.
    if (n + 1 > kMaxCells / (m + 1)) return std::nullopt;

    // Scores first, two rows at a time; the choices are recorded only for the best transposition.
    int best = 0;
    double bestScore = 0;
    for (int k = 0; k < 12; ++k) {
        const double s = fill(sheet, heard, k, nullptr);
        // The first score is taken whatever its sign, as all twelve may be negative; on a tie the
        // lower transposition stays.
        if (k == 0 || s > bestScore) {
            best = k;
            bestScore = s;
        }
    }
    std::vector<std::uint8_t> choices((n + 1) * (m + 1));
    fill(sheet, heard, best, choices.data());
    const std::vector<long> matchedTo = traceBack(sheet, heard, best, choices.data());
    choices = {};

    std::size_t matched = 0;
    for (const long j : matchedTo)
        if (j >= 0) ++matched;
    Result result;
    result.match = static_cast<double>(matched) / static_cast<double>(n);
    // Both limits count: six sheet chords must all match, while ten need six, exactly 0.6.
    if (result.match >= kMinMatch && matched > 5) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!sheet[i].open || matchedTo[i] < 0) continue;
            const Line candidate{sheet[i].line, heard[static_cast<std::size_t>(matchedTo[i])].audioTime};
            // Compared with the last line kept, not the last one seen, so a refused candidate does
            // not block those after it.
            if (result.lines.empty() || (candidate.line > result.lines.back().line &&
                                         candidate.audioTime > result.lines.back().audioTime))
                result.lines.push_back(candidate);
        }
    }
    return result;
}

} // namespace SyncAligner
} // namespace fv
