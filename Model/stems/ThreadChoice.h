// How many threads a stem model runs on. More threads than the machine has cores to spare run slower
// than one (they wait on each other while the window and the audio thread take cores), so the count is
// found by measuring: the first chunks of a separation run with 1, 2, 4, ... threads, up to the physical
// cores, and the rest with the count that ran a chunk fastest.
#pragma once

#include <QString>

#include <cstddef>
#include <vector>

namespace fv {

class ThreadChoice {
public:
    // Tries counts from 1 doubling up to `most` (and `most` itself), `runs` chunks each.
    explicit ThreadChoice(int most, int runs = 2);
    // The threads for the next chunk.
    int next() const;
    // How long the chunk run with `next()` threads took, in seconds.
    void took(double seconds);
    // Whether the trying is over and `next()` is the choice.
    bool chosen() const { return tried_ >= counts_.size(); }

    // The machine's physical cores (hyper-threads of one core count once), as the processors listed under
    // `cpus` (sysfs) say; when that can't be read, the processors the system runs on.
    static int physicalCores(const QString& cpus = QStringLiteral("/sys/devices/system/cpu"));

private:
    std::vector<int> counts_;
    std::vector<double> fastest_;
    size_t tried_ = 0;
    int runs_;
    int ran_ = 0;
    int choice_ = 1;
};

} // namespace fv
