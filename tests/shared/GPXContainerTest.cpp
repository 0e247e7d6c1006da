/*
 * Builds compressed bit streams and sector images byte by byte, then checks that GPX::inflate and
 * GPX::files unpack them or report damage. In an image, data sectors are appended before the entry
 * that lists them, because sector() hands out the numbers the entry needs. The last test joins
 * both halves: it packs an image with the bit writer, expects inflate to restore it exactly, and
 * expects files to accept the packed bytes directly.
 */
#include "ReaderTestSupport.h"

#include "gp/GPXContainer.h"
#include "gp/GuitarPro.h"

#include "GPPrinters.h"

#include <gtest/gtest.h>

using fv::GuitarProError;
namespace GPX = fv::GPXContainer;
using namespace fvtest;

namespace {

// Writes a "BCFZ" stream: the header, then bits most significant first within each byte.
struct BCFZWriter {
    Bytes bytes;
    // Counts the bits after the header. The header is eight whole bytes, so this count modulo 8 is
    // also the position inside the last byte.
    int bitCount = 0;

    explicit BCFZWriter(uint32_t declaredLength) {
        ByteWriter w;
        w.raw("BCFZ").u32(declaredLength);
        bytes = w.bytes;
    }
    void bit(uint32_t b) {
        // A zero byte is opened just before its first bit, so a finished stream has no spare byte
        // at its end.
        if (bitCount % 8 == 0) bytes.push_back(0);
        if (b) bytes.back() |= uint8_t(0x80 >> (bitCount % 8));
        ++bitCount;
    }
    // Highest bit first, unlike reversed(): the value 1 in two bits is written 0, 1 here and 1, 0
    // there. Literal bytes and copy widths use this order; run lengths, distances and counts use
    // the other.
    void plain(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            bit(v >> i & 1);
    }
    void reversed(uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bit(v >> i & 1);
    }
    // The length field has two bits, which is why three is the limit. A run costs 3 + 8n bits, so
    // "ab" takes 19.
    void literals(std::string_view s) { // runs of at most three bytes
        for (size_t i = 0; i < s.size(); i += 3) {
            const size_t n = std::min<size_t>(3, s.size() - i);
            bit(0);
            reversed(uint32_t(n), 2);
            for (size_t k = 0; k < n; ++k)
                plain(uint8_t(s[i + k]), 8);
        }
    }
    // Bits left in the last byte: the stream really ends after them.
    int room() const { return (8 - bitCount % 8) % 8; }
    // The width field has four bits, so distance and count can reach 32,767 at most. A value too
    // large for the given width silently loses its high bits.
    void copy(uint32_t distance, uint32_t count, int width) {
        bit(1);
        plain(uint32_t(width), 4);
        reversed(distance, width);
        reversed(count, width);
    }
};

std::string text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// A "BCFS" image: the magic, then body sectors of 4,096 bytes; sector 0 is left empty.
struct BCFSImage {
    // The empty sector is there from the start, so the first sector appended gets number 1, and 0
    // stays free to end a sector list.
    Bytes body = Bytes(4096, 0);

    // Appends a sector and returns its number.
    uint32_t sector(const Bytes& content = {}) {
        const auto q = uint32_t(body.size() / 4096);
        Bytes s(4096, 0);
        // Longer content is cut at the sector's end and shorter content is followed by zeros.
        std::copy(content.begin(), content.begin() + std::min<size_t>(content.size(), 4096), s.begin());
        body.insert(body.end(), s.begin(), s.end());
        return q;
    }
    uint32_t entry(uint32_t type, std::string_view name, uint32_t size,
                   const std::vector<uint32_t>& sectors) {
        ByteWriter w;
        w.u32(type).raw(name.substr(0, 127));
        // Entry layout: type at 0, name from 4, size at 140, four zeros, then sector numbers from
        // 148, ended by a 0. An entry without sectors therefore takes 152 bytes.
        w.zeros(140 - w.size()).u32(size).zeros(4);
        for (uint32_t q : sectors)
            w.u32(q);
        w.u32(0);
        return sector(w.bytes);
    }
    // Sector numbers count from behind the magic, so sector q starts at byte 4 + 4096 * q of the
    // result.
    Bytes bytes() const {
        Bytes b = bytesOf("BCFS");
        b.insert(b.end(), body.begin(), body.end());
        return b;
    }
};

} // namespace

