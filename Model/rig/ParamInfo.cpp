/*
 * Copies the engine's parameter descriptions into Qt types and answers from that copy: a table in
 * id order, an index from key to row, and a value's display text chosen by its unit. Table and
 * index are built on first use and stay unchanged for the rest of the process, so the pointers
 * that find returns remain valid. The choice lists are built once in the same way, and a name's
 * position in them is the parameter's value.
 */
#include "rig/ParamInfo.h"

#include "core/Localization.h"

#include <QHash>

#include <charconv>
#include <cmath>

namespace fv {
namespace {

std::vector<ParamInfo> readEngineTable() {
    std::vector<ParamInfo> rows;
    rows.reserve(VN_PARAM_COUNT);
    for (int32_t id = 0; id < VN_PARAM_COUNT; ++id) {
        const vn_param_info row = vn_param_get_info(id);
        rows.push_back(ParamInfo{
            .id = static_cast<vn_param_id>(id),
            .key = QString::fromUtf8(row.key ? row.key : ""),
            .name = QString::fromUtf8(row.name ? row.name : ""),
            .unit = QString::fromUtf8(row.unit ? row.unit : ""),
            .min = row.min,
            .max = row.max,
            .defaultValue = row.defaultValue,
            .isLog = row.isLog != 0,
            .inPresets = row.inPresets != 0,
            .isContinuous = row.kind == 0,
        });
    }
    return rows;
}

// `value` with `decimals` digits after a point, rounded as printf's "%.Nf" rounds, and with a "+" before
// a value without a minus when `sign` is set. std::to_chars never looks at the locale, whereas the C
// library's printf writes the decimal comma of whatever locale the environment gives the process.
QString fixed(double value, int decimals, const char* unit, bool sign = false) {
    // The buffer holds even the largest double, which has 309 digits before the point, with a sign
    // and the few decimals asked for here. to_chars writes no terminating zero, so the length is
    // passed on explicitly.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    QString text = ec == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QStringLiteral("?");
    // signbit looks at the value before rounding and tells -0 from 0: 0 becomes "+0.0", while
    // -0.04 keeps its minus as "-0.0".
    if (sign && !std::signbit(value)) text.prepend(QLatin1Char('+'));
    return text + QLatin1String(unit);
}

QStringList localized(std::initializer_list<const char*> english) {
    QStringList names;
    for (const char* text : english)
        names << LK(QString::fromUtf8(text));
    return names;
}

} // namespace

const std::vector<ParamInfo>& ParamInfo::all() {
    static const std::vector<ParamInfo> table = readEngineTable();
    return table;
}

const ParamInfo* ParamInfo::find(const QString& key) {
    // Calling all() inside the initialiser builds the table before the index, whichever of the two
    // is asked for first.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> byKey;
        const auto& rows = all();
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
            byKey.insert(rows[i].key, i);
        return byKey;
    }();
    const auto it = index.constFind(key);
    return it == index.constEnd() ? nullptr : &all()[static_cast<size_t>(*it)];
}

QString ParamInfo::format(const QString& unit, float value) {
    // The scaling is done in single precision, as the controls hold the value.
    if (unit == u"dB") {
        // The bottom of the range counts as silence: -59.9 and below share this text, while -59.8
        // still shows as "-59.8 dB".
        if (value <= -59.9f) return QStringLiteral("-\u221E dB");
        return fixed(value, 1, " dB", true);
    }
    if (unit == u"ms") {
        // The value before rounding decides the unit: 999 gives "999 ms" and 1500 gives "1.50 s".
        if (value >= 1000.0f) return fixed(value / 1000.0f, 2, " s");
        return fixed(value, 0, " ms");
    }
    if (unit == u"s") return fixed(value, 1, " s");
    if (unit == u"Hz") {
        if (value >= 1000.0f) return fixed(value / 1000.0f, 1, " kHz");
        // Low values need decimals to be told apart: 0.5 gives "0.50 Hz", 440 gives "440 Hz", and
        // 2500 has already become "2.5 kHz".
        if (value < 10.0f) return fixed(value, 2, " Hz");
        return fixed(value, 0, " Hz");
    }
    // The value is held as a fraction, so 0.35 gives "35%".
    if (unit == u"%") return fixed(value * 100.0f, 0, "%");
    // Any other unit, the empty one included, is shown at ten times the value and without a unit:
    // 0.55 gives "5.5".
    return fixed(value * 10.0f, 1, "");
}

namespace Choices {

const QStringList& ampModels() {
    // Moving a name would change what stored values and Choices::ampLayout refer to: its first row
    // 6, 0, 3, 4, 9 picks Jazz, Clean, Tweed, Chime and Bass. As a static, the list keeps the
    // texts looked up at the first call.
    static const QStringList names =
        localized({"Clean", "Crunch", "Lead", "Tweed", "Chime", "Metal", "Jazz", "Stack", "Smooth", "Bass"});
    return names;
}

const QStringList& cabModels() {
    // "User IR" has to stay at index 3, which is kUserIRCabinet. The order on display comes from
    // cabOrder, which starts with index 4, the "1×10 Small".
    static const QStringList names =
        localized({"1\u00D712 Open", "2\u00D712 Open", "4\u00D712 Closed", "User IR", "1\u00D710 Small",
                   "4\u00D710 Open", "2\u00D712 Closed", "1\u00D715 Bass"});
    return names;
}

const QStringList& delayModes() {
    static const QStringList names = localized({"Digital", "Analog", "Ping-Pong", "Tape", "Dual"});
    return names;
}

const QStringList& reverbTypes() {
    static const QStringList names = localized({"Room", "Hall", "Plate", "Spring", "Cathedral"});
    return names;
}

const QStringList& wahModes() {
    static const QStringList names = localized({"Pedal", "Auto"});
    return names;
}

const QStringList& modModeNames() {
    static const QStringList names =
        localized({"Chorus", "Flanger", "Phaser", "Tremolo", "Vibrato", "Rotary", "Vibe"});
    return names;
}

} // namespace Choices
} // namespace fv
