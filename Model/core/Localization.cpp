/*
 * Turns English keys, engine messages, chord names and section labels into the language whose
 * tables are installed. The lookups here end in Qt's translate with the context "LK" (counted
 * takes its own), which gives the key back when no table has it, so a missing translation reads as
 * English. The second half picks the language: a stored choice or the system's list becomes a
 * table suffix, and installTranslations loads the tables for it. Texts fetched before that call
 * stay as they were.
 */
#include "core/Localization.h"

#include "core/SettingsStore.h"

#include "notation/Chord.h"
#include "notation/ChordQuality.h"
#include "notation/Tuning.h"
#include "text/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace fv {

QString LK(const QString& key) {
    if (key.isEmpty()) return key;
    return QCoreApplication::translate("LK", key.toUtf8().constData());
}

// Qt chooses the plural form by the count and puts the number in place of %n.
QString counted(const char* context, const char* key, long long n) {
    // The tables choose forms by an int; a count past its range reads as its largest.
    const long long limit = std::numeric_limits<int>::max();
    // Clamped on both sides: 3,000,000,000 goes in as 2,147,483,647, where a bare cast would make
    // it negative.
    return QCoreApplication::translate(context, key, nullptr, int(std::clamp(n, -limit, limit)));
}

QString LK(const QString& key, long long n) {
    if (key.isEmpty()) return key;
    return counted("LK", key.toUtf8().constData(), n);
}

namespace {

// The engine's messages with names in them: the English wording with placeholders and a pattern that
// finds the names. A status is a four-character code in quotes or a number.
struct MessageTemplate {
    const char* english;
    const char* pattern;
};

// The outer parentheses capture the status, so it fills a placeholder just as a name does.
constexpr const char* kStatus = R"(('[^']{4}'|-?\d+))";

// Compiled on the first call and kept. The order of the rows matters, because the first match
// wins: "Couldn't combine A and B (-50)." fits both combine patterns, and the one with the status
// has to come first to split off -50.
const std::vector<std::pair<QString, QRegularExpression>>& messageTemplates() {
    static const std::vector<std::pair<QString, QRegularExpression>> templates = [] {
        const QString status = QString::fromLatin1(kStatus);
        const MessageTemplate rows[] = {
            {"That input channel doesn't exist on %1.", R"(That input channel doesn't exist on (.+)\.)"},
            {"That output channel doesn't exist on %1.", R"(That output channel doesn't exist on (.+)\.)"},
            {"Couldn't reach %1 for Meeting Mode.", R"(Couldn't reach (.+) for Meeting Mode\.)"},
            {"Couldn't combine %1 (%2).", R"(Couldn't combine (.+) \(%S\)\.)"},
            {"Couldn't combine %1 and %2.", R"(Couldn't combine (.+) and (.+)\.)"},
            {"Couldn't start the audio device (%1).", R"(Couldn't start the audio device \(%S\)\.)"},
            {"Couldn't attach to the audio device (%1).", R"(Couldn't attach to the audio device \(%S\)\.)"},
            {"Couldn't listen to %1 (%2).", R"(Couldn't listen to (.+) \(%S\)\.)"},
            {"Couldn't create %1", R"(Couldn't create (.+))"},
            {"Couldn't write %1: %2", R"(Couldn't write (.+): ([^:]+))"},
        };
        std::vector<std::pair<QString, QRegularExpression>> out;
        for (const MessageTemplate& row : rows) {
            // %S is swapped for the status pattern before compiling; it has nothing to do with the
            // %1 and %2 of the English text.
            QString pattern = QString::fromUtf8(row.pattern).replace(QStringLiteral("%S"), status);
            // Anchored at both ends, so a message that merely contains one of these sentences is
            // not taken for it and cut short.
            out.emplace_back(QString::fromUtf8(row.english),
                             QRegularExpression(QRegularExpression::anchoredPattern(pattern)));
        }
        return out;
    }();
    return templates;
}

// The letter is wrapped into 0 to 6, negatives included: -1 gives 6. The size of the accidental is
// the number of signs, so 2 adds two sharps, -1 one flat and 0 nothing.
QString spokenNote(const NoteName& note) {
    QString text = QString::fromLatin1(NoteName::letters[static_cast<size_t>(((note.letter % 7) + 7) % 7)]);
    if (note.accidental >= 1)
        text += QString(note.accidental, QChar(0x266F));
    else if (note.accidental < 0)
        text += QString(-note.accidental, QChar(0x266D));
    return text;
}

} // namespace