TEST(GPXInflate, DeclaredLengthIsBounded) {
    for (uint32_t length : {0u, GPX::kMaxInflatedLength + 1}) {
        BCFZWriter w(length);
        w.literals("abc");
        EXPECT_EQ(GPX::inflate(w.bytes).error(), GuitarProError::damaged()) << length;
    }
    EXPECT_EQ(GPX::inflate(bytesOf("BCFZ")).error(), GuitarProError::damaged());

    // The largest declared length with a short stream: the short output, without room for the rest.
    BCFZWriter w(GPX::kMaxInflatedLength);
    w.literals("hammer-on");
    // Started after the input is built, so the limit below applies to inflate: its output must
    // grow with the data, not with the declared length.
    AllocationWatch watch;
    const auto out = GPX::inflate(w.bytes);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(text(*out), "hammer-on");
    EXPECT_LT(watch.largest(), 1u << 20);
}

TEST(GPXInflate, CopiesAndLiterals) {
    struct Case {
        const char* what;
        uint32_t length;
        std::function<void(BCFZWriter&)> write;
        // Empty when inflate must report damage instead of returning output.
        std::optional<std::string> result;
    };
    const std::vector<Case> cases = {
        {"copy of count 9 from distance 5 takes 5", 100,
         [](BCFZWriter& w) {
             w.literals("12345");
             // The copy does not run on into its own output: five bytes are available, so "12345"
             // is added once and the other four of the count are dropped.
             w.copy(5, 9, 4);
             w.literals("!");
         },
         "1234512345!"},
        {"copy of width 0 appends nothing", 100,
         [](BCFZWriter& w) {
             w.literals("ab");
             w.copy(0, 0, 0);
             w.literals("c");
         },
         "abc"},
        {"copy of width 0 before any output", 100,
         [](BCFZWriter& w) {
             w.copy(0, 0, 0);
             w.literals("a");
         },
         "a"},
        {"copy reaching before the start", 100,
         [](BCFZWriter& w) {
             w.literals("ab");
             w.copy(3, 1, 2);
         },
         std::nullopt},
        {"literal run of length 0", 100,
         [](BCFZWriter& w) {
             w.literals("a");
             w.bit(0);
             w.reversed(0, 2);
             w.literals("b");
         },
         "ab"},
        {"last run crosses the declared length", 4,
         [](BCFZWriter& w) {
             // The length is checked between runs. After "abc" 3 is below 4, so "def" is taken
             // whole; at 6 the reading stops and "ghi" is ignored.
             w.literals("abc");
             w.literals("def");
             w.literals("ghi");
         },
         "abcdef"},
        {"stream ends inside a byte", 100,
         [](BCFZWriter& w) {
             w.literals("ab");
             w.bit(0);
             w.reversed(1, 2);
             // 19 bits for "ab" and 3 for the new run make 22, so two bits of the next literal
             // fit. The incomplete byte is dropped without an error.
             w.plain(0x7F, w.room());
         },
         "ab"},
        {"stream ends inside a copy", 100,
         [](BCFZWriter& w) {
             w.literals("ab");
             w.bit(1);
             w.plain(15, 4);
             // The bits so far are 19 + 1 + 4 = 24, so room() is 0 and the stream ends exactly
             // where the 15-bit distance should begin.
             w.reversed(1, w.room());
         },
         "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BCFZWriter w(c.length);
        c.write(w);
        const auto out = GPX::inflate(w.bytes);
        if (c.result) {
            ASSERT_TRUE(out.ok());
            EXPECT_EQ(text(*out), *c.result);
        } else {
            EXPECT_EQ(out.error(), GuitarProError::damaged());
        }
    }
}

TEST(GPXFiles, SectorsAndEntries) {
    // Too short to hold an entry: sector 1 needs 152 bytes.
    BCFSImage small;
    // 4,096 + 151 bytes, one short of an entry. That counts as a container without files, not as
    // damage.
    small.body.resize(4247);
    EXPECT_TRUE(GPX::files(small.bytes())->empty());

    BCFSImage image;
    image.body.resize(4096);
    ByteWriter entry;
    entry.u32(2).raw("score.gpif").zeros(140 - 14).u32(3).zeros(4).u32(0);
    image.body.insert(image.body.end(), entry.bytes.begin(), entry.bytes.end()); // exactly 152 bytes
    ASSERT_EQ(image.body.size(), 4248u);
    const auto tiny = GPX::files(image.bytes());
    ASSERT_TRUE(tiny.ok());
    ASSERT_EQ(tiny->count("score.gpif"), 1u);
    EXPECT_TRUE(tiny->at("score.gpif").empty()); // its only sector number is the end mark

    EXPECT_EQ(GPX::files(bytesOf("BCFX and more")).error(), GuitarProError::damaged());
}

TEST(GPXFiles, GathersContentsFromTheSectorList) {
    BCFSImage image;
    const std::string part1(4096, 'a'), part2 = "tail of the score";
    image.entry(1, "Content", 0, {}); // a folder: skipped
    const uint32_t data1 = image.sector(bytesOf(part1));
    const uint32_t data2 = image.sector(bytesOf(part2));
    // The size, 4,096 + 17, trims the zeros that pad the second sector.
    image.entry(2, "score.gpif", uint32_t(4096 + part2.size()), {data1, data2});
    image.entry(2, "cut.bin", 9000, {data1, 999}); // a sector beyond the body
    image.entry(2, "empty.bin", 0, {data1});
    image.entry(2, std::string(127, 'n') + "overflow", 3, {data2}); // no NUL within the field
    image.entry(2, std::string("short\0hidden", 12), 4, {data2});   // cut at the NUL
    const auto files = GPX::files(image.bytes());
    ASSERT_TRUE(files.ok());
    EXPECT_EQ(files->count("Content"), 0u);
    EXPECT_EQ(text(files->at("score.gpif")), part1 + part2);
    EXPECT_EQ(files->at("cut.bin").size(), 4096u);
    EXPECT_TRUE(files->at("empty.bin").empty());
    EXPECT_EQ(text(files->at(std::string(127, 'n'))), "tai");
    EXPECT_EQ(text(files->at("short")), "tail");
    // Six entries were written, and the folder is not a file.
    EXPECT_EQ(files->size(), 6u - 1u);
}

TEST(GPXFiles, LaterEntryOfTheSameNameWins) {
    BCFSImage image;
    const uint32_t first = image.sector(bytesOf("<first/>"));
    const uint32_t second = image.sector(bytesOf("<second/>"));
    image.entry(2, "score.gpif", 8, {first});
    image.entry(2, "score.gpif", 9, {second});
    EXPECT_EQ(text(GPX::files(image.bytes())->at("score.gpif")), "<second/>");
}

TEST(GPXFiles, RepeatedSectorsGatherNoMoreThanTheBodyHolds) {
    // Entries whose lists name the same sector over and over and declare 4 GB each.
    BCFSImage image;
    const uint32_t data = image.sector(Bytes(4096, 'x'));
    for (int e = 0; e < 8; ++e) {
        std::vector<uint32_t> list(1000, data);
        ByteWriter w;
        // The 6 is the type and a two-character name. With 1,000 numbers the entry has 4,148 bytes
        // and spills into a second sector, whose padding ends the list.
        w.u32(2).raw("f" + std::to_string(e)).zeros(140 - 6).u32(0xFFFFFFFF).zeros(4);
        for (uint32_t q : list)
            w.u32(q);
        image.body.insert(image.body.end(), w.bytes.begin(), w.bytes.end());
        image.body.resize((image.body.size() + 4095) / 4096 * 4096);
    }
    const Bytes bytes = image.bytes();
    const auto files = GPX::files(bytes);
    ASSERT_TRUE(files.ok());
    size_t total = 0;
    for (const auto& [name, contents] : *files)
        total += contents.size();
    EXPECT_LE(total, bytes.size());
    // The body has 18 sectors, 73,728 bytes, although the list of f0 alone names 4,096,000.
    EXPECT_EQ(files->at("f0").size(), bytes.size() - 4); // the first file fills the budget
}

TEST(GPXFiles, CompressedContainer) {
    // A BCFS image packed with literals and back references.
    BCFSImage image;
    const std::string xml = "<GPIF><Score><Title>Riff</Title></Score></GPIF>";
    const uint32_t data = image.sector(bytesOf(xml));
    image.entry(2, "score.gpif", uint32_t(xml.size()), {data});
    const Bytes plain = image.bytes();

    BCFZWriter w(uint32_t(plain.size()));
    // Starting with a zero already written gives the first copy from distance 1 something to
    // repeat.
    w.literals(std::string(plain.begin(), plain.begin() + 5)); // "BCFS" and a zero
    for (size_t i = 5; i < plain.size();) {
        // Long zero runs as copies from distance 1, everything else as literals.
        if (plain[i] == 0 && plain[i - 1] == 0) {
            size_t run = 1;
            while (i + run < plain.size() && plain[i + run] == 0 && run < 32767)
                ++run;
            // Distance 1 can supply just one byte per copy, so a run of n zeros takes n copies of
            // 7 bits each, against 11 bits for a single literal.
            w.copy(1, 1, 1); // a copy of one byte at a time keeps the width small
            i += 1;
            if (run > 1) {
                for (size_t k = 1; k < run; ++k)
                    w.copy(1, 1, 1);
                i += run - 1;
            }
        } else {
            w.literals(std::string(1, char(plain[i])));
            ++i;
        }
    }
    ASSERT_EQ(*GPX::inflate(w.bytes), plain);
    const auto files = GPX::files(w.bytes);
    ASSERT_TRUE(files.ok());
    EXPECT_EQ(text(files->at("score.gpif")), xml);
}
