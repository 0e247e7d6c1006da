/*
 * Edits guitar tabs that live inside the text of a song's lyrics. A key press becomes a TabAction
 * in key(), and perform() applies it to a copy of the block, then writes the lyrics back whole if
 * the copy differs. TabEditing holds the shared state: the tab being edited with its cursor, and
 * the undo list, whose entries pair the earlier text with the edit to return to. Cursor row -1 is
 * the line of words above the strings.
 */
#include "tabs/TabEditor.h"

#include "notation/Tuning.h"
#include "sheet/LyricSheet.h"
#include "songs/ChordBook.h"
#include "text/Text.h"

#include <algorithm>
#include <climits>

namespace fv {
namespace {

// Null when the line is gone or holds no tab, which finish() and undo() take to mean there is
// nothing to go on editing.
const TabBlock* tabAt(const ChordBook& book, int line) {
    for (const LyricLine& l : book.sheet().lines)
        if (l.id == line) return l.tab();
    return nullptr;
}

// "r" and, right after a bend of a fretted note, the fret the bend started from.
std::string releaseText(const TabBlock& block, const TabCursor& cursor) {
    const std::vector<TabItem> items = block.items(cursor.row);
    // Looks for the item that ends exactly at the cursor. With fret 7 in column 4 and a bend in
    // column 5, each one wide, a cursor at column 6 meets the bend (5 + 1) and gives "r7". Another
    // kind of item there, or none, gives a plain "r".
    for (std::size_t i = items.size(); i-- > 0;) {
        const TabItem& it = items[i];
        if (it.column + it.width != cursor.column) continue;
        if (it.mark.kind == TabItem::Mark::Kind::bend && i > 0 && items[i - 1].mark.isFretted())
            return "r" + std::to_string(*items[i - 1].mark.value);
        break;
    }
    return "r";
}

void typeAll(TabBlock& block, std::string_view text, TabCursor& cursor) {
    for (const std::string& ch : text::characters(text))
        block.type(ch, cursor);
}

} // namespace

TabEditing::TabEditing(ChordBook& book) : book_(book) {}

void TabEditing::write(std::string text) {
    book_.lyrics = std::move(text);
}

void TabEditing::finish() {
    if (!edit()) return;
    // The line has to be kept before edit is cleared, as it is still needed to find the block.
    const int line = edit()->line;
    edit = std::nullopt;
    const TabBlock* block = tabAt(book_, line);
    if (!block) return;
    TabBlock trimmed = *block;
    trimmed.trim();
    // An untouched block causes no write. A trimmed one is written without an undo entry, so the
    // next undo puts the older text back whole.
    if (trimmed == *block) return;
    write(LyricSheet::setTab(trimmed, line, book_.lyrics()));
}

int TabEditing::add(std::optional<int> after, const Tuning& tuning) {
    // The tab edited so far is finished first, so that its trimmed form is what the undo entry
    // below records.
    finish();
    const TabBlock block = TabBlock::empty(tuning);
    undo.push_back({book_.lyrics(), std::nullopt});
    LyricSheet::Added added = LyricSheet::addTab(block, after, book_.lyrics());
    write(std::move(added.text));
    // The cursor starts on the last string at column 0: row 5 for six strings.
    edit = TabEdit{added.line, {int(block.rows.size()) - 1, 0}};
    return added.line;
}

namespace TabEditor {

bool perform(TabEditing& state, int line, const TabBlock& block, const TabAction& action,
             const std::function<void()>& onDone) {
    // `block` has to be the tab at `line` as it stands now, because the comparison further down
    // decides from it whether anything changed. The result tells whether the action was carried
    // out.
    if (!state.editing(line)) return false;
    using Kind = TabAction::Kind;
    // Undo and done leave before the copy is made; going on would record an undo entry or set the
    // edit again after they had ended it.
    if (action.kind == Kind::undo) return undo(state, line);
    if (action.kind == Kind::done) {
        if (onDone) onDone();
        return true;
    }

    const TabEdit before = *state.edit();
    TabCursor cursor = before.cursor;
    TabBlock copy = block;
    const int strings = int(copy.rows.size());
    const bool onString = cursor.row >= 0 && cursor.row < strings;

    switch (action.kind) {
    case Kind::type:
        // A refused character leaves here, before the text, the cursor or the undo list is
        // touched.
        if (!copy.type(action.text, cursor)) return false;
        break;
    case Kind::move: {
        // Adds in 64 bits so that a large step can't overflow, then stays one below INT_MAX.
        // Column 3 moved by -5 ends at 0.
        const long long column = std::max(0LL, (long long)cursor.column + action.columns);
        cursor.column = int(std::min<long long>(column, INT_MAX - 1));
        // Six strings allow rows -1 to 5; with no strings the range shrinks to -1 alone.
        cursor.row = std::clamp(cursor.row + action.rows, -1, std::max(-1, strings - 1));
        // If this changes the copy, the move is stored and can be undone like an edit.
        copy.reach(cursor.column);
        break;
    }
    case Kind::bar:
        cursor.column = copy.barStart(cursor.column, action.forward);
        break;
    case Kind::bend:
        if (cursor.row >= 0) copy.bend(action.semitones, cursor);
        break;
    case Kind::above: {
        // The words are typed with a cursor of their own, so the player's stays on its string.
        TabCursor words{-1, cursor.column};
        typeAll(copy, action.text, words);
        copy.reach(cursor.column);
        break;
    }
    case Kind::backspace:
        if (cursor.column > 0) {
            --cursor.column;
            copy.clear(cursor);
        }
        break;
    case Kind::clear:
        copy.clear(cursor);
        break;
    case Kind::insertColumn:
        copy.insertColumn(cursor.column);
        break;
    case Kind::removeColumn:
        copy.removeColumn(cursor.column);
        break;
    case Kind::release:
        // On the words row there are no frets to release to, so nothing is typed.
        if (onString) typeAll(copy, releaseText(copy, cursor), cursor);
        break;
    case Kind::harmonic:
        if (cursor.row >= 0) copy.harmonic(cursor);
        break;
    case Kind::appendBar:
        copy.appendBar();
        break;
    case Kind::undo:
    case Kind::done:
        break;
    }

    // Plain cursor moves add no undo entry. `before` holds the cursor as it was ahead of the
    // action, so undo puts it back there.
    if (!(copy == block)) {
        ChordBook& book = state.book();
        state.undo.push_back({book.lyrics(), before});
        // Drops the oldest entries, as many as are over the limit: add() and remove() push too, so
        // it can be more than one.
        if (state.undo.size() > TabEditing::kUndoLimit)
            state.undo.erase(state.undo.begin(),
                             state.undo.begin() + std::ptrdiff_t(state.undo.size() - TabEditing::kUndoLimit));
        state.write(LyricSheet::setTab(copy, line, book.lyrics()));
    }
    state.edit = TabEdit{line, cursor};
    return true;
}

bool undo(TabEditing& state, int line) {
    if (state.undo.empty()) return false;
    const TabUndo entry = std::move(state.undo.back());
    state.undo.pop_back();
    const std::optional<TabEdit> current = state.edit();
    state.write(entry.text);
    // An entry without an edit comes from add(), or from remove() on a tab that wasn't being
    // edited. The caller's line and the present cursor then stand in.
    const int target = entry.edit ? entry.edit->line : line;
    const TabCursor cursor = entry.edit ? entry.edit->cursor : current ? current->cursor : TabCursor{};
    // The restored text may have no tab on that line, as when an add() is undone; editing then
    // ends.
    if (tabAt(state.book(), target))
        state.edit = TabEdit{target, cursor};
    else
        state.edit = std::nullopt;
    return true;
}

void remove(TabEditing& state, int line) {
    const bool edited = state.editing(line);
    // Recorded before edit is cleared below, so that undoing the removal of an edited tab opens it
    // again with its cursor.
    state.undo.push_back({state.book().lyrics(), edited ? state.edit() : std::nullopt});
    if (edited) state.edit = std::nullopt;
    state.write(LyricSheet::setTab(std::nullopt, line, state.book().lyrics()));
}

void click(TabEditing& state, int line, const TabCursor& at, const std::function<void()>& onDone) {
    // The order matters: a callback that ends the current edit would end the new one if it ran
    // after the assignment.
    if (!state.editing(line) && onDone) onDone();
    state.edit = TabEdit{line, at};
}

void focusLost(TabEditing& state, int line, const std::function<void()>& onDone) {
    // When a click has already moved the edit to another tab, the old tab's loss of focus must not
    // end it.
    if (state.editing(line) && onDone) onDone();
}

Key key(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    // Shortcuts are left alone here, undo among them, which isUndoKey() recognises. Alt isn't
    // refused, so characters typed with it still arrive.
    if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) return {};
    const bool shift = modifiers & Qt::ShiftModifier;
    const auto act = [](TabAction a) { return Key{Key::Kind::act, std::move(a)}; };
    using Kind = TabAction::Kind;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return act(TabAction::of(Kind::done));
    case Qt::Key_Tab:
        // Shift+Tab can arrive as Tab with Shift or as Backtab; both go back a bar.
        return act(TabAction::bar(!shift));
    case Qt::Key_Backtab:
        return act(TabAction::bar(false));
    case Qt::Key_Space:
        return act(shift ? TabAction::of(Kind::insertColumn) : TabAction::type(" "));
    case Qt::Key_Backspace:
        return act(TabAction::of(shift ? Kind::removeColumn : Kind::backspace));
    case Qt::Key_Delete:
        return act(TabAction::of(Kind::clear));
    case Qt::Key_Left:
        return act(TabAction::move(-1, 0));
    case Qt::Key_Right:
        return act(TabAction::move(1, 0));
    case Qt::Key_Down:
        return act(TabAction::move(0, 1));
    case Qt::Key_Up:
        return act(TabAction::move(0, -1));
    // A modifier pressed alone is not a key of its own.
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return {};
    default:
        break;
    }
    if (text.isEmpty()) return {Key::Kind::beep, {}};
    // Characters beyond 16 bits come as two units: U+1D11E is D834 followed by DD1E, and taking
    // the first alone would give half a character.
    const char32_t first = text.at(0).isHighSurrogate() && text.size() > 1
                               ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                               : char32_t(text.at(0).unicode());
    const QChar::Category category = QChar::category(first);
    // Control characters and lone combining marks are none of these, so they beep.
    const bool typed = QChar::isLetterOrNumber(first) || QChar::isPunct(first) || QChar::isSymbol(first);
    if (!typed || category == QChar::Other_Surrogate) return {Key::Kind::beep, {}};
    return act(TabAction::type(QString::fromUcs4(&first, 1).toStdString()));
}

bool isUndoKey(int key, Qt::KeyboardModifiers modifiers) {
    // Compares the modifiers exactly, so Ctrl+Shift+Z doesn't count as undo.
    return key == Qt::Key_Z && modifiers == Qt::ControlModifier;
}

} // namespace TabEditor
} // namespace fv
