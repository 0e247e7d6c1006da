/*
 * Checks the writer's archives from three sides: byte by byte against expected fields, by reading
 * them back with ZipArchive, and by handing them to unzip and Python where those are installed.
 * Checksums are held against known values and zlib's own. Small helpers decode fields, make
 * repeatable data and put an archive on disk for the outside tools. The sample entries serve both
 * the read-back and the outside readers, and the Python script spells out their names again, so
 * the two must change together.
 */
#include "ReaderTestSupport.h"

#include "zip/ZipArchive.h"
#include "zip/ZipWriter.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

using fv::ZipArchive;
namespace ZipWriter = fv::ZipWriter;
using namespace fvtest;

namespace {

// ZIP fields are little-endian, so the bytes 50 4B read as 0x4B50. The caller makes sure that i +
// 1 is inside the buffer.
uint32_t at16(const Bytes& b, size_t i) {
    return uint32_t(b[i]) | uint32_t(b[i + 1]) << 8;
}
// The low half comes first: 50 4B 03 04 gives 0x4B50 | 0x0403 << 16, which is 0x04034B50.
uint32_t at32(const Bytes& b, size_t i) {
    return at16(b, i) | at16(b, i + 2) << 16;
}

// The standard fixes the output of mt19937 for a given seed, so the bytes are the same on every
// run and platform.
Bytes randomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (uint8_t& b : out)
        b = uint8_t(gen());
    return out;
}

