// The phone remote on the model: the allow switch and the pairing code, the server's life, every command
// of a paired phone applied as the desktop's own controls do, and the state pushed to the phones.
#include "core/AppModel.h"

#include "core/Localization.h"
#include "core/Log.h"
#include "sheet/LyricSheet.h"
#include "text/Text.h"

#include <QPointer>

#include <cmath>
#include <limits>

namespace fv {

using namespace fv::remote;

namespace {

// The longest chord text a phone may send, in characters, and the most chords it may fill the book with.
constexpr std::size_t kMaxChordText = 40;
constexpr std::size_t kMaxRemoteChords = 500;

// The key and the on state go to the phone, the state read through id. A Toggle comes back with a
// key that is looked up by param(), so key and id must name the same parameter, or the phone would
// show one switch and flip another.
struct PedalRow {
    const char* key;
    const char* name;
    vn_param_id id;
};

constexpr PedalRow kGateRow{"gate.on", "Gate", 2};
constexpr PedalRow kAmpRow{"amp.on", "Amp", 27};
constexpr PedalRow kCabRow{"cab.on", "Cabinet", 35};

// Octave leaves the switch for the final return, so there is a row for whatever value comes in.
PedalRow stompRow(StompKind kind) {
    switch (kind) {
    case StompKind::wah:
        return {"wah.on", "Wah", 5};
    case StompKind::comp:
        return {"comp.on", "Compressor", 10};
    case StompKind::overdrive:
        return {"od.on", "Overdrive", 15};
    case StompKind::distortion:
        return {"dist.on", "Distortion", 19};
    case StompKind::fuzz:
        return {"fuzz.on", "Fuzz", 23};
    case StompKind::boost:
        return {"boost.on", "Boost", 70};
    case StompKind::octave:
        break;
    }
    return {"octave.on", "Octave", 73};
}

// The modulation row has an empty name on purpose; remoteState must fill it in from the current
// mode before sending it.
PedalRow effectRow(EffectKind kind) {
    switch (kind) {
    case EffectKind::eq:
        return {"eq.on", "EQ", 40};
    case EffectKind::modulation:
        return {"mod.on", "", 47}; // named by the modulation mode
    case EffectKind::delay:
        return {"delay.on", "Delay", 53};
    case EffectKind::reverb:
        break;
    }
    return {"reverb.on", "Reverb", 59};
}

// The knob names the phone shows where they differ from the parameter's display name.
const char* knobName(std::string_view key) {
    static const std::pair<std::string_view, const char*> names[] = {
        {"output.level", "Master"},      {"amp.master", "Amp Master"}, {"wah.position", "Wah"},
        {"delay.mix", "Delay Mix"},      {"reverb.mix", "Reverb Mix"}, {"looper.level", "Looper"},
        {"track.level", "Backing Track"}};
    // With no entry here the result is null, and remoteState falls back to the parameter's own
    // name.
    for (const auto& [k, name] : names)
        if (k == key) return name;
    return nullptr;
}

// A position in this list is the channel index exchanged with the phone, and the value there is
// the amp model's number. Both remoteState and the AmpChannel command build it here, which keeps
// their indexes in agreement.
std::vector<int> flatAmpLayout() {
    std::vector<int> out;
    for (const auto& group : Choices::ampLayout)
        out.insert(out.end(), group.begin(), group.end());
    return out;
}

// A step of any size as one within (-n, n) that lands on the same place of a list of n, keeping its sign
// (a list without a selection starts from its first or last entry by the sign).
int reducedStep(int64_t by, std::size_t n) {
    if (n == 0 || by == 0) return 0;
    const auto count = static_cast<int64_t>(n);
    // In C++ the remainder takes the sign of `by`, so count is added and the remainder taken again
    // to get the distance forwards. For -7 in a list of 5 that is -2, then 3, and the return turns
    // it back into -2; for 7 it is 2 and stays 2.
    const int64_t r = (by % count + count) % count;
    return static_cast<int>(by > 0 ? r : r - count);
}

// An index sent by the phone, when it lies within a list of n.
std::optional<int> indexWithin(int64_t index, std::size_t n) {
    // The negative test must come first, since a negative index cast to unsigned would become a
    // huge one. An empty list accepts no index.
    if (index < 0 || static_cast<uint64_t>(index) >= n) return std::nullopt;
    return static_cast<int>(index);
}

std::string utf8(const QString& s) {
    return s.toStdString();
}

// A chord text from the phone that may be used: at most 40 characters, a chord, and one that the sheet
// and the chord book can hold as it is (no control characters or line breaks, no brackets or braces).
std::optional<Chord> remoteChord(const std::string& text) {
    // The size in bytes, at most 40 * 64 = 2560, is tested before the characters are counted, so
    // an oversized text is refused without walking through it.
    if (text.size() > kMaxChordText * 64 || fv::text::count(text) > kMaxChordText) return std::nullopt;
    if (!fitsChordMark(text)) return std::nullopt;
    return Chord::parse(text);
}

} // namespace

// Used in both directions: remoteState sends the knobs in this order, and handleRemote accepts a
// Set only for a key listed here. Adding a row therefore also lets a phone change that parameter.
const std::vector<AppModel::RemoteKnobRow>& AppModel::remoteKnobs() {
    static const std::vector<RemoteKnobRow> rows = {
        {"output.level", "Volume"}, {"input.gain", "Volume"},  {"amp.gain", "Amp"},
        {"amp.bass", "Amp"},        {"amp.mid", "Amp"},        {"amp.treble", "Amp"},
        {"amp.presence", "Amp"},    {"amp.master", "Amp"},     {"wah.position", "Effects"},
        {"delay.mix", "Effects"},   {"reverb.mix", "Effects"}, {"looper.level", "Playback"},
        {"track.level", "Playback"}};
    return rows;
}

// ---- the switch, the code and the server ----

QString AppModel::newRemoteCode() const {
    const int n = services_.remoteCodeNumber();
    // The second remainder handles negative numbers: -7 becomes 9993, while 12345 becomes 2345 and
    // 42 is padded to 0042. The result is thus four digits, as usableCode demands.
    return QString::asprintf("%04d", ((n % 10'000) + 10'000) % 10'000);
}

namespace {
// A stored code the server may use: four digits. Anything else (an empty text would let any hello
// with an empty code pair) is replaced by a new code.
bool usableCode(const QString& code) {
    // Compared with the ASCII digits, so digits of other scripts don't pass.
    return code.size() == 4 &&
           std::all_of(code.begin(), code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
} // namespace

void AppModel::setUpRemote() {
    const auto stored = settings_->text(QStringLiteral("remote.code"));
    // The code is settled before the switch is read, because startRemote refuses to run without a
    // usable one. It is written back even when it came from the settings unchanged.
    const QString code = stored && usableCode(*stored) ? *stored : newRemoteCode();
    remoteCode = code;
    // The settings file holds the code: readable by its owner only.
    settings_->restrictToOwner();
    settings_->setText(QStringLiteral("remote.code"), code);
    if (const auto enabled = settings_->boolValue(QStringLiteral("remote.enabled"))) remoteEnabled = *enabled;
    if (remoteEnabled()) startRemote();
}

void AppModel::remoteEnabledChanged() {
    // When the model doesn't persist, the switch neither reaches the settings nor starts or stops
    // a server.
    if (!persists) return;
    settings_->setBool(QStringLiteral("remote.enabled"), remoteEnabled());
    if (remoteEnabled()) {
        startRemote();
    } else if (remote) {
        // The server is told to stop before it is destroyed, and the count of wrong codes ends
        // with it.
        remote->stop();
        remote.reset();
        remoteWrongCodes = 0;
    }
}

void AppModel::startRemote() {
    // One server at a time: set-up and the switch may both call this, and the later call finds the
    // first one's server.
    if (remote) return;
    // Set-up makes the code before anything starts the server; a server never waits with none.
    if (!usableCode(remoteCode())) return;
    QString name = services_.computerName();
    if (name.isEmpty()) name = QStringLiteral("Fretvane");
    remote = services_.makeRemoteServer(name, remoteCode());
    // The callbacks hold a guarded pointer rather than `this`. It turns null when the model is
    // destroyed, so a call arriving after that does nothing.
    QPointer<AppModel> self(this);
    remote->onMessage = [self](const RemoteClientMessage& message) {
        if (self) self->handleRemote(message);
    };
    remote->onClientsChanged = [self](const QStringList& names) {
        if (self) self->remoteClientsChanged(names);
    };
    remote->onWrongCode = [self] {
        if (self) self->remoteWrongCodes = self->remoteWrongCodes() + 1;
    };
    // Started only after the three callbacks are in place, so that no early message or client goes
    // unnoticed.
    remote->start();
}

void AppModel::regenerateRemoteCode() {
    const QString code = newRemoteCode();
    remoteCode = code;
    settings_->restrictToOwner();
    settings_->setText(QStringLiteral("remote.code"), code);
    remoteWrongCodes = 0;
    // The server gets the new code before the paired phones are closed, so one that reconnects at
    // once meets the new code and not the old. With no server running, the next startRemote takes
    // the code from remoteCode.
    if (remote) {
        remote->setCode(code);
        remote->closePaired();
    }
}

void AppModel::remoteClientsChanged(const QStringList& names) {
    remoteClients = names;
    // Forgetting what was last sent makes the next push send state and lyrics in full. A phone
    // that has just joined would otherwise wait for the next change to see anything.
    lastRemoteState.reset();
    lastRemoteLyrics.reset();
    // Only a tuner opened by a phone is closed when the last phone leaves; one opened at the
    // desktop stays up.
    if (names.isEmpty() && remoteOwnsTuner) {
        remoteOwnsTuner = false;
        showTuner = false;
    }
}

// ---- commands ----

void AppModel::handleRemote(const RemoteClientMessage& message) {
    using namespace fv::remote::client;
    // A handled command makes the next push send the state even when nothing changed, so a phone
    // that already shows the result of a refused command is set right. A Set for an unknown knob
    // is the exception and leaves the last state in place.
    bool forcesState = true;
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, client::Tuner>) {
                remoteOwnsTuner = m.on;
                showTuner = m.on;
            } else if constexpr (std::is_same_v<M, TunerMute>) {
                tunerMutesOutput = m.mutes;
            } else if constexpr (std::is_same_v<M, TunerTuning>) {
                // An instrument name that isn't recognised leaves the tuning as it is.
                if (const auto instrument = tunerInstrument(m.instrument))
                    selectTuning(QString::fromStdString(m.id), instrument);
            } else if constexpr (std::is_same_v<M, TunerString>) {
                // The index is checked against the strings of the current tuning. A missing or
                // unfitting one releases the lock.
                const auto strings = tunerSettings().tuning().notes.size();
                tunerLockedString = m.string ? indexWithin(*m.string, strings) : std::nullopt;
            } else if constexpr (std::is_same_v<M, client::Preset>) {
                if (const auto i = indexWithin(m.index, presets().size())) {
                    const fv::Preset preset = presets()[std::size_t(*i)]; // load may change the list
                    load(preset);
                }
            } else if constexpr (std::is_same_v<M, StepPreset>) {
                if (!presets().empty()) stepPreset(reducedStep(m.by, presets().size()));
            } else if constexpr (std::is_same_v<M, Toggle>) {
                // Unknown keys and continuous parameters are ignored, so this command can't throw
                // a knob to 0 or 1. A switch counts as on above 0.5, the same threshold the pedals
                // in remoteState use.
                if (ParamValue* p = param(QString::fromStdString(m.key)); p && !p->info.isContinuous)
                    set(p->info.id, p->value() > 0.5f ? 0.0f : 1.0f);
            } else if constexpr (std::is_same_v<M, Set>) {
                // param() would find other parameters too, so the key is checked against the knob
                // table first.
                const auto& knobs = remoteKnobs();
                const bool isKnob = std::any_of(knobs.begin(), knobs.end(),
                                                [&](const RemoteKnobRow& row) { return m.key == row.key; });
                ParamValue* p = isKnob ? param(QString::fromStdString(m.key)) : nullptr;
                if (!p) {
                    forcesState = false;
                    return;
                }
                const float position = m.normalized <= 0  ? 0.0f
                                       : m.normalized > 1 ? 1.0f
                                                          : float(m.normalized);
                // The inverse of the position worked out in remoteState; the two must change
                // together. Over a range of 20 to 2000, position 0.5 gives 20 * 100^0.5 = 200 on a
                // logarithmic knob and 1010 on a linear one. A logarithmic parameter needs a
                // minimum above zero.
                const float lo = p->info.min, hi = p->info.max;
                const float value =
                    p->info.isLog ? lo * std::pow(hi / lo, position) : lo + (hi - lo) * position;
                set(p->info.id, value);
            } else if constexpr (std::is_same_v<M, AmpChannel>) {
                const std::vector<int> layout = flatAmpLayout();
                // The phone sends a place in the flattened layout; the parameter takes the model
                // number found there.
                if (const auto i = indexWithin(m.index, layout.size()))
                    set(28, float(layout[std::size_t(*i)]));
            } else if constexpr (std::is_same_v<M, Looper>) {
                looperCommand(m.command);
            } else if constexpr (std::is_same_v<M, Audio>) {
                if (m.on)
                    startAudio();
                else
                    stopAudio();
            } else if constexpr (std::is_same_v<M, ChordSelect>) {
                if (const auto i = indexWithin(m.index, chordBook.chords().size())) chordBook.selection = *i;
            } else if constexpr (std::is_same_v<M, ChordStep>) {
                if (!chordBook.chords().empty()) chordBook.step(reducedStep(m.by, chordBook.chords().size()));
            } else if constexpr (std::is_same_v<M, ChordAdd>) {
                if (chordBook.chords().size() < kMaxRemoteChords)
                    if (const auto chord = remoteChord(m.text)) chordBook.add(*chord);
            } else if constexpr (std::is_same_v<M, ChordRemove>) {
                if (const auto i = indexWithin(m.index, chordBook.chords().size())) chordBook.remove(*i);
            } else if constexpr (std::is_same_v<M, ChordShow>) {
                if (const auto chord = remoteChord(m.text)) {
                    const auto& list = chordBook.chords();
                    // A full book still shows a chord it already holds; only a new one is refused
                    // at the limit.
                    if (std::find(list.begin(), list.end(), *chord) != list.end() ||
                        list.size() < kMaxRemoteChords)
                        chordBook.show(*chord);
                }
            } else if constexpr (std::is_same_v<M, ChordFingering>) {
                const auto chord = remoteChord(m.chord);
                // The frets arrive as 64-bit numbers and are checked against the range of int
                // before they are narrowed. The shape is used only with exactly six of them and a
                // valid chord.
                const bool fits = std::all_of(m.frets.begin(), m.frets.end(), [](int64_t f) {
                    return f >= std::numeric_limits<int>::min() && f <= std::numeric_limits<int>::max();
                });
                if (chord && m.frets.size() == 6 && fits)
                    chordBook.choose(std::vector<int>(m.frets.begin(), m.frets.end()), *chord);
            } else if constexpr (std::is_same_v<M, TrackSpeed>) {
                // Limited to half to full speed, then given to both the transport, which the state
                // is read from, and the engine, which plays it.
                const float speed = float(std::clamp(m.speed, 0.5, 1.0));
                transport.trackSpeed = speed;
                vn_engine_track_speed(engine, speed);
                scheduleSave();
            } else if constexpr (std::is_same_v<M, TrackPlay>) {
                // Without a track there is nothing to play, and the state would say it plays.
                if (transport.trackLoaded()) playTrack(!transport.trackPlaying());
            } else if constexpr (std::is_same_v<M, Record>) {
                toggleRecording();
            } else if constexpr (std::is_same_v<M, TrackSection>) {
                markSection();
            }
        },
        message);
    if (forcesState) lastRemoteState.reset();
}

// ---- the state and the push ----

std::optional<QString> AppModel::tunerNotice() const {
    // The result is sent only while the tuner shows. Listening to the guitar input is the normal
    // case and needs no notice.
    const TunerEar& ear = tunerEar();
    switch (ear.kind) {
    case TunerEar::Kind::microphone:
        return QStringLiteral("Listening with ") + ear.text;
    case TunerEar::Kind::failed:
        return ear.text;
    case TunerEar::Kind::input:
        return std::nullopt;
    case TunerEar::Kind::audioOff:
        return QStringLiteral("Audio is off on the computer");
    case TunerEar::Kind::noMicrophone:
        return QStringLiteral("The computer has no microphone or guitar input to listen with");
    case TunerEar::Kind::needsPermission:
        return QStringLiteral("Fretvane needs microphone access on the computer");
    }
    return std::nullopt;
}

RemoteState AppModel::remoteState() const {
    ++remoteStateBuilds_;
    RemoteState s;
    const QString name = services_.computerName();
    s.macName = name.isEmpty() ? "this computer" : utf8(name);
    s.running = state().kind() == EngineState::Kind::running;

    const auto& list = presets();
    s.presets.reserve(list.size());
    for (const fv::Preset& p : list)
        s.presets.push_back(utf8(p.name));
    // The index stays unset when no preset is current or its id has left the list; the name sent
    // is then "Untitled".
    if (const auto& id = currentPresetID()) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].id == *id) {
                s.presetIndex = int64_t(i);
                break;
            }
    }
    // The index found in the model's list fits s.presets because that was filled in the same
    // order.
    s.presetName =
        s.presetIndex ? s.presets[std::size_t(*s.presetIndex)] : utf8(LK(QStringLiteral("Untitled")));
    s.modified = isModified();

    // Pedals are sent in the order they are pushed: gate, the stomps in their current order, amp,
    // cabinet, then the effects in theirs. Reordering on the desktop therefore changes the state
    // and reaches the phone.
    const auto pedal = [&](const PedalRow& row, std::string name) {
        s.pedals.push_back({row.key, std::move(name), params[row.id].value() > 0.5f});
    };
    pedal(kGateRow, kGateRow.name);
    for (StompKind kind : stompOrder())
        pedal(stompRow(kind), stompRow(kind).name);
    pedal(kAmpRow, kAmpRow.name);
    pedal(kCabRow, kCabRow.name);
    for (EffectKind kind : effectOrder()) {
        const PedalRow row = effectRow(kind);
        if (kind != EffectKind::modulation) {
            pedal(row, row.name);
            continue;
        }
        const QStringList& modes = Choices::modModeNames();
        // The mode is held as a float, so it is rounded to an index. One outside the list of names
        // is shown as plain "Modulation".
        const auto mode = static_cast<qsizetype>(std::round(params[48].value()));
        pedal(row, mode >= 0 && mode < modes.size() ? utf8(modes[mode]) : std::string("Modulation"));
    }

    const std::vector<int> layout = flatAmpLayout();
    const QStringList& models = Choices::ampModels();
    const auto model = static_cast<long>(std::round(params[28].value()));
    // A layout entry without a model still gets an empty name: leaving it out would shift the
    // later channels away from the indexes AmpChannel expects.
    for (std::size_t i = 0; i < layout.size(); ++i) {
        s.ampChannels.push_back(layout[i] < models.size() ? utf8(LK(models[layout[i]])) : std::string());
    }
    // The channel stays unset when the current model isn't part of the layout.
    for (std::size_t i = 0; i < layout.size(); ++i)
        if (layout[i] == model) {
            s.ampChannel = int64_t(i);
            break;
        }

    for (const RemoteKnobRow& row : remoteKnobs()) {
        const ParamInfo* info = ParamInfo::find(QString::fromLatin1(row.key));
        if (!info) continue;
        const float value = params[info->id].value();
        // Clamped first, so that the position stays within 0 to 1 and the logarithm gets no value
        // below the minimum.
        const float v = std::clamp(value, info->min, info->max);
        // Turns a value into the knob position that Set accepts: 200 in a logarithmic range of 20
        // to 2000 gives log 10 / log 100 = 0.5.
        const float position = info->isLog ? std::log(v / info->min) / std::log(info->max / info->min)
                                           : (v - info->min) / (info->max - info->min);
        const char* special = knobName(row.key);
        // The position is rounded to three decimals, so 0.33333 goes out as 0.333 and tiny
        // differences don't count as a new state. The text is made from the unclamped value.
        s.knobs.push_back({row.key, special ? special : utf8(info->name), row.group,
                           std::round(double(position) * 1000.0) / 1000.0, utf8(info->format(value))});
    }

    s.tunerOn = showTuner();
    s.tunerMutes = tunerMutesOutput();
    s.looperState = transport.looperState();
    // Kept to tenths of the unit, so a steadily growing length doesn't make a new state at every
    // check.
    s.looperLength = std::round(transport.looperLength() * 10.0) / 10.0;
    // True for redo as well, so it can be set with nothing left to undo.
    s.canUndo = transport.canUndo() || transport.canRedo();
    if (const auto& track = trackName()) s.trackName = utf8(*track);
    s.trackLoaded = transport.trackLoaded();
    s.trackPlaying = transport.trackPlaying();
    s.recording = transport.recording();

    std::vector<std::string> chords;
    chords.reserve(chordBook.chords().size());
    for (const Chord& c : chordBook.chords())
        chords.push_back(c.text());
    s.chords = std::move(chords);
    if (const auto selected = chordBook.selection()) s.chordIndex = *selected;
    s.trackSpeed = double(std::round(transport.trackSpeed() * 100.0f) / 100.0f);
    // 2 when the section has an end, 1 when only its start is marked, 0 without either. The end is
    // tested first because the mark may still be set then.
    s.trackSection = transport.sectionEnd() > 0 ? 2 : transport.sectionMark() ? 1 : 0;
    std::map<std::string, std::vector<int64_t>> fingerings;
    for (const auto& [chord, frets] : chordBook.fingerings())
        fingerings[chord] = std::vector<int64_t>(frets.begin(), frets.end());
    s.fingerings = std::move(fingerings);
    s.tunerInstrument = std::string(rawValue(tunerSettings().instrument));
    s.tuning = tunerSettings().tuning();
    s.tunerHasCustom = customTuning().has_value();
    if (const auto locked = tunerLockedString()) s.tunerLocked = *locked;
    if (showTuner())
        if (const auto notice = tunerNotice()) s.tunerNotice = utf8(*notice);
    return s;
}

