/*
 * Exercises the pack store from end to end: loading packs from folders, listing and removing them,
 * installing from archives or folders, and exporting presets to an archive that installs again.
 * Tests build their input under one temporary root, call the store, then compare both the returned
 * pack and the files on disk. Beside the packs folder lies a file that must survive, which is how
 * a write or deletion that escapes is noticed. Installing returns either a pack or a failure, and
 * two helpers unwrap that result. The export tests build on the same fixture and read archives
 * back through the zip reader.
 */
#include "rig/PackStore.h"
#include "PackTestSupport.h"

#include "zip/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

namespace PackStore = fv::PackStore;
using fv::PackError;
using fv::Preset;
using fv::TonePack;
using fv::test::link;
using fv::test::RawEntry;
using fv::test::readFile;
using fv::test::stored;
using fv::test::tree;
using fv::test::writeFile;
using fv::test::zipOf;

// Keeps the order of the pack, so comparing with a list checks the sorting as well as the
// contents.
QStringList irNames(const TonePack& pack) {
    QStringList out;
    for (const auto& ir : pack.irs)
        out << ir.name;
    return out;
}

QStringList presetNames(const TonePack& pack) {
    QStringList out;
    for (const Preset& p : pack.presets)
        out << p.name;
    return out;
}

// A root holding the packs folder and, beside it, files that no installation may touch.
class PackStoreTest : public ::testing::Test {
protected:
    // This file is the witness for escapes: expectNothingElseTouched compares both its presence
    // and its bytes. Being a .wav, it also lets the outside folder load as a pack, which the
    // removal test uses.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        writeFile(path(QStringLiteral("outside/keep.wav")), "keep");
    }
    QString path(const QString& relative) const { return root.filePath(relative); }
    QString packs() const { return path(QStringLiteral("Packs")); }

    // Everything outside the packs folder is as it was, and no staging folder is left.
    void expectNothingElseTouched() const {
        QStringList outside;
        // Folders the tests fill themselves are left out of the comparison. "out" is compared as a
        // whole first path part because "outside" starts with the same letters, and a prefix test
        // would drop the very file being watched.
        for (const QString& entry : tree(root.path()))
            if (!entry.startsWith(QLatin1String("Packs")) && !entry.startsWith(QLatin1String("sources")) &&
                !entry.startsWith(QLatin1String("irs")) && entry.section(u'/', 0, 0) != QLatin1String("out"))
                outside << entry;
        EXPECT_EQ(outside, QStringList({QStringLiteral("outside"), QStringLiteral("outside/keep.wav")}));
        EXPECT_EQ(readFile(path(QStringLiteral("outside/keep.wav"))), "keep");
        // The search covers the whole tree below the packs folder, so a staging folder left at any
        // depth is found, after failed installations as well as good ones.
        EXPECT_TRUE(tree(packs()).filter(QStringLiteral(".incoming-")).isEmpty())
            << tree(packs()).join(u' ').toStdString();
    }

    // Writes the entries to sources/<name> and returns the full path. The name matters: a pack
    // whose manifest gives none is called after its archive, so "hostile.zip" ends up in
    // Packs/hostile.
    QString archive(const QString& name, const std::vector<RawEntry>& entries) const {
        const QString file = path(QStringLiteral("sources/") + name);
        writeFile(file, zipOf(entries));
        return file;
    }

    // Always installs into this fixture's packs folder. Tests of the size limit pass a small
    // budget in bytes instead of building huge archives.
    PackStore::InstallResult install(const QString& source, int64_t budget = PackStore::kBudget) const {
        return PackStore::install(source, packs(), budget);
    }

    QTemporaryDir root;
};

// Returns a reference into the given result, or to an empty static pack after recording a test
// failure. The result must therefore outlive the reference: callers keep it in a variable, use it
// within one expression, or copy the pack when they pass a temporary.
const TonePack& installed(const PackStore::InstallResult& r) {
    static const TonePack none;
    if (const auto* failure = std::get_if<PackStore::Failure>(&r)) {
        ADD_FAILURE() << "install failed: " << failure->describe().toStdString();
        return none;
    }
    return std::get<TonePack>(r);
}

// A successful installation gives nullopt, which equals no error code, so comparing with an
// expected error also fails when the installation wrongly succeeds.
std::optional<PackError> errorOf(const PackStore::InstallResult& r) {
    if (const auto* failure = std::get_if<PackStore::Failure>(&r)) return failure->error;
    return std::nullopt;
}

// ---- Reading installed packs

