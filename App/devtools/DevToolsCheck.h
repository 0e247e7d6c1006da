// The output every self-check shares: one "PASS  " or "FAIL  " line per check, a "      got: " line after a
// failed check that has something to show, and "ALL PASSED" or "FAILED (n)" last.
#pragma once

#include "devtools/DevTools.h"

#include <QString>

#include <functional>

namespace fv::DevTools {

class SelfCheck {
public:
    using Print = std::function<void(const QString& line)>;

    explicit SelfCheck(Print print = printLine) : print_(std::move(print)) {}

    // Prints the check's line. A failure is counted and only then is `got` asked for what was found; its
    // line follows when it is not empty. A check never stops the run.
    bool check(bool ok, const QString& text, const std::function<QString()>& got = {}) {
        print_((ok ? QStringLiteral("PASS  ") : QStringLiteral("FAIL  ")) + text);
        if (ok) return true;
        ++failures_;
        const QString detail = got ? got() : QString();
        if (!detail.isEmpty()) print_(QStringLiteral("      got: ") + detail);
        return false;
    }

    // A line that is no check, printed as it is.
    void note(const QString& line) { print_(line); }

    int failures() const { return failures_; }

    // Prints the verdict and gives the exit status: 0 when nothing failed, else 1.
    int finish() {
        print_(failures_ == 0 ? QStringLiteral("ALL PASSED") : QStringLiteral("FAILED (%1)").arg(failures_));
        return failures_ == 0 ? 0 : 1;
    }

private:
    Print print_;
    int failures_ = 0;
};

} // namespace fv::DevTools
