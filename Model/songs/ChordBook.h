// The chord book: the live workspace of the song page that the chord panel, the sheet view, the song
// commands and the remote share. The song's chords with the selected one and the chosen fingerings, the
// sheet text with its parsed form and its ties to the backing track, the progression with its parsed bars
// and the chord being played, and the view settings of the chord panel and the sheet.
//
// Most writes save the book at once under "chords.book" in the settings (compact JSON, its keys in a
// fixed order) and then call `onChange`, which the model points at its debounced session save. A book
// made for a model that does not persist never reads or writes the settings and never calls `onChange`.
// Main thread only.
#pragma once

#include "core/ModelClock.h"
#include "core/Observable.h"
#include "notation/Chord.h"
#include "notation/Voicing.h"
#include "sheet/LyricSheet.h"
#include "song/Progression.h"
#include "song/SheetSync.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fv {

class SettingsStore;
struct Song;

// An observed field that refuses some values: a refused write changes nothing and runs nothing. An
// accepted value may be brought into range by `adjust` before it is stored.
template <class T> class Checked : public Observed<T> {
public:
    Checked(T initial, std::function<bool(const T&)> accepts, std::function<T(T)> adjust = {})
        : Observed<T>(std::move(initial)), accepts_(std::move(accepts)), adjust_(std::move(adjust)) {}

    void set(T value) {
        if (accepts_ && !accepts_(value)) return;
        if (adjust_) value = adjust_(std::move(value));
        Observed<T>::set(std::move(value));
    }
    Checked& operator=(T value) {
        set(std::move(value));
        return *this;
    }

private:
    std::function<bool(const T&)> accepts_;
    std::function<T(T)> adjust_;
};

// An observed field whose every write notifies, equal or not.
template <class T> class Announced {
public:
    const T& get() const { return field_.get(); }
    const T& operator()() const { return field_.get(); }
    void set(T value) {
        field_.modify([&](T& held) { held = std::move(value); });
    }
    Announced& operator=(T value) {
        set(std::move(value));
        return *this;
    }
    [[nodiscard]] Subscription subscribe(std::function<void()> callback) const {
        return field_.subscribe(std::move(callback));
    }

private:
    Observed<T> field_;
};

class ChordBook {
public:
    // The settings keys of the book.
    static constexpr const char* kBookKey = "chords.book";
    static constexpr const char* kUnreadableKey = "chords.book.unreadable";
    static constexpr const char* kPlacementKey = "chords.placementStays";

    // Fingerings computed per chord.
    static constexpr int kVoicingLimit = 60;
    // How long a flashed chord stays flashed.
    static constexpr std::chrono::milliseconds kFlashTime{1100};

    // When persisting, restores the book from `settings`; `clock` times the flash (the steady clock
    // with a QTimer when none is given).
    explicit ChordBook(bool persists, SettingsStore* settings = nullptr, ModelClock* clock = nullptr);
    ~ChordBook();
    ChordBook(const ChordBook&) = delete;
    ChordBook& operator=(const ChordBook&) = delete;

    // ---- Fields, in their saved and documented order. "Saves" below: the write ends with a save.
    Observed<std::vector<Chord>> chords;    // saves
    Observed<std::optional<int>> selection; // into `chords`; none clears `placing`; saves
    Observed<bool> visible{false};          // the chord panel is shown; saves
    Observed<std::map<std::string, std::vector<int>>> fingerings; // by `Chord::text`; choose() saves
    Observed<std::string> lyrics;           // the sheet text; a change re-parses, re-pins and saves
    Observed<SheetSync> sync;               // saves when it changed
    Observed<LyricSheet> sheet;             // `lyrics` parsed
    Observed<bool> lyricsVisible{true};     // the song page shows the sheet (else the tone page)
    Checked<double> lyricsFontSize;         // points, 14 to 56; saves
    Observed<int> transposition{0};         // semitones the sheet's chords are shown moved; saves
    Observed<std::optional<Chord>> placing; // the chord armed for placing by click
    Observed<bool> placementStays{true};    // written under its own key
    std::optional<std::string> dragged;     // `Chord::text` of the chord being dragged
    Observed<std::optional<Chord>> flashed;
    int flashes = 0;
    Checked<double> lyricsScrollSpeed; // steady auto-scroll speed; saves
    Observed<bool> lyricsScrolling{false};
    Observed<bool> rhythmScroll{false}; // scroll in time with the progression; saves
    Checked<double> rhythmBarsPerChord; // saves
    Observed<bool> editingText{false};  // the sheet's text editor is open
    Checked<Progression> progression;   // a new text re-parses `bars`; saves
    Observed<std::vector<Progression::Bar>> bars;
    Observed<bool> showsProgression{false};                 // saves
    Announced<std::optional<std::pair<int, int>>> playhead; // (bar, chord) being played
    Observed<std::optional<int>> countIn;                   // beats left before the first bar
    std::function<void()> onChange;                         // after every save
    Observed<bool> pickerOpen{false};
    Observed<std::optional<int>> editIndex; // the chord the picker edits

    bool persists() const { return persists_; }
    bool isLoading() const { return loading_; }

    // ---- Operations
    // The selected chord when the selection lies within the list.
    std::optional<Chord> current() const;
    // Moves the selection by `delta`, wrapping; with no selection +1 selects the first, -1 the last.
    void step(int delta);
    void add(const Chord& chord);
    // Selects the first equal chord, or adds it, and shows the chord panel.
    void show(const Chord& chord);
    void replace(int index, const Chord& chord);
    void duplicate(int index);
    // Swaps the chords at `index` and `index + delta`; the selection follows its chord.
    void move(int index, int delta);
    void remove(int index);
    // Removes every chord equal to one of `remove`; nothing happens (no save) when none is there.
    void remove(const std::vector<Chord>& remove);
    // Sets the progression's text, then appends each of its chords that the book lacks.
    void setProgression(const std::string& text);
    // Stores the frets as the chord's fingering when they are one of its voicings.
    void choose(const std::vector<int>& frets, const Chord& chord);
    void choose(const Voicing& voicing, const Chord& chord);
    const std::vector<Voicing>& voicings(const Chord& chord);
    // The chosen fingering while it is still one of the chord's voicings, else the first voicing.
    std::optional<Voicing> fingering(const Chord& chord);
    // Shows the chord as flashed for kFlashTime; a newer flash keeps its own full time.
    void flash(const Chord& chord);
    // Puts a song's part of the state on screen and saves once; the view settings stay.
    void replaceContents(const Song& song);

    // The record saved under kBookKey for the current state (compact JSON).
    std::string savedRecord() const;

private:
    void attachReactions();
    void restore();
    bool applyRecord(const std::string& json);
    void save();

    const bool persists_;
    SettingsStore* settings_;
    bool loading_ = false;
    std::unordered_map<Chord, std::vector<Voicing>> voicingCache_;
    QObject lifetime_; // owner of the flash timer: it dies with the book
    std::unique_ptr<Debouncer> flashWork_;
    std::shared_ptr<ChordBook*> self_; // held weakly by the flash's clearing
};

} // namespace fv