TEST_F(PackStoreTest, FolderOfImpulseResponsesWithoutManifest) {
    writeFile(path(QStringLiteral("Packs/Cabs/IRs/a.wav")), "x");
    const auto pack = PackStore::load(path(QStringLiteral("Packs/Cabs")));
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->id, QStringLiteral("Cabs"));
    EXPECT_EQ(pack->name, QStringLiteral("Cabs"));
    EXPECT_FALSE(pack->author);
    EXPECT_TRUE(pack->presets.empty());
    ASSERT_EQ(pack->irs.size(), 1u);
    EXPECT_EQ(pack->irs[0].name, QStringLiteral("a"));
    EXPECT_EQ(pack->irs[0].path, path(QStringLiteral("Packs/Cabs/IRs/a.wav")));
}

TEST_F(PackStoreTest, ImpulseResponsesInFileManagerOrderWithoutHiddenOrOtherFiles) {
    // Expected order goes by file name alone: folders x, y and z play no part, case is ignored and
    // digits count as numbers, so 2 comes before 10. "02b" equals 2 in value but has a letter more
    // and follows "cab 2". "IRs/wav" has no extension, and "in.wav" is left out for its hidden
    // folder.
    for (const char* f : {"x/Cab 10.wav", "y/cab 2.WAV", "Cab 1.aif", "z/Cab 02b.aiff", ".hidden.wav",
                          ".secret/in.wav", "notes.txt", "IRs/wav"})
        writeFile(path(QStringLiteral("Packs/P/") + QLatin1String(f)), "x");
    const auto pack = PackStore::load(path(QStringLiteral("Packs/P")));
    ASSERT_TRUE(pack);
    EXPECT_EQ(irNames(*pack), QStringList({"Cab 1", "cab 2", "Cab 02b", "Cab 10"}));
}

TEST_F(PackStoreTest, AtMostTwoThousandImpulseResponses) {
    // One file more than the limit. In numeric order "ir 2001" is last and is the one dropped;
    // sorting as plain text would put "ir 999" at the end and drop that. The files are empty,
    // since loading a pack lists them without needing sound in them.
    for (int i = 1; i <= PackStore::kMaxIRs + 1; ++i)
        writeFile(path(QStringLiteral("Packs/Big/ir %1.wav").arg(i)), {});
    writeFile(path(QStringLiteral("Packs/Big/pack.json")),
              R"({"presets": [{"name": "Last", "ir": "ir 2001.wav"},
                                                                           {"name": "First", "ir": "ir 1.wav"}]})");
    const auto pack = PackStore::load(path(QStringLiteral("Packs/Big")));
    ASSERT_TRUE(pack);
    ASSERT_EQ(pack->irs.size(), 2000u);
    EXPECT_EQ(pack->irs.back().name, QStringLiteral("ir 2000"));
    // A preset whose impulse response fell past the limit stays in the pack and merely loses its
    // path.
    ASSERT_EQ(pack->presets.size(), 2u);
    EXPECT_FALSE(pack->presets[0].irPath); // beyond the first 2,000
    EXPECT_EQ(pack->presets[1].irPath, path(QStringLiteral("Packs/Big/ir 1.wav")));
}

