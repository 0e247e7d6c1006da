// The chord book the chord panel, the sheet view and the remote share. For now it holds what the window
// and its menus read and write (the chords with their selection, which panels show, the parsed sheet and
// the progression's bars); saving it comes with the songs.
#pragma once

#include "Observable.h"
#include "notation/Chord.h"
#include "sheet/LyricSheet.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace fv {

class ChordBook {
public:
    explicit ChordBook(bool persists) : persists_(persists) {}
    ChordBook(const ChordBook&) = delete;
    ChordBook& operator=(const ChordBook&) = delete;

    bool persists() const { return persists_; }

    Observed<std::vector<Chord>> chords;
    Observed<std::optional<int>> selection;
    Observed<bool> visible{false};                  // the chord panel is shown
    Observed<LyricSheet> sheet;                     // the sheet's text, parsed
    Observed<bool> lyricsVisible{true};             // the song page shows (false: the tone page)
    Observed<std::optional<Chord>> placing;         // the chord armed for placing onto the sheet
    Observed<bool> lyricsScrolling{false};          // the sheet's auto-scroll runs
    Observed<bool> rhythmScroll{false};             // the sheet scrolls in time with the progression
    Observed<bool> editingText{false};              // the sheet's text editor is open
    Observed<std::vector<std::vector<Chord>>> bars; // the progression, parsed
    Observed<bool> showsProgression{false};         // the chord panel shows the progression's bars
    Observed<bool> pickerOpen{false};               // the chord picker is open
    Observed<std::optional<int>> editIndex;         // the chord the picker edits

    // The chord at `selection`, when it is within the list.
    std::optional<Chord> current() const {
        const std::optional<int> s = selection();
        if (!s || *s < 0 || *s >= static_cast<int>(chords().size())) return std::nullopt;
        return chords()[static_cast<size_t>(*s)];
    }

    // Moves the selection by `delta`, wrapping; with no selection +1 selects the first chord, -1 the last.
    void step(int delta) {
        const int n = static_cast<int>(chords().size());
        if (n == 0) return;
        const int start = selection().value_or(delta > 0 ? -1 : 0);
        selection = ((start + delta) % n + n) % n;
        save();
    }

    // Appends the chord and selects it.
    void add(const Chord& chord) {
        chords.modify([&](std::vector<Chord>& list) { list.push_back(chord); });
        save();
        selection = static_cast<int>(chords().size()) - 1;
        save();
    }

    // Selects the first equal chord, adding it when missing; then shows the chord panel.
    void show(const Chord& chord) {
        const auto& list = chords();
        const auto found = std::find(list.begin(), list.end(), chord);
        if (found == list.end())
            add(chord);
        else
            selection = static_cast<int>(found - list.begin());
        visible = true;
        save();
    }

    // Keeps the book; tells the model, which saves its session a moment later.
    void save() {
        if (onChange) onChange();
    }

    // Called after the chord book saved itself; the model schedules its session save here.
    std::function<void()> onChange;

private:
    bool persists_;
};

} // namespace fv
