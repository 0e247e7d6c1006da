/*
 * Builds a GPSong from a GPIF document, an XML tree whose bars, voices, beats, notes and rhythms
 * sit in separate lists and refer to each other by id. The free function read() parses the tree
 * and hands it to a Reader, which indexes those lists, reads the tracks, and then follows the ids
 * from each master bar down to the notes. Elements may be shared, so the track-independent part of
 * a beat or note is worked out once and cached, while string numbers and chord names are resolved
 * for each track that uses it. Limits cap the tracks, the bars and the total number of references
 * followed. A broken limit or a document without tracks or bars ends as `damaged`, whereas most
 * smaller gaps fall back to a default.
 */
#include "gp/GPIFReader.h"

#include "gp/TextBits.h"
#include "gp/XMLTree.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace fv::GPIFReader {

namespace {

// Carries no detail because each failure in here ends as the same `damaged` result.
struct Failure {};

// The text of an element, trimmed; the empty text for a missing element.
std::string_view textOf(XMLNode node) {
    return textbits::trimWhitespace(node.text());
}

// The pieces are views, not copies. Id lists and multi-part values are split this way.
std::vector<std::string_view> words(XMLNode node) {
    return textbits::splitWhitespace(node.text());
}

// Length in quarter notes; a name that is not in the table counts as a quarter.
double noteValue(std::string_view name) {
    static const std::pair<std::string_view, double> table[] = {
        {"Long", 16},     {"DoubleWhole", 8}, {"Whole", 4},        {"Half", 2},
        {"Quarter", 1},   {"Eighth", 0.5},    {"16th", 0.25},      {"32nd", 0.125},
        {"64th", 0.0625}, {"128th", 0.03125}, {"256th", 0.015625},
    };
    for (const auto& [n, v] : table)
        if (n == name) return v;
    return 1;
}

using IdMap = std::unordered_map<std::string_view, XMLNode>;

// A note as the document gives it, before it is placed on a track's strings.
struct RawNote {
    // Both are optional because a note element may lack them or hold text that is no number;
    // voiceBeats() leaves such a note out.
    std::optional<int> stringIndex; // 0-based from the lowest string
    std::optional<int> fret;
    GPNote note;
};

// A bend is drawn as up to three heights in time order: where it starts (above zero for a prebend),
// a middle and where it ends. The note bends as far as the highest of them, and is released when it
// ends lower than that. A middle without an end is the top of a bend that comes back.
void setBend(GPNote& n, bool bended, std::optional<double> origin, std::optional<double> middle,
             std::optional<double> destination) {
    // A destination counts as drawn even at 0, but an origin or a middle has to be above 0.
    // Without any of these and without the Bended flag, the note keeps its bend fields untouched.
    const bool drawn = destination || (middle && *middle > 0) || (origin && *origin > 0);
    if (!bended && !drawn) return;
    // Starting from 0 makes negative heights count as no bend.
    double height = 0;
    for (const auto& v : {origin, middle, destination})
        if (v) height = std::max(height, *v);
    // With no destination, a middle means the string comes back to 0, and an origin alone means it
    // stays where it started. A lone middle of 100 gives a bend of 2 semitones, released; origin 0
    // and destination 100 give 2 semitones, not released.
    const double end = destination ? *destination : middle ? 0 : origin.value_or(height);
    n.bend = height / 50;
    n.release = std::max(end, 0.0) < height;
}

// What a beat element says, independent of the track that reads it.
struct RawBeat {
    // In quarter notes.
    double duration = 1;
    std::vector<XMLNode> notes;
    std::string_view chordId;
    std::optional<std::string> text;
    bool vibrato = false; // vibrato on the whole beat, with the bar
    bool grace = false;   // grace notes: no time of their own in the bar
};

// The chord names stay beside the track because beats name their chords by diagram id, and each
// track has its own set of diagrams.
struct TrackInfo {
    GPTrack track;
    // Diagram id to chord name.
    std::unordered_map<std::string_view, std::string_view> chordNames;
};

// State of one read. Its nodes and string views point into the tree, so the tree must outlive the
// Reader.
class Reader {
public:
    Reader(const XMLTree& tree, const Limits& limits) : root_(tree.root()), limits_(limits) {}

