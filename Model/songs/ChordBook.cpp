/*
 * Keeps the chord book's state in observed fields whose reactions do the follow-up work. A write
 * to the lyrics or the progression text refreshes the parsed form, and most reactions end in
 * save(), which encodes the whole book as one JSON record. The constructor attaches the reactions
 * before restore() decodes such a record into the fields. Both restoring and replaceContents()
 * raise loading_ while they write many fields, so no half-filled book is saved. Operations change
 * the chord list first and the selection second, so a new index refers to the list as it then
 * stands.
 */
#include "songs/ChordBook.h"

#include "core/SettingsStore.h"
#include "song/JsonFields.h"
#include "song/Song.h"

#include <QDebug>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace fv {
namespace {

constexpr double kDefaultFontSize = 24;
constexpr double kMinFontSize = 14;
constexpr double kMaxFontSize = 56;
constexpr double kDefaultScrollSpeed = 12;
constexpr double kDefaultBarsPerChord = 1;

// Has to run before the font size is clamped: a NaN compares false with both bounds, so std::clamp
// would hand it back unchanged.
bool finite(const double& v) {
    return std::isfinite(v);
}

// Missing or empty bar times pass; a single infinite or NaN entry fails the whole progression.
bool finiteProgression(const Progression& p) {
    if (!std::isfinite(p.bpm)) return false;
    return !p.barTimes ||
           std::all_of(p.barTimes->begin(), p.barTimes->end(), [](double t) { return std::isfinite(t); });
}

double finiteOr(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

// A progression whose numbers are all finite: the tempo falls back to its default and bar times that
// hold a number that is not finite are dropped.
Progression finiteCopy(Progression p) {
    if (!std::isfinite(p.bpm)) p.bpm = Progression().bpm;
    // The tempo is already repaired here, so the check can only fail because of the bar times.
    if (p.barTimes && !finiteProgression(p)) p.barTimes.reset();
    return p;
}

} // namespace

// A book that does not persist gets a null settings_, and the other methods test that pointer
// rather than persists_. The font size is checked first and clamped second: 8 is stored as 14, 90
// as 56, and a NaN is refused.
ChordBook::ChordBook(bool persists, SettingsStore* settings, ModelClock* clock)
    : lyricsFontSize(kDefaultFontSize, finite,
                     [](double size) { return std::clamp(size, kMinFontSize, kMaxFontSize); }),
      lyricsScrollSpeed(kDefaultScrollSpeed, finite), rhythmBarsPerChord(kDefaultBarsPerChord, finite),
      progression(Progression(), finiteProgression), persists_(persists),
      settings_(persists ? settings : nullptr),
      flashWork_(clock ? clock->makeDebouncer(&lifetime_) : ModelClock().makeDebouncer(&lifetime_)),
      self_(std::make_shared<ChordBook*>(this)) {
    // Parses the initial text by hand, because the lyrics reaction is not attached yet and later
    // acts only on a changed text.
    sheet = LyricSheet(lyrics());
    attachReactions();
    if (settings_) restore();
}

ChordBook::~ChordBook() {
    // Expires the weak pointer first, so a flash clearing that still runs finds no book. The
    // debouncer goes next, while lifetime_, which it was made with, still exists.
    self_.reset();
    flashWork_.reset();
}

// The map of fingerings has no reaction here, so code that writes it must call save() itself, as
// both choose() methods do.
void ChordBook::attachReactions() {
    chords.setReaction([this](const auto&) { save(); });
    selection.setReaction([this](const auto&) {
        // An armed chord does not outlive the selection; moving from one chord to another leaves
        // it armed.
        if (!selection() && placing()) placing = std::nullopt;
        save();
    });
    visible.setReaction([this](const auto&) { save(); });
    lyrics.setReaction([this](const std::string& previous) {
        if (lyrics() == previous) return;
        // The sheet has to be parsed before the ties are resolved, since they are resolved against
        // the new sheet.
        sheet = LyricSheet(lyrics());
        // While a song or record loads, lyrics are written before sync, so the ties held now still
        // belong to the previous text and must not be resolved against the new one.
        if (sync().hasTies() && !loading_) {
            SheetSync pinned = sync().resolved(sheet());
            // Writing changed ties saves through the reaction of sync, and the save below follows
            // in any case, because the text itself changed.
            if (!(pinned == sync())) sync = std::move(pinned);
        }
        save();
    });
    sync.setReaction([this](const SheetSync& previous) {
        if (!(sync() == previous)) save();
    });
    lyricsFontSize.setReaction([this](const auto&) { save(); });
    transposition.setReaction([this](const auto&) { save(); });
    placementStays.setReaction([this](const auto&) {
        if (settings_) settings_->setBool(QString::fromLatin1(kPlacementKey), placementStays());
    });
    lyricsScrollSpeed.setReaction([this](const auto&) { save(); });
    rhythmScroll.setReaction([this](const auto&) { save(); });
    rhythmBarsPerChord.setReaction([this](const auto&) { save(); });
    progression.setReaction([this](const Progression& previous) {
        // Only the text decides the bars, so a change of tempo or bar times saves without parsing
        // again.
        if (progression().text != previous.text) bars = Progression::parse(progression().text);
        save();
    });
    showsProgression.setReaction([this](const auto&) { save(); });
}

// ---- Operations

std::optional<Chord> ChordBook::current() const {
    const auto& s = selection();
    // The selection can briefly lie past the end, for example after a chord is erased and before
    // the selection is corrected, so the range is tested on each call.
    if (!s || *s < 0 || static_cast<std::size_t>(*s) >= chords().size()) return std::nullopt;
    return chords()[static_cast<std::size_t>(*s)];
}

void ChordBook::step(int delta) {
    const auto n = static_cast<long long>(chords().size());
    if (n == 0) return;
    // Without a selection, a forward step starts before the first chord and a backward step starts
    // on it: with 3 chords, -1 + 1 gives 0, and 0 - 1 wraps to 2.
    const long long start = selection() ? *selection() : (delta > 0 ? -1 : 0);
    // The remainder of a negative number is negative in C++, hence the second round: with n = 3,
    // -1 % 3 is -1, plus 3 is 2. The sum is made in long long, so a large delta cannot overflow an
    // int.
    selection = static_cast<int>(((start + delta) % n + n) % n);
}

void ChordBook::add(const Chord& chord) {
    chords.modify([&](std::vector<Chord>& list) { list.push_back(chord); });
    // Read after the append, so the size already counts the new chord. The list and the selection
    // are two writes, and each one saves.
    selection = static_cast<int>(chords().size()) - 1;
}

void ChordBook::show(const Chord& chord) {
    const auto& list = chords();
    const auto found = std::find(list.begin(), list.end(), chord);
    if (found != list.end())
        selection = static_cast<int>(found - list.begin());
    else
        add(chord);
    visible = true;
}

void ChordBook::replace(int index, const Chord& chord) {
    if (index < 0 || static_cast<std::size_t>(index) >= chords().size()) return;
    chords.modify([&](std::vector<Chord>& list) { list[static_cast<std::size_t>(index)] = chord; });
    selection = index;
}

void ChordBook::duplicate(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= chords().size()) return;
    chords.modify([&](std::vector<Chord>& list) {
        const Chord copy = list[static_cast<std::size_t>(index)];
        // The copy lands directly after its source, and the selection then moves to the copy.
        list.insert(list.begin() + index + 1, copy);
    });
    selection = index + 1;
}

