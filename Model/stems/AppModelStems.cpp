// The stem mix on the model: the wished level of each stem, the separator in use, getting the stems of
// the current track (from memory, the stem cache or a separation on a worker), the mix-down on a worker
// and its hand-over to the engine, and loading the stem model.
#include "core/AppModel.h"
#include "core/Log.h"

#include "stems/StemMix.h"
#include "stems/ThreadChoice.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <exception>

namespace fv {
namespace {

// Separations and mixes yield to the window and the audio thread on a machine without real-time
// scheduling: a third of a normal thread's share of a busy processor, without starving the work. A
// failure leaves the worker as it was.
constexpr int kWorkerNice = 5;
// The most threads a stem mix-down runs on (fewer on a machine with fewer cores).
constexpr int kMixThreads = 4;

void yieldToTheWindow() {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
}

bool isLeadStem(const QString& stem) {
    return stem == QLatin1String("lead") || stem == QLatin1String("vocals") ||
           stem == QLatin1String("guitar");
}

float cutFactor(StemLevel level) {
    return level == StemLevel::reduced ? StemMix::kReducedCut : StemMix::kOffCut;
}

} // namespace

std::shared_ptr<const StemSeparator> AppModel::separator() const {
    if (stemModel()) return stemModel();
    static const std::shared_ptr<const StemSeparator> centre = std::make_shared<const CenterSeparator>();
    return centre;
}

QStringList AppModel::leadStems() const {
    QStringList lead;
    for (const QString& stem : separator()->stems())
        if (isLeadStem(stem)) lead.append(stem);
    return lead;
}

bool AppModel::leadOut() const {
    const auto& levels = stemLevels();
    for (const QString& stem : leadStems())
        if (const auto found = levels.find(stem); found != levels.end() && found->second != StemLevel::full)
            return true;
    return false;
}

void AppModel::setStemLevel(const QString& stem, StemLevel level) {
    stemLevels.modify([&](std::map<QString, StemLevel>& levels) {
        if (level == StemLevel::full)
            levels.erase(stem);
        else
            levels[stem] = level;
    });
    scheduleSave();
    refreshStems();
}

void AppModel::toggleLead() {
    const QStringList lead = leadStems();
    const bool bringBack = leadOut();
    for (const QString& stem : lead)
        stemLevels.modify([&](std::map<QString, StemLevel>& levels) {
            if (bringBack)
                levels.erase(stem);
            else
                levels[stem] = StemLevel::off;
        });
    scheduleSave();
    refreshStems();
}

void AppModel::refreshStems() {
    if (trackEditing || !trackAudio) return;
    const QStringList offered = separator()->stems();
    bool wanted = false, missing = false;
    for (const auto& [stem, level] : stemLevels()) {
        if (level == StemLevel::full || !offered.contains(stem)) continue;
        wanted = true;
        if (!trackStems.contains(stem)) missing = true;
    }
    if (missing) {
        if (separationTask) return; // the running separation brings the stems
        separation = SeparationState{SeparationState::Kind::working, 0, {}};
        startSeparation();
        return;
    }
    // Nothing left to separate for: a running separation stops rather than run on for minutes.
    if (!wanted && separationTask) {
        separationTask->cancel();
        separationTask.reset();
        separation = SeparationState{};
    }
    if (separation().kind != SeparationState::Kind::working) separation = SeparationState{};
    applyStems(trackAudio);
}

void AppModel::startSeparation() {
    const QPointer<AppModel> self(this);
    const std::shared_ptr<const TrackAudio> track = trackAudio;
    const std::shared_ptr<const StemSeparator> separating = separator();
    const StemCache cache = stemCache;
    const bool keeps = persists;
    separationTask = jobs.start([self, track, separating, cache, keeps](const Job& job) {
        yieldToTheWindow();
        const uint64_t run = job.run;
        const QString key = StemCache::key(*track, separating->id());
        SeparationOutcome outcome;
        if (keeps) outcome.stems = cache.load(key, track->frames());
        if (!outcome.stems) {
            double sent = -1;
            const ProgressReport progress = [&](double fraction) {
                // One report per percent is plenty for a progress bar.
                if (fraction - sent >= 0.01 || fraction >= 1) {
                    sent = fraction;
                    publish(self, [run, track, fraction](AppModel& m) {
                        m.separationProgress(run, track, fraction);
                    });
                }
                return !job.cancelled();
            };
            try {
                // Into the cache as the stems come, then mapped from it, so that a long track's stems never
                // all wait in memory; in memory without a cache, or when the cache can't be written.
                bool inMemory = true;
                if (keeps) {
                    StemCache::Writer writer(cache, key);
                    if (!writer.failed()) {
                        outcome.error = separating->separateInto(*track, progress, writer);
                        if (!outcome.error && writer.commit())
                            outcome.stems = cache.load(key, track->frames());
                        inMemory = writer.failed() || (!outcome.error && !outcome.stems);
                        if (inMemory) outcome.error.reset();
                    }
                }
                if (inMemory) {
                    StemsInMemory memory;
                    outcome.error = separating->separateInto(*track, progress, memory);
                    if (!outcome.error) outcome.stems = held(std::move(memory.stems));
                }
            } catch (const std::exception& e) {
                outcome.failure = QString::fromUtf8(e.what());
            } catch (...) {
                outcome.failure = QStringLiteral("an unknown error");
            }
        }
        publish(self, [run, track, outcome = std::move(outcome)](AppModel& m) mutable {
            m.finishSeparation(run, track, std::move(outcome));
        });
    });
}

bool AppModel::isCurrentSeparation(uint64_t run, const std::shared_ptr<const TrackAudio>& track) const {
    return trackAudio == track && separationTask && separationTask->run == run;
}

void AppModel::separationProgress(uint64_t run, const std::shared_ptr<const TrackAudio>& track,
                                  double fraction) {
    if (!isCurrentSeparation(run, track) || separation().kind != SeparationState::Kind::working) return;
    separation = SeparationState{SeparationState::Kind::working, fraction, {}};
}

void AppModel::finishSeparation(uint64_t run, const std::shared_ptr<const TrackAudio>& track,
                                SeparationOutcome outcome) {
    // Another track, or a separation that a newer one (or stopping) has taken the place of: nothing of it
    // is kept, and the newer one's state is left alone.
    if (!isCurrentSeparation(run, track)) return;
    separationTask.reset();
    if (outcome.stems) {
        trackStems = std::move(*outcome.stems);
        separation = SeparationState{};
        if (!trackEditing) applyStems(track);
        return;
    }
    if (outcome.error && outcome.error->kind == SeparationError::Kind::cancelled) {
        separation = SeparationState{};
        return;
    }
    stemLevels = std::map<QString, StemLevel>{};
    QString message;
    if (outcome.error && outcome.error->kind == SeparationError::Kind::mono) {
        message = QCoreApplication::translate(
            "AppModel",
            "This track is mono, so there is no centre to find. A stem model can still split it.");
    } else if (outcome.error) {
        message = outcome.error->message;
    } else {
        message = QCoreApplication::translate("AppModel", "Couldn't separate this track");
        qCCritical(logTrack, "Separation failed: %s", qUtf8Printable(outcome.failure));
    }
    separation = SeparationState{SeparationState::Kind::failed, 0, message};
}

void AppModel::applyStems(const std::shared_ptr<const TrackAudio>& track) {
    std::vector<StemMix::Cut> cuts;
    std::vector<std::shared_ptr<const void>> stemOwners;
    std::map<QString, StemLevel> applied;
    for (const auto& [stem, level] : stemLevels()) {
        if (level == StemLevel::full) continue;
        const auto found = trackStems.find(stem);
        if (found == trackStems.end()) continue;
        cuts.push_back({found->second.samples, cutFactor(level)});
        stemOwners.push_back(found->second.owner);
        applied.emplace(stem, level);
    }
    if (applied == appliedStems) return;
    appliedStems = applied;
    if (stemMixJob) stemMixJob->cancel(); // its levels are gone
    stemMixJob.reset();
    if (cuts.empty()) {
        services_.swapTrack(engine, track->samples, track->rate, track);
        return;
    }
    const QPointer<AppModel> self(this);
    // The stems' owners keep the cut samples in memory until the job is done with them.
    stemMixJob = jobs.start(
        [self, track, cuts = std::move(cuts), stemOwners = std::move(stemOwners), applied](const Job& job) {
            yieldToTheWindow();
            // Every sample is written by the mix-down: the buffer needs no clearing first.
            const size_t size = track->samples.size();
            const std::shared_ptr<int16_t[]> mix = std::make_shared_for_overwrite<int16_t[]>(size);
            const std::span<int16_t> samples(mix.get(), size);
            // A few threads share a long track's mix-down, so a level change is heard soon on a busy machine;
            // they yield as this one does.
            const int threads = std::min(kMixThreads, ThreadChoice::physicalCores());
            if (!StemMix::mixDown(track->samples, cuts, samples, threads, [&job] { return job.cancelled(); }))
                return;
            publish(self, [track, applied, mix, samples](AppModel& m) {
                if (m.trackEditing || m.trackAudio != track || m.appliedStems != applied) return;
                // The engine plays the mix itself; it goes when the engine lets it go.
                m.services_.swapTrack(m.engine, samples, track->rate, mix);
            });
        });
}

void AppModel::stopStemJobs() {
    if (separationTask) separationTask->cancel();
    separationTask.reset();
    if (stemMixJob) stemMixJob->cancel();
    stemMixJob.reset();
}

void AppModel::forgetStems() {
    stopStemJobs();
    trackStems.clear();
    if (!appliedStems.empty() && trackAudio)
        services_.swapTrack(engine, trackAudio->samples, trackAudio->rate, trackAudio);
    appliedStems.clear();
    separation = SeparationState{};
    if (trackAudio && stemsReduced()) refreshStems();
}

void AppModel::refreshStemModel() {
    QStringList candidates;
    if (persists || !services_.arguments.contains(QStringLiteral("--no-stem-model")))
        candidates = services_.stemModels->installed();
    if (candidates.isEmpty()) {
        if (stemModel()) {
            stemModel = nullptr;
            stemModelName = std::nullopt;
            forgetStems();
        }
        stemModelError = std::nullopt;
        return;
    }
    const QString name = QFileInfo(candidates.first()).completeBaseName();
    if (stemModelName() == name && (stemModel() || stemModelError())) return;
    stemModelName = name;
    const StemModelLoad loaded = services_.stemModels->load(candidates.first());
    if (const auto* model = std::get_if<std::shared_ptr<const StemSeparator>>(&loaded)) {
        stemModel = *model;
        stemModelError = std::nullopt;
        qCInfo(logTrack, "Stem model %s: %s", qUtf8Printable(name),
               qUtf8Printable((*model)->stems().join(QStringLiteral(", "))));
    } else if (const auto* error = std::get_if<SeparationError>(&loaded);
               error && error->kind == SeparationError::Kind::model) {
        stemModel = nullptr;
        stemModelError = error->message;
    } else {
        const QString description =
            error ? error->description() : std::get<StemModelFault>(loaded).description;
        stemModel = nullptr;
        stemModelError = description;
        qCCritical(logTrack, "Stem model %s failed to load: %s", qUtf8Printable(name),
                   qUtf8Printable(description));
    }
    forgetStems();
}

} // namespace fv