    GPSong read() {
        GPSong song;
        const XMLNode score = root_.first("Score");
        song.title = textOf(score.first("Title"));
        song.artist = textOf(score.first("Artist"));
        song.album = textOf(score.first("Album"));
        // The first tempo above 0 becomes the song's tempo; later changes are not looked at. If
        // there is none, the model's default stays.
        for (XMLNode automation : root_.at({"MasterTrack", "Automations"}).all("Automation")) {
            if (textOf(automation.first("Type")) != "Tempo") continue;
            // The value may hold several parts separated by spaces, the first being the tempo.
            const auto pieces = words(automation.first("Value"));
            if (pieces.empty()) continue;
            const auto value = textbits::parseNumber(pieces[0]);
            if (value && *value > 0) {
                song.tempo = *value;
                break;
            }
        }

        // The indexes have to be filled before the master bars are read, since each step from
        // there on looks ids up in them.
        bars_ = byID("Bars", "Bar");
        voices_ = byID("Voices", "Voice");
        beats_ = byID("Beats", "Beat");
        notes_ = byID("Notes", "Note");
        rhythms_ = byID("Rhythms", "Rhythm");

        const std::vector<XMLNode> trackNodes = root_.at({"Tracks"}).all("Track");
        const std::vector<XMLNode> masterBars = root_.at({"MasterBars"}).all("MasterBar");
        if (trackNodes.empty() || masterBars.empty()) throw Failure{};
        // Checked before any track or bar is built, so an oversized document fails early.
        if (trackNodes.size() > limits_.maxTracks || masterBars.size() > limits_.maxBars) throw Failure{};

        std::vector<TrackInfo> tracks;
        for (XMLNode t : trackNodes)
            tracks.push_back(trackInfo(t));

        for (XMLNode masterBar : masterBars) {
            song.bars.push_back(barHeader(masterBar));
            // The ids stand in track order: the first belongs to the first track, and so on.
            const auto barIDs = words(masterBar.first("Bars"));
            for (size_t i = 0; i < tracks.size(); ++i) {
                std::vector<GPBeat> beats;
                if (i < barIDs.size())
                    if (auto bar = bars_.find(barIDs[i]); bar != bars_.end())
                        beats = barBeats(bar->second, tracks[i]);
                // Appended even when the id is absent or unknown, so each track ends up with one
                // entry per master bar. With three tracks and two ids, the third track gets an
                // empty bar.
                tracks[i].track.bars.push_back(std::move(beats));
            }
        }
        // Moved out last, because barBeats() needs the string counts and chord names until the
        // final bar is done.
        for (auto& info : tracks)
            song.tracks.push_back(std::move(info.track));
        return song;
    }

private:
    // Index of a list's items by id. Items without an id are left out, and for a repeated id the
    // last item wins.
    IdMap byID(std::string_view list, std::string_view item) const {
        IdMap map;
        for (XMLNode node : root_.first(list).all(item))
            if (auto id = node.attribute("id")) map.insert_or_assign(*id, node);
        return map;
    }

    TrackInfo trackInfo(XMLNode node) const {
        TrackInfo info;
        GPTrack& t = info.track;
        t.name = textOf(node.first("Name"));
        // Properties may sit on the track itself or on its staves, so both are searched, the track
        // first.
        std::vector<XMLNode> holders{node};
        for (XMLNode staff : node.at({"Staves"}).all("Staff"))
            holders.push_back(staff);
        bool tuned = false;
        for (XMLNode holder : holders) {
            for (XMLNode property : holder.at({"Properties"}).all("Property")) {
                const std::string_view name = property.attribute("name").value_or("");
                if (name == "Tuning") {
                    // The first tuning that is not empty wins. This matters when several staves
                    // carry one, because the string count and note numbering of the track rest on
                    // it.
                    if (tuned) continue;
                    std::vector<int> pitches = property.first("Pitches").numbers();
                    if (pitches.empty()) continue; // left open for a later tuning
                    // The document lists the lowest string first; the model wants string 1 first.
                    t.strings.assign(pitches.rbegin(), pitches.rend());
                    tuned = true;
                } else if (name == "CapoFret") {
                    // A fret that is no number leaves the capo unchanged; a negative one becomes
                    // 0.
                    if (auto fret = textbits::parseInt(textOf(property.first("Fret"))))
                        t.capo = std::max(*fret, 0);
                } else if (name == "DiagramCollection" || name == "DiagramWorkingSet") {
                    for (XMLNode item : property.at({"Items"}).all("Item")) {
                        const auto id = item.attribute("id");
                        const auto chordName = item.attribute("name");
                        // The first name seen for an id is kept, so the track's own diagrams go
                        // before those of its staves.
                        if (id && chordName) info.chordNames.try_emplace(*id, *chordName);
                    }
                }
            }
        }
        // Either sign of a drum track is enough.
        t.isPercussion = textOf(node.at({"InstrumentSet", "Type"})) == "drumKit" ||
                         node.first("GeneralMidi").attribute("table") == "Percussion";
        return info;
    }

