// Driving the live window from the command line: "--script" with "--no-audio" clicks, types, presses
// keys, brings the window to the front, saves pictures of the open windows into the "--shots" folder and
// quits, each step at its time. Every failure is silent: the step does nothing, or less.
#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

namespace fv::WindowScript {

// One step that is used: "SECONDS:COMMAND[:ARGUMENT]".
struct Step {
    double seconds = 0; // counted from the moment the script is read
    QString command;  // "shot", "frame", "click", "dclick", "key", "type", "front", "quit"; others do nothing
    QString argument; // empty when the step has none
    int picture = 0;  // "shot" and "frame": the picture's number, from 1; 0 for other commands
    bool operator==(const Step&) const = default;
};

// Steps are separated by ";", empty ones dropped. A step splits at ":" into at most three parts, empty
// parts dropped (the third keeps further colons); it is used when it has at least two parts and the first
// reads as a decimal number. Pictures are numbered over the used "shot" and "frame" steps in script order.
std::vector<Step> parse(const QString& script);

// "X,Y": the items that read as finite decimal numbers, empty items dropped; a point when exactly two do.
std::optional<QPointF> point(const QString& argument);

// One key press: Qt's key, the characters it carries and the key code the script gave.
struct Key {
    int key = 0;
    QString text;
    quint16 code = 0;
    bool operator==(const Key&) const = default;
};
// "key": an unsigned 16-bit key code. 36 is Return with a carriage return, 53 Escape with an escape, 51
// Backspace with a delete (127); any other code carries a space.
std::optional<Key> key(const QString& argument);
// "type": one key per character of the text, each with key code 0 and that character.
std::vector<Key> typed(const QString& text);

// The picture's file name: "shot-N.png" for the first window, "shot-N-K.png" for the K-th.
QString pictureName(int picture, int window);

// The main window: the first visible top-level window of the window list that has content (a main
// window's central widget, else the window itself) and is no dialog, tool, popup or tooltip.
QWidget* mainWindow();

// Sends the key's press and release straight to a popup, a modal dialog or another window that can take
// the keys open over `window` (the latest first), else to `window`: to its focus widget, else to itself.
void press(const Key& key, QWidget* window);

// Runs one step now; `shots` is the pictures' folder, none when "--shots" was not given.
void perform(const Step& step, const std::optional<QString>& shots);

// With "--no-audio" and a "--script" value: makes the "--shots" folder (with its parents; a failure is
// ignored) and schedules every used step on the main loop, steps of the same time in script order.
void runIfAsked(const QStringList& arguments);

} // namespace fv::WindowScript