// This is a swap, not a shift: in A B C, moving index 0 by 2 gives C B A. If either position lies
// outside the list, nothing changes.
void ChordBook::move(int index, int delta) {
    const auto n = static_cast<long long>(chords().size());
    const long long other = static_cast<long long>(index) + delta;
    if (index < 0 || index >= n || other < 0 || other >= n) return;
    const int to = static_cast<int>(other);
    chords.modify([&](std::vector<Chord>& list) {
        std::swap(list[static_cast<std::size_t>(index)], list[static_cast<std::size_t>(to)]);
    });
    // A selection on either swapped chord moves along with it; any other selection, or none, stays
    // as it is.
    if (selection() == index)
        selection = to;
    else if (selection() == to)
        selection = index;
}

void ChordBook::remove(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= chords().size()) return;
    chords.modify([&](std::vector<Chord>& list) { list.erase(list.begin() + index); });
    const int count = static_cast<int>(chords().size());
    if (count == 0) {
        // Clearing the selection also disarms a chord waiting to be placed, through the
        // selection's reaction.
        selection = std::nullopt;
        return;
    }
    const auto s = selection();
    if (!s || *s < index) return;
    // With 4 chords and index 2 selected, removing 0 gives 1, the same chord. Removing the
    // selected index 1 keeps 1, now the following chord. Removing the selected last index 3 gives
    // 2, the new last chord.
    selection = std::max(0, std::min(index < *s ? *s - 1 : *s, count - 1));
}

