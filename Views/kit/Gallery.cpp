/*
 * Builds a sheet of the kit's controls in chosen states and saves it as a PNG. run reads the
 * command line, render paints the widget tree into an image, and build fills the sheet section by
 * section. The controls are bound to values held by Params, a child of the sheet, so each one
 * shows a state picked here. Focus and hover are set at the end of build, once the sheet is shown,
 * because no user is there to cause them.
 */
#include "kit/Gallery.h"

#include "core/Localization.h"
#include "kit/ChoiceMenu.h"
#include "kit/ChoiceSwitch.h"
#include "kit/ControlMath.h"
#include "kit/Fader.h"
#include "kit/Footswitch.h"
#include "kit/Icons.h"
#include "kit/Knob.h"
#include "kit/LED.h"
#include "kit/LevelMeter.h"
#include "kit/Theme.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <deque>

namespace fv::Gallery {

namespace {

// The gallery's own parameters, written by a `set` that clamps as the model does.
class Params : public QObject {
public:
    // Carries its own copy of the parameter's description, so the clamp in bind has the limits at
    // hand and two bindings to one key stay independent.
    struct Param {
        explicit Param(const ParamInfo& i) : info(i), value(i.defaultValue) {}
        const ParamInfo info;
        Observed<float> value;
    };

    explicit Params(QObject* parent) : QObject(parent) {}

    // A binding to a fresh copy of `key` at `value`, so one parameter can be shown in several states.
    ParamBinding bind(const char* key, float value) {
        // `key` must be one that ParamInfo::find knows, since the result is dereferenced next.
        const ParamInfo* info = ParamInfo::find(QString::fromLatin1(key));
        Param& p = params_.emplace_back(*info);
        // Written as given; the clamp applies only to later writes made through the binding.
        p.value = value;
        return ParamBinding::of(
            p, [&p](vn_param_id, float v) { p.value = std::clamp(v, p.info.min, p.info.max); });
    }

private:
    // A deque, because bind hands out references to its elements: adding at the end leaves the
    // existing ones where they are, while a vector could move them and leave the bindings
    // dangling.
    std::deque<Param> params_;
};

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Keeps a text with angle brackets from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(11, QFont::DemiBold));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Theme::secondary());
    label->setPalette(pal);
    return label;
}

// A panel with a title over a row of items.
class Section : public QWidget {
public:
    // Puts the title above an empty row. add fills the row from left to right, and finish closes
    // it.
    Section(const QString& title, QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 10, 14, 14);
        column->setSpacing(10);
        auto* head = new QLabel(title, this);
        head->setTextFormat(Qt::PlainText);
        head->setFont(Theme::font(12, QFont::Bold));
        QPalette pal = head->palette();
        pal.setColor(QPalette::WindowText, Theme::text());
        head->setPalette(pal);
        column->addWidget(head);
        row_ = new QHBoxLayout;
        row_->setSpacing(18);
        column->addLayout(row_);
    }

    // Adds `item` with a caption under it naming its state.
    template <class W> W* add(W* item, const QString& state) {
        // Items sit at the bottom of their cell, so captions line up under items of different
        // heights. The items arrive without a parent; adding the cell to the row gives them this
        // section as theirs. The item is returned in its own type, so that the caller can go on to
        // set its width or focus.
        auto* cell = new QVBoxLayout;
        cell->setSpacing(6);
        cell->addWidget(item, 0, Qt::AlignHCenter | Qt::AlignBottom);
        cell->addWidget(caption(state, this), 0, Qt::AlignHCenter);
        row_->addLayout(cell);
        return item;
    }
    // The stretch takes the spare width and keeps the cells together at the left. Call it after
    // the last add, or later cells would land to the right of the gap.
    void finish() { row_->addStretch(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half the pen's width, so the 1 point outline falls on whole pixels and is not
        // clipped at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(Theme::panel());
        p.setPen(QPen(Theme::stroke(), 1.0));
        p.drawRoundedRect(box, 10, 10);
    }

private:
    QHBoxLayout* row_;
};

// The icon set at two sizes, each with its name.
class IconSheet : public QWidget {
public:
    static constexpr int kCell = 84;

