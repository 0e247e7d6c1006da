/*
 * Builds the preset page once, a bar above a column with the current tone card and the preset
 * sections, and afterwards replaces only the sections. Changes to the model's presets or packs
 * both lead to rebuildSections(), which drops every section box and makes new ones from
 * presetSections(). The section layout is the record of what is shown: sectionHeadings() and
 * tiles() read it back item by item. Tile pointers taken from tiles() are therefore good only
 * until the next rebuild.
 */
#include "tone/ToneView.h"

#include "core/AppModel.h"
#include "kit/Theme.h"
#include "rig/TonePageLayout.h"
#include "tone/CurrentTone.h"
#include "tone/PageBarButton.h"
#include "tone/TileFlowLayout.h"
#include "tone/ToneTile.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace fv {

namespace {

QString pageText(const char* text) {
    // The lookup uses the "TonePage" context, not the class's own, so translations must be filed
    // under that name. With no translation found, the English text comes back.
    return QCoreApplication::translate("TonePage", text);
}

// A heading in small heavy capitals, spaced out.
QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps a character such as < in a section heading from being read as markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = Theme::font(11, Theme::kHeavy);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::secondary());
    label->setPalette(palette);
    return label;
}

} // namespace

ToneView::ToneView(AppModel& model, bool scrolls, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("ToneView"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setFixedHeight(kBarHeight);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, Theme::panel());
    bar->setPalette(barPalette);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(20, 0, 20, 0);
    barRow->setSpacing(10);
    barRow->addWidget(heading(pageText("TONE"), bar));
    barRow->addSpacing(8);
    barRow->addStretch(1);
    auto* edit = new PageBarButton(
        pageText("Edit the Rig"), QStringLiteral("slider.vertical.3"),
        pageText("Every pedal, the amp and the cabinet, to build a sound of your own"),
        [&model] { model.showsFullRig = true; }, bar);
    edit->setObjectName(QStringLiteral("editRig"));
    barRow->addWidget(edit);
    page->addWidget(bar);

    // The column keeps to 1180 points and stands centred in wider pages.
    auto* content = new QWidget;
    // Created without a parent because its owner depends on `scrolls`: the scroll area takes it
    // over in setWidget(), otherwise it becomes a child of this view.
    content->setObjectName(QStringLiteral("content"));
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget(content);
    column_->setObjectName(QStringLiteral("column"));
    column_->setMaximumWidth(kMaxColumnWidth);
    // Expanding lets the column take all the width up to its maximum. In a page 1400 wide it stays
    // at 1180, with 110 left on each side.
    column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addWidget(column_);
    auto* columnLayout = new QVBoxLayout(column_);
    columnLayout->setContentsMargins(24, 20, 24, 20);
    columnLayout->setSpacing(22);
    card_ = new CurrentTone(model, column_);
    columnLayout->addWidget(card_);
    sections_ = new QWidget(column_);
    sectionsLayout_ = new QVBoxLayout(sections_);
    sectionsLayout_->setContentsMargins(0, 0, 0, 0);
    sectionsLayout_->setSpacing(22);
    columnLayout->addWidget(sections_);
    // A page taller than the content keeps the content at the top.
    columnLayout->addStretch(1);

    if (scrolls) {
        scroll_ = new QScrollArea(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        // The content follows the viewport's width, so the tiles can flow anew when the window is
        // resized.
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setWidget(content);
        page->addWidget(scroll_, 1);
    } else {
        content->setParent(this);
        page->addWidget(content);
        page->addStretch(1);
    }

    // The callbacks use sectionsLayout_, so the subscriptions come after it is built. The direct
    // call below fills the page the first time.
    subscriptions_.push_back(model.presets.subscribe([this] { rebuildSections(); }));
    subscriptions_.push_back(model.packs.subscribe([this] { rebuildSections(); }));
    rebuildSections();
}

void ToneView::rebuildSections() {
    // Tiles may be asked to go while one of them is still handling its click.
    while (QLayoutItem* item = sectionsLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() leaves the box alive until control returns to the event loop, so it is
            // hidden now to keep it from showing among the new sections.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const PresetSection& section :
         presetSections(model_.userPresets(), model_.factoryPresets(), model_.packs())) {
        auto* box = new QWidget(sections_);
        box->setObjectName(QStringLiteral("section"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        QLabel* title = heading(section.heading(), box);
        // sectionHeadings() finds the title by this object name; with another name the section
        // would silently drop out of its list.
        title->setObjectName(QStringLiteral("heading"));
        column->addWidget(title);
        auto* grid = new QWidget(box);
        grid->setObjectName(QStringLiteral("grid"));
        auto* flow = new TileFlowLayout(grid);
        for (const Preset& preset : section.presets)
            flow->addWidget(new ToneTile(model_, preset, grid));
        column->addWidget(grid);
        sectionsLayout_->addWidget(box);
        // A child added to a parent that is already visible starts hidden, so a later rebuild
        // needs this.
        box->show();
    }
}

QStringList ToneView::sectionHeadings() const {
    QStringList headings;
    // Walks the layout and not the children of sections_, which may still include old boxes
    // waiting for deletion.
    for (int i = 0; i < sectionsLayout_->count(); ++i)
        if (QWidget* box = sectionsLayout_->itemAt(i)->widget())
            if (auto* title = box->findChild<QLabel*>(QStringLiteral("heading"))) headings << title->text();
    return headings;
}

std::vector<ToneTile*> ToneView::tiles() const {
    std::vector<ToneTile*> all;
    for (int i = 0; i < sectionsLayout_->count(); ++i)
        if (QWidget* box = sectionsLayout_->itemAt(i)->widget())
            for (ToneTile* tile : box->findChildren<ToneTile*>())
                all.push_back(tile);
    return all;
}

} // namespace fv
