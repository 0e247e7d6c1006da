/*
 * Finds a good thread count by timing real work. The caller alternates next() and took(): the
 * first gives the count for a chunk, the second records its time and moves on to the next count
 * once enough runs are in. After the last count the choice is fixed and further times are ignored.
 */
#include "stems/ThreadChoice.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <utility>

namespace fv {
namespace {

// A count that is within a tenth of the fastest is as good, and fewer threads leave more to the rest.
constexpr double kAsGood = 1.1;

std::optional<int> readNumber(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    bool ok = false;
    const int value = file.readAll().trimmed().toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

ThreadChoice::ThreadChoice(int most, int runs) : runs_(std::max(1, runs)) {
    most = std::max(1, most);
    // The loop stops short of `most`, which is then added once: 6 gives 1, 2, 4, 6 and 8 gives 1,
    // 2, 4, 8.
    for (int count = 1; count < most; count *= 2)
        counts_.push_back(count);
    counts_.push_back(most);
    fastest_.assign(counts_.size(), std::numeric_limits<double>::infinity());
}

int ThreadChoice::next() const {
    return chosen() ? choice_ : counts_[tried_];
}

void ThreadChoice::took(double seconds) {
    if (chosen()) return;
    // Keeps the shortest run, so one disturbed chunk doesn't spoil a count.
    fastest_[tried_] = std::min(fastest_[tried_], seconds);
    if (++ran_ < runs_) return;
    ran_ = 0;
    ++tried_;
    if (!chosen()) return;
    const double best = *std::min_element(fastest_.begin(), fastest_.end());
    // Counts rise, so the first match is the smallest. With 0.60 s on 2 threads, 0.54 on 4 and
    // 0.50 on 6, the limit is 0.55 and 4 wins.
    for (size_t i = 0; i < counts_.size(); ++i)
        if (fastest_[i] <= best * kAsGood) {
            choice_ = counts_[i];
            break;
        }
}

int ThreadChoice::physicalCores(const QString& cpus) {
    // Core numbers can repeat from one package to another, so a core is known by the pair; its
    // hyper-threads collapse into one entry.
    std::set<std::pair<int, int>> cores;
    const QStringList entries = QDir(cpus).entryList({QStringLiteral("cpu*")}, QDir::Dirs);
    for (const QString& entry : entries) {
        bool numbered = false;
        entry.mid(3).toInt(&numbered);
        // The pattern also matches folders such as "cpufreq", which are no processors.
        if (!numbered) continue;
        const QString topology = cpus + QLatin1Char('/') + entry + QStringLiteral("/topology/");
        const std::optional<int> package = readNumber(topology + QStringLiteral("physical_package_id"));
        const std::optional<int> core = readNumber(topology + QStringLiteral("core_id"));
        // One unreadable processor gives up the whole count, as a partial one would come out too
        // low.
        if (!package || !core) return std::max(1, QThread::idealThreadCount());
        cores.emplace(*package, *core);
    }
    if (cores.empty()) return std::max(1, QThread::idealThreadCount());
    return static_cast<int>(cores.size());
}

} // namespace fv
