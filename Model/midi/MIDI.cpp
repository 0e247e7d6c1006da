/*
 * Turns MIDI packets into events, converts the controller map to and from JSON, and gives targets
 * their titles. Two constant tables back this: one ties each action to its stored name and title,
 * the other ties the first part of a parameter's name to a section title. Reading a map passes
 * each entry through decimal() and decodeTarget(), and one bad entry rejects the whole map. The
 * functions keep no state between calls.
 */
#include "midi/MIDI.h"

#include "core/Localization.h"
#include "rig/ParamInfo.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>

namespace fv {
namespace {

// Stored maps are matched against `raw`, so changing it makes a map saved with the old text fail
// to decode. `title` is only for display.
struct ActionRow {
    MIDIAction action;
    const char* raw;
    const char* title;
};

// The titles are only marked for translation here; tr() looks them up at each use, so they follow
// the language set at that time.
constexpr std::array<ActionRow, 11> kActions{{
    {MIDIAction::looperRecord, "looperRecord", QT_TRANSLATE_NOOP("MIDI", "Looper · Rec/Play/Dub")},
    {MIDIAction::looperStop, "looperStop", QT_TRANSLATE_NOOP("MIDI", "Looper · Stop")},
    {MIDIAction::looperUndo, "looperUndo", QT_TRANSLATE_NOOP("MIDI", "Looper · Undo")},
    {MIDIAction::looperClear, "looperClear", QT_TRANSLATE_NOOP("MIDI", "Looper · Clear")},
    {MIDIAction::trackPlay, "trackPlay", QT_TRANSLATE_NOOP("MIDI", "Backing Track · Play/Pause")},
    {MIDIAction::presetNext, "presetNext", QT_TRANSLATE_NOOP("MIDI", "Next Preset")},
    {MIDIAction::presetPrevious, "presetPrevious", QT_TRANSLATE_NOOP("MIDI", "Previous Preset")},
    {MIDIAction::tuner, "tuner", QT_TRANSLATE_NOOP("MIDI", "Tuner")},
    {MIDIAction::trackSection, "trackSection",
     QT_TRANSLATE_NOOP("MIDI", "Backing Track · Mark Section (A–B)")},
    {MIDIAction::lyricsScroll, "lyricsScroll", QT_TRANSLATE_NOOP("MIDI", "Lyrics · Auto-Scroll")},
    {MIDIAction::progressionPlay, "progressionPlay",
     QT_TRANSLATE_NOOP("MIDI", "Chord Progression · Play/Stop")},
}};

// The enumerator's value is the index, so kActions must list its rows in the order of the enum. A
// new action needs its row in the same place.
const ActionRow& row(MIDIAction action) {
    return kActions[static_cast<size_t>(action)];
}

// The key is the text before the first dot of a parameter's name. A parameter whose key has no row
// is shown by its plain name.
constexpr std::array<std::pair<const char*, const char*>, 18> kSections{{
    {"input", QT_TRANSLATE_NOOP("MIDI", "Input")},
    {"output", QT_TRANSLATE_NOOP("MIDI", "Output")},
    {"gate", QT_TRANSLATE_NOOP("MIDI", "Noise Gate")},
    {"wah", QT_TRANSLATE_NOOP("MIDI", "Wah")},
    {"comp", QT_TRANSLATE_NOOP("MIDI", "Compressor")},
    {"od", QT_TRANSLATE_NOOP("MIDI", "Overdrive")},
    {"dist", QT_TRANSLATE_NOOP("MIDI", "Distortion")},
    {"fuzz", QT_TRANSLATE_NOOP("MIDI", "Fuzz")},
    {"amp", QT_TRANSLATE_NOOP("MIDI", "Amp")},
    {"cab", QT_TRANSLATE_NOOP("MIDI", "Cabinet")},
    {"eq", QT_TRANSLATE_NOOP("MIDI", "EQ")},
    {"mod", QT_TRANSLATE_NOOP("MIDI", "Modulation")},
    {"delay", QT_TRANSLATE_NOOP("MIDI", "Delay")},
    {"reverb", QT_TRANSLATE_NOOP("MIDI", "Reverb")},
    {"boost", QT_TRANSLATE_NOOP("MIDI", "Boost")},
    {"octave", QT_TRANSLATE_NOOP("MIDI", "Octave")},
    {"looper", QT_TRANSLATE_NOOP("MIDI", "Looper")},
    {"track", QT_TRANSLATE_NOOP("MIDI", "Backing Track")},
}};

// The context must be the same "MIDI" the tables are marked with, or the translation is not found.
QString tr(const char* text) {
    return QCoreApplication::translate("MIDI", text);
}

// "-12", "7": an optional minus and decimal digits only.
std::optional<int> decimal(const QString& text) {
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    // Catches both the empty text and a lone minus.
    if (text.size() == start) return std::nullopt;
    // toInt() alone would also take forms such as "+7", so the characters are checked first.
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    bool ok = false;
    const int n = text.toInt(&ok);
    // Digits alone can still overflow an int, as "99999999999" does; that gives no value.
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Reads one target, shaped like {"action":{"_0":"tuner"}}. An action must be known. A parameter's
// name is taken as it stands, so a map naming an unknown parameter still loads.
std::optional<MIDITarget> decodeTarget(const QJsonValue& value, QString& error) {
    if (!value.isObject()) {
        error = QStringLiteral("Expected a target object.");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    // With exactly one key, begin() below is sure to point at an entry.
    if (object.size() != 1) {
        error = QStringLiteral("Invalid number of keys found, expected one.");
        return std::nullopt;
    }
    const QString kind = object.begin().key();
    const QJsonValue payload = object.begin().value();
    // A payload that is not an object becomes a null value, so it fails the same text check as a
    // missing "_0".
    const QJsonValue inner =
        payload.isObject() ? payload.toObject().value(QStringLiteral("_0")) : QJsonValue();
    if (!inner.isString()) {
        error = QStringLiteral("Expected a payload with the text \"_0\".");
        return std::nullopt;
    }
    if (kind == QStringLiteral("param")) return MIDITarget::param(inner.toString());
    if (kind == QStringLiteral("action")) {
        if (auto action = midiAction(inner.toString())) return MIDITarget::action(*action);
        error = QStringLiteral("Unknown action \"%1\".").arg(inner.toString());
        return std::nullopt;
    }
    error = QStringLiteral("Unknown target \"%1\".").arg(kind);
    return std::nullopt;
}

} // namespace

QString rawValue(MIDIAction action) {
    return QString::fromLatin1(row(action).raw);
}

std::optional<MIDIAction> midiAction(const QString& raw) {
    for (const ActionRow& r : kActions)
        if (raw == QLatin1String(r.raw)) return r.action;
    return std::nullopt;
}

QString title(MIDIAction action) {
    return tr(row(action).title);
}

// The number of 32-bit words in a Universal MIDI Packet, by its message type. The mask keeps the
// index within the 16 entries.
int umpWordCount(uint32_t messageType) {
    static constexpr std::array<int, 16> words{1, 1, 1, 2, 2, 4, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4};
    return words[messageType & 0xF];
}

// Walks from packet to packet and keeps only program and control changes of type 2. For 0x20B0407F
// the type is 2, the status 0xB, the controller 0x40 = 64 and the value 0x7F = 127. The group and
// channel bits are not looked at, so all channels act alike.
std::vector<MIDIEvent> decodeUMP(std::span<const uint32_t> words) {
    std::vector<MIDIEvent> events;
    for (size_t i = 0; i < words.size();) {
        const uint32_t w = words[i];
        const uint32_t type = w >> 28;
        if (type == 2) {
            const uint32_t status = (w >> 20) & 0xF;
            const int data1 = static_cast<int>((w >> 8) & 0x7F);
            if (status == 0xC)
                events.push_back(MIDIEvent::programChange(data1));
            else if (status == 0xB)
                events.push_back(MIDIEvent::controlChange(data1, static_cast<int>(w & 0x7F)));
        }
        // Skipping the whole packet keeps its later words from being read as headers. The count is
        // at least 1, so the loop ends, and a packet cut off at the end just carries the index
        // past the size.
        i += static_cast<size_t>(umpWordCount(type));
    }
    return events;
}

// Writes the shape decodeTarget() reads; the two must change together or saved maps stop loading.
// Controller numbers become text because JSON keys are strings.
QByteArray encodeMIDIMap(const MIDIMap& map) {
    QJsonObject root;
    for (const auto& [cc, target] : map) {
        const QString kind =
            target.kind == MIDITarget::Kind::param ? QStringLiteral("param") : QStringLiteral("action");
        root.insert(QString::number(cc),
                    QJsonObject{{kind, QJsonObject{{QStringLiteral("_0"), target.name}}}});
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Returns a complete map or none, never a partial one. `error` may be null, and it is written only
// on failure. An empty object is valid and gives an empty map.
std::optional<MIDIMap> decodeMIDIMap(const QByteArray& json, QString* error) {
    QString why;
    auto fail = [&](QString text) -> std::optional<MIDIMap> {
        if (error) *error = std::move(text);
        return std::nullopt;
    };
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError) return fail(parse.errorString());
    if (!doc.isObject()) return fail(QStringLiteral("Expected an object of controllers."));
    MIDIMap map;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::optional<int> cc = decimal(it.key());
        if (!cc) return fail(QStringLiteral("\"%1\" is not a controller number.").arg(it.key()));
        std::optional<MIDITarget> target = decodeTarget(it.value(), why);
        if (!target) return fail(why);
        // Different keys can name the same controller, as "7" and "07" do; the later one replaces
        // the earlier.
        map[*cc] = std::move(*target);
    }
    return map;
}

// Falls back to the stored name whenever no better title can be built: an action that is not
// known, a parameter without info, or one without a section.
QString midiTitle(const MIDITarget& target) {
    if (auto action = target.actionValue()) return title(*action);
    if (target.kind == MIDITarget::Kind::action) return target.name;
    const ParamInfo* info = ParamInfo::find(target.name);
    if (!info) return target.name;

    const QStringList parts = target.name.split(u'.', Qt::SkipEmptyParts);
    const QString first = parts.isEmpty() ? QString() : parts.first();
    QString section;
    for (const auto& [part, sectionTitle] : kSections)
        if (first == QLatin1String(part)) section = tr(sectionTitle);
    // Without a section the title would open on its separator: the key alone reads better.
    if (section.isEmpty()) return target.name;
    // A switch is titled by its section alone: a parameter named "delay.on" reads "Delay on/off"
    // in English, without its own name.
    if (target.name.endsWith(QStringLiteral(".on"))) return tr("%1 on/off").arg(section);
    return tr("%1 · %2").arg(section, LK(info->name));
}

} // namespace fv
