/*
 * Builds small ZIP archives in memory, some of them deliberately inconsistent, and checks what
 * ZipArchive lists, extracts and refuses. The helpers write the format by hand, so a test can
 * declare sizes that do not match the data or overwrite a byte at a known offset. Reading has two
 * stages: open walks the end record and the central directory, while contents looks at the local
 * header and the data of one entry. Several tests rest on that split, expecting open to succeed
 * and the failure to appear only on extraction.
 */
#include "ReaderTestSupport.h"

#include "gp/GuitarPro.h"
#include "zip/ZipArchive.h"

#include "GPPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using fv::GuitarProError;
using fv::ZipArchive;
using namespace fvtest;

namespace {

// One entry as written: name bytes, method, the stored data and the sizes the directory declares.
struct ZipItem {
    std::string name;
    int method = 0;
    Bytes data;        // as stored in the archive (deflated already for method 8)
    uint32_t size = 0; // declared uncompressed size
};

// The size starts out truthful; tests that need a false one change it afterwards.
ZipItem stored(std::string name, std::string_view text) {
    return {std::move(name), 0, bytesOf(text), uint32_t(text.size())};
}

ZipItem deflated(std::string name, const Bytes& plain) {
    return {std::move(name), 8, rawDeflate(plain), uint32_t(plain.size())};
}

// Local headers, then the central directory, then the end record (with an optional comment).
Bytes buildZip(const std::vector<ZipItem>& items, std::string_view comment = {}, int declaredCount = -1) {
    ByteWriter w;
    std::vector<uint32_t> offsets;
    for (const ZipItem& item : items) {
        // Taken before the header is written, because the directory record must point at the
        // header's first byte.
        offsets.push_back(uint32_t(w.size()));
        // A local header is 30 bytes plus the name. Time and checksum are written as 0, so only a
        // reader that does not compare checksums can extract these entries.
        w.u32(0x04034B50).u16(20).u16(0).u16(uint32_t(item.method)).u32(0).u32(0);
        w.u32(uint32_t(item.data.size())).u32(item.size).u16(uint32_t(item.name.size())).u16(0);
        w.raw(item.name).raw(item.data);
    }
    const uint32_t directory = uint32_t(w.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const ZipItem& item = items[i];
        // A directory record is 46 bytes plus the name. The tests that damage archives count on
        // its layout: compressed size at byte 20, name length at 28, header offset at 42.
        w.u32(0x02014B50).u16(20).u16(20).u16(0).u16(uint32_t(item.method)).u32(0).u32(0);
        w.u32(uint32_t(item.data.size())).u32(item.size).u16(uint32_t(item.name.size())).u16(0).u16(0);
        w.u16(0).u16(0).u32(0).u32(offsets[i]).raw(item.name);
    }
    // Measured before the end record is added, which is not part of the directory.
    const uint32_t directorySize = uint32_t(w.size()) - directory;
    const uint32_t count = declaredCount >= 0 ? uint32_t(declaredCount) : uint32_t(items.size());
    // The end record is 22 bytes plus the comment, with the entry count at bytes 8 and 10 and the
    // directory offset at 16.
    w.u32(0x06054B50).u16(0).u16(0).u16(count).u16(count).u32(directorySize).u32(directory);
    w.u16(uint32_t(comment.size())).raw(comment);
    return w.bytes;
}

Bytes endRecordOnly() {
    return buildZip({});
}

// Built from the full range, so NUL bytes in the data are kept.
std::string text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// A plucked-string melody as text: compressible, like a real score document.
Bytes scoreLikeText(size_t repeats) {
    std::string s;
    for (size_t i = 0; i < repeats; ++i)
        s += "<Note id=\"" + std::to_string(i) + "\"><String>" + std::to_string(i % 6) + "</String><Fret>" +
             std::to_string((i * 7) % 15) + "</Fret></Note>\n";
    return bytesOf(s);
}

} // namespace