    // Static, since a master bar says all it needs by itself: nothing is carried over from the bar
    // before, and a missing part leaves the model's default.
    static GPBarHeader barHeader(XMLNode masterBar) {
        GPBarHeader h;
        if (XMLNode time = masterBar.first("Time")) {
            std::vector<std::string_view> pieces;
            const std::string_view text = textOf(time);
            size_t start = 0;
            // Splits at slashes and drops empty pieces. For "6/8" the first round takes "6" and
            // moves to 2, the second finds no slash, takes "8" up to the end at 3 and moves to 4,
            // which ends the loop.
            while (start <= text.size()) {
                const size_t slash = std::min(text.find('/', start), text.size());
                if (slash > start) pieces.push_back(text.substr(start, slash - start));
                start = slash + 1;
            }
            // Any other number of pieces leaves the default time signature. Within a pair, a part
            // that is no number becomes 4, and one below 1 becomes 1.
            if (pieces.size() == 2) {
                const auto num = textbits::parseInt(pieces[0]);
                const auto den = textbits::parseInt(pieces[1]);
                h.numerator = num ? std::max(*num, 1) : 4;
                h.denominator = den ? std::max(*den, 1) : 4;
            }
        }
        if (XMLNode section = masterBar.first("Section")) {
            // The section's text is preferred; its letter is used when the text is blank.
            std::string_view marker = textOf(section.first("Text"));
            if (marker.empty()) marker = textOf(section.first("Letter"));
            if (!marker.empty()) h.marker = std::string(marker);
        }
        if (XMLNode repeat = masterBar.first("Repeat")) {
            h.repeatOpen = repeat.attribute("start") == "true";
            if (repeat.attribute("end") == "true") {
                const auto count = textbits::parseInt(repeat.attribute("count").value_or(""));
                // An end mark means at least two passes, so a missing, unreadable or smaller count
                // gives 2.
                h.repeatCount = count && *count >= 3 ? *count : 2;
            }
        }
        h.endings = masterBar.first("AlternateEndings").numbers();
        return h;
    }

    // Charges for references followed, not for distinct elements. The caches spare repeated
    // parsing, but each use of a shared voice still builds new beats, so a small document could
    // otherwise grow into a huge song. A voice of 100 beats with 2 notes each costs 1 + 100 + 200
    // = 301 per use, if none are grace beats.
    void spend(uint64_t reads) {
        reads_ += reads;
        if (reads_ > limits_.maxReads) throw Failure{};
    }

