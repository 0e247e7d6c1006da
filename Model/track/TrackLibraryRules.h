// What the track library popover lists and how each row looks, decided apart from drawing: the three
// sections (captured clips, tracks played lately, the track folder), the search, the headings, the empty
// message and one row's icon, weight, marks and help. Texts come back localised.
#pragma once

#include "track/Clips.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace fv {

class AppModel;

namespace TrackLibrary {

// The search text with spaces and tabs cut from both ends; line breaks stay.
QString trimmedSearch(const QString& search);

// Whether the file name (with its extension) or the record's name, song or artist holds `trimmed`,
// both sides case-folded. An empty `trimmed` matches everything.
bool matches(const QString& path, const QString& trimmed, const ClipMap& clips);

// The paths that match the search, in their order.
QStringList filtered(const QStringList& paths, const QString& search, const ClipMap& clips);

struct Lists {
    QStringList captured;     // the clips as read, newest first
    QStringList playedLately; // recent tracks that are not clips, listed also when their file is gone
    QStringList folder;       // the folder without recent tracks and clips
    bool operator==(const Lists&) const = default;
};
// The three sections for the folder listing and clips last read, each narrowed by the search: a file
// shows in one section only.
Lists lists(const AppModel& model, const QStringList& captures, const QStringList& library,
            const QString& search);

// "IN " and the folder's last name in upper case.
QString folderHeading(const QString& folder);
// For an empty folder section: "No tracks match “…”." quoting the search as typed, or the empty-folder
// text when the search field is empty.
QString emptyText(const QString& search);
// "Now listing …" with the folder's path.
QString changeFolderHelp(const QString& folder);

struct Row {
    QString name;
    QString symbol; // "speaker.wave.2.fill" for the current track, "waveform" for a clip, else "music.note"
    bool current = false; // accent icon, bold name
    bool clip = false;    // loads playing
    bool trimmed = false; // the scissors mark
    std::optional<QString> detail{};
    QString help;
    bool canRename = false;
    bool operator==(const Row&) const = default;
};
Row row(const AppModel& model, const QString& path);

} // namespace TrackLibrary
} // namespace fv