TEST(ZipArchive, TooShortOrWithoutEndRecordIsDamaged) {
    // 21 bytes are one too few for an end record. 100 zero bytes are long enough but hold no
    // signature.
    EXPECT_EQ(ZipArchive::open(Bytes(21, 0)).error(), GuitarProError::damaged());
    EXPECT_EQ(ZipArchive::open(Bytes(100, 0)).error(), GuitarProError::damaged());

    const auto empty = ZipArchive::open(endRecordOnly());
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(endRecordOnly().size(), 22u);
    EXPECT_TRUE(empty->entries().empty());
}

TEST(ZipArchive, EndRecordIsFoundBehindTheLongestCommentButNoFurther) {
    // The most a 16-bit comment length can state. It puts the signature 22 + 65,535 = 65,557 bytes
    // from the end, the farthest place where it is still found.
    const std::string longest(65'535, 'c');
    const auto found = ZipArchive::open(buildZip({stored("a.txt", "riff")}, longest));
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found->entries().size(), 1u);

    // One byte more after the record puts its signature 65,558 bytes from the end.
    Bytes tooFar = buildZip({stored("a.txt", "riff")}, longest);
    tooFar.push_back(0);
    EXPECT_EQ(ZipArchive::open(tooFar).error(), GuitarProError::damaged());
}

TEST(ZipArchive, SignatureNearestTheEndWins) {
    // A comment that ends in a second, empty end record: that one is used.
    const Bytes inner = endRecordOnly();
    // A search from the end backwards meets the inner record first, and that one declares no
    // entries. Starting from the front would have listed a.txt.
    const auto archive = ZipArchive::open(buildZip({stored("a.txt", "riff")}, text(inner)));
    ASSERT_TRUE(archive.ok());
    EXPECT_TRUE(archive->entries().empty());
}

TEST(ZipArchive, ListsEntriesAndExtractsStoredAndDeflated) {
    const Bytes score = scoreLikeText(200);
    const auto archive = ZipArchive::open(
        buildZip({stored("Content/", ""), deflated("Content/score.gpif", score), stored("VERSION", "7.0")}));
    ASSERT_TRUE(archive.ok());
    const auto& e = archive->entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].name, "Content/");
    EXPECT_EQ(e[1].name, "Content/score.gpif");
    EXPECT_EQ(e[1].method, 8);
    EXPECT_EQ(e[1].size, score.size());
    // Shows that the data really was deflated, so the comparison below tests inflating and not
    // copying.
    EXPECT_LT(e[1].compressedSize, score.size());

    EXPECT_EQ(*archive->contents(e[1]), score);
    EXPECT_EQ(text(*archive->contents(e[2])), "7.0");
    // The result has two layers: the outer one reports damage, the inner one whether the name
    // exists. A missing file is therefore a success with nothing in it.
    EXPECT_EQ(*archive->file("Content/score.gpif").value(), score);
    EXPECT_FALSE(archive->file("content/score.gpif").value().has_value()); // case-sensitive
    EXPECT_FALSE(archive->file("score.gpif").value().has_value());         // full path
}

