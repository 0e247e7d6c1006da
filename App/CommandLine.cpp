#include "CommandLine.h"

#include "DevTools.h"

namespace fv::CommandLine {

const std::vector<Option>& options() {
    static const std::vector<Option> table = {
        {.flag = "--no-audio", .help = "start without audio and without saving anything"},
        {.flag = "--help", .help = "print this text and exit"},

        {.flag = "--sheet-of",
         .value = "FILE",
         .help = "print what the sheet reader finds in a sheet or Guitar Pro file",
         .section = Section::developer},
        {.flag = "--gp-track",
         .value = "N",
         .help = "the Guitar Pro track to read, counted from 1 (default: the first fretted track that plays)",
         .section = Section::developer,
         .of = "--sheet-of"},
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

        {.flag = "--snapshot",
         .value = "FILE",
         .help = "draw a picture into the PNG FILE at scale 2, without a display; what it shows:",
         .section = Section::snapshot},
        {.flag = "--gallery",
         .help = "every control of the control kit in its states",
         .section = Section::snapshot,
         .of = "--snapshot"},
    };
    return table;
}

QString usage() {
    auto column = [](const Option& o) {
        QString head =
            QStringLiteral("  ") + (o.of ? QStringLiteral("  ") : QString()) + QLatin1String(o.flag);
        if (o.value) head += QLatin1Char(' ') + QLatin1String(o.value);
        return head;
    };
    qsizetype width = 0;
    for (const Option& o : options())
        width = std::max(width, column(o).size());

    QString text = QStringLiteral("usage: fretvane [--no-audio]\n"
                                  "       fretvane DEVELOPER-COMMAND [OPTIONS]\n"
                                  "       fretvane --snapshot FILE PICTURE\n");
    auto section = [&](Section which, const QString& title) {
        text += QLatin1Char('\n') + title + QLatin1Char('\n');
        for (const Option& o : options())
            if (o.section == which)
                text += column(o).leftJustified(width + 2) + QString::fromUtf8(o.help) + QLatin1Char('\n');
    };
    section(Section::launch, QStringLiteral("Starting:"));
    section(
        Section::developer,
        QStringLiteral("Developer commands (each prints what it finds and exits; when it fails, it says why\n"
                       "on standard error and exits with status 1):"));
    section(Section::snapshot, QStringLiteral("Pictures:"));
    return text;
}

Reading read(const QStringList& arguments) {
    std::vector<DevTools::Flag> known = DevTools::flags();
    for (const Option& o : options())
        known.push_back({o.flag, o.value != nullptr});

    Reading reading;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith(QLatin1String("--"))) continue;
        const auto found = std::find_if(known.begin(), known.end(), [&](const DevTools::Flag& f) {
            return argument == QLatin1String(f.flag);
        });
        if (found == known.end()) {
            if (!reading.unknown) reading.unknown = argument;
            continue;
        }
        if (argument == QLatin1String("--help")) reading.help = true;
        if (found->takesValue) ++i; // its value, whatever it looks like
    }
    return reading;
}

} // namespace fv::CommandLine
