/*
 * Builds the form's labels, rows and cards, and a combo box that tells the player's choice apart
 * from a refresh. Each add method puts one row widget into the card's layout and returns it, so a
 * caller can hide it later. The card paints its hairlines from whichever rows are visible at that
 * moment, so hiding or removing a row needs no other bookkeeping. The combo remembers its list and
 * selected value, which lets callers pass the full state on each refresh.
 */
#include "settings/SettingsForm.h"

#include "kit/Theme.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace fv {
namespace {

constexpr int kRowHeight = 36;
constexpr int kComboWidth = 250;
constexpr double kCardRadius = 8;

// The card: the panel colour in a rounded frame, a hairline between its rows.
class SettingsCard final : public QWidget {
public:
    explicit SettingsCard(QWidget* parent) : QWidget(parent) {}

protected:
    // Child widgets are walked in the order they were added, which is also their order in the
    // layout. Hidden rows are skipped, so the first visible one has no line above it even when the
    // rows before it are hidden.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen 1 wide is centred on its path; the inset of half a pixel keeps the whole frame
        // inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Theme::stroke(), 1));
        p.setBrush(Theme::panel());
        p.drawRoundedRect(box, kCardRadius, kCardRadius);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Theme::stroke(), 1));
        bool first = true;
        for (QObject* child : children()) {
            auto* row = qobject_cast<QWidget*>(child);
            // The card's layout is among its children too; the cast gives null for it.
            if (!row || !row->isVisible()) continue;
            if (!first) p.drawLine(QPointF(14, row->y() - 0.5), QPointF(width() - 14, row->y() - 0.5));
            first = false;
        }
    }
};

} // namespace

void setLabelColor(QLabel* label, const QColor& color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    label->setPalette(pal);
}

QLabel* formLabel(const QString& text, QWidget* parent, double points, const QColor& color) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(points));
    // The default colour argument is an invalid QColor, which stands for the theme's text colour.
    setLabelColor(label, color.isValid() ? color : Theme::text());
    return label;
}

void setToneText(QLabel* label, const AudioSettings::ToneText& text) {
    label->setText(text.text);
    setLabelColor(label, toneColor(text.tone));
}

// ---- SettingsCombo ----

SettingsCombo::SettingsCombo(const QString& name, QWidget* parent) : QComboBox(parent) {
    setObjectName(name);
    setFont(Theme::font(13));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    view()->setTextElideMode(Qt::ElideMiddle);
    // Qt sends `activated` only for the player's own choice, not for setCurrentIndex. `selected_`
    // is updated before the signal, so a slot that calls setChoices at once finds the new value in
    // place. Choosing the same entry again stays silent.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant value = itemData(index);
        if (!value.isValid() || value == selected_) return;
        selected_ = value;
        emit chosen(value);
    });
}

void SettingsCombo::setChoices(const std::vector<Choice>& choices, const QVariant& current) {
    const QSignalBlocker block(this);
    if (choices != choices_) {
        choices_ = choices;
        clear();
        for (const Choice& c : choices) {
            // A separator takes up an index like an entry, so positions in the list match those in
            // `choices`.
            if (!c.value.isValid())
                insertSeparator(count());
            else
                addItem(c.label, c.value);
        }
    }
    selected_ = current;
    // Stays -1, an empty field, when no entry has the value. With entries A, divider, B and
    // `current` B the loop ends at 2. The validity test keeps an invalid `current` from matching
    // the divider, whose data is invalid as well.
    int index = -1;
    for (int i = 0; i < count(); ++i)
        if (itemData(i).isValid() && itemData(i) == current) {
            index = i;
            break;
        }
    setCurrentIndex(index);
    update();
}

QSize SettingsCombo::sizeHint() const {
    // The width is fixed whatever the entries say; minimumSizeHint returns the same, so a layout
    // does not squeeze the box below it.
    return {kComboWidth, QComboBox::sizeHint().height()};
}

void SettingsCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // The edit field leaves out the arrow, so the text is shortened to the room it really has.
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// ---- SettingsSection ----

