// Unpacking whole archives that come from outside: which entries may be written, where they go, with
// which modes, and that nothing lands outside the new folder.
#include "ReaderTestSupport.h"

#include "zip/PackEntries.h"
#include "zip/ZipArchive.h"
#include "zip/ZipExtract.h"
#include "zip/ZipWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fv {
namespace {

namespace fs = std::filesystem;
using fvtest::Bytes;
using fvtest::bytesOf;
using Entries = std::vector<ZipWriter::UnixEntry>;

// Writes the entries with the writer and parses the result again, so the tests plan from headers
// as read, not from the structs. Neither step's result is checked here, so pass only entries the
// writer accepts.
ZipArchive archiveOf(const Entries& entries) {
    return ZipArchive::open(*ZipWriter::unixArchive(entries)).value();
}

TEST(PackEntries, SafePartsOfARelativePath) {
    using Parts = std::vector<std::string>;
    // Spaces inside a part and letters beyond ASCII are kept as they are; only the slashes split.
    EXPECT_EQ(PackEntries::safeParts("a/b c/d.txt"), (Parts{"a", "b c", "d.txt"}));
    EXPECT_EQ(PackEntries::safeParts("é"), (Parts{"é"}));
    // A trailing slash is refused here, though the plan below takes "F/" as a folder. The literal
    // with \x01 is split because a hex escape takes every hex digit after it: "\x01b" would be the
    // single byte 0x1b. The last one is U+0085, a control character that takes two bytes in UTF-8.
    for (const char* refused : {"", "/a", "a//b", "a/", ".", "..", "a/../b", "a/./b", ".hidden", "a/.git/x",
                                "a\\..\\b", "C:", "c:/x",
                                "a\x01"
                                "b",
                                "a\x7f", "a\xc2\x85"})
        EXPECT_FALSE(PackEntries::safeParts(refused)) << refused;
}

TEST(ZipWriter, UnixEntriesKeepTheirModes) {
    const ZipArchive a = archiveOf({{"F/bin/p", bytesOf("x"), 0100755}, {"F/l", bytesOf("t"), 0120777}});
    ASSERT_EQ(a.entries().size(), 2u);
    // The high byte of "made by" names the system, and 3 is Unix. It tells a reader that the upper
    // 16 bits of the external attributes hold a Unix mode, type bits included.
    EXPECT_EQ(a.entries()[0].madeBy >> 8, 3);
    EXPECT_EQ(a.entries()[0].externalAttributes >> 16, 0100755u);
    EXPECT_FALSE(a.entries()[0].isSymlink());
    EXPECT_TRUE(a.entries()[1].isSymlink());
}

TEST(ZipExtract, WhatThePlanTakes) {
    struct Case {
        const char* what;
        Entries entries;
        bool taken;
    };
    const Bytes x = bytesOf("x");
    // The leading octal digits are the file type: 0100000 a regular file, 040000 a folder, 0120000
    // a link, and the remaining ones devices, pipes and sockets. 0644 alone has no type bits and
    // still passes as a file.
    const Case cases[] = {
        {"files and folders", {{"F/", {}, 040755}, {"F/a", x, 0100644}, {"F/b/c", x, 0100755}}, true},
        {"a mode without a type", {{"F/a", x, 0644}}, true},
        {"a climb out", {{"F/../a", x, 0100644}}, false},
        {"an absolute path", {{"/tmp/a", x, 0100644}}, false},
        {"a hidden file", {{"F/.a", x, 0100644}}, false},
        {"a link", {{"F/a", bytesOf("/etc/passwd"), 0120777}}, false},
        {"a character device", {{"F/a", {}, 020644}}, false},
        {"a block device", {{"F/a", {}, 060644}}, false},
        {"a pipe", {{"F/a", {}, 010644}}, false},
        {"a socket", {{"F/a", {}, 0140644}}, false},
        {"an empty name", {{"", x, 0100644}}, false},
        {"a slash alone", {{"/", {}, 040755}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZipExtract::plan(archiveOf(c.entries)).has_value(), c.taken) << c.what;

    // Looks inside the plan for the first case, so that case must stay first in the table.
    const auto plan = ZipExtract::plan(archiveOf(cases[0].entries));
    ASSERT_TRUE(plan);
    // One item for each entry: the folder F/b is only implied by F/b/c and gets none of its own.
    ASSERT_EQ(plan->size(), 3u);
    EXPECT_TRUE((*plan)[0].folder);
    EXPECT_EQ((*plan)[2].parts, (std::vector<std::string>{"F", "b", "c"}));
    EXPECT_FALSE((*plan)[1].executable);
    EXPECT_TRUE((*plan)[2].executable);

    // An archive made elsewhere than Unix has no modes: nothing is executable.
    const auto foreign = ZipExtract::plan(ZipArchive::open(*ZipWriter::archive({{"F/a", x}})).value());
    ASSERT_TRUE(foreign);
    EXPECT_FALSE(foreign->front().executable);
}

TEST(ZipExtract, CountsAndSizesAreBounded) {
    // Two bytes, two bytes and two empty files: 4 bytes in 4 entries. Both limits are inclusive,
    // so 4 and 4 pass and lowering either to 3 fails. Empty files add no bytes but still count as
    // entries.
    const Entries four = {
        {"a", bytesOf("12"), 0100644}, {"b", bytesOf("34"), 0100644}, {"c", {}, 0100644}, {"d", {}, 0100644}};
    EXPECT_TRUE(ZipExtract::plan(archiveOf(four), {.maxBytes = 4, .maxEntries = 4}));
    EXPECT_FALSE(ZipExtract::plan(archiveOf(four), {.maxBytes = 4, .maxEntries = 3}));
    EXPECT_FALSE(ZipExtract::plan(archiveOf(four), {.maxBytes = 3, .maxEntries = 4}));
}

// Gives each test a folder of its own and extracts into "t" inside it. The level above "t" is
// there to be watched: a file that climbs one step out lands in base, where everything() lists it.
class ExtractTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = fs::temp_directory_path() / ("fv-extract-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed run with the same process id may have left files here, and they would show up
        // in everything().
        fs::remove_all(base);
        fs::create_directories(base);
    }
    void TearDown() override { fs::remove_all(base); }

    bool extract(const Entries& entries) {
        // SetUp does not create "t", because extraction has to make the target folder itself.
        return ZipExtract::extract(archiveOf(entries), (base / "t").string());
    }
    // Sorted because directory iteration has no set order. Links are listed but not entered, which
    // is the iterator's default.
    std::vector<std::string> everything() const {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(base))
            out.push_back(e.path().lexically_relative(base).generic_string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // A file that cannot be opened reads as an empty string, so compare with text that is not
    // empty.
    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static unsigned mode(const fs::path& p) {
        struct stat st;
        // lstat looks at a link itself, not at its target. The mask keeps the set-id and sticky
        // bits, so one that survived extraction would fail the comparison with 0755. A missing
        // path gives 0.
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    fs::path base;
};

TEST_F(ExtractTest, FilesLandInTheNewFolderWithTheirModes) {
    ASSERT_TRUE(extract({{"F/", {}, 040755},
                         {"F/bin/p", bytesOf("#!/bin/sh\n"), 0104777}, // set-id bits are never kept
                         {"F/share/n.txt", bytesOf("notes"), 0100600},
                         {"F/empty/", {}, 040700}}));
    // F/bin and F/share have no entries of their own and are made for the files in them; F/empty
    // comes from its entry alone.
    EXPECT_EQ(everything(), (std::vector<std::string>{"t", "t/F", "t/F/bin", "t/F/bin/p", "t/F/empty",
                                                      "t/F/share", "t/F/share/n.txt"}));
    EXPECT_EQ(read(base / "t/F/bin/p"), "#!/bin/sh\n");
    // Modes are reduced to two kinds and not copied: 04777 becomes 0755, and 0600 becomes 0644.
    EXPECT_EQ(mode(base / "t/F/bin/p"), 0755u);
    EXPECT_EQ(mode(base / "t/F/share/n.txt"), 0644u);
}

TEST_F(ExtractTest, RefusalsWriteNothingOutside) {
    const Bytes x = bytesOf("x");
    struct Case {
        const char* what;
        Entries entries;
    };
    // In the first case, t/F/../../b would be base/b, outside "t". In the second, a followed link
    // would put the file at t/b, which is still inside, so only the link check in the loop would
    // notice it.
    const Case cases[] = {
        {"a climb after a good file", {{"F/a", x, 0100644}, {"F/../../b", x, 0100644}}},
        {"a link then a file through it", {{"F/l", bytesOf(".."), 0120777}, {"F/l/b", x, 0100644}}},
        {"a file named twice", {{"F/a", x, 0100644}, {"F/a", bytesOf("y"), 0100644}}},
        {"a folder where a file stands", {{"F/a", x, 0100644}, {"F/a/b", x, 0100644}}},
        {"a file where a folder stands", {{"F/a/b", x, 0100644}, {"F/a", x, 0100644}}},
    };
    for (const Case& c : cases) {
        // Extraction demands a new folder, so leftovers of the previous case would make this one
        // fail for the wrong reason.
        fs::remove_all(base / "t");
        EXPECT_FALSE(extract(c.entries)) << c.what;
        // A refused archive may leave part of its files behind in "t"; only paths beside it are
        // failures.
        for (const std::string& p : everything())
            EXPECT_TRUE(p == "t" || p.starts_with("t/")) << c.what << ": " << p;
        for (const auto& e : fs::recursive_directory_iterator(base))
            EXPECT_FALSE(fs::is_symlink(e.symlink_status())) << c.what;
        // The first file is already written when the second is refused, and it must be neither
        // replaced nor removed.
        if (std::string_view(c.what) == "a file named twice") {
            EXPECT_EQ(read(base / "t/F/a"), "x") << "the first of two files of one name stays";
        }
    }

    // The folder must be new: one planted beforehand, or a link in its place, is never written into.
    fs::remove_all(base / "t");
    fs::create_directory(base / "elsewhere");
    // The link leads to a real, writable folder and the entry is harmless, so the link is the only
    // reason to refuse.
    fs::create_directory_symlink(base / "elsewhere", base / "t");
    EXPECT_FALSE(extract({{"a", x, 0100644}}));
    EXPECT_TRUE(fs::is_empty(base / "elsewhere"));
}

} // namespace
} // namespace fv
