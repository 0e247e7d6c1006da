/*
 * Ranks stem names by a fixed table for sorting, and turns them into display text by translation
 * or, for unknown names, by upper-casing.
 */
#include "stems/Stem.h"

#include "text/Text.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <string_view>

namespace fv::Stem {
namespace {

constexpr std::array<std::string_view, 7> kOrder = {"vocals", "lead",  "guitar", "bass",
                                                    "piano",  "drums", "other"};

// A name missing from the table gets rank 7, one past the last known name, so it sorts behind them
// all.
size_t rank(const QString& name) {
    const std::string utf8 = name.toStdString();
    const auto found = std::find(kOrder.begin(), kOrder.end(), utf8);
    return static_cast<size_t>(found - kOrder.begin());
}

QString tr(const char* text) {
    return QCoreApplication::translate("Stem", text);
}

} // namespace

QStringList sorted(QStringList names) {
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const size_t ra = rank(a), rb = rank(b);
        if (ra != rb) return ra < rb;
        // Equal ranks below 7 mean the same name twice, so neither goes first; only unknown names
        // compare by text.
        return ra == kOrder.size() && a < b;
    });
    return names;
}

QString name(const QString& stem, bool alongsideVocals) {
    if (stem == QLatin1String("lead"))
        return alongsideVocals ? tr("Lead guitar (centre of the mix)") : tr("Vocals & lead guitar");
    if (stem == QLatin1String("vocals")) return tr("Vocals");
    if (stem == QLatin1String("guitar")) return tr("Guitar");
    if (stem == QLatin1String("bass")) return tr("Bass");
    if (stem == QLatin1String("drums")) return tr("Drums");
    if (stem == QLatin1String("piano")) return tr("Piano");
    if (stem == QLatin1String("other")) return tr("Everything else");
    const std::string utf8 = stem.toStdString();
    // The cuts serve as byte offsets into the UTF-8 text, so a first character of several bytes is
    // upper-cased whole.
    const std::vector<size_t> cuts = text::boundaries(utf8);
    if (cuts.size() < 2) return stem;
    const std::string first = text::toUpper(std::string_view(utf8).substr(0, cuts[1]));
    return QString::fromStdString(first + utf8.substr(cuts[1]));
}

} // namespace fv::Stem