    // The kept voice is the first that plays a note, else the first; chords written only in another
    // voice (the first that has any) move onto it by start time. Voices are read one at a time and
    // dropped as soon as they can matter no more.
    std::vector<GPBeat> barBeats(XMLNode bar, const TrackInfo& track) {
        auto hasNote = [](const std::vector<GPBeat>& v) {
            return std::any_of(v.begin(), v.end(), [](const GPBeat& b) { return !b.notes.empty(); });
        };
        auto hasChord = [](const std::vector<GPBeat>& v) {
            return std::any_of(v.begin(), v.end(), [](const GPBeat& b) { return b.chord.has_value(); });
        };
        // One voice may fill several of these roles at once, hence the copies below.
        std::optional<std::vector<GPBeat>> first, playing, chords;
        for (std::string_view id : words(bar.first("Voices"))) {
            auto voice = voices_.find(id);
            if (voice == voices_.end()) continue; // such as the placeholder -1
            spend(1);
            std::vector<GPBeat> beats = voiceBeats(voice->second, track);
            // Both tests have to run before `beats` is moved from.
            const bool plays = !playing && hasNote(beats);
            const bool carries = !chords && hasChord(beats);
            if (carries) chords = beats;
            if (plays) playing = beats;
            // Moves the beats away, so it must stay behind the two copies above.
            if (!first) first = std::move(beats);
            // With a playing voice found, only chords can still be missing. If it has its own, or
            // another voice has supplied some, further voices would change nothing.
            if (playing && (chords || hasChord(*playing))) break;
        }
        // No id led to a voice, so the bar is empty.
        if (!first) return {};
        std::vector<GPBeat> kept = std::move(playing ? *playing : *first);

        // A kept voice with chords of its own is left alone; chords are not mixed from two voices.
        if (!kept.empty() && !hasChord(kept) && chords) {
            // Start time of each kept beat in quarter notes from the beginning of the bar. The
            // times ascend as long as durations are not negative, which the search below relies
            // on.
            std::vector<double> starts;
            double t = 0;
            for (const GPBeat& b : kept) {
                starts.push_back(t);
                t += b.duration;
            }
            t = 0;
            for (const GPBeat& b : *chords) {
                if (b.chord) {
                    // Takes the first kept beat that starts at or after the chord. With starts 0,
                    // 1 and 2, a chord at 1.5 goes to the beat at 2 and a chord at 3 to the last
                    // beat. The small tolerance is for tuplets, whose summed lengths may differ by
                    // a rounding error. If two chords land on one beat, the later one stays.
                    const auto at = std::find_if(starts.begin(), starts.end(),
                                                 [&](double s) { return s >= t - 0.000001; });
                    const size_t target = at == starts.end() ? kept.size() - 1 : size_t(at - starts.begin());
                    kept[target].chord = b.chord;
                }
                t += b.duration;
            }
        }
        return kept;
    }

    // Turns a voice into beats for one track. The cached elements know nothing of tracks, so
    // string numbers, chord names and whole-beat vibrato are applied here, on copies.
    std::vector<GPBeat> voiceBeats(XMLNode voice, const TrackInfo& track) {
        const int strings = int(track.track.strings.size());
        std::vector<GPBeat> beats;
        // What a grace beat carried besides its notes, for the beat it leads into.
        std::optional<std::string> graceChord, graceText;
        for (XMLNode beatNode : voiceBeatNodes(voice)) {
            spend(1);
            const RawBeat& raw = rawBeat(beatNode);
            // A grace beat passes on its chord and text. After several in a row the last value of
            // each kind counts, and what is left at the end of the voice is dropped.
            if (raw.grace) {
                // Left out, as the binary files leave out theirs, so that bars keep their length.
                if (auto name = track.chordNames.find(raw.chordId);
                    !raw.chordId.empty() && name != track.chordNames.end() && !name->second.empty())
                    graceChord = std::string(name->second);
                if (raw.text) graceText = raw.text;
                continue;
            }
            GPBeat beat;
            beat.duration = raw.duration;
            // Charged before the notes are built, so an excessive beat fails without the work.
            spend(raw.notes.size());
            for (XMLNode noteNode : raw.notes) {
                const RawNote& n = rawNote(noteNode);
                // Also drops notes on strings the track does not have; a track without a tuning
                // has none, so its beats keep no notes.
                if (!n.stringIndex || !n.fret || *n.stringIndex < 0 || *n.stringIndex >= strings) continue;
                GPNote note = n.note;
                // Indexes count up from the lowest string, the model counts from the highest: with
                // 6 strings, index 0 becomes string 6 and index 5 becomes string 1.
                note.string = strings - *n.stringIndex;
                note.fret = *n.fret;
                note.vibrato = note.vibrato || raw.vibrato;
                beat.notes.push_back(note);
            }
            // Notes may be listed in any order; sorted, string 1 comes first, as in the binary
            // files. A stable sort keeps the listed order of notes that share a string.
            std::stable_sort(beat.notes.begin(), beat.notes.end(),
                             [](const GPNote& a, const GPNote& b) { return a.string < b.string; });
            if (!raw.chordId.empty()) {
                auto name = track.chordNames.find(raw.chordId);
                if (name != track.chordNames.end() && !name->second.empty())
                    beat.chord = std::string(name->second);
            }
            beat.text = raw.text;
            // What the beat says itself takes precedence over what the grace beat left.
            if (!beat.chord) beat.chord = graceChord;
            if (!beat.text) beat.text = graceText;
            // Cleared even if unused, so that the values reach no further than the next full beat.
            graceChord.reset();
            graceText.reset();
            beats.push_back(std::move(beat));
        }
        return beats;
    }

