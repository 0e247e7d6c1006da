// Sheet files: reading ChordPro, chord-over-lyrics and tab text files into a sheet with its progression,
// tempo and metre, and writing a sheet back as ChordPro.
#pragma once

#include "gp/GPSong.h"
#include "gp/GuitarProError.h"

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
    std::string text;            // the whole sheet, normalized (see LyricSheet::normalize)
    std::string textWithoutGrid; // without the grid sections that gave the progression; == text without one
    std::optional<std::string> progression; // bars joined by " | ", "%" for a repeated bar
    std::optional<double> bpm;              // 20 to 400
    std::optional<int> beatsPerBar;         // 2, 3, 4 or 6

    bool operator==(const ImportedSheet&) const = default;
};

namespace SheetFile {

enum class ReadError {
    tooBig,  // a text file over 1,000,000 bytes
    notText, // bytes that decode as no text
};

// Why a file could not be read: the reader's own error, the Guitar Pro readers' error (also
// `unsupported` with an empty text for a song without a fretted track), or the file system's as it came.
using Error = std::variant<ReadError, GuitarProError, std::error_code>;

// A whole value or why there is none.
template <class T> class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Error error) : value_(std::move(error)) {}
    Result(ReadError error) : value_(Error(error)) {}
    Result(GuitarProError error) : value_(Error(std::move(error))) {}
    Result(std::error_code error) : value_(Error(error)) {}

    bool ok() const { return std::holds_alternative<T>(value_); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<T>(value_); }
    const Error& error() const { return std::get<Error>(value_); }

private:
    std::variant<T, Error> value_;
};

class ReadResult : public Result<ImportedSheet> {
public:
    using Result::Result;
    const ImportedSheet& sheet() const { return value(); }
};

// The largest text file read, in bytes.
inline constexpr std::uintmax_t kMaxTextBytes = 1'000'000;
// The largest Guitar Pro file read, in bytes.
inline constexpr std::uintmax_t kMaxGuitarProBytes = 64'000'000;

// Extensions (lower case, no dot) that the open panel and the library list as sheet text.
const std::set<std::string, std::less<>>& extensions();

// The label of the grid section that holds a song's progression; compared without regard to case.
inline constexpr std::string_view progressionLabel = "Progression";

// Reads one file. A file with a Guitar Pro extension (see GuitarPro::extensions) is read as a song
// (`readGuitarPro`) whose default track becomes the sheet; `unsupported` with an empty text when the song
// has no fretted track. Every other file is text: it must be at most kMaxTextBytes (checked before
// reading) and decode as text. `preferredLanguages` (the user's ordered language identifiers) choose the
// encodings tried for the texts of binary Guitar Pro files (see GPText).
ReadResult read(const std::filesystem::path& path, const std::vector<std::string>& preferredLanguages = {});

// The song in a Guitar Pro file, recognised by content. A file over kMaxGuitarProBytes is `damaged`,
// refused from its size before it is read (and never read past the limit when its size can't be known).
Result<GPSong> readGuitarPro(const std::filesystem::path& path,
                             const std::vector<std::string>& preferredLanguages);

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
std::string chordPro(std::string_view sheet, const std::optional<std::string>& title,
                     const Progression& progression);

// The progression as grid rows, four bars a row ("| C . G . | Am . . . | % . . . |"); empty without bars.
std::vector<std::string> grid(const Progression& progression);

} // namespace SheetFile

} // namespace fv