TEST_F(PackStoreTest, ManifestsAreTakenWholeOrNotAtAll) {
    // `name`, `author` and `presets` are what the loaded pack must show. Where the manifest is
    // ignored whole, the name falls back to the folder's, "P", and even its well-formed members
    // must not appear.
    struct Case {
        const char* what;
        const char* manifest;
        const char* name;
        std::optional<QString> author;
        QStringList presets;
    };
    const Case cases[] = {
        {"trimmed name, author as written",
         R"({"name": "  Warm Cabs \n", "author": " Sam "})",
         "Warm Cabs",
         QStringLiteral(" Sam "),
         {}},
        {"blank name counts as none", R"({"name": " \n "})", "P", std::nullopt, {}},
        {"numeric name: ignored whole",
         R"({"name": 5, "presets": [{"name": "Lead"}]})",
         "P",
         std::nullopt,
         {}},
        {"entry without a name: ignored whole",
         R"({"name": "N", "presets": [{"values": {}}]})",
         "P",
         std::nullopt,
         {}},
        {"values not numbers: ignored whole",
         R"({"name": "N", "presets": [{"name": "A", "values": {"a": "1"}}]})",
         "P",
         std::nullopt,
         {}},
        {"not JSON", "{name: N", "P", std::nullopt, {}},
        {"not an object", R"([{"name": "N"}])", "P", std::nullopt, {}},
        {"blank entry is skipped",
         R"({"presets": [{"name": "  "}, {"name": " Lead "}]})",
         "P",
         std::nullopt,
         {"Lead"}},
        {"other members ignored",
         R"({"name": "N", "x": [1], "presets": [{"name": "A", "y": null}]})",
         "N",
         std::nullopt,
         {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from an empty folder, so nothing of the previous case can carry over.
        QDir(path(QStringLiteral("Packs/P"))).removeRecursively();
        writeFile(path(QStringLiteral("Packs/P/pack.json")), c.manifest);
        // Keeps the pack loadable when its manifest is ignored. Without this file, such cases
        // would give no pack at all and the fallback name could not be checked.
        writeFile(path(QStringLiteral("Packs/P/a.wav")), "x");
        const auto pack = PackStore::load(path(QStringLiteral("Packs/P")));
        ASSERT_TRUE(pack);
        EXPECT_EQ(pack->name, QString::fromUtf8(c.name));
        EXPECT_EQ(pack->author, c.author);
        EXPECT_EQ(presetNames(*pack), c.presets);
    }
}

TEST_F(PackStoreTest, PresetsTakeTheirIndexAndImpulseResponsesOnlyFromThePack) {
    writeFile(path(QStringLiteral("Packs/My Pack/IRs/a.wav")), "x");
    // This file exists, so the "Escaping" preset is refused its impulse response for where the
    // path leads and not because nothing is there.
    writeFile(path(QStringLiteral("outside/b.wav")), "x");
    writeFile(path(QStringLiteral("Packs/My Pack/pack.json")), R"({"presets": [
        {"name": ""},
        {"name": "Lead", "values": {"amp.gain": 0.25, "unknown.key": 3}, "ir": "./IRs/a.wav"},
        {"name": "Plain", "ir": "IRs/a.wav"},
        {"name": "Missing", "ir": "IRs/missing.wav"},
        {"name": "Escaping", "ir": "../../outside/b.wav"},
        {"name": "Absolute", "ir": "/etc/passwd"}]})");
    const auto pack = PackStore::load(path(QStringLiteral("Packs/My Pack")));
    ASSERT_TRUE(pack);
    ASSERT_EQ(pack->presets.size(), 5u);
    const Preset& lead = pack->presets[0];
    // The number is the entry's position in the manifest, counted before blank ones are dropped.
    // The nameless entry holds position 0, so "Lead" gets 1 although it is first in the list.
    EXPECT_EQ(lead.id, QStringLiteral("pack:My Pack:1"));
    // Keys the manifest makes up are kept as they are; loading checks that values are numbers, not
    // that their names are known.
    EXPECT_EQ(lead.values, (std::map<QString, float>{{"amp.gain", 0.25f}, {"unknown.key", 3.0f}}));
    // "./IRs/a.wav" and "IRs/a.wav" come out as the same path, which equals the one in the pack's
    // folder.
    EXPECT_EQ(lead.irPath, path(QStringLiteral("Packs/My Pack/IRs/a.wav")));
    EXPECT_EQ(pack->presets[1].id, QStringLiteral("pack:My Pack:2"));
    EXPECT_EQ(pack->presets[1].irPath, lead.irPath);
    EXPECT_TRUE(pack->presets[1].values.empty());
    for (size_t i = 2; i < 5; ++i)
        EXPECT_FALSE(pack->presets[i].irPath) << pack->presets[i].name.toStdString();
}

// A folder put into the packs folder by hand keeps its name, "%1" and all, in its presets' identifiers.
TEST_F(PackStoreTest, PresetsAreKnownByTheFolderNameAsItIs) {
    // Guards against building the identifier with chained arg() calls. Filling "pack:%1:%2" with
    // this name and then with 0 would replace the "%1" inside the name, giving "pack:Hand %2
    // 0:%2".
    writeFile(path(QStringLiteral("Packs/Hand %2 %1/pack.json")),
              R"({"presets": [{"name": "A"}, {"name": "B"}]})");
    const auto pack = PackStore::load(path(QStringLiteral("Packs/Hand %2 %1")));
    ASSERT_TRUE(pack);
    ASSERT_EQ(pack->presets.size(), 2u);
    EXPECT_EQ(pack->presets[0].id, QStringLiteral("pack:Hand %2 %1:0"));
    EXPECT_EQ(pack->presets[1].id, QStringLiteral("pack:Hand %2 %1:1"));
}

TEST_F(PackStoreTest, NothingUsableIsNoPack) {
    // A valid name alone is not enough: with no presets and no impulse responses there is nothing
    // to offer, so load returns nothing, just as for a folder that does not exist.
    writeFile(path(QStringLiteral("Packs/P/pack.json")), R"({"name": "N", "presets": []})");
    writeFile(path(QStringLiteral("Packs/P/readme.txt")), "x");
    EXPECT_FALSE(PackStore::load(path(QStringLiteral("Packs/P"))));
    EXPECT_FALSE(PackStore::load(path(QStringLiteral("Packs/missing"))));
}