    // Voices, beats and notes may be referenced many times: each element is examined once.
    const std::vector<XMLNode>& voiceBeatNodes(XMLNode voice) {
        // try_emplace adds an empty entry when the node is new, and that entry is then filled in
        // place. The returned reference stays valid while other entries are added, because an
        // unordered_map does not move its elements.
        auto [it, added] = voiceCache_.try_emplace(voice.index());
        if (added)
            for (std::string_view id : words(voice.first("Beats")))
                if (auto beat = beats_.find(id); beat != beats_.end()) it->second.push_back(beat->second);
        return it->second;
    }

    const RawBeat& rawBeat(XMLNode node) {
        // Same scheme as for voices. The caller holds this reference while rawNote() fills its
        // own, separate cache.
        auto [it, added] = beatCache_.try_emplace(node.index());
        if (!added) return it->second;
        RawBeat& raw = it->second;
        raw.duration = duration(node);
        for (std::string_view id : words(node.first("Notes")))
            if (auto note = notes_.find(id); note != notes_.end()) raw.notes.push_back(note->second);
        raw.chordId = textOf(node.first("Chord"));
        if (const std::string_view text = textOf(node.first("FreeText")); !text.empty())
            raw.text = std::string(text);
        for (XMLNode property : node.at({"Properties"}).all("Property"))
            if (property.attribute("name") == "VibratoWTremBar") raw.vibrato = true;
        // Any text in the element marks a grace beat; which kind it is makes no difference here.
        raw.grace = !textOf(node.first("GraceNotes")).empty();
        return raw;
    }

    // Length in quarter notes. A beat without a rhythm, or with an unknown one, counts as a
    // quarter, so that it still takes up time in the bar.
    double duration(XMLNode beat) const {
        const auto ref = beat.first("Rhythm").attribute("ref");
        if (!ref) return 1;
        const auto found = rhythms_.find(*ref);
        if (found == rhythms_.end()) return 1;
        const XMLNode rhythm = found->second;

        const XMLNode value = rhythm.first("NoteValue");
        // A rhythm without a note value is taken as a quarter.
        double length = noteValue(value ? textOf(value) : "Quarter");
        const auto dots = textbits::parseInt(rhythm.first("AugmentationDot").attribute("count").value_or(""));
        // One dot adds a half, two add three quarters; more than two are treated as two. An absent
        // count is an empty optional, which does not equal 1.
        if (dots == 1)
            length *= 1.5;
        else if (dots && *dots >= 2)
            length *= 1.75;
        const XMLNode tuplet = rhythm.first("PrimaryTuplet");
        const auto num = textbits::parseNumber(tuplet.attribute("num").value_or(""));
        const auto den = textbits::parseNumber(tuplet.attribute("den").value_or(""));
        // The num > 0 test rules out a division by zero. Three in the time of two turns an eighth
        // into 0.5 * (2 / 3), about 0.333.
        if (num && den && *num > 0) {
            // A ratio that would make the length infinite is ignored.
            const double scaled = length * (*den / *num);
            if (std::isfinite(scaled)) length = scaled;
        }
        return length;
    }

