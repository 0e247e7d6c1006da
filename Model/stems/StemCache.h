// The separated stems of earlier runs on disk, so that a track is split only once per separator.
//
// Inside `folder`, one folder per separation named by its key (32 lower-case hex digits), holding one
// "<stem>.pcm" file per stem: raw 16-bit little-endian samples, interleaved, 4 bytes per frame, no header.
// An entry is written under the hidden name "." + key + ".partial" and renamed to its key once every stem
// is in it, so a key folder is whole or absent. A key folder's date is when it was last written or read;
// the 12 most recent entries are kept.
#pragma once

#include "stems/StemSeparator.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>

namespace fv {

class StemCache {
public:
    static constexpr int kKeptEntries = 12;

    explicit StemCache(QString folder) : folder_(std::move(folder)) {}
    // "Stems" in the application-support folder.
    static StemCache inDataFolder(const QString& dataFolder);
    const QString& folder() const { return folder_; }

    // path|size|mtime|frames|rate|separator, and |milliseconds when the track starts later in its file.
    // An unreadable file gives size and time 0.
    static QString keyText(const TrackAudio& track, const QString& separatorID);
    // The first 16 bytes of the key text's SHA-256, in lower-case hex.
    static QString key(const TrackAudio& track, const QString& separatorID);
    static QString keyOf(const QString& keyText);

    // The stems of the entry when every ".pcm" file in it reads and is exactly 4 x `frames` bytes and at
    // least one is there; the entry then counts as just used. Anything else: none. The samples are mapped
    // from the files, not read into memory. Blocks; any thread.
    std::optional<HeldStems> load(const QString& key, int64_t frames) const;
    // Writes the entry (over any entry of that key), then keeps the 12 newest. Stems whose names keep no
    // letter, number, "-" or "_" are left out. Never fails: a failure leaves no entry. Blocks; any thread.
    void save(const Stems& stems, const QString& key) const;

    // An entry written as a separation makes it, a block at a time, under its partial name; `commit` puts
    // it in place (over any entry of that key) and keeps the 12 newest. Dropped when it goes uncommitted.
    // Stems whose names keep no letter, number, "-" or "_" are taken and left out.
    class Writer final : public StemSink {
    public:
        Writer(const StemCache& cache, const QString& key);
        ~Writer() override;
        Writer(const Writer&) = delete;
        Writer& operator=(const Writer&) = delete;

        bool append(const QString& stem, std::span<const int16_t> samples) override;
        std::span<const int16_t> written(const QString& stem) override;
        // False when anything failed to be written; nothing is then left behind.
        bool commit();
        // A write failed (a full disk, a folder that can't be made).
        bool failed() const { return failed_; }

    private:
        struct Open;
        void giveUp();
        const StemCache& cache_;
        QString entry_, partial_;
        std::map<QString, std::unique_ptr<Open>> files_;
        bool failed_ = false;
        bool committed_ = false;
    };

    // The file name (without ".pcm") a stem is kept under: its letters, numbers, "-" and "_".
    static QString fileName(const QString& stem);

private:
    void prune() const;
    QString folder_;
};

} // namespace fv