// "Couldn't listen to Mic (-50)." is looked up as "Couldn't listen to %1 (%2)." and then filled
// with Mic and -50; the captured parts are not translated. A message that fits no template is
// itself the key.
QString localizedEngineMessage(const QString& message) {
    for (const auto& [english, pattern] : messageTemplates()) {
        const QRegularExpressionMatch match = pattern.match(message);
        if (!match.hasMatch()) continue;
        const QString text = LK(english);
        // One pass, so a name holding "%2" stays as it is.
        return pattern.captureCount() == 1 ? text.arg(match.captured(1))
                                           : text.arg(match.captured(1), match.captured(2));
    }
    return LK(message);
}

QString localizedSpokenName(const Chord& chord) {
    const ChordQuality* quality = ChordQuality::lookup(Chord::normalize(chord.suffix));
    // A suffix without a known quality is shown as it was written.
    const QString qualityText =
        quality ? LK(QString::fromStdString(quality->name)) : QString::fromStdString(chord.suffix);
    const QString root = spokenNote(chord.root);
    // The whole phrase is a key, so a translation can put root, quality and bass in another order.
    if (!chord.bass) return LK(QStringLiteral("%1 %2")).arg(root, qualityText);
    return LK(QStringLiteral("%1 %2 over %3")).arg(root, qualityText, spokenNote(*chord.bass));
}

QString localizedName(const Tuning& tuning) {
    return LK(QString::fromStdString(tuning.name));
}

// Keys are in lower case because localizedSection lowers the label before it searches; a key with
// capitals would not be found.
const std::map<QString, QString>& sectionKeys() {
    static const std::map<QString, QString> keys = {
        {QStringLiteral("verse"), QStringLiteral("Verse")},
        {QStringLiteral("chorus"), QStringLiteral("Chorus")},
        {QStringLiteral("pre-chorus"), QStringLiteral("Pre-Chorus")},
        {QStringLiteral("prechorus"), QStringLiteral("Pre-Chorus")},
        {QStringLiteral("pre chorus"), QStringLiteral("Pre-Chorus")},
        {QStringLiteral("bridge"), QStringLiteral("Bridge")},
        {QStringLiteral("intro"), QStringLiteral("Intro")},
        {QStringLiteral("outro"), QStringLiteral("Outro")},
        {QStringLiteral("interlude"), QStringLiteral("Interlude")},
        {QStringLiteral("solo"), QStringLiteral("Solo")},
    };
    return keys;
}

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// The code point ending at `end` (exclusive), stepping over a surrogate pair.
char32_t codePointBefore(const QString& s, qsizetype end, qsizetype* start) {
    // Reads the unit before `end`, so `end` must be at least 1. Half of a surrogate pair on its
    // own counts as one code point.
    const QChar low = s.at(end - 1);
    if (low.isLowSurrogate() && end >= 2 && s.at(end - 2).isHighSurrogate()) {
        *start = end - 2;
        return QChar::surrogateToUcs4(s.at(end - 2), low);
    }
    *start = end - 1;
    return low.unicode();
}

} // namespace

// For " Verse 2" the blanks go, the cut moves back from 7 to 5, "verse" finds "Verse", and the
// translation of "Verse (section)" gets " 2" put back behind it. A label that is empty, all
// numbers or unknown comes back untouched, outer blanks included.
QString localizedSection(const QString& label) {
    qsizetype from = 0, to = label.size();
    while (from < to && isBlank(label.at(from)))
        ++from;
    while (to > from && isBlank(label.at(to - 1)))
        --to;
    const QString trimmed = label.mid(from, to - from);

    // The trailing run of numbers and spaces.
    qsizetype cut = trimmed.size();
    while (cut > 0) {
        qsizetype start = 0;
        const char32_t c = codePointBefore(trimmed, cut, &start);
        if (c != U' ' && !text::isNumber(c)) break;
        cut = start;
    }
    const QString base = trimmed.left(cut).toLower();
    const auto found = sectionKeys().find(base);
    if (found == sectionKeys().end()) return label;
    // The ending keeps the section's name apart from the same word used as a key elsewhere.
    const QString key = found->second + QStringLiteral(" (section)");
    const QString shown = LK(key);
    // Getting the key back means there is no translation; showing it would put "(section)" on the
    // screen.
    if (shown == key) return label;
    return shown + trimmed.mid(cut);
}

