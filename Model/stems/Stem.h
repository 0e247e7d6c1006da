// Stem names: lower-case words ("vocals", "lead", "drums", ...); a separator may bring names of its own.
#pragma once

#include <QString>
#include <QStringList>

namespace fv::Stem {

// Known names first, in the order vocals, lead, guitar, bass, piano, drums, other; the rest after them,
// in plain string order.
QStringList sorted(QStringList names);

// What the player reads for a stem. Known names (compared exactly) are localised; "lead" is the centre
// of the mix, named by whether the separator also has a "vocals" stem of its own. Any other name comes
// back with its first character upper-cased, not localised.
QString name(const QString& stem, bool alongsideVocals);

} // namespace fv::Stem