    // The width follows the number of names, 84 points each, so ten icons would need 840. The list
    // is kept so that painting walks the same names that were measured.
    explicit IconSheet(QWidget* parent) : QWidget(parent), names_(Icons::names()) {
        setFixedSize(int(names_.size()) * kCell, 64);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(Theme::font(9));
        for (int i = 0; i < names_.size(); ++i) {
            // The middle of the cell, 42 in the first one. The large icon spans 22 to 42 and the
            // small one 48 to 60, both centred at y = 14.
            const double x = i * kCell + kCell / 2.0;
            Icons::paint(p, names_[i], QRectF(x - 20, 4, 20, 20), Theme::text());
            Icons::paint(p, names_[i], QRectF(x + 6, 8, 12, 12), Theme::accent());
            p.setPen(Theme::secondary());
            const QRectF box(i * kCell + 2, 32, kCell - 4, 30);
            // A zero-width space after each dot gives the word wrap a place to break a long dotted
            // name.
            p.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                       QString(names_[i]).replace(QLatin1Char('.'), QStringLiteral(".\u200b")));
        }
    }

private:
    QStringList names_;
};

// The root widget, which paints the theme's background over its whole area, the gaps between
// sections included.
class Sheet : public QWidget {
public:
    explicit Sheet(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::background()); }
};

// Sets just these three fields; the rest, such as the label, keep the defaults of Knob::Style. A
// tint left out is passed on as an invalid colour.
Knob::Style knobStyle(double size, QColor tint = QColor(), bool showsValue = false) {
    Knob::Style s;
    s.size = size;
    s.tint = tint;
    s.showsValue = showsValue;
    return s;
}

} // namespace

