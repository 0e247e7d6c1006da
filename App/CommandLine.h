// The flags the program takes: the usage text printed by --help and the check for flags it doesn't know.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace fv::CommandLine {

enum class Section {
    launch,    // how the window starts
    developer, // modes that print what they find and end the process
    snapshot,  // pictures drawn off screen
};

// One row of the usage text. A flag belongs here once what it does is built; an option of a developer
// mode names that mode in `of`.
struct Option {
    const char* flag;
    const char* value = nullptr; // what follows the flag, such as "FILE"; null when it takes none
    const char* help = "";
    Section section = Section::launch;
    const char* of = nullptr; // the developer mode this option belongs to
};

const std::vector<Option>& options();

// The text --help prints.
QString usage();

// What the arguments (program path first) ask of the command line itself.
struct Reading {
    bool help = false;
    std::optional<QString> unknown; // the first argument starting with "--" that is no flag we know
};

// Reads the arguments as the modes do: a flag that takes a value takes the next argument, whatever it is.
Reading read(const QStringList& arguments);

} // namespace fv::CommandLine
