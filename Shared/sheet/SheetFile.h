// Sheet files: reading ChordPro, chord-over-lyrics and tab text files into a sheet with its progression,
// tempo and metre, and writing a sheet back as ChordPro.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace fv {

struct Progression;

// What one sheet file holds.
struct ImportedSheet {
    std::string text;                 // the whole sheet, normalized (see LyricSheet::normalize)
    std::string textWithoutGrid;      // without the grid sections that gave the progression; == text without one
    std::optional<std::string> progression; // bars joined by " | ", "%" for a repeated bar
    std::optional<double> bpm;        // 20 to 400
    std::optional<int> beatsPerBar;   // 2, 3, 4 or 6

    bool operator==(const ImportedSheet&) const = default;
};

namespace SheetFile {

enum class ReadError {
    tooBig,  // a text file over 1,000,000 bytes
    notText, // bytes that decode as no text
};

// Why a file could not be read: the reader's own error, or the file system's as it came.
using Error = std::variant<ReadError, std::error_code>;

class ReadResult {
public:
    ReadResult(ImportedSheet sheet) : value_(std::move(sheet)) {}
    ReadResult(Error error) : value_(std::move(error)) {}
    ReadResult(ReadError error) : value_(Error(error)) {}
    ReadResult(std::error_code error) : value_(Error(error)) {}

    bool ok() const { return std::holds_alternative<ImportedSheet>(value_); }
    explicit operator bool() const { return ok(); }
    const ImportedSheet& sheet() const { return std::get<ImportedSheet>(value_); }
    const Error& error() const { return std::get<Error>(value_); }

private:
    std::variant<ImportedSheet, Error> value_;
};

// The largest text file read, in bytes.
inline constexpr std::uintmax_t kMaxTextBytes = 1'000'000;

// Extensions (lower case, no dot) that the open panel and the library list as sheet text.
const std::set<std::string, std::less<>>& extensions();

// The label of the grid section that holds a song's progression; compared without regard to case.
inline constexpr std::string_view progressionLabel = "Progression";

// Reads one file. Guitar Pro files (by extension) take their own reader; every other file is text: it
// must be at most kMaxTextBytes (checked before reading) and decode as text.
ReadResult read(const std::filesystem::path& path);

// File bytes as UTF-8 text: UTF-16 with a byte-order mark; otherwise a NUL byte means no text; then
// UTF-8, then a charset the bytes are recognised as and convert to without loss (Shift_JIS, GB18030,
// ...), then Windows-1252, then ISO 8859-1.
std::optional<std::string> decode(std::string_view bytes);

// The sheet in a decoded text: its grid sections read into a progression, its tempo and time. Never
// fails.
ImportedSheet parse(std::string_view text);

// The bars of one line of a grid section, each the chord names of the bar joined by spaces or "%" for a
// repeat; `previous` are the bars of the section so far, to which "%" and "%%" refer.
std::vector<std::string> bars(std::string_view gridLine, const std::vector<std::string>& previous);

// A "tempo" value (20 to 400: "120 bpm" is 120) and a "time" value (2, 3, 4 or 6: "6/8" is 6).
std::optional<double> tempo(std::string_view value);
std::optional<int> beats(std::string_view value);

// ---- ChordPro writer

// The ChordPro file of a sheet: the sheet's lines with tab blocks wrapped in tab directives and plain
// headings as comments, title, tempo and time directives at the top, and the progression appended as a
// grid labelled "Progression" (which replaces such a grid in the sheet). Lines end with LF.
std::string chordPro(std::string_view sheet, const std::optional<std::string>& title, const Progression& progression);

// The progression as grid rows, four bars a row ("| C . G . | Am . . . | % . . . |"); empty without bars.
std::vector<std::string> grid(const Progression& progression);

} // namespace SheetFile

} // namespace fv