std::unique_ptr<QWidget> build() {
    auto sheet = std::make_unique<Sheet>();
    // Owned by the sheet, not by this function, so the parameters are still there when the caller
    // paints the controls.
    auto* params = new Params(sheet.get());
    auto* column = new QVBoxLayout(sheet.get());
    column->setContentsMargins(20, 44, 20, 20); // room above the first row for a knob's value bubble
    column->setSpacing(14);

    auto* knobs = new Section(QStringLiteral("Knobs"), sheet.get());
    knobs->add(new Knob(params->bind("amp.gain", 0.0f), knobStyle(44)), QStringLiteral("minimum"));
    knobs->add(new Knob(params->bind("amp.gain", 0.5f), knobStyle(44)), QStringLiteral("middle"));
    knobs->add(new Knob(params->bind("amp.gain", 1.0f), knobStyle(44)), QStringLiteral("maximum"));
    // Kept in a variable because the hover is switched on at the end, after the sheet is shown.
    Knob* hovered = knobs->add(new Knob(params->bind("cab.highcut", 6324.555f), knobStyle(44)),
                               QStringLiteral("hover, log"));
    knobs->add(new Knob(params->bind("delay.time", 380.0f), knobStyle(56, Theme::ok(), true)),
               QStringLiteral("with value"));
    knobs->add(new Knob(params->bind("reverb.mix", 0.25f), knobStyle(36, Theme::bad(), true)),
               QStringLiteral("small"));
    // knobStyle takes no label, so it is set on the returned style.
    Knob::Style longLabel = knobStyle(36);
    longLabel.label = QStringLiteral("Presence and Air");
    knobs->add(new Knob(params->bind("amp.presence", 0.7f), longLabel), QStringLiteral("long label"));
    Knob* focused =
        knobs->add(new Knob(params->bind("amp.treble", 0.35f), knobStyle(44)), QStringLiteral("focus"));
    knobs->finish();
    column->addWidget(knobs);

    auto* switches = new Section(QStringLiteral("Footswitches and lights"), sheet.get());
    switches->add(new Footswitch(params->bind("od.on", 0.0f)), QStringLiteral("off"));
    switches->add(new Footswitch(params->bind("od.on", 1.0f)), QStringLiteral("on"));
    auto* focusedSwitch = switches->add(new Footswitch(params->bind("od.on", 1.0f)), QStringLiteral("focus"));
    // Each colour gives a lit and an unlit light, eight in all, before the single larger one.
    for (const auto& [colour, name] :
         {std::pair{Theme::ok(), "ok"}, std::pair{Theme::warn(), "warn"}, std::pair{Theme::bad(), "bad"},
          std::pair{Theme::accent(), "accent"}}) {
        switches->add(new LED(true, colour, 8), QStringLiteral("%1 on").arg(QLatin1String(name)));
        switches->add(new LED(false, colour, 8), QStringLiteral("off"));
    }
    switches->add(new LED(true, Theme::ok(), 14), QStringLiteral("14 pt"));
    switches->finish();
    column->addWidget(switches);

    auto* choices = new Section(QStringLiteral("Choices"), sheet.get());
    const QStringList delayModes = Choices::delayModes();
    auto* segments =
        choices->add(new ChoiceSwitch(params->bind("delay.mode", 1.0f), delayModes, ChoiceSwitch::Style{}),
                     QStringLiteral("switch"));
    // Fixed at its preferred width, so the row's layout can neither stretch nor squeeze it.
    segments->setFixedWidth(segments->sizeHint().width());
    choices->add(new ChoiceSwitch(params->bind("wah.mode", 0.0f), Choices::wahModes(),
                                  ChoiceSwitch::Style{Theme::ok(), 10}),
                 QStringLiteral("two, tinted"));
    // Chinese and Japanese labels fall back to the CJK font.
    choices->add(new ChoiceSwitch(params->bind("wah.mode", 1.0f),
                                  {QStringLiteral("踏板"), QStringLiteral("オート")},
                                  ChoiceSwitch::Style{Theme::ok(), 10}),
                 QStringLiteral("CJK"));
    auto* focusedSegments = choices->add(new ChoiceSwitch(params->bind("wah.mode", 0.0f), Choices::wahModes(),
                                                          ChoiceSwitch::Style{Theme::accent(), 10}),
                                         QStringLiteral("focus"));
    auto* menu = choices->add(new ChoiceMenu(params->bind("amp.model", 1.0f), Choices::ampModels(),
                                             std::nullopt, ChoiceMenu::Style{}),
                              QStringLiteral("menu"));
    menu->setFixedWidth(150);
    auto* cabs =
        choices->add(new ChoiceMenu(params->bind("cab.model", 2.0f), Choices::cabModels(),
                                    std::vector<int>(Choices::cabOrder.begin(), Choices::cabOrder.end()),
                                    ChoiceMenu::Style{Theme::warn(), 12}),
                     QStringLiteral("ordered"));
    cabs->setFixedWidth(150);
    auto* narrow = choices->add(new ChoiceMenu(params->bind("reverb.type", 4.0f), Choices::reverbTypes(),
                                               std::nullopt, ChoiceMenu::Style{}),
                                QStringLiteral("shrunk"));
    // Much narrower than the 150 of the menus before it, to show how the label copes with little
    // room.
    narrow->setFixedWidth(96);
    auto* focusedMenu = choices->add(new ChoiceMenu(params->bind("mod.mode", 5.0f), Choices::modModeNames(),
                                                    std::nullopt, ChoiceMenu::Style{}),
                                     QStringLiteral("focus"));
    focusedMenu->setFixedWidth(120);
    // The value is 9 but the options are only 0 and 1, so no label belongs to it. This shows the
    // menu with nothing to name.
    auto* unlabelled = choices->add(new ChoiceMenu(params->bind("amp.model", 9.0f), {"Clean", "Crunch"},
                                                   std::vector<int>{0, 1}, ChoiceMenu::Style{}),
                                    QStringLiteral("no label"));
    unlabelled->setFixedWidth(90);
    choices->finish();
    column->addWidget(choices);

    auto* lower = new QHBoxLayout;
    lower->setSpacing(14);
    auto* faders = new Section(QStringLiteral("Faders"), sheet.get());
    const char* bands[] = {"eq.band1", "eq.band2", "eq.band3", "eq.band4", "eq.band5"};
    const float levels[] = {0.0f, 6.0f, -6.0f, 12.0f, -0.3f};
    const char* states[] = {"0", "+6", "-6", "max", "-0.3"};
    // The three arrays are read with one index and must keep the same length and order: i = 1 is
    // the second band at 6.0 with the caption "+6". The label under each fader is the parameter's
    // own name.
    for (int i = 0; i < 5; ++i) {
        const ParamInfo* info = ParamInfo::find(QString::fromLatin1(bands[i]));
        faders->add(new Fader(params->bind(bands[i], levels[i]), info->name, Fader::Style{}),
                    QString::fromLatin1(states[i]));
    }
    faders->add(
        new Fader(params->bind("boost.gain", 8.0f), QStringLiteral("Boost"), Fader::Style{90, Theme::ok()}),
        QStringLiteral("0 to 24"));
    auto* focusedFader = faders->add(
        new Fader(params->bind("eq.level", 2.0f), QStringLiteral("Level"), Fader::Style{90, Theme::warn()}),
        QStringLiteral("focus"));
    faders->finish();
    lower->addWidget(faders);

    auto* meters = new Section(QStringLiteral("Meters"), sheet.get());
    const float dbs[] = {-70.0f, -40.0f, -18.0f, -9.0f, -1.0f, 6.0f};
    for (float db : dbs) {
        auto* m = new LevelMeterView(false);
        m->setFixedSize(8, 150);
        // The level is set once; nothing feeds the meter afterwards, so the picture shows this
        // reading.
        m->showLevel(meterLevel(db));
        meters->add(m, QStringLiteral("%1 dB").arg(db, 0, 'f', 0));
    }
    // A plain holder that lets four horizontal meters share one cell and one caption.
    auto* bars = new QWidget(meters);
    auto* barColumn = new QVBoxLayout(bars);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(10);
    for (float db : {-30.0f, -12.0f, -4.0f, 0.0f}) {
        auto* m = new LevelMeterView(true);
        m->setFixedSize(180, 6);
        m->showLevel(meterLevel(db));
        barColumn->addWidget(m);
    }
    meters->add(bars, QStringLiteral("horizontal: -30, -12, -4, 0 dB"));
    meters->finish();
    // The stretch factor gives the width left beside the faders to this section.
    lower->addWidget(meters, 1);
    column->addLayout(lower);

    auto* icons = new Section(QStringLiteral("Icons"), sheet.get());
    icons->add(new IconSheet(icons), QStringLiteral("our own set"));
    icons->finish();
    column->addWidget(icons);

    // Only now are all sections in place, so the layout can work out the full size; fixing it
    // keeps the window from being resized afterwards.
    sheet->adjustSize();
    sheet->setFixedSize(sheet->sizeHint());
    // Shown and made active before the focus is set, because a widget in a hidden window cannot
    // hold the focus yet.
    sheet->show();
    QApplication::setActiveWindow(sheet.get());
    focused->setFocus(Qt::TabFocusReason);
    // Only one widget can have the real focus, and the knob has it. The other four are told to
    // show it.
    for (ParamControl* control :
         {static_cast<ParamControl*>(focusedSwitch), static_cast<ParamControl*>(focusedMenu),
          static_cast<ParamControl*>(focusedSegments), static_cast<ParamControl*>(focusedFader)})
        control->setFocusShown(true);
    hovered->setHovering(true);
    return sheet;
}

