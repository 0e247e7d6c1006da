// The stem model download self-check: offers, downloads, signature checks and installs rehearsed on
// fixtures made for the run (file addresses only, keys made on the spot), or with "--live" against the
// makers' own offer with the keys this copy trusts.
#include "devtools/DevTools.h"
#include "devtools/DevToolsCheck.h"
#include "devtools/DevToolsWait.h"

#include "stems/InstalledStemModels.h"
#include "stems/StemModelDownload.h"
#include "stems/StemSeparator.h"
#include "updates/UpdateKeys.h"
#include "updates/Updater.h"
#include "zip/ZipWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>

#include <algorithm>
#include <cmath>
#include <map>

namespace fv::DevTools {
namespace {

using Files = std::map<QString, QString>; // relative path -> text

// The extension is taken from StemModelDownload, so the fixture's model file carries the one the
// download code defines. The installed file's name and the final folder listing are both compared
// with this string.
const QString kModelFile = QStringLiteral("Tiny Stems.") + StemModelDownload::kModelExtension;
const QString kLicenceFile = QStringLiteral("Tiny Stems LICENSE.txt");

// A double as the system writes one: the shortest form that reads back, with ".0" on a whole number.
QString decimal(double v) {
    // The shortest form drops the point from a whole number, so 1.0 comes out as "1" and gets ".0"
    // back below. 0.5 and 1e+20 already hold a point or an exponent and stay as they are. The
    // finite test is needed because "inf" and "nan" hold neither and would otherwise turn into
    // "inf.0" and "nan.0".
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(v) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// One run of the self-check, with its own folder, network manager and tally. A run is either
// fixtures() or live(). Both go through the same blocking wrappers fetchOffer(), download() and
// install(), which turn the callback style of StemModelDownload into plain return values. Once the
// checks are recorded, summary() deletes the folder and gives the exit code, so nothing may use
// the folder after it.
class StemDownloadRehearsal {
public:
    StemDownloadRehearsal() : folder_(temporaryPath(QStringLiteral("fretvane-stem-test-"))) { made(folder_); }

    int fixtures();
    int live();

private:
    // An offer as held in memory, and the address of the JSON file written from it. Tests copy the
    // offer and change one field, leaving this pair intact.
    struct Made {
        StemModelOffer offer;
        QUrl json;
    };

    QString path(const QString& entry) const { return QDir(folder_).filePath(entry); }

    // Writes the fixture's files, packs them with our ZIP writer, signs the archive and writes its offer.
    // Every file-system failure is let be: it shows up in a later check.
    Made make(const QString& name, const Files& files, const QString& privateKey) {
        // Each fixture needs a name of its own: the walk below packs whatever lies in this folder,
        // so a reused name would pull in files from the earlier fixture.
        const QString in = path(name + QStringLiteral("-in"));
        std::vector<ZipWriter::Entry> entries;
        for (const auto& [relative, text] : files) {
            const QString file = QDir(in).filePath(relative);
            // QFile doesn't create missing folders, so the parent is made first, which also lets a
            // relative path name a subfolder.
            QDir().mkpath(QFileInfo(file).path());
            QFile out(file);
            if (out.open(QIODevice::WriteOnly)) out.write(text.toUtf8());
        }
        // The folder's contents, not the folder itself.
        QDirIterator walk(in, QDir::Files, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString file = walk.next();
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = f.readAll();
            // Entry names are relative to the input folder, so no temporary path ends up inside
            // the archive.
            entries.emplace_back(QDir(in).relativeFilePath(file).toStdString(),
                                 std::vector<uint8_t>(bytes.begin(), bytes.end()));
        }
        // QDirIterator promises no order, so sorting makes the order of the entries independent of
        // the file system.
        std::sort(entries.begin(), entries.end());
        const QString zip = path(name + QStringLiteral(".zip"));
        // The output file lives only inside this block. It is closed and flushed here, before the
        // archive is read back below.
        if (const auto packed = ZipWriter::archive(entries)) {
            QFile out(zip);
            if (out.open(QIODevice::WriteOnly))
                out.write(reinterpret_cast<const char*>(packed->data()), qint64(packed->size()));
        }

        QByteArray archive;
        // The size and the signature come from the bytes read back from disk, which are the ones
        // the download will fetch, rather than from the packed data in memory. If packing failed,
        // this stays empty and the offer gives a size of 0.
        if (QFile f(zip); f.open(QIODevice::ReadOnly)) archive = f.readAll();
        Made made;
        made.offer.name = QStringLiteral("Tiny Stems");
        made.offer.version = 1;
        made.offer.url = QUrl::fromLocalFile(zip);
        made.offer.size = archive.size();
        made.offer.signature =
            UpdateKeys::sign(UpdateKeys::bytes(archive), privateKey.trimmed()).value_or(QString());
        made.offer.credit = QStringLiteral("Tiny Stems is a model made up for this check.");
        made.json = QUrl::fromLocalFile(path(name + QStringLiteral(".json")));
        writeOffer(made.offer, made.json.toLocalFile());
        return made;
    }

    void writeOffer(const StemModelOffer& offer, const QString& file) {
        // QFile can't open a file in a folder that doesn't exist, and mkpath also succeeds when
        // the folder is already there.
        QDir().mkpath(folder_);
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) out.write(offer.toJson());
    }

    std::optional<StemModelOffer> fetchOffer(const QUrl& from) {
        // The star unwraps what waitFor returns, and the optional inside it is the real answer.
        // Any failure becomes nullopt, so callers learn that an offer was refused but not why. The
        // callback takes its own copy of done because it may run after the function that started
        // the fetch has returned.
        return *waitFor<std::optional<StemModelOffer>>(
            [&](std::function<void(std::optional<StemModelOffer>)> done) {
                StemModelDownload::fetchOffer(network_, from, [done](const StemResult<StemModelOffer>& r) {
                    done(r ? std::optional(r.value()) : std::nullopt);
                });
            });
    }

    // The archive's path, or none when the download or its check failed.
    std::optional<QString> download(const StemModelOffer& offer, const QString& into, const QStringList& keys,
                                    ProgressMaximum* progress = nullptr) {
        // Declared outside the starting function, which returns while the download is still under
        // way, so the handle is held for the whole wait.
        std::shared_ptr<StemModelDownload::Transfer> transfer;
        return *waitFor<std::optional<QString>>([&](std::function<void(std::optional<QString>)> done) {
            transfer = StemModelDownload::download(
                network_, offer, path(into), keys,
                [progress](double fraction) {
                    // Callers that don't care about progress pass nothing, hence the null test. A
                    // caller that does must keep the object alive until this call returns.
                    if (progress) progress->record(fraction);
                },
                [done](const StemResult<QString>& r) { done(r ? std::optional(r.value()) : std::nullopt); });
        });
    }

    // The models folder is the rehearsal's own, for live() as well, so a run never installs into
    // the user's models. Within a run it is the same folder each time, which is what lets a second
    // install replace the first.
    StemResult<QString> install(const QString& archive) {
        return StemModelDownload::install(archive, path(QStringLiteral("Models")));
    }

    int summary() {
        QDir(folder_).removeRecursively();
        return checks_.finish();
    }

    const QString folder_;
    QNetworkAccessManager network_;
    SelfCheck checks_;
};

// The steps build on one another and can't be reordered freely. The first install puts a model and
// its license in place, the newer archive must replace only the model, the two archives without a
// usable model must change nothing, and the last listing looks at what all of these left behind.
// The second key pair exists only to be the wrong key.
int StemDownloadRehearsal::fixtures() {
    const UpdateKeys::KeyPair good = UpdateKeys::make(), other = UpdateKeys::make();
    const Made made =
        make(QStringLiteral("good"),
             {{kModelFile, QStringLiteral("first weights")}, {kLicenceFile, QStringLiteral("A license.")}},
             good.privateKey);

    // The offer in memory is compared with the one parsed from its file, so this covers both
    // writing the JSON and reading it.
    checks_.check(fetchOffer(made.json) == made.offer, QStringLiteral("the offer is read"));

    // Both copies keep the size and signature of the good offer. The signature covers only the
    // archive's bytes, so changing the address or the name doesn't spoil it, and the changed field
    // is the one thing left to refuse.
    StemModelOffer plain = made.offer, sneaky = made.offer;
    plain.url = QUrl(QStringLiteral("http://models.fretvane.invalid/models/x.zip"));
    sneaky.name = QStringLiteral("../Elsewhere");
    writeOffer(plain, path(QStringLiteral("plain.json")));
    writeOffer(sneaky, path(QStringLiteral("sneaky.json")));
    checks_.check(!fetchOffer(QUrl::fromLocalFile(path(QStringLiteral("plain.json")))) &&
                      !fetchOffer(QUrl::fromLocalFile(path(QStringLiteral("sneaky.json")))),
                  QStringLiteral("an offer that points at plain http, or whose name is a path, is refused"));

    ProgressMaximum progress;
    const std::optional<QString> archive =
        download(made.offer, QStringLiteral("staging"), {good.publicKey}, &progress);
    checks_.check(archive.has_value(), QStringLiteral("the archive downloads and its signature checks out"));
    // The largest fraction reported has to reach 1, so a download that succeeds but stops
    // reporting halfway fails here. The detail shows -1.0 when no fraction was reported.
    checks_.check(progress.value() && *progress.value() >= 1, QStringLiteral("and says how far along it is"),
                  [&] { return decimal(progress.value().value_or(-1.0)); });

    // The archive and offer are the good ones and only the accepted key differs. The download goes
    // into a folder of its own, as the next one does, because "staging" still holds the archive
    // that is installed further down.
    checks_.check(!download(made.offer, QStringLiteral("other"), {other.publicKey}),
                  QStringLiteral("an archive the update key didn't sign is thrown away"));
    StemModelOffer shortOffer = made.offer;
    // The signature still matches the file, so the size, one byte too small, is the only thing
    // wrong.
    shortOffer.size -= 1;
    checks_.check(!download(shortOffer, QStringLiteral("short"), {good.publicKey}),
                  QStringLiteral("and so is one that isn't the size the offer gave"));

    const QString models = path(QStringLiteral("Models"));
    // A missing file reads as an empty string, which matches neither text looked for below, so it
    // shows up as a failed check.
    auto read = [&](const QString& file) {
        QFile f(QDir(models).filePath(file));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    // If the earlier download failed there is no archive to install. The empty optional then makes
    // the next check fail and lets the run go on.
    const std::optional<StemResult<QString>> installed =
        archive ? std::optional(install(*archive)) : std::nullopt;
    checks_.check(installed && installed->ok() && QFileInfo(installed->value()).fileName() == kModelFile &&
                      read(kModelFile) == QStringLiteral("first weights"),
                  QStringLiteral("the model is put in the models folder"));
    checks_.check(QFileInfo::exists(QDir(models).filePath(kLicenceFile)),
                  QStringLiteral("with its license beside it"));
    checks_.check(!QFileInfo::exists(path(QStringLiteral("staging"))),
                  QStringLiteral("and nothing is left behind"));

    // Signed with the same key and holding a file of the same name, but with other text and no
    // license. The result of the install isn't looked at: the text read back afterwards shows
    // whether it worked. The license from the first install has to survive, since the last check
    // still expects it.
    const Made newer =
        make(QStringLiteral("newer"), {{kModelFile, QStringLiteral("second weights")}}, good.privateKey);
    if (const std::optional<QString> next =
            download(newer.offer, QStringLiteral("staging"), {good.publicKey}))
        install(*next);
    checks_.check(read(kModelFile) == QStringLiteral("second weights"),
                  QStringLiteral("a newer model of the same name replaces it"));

    // The two sides of the rule that an archive holds exactly one model: none at all, and two.
    const std::pair<QString, Files> noModel[] = {
        {QStringLiteral("none"), {{QStringLiteral("notes.txt"), QStringLiteral("no model here")}}},
        {QStringLiteral("two"),
         {{QStringLiteral("A.") + StemModelDownload::kModelExtension, QStringLiteral("a")},
          {QStringLiteral("B.") + StemModelDownload::kModelExtension, QStringLiteral("b")}}},
    };
    for (const auto& [name, files] : noModel) {
        const Made fixture = make(name, files, good.privateKey);
        const std::optional<QString> got = download(fixture.offer, name, {good.publicKey});
        // The archive is properly signed, so the download must succeed and the refusal must come
        // from the install. Any other error, or a download that fails, doesn't count as the right
        // refusal.
        const bool refused = got && install(*got).error() == StemDownloadError::notAModel;
        checks_.check(refused, name == QLatin1String("none")
                                   ? QStringLiteral("an archive with no model in it installs nothing")
                                   : QStringLiteral("and neither does one with two"));
    }

    const QDir modelsDir(models);
    // Hidden entries and folders are listed too, so a stray partial file or leftover folder makes
    // the comparison fail.
    QStringList names = modelsDir.exists()
                            ? modelsDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                            : QStringList();
    std::sort(names.begin(), names.end());
    // Plain string order puts the license first, because the space after "Tiny Stems" sorts before
    // the dot in the model's name. The list is sorted above so that it matches this order whatever
    // order the folder was read in.
    checks_.check(modelsDir.exists() && names == QStringList{kLicenceFile, kModelFile},
                  QStringLiteral("the models folder holds the one model"));
    return summary();
}

// Works through offer, download, install and load, each step needing the result of the one before.
// The keys are the ones from Updater::publicKeys(), and the last step loads the installed file
// into the model runtime, which the fixtures, being plain text, don't attempt.
int StemDownloadRehearsal::live() {
    const QUrl from = StemModelDownload::offer();
    const std::optional<StemModelOffer> offer = fetchOffer(from);
    if (!offer) {
        printLine(QStringLiteral("FAIL  the offer couldn't be read from ") + from.toString());
        return 1;
    }
    // Passing the four strings to one arg() call replaces the markers in a single pass, so a "%2"
    // inside the offer's name or address would be printed as it is.
    checks_.note(QStringLiteral("      %1, version %2, %3 bytes, from %4")
                     .arg(offer->name, QString::number(offer->version), QString::number(offer->size),
                          offer->url.toString()));

    QElapsedTimer since;
    since.start();
    ProgressMaximum progress;
    const std::optional<QString> archive =
        download(*offer, QStringLiteral("staging"), Updater::publicKeys(), &progress);
    checks_.check(archive.has_value(), QStringLiteral("the model downloads and the update key signed it"),
                  [&] {
                      // Both numbers are cut off, not rounded: 4,900 ms reads as 4 s, and a
                      // fraction of 0.999 as 99%, so a download that stopped just short never
                      // shows 100%.
                      return QStringLiteral("after %1 s, %2% through")
                          .arg(since.elapsed() / 1000)
                          .arg(static_cast<long long>(std::trunc(progress.value().value_or(0) * 100)));
                  });

    std::optional<QString> installed;
    if (archive)
        if (const StemResult<QString> r = install(*archive); r.ok()) installed = r.value();
    checks_.check(installed.has_value(), QStringLiteral("it installs"));

    // A failed install has already been counted above, so the load is simply left out.
    if (installed) {
        const StemModelLoad loaded =
            InstalledStemModels({}, InstalledStemModels::modulePath()).load(*installed);
        if (const auto* separator = std::get_if<std::shared_ptr<const StemSeparator>>(&loaded)) {
            QStringList outputs = (*separator)->stems();
            std::sort(outputs.begin(), outputs.end());
            checks_.check(!outputs.isEmpty(), QStringLiteral("and the model runtime loads it: ") +
                                                  outputs.join(QStringLiteral(", ")));
        } else {
            // The load result holds a separator, a SeparationError or a StemModelFault. The last
            // two keep their text in different places, so both are tried to find the reason to
            // print.
            QString why;
            if (const auto* error = std::get_if<SeparationError>(&loaded)) why = error->description();
            if (const auto* fault = std::get_if<StemModelFault>(&loaded)) why = fault->description;
            checks_.check(false, QStringLiteral("and the model runtime loads it"), [why] { return why; });
        }
    }
    return summary();
}

} // namespace

int stemDownloadTest(const QString&) {
    // What the mode prints is its checks; the model's log on the downloads stays out of it.
    QLoggingCategory::setFilterRules(QStringLiteral("com.fretvane.Fretvane.*=false"));
    StemDownloadRehearsal rehearsal;
    return has(QStringLiteral("--live")) ? rehearsal.live() : rehearsal.fixtures();
}

} // namespace fv::DevTools
