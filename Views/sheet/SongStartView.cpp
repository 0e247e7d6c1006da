/*
 * Builds the start page and fills its grid with one tile per recent song. refresh() reads the
 * songs from the model, sets the two labels that depend on whether there are any, and replaces all
 * the tiles; it runs once at the end of construction and again whenever the songs or the presets
 * change. A tile holds its own copy of the texts it paints and hands its song's id to the model
 * when clicked, so no tile is ever updated in place.
 */
#include "sheet/SongStartView.h"

#include "core/AppModel.h"
#include "kit/Icons.h"
#include "kit/Theme.h"
#include "tone/TileFlowLayout.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace fv {

namespace {

constexpr double kPadX = 14;
constexpr double kPadY = 12;
constexpr double kGap = 7;
constexpr double kRadius = 12;

QFont nameFont() {
    return Theme::font(16, QFont::Bold);
}
QFont detailFont() {
    return Theme::font(12, Theme::kSemibold);
}
QFont chordsFont() {
    return Theme::font(12, QFont::Bold);
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Plain text keeps characters such as < and & as they are, where a QLabel would otherwise
    // guess whether the text is rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

} // namespace

// ---- A tile

SongTile::SongTile(AppModel& model, SongStart::Tile tile, QWidget* parent)
    : QAbstractButton(parent), model_(model), tile_(std::move(tile)) {
    setCursor(Qt::PointingHandCursor);
    // Tiles can be reached with the Tab key, but a click does not move the focus to them.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(tile_.name);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The id becomes a local string before the call, since opening a song may change the song
        // list and so make refresh() retire this very tile.
        const QString id = QString::fromStdString(tile_.id);
        model_.openSong(id);
    });
}

int SongTile::heightForWidth(int) const {
    const double name = QFontMetricsF(nameFont()).height();
    const double detail = QFontMetricsF(detailFont()).height();
    const double chords = tile_.chords.isEmpty() ? 0 : kGap + QFontMetricsF(chordsFont()).height();
    const double content = name + 2 * (kGap + detail) + chords;
    return std::max(kMinHeight, int(std::ceil(content + 2 * kPadY)));
}

QSize SongTile::sizeHint() const {
    return {SongStart::kTileMinWidth, heightForWidth(SongStart::kTileMinWidth)};
}

void SongTile::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SongTile::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SongTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-point inset centres the 1-point outline inside the widget, so its outer half is not
    // cut off at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(shape, QColor::fromRgbF(1, 1, 1, hovering_ ? 0.10 : 0.06));
    p.setPen(QPen(Theme::stroke(), 1));
    p.drawPath(shape);

    const double width = box.width() - 2 * kPadX;
    double y = kPadY;
    // Draws one line with its top at y, then moves y down past it and the gap. The calls below
    // therefore have to come in the order in which the lines appear, and a line left out leaves no
    // hole.
    auto line = [&](const QString& text, const QFont& font, const QColor& color, double indent,
                    Qt::TextElideMode elide) {
        const QFontMetricsF fm(font);
        p.setFont(font);
        p.setPen(color);
        p.drawText(QPointF(kPadX + indent, y + fm.ascent()), fm.elidedText(text, elide, width - indent));
        y += fm.height() + kGap;
    };
    line(tile_.name, nameFont(), Theme::text(), 0, Qt::ElideRight);
    auto detail = [&](const char* symbol, const QString& text, bool dim) {
        const QColor color = Theme::withOpacity(Theme::secondary(), dim ? 0.7 : 1.0);
        const double h = QFontMetricsF(detailFont()).height();
        Icons::paint(p, QString::fromLatin1(symbol), QRectF(kPadX + 1.5, y + (h - 11) / 2, 11, 11), color);
        // The text is indented by 20 to clear the icon, and line() takes the same 20 off the room
        // it may fill. Shortening in the middle keeps both ends of a long name readable.
        line(text, detailFont(), color, 14 + 6, Qt::ElideMiddle);
    };
    detail("music.note.list", tile_.track, tile_.trackDim);
    detail("dial.medium.fill", tile_.tone, false);
    if (!tile_.chords.isEmpty()) line(tile_.chords, chordsFont(), Theme::accent(), 0, Qt::ElideRight);
}

// ---- The page

