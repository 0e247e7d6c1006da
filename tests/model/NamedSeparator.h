// A separator known by its name and stems only; asked to separate, it answers "cancelled".
#pragma once

#include "stems/StemSeparator.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace fv::test {

class NamedSeparator final : public StemSeparator {
public:
    NamedSeparator(QString name, QStringList stems) : name_(std::move(name)), stems_(std::move(stems)) {}
    QString id() const override { return QStringLiteral("named-") + name_; }
    QString name() const override { return name_; }
    QStringList stems() const override { return stems_; }
    std::optional<SeparationError> separateInto(const TrackAudio&, const ProgressReport&,
                                                StemSink&) const override {
        return SeparationError::cancelled();
    }

private:
    QString name_;
    QStringList stems_;
};

} // namespace fv::test
