// Localised texts: every text is written in English and looked up by that wording in the table of the
// interface language (English, Simplified Chinese, Japanese); without an entry the English shows.
#pragma once

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace fv {

struct Chord;
struct Tuning;

class SettingsStore;

// The localised text of an English key known only at run time (engine messages, parameter and choice
// names, chord quality names, tuning names, section headings).
QString LK(const QString& key);

// A text that counts something, in the form the number takes in the interface language: "%n" in the
// English key stands for the number ("%n bars" reads "1 bar", "4 bars"). A key without "%n" only has its
// form chosen by `n` (a signed reading shown through "%1").
QString counted(const char* context, const char* key, long long n);
// The same for a key of the run-time table.
QString LK(const QString& key, long long n);

// An engine message in the interface language. Messages that carry a device name or a status are
// looked up by their English wording with placeholders ("That input channel doesn't exist on %1.") and
// the names put back; every other message is looked up as it is.
QString localizedEngineMessage(const QString& message);

// A chord read out: root with its sharp or flat signs, the quality's localised name, and " over " the
// bass ("C♯ minor 7th over E"); an unknown suffix is shown as written.
QString localizedSpokenName(const Chord& chord);

// The tuning's English name looked up in the table.
QString localizedName(const Tuning& tuning);

// Lower-case section words and the English section names they stand for.
const std::map<QString, QString>& sectionKeys();

// The heading of a sheet section as shown: a known section word is translated and its trailing number
// kept; anything else comes back as it was passed in.
QString localizedSection(const QString& label);

// The interface language.
namespace AppLanguage {

struct Choice {
    std::optional<QString> code; // none: the system's language
    QString title;               // empty for the system row: the settings view words it
};

inline constexpr const char* kSettingsKey = "AppleLanguages";

const std::vector<Choice>& choices();
// The stored choice: "zh-Hans" for any Chinese code, else the code's first two characters.
std::optional<QString> chosen(const SettingsStore& store);
// Stores a one-element list; none removes the key.
void setChosen(SettingsStore& store, const std::optional<QString>& code);
// The choice as read the first time it was asked for; unchanged for the rest of the process.
std::optional<QString> atLaunch(const SettingsStore& store);

} // namespace AppLanguage

// Loads the translation table for `code` ("en", "zh-Hans", "ja"), or for the system's languages when
// none, replacing any table installed before. Returns whether a table was loaded.
bool installTranslations(const std::optional<QString>& code);

// The language of the table installed last ("en", "zh" or "ja"), or none when none is.
std::optional<QString> installedLanguage();

} // namespace fv
