// The desktop tests start the model as a player does: no FRETVANE_* variable chooses its audio.
#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    std::vector<std::string> ours;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("FRETVANE_", 0) == 0)
            ours.emplace_back(std::string(*e).substr(0, std::string(*e).find('=')));
    for (const std::string& name : ours)
        unsetenv(name.c_str());
    QStandardPaths::setTestModeEnabled(true); // never the user's own folders
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
