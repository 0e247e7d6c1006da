/*
 * Checks that texts come out in the chosen language: plain keys, engine messages, section
 * headings, spoken chords and tuning names, and also the stored language choice and the
 * translation files themselves. The installed table is shared by the whole process, so tests that
 * install one put back none, mostly through a guard object. A lookup without a matching entry
 * falls back to the text it was given, which is why many expectations are plain English. The
 * settings tests each write to an ini file in their own temporary folder.
 */
#include "core/Localization.h"
#include "core/SettingsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Installs a table for the length of a test and goes back to none afterwards.
class WithTable {
public:
    // A constructor can't return the result, so it is kept in loaded. Tests assert it first, and a
    // table that won't load then shows as that and not as a row of wrong texts.
    explicit WithTable(const char* code) { loaded = fv::installTranslations(QString::fromLatin1(code)); }
    // Goes back to none and not to the table that was installed before, so a guard inside another
    // would leave the outer one without its table.
    ~WithTable() { fv::installTranslations(QStringLiteral("none")); }
    bool loaded;
};

TEST(LK, EmptyKeyStaysEmptyAndUnknownKeysShowTheirEnglish) {
    WithTable ja("ja");
    ASSERT_TRUE(ja.loaded);
    EXPECT_EQ(fv::LK(QString()), QString());
    EXPECT_EQ(fv::LK(QStringLiteral("No such text")), QStringLiteral("No such text"));
}

TEST(LK, EngineMessagesAndRigNamesReadInTheChosenLanguage) {
    {
        WithTable ja("ja");
        EXPECT_EQ(fv::LK(QStringLiteral("Start audio before recording.")),
                  QStringLiteral("録音する前にオーディオを開始してください。"));
        EXPECT_EQ(fv::LK(QStringLiteral("Reverb")), QStringLiteral("リバーブ"));
    }
    {
        WithTable zh("zh-Hans");
        EXPECT_EQ(fv::LK(QStringLiteral("Reverb")), QStringLiteral("混响"));
    }
    // Both guards have ended with their blocks, so no table is installed and the key itself comes
    // back.
    EXPECT_EQ(fv::LK(QStringLiteral("Reverb")), QStringLiteral("Reverb"));
}

TEST(LK, EngineMessagesWithNamesKeepTheNames) {
    struct Case {
        const char* code;
        const char* message;
        const char* shown;
    };
    // Names must come through unchanged even when they look like part of the message: "USB Audio
    // (2)" has brackets of its own, and the %2 in "Loopback %2" must not be taken for a place to
    // fill. Two devices alone are joined in the language, as in "Mic と Speakers", but with an
    // error detail in brackets the whole list stays as one piece, "Mic, Box and Speakers". A
    // message without an entry is shown as it came.
    const Case cases[] = {
        {"ja", "That input channel doesn't exist on Scarlett 2i2.",
         "Scarlett 2i2 にその入力チャンネルはありません。"},
        {"zh-Hans", "That output channel doesn't exist on USB Audio (2).",
         "USB Audio (2) 上没有该输出通道。"},
        {"ja", "Couldn't combine Mic and Speakers.", "Mic と Speakers を組み合わせられませんでした。"},
        {"ja", "Couldn't combine Mic, Box and Speakers ('nope').",
         "Mic, Box and Speakers を組み合わせられませんでした（'nope'）。"},
        {"zh-Hans", "Couldn't combine Mic and Speakers (-50).", "无法组合 Mic and Speakers（-50）。"},
        {"ja", "Couldn't start the audio device ('stop').",
         "オーディオデバイスを開始できませんでした（'stop'）。"},
        {"zh-Hans", "Couldn't listen to Desk Mic (-10851).", "无法收听 Desk Mic（-10851）。"},
        {"ja", "Couldn't reach Loopback %2 for Meeting Mode.",
         "ミーティングモード用の Loopback %2 に接続できませんでした。"},
        {"ja", "The output device is not connected.", "出力デバイスが接続されていません。"},
        {"ja", "Something the tables don't know.", "Something the tables don't know."},
    };
    for (const Case& c : cases) {
        WithTable table(c.code);
        ASSERT_TRUE(table.loaded) << c.code;
        EXPECT_EQ(fv::localizedEngineMessage(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown))
            << c.message;
    }
    fv::installTranslations(QStringLiteral("none"));
    EXPECT_EQ(fv::localizedEngineMessage(QStringLiteral("Couldn't combine A and B.")),
              QStringLiteral("Couldn't combine A and B."));
}

