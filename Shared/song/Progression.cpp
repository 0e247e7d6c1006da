/*
 * Turns typed chord text into bars, finds the bar and chord that belong to a moment in a track,
 * and stores the progression as JSON. Parsing cuts the text into bar pieces and then into words,
 * using one cutter with different separators. `bar` depends on the stored bar times and gives a
 * bar number, while `chordIndex` picks a chord within a bar from a beat; both only read the
 * object.
 */
#include "song/Progression.h"

#include "song/JsonFields.h"
#include "text/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fv {
namespace {

template <class Json> Json progressionJson(const Progression& p) {
    Json j = Json::object();
    j["text"] = p.text;
    j["bpm"] = std::isfinite(p.bpm) ? p.bpm : Progression().bpm;
    j["beatsPerBar"] = p.beatsPerBar;
    j["click"] = p.click;
    // One non-finite time drops the whole list, since leaving out a single entry would shift the
    // number of every bar after it.
    if (p.barTimes &&
        std::all_of(p.barTimes->begin(), p.barTimes->end(), [](double t) { return std::isfinite(t); }))
        j["barTimes"] = *p.barTimes;
    if (p.barTrack) j["barTrack"] = *p.barTrack;
    return j;
}

// Cuts at every separator the predicate names, dropping empty pieces.
template <class IsSeparator> std::vector<std::string_view> cut(std::string_view s, IsSeparator isSeparator) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= s.size();) {
        // The end of the text counts as a separator of width 1, which flushes the last piece.
        // Elsewhere the predicate gives the separator's byte width, or 0 to move on.
        const std::size_t width = i < s.size() ? isSeparator(s, i) : 1;
        if (width == 0) {
            ++i;
            continue;
        }
        if (i > start) out.push_back(s.substr(start, i - start));
        i += width;
        start = i;
    }
    return out;
}

// The byte length of a bar separator at `i` ("|" or a line break), 0 when there is none.
std::size_t barSeparator(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '|' || c == '\n' || c == '\v' || c == '\f') return 1;
    if (c == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
    // These line breaks take several bytes in UTF-8: U+0085 takes two, U+2028 and U+2029 three.
    const std::string_view rest = s.substr(i);
    if (rest.starts_with("\u0085")) return 2;
    if (rest.starts_with("\u2028") || rest.starts_with("\u2029")) return 3;
    return 0;
}

} // namespace

std::vector<Progression::Bar> Progression::parse(std::string_view input) {
    std::vector<std::string_view> pieces = cut(input, barSeparator);
    // Empty pieces are already gone, so this means a single stretch of text: "G D Em" becomes
    // three bars, while in "G D | Em" the first bar holds two chords.
    if (pieces.size() == 1)
        pieces = cut(pieces.front(),
                     [](std::string_view s, std::size_t i) -> std::size_t { return s[i] == ' ' ? 1 : 0; });

    std::vector<Bar> bars;
    for (const std::string_view piece : pieces) {
        const auto tokens = cut(piece, [](std::string_view s, std::size_t i) -> std::size_t {
            return s[i] == ' ' || s[i] == '\t' ? 1 : 0;
        });
        if (tokens.empty()) continue;
        if (tokens.size() == 1 && (tokens[0] == "%" || tokens[0] == "-")) {
            // Repeats the last bar kept, so "G | % | D" gives G, G, D. With no bar before it, the
            // sign is skipped.
            if (!bars.empty()) bars.push_back(Bar(bars.back()));
            continue;
        }
        Bar bar;
        for (const std::string_view token : tokens)
            if (auto chord = Chord::parse(token)) bar.push_back(std::move(*chord));
        if (!bar.empty()) bars.push_back(std::move(bar));
    }
    return bars;
}

std::optional<Progression::BarAt> Progression::bar(double time, int count) const {
    if (!barTimes || barTimes->empty() || count <= 0 || std::isnan(time) || time < barTimes->front())
        return std::nullopt;
    const std::vector<double>& times = *barTimes;
    const std::size_t n = times.size();
    // Length assumed for bars past the list. A single time gives no distance to measure, so the
    // tempo decides: 4 beats at 120 make 2 seconds. A tempo below 1 counts as 1.
    const double standard = n == 1 ? beatsPerBar * 60.0 / std::max(1.0, bpm)
                                   : (times.back() - times.front()) / static_cast<double>(n - 1);
    if (!(standard > 0)) return std::nullopt;

    std::size_t low = 0, high = n - 1;
    // Finds the last bar that starts at or before `time`; the first one qualifies by the check
    // above. The middle is rounded up, or `low = mid` would loop forever on two candidates.
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (time >= times[mid])
            low = mid;
        else
            high = mid - 1;
    }
    double index = static_cast<double>(low);
    double start = times[low];
    double length = low + 1 < n ? times[low + 1] - start : standard;
    // Steps on in whole standard bars. With times 0, 2, 4 and `time` 9, k is 2, so the index
    // becomes 4, the start 8 and the fraction 0.5.
    if (low == n - 1 && time >= start + standard) {
        const double k = std::floor((time - start) / standard);
        index += k;
        start += k * standard;
        length = standard;
    }
    // Compared as reals: a time far past the last bar must not overflow the bar number.
    if (!(index < static_cast<double>(count)) || !(length > 0)) return std::nullopt;
    double fraction = (time - start) / length;
    if (std::isnan(fraction)) fraction = 0;
    return BarAt{static_cast<int>(index), std::clamp(fraction, 0.0, 0.999)};
}

// Beat times chord count over beats, rounded down: three chords in four beats give positions 0, 0,
// 1, 2. The product is 64-bit so that it cannot overflow, and beats outside the bar clamp to the
// first or last chord. An empty bar also gives 0, so check for that before indexing.
int Progression::chordIndex(const Bar& chords, int beat) const {
    if (chords.empty()) return 0;
    const auto c = static_cast<int64_t>(chords.size());
    const int64_t index = static_cast<int64_t>(beat) * c / std::max(1, beatsPerBar);
    return static_cast<int>(std::clamp<int64_t>(index, 0, c - 1));
}

// ---- JSON

void to_json(nlohmann::json& j, const Progression& p) {
    j = progressionJson<nlohmann::json>(p);
}
void to_json(nlohmann::ordered_json& j, const Progression& p) {
    j = progressionJson<nlohmann::ordered_json>(p);
}

void from_json(const nlohmann::json& j, Progression& p) {
    namespace f = jsonfields;
    // Filled aside and moved over at the end, so an exception leaves `p` unchanged and an absent
    // optional member does not keep its old value.
    Progression read;
    read.text = f::string(f::required(j, "text"));
    read.bpm = f::number(f::required(j, "bpm"));
    read.beatsPerBar = f::int32(f::required(j, "beatsPerBar"));
    read.click = f::boolean(f::required(j, "click"));
    if (const auto* times = f::optional(j, "barTimes")) {
        f::expectArray(*times);
        std::vector<double> list;
        list.reserve(times->size());
        for (const auto& t : *times)
            list.push_back(f::number(t));
        read.barTimes = std::move(list);
    }
    if (const auto* track = f::optional(j, "barTrack")) read.barTrack = f::string(*track);
    p = std::move(read);
}

} // namespace fv
