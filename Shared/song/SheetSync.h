// Sheet lines tied to times in one backing track.
//
// Anchors are ties the player confirmed (a line tapped while the track played, or an accepted
// suggestion); suggestions are ties proposed by lining up the sheet's chords with the chords heard in the
// track. A tie keeps the words of its line so that it finds the line again after the text is edited.
//
// Tie times are seconds into the track *file*, including any part a kept trim leaves out at its start;
// they are not positions in the decoded audio.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace fv {

struct LyricLine;
struct LyricSheet;

struct SyncAnchor {
    enum class Source {
        tapped, // tied by hand while the track played
        chords, // proposed by chord alignment (kept when accepted)
        lyrics, // made by nothing here; read, kept and written like the others
    };

    int line = 0;            // the tied line's `LyricLine::id`
    std::string text;        // the line's sync text when it was tied
    std::optional<int> cell; // never written here; a stored value is kept
    double time = 0;         // seconds into the track file (not into the decoded audio)
    Source source = Source::tapped;
    std::optional<double> confidence; // the alignment run's match score for a suggestion

    bool operator==(const SyncAnchor&) const = default;
};

// "tapped", "chords", "lyrics"; none for any other text.
const char* sourceName(SyncAnchor::Source source);
std::optional<SyncAnchor::Source> sourceNamed(std::string_view name);

// The text that identifies a line for a tie: a lyric line's words joined and trimmed of blanks at both
// ends (line breaks kept; empty for a line without words), "♪tab" for a tab line, none for headings and
// blank lines, which cannot be tied.
std::optional<std::string> syncText(const LyricLine& line);

struct SheetSync {
    std::string track;                   // path of the track file the times belong to
    std::vector<SyncAnchor> anchors;     // sorted by line
    std::vector<SyncAnchor> suggestions; // in the order proposed
    std::optional<double> match;         // share of the sheet's chords the last alignment matched

    bool operator==(const SheetSync&) const = default;

    // True when there is at least one anchor or suggestion.
    bool hasTies() const { return !anchors.empty() || !suggestions.empty(); }

    // Two ties are out of step when they share a line, or when exactly one of "p's line is before q's"
    // and "p's time is before q's" holds. At equal times on different lines this is not symmetric.
    static bool outOfStep(const SyncAnchor& p, const SyncAnchor& q);

    // Ties `line` at `fileTime` (clamped at 0), removing the anchors and suggestions it is out of step
    // with (the line's old anchor among them). A time that is not finite changes nothing; a confidence
    // that is not finite is dropped.
    void place(int line, std::string text, double fileTime, SyncAnchor::Source source,
               std::optional<double> confidence = std::nullopt);

    // Turns the suggestions of `line`, or all of them, into anchors, in order; a suggestion out of step
    // with an anchor is refused and dropped.
    void accept(std::optional<int> line = std::nullopt);

    // The ties the sheet follows: the anchors, and each suggestion in step with all taken so far, by line.
    std::vector<SyncAnchor> followed() const;

    // The sync re-pinned to a changed sheet: each tie stays on its line while the line still has its
    // text, else moves to the nearest line with canonically equal text, else is dropped.
    SheetSync resolved(const LyricSheet& sheet) const;

    // The sync of a track trimmed so that it starts `offset` seconds later in the old file: times move
    // back by the offset, ties before the new start are dropped, and `track` becomes `newTrack` when
    // given. An offset that is not finite changes nothing.
    SheetSync cut(double offset, const std::optional<std::string>& newTrack = std::nullopt) const;
};

// JSON: {"track", "anchors", "suggestions", "match"?}, an anchor {"line", "text", "cell"?, "time",
// "source", "confidence"?}. Reading throws nlohmann::json::exception for a missing or null required
// member, a wrong type, an integer beyond 32 bits or an unknown source; other members are ignored.
// Writing leaves out a tie whose time is not finite and a confidence or match that is not finite.
void to_json(nlohmann::json& j, const SyncAnchor& anchor);
void from_json(const nlohmann::json& j, SyncAnchor& anchor);
void to_json(nlohmann::json& j, const SheetSync& sync);
void to_json(nlohmann::ordered_json& j, const SheetSync& sync); // members in the order above
void from_json(const nlohmann::json& j, SheetSync& sync);

} // namespace fv
