// Every text a view shows goes through the translation tables: the window and the panels over it are
// opened in a row of states under a table that turns each looked-up text into full-width letters, and
// every text they then draw, every tooltip, picker entry and menu title is read back. A run of plain
// Latin letters that is not a name (a preset, a device, a chord, a unit) was never looked up. Every text
// looked up must then stand, translated, in the Chinese and the Japanese tables.
#include "ModelTestSupport.h"

#include "core/Localization.h"
#include "kit/DarkTheme.h"
#include "notation/ChordQuality.h"
#include "rig/ParamInfo.h"
#include "track/ChordSuggestion.h"
#include "window/LaunchState.h"
#include "window/MainWindow.h"

#include <vn_engine.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextItem>
#include <QTranslator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

using fv::AppModel;

// ---- The marking table

// Turns ASCII letters into their full-width forms, leaving placeholders ("%1", "%n", "%L1") whole.
QString marked(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('%') && i + 1 < text.size()) {
            out += c;
            out += text[++i];
            continue;
        }
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            out += QChar(char16_t(c.unicode() - 0x21 + 0xFF01));
        else
            out += c;
    }
    return out;
}

struct Lookup {
    QString context;
    QString source;
    bool operator<(const Lookup& o) const {
        return std::tie(context, source) < std::tie(o.context, o.source);
    }
};

class MarkingTable final : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* = nullptr,
                      int = -1) const override {
        const QString text = QString::fromUtf8(source);
        looked.insert({QString::fromUtf8(context), text});
        return marked(text);
    }
    bool isEmpty() const override { return false; }
    mutable std::set<Lookup> looked;
};

// ---- Reading back what is drawn

class TextRecorder final : public QPaintEngine {
public:
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
};

class TextDevice final : public QPaintDevice {
public:
    explicit TextDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable TextRecorder engine;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(m);
        }
    }

private:
    QSize size_;
};

// Where a shown text came from, for the message when it is left in English.
struct Shown {
    QString text;
    QString where;
};

void readMenu(QMenu* menu, const QString& where, std::vector<Shown>& out) {
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible()) continue;
        out.push_back({action->text(), where + QStringLiteral(" menu")});
        if (!action->toolTip().isEmpty() && action->toolTip() != action->text())
            out.push_back({action->toolTip(), where + QStringLiteral(" menu tooltip")});
        if (QMenu* sub = action->menu()) readMenu(sub, where, out);
    }
}

// Everything the open windows show: what they draw, their widgets' tooltips, the pickers' entries, the
// text fields' hints and the menus' titles.
std::vector<Shown> readWindows() {
    std::vector<Shown> out;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::ToolTip) continue;
        const QString where = window->objectName().isEmpty()
                                  ? QString::fromLatin1(window->metaObject()->className())
                                  : window->objectName();
        TextDevice device(window->size());
        window->render(&device);
        for (const QString& t : device.engine.texts)
            out.push_back({t, where});
        if (window->windowType() != Qt::Window || window->isModal())
            out.push_back({window->windowTitle(), where + QStringLiteral(" title")});
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        widgets.prepend(window);
        for (QWidget* w : widgets) {
            if (!w->isVisibleTo(window)) continue;
            const QString name =
                where + QLatin1Char('/') +
                (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                           : w->objectName());
            if (!w->toolTip().isEmpty()) out.push_back({w->toolTip(), name + QStringLiteral(" tooltip")});
            if (auto* combo = qobject_cast<QComboBox*>(w))
                for (int i = 0; i < combo->count(); ++i)
                    out.push_back({combo->itemText(i), name + QStringLiteral(" entry")});
            if (auto* field = qobject_cast<QLineEdit*>(w); field && !field->placeholderText().isEmpty())
                out.push_back({field->placeholderText(), name + QStringLiteral(" hint")});
            if (auto* bar = qobject_cast<QMenuBar*>(w))
                for (QAction* action : bar->actions())
                    if (QMenu* menu = action->menu()) {
                        out.push_back({action->text(), name});
                        readMenu(menu, name, out);
                    }
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                if (QMenu* menu = button->findChild<QMenu*>()) readMenu(menu, name, out);
        }
    }
    return out;
}

// A run of two or more plain Latin letters, which a marked text never has.
const QRegularExpression& latinWord() {
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z'’]*[A-Za-z]"));
    return word;
}

// A chord written out ("Em", "Cmaj7"): a root and a quality the chord table knows.
bool isChordName(const QString& word) {
    const std::optional<fv::Chord> chord = fv::Chord::parse(word.toStdString());
    return chord && fv::ChordQuality::lookup(fv::Chord::normalize(chord->suffix)) != nullptr;
}

// ---- The states the window is opened in

// What a table gives for each text it holds, by context and English wording; unfinished ones give none.
using Table = std::map<Lookup, QString>;

