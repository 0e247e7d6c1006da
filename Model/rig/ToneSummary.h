// A sound told in words: the units switched on, in a fixed order, and whether it plays clean, crunchy
// or heavy.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace fv {

struct Preset;

// Ordered as a rank: clean < crunch < heavy.
enum class ToneCharacter { clean, crunch, heavy };

// "Clean", "Crunch" or "Heavy", localised.
QString name(ToneCharacter character);

struct ToneSummary {
    QStringList items; // localised, in summary order
    ToneCharacter character = ToneCharacter::clean;

    // From a preset's stored values; a key the preset lacks takes the catalogue default.
    explicit ToneSummary(const Preset& preset);
    // From any lookup of a parameter key's value (the live sound).
    explicit ToneSummary(const std::function<float(const QString&)>& value);

    // The items joined with " · ".
    QString text() const;

    static inline const QString kSeparator = QStringLiteral(" \u00B7 ");
};

} // namespace fv
