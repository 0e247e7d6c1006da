#include "rig/ParamInfo.h"

#include "core/Localization.h"

#include <QHash>

#include <cstdio>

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

QString printf1(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return QString::fromUtf8(buffer);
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
        if (value <= -59.9f) return QStringLiteral("-\u221E dB");
        return printf1("%+.1f dB", value);
    }
    if (unit == u"ms") {
        if (value >= 1000.0f) return printf1("%.2f s", value / 1000.0f);
        return printf1("%.0f ms", value);
    }
    if (unit == u"s") return printf1("%.1f s", value);
    if (unit == u"Hz") {
        if (value >= 1000.0f) return printf1("%.1f kHz", value / 1000.0f);
        if (value < 10.0f) return printf1("%.2f Hz", value);
        return printf1("%.0f Hz", value);
    }
    if (unit == u"%") return printf1("%.0f%%", value * 100.0f);
    return printf1("%.1f", value * 10.0f);
}

namespace Choices {

const QStringList& ampModels() {
    static const QStringList names =
        localized({"Clean", "Crunch", "Lead", "Tweed", "Chime", "Metal", "Jazz", "Stack", "Smooth", "Bass"});
    return names;
}

const QStringList& cabModels() {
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
