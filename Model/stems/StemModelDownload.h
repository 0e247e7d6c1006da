// Obtaining the stem model from the maker's server: reading the offer, downloading the archive it names
// with progress and cancel, proving the archive is the one the makers signed, and installing the model
// from it. Nothing here keeps state between calls; the asynchronous operations answer later, on the
// thread of the network manager they are given, never inside the call.
#pragma once

#include "stems/StemModelOffer.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace fv::StemModelDownload {

// The maker's offer document. No model server runs yet, so its host is a reserved one that never
// answers and nothing is offered.
QUrl offer();

inline const QString kArchiveName = QStringLiteral("model.zip");
inline const QString kUnpackedName = QStringLiteral("unpacked");
// The download folder the model uses, inside its data folder.
inline const QString kFolderName = QStringLiteral(".stem-model-download");
// A model file's extension, compared without letter case, and the files that go with it.
inline const QString kModelExtension = QStringLiteral("pt");
inline const QString kTextExtension = QStringLiteral("txt");

struct Options {
    // Giving up on a transfer when no data has come for this long.
    std::chrono::milliseconds timeout{20'000};
    // Certificate authorities trusted beside the system's ones.
    QList<QSslCertificate> authorities;
};

// Reads the offer at `from` with "Accept: application/json", every cache bypassed. Any failure is
// offerUnreadable: a transfer failure or time-out, an HTTP status other than 200, a body that is no
// offer, or an offer whose name or archive address is refused (StemModelOffer::acceptable).
void fetchOffer(QNetworkAccessManager& network, const QUrl& from,
                std::function<void(const StemResult<StemModelOffer>&)> done, const Options& options = {});

// The fraction of the archive received so far, 0 to 1; called on the network manager's thread.
using Progress = std::function<void(double)>;

// A running transfer. `cancel` stops it at once: the download folder is removed before it returns and
// the transfer answers with a cancellation (later, as always). Thread of the network manager only.
class Transfer {
public:
    virtual ~Transfer() = default;
    virtual void cancel() = 0;
};

// Empties and makes `folder` (for its owner alone) and fetches the offer's archive into it as
// kArchiveName, following only redirects that stay as safe (never from https to http). Progress is the
// received bytes over the announced length, or over the offer's size when none is announced. The answer
// is the archive's path. downloadFailed: the folder can't be made, the transfer fails, or the status is
// other than 200 (nothing is left in the folder). notSigned: the transfer went past the offer's size,
// where it stops (the folder is removed).
std::shared_ptr<Transfer> fetchArchive(QNetworkAccessManager& network, const StemModelOffer& offer,
                                       const QString& folder, Progress progress,
                                       std::function<void(const StemResult<QString>&)> done,
                                       const Options& options = {});

// Whether the archive is exactly the offer's size and its signature verifies under one of `keys`, tried
// in order (keys that are not base64 of 32 bytes are skipped). notSigned, with the archive's folder
// removed, otherwise. Reads the whole archive: run it off the main thread.
StemResult<QString> check(const QString& archive, const StemModelOffer& offer, const QStringList& keys);

// fetchArchive, then check on the network manager's thread: for tools that wait for the answer anyway.
std::shared_ptr<Transfer> download(QNetworkAccessManager& network, const StemModelOffer& offer,
                                   const QString& folder, const QStringList& keys, Progress progress,
                                   std::function<void(const StemResult<QString>&)> done,
                                   const Options& options = {});

// Installs the model of a checked archive into `modelsFolder` and removes the archive's folder, whatever
// happens. Only top-level entries count: exactly one model file (".pt", any letter case) and the ".txt"
// files beside it; entries with unsafe names, links, special files and entries over the reader's size
// bound are skipped. They are unpacked into kUnpackedName beside the archive, then each renamed into
// the models folder, replacing a file of the same name in one step: a model is never half there.
// unpackFailed: the archive can't be read or an entry doesn't come out whole. notAModel: no model or
// more than one. cannotInstall: the models folder can't be made or a file can't be put there. The answer
// is the installed model's path. Blocks: run it off the main thread.
StemResult<QString> install(const QString& archive, const QString& modelsFolder);

} // namespace fv::StemModelDownload
