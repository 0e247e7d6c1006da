/*
 * Turns command-line flags into model state and then into one PNG picture. `render` applies the
 * model flags first, since the panels are built from the model, and offers the model to each
 * content case in turn. Only when no case draws or reports a failure do the page flags follow, and
 * a `ContentView` is built from the result. Both routes end in `draw`, which lays the widget out
 * off screen and paints it into an image for `write` to encode. The flags change the model passed
 * in, and nothing here puts it back.
 */
#include "window/Snapshot.h"

#include "core/AppModel.h"
#include "sheet/SheetFile.h"
#include "song/Progression.h"
#include "song/SheetSync.h"
#include "window/ContentSize.h"
#include "window/ContentView.h"
#include "window/LaunchState.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace fv::Snapshot {
namespace {

QString flag(const char* text) {
    return QString::fromLatin1(text);
}

// The line goes out as UTF-8 with its length counted in bytes, so a path with accented letters is
// written whole.
void writeError(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

void applyModelFlags(AppModel& model, const QStringList& args) {
    using LaunchState::has;
    using LaunchState::value;
    // The number is a zero-based place in the preset list: with three presets, 0 to 2 load one and
    // 3 is ignored. The range is tested before the list is indexed.
    if (auto text = value(args, flag("--preset")))
        if (std::optional<int> n = LaunchState::wholeNumber(*text);
            n && *n >= 0 && *n < int(model.presets().size()))
            model.load(model.presets()[size_t(*n)]);
    if (has(args, flag("--user-ir"))) model.set(VN_PARAM_CAB_MODEL, 3);
    if (auto path = value(args, flag("--ir"))) {
        const bool ok = model.loadIR(*path, true);
        writeError(QStringLiteral("IR load ") + (ok ? QStringLiteral("ok") : QStringLiteral("failed")) +
                   QStringLiteral(": ") + model.irName().value_or(model.irError().value_or(QString())));
    }
    // A fixed reading whose parts agree: 7 cents under the 110 Hz of A2 is about 109.56 Hz, given
    // here as 109.6.
    if (has(args, flag("--tuner"))) {
        TunerModel& t = model.tuner;
        t.hasPitch = true;
        t.note = QStringLiteral("A");
        t.octave = 2;
        t.cents = -7;
        t.frequency = 109.6f;
        t.target = 45;
        t.string = 1;
        model.showTuner = true;
    }
    if (auto text = value(args, flag("--chords"))) {
        for (const Chord& chord : LaunchState::chordList(*text))
            model.chordBook.add(chord);
        model.chordBook.visible = true;
    }
    if (auto text = value(args, flag("--progression"))) {
        model.chordBook.setProgression(text->toStdString());
        model.chordBook.showsProgression = true;
        model.chordBook.visible = true;
        model.chordBook.playhead = std::pair(1, 0);
    }
}

// The order matters. The sheet is loaded before the steps that work on it, and the visibility of
// the lyrics is settled before performance mode is decided from it.
void applyPageFlags(AppModel& model, const QStringList& args) {
    using LaunchState::has;
    using LaunchState::value;
    ChordBook& book = model.chordBook;
    if (auto path = value(args, flag("--lyrics"))) {
        const SheetFile::ReadResult read = SheetFile::read(path->toStdString());
        if (read) model.show(read.sheet(), *path);
    }
    if (auto name = value(args, flag("--flash")))
        if (std::optional<Chord> chord = Chord::parse(name->toStdString())) book.flash(*chord);
    if (auto text = value(args, flag("--transpose")))
        if (std::optional<int> n = LaunchState::wholeNumber(*text)) model.transposeSong(*n);
    if (auto name = value(args, flag("--select")))
        if (std::optional<Chord> chord = Chord::parse(name->toStdString())) book.show(*chord);
    // Comes after "--select", so with both flags the chord being placed is the last one shown.
    if (auto name = value(args, flag("--placing")))
        if (std::optional<Chord> chord = Chord::parse(name->toStdString())) {
            book.show(*chord);
            book.placing = *chord;
        }
    // Scrolling in time with the progression, as the window starts with it: the play button lit.
    if (has(args, flag("--rhythm"))) {
        book.rhythmScroll = true;
        book.lyricsScrolling = true;
    }
    const std::optional<QString> synced = value(args, flag("--synced"));
    const std::optional<QString> suggested = value(args, flag("--suggested"));
    // Either list is enough. The transport is only marked as holding a track, with no audio read,
    // and its path is the same "demo" that `demoSync` names as its track. The sheet must already
    // be in the book, because the items are looked up in it.
    if (synced || suggested) {
        model.transport.trackLoaded = true;
        model.transport.trackLength = 200;
        model.trackPath = QStringLiteral("demo");
        book.sync = demoSync(book.sheet(), synced, suggested);
    }
    // What counts is whether the flags are present, not whether a sheet was read. "--tone" has a
    // say only when both are absent.
    if (!has(args, flag("--lyrics")) && !has(args, flag("--song"))) {
        book.lyricsVisible = false;
        model.showsFullRig = !has(args, flag("--tone"));
    }
    // These are assigned rather than only switched on, so a missing flag turns its setting off.
    // Performance mode also needs the lyrics to be visible.
    model.showsAllPedals = has(args, flag("--all-pedals"));
    model.advanced = has(args, flag("--advanced"));
    model.performanceMode = has(args, flag("--performance")) && book.lyricsVisible();
}

// The "--line" to highlight and the "--aim" place (line,cell,character) of the sheet.
ContentView::StillSheet stillSheet(const QStringList& args) {
    ContentView::StillSheet still;
    if (auto text = LaunchState::value(args, flag("--line"))) still.line = LaunchState::wholeNumber(*text);
    if (auto text = LaunchState::value(args, flag("--aim"))) {
        std::vector<int> numbers;
        // Remembers whether an item failed to read, which the count alone would miss: "3,x,0,5"
        // leaves three numbers but gives no aim, while "3,0,5" gives one.
        bool whole = true;
        const QStringList items = text->split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& item : items) {
            const std::optional<int> n = LaunchState::wholeNumber(item);
            whole = whole && n.has_value();
            if (n) numbers.push_back(*n);
        }
        if (whole && numbers.size() == 3) still.aim = LyricTarget{numbers[0], numbers[1], numbers[2]};
    }
    return still;
}

// Draws the widget at its size (a panel's own size when nothing fixed it) off screen, at scale 2.
QImage draw(QWidget& view) {
    // Showing the widget is what gets it laid out; this attribute, set beforehand, keeps it from
    // appearing on the screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // Layouts that showing asked for (a scaled rig widens its knobs) settle before the picture is taken.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage image;
    if (!view.size().isEmpty()) {
        // A view of 1280 × 956 points gets 2560 × 1912 pixels. The pixel ratio has to be set
        // before rendering, or the view would fill only the top left quarter. The fill is needed
        // because a new QImage holds uninitialised pixels.
        image = QImage(view.size() * kScale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(kScale);
        image.fill(Qt::transparent);
        view.render(&image);
    }
    view.hide();
    return image;
}

} // namespace

SheetSync demoSync(const LyricSheet& sheet, const std::optional<QString>& synced,
                   const std::optional<QString>& suggested) {
    SheetSync sync;
    sync.track = "demo";
    sync.match = 0.8;
    auto points = [&](const std::optional<QString>& list, SyncAnchor::Source source,
                      std::optional<double> confidence, std::vector<SyncAnchor>& into) {
        if (!list) return;
        for (const QString& item : list->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList parts = item.split(QLatin1Char(':'), Qt::SkipEmptyParts);
            if (parts.size() != 2) continue;
            const std::optional<int> line = LaunchState::wholeNumber(parts[0]);
            const std::optional<double> time = LaunchState::decimal(parts[1]);
            if (!line || !time) continue;
            // The number is matched against the line's `id`, not its position in the sheet.
            const auto found = std::find_if(sheet.lines.begin(), sheet.lines.end(),
                                            [&](const LyricLine& l) { return l.id == *line; });
            if (found == sheet.lines.end()) continue;
            const std::optional<std::string> text = syncText(*found);
            if (!text) continue;
            SyncAnchor anchor;
            anchor.line = *line;
            anchor.text = *text;
            anchor.time = *time;
            anchor.source = source;
            anchor.confidence = confidence;
            into.push_back(std::move(anchor));
        }
    };
    points(synced, SyncAnchor::Source::tapped, std::nullopt, sync.anchors);
    std::stable_sort(sync.anchors.begin(), sync.anchors.end(),
                     [](const SyncAnchor& a, const SyncAnchor& b) { return a.line < b.line; });
    points(suggested, SyncAnchor::Source::chords, 0.8, sync.suggestions);
    return sync;
}

QString unreadable(const QString& path, const DecodeError& error) {
    QString text = QStringLiteral("can't read ") + path;
    if (!error.description.isEmpty()) text += QStringLiteral(": ") + error.description;
    return text;
}

QSize frame(const AppModel& model) {
    // Reads the visibility as it is now, so the page flags must be applied before this is called.
    // The taller frame adds 176 points.
    const bool tallChordBar = !model.chordBook.lyricsVisible() && model.chordBook.visible();
    return {1280, tallChordBar ? 1132 : 956};
}

std::optional<QSize> requestedSize(const QStringList& arguments) {
    // A value that does not read gives the same empty result as a missing flag, and `render` then
    // falls back to `frame`.
    if (auto text = LaunchState::value(arguments, flag("--window-size")))
        if (std::optional<QSize> size = LaunchState::windowSize(*text)) return ContentSize::fitted(*size);
    return std::nullopt;
}

QImage render(AppModel& model, const QStringList& arguments, QString* failure) {
    return render(model, arguments, contentCases(), failure);
}

QImage render(AppModel& model, const QStringList& arguments, const std::vector<ContentCase>& cases,
              QString* failure) {
    applyModelFlags(model, arguments);
    QString unmade;
    for (const ContentCase& c : cases) {
        // Calling an empty std::function would throw, so a case without `make` is skipped first.
        if (!c.make) continue;
        QString why;
        if (std::unique_ptr<QWidget> panel = c.make(model, arguments, why)) return draw(*panel);
        // Only the first reason is kept, and the loop goes on: a later case that gives a panel
        // still wins, and the reason is then dropped.
        if (!why.isEmpty() && unmade.isEmpty())
            unmade = QStringLiteral("can't draw the %1: %2").arg(QString::fromLatin1(c.name), why);
    }
    // A panel that was asked for is not stood in for by the window.
    if (!unmade.isEmpty()) {
        // The caller's string is written only here; a picture that succeeds leaves it as it was.
        if (failure) *failure = unmade;
        return {};
    }

    applyPageFlags(model, arguments);
    // At a size asked for, the content is drawn as the window draws it there: the tone page with its
    // bar, the rig scaled to fit.
    const std::optional<QSize> size = requestedSize(arguments);
    ContentView view(model, size ? ContentView::Kind::window : ContentView::Kind::snapshot, nullptr,
                     stillSheet(arguments));
    // `frame` is asked after the page flags, which decide whether the lyrics and the chord panel
    // are visible.
    view.setFixedSize(size.value_or(frame(model)));
    return draw(view);
}

bool write(const QImage& image, const QString& path) {
    // The PNG is made in memory before the file is opened, so a picture that can't be encoded
    // never truncates a file already at the path. A null picture, such as `draw` returns for a
    // widget with an empty size, stops here too.
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        writeError(QStringLiteral("snapshot failed"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool written = file.write(png) == png.size();
    file.close();
    return written;
}

} // namespace fv::Snapshot
