// The bar over the song page's sheet, decided without widgets: which of its elements stand there (by the
// sheet, the editor and performance mode), the sub-line, the capo chip, the sheet menu with the chords
// the sheet uses that the chord book lacks, the text size steps, the key control's written and current
// key, and the performance button's two faces. What its buttons do goes through the page's state and the
// model. Main thread only.
#pragma once

#include "core/ModelMembers.h"
#include "notation/Chord.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fv {

class AppModel;
class ChordBook;
class SheetPageState;
struct LyricSheet;

// The line beside the title: the last sheet-file error, else the artist, else the subtitle.
struct SheetSubLine {
    QString text;
    bool error = false;
    bool operator==(const SheetSubLine&) const = default;
};

// The elements of the bar, in their order; an absent one takes no room.
struct SheetHeaderElements {
    bool caption = false; // "LYRICS"
    bool library = false;
    std::optional<QString> title;
    std::optional<SheetSubLine> subLine;
    bool editorButtons = false; // "Paste", "Cancel", "Done"
    bool keyControls = false;   // when a key is found for the sheet
    std::optional<std::int64_t> capo;
    bool scrollControls = false;
    bool sizeButtons = false;
    bool editButton = false;
    bool menu = false;
    bool performanceButton = false;
    bool operator==(const SheetHeaderElements&) const = default;
};

// What the key control shows: the key the sheet is written in and the key it stands in now.
struct SheetKeyFace {
    QString written;
    QString current;
    bool moved = false; // the sheet stands away from its written key; the key button takes it back
    QString help;
    bool operator==(const SheetKeyFace&) const = default;
};

struct PerformanceFace {
    QString title;
    QString symbol;
    QString help;
    bool operator==(const PerformanceFace&) const = default;
};

namespace SheetHeader {

inline constexpr double kMinTextSize = 14;
inline constexpr double kMaxTextSize = 56;
inline constexpr double kTextStep = 2;

// At least one section heading, lyric line or tab block.
bool hasContent(const LyricSheet& sheet);

SheetHeaderElements elements(const LyricSheet& sheet, bool editing, bool performance,
                             const OptionalText& sheetError);

std::optional<SheetSubLine> subLine(const LyricSheet& sheet, const OptionalText& sheetError);

// The sheet's distinct chords, in order of first use, that no chord of `book` equals in root, suffix and
// bass.
std::vector<Chord> chordsToKeep(const LyricSheet& sheet, const std::vector<Chord>& book);

// The text size one step down or up, held to 14..56.
double smaller(double size);
double larger(double size);

// The written key: the current key's root and bass moved back by `transposition`, each note keeping its
// own sign, the suffix unchanged.
Chord writtenKey(const Chord& current, int transposition);

// The key control's faces; none when no key is found for the sheet.
std::optional<SheetKeyFace> keyFace(const LyricSheet& sheet, int transposition);

PerformanceFace performanceFace(bool on);

// ---- What the buttons and the menu do

// Each press writes the size, even when the clamp leaves it, so the chord book saves again.
void smallerText(ChordBook& book);
void largerText(ChordBook& book);
// Appends the chords to keep, then shows the chord panel.
void keepChords(ChordBook& book);
// A tab after the one being edited, or at the end.
void addTab(SheetPageState& page);
// Finishes an open tab edit, then the save panel.
void exportSheet(SheetPageState& page);
void keyDown(AppModel& model);
void keyUp(AppModel& model);
void keyBack(AppModel& model);
void togglePerformance(AppModel& model);

// ---- The bar's texts, localised
QString caption();
QString libraryHelp();
QString paste();
QString pasteHelp();
QString cancel();
QString done();
QString doneHelp();
QString capoChip(std::int64_t fret);
QString capoHelp();
QString smallerHelp();
QString largerHelp();
QString editHelp();
QString menuHelp();
QString addTabItem();
QString keepItem(int count);
QString exportItem();
QString keyLabel();
QString keyAccessibleName();
QString downHelp();
QString upHelp();

} // namespace SheetHeader

} // namespace fv
