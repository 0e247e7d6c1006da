// What the progression's controls and bars show, decided without widgets: the tempo and metre labels,
// the beats offered, the editor's bar count and the text it stores, the count-in line, and when the bars
// scroll to the playing bar.
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace fv::ProgressionPanel {

inline constexpr std::array<int, 4> kBeatChoices = {2, 3, 4, 6};
inline constexpr double kTempoStep = 2;
inline constexpr int kScrollMilliseconds = 200;

// "92 bpm": the whole part of the tempo; a tempo that is no finite number reads "– bpm".
QString tempoText(double bpm);
// "4/4", "3/4", "6/8"; any other count n reads "n/4".
QString metreText(int beatsPerBar);
// "6 beats in a bar".
QString beatChoiceText(int beats);
QString clickHelp(bool on);
QString playTitle(bool playing);
QString playHelp(bool playing);

// The editor's count of the draft's bars: "1 bar", "4 bars", or "No bars yet".
QString barCountText(const std::string& draft);
// What Done stores: the draft without blank space or lines at either end.
std::string trimmedDraft(const std::string& draft);

QString countInText(int beatsLeft);
QString barHelp(int index); // "Bar 3. Click a chord to see how to play it." for index 2
QString emptyText();

// The bar the grid scrolls to when the playhead moves from `before` to `after`: only when the bar index
// changed and the new playhead is a bar.
std::optional<int> scrollTarget(std::optional<std::pair<int, int>> before,
                                std::optional<std::pair<int, int>> after);

// The sounding chord of the playing bar is drawn fully, the others at this opacity.
inline constexpr double kQuietChordOpacity = 0.45;
bool sounding(std::optional<std::pair<int, int>> playhead, int bar, int chord);
bool playing(std::optional<std::pair<int, int>> playhead, int bar);

} // namespace fv::ProgressionPanel
