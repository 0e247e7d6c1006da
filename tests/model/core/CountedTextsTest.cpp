// Texts that count something read in the form their number takes, in each of the three languages, and
// every table gives its counted texts as plural messages with the forms its language has.
#include "chords/ProgressionRules.h"
#include "core/Localization.h"
#include "settings/AudioSettings.h"
#include "sheethead/SheetHeader.h"
#include "sheetpage/FollowChip.h"
#include "sheetpage/ScrollControls.h"
#include "track/TrackToolsRules.h"
#include "tuner/TunerPresentation.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace fv;

TEST(CountedTexts, OneAndMoreInEachLanguage) {
    auto followed = [](int lines) {
        FollowInputs in;
        in.trackLoaded = true;
        in.syncPoints = lines;
        return FollowChip::menu(in).header;
    };
    auto accept = [](int suggestions) {
        FollowInputs in;
        in.currentSync = true;
        in.suggestions = suggestions;
        // With no accept item in the menu this gives an empty string, so the row fails on its
        // comparison and not on an empty optional.
        return FollowChip::menu(in).accept.value_or(QString());
    };
    struct Case {
        const char* what;
        std::function<QString(int)> text;
        const char* en1;
        const char* en2;
        const char* zh2;
        const char* ja2;
    };
    // Bars are counted out of typed text, so the first row turns 1 into "G" and 2 into "G | D".
    // The tuner row passes -1 and -2 and expects "-1 cent", singular, so the form goes by the size
    // of the number and not by its sign.
    const Case cases[] = {
        {"bars typed", [](int n) { return ProgressionPanel::barCountText(n == 1 ? "G" : "G | D"); }, "1 bar",
         "2 bars", "2 小节", "2 小節"},
        {"lines followed", followed, "1 line lined up with the track", "2 lines lined up with the track",
         "2 行已与伴奏对齐", "2 行を伴奏に合わせ済み"},
        {"suggestions", accept, "Accept the Suggestion", "Accept the 2 Suggestions", "接受 2 条建议",
         "2 件の提案を採用"},
        {"scroll speed", [](int n) { return ScrollControls::speedHelp(n); },
         "Scroll speed: about 1 line a minute", "Scroll speed: about 2 lines a minute",
         "滚动速度：每分钟约 2 行", "スクロール速度：1分あたり約 2 行"},
        {"chords kept", [](int n) { return SheetHeader::keepItem(n); }, "Keep the Chord Used Here",
         "Keep the 2 Chords Used Here", "保留这里用到的 2 个和弦", "ここで使われている 2 個のコードを保存"},
        {"track key", [](int n) { return TrackTools::keyText(n); }, "Up 1 semitone", "Up 2 semitones",
         "升高 2 个半音", "半音 2 つ上"},
        {"dropouts", [](int n) { return AudioSettings::processingText(12, n).text; }, "DSP 12% · 1 dropout",
         "DSP 12% · 2 dropouts", "DSP 12% · 2 次断音", "DSP 12% · ドロップアウト 2 回"},
        {"tuner, signed", [](int n) { return tunerDistance(-float(n)); }, "-1 cent", "-2 cents", "-2 音分",
         "-2 セント"},
    };
    // Chinese and Japanese are read with 2 alone, as they have a single form. text has to run
    // after each install, because the words come from whichever table is installed at the call.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(installTranslations(QStringLiteral("en")));
        EXPECT_EQ(c.text(1), QString::fromUtf8(c.en1));
        EXPECT_EQ(c.text(2), QString::fromUtf8(c.en2));
        ASSERT_TRUE(installTranslations(QStringLiteral("zh-Hans")));
        EXPECT_EQ(c.text(2), QString::fromUtf8(c.zh2));
        ASSERT_TRUE(installTranslations(QStringLiteral("ja")));
        EXPECT_EQ(c.text(2), QString::fromUtf8(c.ja2));
    }
    // The installed table outlives the test, so tests that run later in this process start from
    // none.
    installTranslations(QStringLiteral("none"));
}