QImage render(double scale) {
    std::unique_ptr<QWidget> sheet = build();
    // Lets the pending show, layout and focus events be handled before anything is painted.
    QCoreApplication::processEvents();
    // The image has scale times as many pixels each way: at 2.0, a sheet of 1000 by 800 gives 2000
    // by 1600. With the pixel ratio set before painting, the widgets go on drawing in points and
    // fill the whole image.
    QImage image(sheet->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Theme::background());
    sheet->render(&image);
    return image;
}

// Works on the raw arguments, so it can be asked before a QApplication exists. The program's name
// is skipped, and the option must match exactly.
bool requested(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gallery") == 0) return true;
    return false;
}

int run(int argc, char** argv) {
    // Qt picks its platform while QApplication is being constructed, so this must come first. The
    // offscreen one needs no display; a platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--snapshot"));
    // An index of -1 means the option is absent. The second test needs a file name after it: with
    // three arguments and the option last, at is 2, and 2 + 1 reaches the size, so the usage
    // message is printed.
    if (at < 1 || at + 1 >= args.size()) {
        std::fputs("fretvane: --gallery needs --snapshot FILE.\n", stderr);
        return 1;
    }
    const QString path = args[at + 1];
    // The format is named, so the file is a PNG whatever its extension. A failed write gives exit
    // code 1, as a missing file name does.
    if (!render(2.0).save(path, "PNG")) {
        std::fprintf(stderr, "fretvane: couldn't write %s.\n", qPrintable(path));
        return 1;
    }
    return 0;
}

} // namespace fv::Gallery