SettingsSection::SettingsSection(const QString& objectName, const QString& header, QWidget* parent)
    : QWidget(parent) {
    setObjectName(objectName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!header.isEmpty()) {
        QLabel* title = formLabel(header, this, 12, Theme::secondary());
        title->setObjectName(QStringLiteral("header"));
        title->setFont(Theme::font(12, QFont::DemiBold));
        title->setContentsMargins(4, 0, 0, 0);
        column->addWidget(title);
    }
    card_ = new SettingsCard(this);
    rows_ = new QVBoxLayout(card_);
    rows_->setContentsMargins(0, 2, 0, 2);
    rows_->setSpacing(0);
    column->addWidget(card_);
}

QWidget* SettingsSection::addRow(const QString& title, QWidget* trailing, QLabel** titleLabel) {
    auto* row = new QWidget(card_);
    row->setMinimumHeight(kRowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 6, 14, 6);
    line->setSpacing(12);
    QLabel* label = formLabel(title, row);
    label->setObjectName(QStringLiteral("title"));
    line->addWidget(label, 0, Qt::AlignVCenter);
    if (titleLabel) *titleLabel = label;
    line->addStretch(1);
    if (trailing) {
        trailing->setParent(row);
        line->addWidget(trailing, 0, Qt::AlignVCenter | Qt::AlignRight);
    }
    rows_->addWidget(row);
    return row;
}

QWidget* SettingsSection::addTextRow(const QString& title, QLabel* text) {
    QWidget* row = addRow(title, nullptr);
    // addRow always gives its row a QHBoxLayout. Without a trailing control it holds the title and
    // then the stretch, so the last item, index 1, is the stretch; takeAt hands it over, hence the
    // delete.
    auto* line = static_cast<QHBoxLayout*>(row->layout());
    // In place of the stretch: the text takes the room.
    delete line->takeAt(line->count() - 1);
    text->setParent(row);
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    line->addWidget(text, 1);
    return row;
}

QWidget* SettingsSection::addTwoLineRow(const QString& title, const QString& detail, QWidget* trailing,
                                        QLabel** titleLabel) {
    auto* row = new QWidget(card_);
    row->setMinimumHeight(kRowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 8, 14, 8);
    line->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* top = formLabel(title, row);
    top->setObjectName(QStringLiteral("title"));
    top->setWordWrap(true);
    QLabel* bottom = formLabel(detail, row, 11, Theme::secondary());
    bottom->setObjectName(QStringLiteral("detail"));
    bottom->setWordWrap(true);
    texts->addWidget(top);
    texts->addWidget(bottom);
    // The texts take all spare width and wrap in it, while the control keeps its own size.
    line->addLayout(texts, 1);
    if (trailing) {
        trailing->setParent(row);
        line->addWidget(trailing, 0, Qt::AlignVCenter | Qt::AlignRight);
    }
    rows_->addWidget(row);
    if (titleLabel) *titleLabel = top;
    return row;
}

QWidget* SettingsSection::addWide(QWidget* content) {
    auto* row = new QWidget(card_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 8, 14, 8);
    content->setParent(row);
    line->addWidget(content, 1);
    rows_->addWidget(row);
    return row;
}

// Counts hidden rows too. A caller can note the count after its fixed rows and pass it to
// removeRowsFrom later.
int SettingsSection::rowCount() const {
    return rows_->count();
}

void SettingsSection::removeRowsFrom(int first) {
    while (rows_->count() > first) {
        // Taking an item moves the later ones up, so the index stays `first`: with 5 rows and
        // `first` 2, index 2 is taken three times.
        QLayoutItem* item = rows_->takeAt(first);
        if (QWidget* w = item->widget()) {
            // A row's own button may be the sender of what removes it: it goes once the event is over.
            w->hide();
            w->deleteLater();
        }
        // The layout item is only the holder; deleting it leaves the widget to its deferred
        // deletion.
        delete item;
    }
}

} // namespace fv
