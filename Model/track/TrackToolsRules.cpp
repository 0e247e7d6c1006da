#include "track/TrackToolsRules.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "stems/Stem.h"
#include "track/TransportFaces.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace fv::TrackTools {
namespace {

QString tr(const char* english) {
    return LK(QString::fromUtf8(english));
}

} // namespace

QString keyText(int semitones) {
    if (semitones == 0) return tr("Original key");
    if (semitones == 1) return tr("Up 1 semitone");
    if (semitones == -1) return tr("Down 1 semitone");
    const long long count = std::abs(static_cast<long long>(semitones));
    return (semitones > 0 ? tr("Up %1 semitones") : tr("Down %1 semitones")).arg(count);
}

KeyFace key(int semitones) {
    KeyFace k;
    k.text = keyText(semitones);
    k.moved = semitones != 0;
    k.downEnabled = semitones >= -11;
    k.upEnabled = semitones <= 11;
    k.originalEnabled = semitones != 0;
    return k;
}

QString playedText(double seconds) {
    const double down = std::floor(seconds + 0.0001);
    const long long whole = down >= 0 ? static_cast<long long>(std::min(down, 9.0e15)) : 0;
    return tr("%1 is played")
        .arg(QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0')));
}

TrimFace trim(const AppModel& model) {
    TrimFace t;
    t.enabled = model.transport.trackLoaded() && !model.transport.capturing();
    if (model.trackPath())
        if (const std::optional<TrimRegion> kept = model.trim(*model.trackPath()))
            t.played = playedText(kept->upper - kept->lower);
    return t;
}

ChordsFace chords(const AppModel& model) {
    ChordsFace c;
    c.progress = model.chordDetection();
    c.findEnabled = model.transport.trackLoaded();
    if (!c.progress) c.warning = model.chordDetectionError();
    return c;
}

QString separatorNote(const AppModel& model) {
    if (const auto& stems = model.stemModel())
        return tr("Separated by the “%1” model, on this computer.").arg(stems->name());
    return tr("The built-in separator finds what sings in the middle of the mix, which is usually the vocal "
              "and the lead guitar together. It needs a stereo track.");
}

PartsStatus partsStatus(const AppModel& model) {
    const SeparationState& s = model.separation();
    PartsStatus p;
    switch (s.kind) {
    case SeparationState::Kind::working:
        p.kind = PartsStatus::Kind::working;
        p.progress = filledFraction(s.progress);
        p.text = tr("Separating…");
        break;
    case SeparationState::Kind::failed:
        p.kind = PartsStatus::Kind::warning;
        p.text = s.message;
        break;
    case SeparationState::Kind::idle:
        if (model.stemModelError() && model.stemModelName()) {
            p.kind = PartsStatus::Kind::warning;
            p.text = tr("Can't use “%1”: %2").arg(*model.stemModelName(), *model.stemModelError());
        }
        break;
    }
    return p;
}

bool leadSwitchShown(const AppModel& model) {
    return stemCount(model) >= 2;
}

bool leadSwitchOn(const AppModel& model) {
    return model.leadOut();
}

void flipLead(AppModel& model, bool on) {
    if (on != leadSwitchOn(model)) model.toggleLead();
}

std::vector<StemRow> stemRows(const AppModel& model) {
    const QStringList stems = model.separator()->stems();
    const bool vocals = stems.contains(QStringLiteral("vocals"));
    const auto& levels = model.stemLevels();
    std::vector<StemRow> rows;
    for (const QString& stem : stems) {
        const auto found = levels.find(stem);
        rows.push_back(
            {stem, Stem::name(stem, vocals), found == levels.end() ? StemLevel::full : found->second});
    }
    return rows;
}

int stemCount(const AppModel& model) {
    return static_cast<int>(model.separator()->stems().size());
}

void reopen(AppModel& model) {
    model.showTrackTools = false;
    QTimer::singleShot(400, &model, [m = QPointer<AppModel>(&model)] {
        if (m) m->showTrackTools = true;
    });
}

} // namespace fv::TrackTools
