// The chord book the chord panel, the sheet view and the remote share. For now it only knows whether it
// persists and whom to tell of a change; its chords, progression and sheet come with the songs.
#pragma once

#include <functional>

namespace fv {

class ChordBook {
public:
    explicit ChordBook(bool persists) : persists_(persists) {}
    ChordBook(const ChordBook&) = delete;
    ChordBook& operator=(const ChordBook&) = delete;

    bool persists() const { return persists_; }

    // Called after the chord book saved itself; the model schedules its session save here.
    std::function<void()> onChange;

private:
    bool persists_;
};

} // namespace fv
