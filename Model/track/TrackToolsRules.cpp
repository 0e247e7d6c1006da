/*
 * Builds the contents of the track tools popover from the app model's state, as plain value
 * structs with localised texts that can be compared with ==. The model is read afresh on each
 * call, and flipLead and reopen are the two functions that change it. The stems section follows
 * the separator the model currently holds: stemRows and stemCount ask it for its stems,
 * leadSwitchShown depends on that count, and modelMenu opens its help with separatorNote. Progress
 * values pass through filledFraction, so a bar gets a fraction from 0 to 1.
 */
#include "track/TrackToolsRules.h"

#include "core/AppModel.h"
#include "core/Localization.h"
#include "stems/Stem.h"
#include "track/TransportFaces.h"

#include <QLocale>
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
    // Widened before the absolute value is taken, because the magnitude of the smallest int does
    // not fit an int.
    const long long count = std::abs(static_cast<long long>(semitones));
    return semitones > 0 ? LK(QStringLiteral("Up %n semitones"), count)
                         : LK(QStringLiteral("Down %n semitones"), count);
}

KeyFace key(int semitones) {
    KeyFace k;
    k.text = keyText(semitones);
    k.moved = semitones != 0;
    // The range is 12 semitones either way. At -11 one more step down is still allowed and lands
    // on -12, where this turns false; the upper end mirrors it.
    k.downEnabled = semitones >= -11;
    k.upEnabled = semitones <= 11;
    k.originalEnabled = semitones != 0;
    return k;
}

QString playedText(double seconds) {
    // The small addition makes up for rounding left by subtracting two trim ends: 124.99999 counts
    // as 125 and reads 2:05, not 2:04.
    const double down = std::floor(seconds + 0.0001);
    // NaN and negative values fail the comparison and read 0:00. The cap keeps the cast within
    // long long, also for infinity.
    const long long whole = down >= 0 ? static_cast<long long>(std::min(down, 9.0e15)) : 0;
    return tr("%1 is played")
        .arg(QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0')));
}

TrimFace trim(const AppModel& model) {
    TrimFace t;
    t.enabled = model.transport.trackLoaded() && !model.transport.capturing();
    // The kept length does not depend on `enabled`: a stored trim is still reported while a
    // capture has the button switched off.
    if (model.trackPath())
        if (const std::optional<TrimRegion> kept = model.trim(*model.trackPath()))
            t.played = playedText(kept->upper - kept->lower);
    return t;
}

ChordsFace chords(const AppModel& model) {
    ChordsFace c;
    c.progress = model.chordDetection();
    c.findEnabled = model.transport.trackLoaded();
    // A running search hides the last failure, so the bar and the warning never stand together.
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
        // An idle separator still warns when a named model could not be used. Both values are
        // needed, since the text quotes the two of them.
        if (model.stemModelError() && model.stemModelName()) {
            p.kind = PartsStatus::Kind::warning;
            // Both places are filled in one pass, so a "%2" inside the model's name is not
            // mistaken for a placeholder.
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
    // The model offers a toggle and no setter, so without this comparison a repeated call with the
    // same value would flip the lead back.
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

QString sizeText(qint64 bytes) {
    const QLocale locale;
    QString text = locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
    // Built from the locale's own decimal sign and zero, so that "84,0 MB" is shortened in a comma
    // locale too.
    const QString zero = locale.decimalPoint() + locale.zeroDigit();
    const qsizetype at = text.indexOf(zero);
    // "84.0 MB": the decimal is only there when it says something.
    if (at > 0 && (at + zero.size() == text.size() || !text[at + zero.size()].isDigit()))
        text.remove(at, zero.size());
    return text;
}

OfferFace offer(const AppModel& model) {
    OfferFace face;
    if (model.stemModel()) return face;
    const StemOfferState& state = model.stemOffer();
    // Without an offer the face stays empty whatever the state's kind, so the size, credit and
    // name below always have an offer to come from.
    if (!state.offer) return face;
    const StemModelOffer& o = *state.offer;
    switch (state.kind) {
    case StemOfferState::Kind::none:
        break;
    case StemOfferState::Kind::available:
        face.kind = OfferFace::Kind::button;
        face.title = tr("Get the Stem Model (%1)").arg(sizeText(o.size));
        face.help = tr("A stem model does better: vocals, guitar, bass and drums can each be turned down on "
                       "their own, and mono tracks can be separated too. It runs on this computer.") +
                    QLatin1Char('\n') + o.credit.value_or(o.name);
        break;
    case StemOfferState::Kind::downloading:
        face.kind = OfferFace::Kind::downloading;
        face.title = tr("Downloading the stem model…");
        face.progress = filledFraction(state.progress);
        break;
    case StemOfferState::Kind::installing:
        face.kind = OfferFace::Kind::installing;
        face.title = tr("Installing the stem model…");
        break;
    case StemOfferState::Kind::failed:
        face.kind = OfferFace::Kind::failed;
        face.message = state.message;
        break;
    }
    return face;
}

ModelMenu modelMenu(const AppModel& model) {
    ModelMenu menu;
    menu.remove = model.stemModelIsRemovable();
    menu.folder = model.advanced();
    // The menu appears when at least one of its two entries would be in it.
    menu.shown = menu.remove || menu.folder;
    menu.help = separatorNote(model) + QLatin1Char('\n') +
                tr("The stem model: remove it and go back to the built-in separator, or open the folder a "
                   "TorchScript stem model (.pt) goes in.");
    return menu;
}

int stemCount(const AppModel& model) {
    return static_cast<int>(model.separator()->stems().size());
}

void reopen(AppModel& model) {
    model.showTrackTools = false;
    // The model is the timer's context object, so the call is dropped if the model is destroyed
    // within the 400 ms; the QPointer checks the same inside the lambda.
    QTimer::singleShot(400, &model, [m = QPointer<AppModel>(&model)] {
        if (m) m->showTrackTools = true;
    });
}

} // namespace fv::TrackTools
