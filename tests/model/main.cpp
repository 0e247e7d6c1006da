// Model tests run inside a Qt application object: timers, translators and settings need one.
#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("FRETVANE_AUDIO", "sim");         // models run on the simulated audio system
    QStandardPaths::setTestModeEnabled(true); // never the user's own folders
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