    // Reads what a note element says by itself. The string stays a 0-based index, because its
    // final number depends on the string count of the track.
    const RawNote& rawNote(XMLNode node) {
        auto [it, added] = noteCache_.try_emplace(node.index());
        if (!added) return it->second;
        RawNote& raw = it->second;
        GPNote& n = raw.note;
        bool bended = false;
        std::optional<double> origin, middle, destination; // in 50ths of a semitone
        // Properties may come in any order, so the bend heights are collected first and combined
        // after the loop.
        for (XMLNode property : node.at({"Properties"}).all("Property")) {
            const std::string_view name = property.attribute("name").value_or("");
            // Flag-like properties are on when they contain an Enable element; its content is not
            // looked at.
            const bool enabled = bool(property.first("Enable"));
            if (name == "String") {
                raw.stringIndex = textbits::parseInt(textOf(property.first("String")));
            } else if (name == "Fret") {
                raw.fret = textbits::parseInt(textOf(property.first("Fret")));
            } else if (name == "PalmMute" || name == "PalmMuted") {
                n.palmMute = enabled;
            } else if (name == "Muted") {
                n.dead = enabled;
            } else if (name == "HopoOrigin") {
                n.legato = enabled;
            } else if (name == "Tapped") {
                n.tapped = enabled;
            } else if (name == "Bended") {
                // Once on, the flag stays on, whereas the other flags take the value of their last
                // property.
                bended = bended || enabled;
            } else if (name == "BendOriginValue") {
                origin = textbits::parseNumber(textOf(property.first("Float")));
            } else if (name == "BendMiddleValue") {
                middle = textbits::parseNumber(textOf(property.first("Float")));
            } else if (name == "BendDestinationValue") {
                destination = textbits::parseNumber(textOf(property.first("Float")));
            } else if (name == "HarmonicType") {
                // The presence of a type is enough; the model does not tell the types apart.
                n.harmonic = true;
            } else if (name == "Slide") {
                using S = GPNote::Slide;
                // Uses the same bits and the same order as the version 5 mask in GPBinaryReader,
                // so 0x14 gives outDown. Here a slide to the next note needs one of the two lowest
                // bits, and a value with none of the tested bits means no slide.
                if (auto f = textbits::parseInt(textOf(property.first("Flags")))) {
                    if (*f & 0x04)
                        n.slide = S::outDown;
                    else if (*f & 0x08)
                        n.slide = S::outUp;
                    else if (*f & 0x10)
                        n.slide = S::inFromBelow;
                    else if (*f & 0x20)
                        n.slide = S::inFromAbove;
                    else if (*f & 0x03)
                        n.slide = S::toNext;
                    else
                        n.slide.reset();
                } else {
                    n.slide.reset();
                }
            }
        }
        // Has to wait until the loop has seen all the heights.
        setBend(n, bended, origin, middle, destination);
        // The mark sits on the note a tie leads to. Its fret comes from its own properties; unlike
        // in the binary reader, none is remembered from earlier notes.
        n.tied = node.first("Tie").attribute("destination") == "true";
        n.vibrato = bool(node.first("Vibrato"));
        n.letRing = bool(node.first("LetRing"));
        n.ghost = textOf(node.first("AntiAccent")) == "Normal";
        return raw;
    }

    XMLNode root_;
    Limits limits_;
    // Filled by read() before any bar is followed, and not changed after that.
    IdMap bars_, voices_, beats_, notes_, rhythms_;
    // The caches are keyed by node index, so an element reached from several places shares one
    // entry.
    std::unordered_map<uint32_t, std::vector<XMLNode>> voiceCache_;
    std::unordered_map<uint32_t, RawBeat> beatCache_;
    std::unordered_map<uint32_t, RawNote> noteCache_;
    // Running total for spend(), over the whole document and not per bar.
    uint64_t reads_ = 0;
};

} // namespace

// Entry point. The depth and element limits apply while the tree is parsed, the others while the
// Reader follows it.
GPResult<GPSong> read(std::span<const uint8_t> document, const Limits& limits) {
    const auto tree = XMLTree::parse(document, {limits.maxDepth, limits.maxElements});
    // Well-formed XML with a different root element is rejected here too.
    if (!tree || tree->root().name() != "GPIF") return GuitarProError::damaged();
    try {
        // The tree is a local of this function, so it lives until the Reader has finished.
        return Reader(*tree, limits).read();
    } catch (const Failure&) {
        return GuitarProError::damaged();
    }
}

} // namespace fv::GPIFReader
