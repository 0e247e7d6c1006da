// Writing tab in place: what a key or a tool-bar button asks of the block being edited, how it is carried
// out on the sheet text, the undo stack of whole sheet texts, and which block is being edited where.
//
// Every change rewrites the sheet text (`ChordBook::lyrics`) by replacing the lines of the one block; the
// chord book re-reads the sheet, and the rows showing it are rebuilt with the new block. The whole text
// before each change goes onto the undo stack, so an undo also takes back whatever else changed the text
// after that entry (a chord placed, the text editor). The sheet empties the stack when another sheet
// comes onto the page. Main thread only.
#pragma once

#include "core/Observable.h"
#include "notation/Tab.h"

#include <Qt>

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fv {

class ChordBook;
struct Tuning;

// What one key or button asks for.
struct TabAction {
    enum class Kind {
        type,         // write `text` (one character) at the cursor and advance
        move,         // move by `columns` and `rows`
        bar,          // jump to the next bar's start (`forward`) or back to this or the previous bar's start
        bend,         // bend the note before the cursor up `semitones`
        above,        // write `text` into the words line from the cursor's column
        backspace,    // step back one column and clear that cell
        clear,        // clear the cell under the cursor
        insertColumn, // open an empty column at the cursor on every string
        removeColumn, // take the cursor's column out of every string
        release,      // release the bend before the cursor
        harmonic,     // make the note before the cursor a harmonic
        appendBar,    // add an empty bar at the end
        undo,
        done
    };
    Kind kind = Kind::done;
    std::string text;
    int columns = 0, rows = 0;
    bool forward = true;
    int semitones = 0;

    static TabAction of(Kind kind) { return {kind, {}, 0, 0, true, 0}; }
    static TabAction type(std::string character) { return {Kind::type, std::move(character), 0, 0, true, 0}; }
    static TabAction move(int columns, int rows) { return {Kind::move, {}, columns, rows, true, 0}; }
    static TabAction bar(bool forward) { return {Kind::bar, {}, 0, 0, forward, 0}; }
    static TabAction bend(int semitones) { return {Kind::bend, {}, 0, 0, true, semitones}; }
    static TabAction above(std::string text) { return {Kind::above, std::move(text), 0, 0, true, 0}; }

    bool operator==(const TabAction&) const = default;
};

// The block being edited (by the sheet line where it starts) and its cursor.
struct TabEdit {
    int line = 0;
    TabCursor cursor;
    bool operator==(const TabEdit&) const = default;
};

// One undo entry: the whole sheet text before a change, and the editing state then when the change was
// made on the block being edited.
struct TabUndo {
    std::string text;
    std::optional<TabEdit> edit;
    bool operator==(const TabUndo&) const = default;
};

// The sheet's tab-editing state: the edited block and the undo stack, newest last.
class TabEditing {
public:
    static constexpr std::size_t kUndoLimit = 300;

    explicit TabEditing(ChordBook& book);
    TabEditing(const TabEditing&) = delete;
    TabEditing& operator=(const TabEditing&) = delete;

    ChordBook& book() const { return book_; }

    Observed<std::optional<TabEdit>> edit;
    std::vector<TabUndo> undo;

    // Whether the block starting at `line` is the one being edited.
    bool editing(int line) const { return edit() && edit()->line == line; }

    // Writes the sheet text.
    void write(std::string text);
    // Stops editing; the edited block loses its empty trailing columns (the text is written only when
    // that changes it, and nothing is written when the line no longer starts a tab).
    void finish();
    // Finishes the edited block, then puts an empty block for the tuning after `after` (or at the end) and
    // edits it on its lowest string at column 0. Returns the new block's line.
    int add(std::optional<int> after, const Tuning& tuning);

private:
    ChordBook& book_;
};

namespace TabEditor {

// Carries out an action on the block `block` that starts at `line`: false, changing nothing, when that
// block is not being edited or the action is refused. `onDone` finishes editing.
bool perform(TabEditing& state, int line, const TabBlock& block, const TabAction& action,
             const std::function<void()>& onDone);

// Takes the newest entry off the stack and writes its text back; editing goes on at the entry's block and
// cursor (this block and the current cursor for an entry without one) when that line starts a tab.
bool undo(TabEditing& state, int line);

// Removes the block at `line` from the sheet, pushing the text first.
void remove(TabEditing& state, int line);

// A click on the block at `line` at the cell `at`: a block edited elsewhere is finished first.
void click(TabEditing& state, int line, const TabCursor& at, const std::function<void()>& onDone);

// The editor's keyboard focus was lost: editing of this block ends.
void focusLost(TabEditing& state, int line, const std::function<void()>& onDone);

// What a key does while a block is edited.
struct Key {
    enum class Kind {
        pass, // not the editor's: the window handles it
        beep, // no action: the refusal sound
        act
    };
    Kind kind = Kind::pass;
    TabAction action;
    bool operator==(const Key&) const = default;
};
// `key` is a Qt key code and `text` the text it types.
Key key(int key, Qt::KeyboardModifiers modifiers, const QString& text);
// Ctrl+Z with nothing else held.
bool isUndoKey(int key, Qt::KeyboardModifiers modifiers);

} // namespace TabEditor
} // namespace fv
