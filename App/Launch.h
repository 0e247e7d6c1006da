// What the process does, decided from its arguments before anything else exists: whether the model
// starts audio, and whether the window serves the user, a developer mode runs or a snapshot is drawn.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace fv::Launch {

enum class After {
    window,        // the main window stays with the user
    developerMode, // one developer mode runs and ends the process
    snapshot,      // the content is drawn into a PNG file and the process ends with status 0
};

struct Decision {
    bool startsAudio = true;
    After after = After::window;
    std::optional<QString> snapshotPath;
    bool operator==(const Decision&) const = default;
};

// The path after the first "--snapshot"; none when the flag is missing or last.
std::optional<QString> snapshotPath(const QStringList& arguments);

// `arguments` start with the program's path; `developerRequested` says whether a developer flag is among
// them. Audio starts unless a snapshot, a developer mode or "--no-audio" (exactly) is asked for.
Decision decide(const QStringList& arguments, bool developerRequested);

// Whether a window can be opened: a display server is named in the environment, or Qt was told which
// platform to use (such as "offscreen").
bool hasDisplay(const QProcessEnvironment& environment);

// Said on standard error when the window is asked for and there is no display.
QString noDisplayMessage();

} // namespace fv::Launch