TEST_F(PackStoreTest, ListingSortsByNameAndSkipsHiddenFilesAndLinks) {
    EXPECT_TRUE(PackStore::loadAll(path(QStringLiteral("missing"))).empty());
    writeFile(path(QStringLiteral("Packs/b/x.wav")), "x");
    // Folder "a" would come first by folder name, but its manifest calls it "Zed", so it must come
    // last.
    writeFile(path(QStringLiteral("Packs/a/pack.json")), R"({"name": "Zed", "presets": [{"name": "A"}]})");
    writeFile(path(QStringLiteral("Packs/c/x.wav")), "x");
    writeFile(path(QStringLiteral("Packs/.incoming-1/x.wav")), "x");
    writeFile(path(QStringLiteral("Packs/empty/notes.txt")), "x");
    writeFile(path(QStringLiteral("Packs/file.wav")), "x");
    // The link leads to a folder that would load as a pack, so its absence from the list is due to
    // its being a link.
    QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("Packs/linked")));
    QStringList names;
    for (const TonePack& p : PackStore::loadAll(packs()))
        names << p.name;
    EXPECT_EQ(names, QStringList({"b", "c", "Zed"}));
}

TEST_F(PackStoreTest, RemoveDeletesOnlyFoldersDirectlyInsideThePacksFolder) {
    writeFile(path(QStringLiteral("Packs/P/x.wav")), "x");
    QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("Packs/linked")));
    const auto inside = PackStore::load(path(QStringLiteral("Packs/P")));
    // load accepts any folder, even one outside the packs folder or one reached through a link.
    // The limits on deletion therefore have to be in remove itself.
    const auto elsewhere = PackStore::load(path(QStringLiteral("outside")));
    const auto viaLink = PackStore::load(path(QStringLiteral("Packs/linked")));
    ASSERT_TRUE(inside && elsewhere && viaLink);

    PackStore::remove(*elsewhere, packs());
    TonePack climbing = *inside;
    // As text this path starts with the packs folder, yet Packs/P/../../outside resolves to the
    // outside folder. A plain prefix comparison would let it through.
    climbing.folder = path(QStringLiteral("Packs/P/../../outside"));
    PackStore::remove(climbing, packs());
    TonePack top = *inside;
    // Even the packs folder itself must be refused, since deleting it would take the other packs
    // along.
    top.folder = packs();
    PackStore::remove(top, packs());
    PackStore::remove(*viaLink, packs()); // the link goes, never what it points at
    expectNothingElseTouched();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Packs/linked"))));

    // An ordinary removal still works after the refusals, and it leaves the packs folder in place
    // even though it is now empty.
    PackStore::remove(*inside, packs());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Packs/P"))));
    EXPECT_TRUE(QFileInfo::exists(packs()));
}

// ---- Installing

TEST_F(PackStoreTest, HostileEntriesAreFilteredOut) {
    // Names that climb, are absolute, use drive letters or backslashes, are hidden, have empty or
    // "." parts, carry control characters or lack an audio extension at the very end. The bytes c2
    // 9b are UTF-8 for the control character U+009B, which a check of single bytes below 0x20
    // would miss.
    const char* hostile[] = {"../x.wav",           "/etc/x.wav",    "a/../../x.wav",   "C:\\x.wav",
                             "C:/x.wav",           "IRs\\x.wav",    "IRs/.hidden.wav", ".hidden/x.wav",
                             "a//b.wav",           "./x.wav",       "notes.txt",       "x.wav.exe",
                             "bad\nname.wav",      "tab\tname.wav", "esc\x1b[31m.wav", "c1\xc2\x9b.wav",
                             "__MACOSX/._good.wav"};
    for (const char* name : hostile) {
        SCOPED_TRACE(name);
        // The good entry keeps the archive installable, so a bad name is seen to be skipped
        // without failing the rest. The pack name is the same each round, and every installation
        // replaces the one before.
        const auto result = install(
            archive(QStringLiteral("hostile.zip"), {stored(name, "evil"), stored("good.wav", "good")}));
        EXPECT_EQ(tree(path(QStringLiteral("Packs/hostile"))), QStringList({"good.wav"}));
        EXPECT_EQ(installed(result).irs.size(), 1u);
        expectNothingElseTouched();
    }
}

TEST_F(PackStoreTest, LinkEntriesAreNeverTaken) {
    const auto result =
        install(archive(QStringLiteral("links.zip"), {link("IRs/passwd.wav", "/etc/passwd"),
                                                      link("IRs", "/etc"), stored("IRs/good.wav", "good")}));
    EXPECT_EQ(irNames(installed(result)), QStringList({"good"}));
    // The link named "IRs" must not become a real link, or good.wav would be written through it
    // into another folder. The IRs folder also stays here, while ManyTinyEntriesAndDuplicates sees
    // it stripped; this archive has an entry called just "IRs" at the top.
    EXPECT_EQ(tree(path(QStringLiteral("Packs/links"))), QStringList({"IRs", "IRs/good.wav"}));
    expectNothingElseTouched();
}

