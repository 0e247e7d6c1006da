// The stem cache on disk: its keys, what loads and what does not, saves that fail half-way, and the
// twelve most recent entries it keeps.
#include "stems/StemCache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <span>

namespace {

using fv::StemCache;
using fv::Stems;

// The tests depend on the size alone; the bytes are filler. A failed ASSERT here returns from this
// helper only, so the calling test goes on and fails at its own checks.
void writeFile(const QString& path, qint64 bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, '\x01'));
}

// Sets access and modification time alike, on files and on entry folders. Fixed times let the
// tests order entries without waiting for the clock.
void setModified(const QString& path, time_t seconds, long nanoseconds = 0) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Silent stereo audio: two samples a frame, so 10 frames hold 20 samples.
fv::TrackAudio track(const QString& path, int64_t frames, double offset = 0) {
    fv::TrackAudio t;
    t.path = path;
    t.hold(std::vector<int16_t>(static_cast<size_t>(2 * frames), 0));
    t.rate = 44100;
    t.offset = offset;
    return t;
}

// The sum wraps round the 16-bit range: sample 0 is -32768, sample 1 is -24849, and sample 9 comes
// to 38503 and wraps to -27033. As the step is odd, no value repeats within 65536 samples, so
// swapped channels or misplaced blocks show up in a comparison.
std::vector<int16_t> ramp(size_t count) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(static_cast<int>(i * 7919) - 32768);
    return samples;
}

TEST(StemCacheKey, TextAndDigest) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.wav");
    writeFile(path, 1000);
    // 0.7 s past second 86: the key must say 86, so the fraction is cut off, not rounded.
    setModified(path, 86, 700'000'000);
    // Path, size in bytes, modification second, frames, rate, model. Frames and rate are equal
    // here; the unreadable file below, with 10 frames, shows which comes first.
    const QString plain = path + "|1000|86|44100|44100|centre-1";
    struct Case {
        double offset;
        QString text;
    };
    // The offset is added in rounded milliseconds, but only when it isn't 0. So 0.0004 s rounds to
    // 0 and still gets its own "|0", apart from the plain key, while 0.0005 s rounds up to 1.
    const Case cases[] = {{0, plain}, {0.0004, plain + "|0"}, {0.0005, plain + "|1"}, {2.5, plain + "|2500"}};
    for (const Case& c : cases)
        EXPECT_EQ(StemCache::keyText(track(path, 44100, c.offset), "centre-1"), c.text) << c.offset;

    // A file that can't be read still gives a key, with size and time 0.
    EXPECT_EQ(StemCache::keyText(track(dir.filePath("gone.wav"), 10), "m"),
              dir.filePath("gone.wav") + "|0|0|10|44100|m");

    // A fixed digest catches a change of hashing that comparing key with keyOf would miss. Such a
    // change would leave entries already on disk unfindable.
    EXPECT_EQ(StemCache::keyOf("/Music/a.wav|1000|86|44100|44100|centre-1|2500"),
              "32ab436d62855b3b59b839be215242d2");
    const QString key = StemCache::key(track(path, 44100), "centre-1");
    EXPECT_EQ(key, StemCache::keyOf(plain));
    EXPECT_NE(key, StemCache::key(track(path, 44100), "model-2"));
}

TEST(StemCacheFiles, NamesKeepLettersNumbersDashAndUnderscore) {
    QTemporaryDir dir;
    const StemCache cache(dir.filePath("Stems"));
    const std::vector<int16_t> samples = ramp(2 * 300);
    // "?!." has no character that may stay, so that stem is skipped and the other two are still
    // saved.
    cache.save({{"lead guitar", samples}, {"?!.", samples}, {"bass-2_b", samples}}, "k1");
    // Hidden files are listed too, so a nameless ".pcm" would be noticed.
    const QStringList files = QDir(dir.filePath("Stems/k1")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, QStringList({"bass-2_b.pcm", "leadguitar.pcm"}));
    // Raw samples with no header: 300 frames of 2 channels at 2 bytes make 1200 bytes.
    EXPECT_EQ(QFileInfo(dir.filePath("Stems/k1/leadguitar.pcm")).size(), 4 * 300);

    const std::optional<fv::HeldStems> loaded = cache.load("k1", 300);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->size(), 2u);
    // Stems come back under their file names, so the space in "lead guitar" is lost for good.
    ASSERT_TRUE(loaded->contains("leadguitar"));
    const std::span<const int16_t> lead = loaded->at("leadguitar").samples;
    EXPECT_EQ(std::vector<int16_t>(lead.begin(), lead.end()), samples);
    // Letters outside ASCII stay, but the long dash goes with the spaces; only the plain hyphen is
    // kept.
    EXPECT_EQ(StemCache::fileName(QString::fromUtf8("Gesang – Ä 2")), QString::fromUtf8("GesangÄ2"));
}