Table readTables(const QString& language) {
    Table table;
    QDirIterator files(QStringLiteral(FV_SOURCE_DIR "/Model"), {QStringLiteral("*_%1.ts").arg(language)},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        QXmlStreamReader xml(&file);
        QString context, source;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QLatin1String("name")) context = xml.readElementText();
            if (xml.name() == QLatin1String("source")) source = xml.readElementText();
            if (xml.name() == QLatin1String("translation")) {
                const QString type = xml.attributes().value(QLatin1String("type")).toString();
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (type.isEmpty() && !text.isEmpty()) table[{context, source}] = text;
            }
        }
    }
    return table;
}

class TranslatedTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        fv::installTranslations(QStringLiteral("none"));
        QCoreApplication::installTranslator(&table);
        fv::applyDarkTheme(*qApp);
    }
    void TearDown() override {
        close();
        QCoreApplication::removeTranslator(&table);
    }

    void open(const QStringList& arguments) {
        fv::AppServices s;
        s.createEngine = [] { return fv::test::sharedEngine(); };
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        s.musicFolder = dir.filePath(QStringLiteral("Music"));
        s.clock = clock;
        s.midi = std::make_shared<fv::MIDIService>();
        model = std::make_unique<AppModel>(false, s);
        model->refreshDevices();
        window = std::make_unique<fv::MainWindow>(*model);
        window->show();
        fv::test::drainEvents();
        // As the program does: the flags once the window is on screen.
        QStringList all{QStringLiteral("fretvane"), QStringLiteral("--no-audio")};
        fv::LaunchState::apply(*model, all + arguments, {});
        fv::test::drainEvents();
    }
    void close() {
        window.reset();
        model.reset();
        fv::test::drainEvents();
    }

    // Words the window shows as they are: the names of presets, devices and chords, the release's notes,
    // the brand, the keys of shortcuts, folders.
    QSet<QString> names() const {
        QSet<QString> words{QStringLiteral("Fretvane"), QStringLiteral("AMPLIFICATION"),
                            QStringLiteral("Ctrl"),     QStringLiteral("Shift"),
                            QStringLiteral("Alt"),      QStringLiteral("Meta")};
        auto add = [&](const QString& text) {
            for (const QRegularExpressionMatch& m : latinWord().globalMatch(text))
                words.insert(m.captured());
        };
        for (const fv::Preset& p : model->presets())
            add(p.name);
        // A device's name and the names it gives its channels ("1: Inst 1").
        for (const fv::AudioDevice& d : model->devices()) {
            add(d.name);
            for (bool input : {true, false})
                for (const QString& channel : model->channelNames(d, input))
                    add(channel);
        }
        for (const fv::Chord& c : model->chordBook.chords())
            add(QString::fromStdString(c.display()));
        for (const fv::AppLanguage::Choice& c : fv::AppLanguage::choices())
            add(c.title);
        for (const QString& note : fv::LaunchState::demonstrationRelease().notes.value_or(QStringList()))
            add(note);
        // The sheet's words, the chord names and suffixes, the folders' names as the libraries head them.
        add(QString::fromStdString(model->chordBook.lyrics()));
        for (const fv::ChordQuality& q : fv::ChordQuality::all())
            add(QString::fromStdString(q.suffix));
        for (const QString& folder : {model->trackFolder(), model->sheetFolder()}) {
            add(QFileInfo(folder).fileName());
            add(QFileInfo(folder).fileName().toUpper());
        }
        if (const auto& found = model->chordSuggestion()) add(found->trackName);
        return words;
    }

    QTemporaryDir dir;
    std::shared_ptr<fv::test::ManualClock> clock = std::make_shared<fv::test::ManualClock>();
    MarkingTable table;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<fv::MainWindow> window;
};

