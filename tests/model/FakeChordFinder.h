// A chord finder for model tests whose calls wait at a gate until the test lets them through. Each call
// reports 0.25 on arrival, waits for its turn, reports 0.75 and answers what the test gave for that call
// (the last answer for later calls), or none when told to stop.
#pragma once

#include "core/AppServices.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace fv::test {

class FakeChordFinder final : public TrackService {
public:
    std::optional<ChordSuggestion> detectChords(const TrackAudio& audio,
                                                const ChordSuggestion::Progress& progress) override {
        std::unique_lock lock(mutex_);
        const size_t index = audios_.size();
        audios_.push_back(&audio);
        lock.unlock();
        progress(0.25);
        lock.lock();
        ++arrived_; // its first report is on its way to the main thread
        changed_.wait(lock, [&] { return released_ > index; });
        const auto answer = answers_.empty() ? std::nullopt : answers_[std::min(index, answers_.size() - 1)];
        lock.unlock();
        const bool goOn = progress(0.75);
        lock.lock();
        goOn_.push_back(goOn);
        if (!goOn && !ignoresStop_) return std::nullopt;
        return answer;
    }

    // Answers even after being told to stop, as a finder may that was just finishing.
    void ignoreStop() {
        std::lock_guard lock(mutex_);
        ignoresStop_ = true;
    }
    void answer(std::vector<std::optional<ChordSuggestion>> answers) {
        std::lock_guard lock(mutex_);
        answers_ = std::move(answers);
    }
    // Lets the first `count` calls through their gate; a number of calls to come lets them pass at once.
    void release(size_t count) {
        std::lock_guard lock(mutex_);
        released_ = count;
        changed_.notify_all();
    }
    size_t calls() const {
        std::lock_guard lock(mutex_);
        return audios_.size();
    }
    const TrackAudio* audioOf(size_t call) const {
        std::lock_guard lock(mutex_);
        return audios_.at(call);
    }
    // Calls whose first report is on its way to the main thread.
    size_t arrived() const {
        std::lock_guard lock(mutex_);
        return arrived_;
    }
    std::vector<bool> goOn() const {
        std::lock_guard lock(mutex_);
        return goOn_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<ChordSuggestion>> answers_;
    std::vector<const TrackAudio*> audios_;
    std::vector<bool> goOn_;
    size_t released_ = 0;
    size_t arrived_ = 0;
    bool ignoresStop_ = false;
};

} // namespace fv::test
