/*
 * Sorts archive entries by name into those that are installed and those that are skipped, and
 * turns each accepted name into path parts. A caller first runs `sharedTopFolder` over all names,
 * then passes its result as the prefix to `parts` for each name. `parts` drops folder and
 * "__MACOSX/" entries, cuts the prefix, lets `safeParts` split and check the rest, and finally has
 * `taken` judge the last part's extension. Nothing is kept between calls.
 */
#include "zip/PackEntries.h"

#include <algorithm>

namespace fv::PackEntries {
namespace {

// The last dot decides: "a.b.WAV" gives "wav", and "a." gives the same empty result as a name
// without a dot.
std::string lowerExtension(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string ext(fileName.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

// C0 controls, DEL, and C1 controls as UTF-8 (C2 80 to C2 9F): names that would garble a listing.
bool hasControlCharacter(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // pass for controls below 0x20.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(s[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

bool isDriveLetter(std::string_view part) {
    return part.size() == 2 && part[1] == ':' &&
           ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

bool countsForTopFolder(std::string_view name) {
    return !name.empty() && name.back() != '/' && !name.starts_with("__MACOSX/");
}

} // namespace

bool isImpulseResponse(std::string_view fileName) {
    const std::string ext = lowerExtension(fileName);
    return ext == "wav" || ext == "aif" || ext == "aiff";
}

bool taken(std::string_view fileName) {
    return isImpulseResponse(fileName) || lowerExtension(fileName) == "json";
}

// "Pack/a.wav" and "Pack/b/c.wav" give "Pack/"; adding "Other/d.wav" or a bare "d.wav" gives "".
std::string sharedTopFolder(const std::vector<std::string>& names) {
    std::optional<std::string> top;
    bool any = false;
    for (const std::string& name : names) {
        if (!countsForTopFolder(name)) continue;
        any = true;
        if (name.find('/') == std::string::npos) return {};
        // The first non-empty piece between slashes.
        std::string_view rest = name;
        std::string_view first;
        while (!rest.empty()) {
            const size_t slash = rest.find('/');
            first = rest.substr(0, slash);
            if (!first.empty()) break;
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        if (first.empty()) return {};
        if (!top)
            top = std::string(first);
        else if (*top != first)
            return {};
    }
    return any && top ? *top + "/" : std::string();
}

std::optional<std::vector<std::string>> safeParts(std::string_view path) {
    if (hasControlCharacter(path)) return std::nullopt;
    std::vector<std::string> out;
    // A trailing slash leaves an empty last part, which is refused like one in the middle.
    for (;;) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part.empty() || part == "." || part == ".." || part.front() == '.' ||
            part.find('\\') != std::string_view::npos)
            return std::nullopt;
        out.emplace_back(part);
        if (slash == std::string_view::npos) break;
        path = path.substr(slash + 1);
    }
    // The loop only ends after adding a part, so `front` is valid here, as is `back` in `parts`.
    if (isDriveLetter(out.front())) return std::nullopt;
    return out;
}

// With the prefix "My Pack/", 8 bytes, "My Pack/irs/a.wav" gives irs, a.wav. A name shorter than
// the prefix becomes empty, which `safeParts` refuses.
std::optional<std::vector<std::string>> parts(std::string_view name, std::string_view prefix) {
    if (name.empty() || name.back() == '/' || name.starts_with("__MACOSX/")) return std::nullopt;
    // The prefix's length comes off the front, as found for the whole archive.
    std::optional<std::vector<std::string>> out =
        safeParts(name.size() >= prefix.size() ? name.substr(prefix.size()) : std::string_view());
    if (!out || !taken(out->back())) return std::nullopt;
    return out;
}

} // namespace fv::PackEntries