// One plural message as a table gives it.
struct Plural {
    QString source;
    QStringList forms;
};

// The plural messages of every table of a language, by context and source.
QMap<QString, Plural> pluralsOf(const QString& language, QStringList& plainWithCount) {
    // Keyed by "context|source", so the same text in two contexts makes two entries.
    QMap<QString, Plural> out;
    QDirIterator files(QStringLiteral(FV_SOURCE_DIR "/Model"), {QStringLiteral("*_%1.ts").arg(language)},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        QXmlStreamReader xml(&file);
        QString context, source;
        bool numerus = false;
        Plural plural;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            // readElementText leaves the reader on the end tag of the same name, so the later
            // tests in this turn still compare against that name and don't match.
            if (xml.name() == QLatin1String("name")) context = xml.readElementText();
            if (xml.name() == QLatin1String("message")) {
                numerus = xml.attributes().value("numerus") == QLatin1String("yes");
                plural = {};
            }
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
                plural.source = source;
                if (!numerus && source.contains(QLatin1String("%n")))
                    plainWithCount << context + ": " + source;
                // The entry goes in without forms, and each numerusform read later is appended
                // under the same key. This needs the source to come before the translation, as it
                // does in Qt's ts files.
                if (numerus) out.insert(context + QLatin1Char('|') + source, plural);
            }
            if (xml.name() == QLatin1String("numerusform"))
                out[context + QLatin1Char('|') + source].forms << xml.readElementText();
        }
    }
    return out;
}

TEST(TranslationTables, CountedTextsHaveTheFormsOfTheirLanguage) {
    const std::pair<const char*, int> languages[] = {{"en", 2}, {"zh", 1}, {"ja", 1}};
    QMap<QString, Plural> english;
    for (const auto& [language, forms] : languages) {
        SCOPED_TRACE(language);
        QStringList plain;
        const QMap<QString, Plural> plurals = pluralsOf(QString::fromLatin1(language), plain);
        EXPECT_TRUE(plain.isEmpty()) << "counted but not plural: "
                                     << plain.join(QStringLiteral("; ")).toStdString();
        // Without a lower bound a search that finds no files would pass, as the loop below would
        // have nothing to check.
        EXPECT_GE(plurals.size(), 20);
        if (english.isEmpty()) english = plurals;
        // QMap gives its keys sorted, so the order in which files are found doesn't matter. The
        // first turn compares English with itself, the next two compare with English.
        EXPECT_EQ(plurals.keys(), english.keys()) << "every counted text in every language";
        // Finds numbered places such as %1 but not %n, which is checked apart because a singular
        // form may leave it out.
        static const QRegularExpression placeholder(QStringLiteral("%[0-9]"));
        for (auto it = plurals.begin(); it != plurals.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            // A wrong count ends the test here, since back() below needs at least one form.
            ASSERT_EQ(it->forms.size(), forms);
            QStringList wanted;
            for (auto m = placeholder.globalMatch(it->source); m.hasNext();)
                wanted << m.next().captured();
            // Sorted because a language may put %2 before %1; the lists still differ when a place
            // is lost or repeated.
            wanted.sort();
            for (const QString& form : it->forms) {
                QStringList has;
                for (auto m = placeholder.globalMatch(form); m.hasNext();)
                    has << m.next().captured();
                has.sort();
                EXPECT_EQ(has, wanted) << form.toStdString();
            }
            // The last form, the one for most numbers, shows the number.
            if (it->source.contains(QLatin1String("%n"))) {
                // Earlier forms are exempt: in English one suggestion reads "Accept the
                // Suggestion", with no number.
                EXPECT_TRUE(it->forms.back().contains(QLatin1String("%n"))) << it->forms.back().toStdString();
            }
        }
    }
}

} // namespace
