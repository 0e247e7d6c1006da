// How many threads a stem model runs on: the counts tried, the choice from what they took, and the
// physical cores read from the processors' topology.
#include "stems/ThreadChoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using fv::ThreadChoice;

// Tries each count twice and chooses by the faster of its two runs, preferring fewer threads when they
// are within a tenth of the fastest.
TEST(ThreadChoiceTest, TriesDoublingCountsAndChoosesTheFastest) {
    struct Case {
        const char* name;
        int most;
        std::vector<int> tried;
        std::vector<double> took; // two runs per count, in order
        int chosen;
    };
    const Case cases[] = {
        {"one thread is fastest on a busy machine",
         8,
         {1, 2, 4, 8},
         {1.0, 1.1, 1.6, 1.5, 2.0, 2.2, 2.4, 2.1},
         1},
        {"more threads pay", 8, {1, 2, 4, 8}, {4.0, 4.0, 2.1, 2.0, 1.2, 1.1, 0.9, 1.0}, 8},
        {"a tenth faster is not worth the threads",
         8,
         {1, 2, 4, 8},
         {1.0, 1.0, 0.95, 0.96, 1.2, 1.2, 1.3, 1.3},
         1},
        {"the better of two runs counts", 4, {1, 2, 4}, {3.0, 1.0, 2.0, 1.5, 2.5, 2.5}, 1},
        {"the cores end the doubling", 6, {1, 2, 4, 6}, {6.0, 6.0, 3.0, 3.0, 1.5, 1.5, 1.0, 1.0}, 6},
        {"one core: nothing to try", 1, {1}, {1.0, 1.0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadChoice choice(c.most);
        std::vector<int> tried;
        for (const double seconds : c.took) {
            ASSERT_FALSE(choice.chosen());
            if (tried.empty() || tried.back() != choice.next()) tried.push_back(choice.next());
            choice.took(seconds);
        }
        EXPECT_EQ(tried, c.tried);
        ASSERT_TRUE(choice.chosen());
        EXPECT_EQ(choice.next(), c.chosen);
        choice.took(0.001); // once chosen, the choice stays
        EXPECT_EQ(choice.next(), c.chosen);
    }
}

void writeNumber(const QString& path, int value) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(value) + '\n');
}

// Hyper-threads of one core count once; so do cores of other packages with the same number apart.
TEST(ThreadChoiceTest, PhysicalCoresFromTheTopology) {
    QTemporaryDir dir;
    const QString cpus = dir.path();
    const int package[] = {0, 0, 0, 0, 1, 1, 1, 1};
    const int core[] = {0, 1, 0, 1, 0, 1, 0, 1};
    for (int i = 0; i < 8; ++i) {
        const QString topology = cpus + QStringLiteral("/cpu%1/topology/").arg(i);
        writeNumber(topology + "physical_package_id", package[i]);
        writeNumber(topology + "core_id", core[i]);
    }
    QDir().mkpath(cpus + "/cpufreq");
    QDir().mkpath(cpus + "/cpuidle");
    EXPECT_EQ(ThreadChoice::physicalCores(cpus), 4);

    // A topology that can't be read leaves the processors the system runs on.
    QFile::remove(cpus + "/cpu3/topology/core_id");
    EXPECT_EQ(ThreadChoice::physicalCores(cpus), std::max(1, QThread::idealThreadCount()));
    EXPECT_EQ(ThreadChoice::physicalCores(dir.filePath("nowhere")), std::max(1, QThread::idealThreadCount()));
}

} // namespace
