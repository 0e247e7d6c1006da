// The lines every self-check prints: "PASS  " or "FAIL  " and what must hold, a "      got: " detail
// after a failure that has one, notes indented six spaces, and the verdict with its exit status.
#pragma once

#include "DevTools.h"

#include <QString>

namespace fv::DevTools {

class SelfCheck {
public:
    // Prints the check's line and counts it when it failed.
    bool check(bool ok, const QString& text, const QString& got = {}) {
        printLine((ok ? QStringLiteral("PASS  ") : QStringLiteral("FAIL  ")) + text);
        if (ok) return true;
        ++failures_;
        if (!got.isEmpty()) printLine(QStringLiteral("      got: ") + got);
        return false;
    }
    static void note(const QString& text) { printLine(QStringLiteral("      ") + text); }
    int failures() const { return failures_; }
    // "ALL PASSED" or "FAILED (n)"; the exit status that goes with it.
    int summary() const {
        printLine(failures_ == 0 ? QStringLiteral("ALL PASSED")
                                 : QStringLiteral("FAILED (%1)").arg(failures_));
        return failures_ == 0 ? 0 : 1;
    }

private:
    int failures_ = 0;
};

} // namespace fv::DevTools