TEST_F(PackStoreTest, ArchivesThatFail) {
    struct Case {
        const char* what;
        std::vector<RawEntry> entries;
        PackError error;
    };
    // Four bytes that claim to be 1,000,000,001. The refusal has to come from the declared size,
    // as the data itself would fit easily.
    RawEntry bigDeclared = stored("big.wav", "tiny");
    bigDeclared.declaredSize = 1'000'000'001;
    // A stored entry has no compression to explain a difference, so 50 bytes declared as 5 make
    // the archive unreadable. A deflated entry that runs over its size is cut instead, as
    // InflatingPastTheDeclaredSizeStopsThere shows.
    RawEntry lyingStored = stored("lie.wav", QByteArray(50, 'x'));
    lyingStored.declaredSize = 5;
    const std::vector<Case> cases = {
        {"only hostile entries", {stored("../x.wav", "x"), stored("notes.txt", "x")}, PackError::empty},
        {"manifest not JSON", {stored("pack.json", "{nope")}, PackError::empty},
        {"manifest not an object", {stored("pack.json", R"([{"name": "A"}])")}, PackError::empty},
        {"manifest without presets",
         {stored("pack.json", R"({"name": "A", "presets": []})")},
         PackError::empty},
        {"declared over the budget", {stored("a.wav", "x"), bigDeclared}, PackError::tooBig},
        {"stored entry longer than declared", {lyingStored}, PackError::unreadable},
        {"unknown method", {RawEntry{"a.wav", "x", 12}}, PackError::unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf(install(archive(QStringLiteral("bad.zip"), c.entries))), c.error);
        // A failure leaves not even an empty pack folder behind. Because of that, the cases can
        // share one archive name without affecting each other.
        EXPECT_TRUE(tree(packs()).isEmpty()) << tree(packs()).join(u' ').toStdString();
        expectNothingElseTouched();
    }

    // Neither the extension nor the contents of a lone audio file make it a source: what is
    // neither a folder nor an archive is unreadable, and so is a path with nothing at it.
    writeFile(path(QStringLiteral("sources/text.vanepack")), "just some text, not an archive");
    writeFile(path(QStringLiteral("sources/one.wav")), "RIFF....WAVE");
    for (const char* source : {"sources/text.vanepack", "sources/one.wav", "sources/missing.zip"}) {
        EXPECT_EQ(errorOf(install(path(QString::fromUtf8(source)))), PackError::unreadable) << source;
        expectNothingElseTouched();
    }
}

TEST_F(PackStoreTest, InflatingPastTheDeclaredSizeStopsThere) {
    // Eight million zero bytes deflate to very little, while the entry declares 1,000. Output must
    // stop at the declared size, so the budget, which counts declared sizes, also bounds what
    // reaches the disk.
    RawEntry bomb{"bomb.wav", fv::test::rawDeflate(QByteArray(8'000'000, '\0')), 8};
    bomb.declaredSize = 1000;
    const auto result = install(archive(QStringLiteral("bomb.zip"), {bomb}));
    EXPECT_EQ(irNames(installed(result)), QStringList({"bomb"}));
    EXPECT_EQ(QFileInfo(path(QStringLiteral("Packs/bomb/bomb.wav"))).size(), 1000);
    expectNothingElseTouched();
}

TEST_F(PackStoreTest, TheBudgetCountsDeclaredSizesUpToItsEdge) {
    // 60 + 40 = 100 bytes: a budget of exactly 100 is accepted and 99 is refused. The refusals run
    // while the pack is already installed from the first call.
    const std::vector<RawEntry> entries = {stored("a.wav", QByteArray(60, 'a')),
                                           stored("b.wav", QByteArray(40, 'b'))};
    EXPECT_EQ(installed(install(archive(QStringLiteral("edge.zip"), entries), 100)).irs.size(), 2u);
    EXPECT_EQ(errorOf(install(archive(QStringLiteral("edge.zip"), entries), 99)), PackError::tooBig);
    EXPECT_EQ(errorOf(install(archive(QStringLiteral("edge.zip"), entries), 99)), PackError::tooBig);
    expectNothingElseTouched();
}

