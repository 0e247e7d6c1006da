// Which entries of a pack archive are taken and where they go: the decisions of the pack installer that
// depend on the names alone, kept apart so they can be tested and fuzzed without a file system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fv::PackEntries {

// True for the extensions the installer takes, compared without letter case: "wav", "aif", "aiff" and
// "json". `fileName` is the last part of a path; a name without "." has no extension.
bool taken(std::string_view fileName);
// True for an impulse-response file name ("wav", "aif", "aiff").
bool isImpulseResponse(std::string_view fileName);

// The common top folder of an archive's file entries, with its "/" ("My Pack/"), or "" when the files
// don't all lie in one folder. Folder entries (ending in "/") and "__MACOSX/" entries don't count.
std::string sharedTopFolder(const std::vector<std::string>& names);

// The parts of a relative path that stays where it is put: none for an empty, "." or ".." part, a
// hidden part, a backslash, a drive letter first or a control character anywhere. "a/b" gives a, b;
// "/a", "a//b" and "a/" give none.
std::optional<std::vector<std::string>> safeParts(std::string_view path);

// The path parts inside the pack of the entry `name`, once `prefix` is stripped; none when the entry is
// skipped: a folder entry, "__MACOSX/", an empty, "." or ".." part, a hidden part, a backslash, a drive
// letter, a control character, or a file the installer doesn't take.
std::optional<std::vector<std::string>> parts(std::string_view name, std::string_view prefix);

} // namespace fv::PackEntries