void ChordBook::remove(const std::vector<Chord>& remove) {
    auto listed = [&](const Chord& c) { return std::find(remove.begin(), remove.end(), c) != remove.end(); };
    if (std::none_of(chords().begin(), chords().end(), listed)) return;
    // Taken as a copy before erasing, because the index may mean another chord afterwards.
    const std::optional<Chord> remembered = current();
    chords.modify([&](std::vector<Chord>& list) { std::erase_if(list, listed); });
    const auto& list = chords();
    // The search finds the first equal chord, so a selected duplicate moves to its earliest twin.
    // When the remembered chord is gone, or there was none, the first remaining chord is selected.
    const auto found = remembered ? std::find(list.begin(), list.end(), *remembered) : list.end();
    if (found != list.end())
        selection = static_cast<int>(found - list.begin());
    else if (list.empty())
        selection = std::nullopt;
    else
        selection = 0;
}

// Works on a copy of the current progression, so the tempo and bar times survive a new text.
void ChordBook::setProgression(const std::string& text) {
    Progression p = progression();
    p.text = text;
    progression = std::move(p);
    // Relies on the progression's reaction having refreshed the bars during the write above. The
    // list is searched again for each chord, so one that occurs twice in the text is appended
    // once. The selection does not move.
    for (const Progression::Bar& bar : bars())
        for (const Chord& chord : bar)
            if (std::find(chords().begin(), chords().end(), chord) == chords().end())
                chords.modify([&](std::vector<Chord>& list) { list.push_back(chord); });
}

// Computes a chord's voicings on first request and keeps them as long as the book lives. The
// returned reference stays valid as the cache grows, because an unordered_map does not move its
// elements when it rehashes.
const std::vector<Voicing>& ChordBook::voicings(const Chord& chord) {
    auto found = voicingCache_.find(chord);
    if (found == voicingCache_.end())
        found = voicingCache_.emplace(chord, chord.voicings(kVoicingLimit)).first;
    return found->second;
}

void ChordBook::choose(const std::vector<int>& frets, const Chord& chord) {
    const auto& options = voicings(chord);
    // Frets that match none of the computed voicings are ignored, with no save.
    if (std::none_of(options.begin(), options.end(), [&](const Voicing& v) { return v.frets == frets; }))
        return;
    fingerings.modify([&](auto& map) { map[chord.text()] = frets; });
    save();
}

// Stores the voicing's frets without comparing them with the computed ones; fingering() makes that
// comparison when it reads them.
void ChordBook::choose(const Voicing& voicing, const Chord& chord) {
    fingerings.modify([&](auto& map) { map[chord.text()] = voicing.frets; });
    save();
}

std::optional<Voicing> ChordBook::fingering(const Chord& chord) {
    const auto& options = voicings(chord);
    if (options.empty()) return std::nullopt;
    // Stored frets that match no voicing stay in the map, but the first voicing is returned in
    // their place. A chord without voicings gives none.
    const auto chosen = fingerings().find(chord.text());
    if (chosen != fingerings().end())
        for (const Voicing& v : options)
            if (v.frets == chosen->second) return v;
    return options.front();
}

void ChordBook::flash(const Chord& chord) {
    // Each flash takes its own number. If flash 6 starts before the clearing of flash 5 runs, that
    // clearing sees 6 instead of 5 and leaves the newer chord alone.
    const int mine = ++flashes;
    flashed = chord;
    // The callback holds a weak pointer instead of the book itself, so it can tell whether the
    // book still exists before touching it.
    std::weak_ptr<ChordBook*> weak = self_;
    flashWork_->schedule(kFlashTime, [weak, mine] {
        const auto alive = weak.lock();
        if (!alive) return;
        ChordBook& book = **alive;
        if (book.flashes == mine) book.flashed = std::nullopt;
    });
}