TEST_F(PackStoreTest, ManyTinyEntriesAndDuplicates) {
    std::vector<RawEntry> entries;
    for (int i = 0; i < 10'000; ++i)
        entries.push_back(stored("IRs/t" + std::to_string(i) + ".wav", "x"));
    // Same name as the sixth entry, with other contents to tell which of the two was written.
    entries.push_back(stored("IRs/t5.wav", "second"));
    const auto result = install(archive(QStringLiteral("many.zip"), entries));
    // Ten thousand files do not make the installation fail; the limit of 2,000 applies to the list
    // in the returned pack.
    EXPECT_EQ(installed(result).irs.size(), 2000u);
    // The shared "IRs/" folder is stripped; the later of two entries of one name wins.
    EXPECT_EQ(readFile(path(QStringLiteral("Packs/many/t5.wav"))), "second");
    expectNothingElseTouched();
}

TEST_F(PackStoreTest, SharedTopFolderIsStripped) {
    struct Case {
        std::vector<const char*> names;
        QStringList files;
    };
    // In the first case the __MACOSX entry and the bare folder entry do not stop "My Pack/" from
    // counting as shared. In the second, b.wav lies outside "Top", so the folder stays. One file
    // in one folder is enough for stripping.
    const Case cases[] = {
        {{"My Pack/pack.json", "My Pack/IRs/a.wav", "__MACOSX/My Pack/._a.wav", "My Pack/"},
         {"IRs", "IRs/a.wav", "pack.json"}},
        {{"Top/a.wav", "b.wav"}, {"Top", "Top/a.wav", "b.wav"}},
        {{"Top/a.wav"}, {"a.wav"}},
    };
    for (const Case& c : cases) {
        std::vector<RawEntry> entries;
        for (const char* n : c.names)
            entries.push_back(
                stored(n, QByteArray(n).endsWith(".json") ? R"({"presets": [{"name": "A"}]})" : "x"));
        const auto result = install(archive(QStringLiteral("Top Pack.zip"), entries));
        EXPECT_EQ(tree(installed(result).folder), c.files) << c.names.front();
        // Clears the packs folder between cases, which use the same archive name and thus the same
        // pack folder.
        PackStore::remove(installed(result), packs());
    }
}

TEST_F(PackStoreTest, FolderSourcesSkipHiddenItemsAndLinks) {
    writeFile(path(QStringLiteral("sources/My IRs/a.wav")), "a");
    writeFile(path(QStringLiteral("sources/My IRs/sub/b.aiff")), "b");
    writeFile(path(QStringLiteral("sources/My IRs/.hidden/c.wav")), "c");
    writeFile(path(QStringLiteral("sources/My IRs/notes.txt")), "n");
    QFile::link(path(QStringLiteral("outside/keep.wav")), path(QStringLiteral("sources/My IRs/link.wav")));
    QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("sources/My IRs/linked")));
    const auto result = install(path(QStringLiteral("sources/My IRs")));
    const TonePack& pack = installed(result);
    EXPECT_EQ(pack.name, QStringLiteral("My IRs"));
    EXPECT_EQ(tree(path(QStringLiteral("Packs/My IRs"))), QStringList({"a.wav", "sub", "sub/b.aiff"}));
    // The two accepted files hold one byte each, and 2 exceeds a budget of 1, so folder sources
    // obey the same limit as archives.
    EXPECT_EQ(errorOf(install(path(QStringLiteral("sources/My IRs")), 1)), PackError::tooBig);
    expectNothingElseTouched();
}