namespace AppLanguage {

// The entry without a code means no stored choice, which leaves the language to the system. The
// other codes have the form that chosen returns, so the two can be compared.
const std::vector<Choice>& choices() {
    static const std::vector<Choice> list = {
        {std::nullopt, QString()},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("zh-Hans"), QStringLiteral("简体中文")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
    };
    return list;
}

// The first stored code decides. Every code starting with "zh" becomes "zh-Hans", and others keep
// two letters: "en-GB" gives "en".
std::optional<QString> chosen(const SettingsStore& store) {
    const auto codes = store.texts(QLatin1String(kSettingsKey));
    if (!codes || codes->isEmpty()) return std::nullopt;
    const QString& first = codes->first();
    if (first.startsWith(QLatin1String("zh"))) return QStringLiteral("zh-Hans");
    return first.left(2);
}

void setChosen(SettingsStore& store, const std::optional<QString>& code) {
    if (code)
        store.setTexts(QLatin1String(kSettingsKey), QStringList{*code});
    else
        store.remove(QLatin1String(kSettingsKey));
}

// Read from the store at the first call and then fixed, so a later setChosen does not alter it,
// nor does passing another store.
std::optional<QString> atLaunch(const SettingsStore& store) {
    static const std::optional<QString> first = chosen(store);
    return first;
}

} // namespace AppLanguage

namespace {

// The suffix of the tables for a chosen language, or for the first of the system's languages we have
// (English when we have none of them).
std::optional<QString> tableLanguage(const std::optional<QString>& code) {
    // The tables are named by "zh", not "zh-Hans". Other codes pass unchecked; one without a main
    // table fails in installTranslations.
    if (code) return code->startsWith(QLatin1String("zh")) ? QStringLiteral("zh") : *code;
    // The outer loop follows the user's order of preference, so the first system language with
    // tables wins.
    for (const QString& name : QLocale::system().uiLanguages()) {
        for (const char* have : {"zh", "ja", "en"})
            if (name.startsWith(QLatin1String(have))) return QString::fromLatin1(have);
    }
    // Any other language reads English, with its counted texts in their English forms.
    return QStringLiteral("en");
}

std::optional<QString>& installedTable() {
    static std::optional<QString> language;
    return language;
}

} // namespace

// Empty before the first successful install and after a failed one.
std::optional<QString> installedLanguage() {
    return installedTable();
}

// The old tables go before the new ones are tried, so a failure leaves none installed and the
// texts read as their keys.
bool installTranslations(const std::optional<QString>& code) {
    static std::vector<std::unique_ptr<QTranslator>> installed;
    for (const auto& translator : installed)
        QCoreApplication::removeTranslator(translator.get());
    installed.clear();
    installedTable().reset();

    const std::optional<QString> language = tableLanguage(code);
    if (!language) return false;
    // The main table, then one table per area that keeps its texts apart ("<area>_<language>.qm").
    const QString main = QStringLiteral("fretvane_%1.qm").arg(*language);
    QStringList files{main};
    const QString suffix = QStringLiteral("_%1.qm").arg(*language);
    // For "ja" this picks names ending in "_ja.qm", leaving out the main table, which already
    // heads the list.
    for (const QString& name : QDir(QStringLiteral(":/i18n")).entryList(QDir::Files, QDir::Name))
        if (name.endsWith(suffix) && name != main && !name.startsWith(QLatin1String("fretvane_")))
            files << name;
    for (const QString& name : files) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(QStringLiteral(":/i18n/") + name)) {
            // Without the main table the install fails, and since it comes first nothing has been
            // installed yet. An area's table that won't load is passed over.
            if (name == main) return false;
            continue;
        }
        QCoreApplication::installTranslator(translator.get());
        // The application holds a bare pointer; this list owns the translator and keeps it alive
        // until the next install.
        installed.push_back(std::move(translator));
    }
    installedTable() = language;
    return true;
}

} // namespace fv
