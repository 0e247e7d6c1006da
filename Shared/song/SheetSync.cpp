/*
 * Keeps ties between sheet lines and times in a track, so that going down the sheet also goes
 * forward in time. Confirmed ties are `anchors` and tentative ones `suggestions`; `place` and
 * `accept` change these lists, while `followed`, `resolved` and `cut` return new values. When ties
 * contradict each other, a newly placed one wins over the old, anchors win over suggestions, and
 * otherwise the earlier in stored order wins. `resolved` finds the lines again by their text after
 * the sheet has changed. The JSON functions at the end store both lists.
 */
#include "song/SheetSync.h"

#include "sheet/LyricSheet.h"
#include "song/JsonFields.h"
#include "text/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

namespace fv {
namespace {

void sortByLine(std::vector<SyncAnchor>& ties) {
    std::stable_sort(ties.begin(), ties.end(),
                     [](const SyncAnchor& a, const SyncAnchor& b) { return a.line < b.line; });
}

// A growing set of ties that answers "is this tie out of step with any of you?" in logarithmic time, so
// that long sheets with many ties stay quick. With P a tie of the set and Q the one asked about, P and Q
// are out of step when they share a line, when P is on an earlier line at a time not before Q's, or when
// P is on a later line at a time before Q's. Two Fenwick trees over the lines in play keep the latest
// time of the lines before and the earliest time of the lines after.
class StepIndex {
public:
    // `lines` must hold the line of each tie that will be inserted, because the arrays are sized
    // here and `insert` looks its slot up in them. Duplicates are fine, and questions may be about
    // other lines. The trees count from 1, leaving slot 0 unused, and start at infinities that
    // lose every comparison.
    explicit StepIndex(std::vector<int> lines) : lines_(std::move(lines)) {
        std::sort(lines_.begin(), lines_.end());
        lines_.erase(std::unique(lines_.begin(), lines_.end()), lines_.end());
        const std::size_t n = lines_.size();
        present_.assign(n, false);
        latest_.assign(n + 1, -std::numeric_limits<double>::infinity());
        earliest_.assign(n + 1, std::numeric_limits<double>::infinity());
    }

    void insert(const SyncAnchor& tie) {
        const std::size_t at = position(tie.line);
        present_[at] = true;
        const std::size_t n = lines_.size();
        // `i & (~i + 1)` is the lowest set bit of i, the step of a Fenwick tree. With five lines
        // and `at` 2, this updates slots 3 and 4. Maxima cannot be taken back, so a tie once
        // inserted stays.
        for (std::size_t i = at + 1; i <= n; i += i & (~i + 1))
            latest_[i] = std::max(latest_[i], tie.time);
        // The same walk with the lines numbered from the end, so that a prefix covers the later
        // lines.
        for (std::size_t i = n - at; i <= n; i += i & (~i + 1))
            earliest_[i] = std::min(earliest_[i], tie.time);
    }

    bool outOfStepWithAny(const SyncAnchor& q) const {
        const auto below = std::lower_bound(lines_.begin(), lines_.end(), q.line);
        // The number of known lines before q's, which is also the prefix to query; it is right
        // even when q's own line is not in the list.
        const auto before = static_cast<std::size_t>(below - lines_.begin());
        if (below != lines_.end() && *below == q.line && present_[before]) return true;
        double latest = -std::numeric_limits<double>::infinity();
        for (std::size_t i = before; i > 0; i -= i & (~i + 1))
            latest = std::max(latest, latest_[i]);
        // Equal times count against an earlier line here but not against a later one below, as in
        // `outOfStep` with the stored tie as its first argument.
        if (latest >= q.time) return true;
        const auto above = std::upper_bound(lines_.begin(), lines_.end(), q.line);
        const auto after = static_cast<std::size_t>(lines_.end() - above);
        double earliest = std::numeric_limits<double>::infinity();
        for (std::size_t i = after; i > 0; i -= i & (~i + 1))
            earliest = std::min(earliest, earliest_[i]);
        return earliest < q.time;
    }

private:
    std::size_t position(int line) const {
        return static_cast<std::size_t>(std::lower_bound(lines_.begin(), lines_.end(), line) -
                                        lines_.begin());
    }