void ChordBook::replaceContents(const Song& song) {
    loading_ = true;
    chords = song.chords;
    selection = song.chords.empty() ? std::nullopt : std::optional<int>(0);
    fingerings = song.fingerings;
    lyrics = song.lyrics;
    transposition = song.chordTranspose.value_or(0);
    rhythmScroll = song.rhythmScroll.value_or(false);
    // The field refuses numbers that are not finite, so without the fallback a bad value would
    // leave the previous song's setting in place.
    rhythmBarsPerChord =
        finiteOr(song.rhythmBarsPerChord.value_or(kDefaultBarsPerChord), kDefaultBarsPerChord);
    lyricsScrollSpeed = finiteOr(song.lyricsScrollSpeed, kDefaultScrollSpeed);
    lyricsScrolling = false;
    // The same refusal applies to a whole progression: uncleaned, it would leave the previous
    // song's text and tempo on screen.
    progression = finiteCopy(song.progression);
    bars = Progression::parse(progression().text);
    // Comes after the lyrics, so these ties are stored as the song holds them instead of being
    // resolved again by the lyrics reaction.
    sync = song.sync.value_or(SheetSync{});
    playhead = std::nullopt;
    countIn = std::nullopt;
    // Must be lowered before the save, which returns at once while loading_ is set.
    loading_ = false;
    save();
}

// ---- Saved form

