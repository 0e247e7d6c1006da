/*
 * Keeps one table of the program's flags and uses it twice, so that the help text and the check
 * for unknown flags agree. usage() walks the table section by section and lays the rows out in two
 * columns. read() joins the table's flags to those DevTools::flags() gives and walks the arguments
 * against that list, noting a request for help and the first flag it can't place. No flag is
 * carried out here: the result goes back to the caller. The table is built on the first call of
 * options() and doesn't change afterwards, so the functions can be called in any order.
 */
#include "CommandLine.h"

#include "devtools/DevTools.h"

namespace fv::CommandLine {

// A row added here is at once printed by usage() and accepted by read(), but that doesn't make the
// flag do anything. Rows are printed in table order within their section, so an option has to
// stand behind the row its `of` names, as --gp-track does behind --sheet-of. Nothing checks that
// `of` names a real row.
const std::vector<Option>& options() {
    // The initializers must follow the order of Option's fields, and a field left out keeps its
    // default: a row without a section lands in Section::launch, and one without a value takes no
    // argument. A flag may have several rows, as --out has under --separate, --meeting-check and
    // --update-key. Those rows must agree on whether a value follows, because read() goes by the
    // flag's text alone and stops at the first match.
    static const std::vector<Option> table = {
        {.flag = "--no-audio", .help = "start without audio and without saving anything"},
        {.flag = "--help", .help = "print this text and exit"},
        {.flag = "--setup", .help = "with --no-audio: open the setup guide"},
        {.flag = "--script",
         .value = "STEPS",
         .help = "with --no-audio: drive the window by steps SECONDS:COMMAND[:ARGUMENT] joined by \";\",\n"
                 "the seconds counted from the start: shot, frame, click:X,Y, dclick:X,Y, key:CODE,\n"
                 "type:TEXT, front, quit (X,Y in points from the content's top-left)"},
        {.flag = "--shots", .value = "FOLDER", .help = "where the script's pictures go (made when missing)"},

        // The window's start-up state (with --no-audio) and the snapshot's, in one list.
        {.flag = "--tone", .help = "the tone page instead of the song page", .section = Section::state},
        {.flag = "--rig", .help = "the tone page with the full rig", .section = Section::state},
        {.flag = "--song", .help = "snapshot: keep the song page", .section = Section::state},
        {.flag = "--chords",
         .value = "C,G,Am",
         .help = "add these chords, show the chord panel",
         .section = Section::state},
        {.flag = "--progression",
         .value = "TEXT",
         .help = "set and show the chord progression",
         .section = Section::state},
        {.flag = "--lyrics",
         .value = "FILE",
         .help = "show this sheet on the song page",
         .section = Section::state},
        {.flag = "--transpose",
         .value = "N",
         .help = "snapshot: move the song's chords by N semitones",
         .section = Section::state},
        {.flag = "--select", .value = "CHORD", .help = "select this chord", .section = Section::state},
        {.flag = "--placing",
         .value = "CHORD",
         .help = "arm this chord for placing on the sheet",
         .section = Section::state},
        {.flag = "--line",
         .value = "N",
         .help = "snapshot: the sheet line played now",
         .section = Section::state},
        {.flag = "--aim",
         .value = "LINE,CELL,CHARACTER",
         .help = "snapshot: the sheet place the pointer rests on",
         .section = Section::state},
        {.flag = "--flash",
         .value = "CHORD",
         .help = "snapshot: flash this chord",
         .section = Section::state},
        {.flag = "--rhythm",
         .help = "scroll the sheet in time with the progression",
         .section = Section::state},
        {.flag = "--synced",
         .value = "LINE:SECONDS,...",
         .help = "snapshot: a 200 s track \"demo\" loaded, these sheet lines tied to it",
         .section = Section::state},
        {.flag = "--suggested",
         .value = "LINE:SECONDS,...",
         .help = "snapshot: with the track \"demo\", these sheet lines suggested for it",
         .section = Section::state},
        {.flag = "--all-pedals", .help = "show every pedal", .section = Section::state},
        {.flag = "--advanced", .help = "show the advanced features", .section = Section::state},
        {.flag = "--performance",
         .help = "snapshot: performance mode (with the song page)",
         .section = Section::state},
        {.flag = "--preset",
         .value = "N",
         .help = "snapshot: load the Nth preset, from 0",
         .section = Section::state},
        {.flag = "--user-ir",
         .help = "snapshot: the cabinet plays the impulse response",
         .section = Section::state},
        {.flag = "--ir",
         .value = "FILE",
         .help = "snapshot: load this impulse response",
         .section = Section::state},
        {.flag = "--tuner",
         .help = "snapshot: the tuner over the window, reading A2 -7 cents",
         .section = Section::state},
        {.flag = "--pitch",
         .value = "HZ",
         .help = "the tuner reads this pitch instead of its input (the model saves nothing)",
         .section = Section::state},
        {.flag = "--preset-name",
         .value = "NAME",
         .help = "window: load the preset of this name",
         .section = Section::state},
        {.flag = "--sheets",
         .value = "FOLDER",
         .help = "window: the sheet library's folder",
         .section = Section::state},
        {.flag = "--demo-song",
         .value = "NAME",
         .help = "window: one song of this name, made current",
         .section = Section::state},
        {.flag = "--track",
         .value = "FILE",
         .help = "window: load this backing track, paused",
         .section = Section::state},
        {.flag = "--track-library", .help = "window: open the track library", .section = Section::state},
        {.flag = "--window-size",
         .value = "WxH",
         .help = "the content's size in points (at least 1100x720)",
         .section = Section::state},
        {.flag = "--meeting", .help = "window: open Meeting Mode", .section = Section::state},
        {.flag = "--meeting-on",
         .help = "window: open Meeting Mode and look for its device",
         .section = Section::state},
        {.flag = "--no-stem-model",
         .help = "keep the stem model unloaded: the built-in separator serves",
         .section = Section::state},
        {.flag = "--stem-offer",
         .help = "window: the stem model offered, in the track tools",
         .section = Section::state},
        {.flag = "--stem-downloading",
         .help = "window: the stem model downloading at 42%, in the track tools",
         .section = Section::state},
        {.flag = "--update-ready",
         .help = "window: an update ready to install, its panel open",
         .section = Section::state},
        {.flag = "--update-quit",
         .help = "window: with --update-ready, install and quit after 3 s",
         .section = Section::state},

        {.flag = "--sheet-of",
         .value = "FILE",
         .help = "print what the sheet reader finds in a sheet or Guitar Pro file",
         .section = Section::developer},
        {.flag = "--gp-track",
         .value = "N",
         .help = "the Guitar Pro track to read, counted from 1 (default: the first fretted track that plays)",
         .section = Section::developer,
         .of = "--sheet-of"},
        {.flag = "--chords-of",
         .value = "FILE",
         .help = "print the tempo, metre, bars, tuning and chords found in a track",
         .section = Section::developer},
        {.flag = "--half",
         .help = "also print the chords read at half time",
         .section = Section::developer,
         .of = "--chords-of"},
        {.flag = "--double",
         .help = "also print the chords read at double time",
         .section = Section::developer,
         .of = "--chords-of"},
        {.flag = "--separate",
         .value = "FILE",
         .help = "split a track with the built-in separator and say how loud each stem is",
         .section = Section::developer},
        {.flag = "--stem-model",
         .value = "MODEL",
         .help = "split it with this stem model (a TorchScript .pt file) instead",
         .section = Section::developer,
         .of = "--separate"},
        {.flag = "--stems",
         .value = "LIST",
         .help = "the stems to take out of the written mix, joined by \",\" (default: every stem)",
         .section = Section::developer,
         .of = "--separate"},
        {.flag = "--lower",
         .help = "turn those stems down to a quarter instead of taking them out",
         .section = Section::developer,
         .of = "--separate"},
        {.flag = "--out",
         .value = "FILE",
         .help = "write the track without those stems, 16-bit, in the format the extension names (.wav, "
                 ".flac, ...)",
         .section = Section::developer,
         .of = "--separate"},
        {.flag = "--pack-info",
         .value = "PACK",
         .help =
             "install a pack file or folder into a scratch folder and list its presets and impulse responses",
         .section = Section::developer},
        {.flag = "--export",
         .value = "FILE",
         .help = "write the pack out again as a new pack file",
         .section = Section::developer,
         .of = "--pack-info"},
        {.flag = "--self-test",
         .value = "FILE",
         .help = "self-check of the model on a track: key changes, stems, chord finding",
         .section = Section::developer},
        {.flag = "--sheet-test", .help = "self-check of the song page", .section = Section::developer},
        {.flag = "--meeting-check",
         .help = "self-check of the Meeting Mode send, heard through a virtual device",
         .section = Section::developer},
        {.flag = "--out",
         .value = "DEVICE",
         .help = "the rig's output, by name or uid (else the built-in or default one)",
         .section = Section::developer,
         .of = "--meeting-check"},
        {.flag = "--send",
         .value = "DEVICE",
         .help = "the device to send to (else the first virtual device found)",
         .section = Section::developer,
         .of = "--meeting-check"},
        {.flag = "--hear",
         .value = "DEVICE",
         .help = "where to listen (else the input the send is heard at)",
         .section = Section::developer,
         .of = "--meeting-check"},
        {.flag = "--rig-json", .help = "print the rig as JSON", .section = Section::developer},
        {.flag = "--update-test", .help = "self-check of a whole update", .section = Section::developer},
        {.flag = "--stem-download-test",
         .help = "self-check of the stem model download",
         .section = Section::developer},
        {.flag = "--live",
         .help = "against the makers' offer",
         .section = Section::developer,
         .of = "--stem-download-test"},
        {.flag = "--update-key",
         .help =
             "make a key pair that signs updates: the private half into a new file, the public half printed",
         .section = Section::developer},
        {.flag = "--out",
         .value = "FILE",
         .help = "where the private key goes (never over an existing file; only you may read it)",
         .section = Section::developer,
         .of = "--update-key"},
        {.flag = "--sign-update",
         .value = "ARCHIVE",
         .help = "sign an update archive and print the feed's size and signature",
         .section = Section::developer},
        {.flag = "--key",
         .value = "FILE",
         .help = "the private key's file, as --update-key wrote it",
         .section = Section::developer,
         .of = "--sign-update"},

        {.flag = "--snapshot",
         .value = "FILE",
         .help = "draw a picture into the PNG FILE at scale 2, without a display; what it shows:",
         .section = Section::snapshot},
        {.flag = "--gallery",
         .help = "every control of the control kit in its states",
         .section = Section::snapshot,
         .of = "--snapshot"},
        {.flag = "--chord-picker",
         .help = "the chord picker alone, with the selected chord, as adding opens it",
         .section = Section::snapshot,
         .of = "--snapshot"},
        {.flag = "--track-tools",
         .help = "the track tools panel, a track marked loaded",
         .section = Section::snapshot,
         .of = "--snapshot"},
        {.flag = "--key",
         .value = "N",
         .help = "the track moved N semitones",
         .section = Section::snapshot,
         .of = "--track-tools"},
        {.flag = "--lead-out",
         .help = "the separator's first stem taken out",
         .section = Section::snapshot,
         .of = "--track-tools"},
        {.flag = "--chord-review",
         .value = "FILE",
         .help = "the review of the chords found in the audio FILE (else the next picture)",
         .section = Section::snapshot,
         .of = "--snapshot"},
        {.flag = "--trim",
         .value = "FILE",
         .help = "the trim editor over the audio FILE, at its own size, with:",
         .section = Section::snapshot,
         .of = "--snapshot"},
        {.flag = "--region",
         .value = "A,B",
         .help = "the handles at A and B seconds (the whole track unless B > A)",
         .section = Section::snapshot,
         .of = "--trim"},
        {.flag = "--clip",
         .value = "\"SONG - ARTIST\"",
         .help = "a clip record of that name, 83 s into SONG by \"Demo Artist\"",
         .section = Section::snapshot,
         .of = "--trim"},
        {.flag = "--zoom",
         .value = "Z",
         .help = "the waveform zoomed Z times, centred on the start handle",
         .section = Section::snapshot,
         .of = "--trim"},
    };
    // The table lives as long as the program's static objects, so callers can hold the reference
    // and needn't copy the vector.
    return table;
}

// Works in two passes: the first measures the widest left column over all sections, the second
// appends the sections padded to that width, so the help texts line up down the whole page. The
// text ends in a newline already, as every row brings its own.
QString usage() {
    // Both passes build the left column through this lambda, so the measured width and the printed
    // text can't drift apart. A row is indented by two spaces, or by four when it has an `of`:
    // --gp-track with its N comes to 4 + 10 + 2 = 16 characters. An option of an option, such as
    // --key under --track-tools, goes no deeper, so only its place in the table shows where it
    // belongs.
    auto column = [](const Option& o) {
        QString head =
            QStringLiteral("  ") + (o.of ? QStringLiteral("  ") : QString()) + QLatin1String(o.flag);
        // Without the null test a flag that takes no value would end in a stray space, which would
        // count towards the width.
        if (o.value) head += QLatin1Char(' ') + QLatin1String(o.value);
        return head;
    };
    // The widest row is --suggested with LINE:SECONDS,... at 2 + 11 + 1 + 16 = 30 characters, so
    // the help texts start after 32. A longer flag or value shifts the help of every row to the
    // right. Long help texts aren't wrapped: they break only where the table has a newline.
    qsizetype width = 0;
    for (const Option& o : options())
        width = std::max(width, column(o).size());

    // These lines are written by hand and don't come from the table, so a change to --no-audio,
    // --script, --shots or --snapshot there has to be made here as well.
    QString text = QStringLiteral("usage: fretvane [--no-audio]\n"
                                  "       fretvane --no-audio --script STEPS [--shots FOLDER]\n"
                                  "       fretvane DEVELOPER-COMMAND [OPTIONS]\n"
                                  "       fretvane --snapshot FILE PICTURE\n");
    // Appends a heading with an empty line above it, then the rows of one section, going through
    // the whole table each time. The calls below therefore set the order of the page, whatever the
    // order of the groups in the table. A row whose section gets no call would still pass read()
    // but be absent from the help.
    auto section = [&](Section which, const QString& title) {
        text += QLatin1Char('\n') + title + QLatin1Char('\n');
        // leftJustified() pads up to the given length, and no column is longer than `width`, so at
        // least two spaces part a flag from its help. At a width of 30, --help takes 8 characters
        // and gets 24 spaces. The help text is decoded as UTF-8 and may go beyond ASCII; flags and
        // values are read as Latin-1 and have to stay within it.
        for (const Option& o : options())
            if (o.section == which)
                // A help text of several lines keeps its later lines under its first.
                text += column(o).leftJustified(width + 2) +
                        QString::fromUtf8(o.help).replace(
                            QLatin1Char('\n'), QLatin1Char('\n') + QString(width + 2, QLatin1Char(' '))) +
                        QLatin1Char('\n');
    };
    section(Section::launch, QStringLiteral("Starting:"));
    section(
        Section::developer,
        QStringLiteral("Developer commands (each prints what it finds and exits; when it fails, it says why\n"
                       "on standard error and exits with status 1, or 2 for a key tool used wrongly):"));
    section(Section::snapshot, QStringLiteral("Pictures:"));
    // Printed last, although these rows stand before the developer commands in the table.
    section(
        Section::state,
        QStringLiteral("The state the window starts in (with --no-audio) or is drawn in (with --snapshot):"));
    return text;
}

// Goes through all the arguments even after it has found something, so both fields can be set:
// `--bogus --help` gives `--bogus` as unknown and help as true, and the caller has to choose which
// one counts. Values are neither checked nor returned.
Reading read(const QStringList& arguments) {
    // The developer flags go in first and the search below stops at the first match. For a flag in
    // both lists, the entry from DevTools::flags() therefore decides whether a value is skipped,
    // and the table's row has to agree with it or the help would promise something else.
    std::vector<DevTools::Flag> known = DevTools::flags();
    for (const Option& o : options())
        known.push_back({o.flag, o.value != nullptr});

    Reading reading;
    // Starts at 1 because the first argument is the program's path. An empty list passes through
    // without a step.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // A stray word or a flag with a single dash, such as `-h`, is passed over without being
        // reported.
        if (!argument.startsWith(QLatin1String("--"))) continue;
        // The whole argument has to match, upper and lower case included. A value joined on, as in
        // `--out=FILE`, doesn't match `--out`: it has to be an argument of its own.
        const auto found = std::find_if(known.begin(), known.end(), [&](const DevTools::Flag& f) {
            return argument == QLatin1String(f.flag);
        });
        if (found == known.end()) {
            // Later unknown flags don't replace the first. Whether an unknown flag was meant to
            // take a value can't be told, so the next argument is examined as usual.
            if (!reading.unknown) reading.unknown = argument;
            continue;
        }
        if (argument == QLatin1String("--help")) reading.help = true;
        // Without this step a value starting with "--" would be taken for a flag. In `--shots
        // --help` the second word is the folder's name, so help stays false. When the flag is the
        // last argument, the index moves past the end, the loop stops and the missing value isn't
        // reported.
        if (found->takesValue) ++i; // its value, whatever it looks like
    }
    return reading;
}

} // namespace fv::CommandLine