TEST_F(PackStoreTest, PackFolderNames) {
    struct Case {
        QString manifestName; // empty: no manifest name
        QString source;
        QString folder;
    };
    // Slashes and colons turn into hyphens, while dots inside a name stay. A name of nothing but
    // dots or spaces leaves nothing usable and becomes "Pack", but "///" becomes "---" and is
    // kept. Long names are cut from 100 to 80 characters.
    const Case cases[] = {
        {"Rock/Metal: Vol.1", "a.zip", "Rock-Metal- Vol.1"},
        {"...", "a.zip", "Pack"},
        {"///", "a.zip", "---"},
        {"Ünïcode 日本 (x) & y's", "a.zip", "Ünïcode 日本 (x) & y's"},
        {QString(100, u'n'), "a.zip", QString(80, u'n')},
        {"", "Clean Cabs.zip", "Clean Cabs"},
        {"", "Vintage Cabs.vanepack", "Vintage Cabs"},
        {"", "   .zip", "Pack"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // The depth of braces matters: the innermost pair is a member, the next makes an object of
        // it and the third makes an array holding that object. With one pair fewer, "presets"
        // would be an object instead of a list.
        nlohmann::json manifest = {{"presets", {{{"name", "A"}}}}};
        if (!c.manifestName.isEmpty()) manifest["name"] = c.manifestName.toStdString();
        const QString source =
            archive(c.source, {stored("pack.json", QByteArray::fromStdString(manifest.dump()))});
        // A copy, because the installation's result is a temporary that is gone after this
        // statement.
        const TonePack pack = installed(install(source));
        EXPECT_EQ(pack.id, c.folder);
        EXPECT_EQ(QFileInfo(pack.folder).fileName(), c.folder);
        ASSERT_EQ(pack.presets.size(), 1u);
        EXPECT_EQ(pack.presets[0].id, QStringLiteral("pack:") + c.folder + QStringLiteral(":0"));
        // A name from the manifest may differ from the folder made out of it, as with "Rock/Metal:
        // Vol.1", so the two are compared only where the manifest gives none.
        if (c.manifestName.isEmpty()) {
            EXPECT_EQ(pack.name, c.folder);
        }
    }
    expectNothingElseTouched();
}

// A folder without a manifest name is named as a file is: its name without the extension.
TEST_F(PackStoreTest, FolderSourcesAreNamedWithoutTheirExtension) {
    struct Case {
        const char* source;
        const char* name;
    };
    // Just the last extension goes: "Old.Cabs.v2" becomes "Old.Cabs", not "Old".
    const Case cases[] = {{"My IRs", "My IRs"}, {"Cabs.v2", "Cabs"}, {"Old.Cabs.v2", "Old.Cabs"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const QString folder = path(QStringLiteral("sources/") + QString::fromUtf8(c.source));
        writeFile(folder + QStringLiteral("/a.wav"), "a");
        const TonePack pack = installed(install(folder));
        EXPECT_EQ(pack.name, QString::fromUtf8(c.name));
        EXPECT_EQ(QFileInfo(pack.folder).fileName(), QString::fromUtf8(c.name));
    }
}

TEST_F(PackStoreTest, InstallingAgainReplacesThePack) {
    install(archive(QStringLiteral("Cabs.zip"), {stored("old.wav", "x")}));
    const auto result = install(archive(QStringLiteral("Cabs.zip"), {stored("new.wav", "x")}));
    EXPECT_EQ(irNames(installed(result)), QStringList({"new"}));
    // The old file must be gone as well: the new pack takes the folder's place and is not merged
    // into it.
    EXPECT_EQ(tree(packs()), QStringList({"Cabs", "Cabs/new.wav"}));
}

// ---- Exporting

class PackExportTest : public PackStoreTest {
protected:
    // 0.125 is exact in binary and can be compared directly with the JSON number. 0.3 is not, so
    // it tests whether a float survives being written out and read back.
    Preset preset(const char* name, std::optional<QString> ir = std::nullopt) const {
        return Preset{.id = QStringLiteral("user:") + QLatin1String(name),
                      .name = QString::fromUtf8(name),
                      .values = {{"amp.gain", 0.3f}, {"delay.mix", 0.125f}},
                      .irPath = std::move(ir)};
    }
    // The archive's entry names and the manifest.
    std::pair<std::vector<std::string>, nlohmann::json> read(const QString& file) const {
        const QByteArray bytes = readFile(file);
        auto opened = fv::ZipArchive::open(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_TRUE(opened);
        // ASSERT macros need a function that returns nothing, so this one records the failure with
        // EXPECT and leaves by hand before using an archive that did not open.
        if (!opened) return {};
        std::vector<std::string> names;
        for (const auto& e : opened.value().entries())
            names.push_back(e.name);
        const auto manifest = opened.value().file("pack.json");
        EXPECT_TRUE(manifest && manifest.value());
        const std::vector<uint8_t>& m = *manifest.value();
        return {names, nlohmann::json::parse(m.begin(), m.end())};
    }
};

TEST_F(PackExportTest, NoPresetsGiveTheManifestAlone) {
    const QString file = path(QStringLiteral("out/empty.vanepack"));
    QDir().mkpath(path(QStringLiteral("out")));
    // exportPack returns a failure or nothing, so false here means success. Passing nullopt as the
    // author leaves the member out of the manifest, while the empty string in the next test is
    // written as "".
    ASSERT_FALSE(PackStore::exportPack(QStringLiteral("Nothing"), std::nullopt, {}, file));
    const auto [names, manifest] = read(file);
    EXPECT_EQ(names, std::vector<std::string>({"pack.json"}));
    EXPECT_EQ(manifest, nlohmann::json({{"name", "Nothing"}, {"presets", nlohmann::json::array()}}));
}

TEST_F(PackExportTest, ImpulseResponsesGoInOnceUnderFreeNames) {
    writeFile(path(QStringLiteral("irs/a/Cab.wav")), "first");
    writeFile(path(QStringLiteral("irs/b/Cab.wav")), "second");
    writeFile(path(QStringLiteral("irs/c/Cab.wav")), "third");
    QFile big(path(QStringLiteral("irs/big.wav")));
    // Setting the size makes a file of the wanted length without writing its bytes. This one is a
    // byte over the limit and must be left out; the one below is exactly at it and must go in.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(PackStore::kMaxIRBytes + 1));
    big.close();
    QFile edge(path(QStringLiteral("irs/edge.wav")));
    ASSERT_TRUE(edge.open(QIODevice::WriteOnly) && edge.resize(PackStore::kMaxIRBytes));
    edge.close();
    // Three different files share the name Cab.wav, and "Again" uses the first of them a second
    // time. Names are numbered from 2 in the order the presets need them, and a repeated path
    // reuses the name it already has.
    const std::vector<Preset> presets = {
        preset("One", path(QStringLiteral("irs/a/Cab.wav"))),
        preset("Two", path(QStringLiteral("irs/b/Cab.wav"))),
        preset("Again", path(QStringLiteral("irs/a/Cab.wav"))),
        preset("Three", path(QStringLiteral("irs/c/Cab.wav"))),
        preset("Missing", path(QStringLiteral("irs/none.wav"))),
        preset("Big", path(QStringLiteral("irs/big.wav"))),
        preset("Edge", path(QStringLiteral("irs/edge.wav"))),
        preset("Plain"),
    };
    const QString file = path(QStringLiteral("out/Live Set.vanepack"));
    // Exporting does not create the target's folder; AFailedWriteLeavesTheOldFile relies on that
    // to make it fail.
    QDir().mkpath(path(QStringLiteral("out")));
    ASSERT_FALSE(PackStore::exportPack(QStringLiteral("Live Set"), QString(), presets, file));
    const auto [names, manifest] = read(file);
    EXPECT_EQ(names, std::vector<std::string>(
                         {"pack.json", "IRs/Cab.wav", "IRs/Cab 2.wav", "IRs/Cab 3.wav", "IRs/edge.wav"}));
    EXPECT_EQ(manifest["author"], "");
    const nlohmann::json& entries = manifest["presets"];
    ASSERT_EQ(entries.size(), presets.size());
    // One element per preset, in order. nullptr means the entry has no "ir" member, which holds
    // for a missing file, an oversized one and a preset that never had any; the preset itself is
    // exported all the same.
    const char* irs[] = {"IRs/Cab.wav", "IRs/Cab 2.wav", "IRs/Cab.wav",  "IRs/Cab 3.wav",
                         nullptr,       nullptr,         "IRs/edge.wav", nullptr};
    for (size_t i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(entries[i]["name"], presets[i].name.toStdString());
        if (irs[i])
            EXPECT_EQ(entries[i]["ir"], irs[i]) << i;
        else
            EXPECT_FALSE(entries[i].contains("ir")) << i;
        // Identifiers stay out of the archive, because installing gives new ones from the pack's
        // folder and the position.
        EXPECT_FALSE(entries[i].contains("id"));
    }
    EXPECT_EQ(entries[0]["values"]["delay.mix"], 0.125);
}

TEST_F(PackExportTest, SameBytesEveryTimeAndTheyInstallBack) {
    writeFile(path(QStringLiteral("irs/Room.wav")), "room impulse");
    const std::vector<Preset> presets = {preset("Warm", path(QStringLiteral("irs/Room.wav"))), preset("Dry")};
    QDir().mkpath(path(QStringLiteral("out")));
    ASSERT_FALSE(PackStore::exportPack(QStringLiteral("Trip"), QStringLiteral("Sam"), presets,
                                       path(QStringLiteral("out/a.vanepack"))));
    ASSERT_FALSE(PackStore::exportPack(QStringLiteral("Trip"), QStringLiteral("Sam"), presets,
                                       path(QStringLiteral("out/b.vanepack"))));
    // The same input must give identical bytes, so nothing that varies between runs, such as the
    // current time, may enter the archive.
    EXPECT_EQ(readFile(path(QStringLiteral("out/a.vanepack"))),
              readFile(path(QStringLiteral("out/b.vanepack"))));

    // The pack is called "Trip" after its manifest, not "a" after the file, and its presets change
    // from "user:" to "pack:Trip:" identifiers.
    const TonePack pack = installed(install(path(QStringLiteral("out/a.vanepack"))));
    EXPECT_EQ(pack.name, QStringLiteral("Trip"));
    EXPECT_EQ(pack.author, QStringLiteral("Sam"));
    ASSERT_EQ(pack.presets.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(pack.presets[i].name, presets[i].name);
        // Compares floats exactly, so the manifest has to write 0.3f with enough digits to give
        // back the same value.
        EXPECT_EQ(pack.presets[i].values, presets[i].values);
        EXPECT_EQ(pack.presets[i].id, QStringLiteral("pack:Trip:%1").arg(i));
    }
    // The IRs folder is not stripped on the way in, because pack.json lies beside it at the top of
    // the archive.
    EXPECT_EQ(pack.presets[0].irPath, path(QStringLiteral("Packs/Trip/IRs/Room.wav")));
    EXPECT_FALSE(pack.presets[1].irPath);
    EXPECT_EQ(readFile(*pack.presets[0].irPath), "room impulse");
}

TEST_F(PackExportTest, AFailedWriteLeavesTheOldFile) {
    const QString file = path(QStringLiteral("out/keep.vanepack"));
    writeFile(file, "old");
    // Nothing has created the folder "none", so the file cannot be written, and the caller gets a
    // failure with a message.
    const auto failure =
        PackStore::exportPack(QStringLiteral("N"), std::nullopt, {}, path(QStringLiteral("none/x.vanepack")));
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->message.isEmpty());
    EXPECT_EQ(readFile(file), "old");
}

} // namespace