TEST(ZipArchive, SizesComeFromTheDirectory) {
    struct Case {
        const char* what;
        ZipItem item;
        std::optional<std::string> result; // nothing: damaged
    };
    const Bytes riff = bytesOf("e|--0--3--5--|");
    // For stored data the compressed size counts: 2 is declared, yet all 6 bytes are returned.
    ZipItem storedShortDeclared = stored("a", "abcdef");
    storedShortDeclared.size = 2;
    // The limit applies to the declared size even where it does not set the length of the result.
    // Three bytes declared at the limit are read; with one more they are refused.
    ZipItem storedAtLimit = stored("a", "abc");
    storedAtLimit.size = ZipArchive::kMaxEntrySize;
    ZipItem storedOverLimit = stored("a", "abc");
    storedOverLimit.size = ZipArchive::kMaxEntrySize + 1;
    ZipItem deflatedZero = deflated("a", riff);
    deflatedZero.size = 0;
    ZipItem deflatedShorter = deflated("a", riff); // stream longer than declared: cut at the size
    deflatedShorter.size = 5;
    // The text has 14 bytes and 15 are declared. Running short is damage, whereas a longer stream
    // is simply cut.
    ZipItem deflatedLonger = deflated("a", riff); // stream ends before the declared size
    deflatedLonger.size = uint32_t(riff.size() + 1);
    // The first byte announces block type 3, which deflate reserves, so inflating fails at once.
    ZipItem garbage{"a", 8, bytesOf("\xff\xff\xff\xff\xff\xff"), 10};
    ZipItem shrunk{"a", 12, bytesOf("BZh9"), 4};
    ZipItem lzma{"a", 14, bytesOf("LZMA"), 4};

    const std::vector<Case> cases = {
        {"stored entry yields its compressed size", storedShortDeclared, "abcdef"},
        {"declared size at the limit", storedAtLimit, "abc"},
        {"declared size over the limit, stored", storedOverLimit, std::nullopt},
        {"deflated, declared empty", deflatedZero, ""},
        {"deflate stream longer than declared", deflatedShorter, "e|--0"},
        {"deflate stream shorter than declared", deflatedLonger, std::nullopt},
        {"not a deflate stream", garbage, std::nullopt},
        {"method 12", shrunk, std::nullopt},
        {"method 14", lzma, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto archive = ZipArchive::open(buildZip({c.item}));
        // Opening succeeds for every row, including unsupported methods and sizes over the limit;
        // the verdict comes from contents.
        ASSERT_TRUE(archive.ok());
        ASSERT_EQ(archive->entries().size(), 1u); // every method is listed
        const auto data = archive->contents(archive->entries()[0]);
        // Tests whether a result is expected, not whether it is empty: the entry declared empty
        // expects "" and must succeed.
        if (c.result) {
            ASSERT_TRUE(data.ok());
            EXPECT_EQ(text(*data), *c.result);
        } else {
            EXPECT_EQ(data.error(), GuitarProError::damaged());
        }
    }
}

TEST(ZipArchive, ImpossibleInflatedSizeFailsBeforeAllocating) {
    ZipItem bomb = deflated("Content/score.gpif", scoreLikeText(20));
    // Deflate cannot expand data more than about 1,032 times, so 1,033 times the compressed length
    // is impossible and can be refused from the sizes alone.
    bomb.size = uint32_t(bomb.data.size() * 1033);
    const auto archive = ZipArchive::open(buildZip({bomb}));
    ASSERT_TRUE(archive.ok());
    AllocationWatch watch;
    EXPECT_EQ(archive->contents(archive->entries()[0]).error(), GuitarProError::damaged());
    // A buffer of the declared size would reach this number, so staying below it shows that the
    // refusal came first.
    EXPECT_LT(watch.largest(), bomb.data.size() * 1033);

    // Zeros really do inflate about a thousandfold; those are read.
    const Bytes zeros(1'000'000, 0);
    const auto dense = ZipArchive::open(buildZip({deflated("z", zeros)}));
    ASSERT_TRUE(dense.ok());
    // Keeps the ratio check from being drawn too tight: honest data can exceed 900 to 1.
    EXPECT_GT(dense->entries()[0].size / dense->entries()[0].compressedSize, 900u);
    EXPECT_EQ(*dense->contents(dense->entries()[0]), zeros);
}

TEST(ZipArchive, BrokenStructuresAreDamaged) {
    const Bytes good = buildZip({stored("a.txt", "riff"), stored("b.txt", "lick")});
    // Offsets in `good`: local headers at 0 and 39, the directory at 78, records of 51 bytes.
    const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> construction = {
        {"count larger than the records", [](Bytes& b) { b[b.size() - 12] = 3; }},
        {"directory record without signature", [](Bytes& b) { b[78] = 0; }},
        {"directory beyond the end", [](Bytes& b) { b[b.size() - 5] = 0x7F; }},
        {"name running past the end", [](Bytes& b) { b[78 + 51 + 28] = 0xFF; }},
    };
    // These faults sit in what open reads. Byte 12 from the end belongs to the entry count, now 3
    // for two records. Byte 5 from the end raises the directory offset to 32,590 in a file of 202
    // bytes. The last one stretches the second name to 255 bytes.
    for (const auto& [what, damage] : construction) {
        SCOPED_TRACE(what);
        Bytes b = good;
        damage(b);
        EXPECT_EQ(ZipArchive::open(b).error(), GuitarProError::damaged());
    }

    // These faults lie outside the directory's own structure. The bytes changed are the first of
    // the local header, the third of its offset and the highest of the compressed size, which
    // makes the last two values far larger than the file.
    const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> extraction = {
        {"local header not PK", [](Bytes& b) { b[0] = 'X'; }},
        {"local header beyond the end", [](Bytes& b) { b[78 + 42 + 2] = 0x7F; }},
        {"data running past the end", [](Bytes& b) { b[78 + 20 + 3] = 0x7F; }},
    };
    for (const auto& [what, damage] : extraction) {
        SCOPED_TRACE(what);
        Bytes b = good;
        damage(b);
        const auto archive = ZipArchive::open(b);
        ASSERT_TRUE(archive.ok());
        EXPECT_EQ(archive->contents(archive->entries()[0]).error(), GuitarProError::damaged());
    }
}

TEST(ZipArchive, NamesMatchExactlyAsUnicodeText) {
    // The explicit length is needed because a string made from a plain literal ends at the first
    // NUL. 24 counts the 18 letters of the path, the NUL, ".txt" and the literal's closing NUL.
    const auto archive = ZipArchive::open(buildZip({
        stored(std::string("Content/score.gpif\0.txt", 24), "evil"), // embedded NUL: a different name
        stored("Songs/Cafe\xCC\x81.gpif", "decomposed"),             // e + combining acute
        stored("Songs/Caf\xC3\xA9.gpif", "composed"),
        stored("Bad\xFF\xFEname", "latin"),
        stored("twice", "first"),
        stored("twice", "second"),
    }));
    ASSERT_TRUE(archive.ok());
    const auto& e = archive->entries();
    EXPECT_EQ(e[0].name, std::string("Content/score.gpif\0.txt", 24));
    // Comparing names as C strings would stop at the NUL and wrongly find the first entry.
    EXPECT_FALSE(archive->file("Content/score.gpif").value().has_value());
    // Composed and decomposed accents count as the same name, so the earlier entry answers
    // although the later one matches byte for byte. Equal names follow the same rule: the first in
    // the directory wins.
    EXPECT_EQ(text(archive->file("Songs/Caf\xC3\xA9.gpif").value().value()), "decomposed");
    // Each of the two invalid bytes becomes its own U+FFFD, three bytes in UTF-8. The entry's
    // contents can still be extracted.
    EXPECT_EQ(e[3].name, "Bad\xEF\xBF\xBD\xEF\xBF\xBDname");
    EXPECT_EQ(text(*archive->contents(e[3])), "latin");
    EXPECT_EQ(text(archive->file("twice").value().value()), "first");
}

TEST(ZipArchive, EntryWithEmbeddedNulIsNoScoreDocument) {
    // Length 19 keeps the NUL at the end of the name. The archive itself is sound, so the error is
    // that it holds no score, not that it is damaged.
    Bytes zip = buildZip({stored(std::string("Content/score.gpif\0", 19), "<GPIF/>")});
    EXPECT_EQ(fv::GuitarPro::read(zip, {}).error(), GuitarProError::notGuitarPro());
}