TEST(StemCacheFiles, DamagedOrForeignEntriesLoadAsNothing) {
    QTemporaryDir dir;
    const QString root = dir.filePath("Stems");
    const StemCache cache(root);
    const int64_t frames = 100;
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, qint64>> files;
    };
    // A full stem of 100 frames is 400 bytes. One short stem spoils the whole entry even beside a
    // good one, and the extension must be lower-case "pcm", whatever the size.
    const Case cases[] = {
        {"vocals one byte short", {{"lead.pcm", 400}, {"vocals.pcm", 399}}},
        {"only other extensions", {{"lead.raw", 400}, {"notes.txt", 3}, {"lead.PCM", 400}}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.name).replace(' ', '-');
        ASSERT_TRUE(QDir().mkpath(root + "/" + key));
        for (const auto& [name, bytes] : c.files)
            writeFile(root + "/" + key + "/" + name, bytes);
        EXPECT_FALSE(cache.load(key, frames).has_value()) << c.name;
    }
    EXPECT_FALSE(cache.load("missing", frames).has_value());

    // What a save broken off by a crash left: only its hidden partial folder, which never loads.
    ASSERT_TRUE(QDir().mkpath(root + "/.k2.partial"));
    // The size is right for 100 frames, so only the folder's name keeps this from loading.
    writeFile(root + "/.k2.partial/lead.pcm", 400);
    EXPECT_FALSE(cache.load("k2", frames).has_value());
    // Saving the key again replaces both that partial folder and a damaged entry of the same key.
    ASSERT_TRUE(QDir().mkpath(root + "/k2"));
    writeFile(root + "/k2/vocals.pcm", 399);
    cache.save({{"lead", ramp(2 * frames)}}, "k2");
    const std::optional<fv::HeldStems> loaded = cache.load("k2", frames);
    ASSERT_TRUE(loaded.has_value());
    // One stem, not two: the old vocals.pcm is gone, not merged into the new entry.
    EXPECT_EQ(loaded->size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(root + "/.k2.partial"));
}

TEST(StemCacheFiles, ASaveThatFailsHalfWayLeavesNoEntry) {
    QTemporaryDir dir;
    const QString root = dir.filePath("Stems");
    const StemCache cache(root);
    // The first stem is written; the second's file name is longer than any file system allows.
    cache.save({{"lead", ramp(200)}, {QString(300, 'z'), ramp(200)}}, "k3");
    // The good first stem is thrown away too: an entry has all its stems or doesn't exist.
    EXPECT_FALSE(QFileInfo::exists(root + "/k3"));
    EXPECT_FALSE(QFileInfo::exists(root + "/.k3.partial"));
    EXPECT_FALSE(cache.load("k3", 100).has_value());
}

// A separation writes its stems a block at a time as it makes them; the entry shows only once committed,
// and a writer that goes uncommitted (a stopped separation) leaves nothing behind.
TEST(StemCacheFiles, AnEntryWrittenBlockByBlockShowsWhenCommitted) {
    QTemporaryDir dir;
    const QString root = dir.filePath("Stems");
    const StemCache cache(root);
    const std::vector<int16_t> vocals = ramp(2 * 1000);
    {
        StemCache::Writer writer(cache, "k4");
        // 600 samples are 300 frames, so the 2000 samples go in as 600, 600, 600 and a last short
        // block of 200.
        for (size_t at = 0; at < vocals.size(); at += 600) {
            const auto block =
                std::span<const int16_t>(vocals).subspan(at, std::min<size_t>(600, vocals.size() - at));
            // The two stems take turns, so each must grow in its own file whatever was appended in
            // between.
            ASSERT_TRUE(writer.append("vocals", block));
            ASSERT_TRUE(writer.append("other", block));
        }
        // Everything appended so far must be readable here, before the commit, including the last
        // short block.
        const std::span<const int16_t> back = writer.written("vocals");
        EXPECT_EQ(std::vector<int16_t>(back.begin(), back.end()), vocals) << "read back while writing";
        EXPECT_FALSE(cache.load("k4", 1000).has_value()) << "not there before the commit";
        EXPECT_TRUE(writer.commit());
    }
    // The writer is destroyed by now, which must not remove an entry it has committed.
    const std::optional<fv::HeldStems> loaded = cache.load("k4", 1000);
    ASSERT_TRUE(loaded.has_value());
    ASSERT_EQ(loaded->size(), 2u);
    for (const auto& [name, stem] : *loaded)
        EXPECT_EQ(std::vector<int16_t>(stem.samples.begin(), stem.samples.end()), vocals)
            << name.toStdString();

    {
        // The inner scope destroys the writer without a commit, and that alone must clear its
        // partial folder.
        StemCache::Writer stopped(cache, "k5");
        ASSERT_TRUE(stopped.append("vocals", vocals));
    }
    EXPECT_FALSE(QFileInfo::exists(root + "/k5"));
    EXPECT_FALSE(QFileInfo::exists(root + "/.k5.partial"));
}

TEST(StemCacheFiles, KeepsTheTwelveMostRecentlyUsed) {
    QTemporaryDir dir;
    const QString root = dir.filePath("Stems");
    const StemCache cache(root);
    // 20 samples are 10 frames, the count the load below asks for.
    const Stems stems = {{"lead", ramp(20)}};
    for (int i = 0; i < 12; ++i)
        cache.save(stems, QString("k%1").arg(i));
    // Written a minute apart, k0 the oldest.
    for (int i = 0; i < 12; ++i)
        setModified(root + QString("/k%1").arg(i), 1'700'000'000 + 60 * i);
    // Loading renews the entry's place in the order. Without it k0 would be the oldest and the
    // next save would drop it; now k1 is.
    ASSERT_TRUE(cache.load("k0", 10).has_value()); // now the newest
    cache.save(stems, "k12");
    // Hidden names count as well, so a partial folder left by a save would make 13.
    const QStringList left = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left.size(), 12);
    EXPECT_TRUE(left.contains("k0"));
    EXPECT_TRUE(left.contains("k12"));
    EXPECT_FALSE(left.contains("k1"));
}

} // namespace