SongStartView::SongStartView(AppModel& model, bool scrolls, QWidget* sheetActions, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("SongStartView"));
    // Made without a parent because its owner depends on `scrolls`: the scroll area takes it over
    // in one case, this view in the other.
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(28, 28, 28, 28);
    stack->setSpacing(18);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(8);
    title_ = label(QString(), Theme::font(22, QFont::Bold), Theme::text(), content);
    heading->addWidget(title_);
    auto* explanation =
        label(SongStart::explanation(), Theme::font(13, Theme::kSemibold), Theme::secondary(), content);
    explanation->setWordWrap(true);
    explanation->setMaximumWidth(620);
    heading->addWidget(explanation);
    stack->addLayout(heading);

    grid_ = new QWidget(content);
    gridLayout_ = new TileFlowLayout(grid_, SongStart::kTileMinWidth, SongStart::kTileMaxWidth);
    stack->addWidget(grid_);

    auto* begin = new QVBoxLayout;
    begin->setSpacing(8);
    QFont labelFont = Theme::font(11, Theme::kHeavy);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    begin_ = label(QString(), labelFont, Theme::secondary(), content);
    begin->addWidget(begin_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    newSong_ = new QPushButton(Icons::icon(QStringLiteral("plus"), QColor::fromRgbF(0, 0, 0, 0.85)),
                               SongStart::newSongTitle(), content);
    newSong_->setObjectName(QStringLiteral("NewSong"));
    newSong_->setDefault(true);
    newSong_->setAutoDefault(false);
    newSong_->setToolTip(SongStart::newSongHelp());
    connect(newSong_, &QPushButton::clicked, this, [this] { SongStart::newSong(model_); });
    buttons->addWidget(newSong_);
    // Adding the starters to the layout makes them children of the content widget. Null is allowed
    // and leaves "New Song…" alone in the row.
    if (sheetActions) buttons->addWidget(sheetActions);
    buttons->addStretch(1);
    begin->addLayout(buttons);
    auto* hint = label(SongStart::playHint(), Theme::font(12, Theme::kSemibold), Theme::secondary(), content);
    hint->setWordWrap(true);
    hint->setContentsMargins(0, 2, 0, 0);
    begin->addWidget(hint);
    stack->addLayout(begin);
    // The stretch takes up any spare height, so the parts stay together at the top.
    stack->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (scrolls) {
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        scroll->setWidget(content);
        outer->addWidget(scroll);
    } else {
        content->setParent(this);
        // Without a scroll area the content keeps its natural height at the top of the view.
        outer->addWidget(content, 0, Qt::AlignTop);
    }

    // Subscribed only after the labels and the grid exist, since refresh() uses them all. The
    // subscriptions are the last member and so are destroyed first, before the child widgets go.
    subscriptions_.push_back(model.songs.subscribe([this] { refresh(); }));
    subscriptions_.push_back(model.presets.subscribe([this] { refresh(); }));
    refresh();
}

SongStartView::~SongStartView() = default;

QString SongStartView::title() const {
    return title_->text();
}

QString SongStartView::beginLabel() const {
    return begin_->text();
}

// Returns the tiles in the order of the layout, which is the order in which recentSongs() gave the
// songs. The pointers hold only until the next refresh().
std::vector<SongTile*> SongStartView::tiles() const {
    std::vector<SongTile*> tiles;
    for (int i = 0; i < gridLayout_->count(); ++i)
        if (auto* t = dynamic_cast<SongTile*>(gridLayout_->itemAt(i)->widget())) tiles.push_back(t);
    return tiles;
}

void SongStartView::refresh() {
    const std::vector<Song> songs = model_.recentSongs();
    const bool any = !songs.empty();
    title_->setText(SongStart::title(any));
    begin_->setText(SongStart::beginLabel(any));
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately. The tile is hidden at once and deleted later, because this can run inside that
    // tile's own click handler, when the opened song changes the list.
    while (QLayoutItem* item = gridLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const Song& song : songs)
        gridLayout_->addWidget(new SongTile(model_, SongStart::tile(model_, song), grid_));
    // A hidden grid takes no room in the column, and its spacing goes with it, so the page without
    // songs shows no gap here.
    grid_->setVisible(any);
}

} // namespace fv
