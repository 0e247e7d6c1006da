// The tuner's model side: its stored settings, the choice of instrument, tuning and string, what it
// listens with (the guitar input or a microphone through the engine), and the reading it shows.
#include "core/AppModel.h"

#include "core/Localization.h"
#include "core/Log.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace fv {
namespace {

using namespace std::chrono_literals;

constexpr double kA4 = 440.0;
constexpr float kClarityThreshold = 0.75f;
// The two weights add up to 1, so repeated equal readings settle on that reading. Raising the new
// one follows the string faster but lets more jitter through.
constexpr float kNewWeight = 0.45f;
constexpr float kOldWeight = 0.55f;
constexpr float kSmoothingWindow = 40.0f; // cents
// How long the last pitch stays on show once readings stop qualifying, so a short dropout doesn't
// blank the display.
constexpr auto kHold = 600ms;
// Has to stay above kClarityThreshold, or updateTuner would take the trial pitch for silence.
constexpr float kTrialClarity = 1.0f;
constexpr float kTrialLevel = -24.0f;
constexpr float kSilentLevel = -120.0f; // an empty reading: nothing heard, not full scale
constexpr double kLowestTrial = 1.0;
constexpr double kHighestTrial = 20000.0;

std::string utf8(const QString& s) {
    return s.toStdString();
}

QString qtext(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The first "--pitch" and the argument after it, taken whole as a number.
std::optional<float> parseTrialPitch(const QStringList& arguments) {
    const qsizetype at = arguments.indexOf(QStringLiteral("--pitch"));
    if (at < 0 || at + 1 >= arguments.size()) return std::nullopt;
    bool ok = false;
    const double hz = arguments[at + 1].toDouble(&ok);
    if (!ok || !std::isfinite(hz) || hz < kLowestTrial || hz > kHighestTrial) return std::nullopt;
    return static_cast<float>(hz);
}

std::optional<Tuning> tuningOf(TunerInstrument instrument, const QString& id) {
    return fv::tuning(instrument, utf8(id));
}

void applyRange(vn_engine* engine, const Tuning& tuning) {
    const FrequencyRange r = tuning.listeningRange();
    vn_engine_tuner_range(engine, r.low, r.high);
}

} // namespace

// ---- Settings ----

QString instrumentKey(TunerInstrument instrument) {
    // The key of an instrument in both `tuningIDs` and `custom`, and so in the stored JSON.
    // Changing what it returns would cut stored choices off from their instrument.
    return qtext(rawValue(instrument));
}

// The lowest and highest note a string may be set to, as MIDI numbers: a guitar string goes from
// 28 (E1) to 76 (E5). stepString clamps to these, and arrowEnabled tests against them.
NoteBounds noteBounds(TunerInstrument instrument) {
    switch (instrument) {
    case TunerInstrument::guitar:
        return {28, 76};
    case TunerInstrument::bass:
        return {21, 60};
    case TunerInstrument::ukulele:
        return {43, 84};
    }
    return {};
}

std::optional<Tuning> TunerSettings::customTuning() const {
    const auto it = custom.find(instrumentKey(instrument));
    if (it == custom.end()) return std::nullopt;
    return it->second;
}

// Falls back in steps: the kept custom tuning if "custom" is chosen, then a look-up by id, then
// the instrument's first built-in tuning. A stored id that no longer exists therefore still gives
// a usable tuning, as long as the built-in list isn't empty.
Tuning TunerSettings::tuning() const {
    const auto chosen = tuningIDs.find(instrumentKey(instrument));
    const QString id = chosen == tuningIDs.end() ? QString() : chosen->second;
    if (id == QLatin1String("custom"))
        if (auto own = customTuning()) return *own;
    if (auto found = tuningOf(instrument, id)) return *found;
    return tunings(instrument).front();
}

QByteArray TunerSettings::toJson() const {
    nlohmann::ordered_json j;
    j["instrument"] = std::string(rawValue(instrument));
    nlohmann::ordered_json ids = nlohmann::ordered_json::object();
    for (const auto& [key, id] : tuningIDs)
        ids[utf8(key)] = utf8(id);
    j["tuningIDs"] = ids;
    nlohmann::ordered_json own = nlohmann::ordered_json::object();
    for (const auto& [key, t] : custom)
        own[utf8(key)] = {{"id", t.id}, {"name", t.name}, {"notes", t.notes}, {"flats", t.flats}};
    j["custom"] = own;
    j["prefersMicrophone"] = prefersMicrophone;
    const std::string out = j.dump();
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

// All or nothing: a missing key or a value of the wrong type throws, and the caller gets none
// instead of half-read settings. A new field read with `at` would make settings stored before it
// unreadable.
std::optional<TunerSettings> TunerSettings::fromJson(const QByteArray& json) {
    try {
        const nlohmann::json j = nlohmann::json::parse(json.begin(), json.end());
        TunerSettings s;
        s.instrument = j.at("instrument").get<TunerInstrument>();
        for (const auto& [key, id] : j.at("tuningIDs").items())
            s.tuningIDs[qtext(key)] = qtext(id.get<std::string>());
        for (const auto& [key, t] : j.at("custom").items())
            s.custom[qtext(key)] = t.get<Tuning>();
        s.prefersMicrophone = j.at("prefersMicrophone").get<bool>();
        return s;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

void AppModel::restoreTuner() {
    trialPitch_ = parseTrialPitch(services_.arguments);
    if (persists)
        if (auto stored = settings_->data(QStringLiteral("tuner.settings")))
            if (auto decoded = TunerSettings::fromJson(*stored)) tunerSettings = *decoded;
    // Done whether or not anything was stored, so the engine starts with a range that matches the
    // tuning on show.
    applyRange(engine, tunerSettings().tuning());
}

void AppModel::tunerSettingsChanged(const TunerSettings& previous) {
    const TunerSettings& now = tunerSettings();
    if (now == previous) return;
    if (persists) settings_->setData(QStringLiteral("tuner.settings"), now.toJson());

    const Tuning before = previous.tuning();
    const Tuning after = now.tuning();
    // The lock is a bare index, so it is dropped when it could point at another string. Stepping a
    // note within the custom tuning keeps its id and count, and the lock with them; the step that
    // turns a built-in tuning into the custom one changes the id and releases it.
    if (now.instrument != previous.instrument || before.id != after.id ||
        before.notes.size() != after.notes.size())
        tunerLockedString = std::nullopt;
    // Compares the whole tuning, so a single stepped note counts too: the shown cents were
    // measured against the old target.
    if (!(before == after)) {
        tuner.hasPitch = false;
        applyRange(engine, after);
    }
    if (now.prefersMicrophone != previous.prefersMicrophone) refreshTunerEar();
}

void AppModel::selectTuning(const QString& id, std::optional<TunerInstrument> instrument) {
    const TunerInstrument which = instrument.value_or(tunerSettings().instrument);
    const QString key = instrumentKey(which);
    const bool known =
        tuningOf(which, id) || (id == QLatin1String("custom") && tunerSettings().custom.contains(key));
    if (!known) return;
    // Instrument and id change in a copy that is assigned once, so the new instrument is not seen
    // with its former tuning in between.
    TunerSettings next = tunerSettings();
    next.instrument = which;
    next.tuningIDs[key] = id;
    tunerSettings = std::move(next);
}

void AppModel::selectInstrument(TunerInstrument instrument) {
    tunerSettings.modify([&](TunerSettings& s) { s.instrument = instrument; });
}

void AppModel::stepString(int index, int delta) {
    const Tuning current = tunerSettings().tuning();
    if (index < 0 || index >= static_cast<int>(current.notes.size())) return;
    const TunerInstrument instrument = tunerSettings().instrument;
    const NoteBounds bounds = noteBounds(instrument);
    const int old = current.notes[static_cast<size_t>(index)];
    const int stepped = std::clamp(old + delta, bounds.low, bounds.high);
    // At the end of the bounds the clamp gives back the old note, and nothing is stored.
    if (stepped == old) return;
    std::vector<int> notes = current.notes;
    notes[static_cast<size_t>(index)] = stepped;

    const QString key = instrumentKey(instrument);
    TunerSettings next = tunerSettings();
    // Notes equal to a built-in tuning select that tuning, so stepping a string down and up again
    // returns to the built-in one. The kept custom tuning isn't erased by this.
    const auto& builtIn = tunings(instrument);
    const auto match =
        std::find_if(builtIn.begin(), builtIn.end(), [&](const Tuning& t) { return t.notes == notes; });
    if (match != builtIn.end()) {
        next.tuningIDs[key] = qtext(match->id);
    } else {
        next.custom[key] = Tuning{"custom", "Custom", notes, current.flats};
        next.tuningIDs[key] = QStringLiteral("custom");
    }
    tunerSettings = std::move(next);
}

// The same index again releases the lock, another valid index moves it, and an index outside the
// tuning clears it.
void AppModel::toggleStringLock(int index) {
    if (tunerLockedString() == index) {
        tunerLockedString = std::nullopt;
        return;
    }
    const int count = static_cast<int>(tunerSettings().tuning().notes.size());
    tunerLockedString = (index >= 0 && index < count) ? std::optional<int>(index) : std::nullopt;
}

// ---- What the tuner listens with ----

std::optional<AudioDevice> AppModel::tunerMicrophone() const {
    // Picks by rank: built-in, then the system's default input, then the first in the list.
    // Bluetooth inputs are left out even if one is the default. The pointers refer into devices(),
    // so they last no longer than this call.
    std::vector<const AudioDevice*> candidates;
    for (const AudioDevice& d : devices())
        if (d.inputs > 0 && !d.isBluetooth) candidates.push_back(&d);
    if (candidates.empty()) return std::nullopt;
    for (const AudioDevice* d : candidates)
        if (d->isBuiltIn) return *d;
    for (const AudioDevice* d : candidates)
        if (d->isDefaultInput) return *d;
    return *candidates.front();
}

bool AppModel::hasGuitarInput() const {
    const QString& uid = config().inputUID;
    if (uid == QLatin1String("none")) return false;
    // A configured input that is unplugged is missing from the list and counts as no guitar input.
    return std::any_of(devices().begin(), devices().end(),
                       [&](const AudioDevice& d) { return d.uid == uid; });
}

bool AppModel::tunerInputUsable() const {
    const auto mic = tunerMicrophone();
    return mic && hasGuitarInput() && mic->uid != config().inputUID;
}

void AppModel::setTunerEar(TunerEar ear) {
    if (!(tunerEar() == ear)) tunerEar = std::move(ear);
}

void AppModel::stopTunerMicrophone() {
    // The uid is set after a successful vn_engine_tuner_listen, so the engine is told to stop only
    // when a microphone was opened.
    if (!tunerMicUID) return;
    vn_engine_tuner_listen_stop(engine);
    tunerMicUID.reset();
}

// Brings the source in line with the panel, the engine state, the devices and the preference.
// Branches that don't use the microphone close it before naming their source; the remaining one
// leaves opening it to `listen`.
void AppModel::refreshTunerEar() {
    if (!showTuner() || !persists) {
        stopTunerMicrophone();
        // Closing the panel forgets the failed microphone, so opening it again gives that device
        // another try.
        if (!showTuner()) tunerMicFailed.reset();
        if (persists) {
            setTunerEar({TunerEar::Kind::input, {}});
        } else if (trialPitch_) {
            if (tunerSettings().prefersMicrophone) {
                const auto mic = tunerMicrophone();
                setTunerEar(
                    {TunerEar::Kind::microphone, mic ? mic->name : LK(QStringLiteral("the microphone"))});
            } else {
                setTunerEar({TunerEar::Kind::input, {}});
            }
        } else {
            setTunerEar({TunerEar::Kind::audioOff, {}});
        }
        return;
    }

    const auto mic = tunerMicrophone();
    // A microphone that is also the configured guitar input isn't opened a second time; the
    // preference is ignored then.
    const bool wantsMic = tunerSettings().prefersMicrophone && mic && mic->uid != config().inputUID;
    const bool running = state().kind() == EngineState::Kind::running;
    if (running && !inputOff() && !wantsMic) {
        stopTunerMicrophone();
        setTunerEar({TunerEar::Kind::input, {}});
    } else if (running && inputOff() == InputOff::noPermission) {
        stopTunerMicrophone();
        setTunerEar({TunerEar::Kind::needsPermission, {}});
    } else if (!running && hasGuitarInput() && !wantsMic) {
        stopTunerMicrophone();
        // Reached with audio stopped, a guitar input present and the microphone not wanted.
        // Without a guitar input the next branch listens to the microphone even if it isn't
        // preferred.
        setTunerEar({TunerEar::Kind::audioOff, {}});
    } else if (mic) {
        listen(*mic);
    } else {
        stopTunerMicrophone();
        setTunerEar({TunerEar::Kind::noMicrophone, {}});
    }
}

// Linux has no per-application microphone permission: a device that can be opened is heard; one that
// cannot (busy, gone) reports its own reason.
void AppModel::listen(const AudioDevice& device) {
    // Forgetting the uid when the engine answers false lets the lines below open the same device
    // again.
    if (tunerMicUID == device.uid && !vn_engine_tuner_listen_in_time(engine)) tunerMicUID.reset();
    if (tunerMicUID == device.uid) return;
    // A device that failed isn't retried on later refreshes, so its error text stays up instead of
    // the open being repeated.
    if (tunerMicFailed == device.uid) return;
    if (tunerMicAsking) return;

    char message[256] = {};
    if (vn_engine_tuner_listen(engine, utf8(device.uid).c_str(), message, sizeof message)) {
        tunerMicUID = device.uid;
        // The pitch on show came from the previous source.
        tuner.hasPitch = false;
        setTunerEar({TunerEar::Kind::microphone, device.name});
    } else {
        message[sizeof message - 1] = '\0';
        tunerMicUID.reset();
        tunerMicFailed = device.uid;
        qCWarning(logAudio) << "tuner microphone" << device.name << ":" << message;
        setTunerEar({TunerEar::Kind::failed, localizedEngineMessage(QString::fromUtf8(message))});
    }
}

// ---- The reading ----

void AppModel::updateTuner() {
    // Starts as silence, which is what remains when the tuner has no source to read.
    vn_tuner_reading reading{0.0f, 0.0f, kSilentLevel};
    const TunerEar::Kind ear = tunerEar().kind;
    if (ear == TunerEar::Kind::microphone || ear == TunerEar::Kind::input)
        services_.readTuner(engine, &reading);
    if (!persists && trialPitch_) reading = {*trialPitch_, kTrialClarity, kTrialLevel};

    // Set before the pitch test, so the level keeps moving while no note is recognised.
    tuner.levelDb = std::isfinite(reading.level) ? std::round(reading.level) : kSilentLevel;

    const bool pitched =
        reading.frequency > 0.0f && reading.clarity > kClarityThreshold && std::isfinite(reading.frequency);
    if (!pitched) {
        // Added to the last pitch, not subtracted from now: the last pitch may be the distant past.
        if (tuner.hasPitch() && now() > lastPitch + kHold) tuner.hasPitch = false;
        return;
    }
    lastPitch = now();
    const Tuning tuning = tunerSettings().tuning();
    // Hertz to a fractional MIDI number, 12 steps to the octave: 440 Hz gives 69, and 110 Hz gives
    // 12 * -2 + 69 = 45. The test above keeps zero and negative values out of the logarithm.
    const double m = 12.0 * std::log2(static_cast<double>(reading.frequency) / kA4) + 69.0;
    const int played = static_cast<int>(std::lround(m));

    std::optional<int> string;
    int target = played;
    const std::optional<int> lock = tunerLockedString();
    // A valid lock wins over the nearest string. With no string at all the target stays the
    // nearest semitone.
    if (lock && *lock >= 0 && *lock < static_cast<int>(tuning.notes.size())) {
        string = lock;
    } else {
        string = tuning.nearestString(m);
    }
    if (string) target = tuning.notes[static_cast<size_t>(*string)];

    const float c = static_cast<float>((m - target) * 100.0);
    // Blends only readings of the same target and string that lie close together. With 10 cents
    // shown, a new 30 gives 0.45 * 30 + 0.55 * 10 = 19, while a new 60 is 50 away and replaces the
    // value at once, so a change of note doesn't glide.
    if (tuner.hasPitch() && tuner.target() == target && tuner.string() == string &&
        std::fabs(c - tuner.cents()) < kSmoothingWindow) {
        tuner.cents = kNewWeight * c + kOldWeight * tuner.cents();
        tuner.frequency = kNewWeight * reading.frequency + kOldWeight * tuner.frequency();
    } else {
        tuner.cents = c;
        tuner.frequency = reading.frequency;
    }
    // Names the note heard, not the target: with the lock on 45, a played 47 shows B and +200
    // cents.
    tuner.note = qtext(Pitch::pitchClassName(played, tuning.flats));
    // Floor rather than integer division, which would round negative notes towards zero; a very
    // low trial pitch can produce them. Note 69 gives 5 - 1 = 4.
    tuner.octave = static_cast<int>(std::floor(played / 12.0)) - 1;
    tuner.target = target;
    tuner.string = string;
    tuner.hasPitch = true;
}

} // namespace fv
