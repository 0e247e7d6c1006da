/*
 * Supplies the wording of the song start page and turns a stored song into the strings its tile
 * shows. The text functions do no more than translate, two of them choosing by whether songs
 * exist. The tile is built from the song, the model's display names and its presets, changing
 * nothing; starting a new song sets one model value, which asks for the name.
 */
#include "sheetpage/SongStart.h"

#include "core/AppModel.h"

#include <QCoreApplication>

namespace fv::SongStart {
namespace {

// Texts are looked up under the context SongStartView; under another context Qt would find no
// translation and return the English source.
QString tr(const char* text) {
    return QCoreApplication::translate("SongStartView", text);
}

} // namespace

QString title(bool hasSongs) {
    return hasSongs ? tr("Pick up where you left off") : tr("Start with a song");
}

QString beginLabel(bool hasSongs) {
    return hasSongs ? tr("OR START A NEW ONE") : tr("BEGIN");
}

QString explanation() {
    return tr(
        "A song keeps together what you set up to practise it: its sheet of lyrics, chords and tabs, the "
        "backing track with its speed and key, and the tone. Open it and everything is back as you left "
        "it.");
}

QString newSongTitle() {
    return tr("New Song…");
}

QString newSongHelp() {
    return tr(
        "Name a song. It keeps the tone and the backing track that are here now, and whatever you add to "
        "it.");
}

QString playHint() {
    return tr("Or just play: choose a backing track in the bar below, and a tone on the Tone page.");
}

Tile tile(const AppModel& model, const Song& song) {
    Tile t;
    t.id = song.id;
    t.name = QString::fromStdString(song.name);
    if (song.trackPath) {
        t.track = model.displayName(QString::fromStdString(*song.trackPath));
    } else {
        t.track = tr("No backing track");
        t.trackDim = true;
    }
    std::optional<QString> tone;
    // A song whose preset id matches no current preset gets the same fallback text as a song
    // without an id.
    if (song.presetID)
        for (const Preset& preset : model.presets())
            if (preset.id == QString::fromStdString(*song.presetID)) {
                tone = preset.name;
                break;
            }
    t.tone = tone.value_or(tr("Its own tone"));
    QStringList names;
    // A song with 12 chords lists its first 8, a song with 3 lists all 3.
    for (size_t i = 0; i < song.chords.size() && i < size_t(kChordsShown); ++i)
        names << QString::fromStdString(song.chords[i].display());
    t.chords = names.join(QStringLiteral("  "));
    return t;
}

void newSong(AppModel& model) {
    model.songNaming = SongNaming::copy;
}

} // namespace fv::SongStart
