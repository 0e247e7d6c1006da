// A locale that writes numbers with a decimal comma, made for the test when the machine has none, and
// given to the C library's number formatting for as long as the object lives (as Qt does at start-up
// with the locale of the environment).
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fixtures {

class CommaLocale {
public:
    CommaLocale() {
        // An installed one first; otherwise one compiled from the C library's locale sources.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if (take(name)) return;
        if (!folder_.isValid()) {
            why_ = "no temporary folder";
            return;
        }
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), folder_.filePath(QStringLiteral("de_DE.UTF-8"))});
        if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit ||
            !QDir(folder_.filePath(QStringLiteral("de_DE.UTF-8"))).exists()) {
            why_ = "localedef could not build de_DE (the locales package holds its sources): " +
                   localedef.readAllStandardError().trimmed().toStdString();
            return;
        }
        const char* before = std::getenv("LOCPATH");
        if (before) savedLocPath_ = before;
        hadLocPath_ = before != nullptr;
        ::setenv("LOCPATH", QFile::encodeName(folder_.path()).constData(), 1);
        changedLocPath_ = true;
        if (!take("de_DE.UTF-8")) why_ = "the C library refused the locale built for the test";
    }
    ~CommaLocale() {
        if (taken_) std::setlocale(LC_NUMERIC, previous_.c_str());
        if (!changedLocPath_) return;
        if (hadLocPath_)
            ::setenv("LOCPATH", savedLocPath_.c_str(), 1);
        else
            ::unsetenv("LOCPATH");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool active() const { return taken_; }
    const std::string& whyNot() const { return why_; }

private:
    bool take(const char* name) {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        const std::string previous = current ? current : "C";
        if (!std::setlocale(LC_NUMERIC, name)) return false;
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        if (std::string(probe) != "1,5") {
            std::setlocale(LC_NUMERIC, previous.c_str());
            return false;
        }
        previous_ = previous;
        taken_ = true;
        return true;
    }

    QTemporaryDir folder_;
    std::string why_;
    std::string previous_;
    std::string savedLocPath_;
    bool hadLocPath_ = false;
    bool changedLocPath_ = false;
    bool taken_ = false;
};

} // namespace fixtures
