/*
 * Draws the update panel from the model's state and sends its clicks back to the model. A change
 * of `update` or `updatesAutomatic` runs refresh(), which derives a new UpdatePanel and rebuilds
 * or adjusts the widgets from it; perform() turns a button's action into a model call. The view
 * and the sheet share the model's `showUpdate`: clearing it makes UpdateSheet::follow() close the
 * dialog, and closing the dialog clears it.
 */
#include "updates/UpdateView.h"

#include "core/AppModel.h"
#include "kit/Icons.h"
#include "kit/RoundedFill.h"
#include "kit/Theme.h"
#include "updates/Updater.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace fv {
namespace {

constexpr int kWidth = 460;
constexpr int kPadding = 20;
constexpr int kRowSpacing = 14;

QColor tintColour(UpdatePanel::Tint tint) {
    switch (tint) {
    case UpdatePanel::Tint::secondary:
        return Theme::secondary();
    case UpdatePanel::Tint::accent:
        return Theme::accent();
    case UpdatePanel::Tint::warn:
        return Theme::warn();
    case UpdatePanel::Tint::ok:
        return Theme::ok();
    }
    return Theme::secondary();
}

// Texts from the feed (versions, notes) are shown as they are, never as markup.
QLabel* plainLabel(const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    return label;
}

// The state's symbol, 26 points in its tint, in a column 34 points wide.
class SymbolView final : public QWidget {
public:
    explicit SymbolView(QWidget* parent) : QWidget(parent) { setFixedSize(34, 30); }
    // Hides QWidget::show() by name, so the call needs both arguments and a pointer of this type.
    void show(const QString& name, const QColor& colour) {
        name_ = name;
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Centred across the column: (34 - 26) / 2 leaves 4 on either side, and 2 above and below
        // fill the height of 30.
        Icons::paint(p, name_, QRectF((width() - 26) / 2.0, 2, 26, 26), colour_);
    }

private:
    QString name_;
    QColor colour_;
};

// A small turning arc: the check is under way.
class Spinner final : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(16, 16);
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            // 30 degrees every 50 ms makes a full turn in 600 ms. The remainder keeps the angle
            // below 360: after 330 comes 0.
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the spinner is visible, so refresh() starts and stops it through
    // setVisible() alone.
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset keeps the 2-wide pen, which reaches 1 outside the box, within the widget.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(Theme::withOpacity(Theme::text(), 0.15), 2));
        p.drawEllipse(box);
        QPen arc(Theme::text(), 2);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise. The minus sign makes the
        // growing angle turn the arc clockwise; its length stays 100 degrees.
        p.drawArc(box, -angle_ * 16, 100 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 90;
};

// A bullet: a filled circle 5 points across in the accent, set a little above the text's middle.
class Bullet final : public QWidget {
public:
    // As tall as one line of the note's text: aligned to the top of its row, the bullet sits
    // beside the first line even when the note wraps.
    explicit Bullet(QWidget* parent, int lineHeight) : QWidget(parent) { setFixedSize(5, lineHeight); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::accent());
        // For a line height of 16 the top is 8 - 2.5 - 1 = 4.5, so the centre lies at 7, one above
        // the middle.
        p.drawEllipse(QRectF(0, height() / 2.0 - 2.5 - 1, 5, 5));
    }
};

} // namespace