// A file in the temporary folder, removed with the object.
struct TempFile {
    std::filesystem::path path;
    explicit TempFile(const Bytes& bytes)
        : path(std::filesystem::temp_directory_path() /
               ("fv-zipwriter-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++) + ".zip")) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // file before another process opens the path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    ~TempFile() { std::filesystem::remove(path); }
    // One count shared by all objects: together with the process id it keeps names apart when a
    // test holds several files at once.
    static int& counter() {
        static int n = 0;
        return n;
    }
};

// The shell's exit status is 0 when it finds the tool. The name goes into the command unquoted, so
// pass a plain word.
bool onPath(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Covers text, binary data under a name with a space and non-ASCII letters, and an entry without
// data.
const std::vector<ZipWriter::Entry> kSample = {
    {"pack.json", bytesOf("{\n  \"name\": \"Warm\"\n}")},
    {"IRs/Café ü.wav", randomBytes(5000, 1)},
    {"IRs/empty.wav", {}},
};

} // namespace

TEST(ZipWriter, Crc32IsTheStandardChecksum) {
    EXPECT_EQ(ZipWriter::crc32({}), 0u);
    // The CRC of these nine digits is the usual check value for CRC-32.
    EXPECT_EQ(ZipWriter::crc32(bytesOf("123456789")), 0xCBF43926u);
    EXPECT_EQ(ZipWriter::crc32(bytesOf("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
    // Lengths from a single byte to one past 64 KiB, compared with zlib, with the length also
    // serving as the seed.
    for (const size_t n : {1u, 7u, 256u, 65'537u}) {
        const Bytes b = randomBytes(n, unsigned(n));
        EXPECT_EQ(ZipWriter::crc32(b), ::crc32(0, b.data(), uInt(b.size()))) << n << " bytes";
    }
}

TEST(ZipWriter, NoEntriesGiveTheEndRecordAlone) {
    const auto archive = ZipWriter::archive({});
    ASSERT_TRUE(archive);
    // The end record's signature and 18 zero bytes, 22 in all: no entries, no directory and no
    // comment.
    const Bytes expected = {0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(*archive, expected);
    ASSERT_TRUE(ZipArchive::open(*archive));
    EXPECT_TRUE(ZipArchive::open(*archive).value().entries().empty());
}

// Every field of the three records of a one-entry archive, by offset.
TEST(ZipWriter, OneEntryIsLaidOutFieldByField) {
    const Bytes data = bytesOf("hi");
    const auto written = ZipWriter::archive({{"a/é.wav", data}});
    ASSERT_TRUE(written);
    const Bytes& b = *written;
    const std::string name = "a/é.wav"; // 8 bytes of UTF-8
    const uint32_t crc = ::crc32(0, data.data(), 2);
    // The local header takes 30 bytes, then come the 8-byte name and 2 bytes of data, so the
    // directory starts at 40. Its one record takes 46 + 8, which puts the end record at 94 and the
    // file's length at 116.
    const size_t central = 30 + name.size() + 2;
    const size_t end = central + 46 + name.size();
    // Must stop the test on a mismatch, since the reads below use offsets computed from this
    // layout.
    ASSERT_EQ(b.size(), end + 22);

    struct Field {
        const char* what;
        size_t offset;
        int size;
        uint32_t value;
    };
    // Flag 0x0800 marks names as UTF-8, and method 0 means stored, so both sizes are 2. Date
    // 0x0021 is 1 January 1980, the earliest the format can hold: year 0, month 1 << 5, day 1.
    const Field fields[] = {
        {"local signature", 0, 4, 0x04034B50},
        {"local version needed", 4, 2, 20},
        {"local flags", 6, 2, 0x0800},
        {"local method", 8, 2, 0},
        {"local time", 10, 2, 0},
        {"local date", 12, 2, 0x0021},
        {"local crc", 14, 4, crc},
        {"local compressed size", 18, 4, 2},
        {"local size", 22, 4, 2},
        {"local name length", 26, 2, uint32_t(name.size())},
        {"local extra length", 28, 2, 0},
        {"central signature", central, 4, 0x02014B50},
        {"made by", central + 4, 2, 20},
        {"central version needed", central + 6, 2, 20},
        {"central flags", central + 8, 2, 0x0800},
        {"central method", central + 10, 2, 0},
        {"central time", central + 12, 2, 0},
        {"central date", central + 14, 2, 0x0021},
        {"central crc", central + 16, 4, crc},
        {"central compressed size", central + 20, 4, 2},
        {"central size", central + 24, 4, 2},
        {"central name length", central + 28, 2, uint32_t(name.size())},
        {"central extra length", central + 30, 2, 0},
        {"comment length", central + 32, 2, 0},
        {"disk start", central + 34, 2, 0},
        {"internal attributes", central + 36, 2, 0},
        {"external attributes", central + 38, 4, 0},
        {"local header offset", central + 42, 4, 0},
        {"end signature", end, 4, 0x06054B50},
        {"this disk", end + 4, 2, 0},
        {"directory disk", end + 6, 2, 0},
        {"entries on disk", end + 8, 2, 1},
        {"entries", end + 10, 2, 1},
        {"directory size", end + 12, 4, uint32_t(46 + name.size())},
        {"directory offset", end + 16, 4, uint32_t(central)},
        {"archive comment", end + 20, 2, 0},
    };
    // Any size other than 2 is read as four bytes.
    for (const Field& f : fields)
        EXPECT_EQ(f.size == 2 ? at16(b, f.offset) : at32(b, f.offset), f.value) << f.what;
    EXPECT_EQ(std::string(b.begin() + 30, b.begin() + 30 + long(name.size())), name);
    EXPECT_EQ(std::string(b.begin() + 30 + long(name.size()), b.begin() + long(central)), "hi");
    EXPECT_EQ(std::string(b.begin() + long(central) + 46, b.begin() + long(end)), name);
}

TEST(ZipWriter, SameEntriesGiveTheSameBytesAndReadBack) {
    const auto first = ZipWriter::archive(kSample);
    const auto second = ZipWriter::archive(kSample);
    ASSERT_TRUE(first && second);
    // The writer may not let the clock or any other changing state into the archive.
    EXPECT_EQ(*first, *second);

    const auto opened = ZipArchive::open(*first);
    ASSERT_TRUE(opened);
    const ZipArchive& archive = opened.value();
    ASSERT_EQ(archive.entries().size(), kSample.size());
    uint32_t previousOffset = 0;
    for (size_t i = 0; i < kSample.size(); ++i) {
        const ZipArchive::Entry& e = archive.entries()[i];
        EXPECT_EQ(e.name, kSample[i].first);
        EXPECT_EQ(e.size, kSample[i].second.size());
        EXPECT_FALSE(e.isSymlink());
        // The first entry sits at offset 0, which is not greater than the starting value, so the
        // comparison begins with the second.
        if (i > 0) {
            EXPECT_GT(e.offset, previousOffset);
        }
        previousOffset = e.offset;
        const auto data = archive.contents(e);
        ASSERT_TRUE(data);
        EXPECT_EQ(data.value(), kSample[i].second) << e.name;
    }
}

TEST(ZipWriter, RefusesWhatTheFieldsCannotHold) {
    // Name length and entry count are 16-bit fields: 65,535 is the most each can hold, and one
    // more must be refused, not wrapped to 0.
    EXPECT_TRUE(ZipWriter::archive({{std::string(65'535, 'a'), {}}}));
    EXPECT_FALSE(ZipWriter::archive({{std::string(65'536, 'a'), {}}}));
    // All entries share one name, which the writer accepts; the count alone decides here.
    std::vector<ZipWriter::Entry> many(65'535, ZipWriter::Entry{"a", {}});
    EXPECT_TRUE(ZipWriter::archive(many));
    many.push_back({"a", {}});
    EXPECT_FALSE(ZipWriter::archive(many));
}

// Other ZIP readers take the archive too: Info-ZIP's test and Python's zipfile, both checking CRCs.
TEST(ZipWriter, OtherReadersAcceptTheArchive) {
    const auto written = ZipWriter::archive(kSample);
    ASSERT_TRUE(written);
    const TempFile file(*written);
    const TempFile empty(*ZipWriter::archive({}));
    // Either tool is enough. The test is skipped only if neither was found, so a machine without
    // them does not report a pass.
    bool ran = false;
    if (onPath("unzip")) {
        ran = true;
        EXPECT_EQ(std::system(("unzip -tqq '" + file.path.string() + "' >/dev/null").c_str()), 0);
    }
    if (onPath("python3")) {
        ran = true;
        const std::string check =
            "import sys, zipfile\n"
            "for path, names in ((sys.argv[1], ['pack.json', 'IRs/Caf\\u00e9 \\u00fc.wav', 'IRs/empty.wav']),"
            " (sys.argv[2], [])):\n"
            "    z = zipfile.ZipFile(path)\n"
            "    assert z.testzip() is None\n"
            "    assert z.namelist() == names, z.namelist()\n"
            "    assert all(i.compress_type == zipfile.ZIP_STORED for i in z.infolist())\n";
        const TempFile script(bytesOf(check));
        // -W error turns Python's warnings into failures. The quotes keep a temporary folder with
        // spaces in its path as one argument.
        EXPECT_EQ(std::system(("python3 -W error '" + script.path.string() + "' '" + file.path.string() +
                               "' '" + empty.path.string() + "'")
                                  .c_str()),
                  0);
    }
    if (!ran) GTEST_SKIP() << "neither unzip nor python3 is installed";
}