TEST(LocalizedSection, JapaneseHeadingsKeepTheirTrailingPart) {
    WithTable ja("ja");
    struct Case {
        const char* label;
        const char* shown;
    };
    // The word is looked up without regard to case, and the number behind it is put back with the
    // spacing it had: "Chorus  2" keeps both spaces and "chorus2" gets none. "pre chorus",
    // "prechorus" and "Pre-Chorus" all give the same heading. In "verse十二" the trailing 十二 is
    // split off, verse becomes バース, and the two are joined again.
    const Case cases[] = {
        {"chorus 2", "サビ 2"},
        {"CHORUS 2", "サビ 2"},
        {"Chorus  2", "サビ  2"},
        {"chorus2", "サビ2"},
        {"pre chorus", "プリコーラス"},
        {"prechorus 1", "プリコーラス 1"},
        {"Pre-Chorus", "プリコーラス"},
        {"  verse 3 ", "バース 3"}, // trimmed when translated
        {"Coda", "Coda"},           // not a known section word
        {"2", "2"},                 // only a number
        {"", ""},
        {"chorus ２", "サビ ２"}, // any character classed as a number
        {"chorus 二", "サビ 二"}, // CJK numerals are numbers too
        {"verse十二", "バース十二"},
        {"solo Ⅳ", "ソロ Ⅳ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fv::localizedSection(QString::fromUtf8(c.label)), QString::fromUtf8(c.shown)) << c.label;
}

TEST(LocalizedSection, WithoutAnEntryTheLabelComesBackAsItWas) {
    fv::installTranslations(QStringLiteral("none"));
    // The outer spaces stay here, while a label that is translated loses them.
    EXPECT_EQ(fv::localizedSection(QStringLiteral("  chorus 2 ")), QStringLiteral("  chorus 2 "));
    WithTable en("en");
    ASSERT_TRUE(en.loaded);
    // English has a table of its own for headings, so even there the label changes, from "chorus"
    // to "Chorus".
    EXPECT_EQ(fv::localizedSection(QStringLiteral("chorus 2")), QStringLiteral("Chorus 2"));
}

TEST(AppLanguage, ChoicesAndStoredCodes) {
    const auto& choices = fv::AppLanguage::choices();
    // The size is asserted first because the lines below index up to 3.
    ASSERT_EQ(choices.size(), 4u);
    // The first choice carries no code; setChosen takes that same empty value to remove the stored
    // setting.
    EXPECT_FALSE(choices[0].code.has_value());
    EXPECT_EQ(choices[2].code, QStringLiteral("zh-Hans"));
    EXPECT_EQ(choices[3].title, QStringLiteral("日本語"));

    QTemporaryDir dir;
    fv::SettingsStore store(true, dir.filePath(QStringLiteral("s.ini")));
    EXPECT_EQ(fv::AppLanguage::chosen(store), std::nullopt);
    struct Case {
        const char* stored;
        const char* reads;
    };
    // The region is dropped, so "en-GB" reads as "en", and "fr-FR" is likewise cut to "fr".
    // Chinese is the exception: "zh-Hant-TW" reads as "zh-Hans", not as "zh".
    const Case cases[] = {{"zh-Hant-TW", "zh-Hans"}, {"zh-Hans", "zh-Hans"}, {"en-GB", "en"},
                          {"ja-JP", "ja"},           {"fr-FR", "fr"},        {"ja", "ja"}};
    for (const Case& c : cases) {
        // The second entry is there to show that the first one in the list decides.
        store.setTexts(QStringLiteral("AppleLanguages"),
                       {QString::fromLatin1(c.stored), QStringLiteral("en")});
        EXPECT_EQ(fv::AppLanguage::chosen(store), QString::fromLatin1(c.reads)) << c.stored;
    }
    fv::AppLanguage::setChosen(store, QStringLiteral("ja"));
    EXPECT_EQ(store.texts(QStringLiteral("AppleLanguages")), QStringList{QStringLiteral("ja")});
    // Choosing nothing removes the key and doesn't leave an empty list behind, though an empty
    // list, stored below, also reads as no choice.
    fv::AppLanguage::setChosen(store, std::nullopt);
    EXPECT_FALSE(store.contains(QStringLiteral("AppleLanguages")));
    store.setTexts(QStringLiteral("AppleLanguages"), {});
    EXPECT_EQ(fv::AppLanguage::chosen(store), std::nullopt);
}

TEST(AppLanguage, AtLaunchKeepsTheFirstReading) {
    QTemporaryDir dir;
    fv::SettingsStore store(true, dir.filePath(QStringLiteral("s.ini")));
    // The value may be empty or any language, so the test compares with what it got and not with a
    // fixed code.
    const auto first = fv::AppLanguage::atLaunch(store);
    // The new choice has to differ from the first reading, or an equal result would prove nothing:
    // "ja" is replaced by "en", anything else by "ja".
    fv::AppLanguage::setChosen(store,
                               first == QStringLiteral("ja") ? QStringLiteral("en") : QStringLiteral("ja"));
    EXPECT_EQ(fv::AppLanguage::atLaunch(store), first);
}

} // namespace

#include "notation/Chord.h"
#include "notation/Tuning.h"

namespace {

// Letters count from C as 0, so 4 is G and 6 is B. A positive accidental is a number of sharps and
// a negative one a number of flats.
fv::Chord chord(int letter, int accidental, const char* suffix,
                std::optional<fv::NoteName> bass = std::nullopt) {
    fv::Chord c;
    c.root = fv::NoteName(letter, accidental);
    c.suffix = suffix;
    c.bass = bass;
    return c;
}

TEST(LocalizedSpokenName, SignsQualitiesAndBass) {
    fv::installTranslations(QStringLiteral("none"));
    // An accidental of 2 is spoken as two sharp signs, and an empty suffix as major. A suffix that
    // isn't known, such as "weird" below, is spoken as it stands.
    EXPECT_EQ(fv::localizedSpokenName(chord(0, 2, "")), QStringLiteral("C♯♯ major"));
    EXPECT_EQ(fv::localizedSpokenName(chord(6, -1, "m7")), QStringLiteral("B♭ minor 7th"));
    EXPECT_EQ(fv::localizedSpokenName(chord(4, 0, "7")), QStringLiteral("G dominant 7th"));
    EXPECT_EQ(fv::localizedSpokenName(chord(3, 0, "weird")), QStringLiteral("F weird"));
    EXPECT_EQ(fv::localizedSpokenName(chord(0, 0, "", fv::NoteName(2, 0))), QStringLiteral("C major over E"));
    WithTable ja("ja");
    EXPECT_EQ(fv::localizedSpokenName(chord(5, 0, "m", fv::NoteName(4, 0))),
              QStringLiteral("A マイナー（ベース G）"));
}

TEST(LocalizedName, TuningNamesGoThroughTheTable) {
    fv::Tuning t;
    t.name = "Drop D";
    fv::installTranslations(QStringLiteral("none"));
    // The name is its own key, so without a table it comes back unchanged.
    EXPECT_EQ(fv::localizedName(t), QStringLiteral("Drop D"));
    WithTable zh("zh-Hans");
    EXPECT_EQ(fv::localizedName(t), QStringLiteral("降 D"));
}

} // namespace

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QXmlStreamReader>

// Every table the build compiles: well-formed, in the language its name says, no text given twice in one
// context (a merge that interleaves two branches' additions shows up here before it shows on screen), and
// in Chinese and Japanese no text left unfinished or empty, which would show its English.
TEST(TranslationTables, EveryTableIsWholeAndSaysEachTextOnce) {
    // Counted so that a search that finds nothing fails at the end and doesn't pass without a
    // check.
    int tables = 0;
    QDirIterator files(QStringLiteral(FV_SOURCE_DIR "/Model"), {QStringLiteral("*.ts")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString context;
        QString source;
        QSet<QString> seen;
        QString language;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            // The language stands on the root tag, so it is known before the first translation is
            // read.
            if (xml.name() == QLatin1String("TS")) language = xml.attributes().value("language").toString();
            if (xml.name() == QLatin1String("name")) {
                context = xml.readElementText();
                // Starting afresh at each context name allows the same text in two contexts and
                // reports it only within one.
                seen.clear();
            }
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
                EXPECT_FALSE(seen.contains(source))
                    << "given twice in " << context.toStdString() << ": " << source.toStdString();
                seen.insert(source);
            }
            if (xml.name() == QLatin1String("translation") && language != QLatin1String("en")) {
                const QString type = xml.attributes().value("type").toString();
                // A plural message holds its forms as child elements. Including them joins their
                // text, where the default would raise a reader error.
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                EXPECT_TRUE(type != QLatin1String("unfinished") && !text.isEmpty())
                    << "unfinished in " << context.toStdString() << ": " << source.toStdString();
            }
        }
        // atEnd is also true after an error, so a malformed file leaves the loop early and is
        // reported here.
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
        const QString base = QFileInfo(path).completeBaseName();
        // A table whose root says "ja" must have a file name that ends in "_ja".
        EXPECT_TRUE(base.endsWith(QLatin1Char('_') + language)) << "language " << language.toStdString();
        ++tables;
    }
    EXPECT_GE(tables, 3);
    // The files above were read as XML; this loads the built tables by the codes the program uses,
    // where Chinese is "zh-Hans".
    for (const char* code : {"en", "zh-Hans", "ja"})
        EXPECT_TRUE(fv::installTranslations(QString::fromLatin1(code))) << code;
    fv::installTranslations(QStringLiteral("none"));
}
