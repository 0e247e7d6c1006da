// Fretvane's entry point: the window, or one developer mode that runs instead of it.
#include "CommandLine.h"
#include "DevTools.h"
#include "Gallery.h"
#include "Localization.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    // The control kit's gallery needs a widget application of its own.
    if (fv::Gallery::requested(argc, argv)) return fv::Gallery::run(argc, argv);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Fretvane"));
    fv::DevTools::setArguments(QCoreApplication::arguments());

    const fv::CommandLine::Reading commandLine = fv::CommandLine::read(QCoreApplication::arguments());
    if (commandLine.help) {
        std::fputs(fv::CommandLine::usage().toUtf8().constData(), stdout);
        return 0;
    }
    if (commandLine.unknown) {
        std::fprintf(stderr, "fretvane: unknown option %s (fretvane --help lists the options)\n",
                     commandLine.unknown->toUtf8().constData());
        return 2;
    }

    // The interface language chosen in the settings applies from the start that follows the choice.
    {
        const fv::SettingsStore settings(false);
        fv::installTranslations(fv::AppLanguage::atLaunch(settings));
    }

    if (fv::DevTools::requested()) {
        QTimer::singleShot(0, [] { fv::DevTools::run(); });
        return app.exec();
    }
    std::fputs("fretvane: the main window is not built yet.\n", stderr);
    return 1;
}