void AppModel::pushRemote(int64_t tick) {
    // Checked first, so no state is built while no paired phone is there to get it.
    if (!remote || !remote->hasPairedClient()) return;
    // State and lyrics are looked at every third tick, the tuner's reading every second; on tick 6
    // both are due.
    if (tick % 3 == 0) {
        RemoteState s = remoteState();
        if (!lastRemoteState || !(*lastRemoteState == s)) {
            // The copy is kept before the state is moved into the message; the other way round the
            // next comparison would be with an emptied state.
            lastRemoteState = s;
            remote->broadcast(server::State{std::move(s)});
        }
        const std::string& lyrics = chordBook.lyrics();
        // The lyrics travel apart from the state, so a turned knob doesn't send the whole text
        // again.
        if (!lastRemoteLyrics || *lastRemoteLyrics != lyrics) {
            lastRemoteLyrics = lyrics;
            remote->broadcast(server::Lyrics{lyrics});
        }
    }
    // Readings go out without comparing them with the last, but only while the tuner shows.
    if (showTuner() && tick % 2 == 0) {
        RemoteTuner t;
        t.hasPitch = tuner.hasPitch();
        t.note = utf8(tuner.note());
        t.octave = tuner.octave();
        t.cents = tuner.cents();
        t.frequency = tuner.frequency();
        // With the tuner on a microphone its own level is used, raised by 12 dB, so -40 is sent as
        // -28. Otherwise the input meter's level goes out as it is.
        t.inputDb = tunerMicUID ? tuner.levelDb() + 12.0f : meters.inputDb;
        t.target = tuner.target();
        if (const auto string = tuner.string()) t.string = *string;
        remote->broadcast(server::Tuner{t});
    }
}

} // namespace fv