std::string ChordBook::savedRecord() const {
    using Json = nlohmann::ordered_json;
    Json j = Json::object();
    Json list = Json::array();
    for (const Chord& c : chords())
        list.push_back(jsonfields::chord<Json>(c));
    j["chords"] = std::move(list);
    // The key is left out when nothing is selected, and applyRecord() reads a missing key as no
    // selection.
    if (selection()) j["selection"] = *selection();
    j["visible"] = visible();
    j["lyrics"] = lyrics();
    j["lyricsFontSize"] = finiteOr(lyricsFontSize(), kDefaultFontSize);
    j["transposition"] = transposition();
    j["rhythmScroll"] = rhythmScroll();
    j["rhythmBarsPerChord"] = finiteOr(rhythmBarsPerChord(), kDefaultBarsPerChord);
    Json frets = Json::object();
    for (const auto& [key, value] : fingerings())
        frets[key] = value;
    j["fingerings"] = std::move(frets);
    j["lyricsScrollSpeed"] = finiteOr(lyricsScrollSpeed(), kDefaultScrollSpeed);
    j["progression"] = progression();
    j["showsProgression"] = showsProgression();
    if (sync().hasTies()) j["sync"] = sync();
    // Text is written as plain UTF-8 without indentation. Invalid bytes are replaced with U+FFFD;
    // the default handler would throw and the record would be lost.
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void ChordBook::save() {
    if (!settings_ || loading_) return;
    try {
        const std::string record = savedRecord();
        settings_->setData(QString::fromLatin1(kBookKey), QByteArray::fromStdString(record));
    } catch (const std::exception& e) {
        qWarning().noquote() << "Fretvane: couldn't encode the chord book:" << e.what();
        // Drops the stored record instead of keeping one that no longer matches the book. onChange
        // still runs after this.
        settings_->remove(QString::fromLatin1(kBookKey));
    }
    if (onChange) onChange();
}

void ChordBook::restore() {
    // Read apart from the book's record, so this choice survives a record that is missing or
    // unreadable.
    if (auto stays = settings_->boolValue(QString::fromLatin1(kPlacementKey))) placementStays = *stays;

    const QString key = QString::fromLatin1(kBookKey);
    if (!settings_->contains(key)) return;
    std::optional<QByteArray> data = settings_->data(key);
    // A record stored as text instead of bytes is accepted too.
    if (!data)
        if (auto text = settings_->text(key)) data = text->toUtf8();
    if (data && applyRecord(data->toStdString())) return;

    // Kept beside the live record, so the first save cannot take the player's sheet with it.
    qWarning().noquote() << "Fretvane: couldn't read the saved chord book; it is kept under"
                         << kUnreadableKey;
    // If neither form could be read, an empty value is stored under the second key.
    settings_->setData(QString::fromLatin1(kUnreadableKey), data.value_or(QByteArray()));
}

bool ChordBook::applyRecord(const std::string& json) {
    namespace f = jsonfields;
    // Decoded whole before anything is applied: a record that fails anywhere changes nothing.
    struct Saved {
        std::vector<Chord> chords;
        // Optional members tell a missing key from a stored value, so defaults are chosen only
        // when the record is applied. The chords and the visible flag are the two required
        // entries.
        std::optional<int> selection;
        bool visible = false;
        std::optional<std::string> lyrics;
        std::optional<double> lyricsFontSize;
        std::optional<int> transposition;
        std::optional<bool> rhythmScroll;
        std::optional<double> rhythmBarsPerChord;
        std::optional<std::map<std::string, std::vector<int>>> fingerings;
        std::optional<double> lyricsScrollSpeed;
        std::optional<Progression> progression;
        std::optional<bool> showsProgression;
        std::optional<SheetSync> sync;
    } saved;
    try {
        const nlohmann::json j = nlohmann::json::parse(json);
        f::expectObject(j);
        const nlohmann::json& list = f::required(j, "chords");
        f::expectArray(list);
        for (const auto& c : list) {
            f::expectObject(c);
            saved.chords.push_back(c.get<Chord>());
        }
        if (const auto* v = f::optional(j, "selection")) saved.selection = f::int32(*v);
        saved.visible = f::boolean(f::required(j, "visible"));
        if (const auto* v = f::optional(j, "lyrics")) saved.lyrics = f::string(*v);
        if (const auto* v = f::optional(j, "lyricsFontSize")) saved.lyricsFontSize = f::number(*v);
        if (const auto* v = f::optional(j, "transposition")) saved.transposition = f::int32(*v);
        if (const auto* v = f::optional(j, "rhythmScroll")) saved.rhythmScroll = f::boolean(*v);
        if (const auto* v = f::optional(j, "rhythmBarsPerChord")) saved.rhythmBarsPerChord = f::number(*v);
        if (const auto* v = f::optional(j, "fingerings")) {
            f::expectObject(*v);
            std::map<std::string, std::vector<int>> map;
            for (const auto& [chord, frets] : v->items()) {
                f::expectArray(frets);
                std::vector<int> list;
                for (const auto& fret : frets)
                    list.push_back(f::int32(fret));
                map.emplace(chord, std::move(list));
            }
            saved.fingerings = std::move(map);
        }
        if (const auto* v = f::optional(j, "lyricsScrollSpeed")) saved.lyricsScrollSpeed = f::number(*v);
        if (const auto* v = f::optional(j, "progression")) {
            f::expectObject(*v);
            saved.progression = v->get<Progression>();
        }
        if (const auto* v = f::optional(j, "showsProgression")) saved.showsProgression = f::boolean(*v);
        if (const auto* v = f::optional(j, "sync")) {
            f::expectObject(*v);
            saved.sync = v->get<SheetSync>();
        }
    } catch (const nlohmann::json::exception& e) {
        qWarning().noquote() << "Fretvane: the saved chord book is unreadable:" << e.what();
        return false;
    }

    loading_ = true;
    // Counted before the move on the next line, which may leave the decoded list empty.
    const auto count = static_cast<long long>(saved.chords.size());
    chords = std::move(saved.chords);
    // An index outside the list becomes no selection: with 3 chords, a stored 3 is dropped and a
    // stored 2 is kept.
    selection =
        saved.selection && *saved.selection >= 0 && *saved.selection < count ? saved.selection : std::nullopt;
    visible = saved.visible;
    lyrics = saved.lyrics.value_or(std::string());
    sheet = LyricSheet(lyrics());
    // A text size of 0 would make the tab drawing divide by zero.
    lyricsFontSize = std::clamp(saved.lyricsFontSize.value_or(kDefaultFontSize), kMinFontSize, kMaxFontSize);
    transposition = saved.transposition.value_or(0);
    rhythmScroll = saved.rhythmScroll.value_or(false);
    rhythmBarsPerChord = saved.rhythmBarsPerChord.value_or(kDefaultBarsPerChord);
    fingerings = saved.fingerings.value_or(std::map<std::string, std::vector<int>>{});
    lyricsScrollSpeed = saved.lyricsScrollSpeed.value_or(kDefaultScrollSpeed);
    progression = saved.progression.value_or(Progression());
    bars = Progression::parse(progression().text);
    showsProgression = saved.showsProgression.value_or(false);
    sync = saved.sync.value_or(SheetSync{});
    // No save follows, unlike in replaceContents(): the fields were just filled from the stored
    // record.
    loading_ = false;
    return true;
}

} // namespace fv
