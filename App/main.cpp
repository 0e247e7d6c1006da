// Fretvane's entry point: the window, a snapshot of it, or one developer mode that runs instead of it.
#include "CommandLine.h"
#include "Launch.h"
#include "WindowScript.h"
#include "core/AppModel.h"
#include "core/Localization.h"
#include "core/SettingsStore.h"
#include "devtools/DevTools.h"
#include "kit/DarkTheme.h"
#include "kit/Gallery.h"
#include "window/ContentSize.h"
#include "window/LaunchState.h"
#include "window/MainWindow.h"
#include "window/Snapshot.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QStringList argumentsOf(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

// The interface language chosen in the settings applies from the start that follows the choice.
void installLanguage(const fv::SettingsStore& settings) {
    fv::installTranslations(fv::AppLanguage::atLaunch(settings));
}

// For a run that writes no setting: the language only.
void installLanguage() {
    installLanguage(fv::SettingsStore(false));
}

int runDeveloperMode(int argc, char** argv) {
    // A reader that goes away (a pipe into `head`) fails the next write instead of ending the process
    // there, so that a mode takes back what it made (a key file whose public half was never seen).
    std::signal(SIGPIPE, SIG_IGN);
    // The sheet self-check measures lyrics in the sheet's fonts, which needs a GUI application; it draws
    // nothing, so the offscreen platform serves without a display.
    const bool measuresText = fv::DevTools::has(QStringLiteral("--sheet-test"));
    if (measuresText && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app = measuresText
                                                      ? std::make_unique<QGuiApplication>(argc, argv)
                                                      : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Fretvane"));
    installLanguage();
    QTimer::singleShot(0, [] { fv::DevTools::run(); });
    return QCoreApplication::exec();
}

// A snapshot says on standard error only what it is asked to ("--ir") and its own failure: the model's
// and Qt's diagnostics stay quiet, short of a critical error.
void quietDiagnostics(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

int runSnapshot(int argc, char** argv, const QStringList& arguments, const QString& path) {
    // Drawn off screen: no display is needed, and nothing shows on one that exists.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietDiagnostics);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Fretvane"));
    // The language first: the look's font follows it.
    installLanguage();
    fv::applyDarkTheme(app);
    QTimer::singleShot(0, [&] {
        fv::AppModel model(false);
        QString failure;
        const QImage image = fv::Snapshot::render(model, arguments, &failure);
        // A panel that was asked for and can't be drawn is a failure, not a picture of something else.
        if (!failure.isEmpty()) {
            const QByteArray line = failure.toLocal8Bit() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
            std::fflush(stderr);
            std::exit(1);
        }
        fv::Snapshot::write(image, path);
        std::fflush(stderr);
        std::exit(0);
    });
    return app.exec();
}

int runWindow(int argc, char** argv, const QStringList& arguments, bool startsAudio) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Fretvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Fretvane"));
    QApplication::setQuitOnLastWindowClosed(true);
    // The settings file is read and checked once, here, for the language and the model alike: one that
    // doesn't read is kept aside (when this run saves) before anything is written.
    const auto settings = std::make_shared<fv::SettingsStore>(startsAudio);
    installLanguage(*settings);
    fv::applyDarkTheme(app);

    fv::AppServices services;
    services.settings = settings;
    auto updates = std::make_shared<fv::StandardUpdateService>();
    services.updates = updates;
    fv::AppModel model(startsAudio, services);
    fv::MainWindow window(model);
    // A quit for an update closes the window as the player would, then ends the application.
    updates->setQuit([&window] {
        window.close();
        QCoreApplication::quit();
    });
    window.onContentShown = [&] {
        fv::LaunchState::Hooks hooks;
        hooks.resize = [&window](QSize content) { fv::ContentSize::apply(window, content); };
        hooks.quitForUpdate = [&model] { model.quitForUpdate(); };
        if (fv::LaunchState::apply(model, arguments, hooks)) fv::WindowScript::runIfAsked(arguments);
    };
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    const QStringList arguments = argumentsOf(argc, argv);
    const fv::CommandLine::Reading commandLine = fv::CommandLine::read(arguments);
    if (commandLine.help) {
        std::fputs(fv::CommandLine::usage().toUtf8().constData(), stdout);
        return 0;
    }
    if (commandLine.unknown) {
        std::fprintf(stderr, "fretvane: unknown option %s (fretvane --help lists the options)\n",
                     commandLine.unknown->toUtf8().constData());
        return 2;
    }
    fv::DevTools::setArguments(arguments);
    const fv::Launch::Decision decision = fv::Launch::decide(arguments, fv::DevTools::requested());

    // The control kit's gallery is a picture of its own, drawn in place of the window's.
    if (decision.after != fv::Launch::After::developerMode && fv::Gallery::requested(argc, argv))
        return fv::Gallery::run(argc, argv);

    switch (decision.after) {
    case fv::Launch::After::developerMode:
        return runDeveloperMode(argc, argv);
    case fv::Launch::After::snapshot:
        return runSnapshot(argc, argv, arguments, *decision.snapshotPath);
    case fv::Launch::After::window:
        break;
    }
    if (!fv::Launch::hasDisplay(QProcessEnvironment::systemEnvironment())) {
        std::fputs(fv::Launch::noDisplayMessage().toUtf8().constData(), stderr);
        return 1;
    }
    return runWindow(argc, argv, arguments, decision.startsAudio);
}