TEST_F(TranslatedTextsTest, EveryTextShownIsLookedUpAndTranslated) {
    // Some texts are made once per process, in the language of that moment (the names of the choices):
    // the check runs in a process of its own, where they are made under the marking table.
    constexpr const char* kAlone = "FV_TRANSLATED_TEXTS_ALONE";
    if (!qEnvironmentVariableIsSet(kAlone)) {
        QProcess alone;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kAlone), QStringLiteral("1"));
        alone.setProcessEnvironment(env);
        alone.setProcessChannelMode(QProcess::MergedChannels);
        alone.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=TranslatedTextsTest.EveryTextShownIsLookedUpAndTranslated")});
        const bool ended = alone.waitForFinished(600000);
        if (!ended) alone.kill();
        ASSERT_TRUE(ended) << "awaited the check's own process for 10 minutes";
        EXPECT_EQ(alone.exitCode(), 0) << alone.readAll().toStdString();
        return;
    }
    struct State {
        const char* name;
        QStringList arguments;
        std::function<void(AppModel&)> open = {};
        std::function<void(const QTemporaryDir&)> before = {}; // the files the model finds at its start
    };
    const QString sheet = QStringLiteral(FV_TEST_DATA "/sheets/western.utf8.cho");
    auto suggestion = [](AppModel& m) {
        fv::ChordSuggestion found;
        found.trackName = QStringLiteral("demo");
        found.bpm = 96;
        found.tuningCents = 22;
        for (int bar = 0; bar < 4; ++bar)
            found.bars.push_back({bar * 2.5, (bar + 1) * 2.5, {*fv::Chord::parse(bar % 2 ? "G" : "Em")}});
        m.chordSuggestion = found;
    };
    const State states[] = {
        {"tone page", {QStringLiteral("--tone")}},
        {"full rig", {QStringLiteral("--rig"), QStringLiteral("--all-pedals"), QStringLiteral("--advanced")}},
        {"impulse-response cabinet",
         {QStringLiteral("--rig"), QStringLiteral("--advanced")},
         [](AppModel& m) { m.set(VN_PARAM_CAB_MODEL, float(fv::Choices::kUserIRCabinet)); }},
        {"chord panel",
         {QStringLiteral("--tone"), QStringLiteral("--chords"), QStringLiteral("C,G,Am,F"),
          QStringLiteral("--select"), QStringLiteral("Am")}},
        {"chord picker",
         {QStringLiteral("--chords"), QStringLiteral("C,G")},
         [](AppModel& m) { m.chordBook.pickerOpen = true; }},
        {"song start page", {}, [](AppModel& m) { m.chordBook.lyricsVisible = true; }},
        {"song page",
         {QStringLiteral("--lyrics"), sheet, QStringLiteral("--progression"), QStringLiteral("C G | Am F")}},
        {"sheet library",
         {QStringLiteral("--lyrics"), sheet},
         [](AppModel& m) { m.showSheetLibrary = true; }},
        {"settings", {QStringLiteral("--advanced")}, [](AppModel& m) { m.showAudioSettings = true; }},
        {"settings unreadable",
         {},
         nullptr,
         [](const QTemporaryDir& d) { QDir().mkpath(d.filePath(QStringLiteral("config/Fretvane.ini"))); }},
        {"meeting mode", {QStringLiteral("--meeting")}},
        {"setup guide", {}, [](AppModel& m) { m.showSetup = true; }},
        {"update panel", {QStringLiteral("--update-ready")}},
        {"track library", {QStringLiteral("--track-library")}},
        {"track tools", {}, [](AppModel& m) { m.showTrackTools = true; }},
        {"chord review", {}, suggestion},
        {"tuner", {}, [](AppModel& m) { m.showTuner = true; }},
    };
    std::map<QString, std::set<QString>> left; // text → where
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        QDir(dir.filePath(QStringLiteral("config"))).removeRecursively();
        if (state.before) state.before(dir);
        open(state.arguments);
        if (state.open) state.open(*model);
        fv::test::drainEvents();
        const QSet<QString> allowed = names();
        if (qEnvironmentVariableIsSet("FV_DEBUG_TEXTS"))
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    qInfo() << state.name << w->objectName() << w->metaObject()->className() << w->size();
        // Paths and host names are shown as they are.
        static const QRegularExpression places(QStringLiteral("/\\S+|\\b[a-z]+(\\.[a-z]+)+\\b"));
        for (const Shown& shown : readWindows())
            for (const QRegularExpressionMatch& m :
                 latinWord().globalMatch(QString(shown.text).remove(places))) {
                const QString word = m.captured();
                // Fret codes (x for a string not played) and chord names are no words.
                if (allowed.contains(word) || word.count(QLatin1Char('x')) == word.size() ||
                    isChordName(word))
                    continue;
                left[shown.text].insert(QString::fromLatin1(state.name) + QStringLiteral(": ") + shown.where);
            }
        close();
    }
    for (const auto& [text, where] : left)
        ADD_FAILURE() << "left in English: \"" << text.toStdString() << "\" in "
                      << QStringList(where.begin(), where.end()).join(QStringLiteral(", ")).toStdString();

    // Everything looked up stands translated in both tables, under the context it was looked up in.
    for (const char* language : {"zh", "ja"}) {
        const Table translated = readTables(QString::fromLatin1(language));
        ASSERT_FALSE(translated.empty());
        for (const Lookup& l : table.looked) {
            // Qt's own texts (its shortcuts' key names) and texts without a word to translate.
            const bool qts =
                l.context.size() > 1 && l.context[0] == QLatin1Char('Q') && l.context[1].isUpper();
            if (qts || !latinWord().match(l.source).hasMatch()) continue;
            EXPECT_TRUE(translated.count(l)) << "no " << language << " text for \"" << l.source.toStdString()
                                             << "\" in the context " << l.context.toStdString();
        }
    }
}

} // namespace
