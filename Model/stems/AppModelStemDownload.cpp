// The stem model offer on the model: looking for it, downloading, checking and installing the model,
// removing an installed one and showing the models folder.
#include "core/AppModel.h"

#include "core/Log.h"
#include "stems/ModelSeparator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPointer>

#include <filesystem>
#include <system_error>

namespace fv {

using Kind = StemOfferState::Kind;

QString AppModel::modelsFolder() const {
    return ModelSeparator::folder(dataFolder());
}

QString AppModel::stemDownloadFolder() const {
    return QDir(dataFolder()).filePath(StemModelDownload::kFolderName);
}

// Made at the first request, so a run that asks for nothing from the network has no manager. Later
// requests share it.
QNetworkAccessManager& AppModel::stemNetwork() {
    if (!stemNetwork_) stemNetwork_ = std::make_unique<QNetworkAccessManager>();
    return *stemNetwork_;
}

void AppModel::checkStemOffer() {
    if (!persists) return;
    // Looks for an offer when there is no model, no complaint about one and no offer on show.
    // `stemOfferFetching_` keeps a second call from sending another request while the first is
    // under way.
    if (!stemModel() && !stemModelError() && stemOffer().kind == Kind::none) {
        if (stemOfferFetching_) return;
        stemOfferFetching_ = true;
        QPointer<AppModel> self(this);
        StemModelDownload::fetchOffer(
            stemNetwork(), services_.stemDownload.offer,
            [self](const StemResult<StemModelOffer>& fetched) {
                // The answer may come after the model has gone, or after a model or an offer has
                // turned up in the meantime, so the conditions are tested again. A fetch that
                // failed leaves the state at `none`, and a later call can try again.
                if (!self) return;
                self->stemOfferFetching_ = false;
                if (fetched.ok() && self->stemOffer().kind == Kind::none && !self->stemModel())
                    self->stemOffer = StemOfferState::available(fetched.value());
            },
            services_.stemDownload.options);
    } else if (stemOffer().kind == Kind::available) {
        stemOffer = StemOfferState::none();
    }
}

void AppModel::downloadStemModel() {
    // A copy, because setting `stemOffer` below replaces the state that the offer is read from. A
    // failed state carries its offer too, which is what lets the player try again from it.
    const StemOfferState state = stemOffer();
    if (state.kind != Kind::available && state.kind != Kind::failed) return;
    const StemModelOffer offer = *state.offer;
    stemOffer = StemOfferState::downloading(offer, 0);

    auto task = std::make_shared<StemDownloadTask>();
    // Two pointers to one task: `stemAttempt_` says whose callbacks still count,
    // `stemDownloadTask` is the handle for cancelling. Cancelling clears just the handle, so the
    // cancelled attempt's last callback is still accepted and can tidy up.
    stemAttempt_ = task;
    stemDownloadTask = task;
    QPointer<AppModel> self(this);
    const std::shared_ptr<StemModelDownload::Transfer> transfer = StemModelDownload::fetchArchive(
        stemNetwork(), offer, stemDownloadFolder(),
        [self, task](double fraction) {
            publish(self, [task, fraction](AppModel& m) {
                if (m.stemAttempt_ == task) m.raiseStemDownloadProgress(fraction);
            });
        },
        [self, task, offer](const StemResult<QString>& fetched) {
            if (self) self->stemArchiveFetched(task, offer, fetched);
        },
        services_.stemDownload.options);
    // The task holds the transfer weakly: cancelling after the transfer has gone does nothing, and
    // the task doesn't keep it alive.
    task->whileRunning([weak = std::weak_ptr<StemModelDownload::Transfer>(transfer)] {
        if (auto running = weak.lock()) running->cancel();
    });
}

// Asks for the stop and leaves `stemOffer` as it is. The state changes when the running step
// reports back and finds the task cancelled. A second call finds no task and does nothing.
void AppModel::cancelStemDownload() {
    if (const std::shared_ptr<StemDownloadTask> task = std::exchange(stemDownloadTask, nullptr))
        task->cancel();
}

// Progress can only rise: after 0.42 a late report of 0.40 is ignored. A report that arrives once
// the install has begun is dropped by the test of the kind.
void AppModel::raiseStemDownloadProgress(double fraction) {
    const StemOfferState& state = stemOffer();
    if (state.kind == Kind::downloading && fraction > state.progress)
        stemOffer = StemOfferState::downloading(*state.offer, fraction);
}

void AppModel::stemArchiveFetched(const std::shared_ptr<StemDownloadTask>& task, const StemModelOffer& offer,
                                  const StemResult<QString>& fetched) {
    // Each step of the chain starts with this test, so a callback of an attempt that has ended or
    // been replaced changes nothing.
    if (stemAttempt_ != task) return;
    task->whileRunning(nullptr);
    // Cancelling is tested before the error, so a download the player stopped goes back to being
    // on offer instead of showing as failed.
    if (fetched.cancelled() || task->cancelled()) return stemDownloadStopped(offer, std::nullopt);
    if (!fetched.ok()) return stemDownloadStopped(offer, fetched.error());
    // Reading a large archive for its signature takes a while: not on the main thread.
    QPointer<AppModel> self(this);
    jobs.start([self, task, offer, archive = fetched.value(),
                keys = services_.stemDownload.keys.value_or(QStringList())](const Job&) {
        StemResult<QString> checked = StemModelDownload::check(archive, offer, keys);
        publish(self, [task, offer, checked](AppModel& m) { m.stemArchiveChecked(task, offer, checked); });
    });
}

void AppModel::stemArchiveChecked(const std::shared_ptr<StemDownloadTask>& task, const StemModelOffer& offer,
                                  const StemResult<QString>& checked) {
    if (stemAttempt_ != task) return;
    // The last point at which cancelling counts: it covers a cancel during the check, which itself
    // runs to its end.
    if (task->cancelled()) return stemDownloadStopped(offer, std::nullopt);
    if (!checked.ok()) return stemDownloadStopped(offer, checked.error());
    stemOffer = StemOfferState::installing(offer);
    // Once started, the install runs to its end whatever the player does.
    QPointer<AppModel> self(this);
    jobs.start([self, task, offer, archive = checked.value(), folder = modelsFolder()](const Job&) {
        StemResult<QString> installed = StemModelDownload::install(archive, folder);
        publish(self,
                [task, offer, installed](AppModel& m) { m.stemModelInstalled(task, offer, installed); });
    });
}

void AppModel::stemModelInstalled(const std::shared_ptr<StemDownloadTask>& task, const StemModelOffer& offer,
                                  const StemResult<QString>& installed) {
    if (stemAttempt_ != task) return;
    if (!installed.ok()) return stemDownloadStopped(offer, installed.error());
    stemAttempt_ = nullptr;
    // The handle is already null when the player cancelled during the install.
    if (stemDownloadTask == task) stemDownloadTask = nullptr;
    qCInfo(logStems, "Installed the stem model %s", qUtf8Printable(QFileInfo(installed.value()).fileName()));
    stemOffer = StemOfferState::none();
    refreshStemModel();
}

// The common end of an attempt that brought no model: without an error it was cancelled and the
// offer returns, with one the state becomes `failed` and keeps the offer for another try.
void AppModel::stemDownloadStopped(const StemModelOffer& offer, std::optional<StemDownloadError> error) {
    // Compared before `stemAttempt_` is cleared, since afterwards there is nothing to compare
    // with.
    if (stemDownloadTask == stemAttempt_) stemDownloadTask = nullptr;
    stemAttempt_ = nullptr;
    std::error_code ec;
    // Takes the whole download folder away, partial files included. With `ec` a failure to remove
    // is ignored rather than thrown.
    std::filesystem::remove_all(QFile::encodeName(stemDownloadFolder()).toStdString(), ec);
    if (!error) {
        stemOffer = StemOfferState::available(offer);
        return;
    }
    qCCritical(logStems, "The stem model didn't install: %s", qUtf8Printable(description(*error)));
    stemOffer = StemOfferState::failed(offer, message(*error));
}

bool AppModel::stemModelIsRemovable() const {
    if (!stemModel()) return false;
    const QStringList installed = services_.stemModels->installed();
    if (installed.isEmpty()) return false;
    // The slash keeps a sibling folder from matching: "/data/Models/" is no prefix of
    // "/data/Models-old/a.pt". A model in the application's own folder isn't removable.
    const QString folder = QDir::cleanPath(modelsFolder()) + QLatin1Char('/');
    return QDir::cleanPath(installed.first()).startsWith(folder);
}

void AppModel::removeStemModel() {
    if (!stemModelIsRemovable()) return;
    // A model that can't go to the trash stays where it is, without a message.
    QFile::moveToTrash(services_.stemModels->installed().first());
    // Looks at the folders again: another installed model takes over, and if the file stayed, its
    // unchanged name leaves the loaded model as it is. The offer is checked afterwards because it
    // depends on whether a model is left.
    refreshStemModel();
    checkStemOffer();
}

void AppModel::revealModelsFolder() {
    // The folder may not exist before the first install, and the panel needs one to show.
    QDir().mkpath(modelsFolder());
    if (packPanels.reveal) packPanels.reveal(modelsFolder());
}

StemModelOffer AppModel::demonstrationStemOffer() {
    StemModelOffer offer;
    offer.name = QStringLiteral("Demucs 6 Stems");
    offer.version = 1;
    offer.url = StemModelDownload::offer();
    offer.size = 176'334'907;
    offer.credit = QStringLiteral("Demucs, by Meta Platforms, Inc. and affiliates, under the MIT license.");
    return offer;
}

// Sets the state alone, without a request or a task: the bar stands at 42 percent.
void AppModel::showStemOfferDemonstration(bool downloading) {
    const StemModelOffer offer = demonstrationStemOffer();
    stemOffer = downloading ? StemOfferState::downloading(offer, 0.42) : StemOfferState::available(offer);
}

} // namespace fv