// The model is kept by reference and must outlive the view.
UpdateView::UpdateView(AppModel& model, QWidget* parent, std::function<void(const QUrl&)> openPage)
    : QWidget(parent), model_(model), openPage_(std::move(openPage)) {
    setObjectName(QStringLiteral("UpdateView"));
    // An empty function is replaced here, so perform() can call openPage_ without a check.
    if (!openPage_) openPage_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    setFixedWidth(kWidth);
    setAutoFillBackground(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kRowSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    symbol_ = new SymbolView(this);
    header->addWidget(symbol_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    title_ = plainLabel(Theme::font(17, QFont::Bold), Theme::text(), this);
    title_->setObjectName(QStringLiteral("UpdateTitle"));
    detail_ = plainLabel(Theme::font(12, Theme::kSemibold), Theme::secondary(), this);
    detail_->setObjectName(QStringLiteral("UpdateDetail"));
    texts->addWidget(title_);
    texts->addWidget(detail_);
    header->addLayout(texts, 1);
    column->addLayout(header);

    notes_ = new RoundedFill(QColor(0, 0, 0, 77), 9, this);
    notes_->setObjectName(QStringLiteral("UpdateNotes"));
    noteRows_ = new QVBoxLayout(notes_);
    noteRows_->setContentsMargins(12, 12, 12, 12);
    noteRows_->setSpacing(5);
    column->addWidget(notes_);

    spinner_ = new Spinner(this);
    spinner_->setObjectName(QStringLiteral("UpdateSpinner"));
    column->addWidget(spinner_, 0, Qt::AlignLeft);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("UpdateBar"));
    // An empty range makes the bar show activity without a percentage; no value is set on it here.
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    QPalette barColours = bar_->palette();
    barColours.setColor(QPalette::Highlight, Theme::accent());
    bar_->setPalette(barColours);
    column->addWidget(bar_);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    automatic_ = new QCheckBox(UpdatePanel::automaticTitle(), this);
    automatic_->setObjectName(QStringLiteral("UpdatesAutomatic"));
    automatic_->setFont(Theme::font(11));
    automatic_->setToolTip(UpdatePanel::automaticHelp(Updater::feed(model.settings()).host()));
    // Writes only a value that differs from the model's, so a box that merely catches up with the
    // model does not write back.
    connect(automatic_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != model_.updatesAutomatic()) model_.setUpdatesAutomatic(on);
    });
    footer->addWidget(automatic_, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    buttonRow_ = new QHBoxLayout;
    buttonRow_->setSpacing(8);
    footer->addLayout(buttonRow_);
    column->addLayout(footer);

    // Subscribed last, because refresh() touches the widgets made above. The direct call fills the
    // panel for the present state without waiting for a change.
    updateSubscription_ = model.update.subscribe([this] { refresh(); });
    automaticSubscription_ = model.updatesAutomatic.subscribe([this] { refresh(); });
    refresh();
}

// Null when the present state does not offer the action. The pointer holds only until refresh()
// makes the buttons again.
QPushButton* UpdateView::button(UpdatePanel::Action action) const {
    for (const auto& [a, b] : buttons_)
        if (a == action) return b;
    return nullptr;
}

void UpdateView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::panel());
}

