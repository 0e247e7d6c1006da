// The flags that put the window into a known state at start (for pictures and scripted runs). They act
// only together with "--no-audio", when the model neither plays nor saves.
#pragma once

#include "notation/Chord.h"
#include "updates/AppRelease.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace fv {

class AppModel;

namespace LaunchState {

// Arguments are matched whole and with exact case; the program's path comes first and is no argument.
bool has(const QStringList& arguments, const QString& flag);
// The argument right after the flag's first occurrence; none when the flag is missing or last.
std::optional<QString> value(const QStringList& arguments, const QString& flag);

// The readers every flag's value goes through, the snapshot's and the window script's alike. A whole
// number is decimal digits with an optional sign, nothing around them, within an int. A decimal number is
// the standard decimal reading ("2", "-0.5", ".5", "1e3", "inf"), with an optional sign; "nan", spaces
// and anything that does not read to the end give none.
std::optional<int> wholeNumber(QStringView text);
std::optional<double> decimal(QStringView text);

// Chord names separated by commas: empty pieces and pieces that are no chord are dropped.
std::vector<Chord> chordList(const QString& text);
// "1280x960": a width and a height joined by "x". Empty pieces and pieces that are no decimal number are
// dropped; anything but exactly two numbers left gives none.
std::optional<QSize> windowSize(const QString& text);

// The release "--update-ready" shows as staged: version "1.0.0", build 99, two notes.
AppRelease demonstrationRelease();

struct Hooks {
    std::function<void(QSize)> resize;   // "--window-size": the content's new size in points
    std::function<void()> quitForUpdate; // "--update-quit": the update sheet's "install and quit"
};

// Applies the flags in their fixed order; without "--no-audio" it does nothing. Returns whether it ran.
bool apply(AppModel& model, const QStringList& arguments, const Hooks& hooks);

} // namespace LaunchState
} // namespace fv
