/*
 * Shows the setup guide one step at a time between a fixed header and footer. The step and the
 * decisions live in `state_`; this class turns them into widgets and passes presses back. There
 * are two ways to update: rebuild replaces the whole page when the step, devices or configuration
 * change, and refreshLive only writes new readings into the widgets of the present page. Each
 * rebuild ends with refreshLive, because the pages are built with empty labels. Choosing a row
 * does not touch the page itself: the page follows once a watched model field changes.
 */
#include "setup/SetupGuideView.h"

#include "core/AppModel.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "kit/ToneColor.h"
#include "setup/LevelBar.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

namespace fv {
namespace {

namespace G = SetupGuide;
using Step = G::Step;

// One fixed translation context, so that the free functions and helper classes here find the same
// entries as the view.
QString tx(const char* text) {
    return QCoreApplication::translate("SetupGuideView", text);
}

// Sets only the WindowText role, which is enough because `words` ties its labels to that role.
void setColor(QLabel* label, const QColor& color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

// Plain text (names of devices are never rich text) in the UI face.
QLabel* words(const QString& shown, double points, QFont::Weight weight, const QColor& color, QWidget* parent,
              bool wraps = false) {
    auto* label = new QLabel(shown, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(points, weight));
    label->setWordWrap(wraps);
    // Inside a row that is a button a label would take the button's text role otherwise.
    label->setForegroundRole(QPalette::WindowText);
    setColor(label, color);
    return label;
}

QLabel* caps(const QString& shown, QWidget* parent) {
    QLabel* label = words(shown, 11, Theme::kHeavy, Theme::secondary(), parent);
    // The font is copied, changed and set again, as a label only hands out a constant reference to
    // its own.
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    label->setFont(f);
    return label;
}

// One symbol of the icon set in a box of its own.
class Symbol final : public QWidget {
public:
    // The height follows the symbol with about a pixel to spare on each side: size 16 gives 18,
    // size 15 gives 17. Being transparent to the mouse, a symbol inside a RowButton lets the press
    // reach the button.
    Symbol(const QString& name, double size, const QColor& color, int boxWidth, QWidget* parent)
        : QWidget(parent), name_(name), size_(size), color_(color) {
        setFixedSize(boxWidth, static_cast<int>(std::ceil(size + 2)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centres the symbol: size 15 in a box 26 wide starts 5.5 from the left.
        const QRectF box((width() - size_) / 2, (height() - size_) / 2, size_, size_);
        Icons::paint(p, name_, box, color_);
    }

private:
    QString name_;
    double size_;
    QColor color_;
};

// Both marks have the same size and box, so a row's layout is the same whether it is selected or
// not.
Symbol* mark(bool selected, QWidget* parent) {
    return selected ? new Symbol(QStringLiteral("checkmark.circle.fill"), 16, Theme::accent(), 18, parent)
                    : new Symbol(QStringLiteral("circle"), 16, Theme::withOpacity(Theme::secondary(), 0.5),
                                 18, parent);
}

// A rounded card behind its children.
class Card final : public QWidget {
public:
    Card(const QColor& fill, double radius, const QColor& outline, double outlineWidth, QWidget* parent)
        : QWidget(parent), fill_(fill), radius_(radius), outline_(outline), outlineWidth_(outlineWidth) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half the outline's width, so that the stroke, centred on the path, is not cut off at the
        // widget's edge. With a width of 0 there is no inset and no stroke.
        const double inset = outlineWidth_ / 2;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius_, radius_);
        p.fillPath(shape, fill_);
        if (outlineWidth_ > 0 && outline_.alpha() > 0) p.strokePath(shape, QPen(outline_, outlineWidth_));
    }

private:
    QColor fill_;
    double radius_;
    QColor outline_;
    double outlineWidth_;
};

// A whole row that is one button; its labels and symbols let the presses through.
class RowButton final : public QAbstractButton {
public:
    // Checkable so that the button itself carries the selected state for painting. A click still
    // sends `clicked`, but does not change that state, as nextCheckState is empty; a new selection
    // shows when rebuild makes new buttons.
    RowButton(bool selected, bool card, QWidget* parent) : QAbstractButton(parent), card_(card) {
        setCheckable(true);
        setChecked(selected);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
    // The three size functions defer to the row's layout, so a note that wraps makes the button
    // taller. rowList relies on them to add up heights before anything is laid out.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    bool hasHeightForWidth() const override { return layout() && layout()->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return layout() ? layout()->totalHeightForWidth(w) : -1; }

protected:
    void nextCheckState() override {} // the model says what is chosen
    void paintEvent(QPaintEvent*) override {
        if (!card_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isChecked();
        QPainterPath shape;
        // The inset of 0.75 is half the outline of 1.5 drawn when the row is chosen.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 8, 8);
        p.fillPath(shape, on ? Theme::withOpacity(Theme::accent(), 0.12) : QColor(255, 255, 255, 13));
        if (on) p.strokePath(shape, QPen(Theme::accent(), 1.5));
    }

private:
    bool card_;
};

// The list's rows are this wide, a scroll bar's room kept.
int rowWidth() {
    // The 48 is the page's left and right margins of 24, which rebuild sets; change them together.
    return SetupGuideView::kSize.width() - 48 - 14;
}

// Makes one device row with a symbol, a title over a note, and the selection mark. It connects
// nothing: the caller ties `clicked` to the choice it stands for.
RowButton* choiceRow(const G::DeviceRow& row, QWidget* parent) {
    auto* button = new RowButton(row.selected, true, parent);
    button->setObjectName(QStringLiteral("choice:") + row.uid);
    button->setAccessibleName(row.title);
    auto* line = new QHBoxLayout(button);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);
    line->addWidget(
        new Symbol(row.symbol, 15, row.selected ? Theme::accent() : Theme::secondary(), 26, button), 0,
        Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    QLabel* title = words(row.title, 14, QFont::Bold, Theme::text(), button);
    title->setObjectName(QStringLiteral("title"));
    // The title's own width is ignored, so a very long device name is cut off instead of widening
    // the row.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QLabel* note =
        words(row.note, 11, Theme::kSemibold, row.warning ? Theme::warn() : Theme::secondary(), button);
    note->setObjectName(QStringLiteral("note"));
    // At most two lines: a note that does not fit on one wraps onto a second.
    const int noteWidth = rowWidth() - 24 - 26 - 12 - 12 - 18;
    // What the row's other parts leave for the note: 24 for the margins, 26 for the symbol, two
    // gaps of 12 and 18 for the mark, 92 in all. Keep these in step with the layout above. The
    // fixed height holds exactly two lines, so even a longer note cannot make the row grow
    // further.
    if (note->fontMetrics().horizontalAdvance(row.note) > noteWidth) {
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        note->setFixedHeight(2 * note->fontMetrics().lineSpacing());
    }
    lines->addWidget(title);
    lines->addWidget(note);
    line->addLayout(lines, 1);
    line->addWidget(mark(row.selected, button), 0, Qt::AlignVCenter);
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(note)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

// A list of rows that scrolls once it is taller than `maxHeight`. It ends at a row's lower edge: the
// whole list when it fits, else the first row that reaches the limit, so that no row is cut through.
QScrollArea* rowList(const std::vector<QWidget*>& rows, int maxHeight, int width, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("deviceList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the viewport's width, so the rows fill it and only the height scrolls.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (QWidget* row : rows) {
        row->setParent(content);
        column->addWidget(row);
    }
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    int height = 0;
    // The limit is tested before a row is added, so the row that crosses it still counts in full.
    // With rows 50 high, a spacing of 6 and a limit of 170 the height goes 50, 106, 162, 218 and
    // stops: four rows show and a fifth scrolls. Two such rows give 106, and an empty list gives
    // 0.
    for (size_t i = 0; i < rows.size() && height < maxHeight; ++i) {
        const QWidget* row = rows[i];
        // Rows with wrapping text only know their height for a given width, so `width` has to be
        // the width they will really get.
        height += (i > 0 ? column->spacing() : 0) +
                  (row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height());
    }
    scroll->setFixedHeight(height);
    return scroll;
}

} // namespace

SetupGuideView::SetupGuideView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), state_(model) {
    setObjectName(QStringLiteral("SetupGuideView"));
    setFixedSize(kSize);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::panel());
    setPalette(pal);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    // Adds a hairline at the point in the frame's column where it is called, so the calls must
    // stay between the parts they separate.
    const auto rule = [this, frame] {
        auto* line = new QWidget(this);
        line->setFixedHeight(1);
        line->setAutoFillBackground(true);
        QPalette p = line->palette();
        p.setColor(QPalette::Window, Theme::stroke());
        line->setPalette(p);
        frame->addWidget(line);
    };

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    header->setFixedHeight(56);
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(24, 0, 24, 0);
    headerLine->setSpacing(10);
    headerLine->addWidget(new Symbol(QStringLiteral("bolt.fill"), 18, Theme::accent(), 18, header));
    title_ = words(QString(), 18, QFont::Bold, Theme::text(), header);
    title_->setObjectName(QStringLiteral("title"));
    headerLine->addWidget(title_);
    headerLine->addStretch(1);
    counter_ = words(QString(), 11, QFont::Bold, Theme::secondary(), header);
    counter_->setObjectName(QStringLiteral("stepCounter"));
    headerLine->addWidget(counter_);
    frame->addWidget(header);
    rule();

    // Only this holder's content changes from step to step. It takes all the height the header and
    // footer leave, and those two stay for the life of the view.
    pageHolder_ = new QVBoxLayout;
    pageHolder_->setContentsMargins(0, 0, 0, 0);
    frame->addLayout(pageHolder_, 1);
    rule();

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setFixedHeight(56);
    auto* footerLine = new QHBoxLayout(footer);
    footerLine->setContentsMargins(24, 0, 24, 0);
    left_ = new QPushButton(footer);
    left_->setObjectName(QStringLiteral("left"));
    // In a dialog an auto-default button becomes the default once it has the focus; turning that
    // off keeps the Enter key with the right button.
    left_->setAutoDefault(false);
    right_ = new QPushButton(footer);
    right_->setObjectName(QStringLiteral("right"));
    right_->setDefault(true);
    footerLine->addWidget(left_);
    footerLine->addStretch(1);
    footerLine->addWidget(right_);
    frame->addWidget(footer);
    connect(left_, &QPushButton::clicked, this, &SetupGuideView::pressLeft);
    connect(right_, &QPushButton::clicked, this, &SetupGuideView::pressRight);

    // Generic in the field because the observables hold different types. The callbacks capture
    // `this`, so their subscriptions are kept as a member of the view.
    const auto watch = [this](const auto& field, void (SetupGuideView::*react)()) {
        subscriptions_.push_back(field.subscribe([this, react] { (this->*react)(); }));
    };
    // These fields decide which widgets a page has, so a change makes the page anew.
    watch(model.devices, &SetupGuideView::rebuild);
    watch(model.config, &SetupGuideView::rebuild);
    watch(model.state, &SetupGuideView::rebuild);
    watch(model.inputOff, &SetupGuideView::rebuild);
    watch(model.inputError, &SetupGuideView::rebuild);
    // Readings go to refreshLive instead. A rebuild for each of them would replace buttons while
    // the player is pressing them and would put the device list back to its top.
    watch(model.status, &SetupGuideView::refreshLive);
    watch(model.param(VN_PARAM_INPUT_GAIN).value, &SetupGuideView::refreshLive);
    subscriptions_.push_back(model.inputChannelDb.subscribe([this] {
        // The state takes in the reading first, since refreshLive asks it for the texts and levels
        // to show.
        state_.listen(model_.inputChannelDb());
        refreshLive();
    }));
    subscriptions_.push_back(model.meters.overloads.subscribe([this] {
        // As with the levels, the state is told before the page is refreshed.
        state_.dropouts(model_.meters.overloads());
        refreshLive();
    }));

    // The model muted the output when it opened the guide; the welcome page keeps it so.
    state_.go(Step::welcome);
    // Fills the title, counter and button texts left empty above and makes the first page; the
    // holder and the footer must exist by now.
    rebuild();
}

SetupGuideView::~SetupGuideView() = default;

// Jumps straight to a step. The state moves first, because rebuild reads the step from it.
void SetupGuideView::go(Step step) {
    state_.go(step);
    rebuild();
}

void SetupGuideView::pressLeft() {
    if (state_.step() == Step::welcome) {
        // Skipping leads to no other page, so it returns without a rebuild.
        state_.skip();
        return;
    }
    state_.back();
    rebuild();
}

void SetupGuideView::pressRight() {
    // Kept from before the move, as `next` may change the step. From the input page `before` is
    // input and the following page gets built; from the check page the press ends the guide and
    // there is no page to build.
    const Step before = state_.step();
    state_.next();
    if (before != Step::check) rebuild();
}

// Throws the page away and makes it again from the state and the model, whatever has changed. It
// can be reached from within a click on the very page it replaces, so nothing of the old page may
// be deleted on the spot.
void SetupGuideView::rebuild() {
    const Step step = state_.step();
    title_->setText(G::title(step));
    const std::optional<QString> counter = G::stepCounter(step);
    counter_->setText(counter.value_or(QString()));
    // A step without a counter hides the label instead of leaving it empty.
    counter_->setVisible(counter.has_value());

    if (step == Step::welcome) {
        left_->setText(tx("Skip Setup"));
        left_->setToolTip(
            tx("Use the devices Fretvane picks. You can run this guide again from the Rig menu."));
    } else {
        left_->setText(tx("Back"));
        left_->setToolTip(QString());
    }
    right_->setText(step == Step::welcome ? tx("Get Started")
                    : step == Step::check ? tx("Start Playing")
                                          : tx("Continue"));
    // The button is enabled or disabled only here, not in refreshLive, so whatever changes the
    // answer of canContinue has to lead to a rebuild.
    right_->setEnabled(state_.canContinue());

    if (page_) {
        // Hiding takes the old page out of sight and out of the layout's reckoning at once; its
        // deletion waits until the event that led here is over.
        page_->hide();
        page_->deleteLater();
    }
    // The old bars must go before buildInput adds new ones, or index i would no longer stand for
    // channel i.
    channelBars_.clear();
    // Set before the build functions run: they use `page_` as the parent of what they make.
    page_ = new QWidget(this);
    page_->setObjectName(QStringLiteral("page"));
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(step == Step::welcome || step == Step::check ? 16 : 14);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    switch (step) {
    case Step::welcome:
        buildWelcome(column);
        break;
    case Step::input:
        buildInput(column);
        break;
    case Step::output:
        buildOutput(column);
        break;
    case Step::check:
        buildCheck(column);
        break;
    }
    // The old page needs no removal from the holder: while hidden it takes no room, and it leaves
    // the layout when it is deleted.
    pageHolder_->addWidget(page_);
    // Gives the new page its first readings, so it does not stay blank until the next one arrives.
    refreshLive();
}

void SetupGuideView::addProblem(QVBoxLayout* column, const std::optional<QString>& problem) {
    // Callers pass on whatever they have; without a problem nothing is added, not even a gap in
    // the column.
    if (!problem) return;
    auto* box = new Card(Theme::withOpacity(Theme::warn(), 0.12), 8, QColor(), 0, page_);
    box->setObjectName(QStringLiteral("problem"));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(10, 10, 10, 10);
    line->setSpacing(8);
    line->addWidget(new Symbol(QStringLiteral("exclamationmark.triangle.fill"), 14, Theme::warn(), 16, box),
                    0, Qt::AlignTop);
    QLabel* said = words(*problem, 12, Theme::kSemibold, Theme::text(), box, true);
    said->setObjectName(QStringLiteral("problemText"));
    line->addWidget(said, 1);
    column->addWidget(box);
}

void SetupGuideView::buildWelcome(QVBoxLayout* column) {
    column->addWidget(
        words(tx("Three quick steps and you'll hear your guitar through the amp. Before you start:"), 14,
              Theme::kSemibold, Theme::text(), page_, true));
    struct Tip {
        const char* symbol;
        const char* title;
        const char* detail;
    };
    // The macro only marks the strings for translation. The table is static and keeps the source
    // texts; `tx` looks them up each time the page is built, so they come out in the language of
    // that moment.
    static const Tip tips[] = {
        {"cable.connector", QT_TRANSLATE_NOOP("SetupGuideView", "Plug your guitar into your audio interface"),
         QT_TRANSLATE_NOOP("SetupGuideView", "If the input has an Inst or Hi-Z switch, turn it on.")},
        {"headphones",
         QT_TRANSLATE_NOOP("SetupGuideView", "Plug wired headphones or speakers into the interface"),
         QT_TRANSLATE_NOOP("SetupGuideView",
                           "Bluetooth headphones add a delay that makes playing impossible.")},
        {"speaker.slash", QT_TRANSLATE_NOOP("SetupGuideView", "Turn off Direct Monitor on the interface"),
         QT_TRANSLATE_NOOP("SetupGuideView", "Otherwise you hear the plain guitar mixed in with the amp.")},
        {"mic", QT_TRANSLATE_NOOP("SetupGuideView", "Fretvane listens to the input you choose"),
         QT_TRANSLATE_NOOP("SetupGuideView",
                           "That's how Fretvane hears your guitar. Nothing is recorded or sent anywhere.")},
    };
    for (const Tip& tip : tips) {
        auto* row = new QWidget(page_);
        row->setObjectName(QStringLiteral("tip"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        line->addWidget(new Symbol(QString::fromLatin1(tip.symbol), 16, Theme::accent(), 26, row), 0,
                        Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(2);
        lines->addWidget(words(tx(tip.title), 14, QFont::Bold, Theme::text(), row, true));
        lines->addWidget(words(tx(tip.detail), 12, Theme::kSemibold, Theme::secondary(), row, true));
        line->addLayout(lines, 1);
        column->addWidget(row);
    }
    // Takes the spare height, which pushes the closing remark to the bottom of the page.
    column->addStretch(1);
    column->addWidget(
        words(tx("No interface yet? You can still look around using the computer's microphone."), 12,
              Theme::kSemibold, Theme::secondary(), page_, true));
}

// Lists the input devices and, below them, either a note that nothing is listened to or one row
// with a level bar for each channel of the chosen device.
void SetupGuideView::buildInput(QVBoxLayout* column) {
    addProblem(column, state_.problem());
    const AudioConfig config = model_.config();
    std::vector<QWidget*> rows;
    for (const G::DeviceRow& row : G::inputRows(model_.inputDevices(), config)) {
        RowButton* button = choiceRow(row, page_);
        // Copied for the handler, because the list of rows is gone by the time of a click.
        const QString uid = row.uid;
        connect(button, &QAbstractButton::clicked, this, [this, uid] { state_.chooseInput(uid); });
        rows.push_back(button);
    }
    column->addWidget(rowList(rows, 170, rowWidth(), page_));

    // With no input there are no channel rows, so `channelBars_` stays empty and refreshLive has
    // no bars to set.
    if (config.inputUID == AudioConfig::kNoInput) {
        QLabel* none =
            words(tx("Fretvane won't listen to anything. Backing tracks, computer audio, the metronome, "
                     "chords and lyrics all still work, and you can add a guitar input later in "
                     "Settings."),
                  12, Theme::kSemibold, Theme::secondary(), page_, true);
        none->setObjectName(QStringLiteral("noInput"));
        column->addWidget(none);
    } else {
        column->addWidget(words(tx("Now play a few notes. You won't hear anything yet."), 14, QFont::Bold,
                                Theme::text(), page_));
        auto* channels = new QWidget(page_);
        channels->setObjectName(QStringLiteral("channels"));
        auto* list = new QVBoxLayout(channels);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(6);
        const QStringList names = state_.channelNames();
        // The loop's index is the channel number throughout: it is compared with the configured
        // channel, names the row, goes to chooseChannel, and is the bar's place in `channelBars_`,
        // where refreshLive looks up the same channel's level.
        for (int i = 0; i < names.size(); ++i) {
            const bool chosen = i == config.inputChannel;
            auto* row = new RowButton(chosen, false, channels);
            row->setObjectName(QStringLiteral("channel:%1").arg(i));
            row->setToolTip(tx("Use this input for the guitar"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(10);
            QLabel* name = words(names[i], 12, chosen ? QFont::Bold : QFont::Normal,
                                 chosen ? Theme::text() : Theme::secondary(), row);
            // One width for all names makes the bars start at the same place and have the same
            // length.
            name->setFixedWidth(150);
            name->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(name);
            auto* bar = new LevelBar(false, row);
            bar->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(bar, 1, Qt::AlignVCenter);
            line->addWidget(mark(chosen, row), 0, Qt::AlignVCenter);
            channelBars_.push_back(bar);
            connect(row, &QAbstractButton::clicked, this, [this, i] { state_.chooseChannel(i); });
            list->addWidget(row);
        }
        column->addWidget(channels);
        // Left empty here; refreshLive sets its text and colour.
        heard_ = words(QString(), 12, Theme::kSemibold, Theme::secondary(), page_, true);
        heard_->setObjectName(QStringLiteral("heard"));
        column->addWidget(heard_);
    }
    column->addStretch(1);
}

// Lists the output devices, then a picker for the pair of channels when there are pairs to offer,
// then a warning about the chosen device if there is one.
void SetupGuideView::buildOutput(QVBoxLayout* column) {
    const AudioConfig config = model_.config();
    std::vector<QWidget*> rows;
    for (const G::DeviceRow& row : G::outputRows(model_.outputDevices(), model_.devices(), config)) {
        RowButton* button = choiceRow(row, page_);
        const QString uid = row.uid;
        connect(button, &QAbstractButton::clicked, this, [this, uid] { state_.chooseOutput(uid); });
        rows.push_back(button);
    }
    column->addWidget(rowList(rows, 220, rowWidth(), page_));

    const std::optional<AudioDevice> output = state_.outputDevice();
    const std::vector<AudioSettings::OutputPair> pairs = G::guidePairs(output);
    if (!pairs.empty()) {
        auto* picker = new QComboBox(page_);
        picker->setObjectName(QStringLiteral("outputs"));
        picker->setAccessibleName(tx("Outputs"));
        picker->setFixedWidth(260);
        picker->setFont(Theme::font(13));
        for (const AudioSettings::OutputPair& pair : pairs) {
            // The channel is stored as the entry's data, so a choice is read back from there and
            // not from its position.
            picker->addItem(pair.label, pair.channel);
            if (pair.channel == config.outputChannel) picker->setCurrentIndex(picker->count() - 1);
        }
        // A combo box selects its first entry by itself. When the configured channel is not on
        // offer this clears it: with pairs at channels 0 and 2 and channel 4 configured, findData
        // gives -1 and the field stays empty instead of showing the pair at 0.
        if (picker->findData(config.outputChannel) < 0) picker->setCurrentIndex(-1);
        // `activated` comes only from the player, so the selection made above does not count as a
        // choice.
        connect(picker, &QComboBox::activated, this,
                [this, picker](int index) { state_.chooseOutputPair(picker->itemData(index).toInt()); });
        column->addWidget(picker);
    }
    // Without a chosen output there is nothing to warn about, and the optional must not be
    // dereferenced.
    if (output) addProblem(column, G::outputWarning(*output, model_.devices(), config));
    column->addStretch(1);
}

// Builds the level and delay panels and keeps pointers to the parts that change. Their labels
// start empty and are filled by refreshLive.
void SetupGuideView::buildCheck(QVBoxLayout* column) {
    addProblem(column, state_.problem());
    QLabel* intro = words(G::checkIntroduction(model_.config()), 14, QFont::Bold, Theme::text(), page_, true);
    intro->setObjectName(QStringLiteral("introduction"));
    column->addWidget(intro);

    const QColor panelFill(0, 0, 0, 64);
    auto* level = new Card(panelFill, 10, QColor(), 0, page_);
    level->setObjectName(QStringLiteral("levelPanel"));
    auto* levelColumn = new QVBoxLayout(level);
    levelColumn->setContentsMargins(14, 14, 14, 14);
    levelColumn->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->addWidget(caps(tx("LEVEL"), level));
    top->addStretch(1);
    setLevel_ = new QPushButton(tx("Set Level for Me"), level);
    setLevel_->setObjectName(QStringLiteral("setLevel"));
    // Keeps the Enter key with the footer's button, even while this one has the focus.
    setLevel_->setAutoDefault(false);
    setLevel_->setToolTip(tx("Adjusts Fretvane's input gain to suit how hard you just played"));
    connect(setLevel_, &QPushButton::clicked, this, [this] {
        state_.setLevel();
        // Shows the result of the press at once, without waiting for the next reading.
        refreshLive();
    });
    top->addWidget(setLevel_);
    levelColumn->addLayout(top);
    // The only bar here with the target zone; the channel rows on the input page are made without
    // it.
    rigBar_ = new LevelBar(true, level);
    rigBar_->setObjectName(QStringLiteral("rigLevel"));
    levelColumn->addWidget(rigBar_);
    levelNote_ = words(QString(), 12, Theme::kSemibold, Theme::secondary(), level, true);
    levelNote_->setObjectName(QStringLiteral("levelNote"));
    levelColumn->addWidget(levelNote_);
    column->addWidget(level);

    auto* delay = new Card(panelFill, 10, QColor(), 0, page_);
    delay->setObjectName(QStringLiteral("delayPanel"));
    auto* delayColumn = new QVBoxLayout(delay);
    delayColumn->setContentsMargins(14, 14, 14, 14);
    delayColumn->setSpacing(8);
    delayColumn->addWidget(caps(tx("DELAY"), delay));
    auto* reading = new QHBoxLayout;
    reading->setSpacing(8);
    figure_ = words(QString(), 24, QFont::Bold, Theme::secondary(), delay);
    figure_->setObjectName(QStringLiteral("delayFigure"));
    verdict_ = words(QString(), 12, Theme::kSemibold, Theme::secondary(), delay, true);
    verdict_->setObjectName(QStringLiteral("delayText"));
    // The verdict's first line stands on the figure's baseline.
    verdict_->setContentsMargins(0, figure_->fontMetrics().ascent() - verdict_->fontMetrics().ascent(), 0, 0);
    // Both labels must be aligned to the top for the margin above to work. If the figure's ascent
    // is 23 and the verdict's 11, the margin is 12 and both baselines lie 23 down; centred, the
    // labels would shift against each other.
    reading->addWidget(figure_, 0, Qt::AlignTop);
    reading->addWidget(verdict_, 1, Qt::AlignTop);
    delayColumn->addLayout(reading);
    bufferNote_ = words(QString(), 12, Theme::kSemibold, Theme::secondary(), delay, true);
    bufferNote_->setObjectName(QStringLiteral("bufferNote"));
    delayColumn->addWidget(bufferNote_);
    column->addWidget(delay);

    column->addWidget(words(tx("Hearing a plain guitar on top of the amp? Turn off Direct Monitor on your "
                               "interface."),
                            12, Theme::kSemibold, Theme::secondary(), page_, true));
    column->addStretch(1);
}

// Writes the latest readings into the widgets that are there, creating and removing none. It runs
// on each step, so every widget is tested first: a page has only some of them.
void SetupGuideView::refreshLive() {
    const std::vector<float>& levels = model_.inputChannelDb();
    for (size_t i = 0; i < channelBars_.size(); ++i)
        if (channelBars_[i]) channelBars_[i]->setDb(G::liveDb(levels, static_cast<int>(i)));
    if (heard_) {
        heard_->setText(state_.heardText());
        // The level has to be above the threshold; exactly on it, the text keeps the secondary
        // colour.
        setColor(heard_, state_.liveDb() > G::kHeardDb ? Theme::ok() : Theme::secondary());
    }
    if (rigBar_) rigBar_->setDb(state_.rigDb());
    if (setLevel_) setLevel_->setEnabled(state_.canSetLevel());
    // The text is set only when it differs, while the colour is set each time, since the tone can
    // change under the same words. Inside the lambda `words` is the parameter and hides the
    // function of that name.
    const auto show = [](QLabel* label, const G::ToneText& words) {
        if (label->text() != words.text) label->setText(words.text);
        setColor(label, toneColor(words.tone));
    };
    if (levelNote_) show(levelNote_, state_.levelNote());
    if (bufferNote_) show(bufferNote_, state_.bufferLine());
    // One verdict fills both labels, so they are updated together from a single call and cannot
    // disagree.
    if (figure_ && verdict_) {
        const G::DelayVerdict d = state_.delay();
        figure_->setText(d.figure);
        setColor(figure_, toneColor(d.tone));
        verdict_->setText(d.text);
    }
}

} // namespace fv
