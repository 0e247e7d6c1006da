// The tests that talk over D-Bus run on a private session bus (ctest starts them under dbus-run-session)
// inside a Qt application object.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