    std::vector<int> lines_;
    std::vector<bool> present_;
    std::vector<double> latest_;   // prefix maxima over lines in ascending order
    std::vector<double> earliest_; // prefix minima over lines in descending order
};

std::vector<int> linesOf(const std::vector<SyncAnchor>& a, const std::vector<SyncAnchor>& b = {}) {
    std::vector<int> lines;
    lines.reserve(a.size() + b.size());
    for (const SyncAnchor& t : a)
        lines.push_back(t.line);
    for (const SyncAnchor& t : b)
        lines.push_back(t.line);
    return lines;
}

// The lines of a sheet that can be tied, by their sync text in NFC.
struct TieableLines {
    std::unordered_map<int, std::string> textOf;                // line id -> text
    std::unordered_map<std::string, std::vector<int>> withText; // text -> line ids, ascending

    explicit TieableLines(const LyricSheet& sheet) {
        for (const LyricLine& line : sheet.lines) {
            std::optional<std::string> text = syncText(line);
            if (!text) continue;
            std::string key = text::nfc(*text);
            // Must precede the `emplace`, which moves the key away.
            withText[key].push_back(line.id);
            textOf.emplace(line.id, std::move(key));
        }
    }

    // The line a tie belongs on now, or none when no line has its text.
    std::optional<int> lineFor(const SyncAnchor& tie) const {
        const std::string key = text::nfc(tie.text);
        const auto own = textOf.find(tie.line);
        // A line that still has the tie's text keeps it, even if the same words occur elsewhere,
        // such as in a repeated chorus.
        if (own != textOf.end() && own->second == key) return tie.line;
        const auto found = withText.find(key);
        if (found == withText.end()) return std::nullopt;
        const std::vector<int>& ids = found->second;
        const auto next = std::lower_bound(ids.begin(), ids.end(), tie.line);
        if (next == ids.begin()) return *next;
        if (next == ids.end()) return ids.back();
        const int above = *(next - 1);
        const int below = *next;
        // Widened first, because the difference of two ints may not fit an int.
        const long long up = static_cast<long long>(tie.line) - above;
        const long long down = static_cast<long long>(below) - tie.line;
        // Equally near: the line below, where a line inserted above would have pushed it.
        return down <= up ? below : above;
    }
};

// Re-pins ties in stored order, keeping each one that is in step with those kept before it.
std::vector<SyncAnchor> repinned(const std::vector<SyncAnchor>& ties, const TieableLines& lines) {
    std::vector<SyncAnchor> moved;
    moved.reserve(ties.size());
    for (const SyncAnchor& tie : ties) {
        if (const auto line = lines.lineFor(tie)) {
            SyncAnchor m = tie;
            m.line = *line;
            moved.push_back(std::move(m));
        }
    }
    StepIndex kept(linesOf(moved));
    std::vector<SyncAnchor> out;
    out.reserve(moved.size());
    for (SyncAnchor& tie : moved) {
        if (kept.outOfStepWithAny(tie)) continue;
        kept.insert(tie);
        out.push_back(std::move(tie));
    }
    sortByLine(out);
    return out;
}

// Expects a finite time, which `syncJson` ensures by skipping other ties: a NaN would be written
// as null and refused by the reader as a missing member.
template <class Json> Json anchorJson(const SyncAnchor& a) {
    Json j = Json::object();
    j["line"] = a.line;
    j["text"] = a.text;
    if (a.cell) j["cell"] = *a.cell;
    j["time"] = a.time;
    j["source"] = sourceName(a.source);
    if (a.confidence && std::isfinite(*a.confidence)) j["confidence"] = *a.confidence;
    return j;
}

template <class Json> Json syncJson(const SheetSync& s) {
    auto ties = [](const std::vector<SyncAnchor>& list) {
        Json out = Json::array();
        for (const SyncAnchor& a : list)
            if (std::isfinite(a.time)) out.push_back(anchorJson<Json>(a));
        return out;
    };
    Json j = Json::object();
    j["track"] = s.track;
    j["anchors"] = ties(s.anchors);
    j["suggestions"] = ties(s.suggestions);
    if (s.match && std::isfinite(*s.match)) j["match"] = *s.match;
    return j;
}

} // namespace

// These names are the stored form, and `sourceNamed` must accept each of them, or saved ties can
// no longer be read.
const char* sourceName(SyncAnchor::Source source) {
    switch (source) {
    case SyncAnchor::Source::tapped:
        return "tapped";
    case SyncAnchor::Source::chords:
        return "chords";
    case SyncAnchor::Source::lyrics:
        return "lyrics";
    }
    return "tapped";
}

std::optional<SyncAnchor::Source> sourceNamed(std::string_view name) {
    if (name == "tapped") return SyncAnchor::Source::tapped;
    if (name == "chords") return SyncAnchor::Source::chords;
    if (name == "lyrics") return SyncAnchor::Source::lyrics;
    return std::nullopt;
}

// The text by which a tie recognises its line. Tab lines all share one fixed text, so a displaced
// tab tie goes to the nearest tab. Other lines give the text of their cells, which may be empty; a
// line with neither has no text and can't be tied.
std::optional<std::string> syncText(const LyricLine& line) {
    if (line.tab()) return std::string("♪tab");
    const std::vector<LyricCell>* cells = line.cells();
    if (!cells) return std::nullopt;
    std::string joined;
    for (const LyricCell& cell : *cells)
        joined += cell.text;
    return std::string(text::trimBlanks(joined));
}

// The order of the arguments matters when the times are equal: with `p` on the earlier line the
// two are out of step, with `p` on the later line they are not.
bool SheetSync::outOfStep(const SyncAnchor& p, const SyncAnchor& q) {
    return p.line == q.line || ((p.line < q.line) != (p.time < q.time));
}

void SheetSync::place(int line, std::string text, double fileTime, SyncAnchor::Source source,
                      std::optional<double> confidence) {
    // NaN compares false with everything, so the checks below could not order such a tie.
    if (!std::isfinite(fileTime)) return;
    if (confidence && !std::isfinite(*confidence)) confidence.reset();
    const SyncAnchor tie{line, std::move(text), std::nullopt, std::max(0.0, fileTime), source, confidence};
    std::erase_if(anchors, [&](const SyncAnchor& x) { return outOfStep(tie, x); });
    anchors.push_back(tie);
    sortByLine(anchors);
    std::erase_if(suggestions, [&](const SyncAnchor& x) { return outOfStep(tie, x); });
}

// Turns the suggestions on `line`, or all of them without a line, into anchors. Those out of step
// with an anchor or with one accepted before them are discarded, not put back. The remaining
// suggestions are not compared with the new anchors; `followed` does that when it reads them.
void SheetSync::accept(std::optional<int> line) {
    std::vector<SyncAnchor> taken;
    std::vector<SyncAnchor> left;
    for (SyncAnchor& s : suggestions)
        (!line || s.line == *line ? taken : left).push_back(std::move(s));
    suggestions = std::move(left);

    // Built from both lists, since accepted ties are inserted as well. The anchors go in first,
    // which gives them precedence.
    StepIndex index(linesOf(anchors, taken));
    for (const SyncAnchor& a : anchors)
        index.insert(a);
    for (SyncAnchor& t : taken) {
        if (index.outOfStepWithAny(t)) continue;
        index.insert(t);
        anchors.push_back(std::move(t));
    }
    sortByLine(anchors);
}

// The ties to go by at present: all anchors, plus each suggestion in step with them and with the
// suggestions taken before it. This gives the anchors that accepting everything would, but leaves
// both lists as they are.
std::vector<SyncAnchor> SheetSync::followed() const {
    std::vector<SyncAnchor> out = anchors;
    StepIndex index(linesOf(anchors, suggestions));
    for (const SyncAnchor& a : anchors)
        index.insert(a);
    for (const SyncAnchor& s : suggestions) {
        if (index.outOfStepWithAny(s)) continue;
        index.insert(s);
        out.push_back(s);
    }
    sortByLine(out);
    return out;
}

SheetSync SheetSync::resolved(const LyricSheet& sheet) const {
    const TieableLines lines(sheet);
    SheetSync out;
    out.track = track;
    out.match = match;
    // Each list is re-pinned on its own, so a suggestion may still contradict an anchor in time;
    // only shared lines are cleared below.
    out.anchors = repinned(anchors, lines);
    out.suggestions = repinned(suggestions, lines);
    // Ascending because `repinned` sorts its result, as the binary search requires.
    std::vector<int> anchored = linesOf(out.anchors);
    std::erase_if(out.suggestions, [&](const SyncAnchor& s) {
        return std::binary_search(anchored.begin(), anchored.end(), s.line);
    });
    return out;
}

// Moves the ties to a track whose start lies `offset` seconds into the old one. With an offset of
// 12.5, a tie at 20 s moves to 7.5 s and one at 10 s is dropped; a tie exactly at the cut stays,
// at 0. A negative offset moves ties later. Without `newTrack` the track is kept.
SheetSync SheetSync::cut(double offset, const std::optional<std::string>& newTrack) const {
    if (!std::isfinite(offset)) return *this;
    SheetSync out = *this;
    auto shift = [offset](std::vector<SyncAnchor>& ties) {
        for (SyncAnchor& t : ties)
            t.time -= offset;
        std::erase_if(ties, [](const SyncAnchor& t) { return t.time < 0; });
    };
    shift(out.anchors);
    shift(out.suggestions);
    if (newTrack) out.track = *newTrack;
    return out;
}

// ---- JSON

void to_json(nlohmann::json& j, const SyncAnchor& anchor) {
    j = anchorJson<nlohmann::json>(anchor);
}

void from_json(const nlohmann::json& j, SyncAnchor& anchor) {
    namespace f = jsonfields;
    SyncAnchor read;
    read.line = f::int32(f::required(j, "line"));
    read.text = f::string(f::required(j, "text"));
    if (const auto* cell = f::optional(j, "cell")) read.cell = f::int32(*cell);
    read.time = f::number(f::required(j, "time"));
    const auto& sourceValue = f::required(j, "source");
    const auto source = sourceNamed(f::string(sourceValue));
    // An unknown name is refused rather than replaced by a default, which would change where the
    // tie claims to come from.
    if (!source) throw nlohmann::json::out_of_range::create(406, "unknown tie source", &sourceValue);
    read.source = *source;
    if (const auto* confidence = f::optional(j, "confidence")) read.confidence = f::number(*confidence);
    anchor = std::move(read);
}

void to_json(nlohmann::json& j, const SheetSync& sync) {
    j = syncJson<nlohmann::json>(sync);
}
void to_json(nlohmann::ordered_json& j, const SheetSync& sync) {
    j = syncJson<nlohmann::ordered_json>(sync);
}

void from_json(const nlohmann::json& j, SheetSync& sync) {
    namespace f = jsonfields;
    // Both lists are required, even if empty, and one bad tie throws for the whole record, leaving
    // `sync` untouched. The ties keep their stored order and are not checked against each other
    // here.
    SheetSync read;
    read.track = f::string(f::required(j, "track"));
    auto ties = [&](const char* key) {
        const nlohmann::json& list = f::required(j, key);
        f::expectArray(list);
        std::vector<SyncAnchor> out;
        out.reserve(list.size());
        for (const nlohmann::json& item : list)
            out.push_back(item.get<SyncAnchor>());
        return out;
    };
    read.anchors = ties("anchors");
    read.suggestions = ties("suggestions");
    if (const auto* match = f::optional(j, "match")) read.match = f::number(*match);
    sync = std::move(read);
}

} // namespace fv