void UpdateView::refresh() {
    const RunningCopy running = model_.updater().runningCopy();
    panel_ = UpdatePanel::of(model_.update(), running.version(), running.build());

    // The member is a plain QWidget pointer because SymbolView is local to this source; the
    // constructor puts nothing else there, so the cast holds.
    static_cast<SymbolView*>(symbol_)->show(panel_.symbol, tintColour(panel_.tint));
    title_->setText(panel_.title);
    detail_->setText(panel_.detail);

    // takeAt() only detaches an item. The bullets and labels are children of notes_ and would stay
    // on screen, so they are deleted first, then their items, then the row itself. For a row,
    // item->widget() is null and deleting it does nothing.
    while (QLayoutItem* item = noteRows_->takeAt(0)) {
        if (QLayout* row = item->layout())
            while (QLayoutItem* inner = row->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        delete item->widget();
        delete item;
    }
    const QFont noteFont = Theme::font(12, Theme::kSemibold);
    for (const QString& note : panel_.notes) {
        auto* row = new QHBoxLayout;
        row->setSpacing(7);
        auto* bullet = new Bullet(notes_, QFontMetrics(noteFont).height());
        QLabel* text = plainLabel(noteFont, Theme::text(), notes_);
        text->setText(note);
        row->addWidget(bullet, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        noteRows_->addLayout(row);
        // Shown now, not on the layout's next turn, so the panel is whole as soon as it changes.
        bullet->show();
        text->show();
    }
    notes_->setVisible(!panel_.notes.isEmpty());
    spinner_->setVisible(panel_.spinner);
    bar_->setVisible(panel_.bar);

    if (automatic_->isChecked() != model_.updatesAutomatic()) {
        // Without the blocker, setChecked() would emit `toggled` and run the handler meant for the
        // user's clicks.
        const QSignalBlocker quiet(automatic_);
        automatic_->setChecked(model_.updatesAutomatic());
    }

    // The buttons are made again only when they change.
    bool same = buttons_.size() == panel_.buttons.size();
    // Runs only when the counts match, so the index fits both lists, and stops at the first
    // difference. Going from two buttons to one skips the loop and rebuilds.
    for (size_t i = 0; same && i < buttons_.size(); ++i)
        same = buttons_[i].first == panel_.buttons[i].action &&
               buttons_[i].second->text() == panel_.buttons[i].title;
    if (!same) {
        // Deleting a button also takes it out of buttonRow_; the list must then be cleared, as its
        // pointers are dead.
        for (auto& [action, b] : buttons_)
            delete b;
        buttons_.clear();
        for (const UpdatePanel::Button& spec : panel_.buttons) {
            auto* b = new QPushButton(spec.title, this);
            b->setObjectName(QStringLiteral("UpdateButton%1").arg(int(spec.action)));
            // In a dialog push buttons are auto-default, and Return would press whichever has the
            // focus. With that off, Return goes to the button marked as default.
            b->setAutoDefault(false);
            b->setDefault(spec.key == UpdatePanel::Key::returnKey);
            // Copied for the lambda, since `spec` refers into panel_.buttons, which the next
            // refresh() replaces.
            const UpdatePanel::Action action = spec.action;
            connect(b, &QPushButton::clicked, this, [this, action] { perform(action); });
            buttonRow_->addWidget(b);
            b->show();
            buttons_.emplace_back(spec.action, b);
        }
    }
    // The width is fixed, so this fits the height to the notes and buttons now present.
    adjustSize();
}

// Later, OK and download clear `showUpdate` and so close the sheet. The other actions leave it
// set, and the panel can go on showing the update's state.
void UpdateView::perform(UpdatePanel::Action action) {
    switch (action) {
    case UpdatePanel::Action::later:
    case UpdatePanel::Action::ok:
        model_.showUpdate = false;
        break;
    case UpdatePanel::Action::restartAndUpdate:
        model_.installUpdate(true);
        break;
    case UpdatePanel::Action::download:
        openPage_(Updater::downloadPage());
        model_.showUpdate = false;
        break;
    case UpdatePanel::Action::checkNow:
        model_.checkForUpdates(true);
        break;
    }
}

UpdateSheet::UpdateSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("UpdateViewSheet"));
    setWindowTitle(QCoreApplication::translate("MainWindow", "Fretvane"));
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Ties the dialog to its content's size: it grows and shrinks with the view and cannot be
    // resized by hand.
    column->setSizeConstraint(QLayout::SetFixedSize);
    view_ = new UpdateView(model, this);
    column->addWidget(view_);
    subscription_ = model.showUpdate.subscribe([this] { follow(); });
    // A dismissal (Escape, the window manager) clears the field, as "Later" and "OK" do.
    connect(this, &QDialog::finished, this, [this] {
        // `finished` also comes when follow() closes the dialog; the field is already false then
        // and is not written again.
        if (model_.showUpdate()) model_.showUpdate = false;
    });
    // Opens the sheet at once if the field was already set before the subscription.
    follow();
}

// Acts only when the field and the visibility disagree, which ends the loop between them. Escape
// hides the dialog, `finished` clears the field, and the resulting call finds both false and does
// nothing.
void UpdateSheet::follow() {
    if (model_.showUpdate() && !isVisible())
        open();
    else if (!model_.showUpdate() && isVisible())
        QDialog::done(QDialog::Rejected);
}

} // namespace fv
