// The song start page: what a song is, the saved songs as tiles (the most recently opened first) that
// reopen a song with one click, "New Song…" to keep what is set up now as a song, and the sheet's
// starters beside it. It fills the sheet area while no song is open and the sheet is empty.
#pragma once

#include "core/Observable.h"
#include "sheetpage/SongStart.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace fv {

class AppModel;
class TileFlowLayout;

class SongTile final : public QAbstractButton {
public:
    static constexpr int kMinHeight = 86;

    SongTile(AppModel& model, SongStart::Tile tile, QWidget* parent = nullptr);
    const SongStart::Tile& tile() const { return tile_; }
    bool hovering() const { return hovering_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AppModel& model_;
    SongStart::Tile tile_;
    bool hovering_ = false;
};

class SongStartView final : public QWidget {
public:
    // `sheetActions` (the sheet's starters) stand after "New Song…"; the page takes it over.
    SongStartView(AppModel& model, bool scrolls, QWidget* sheetActions, QWidget* parent = nullptr);
    ~SongStartView() override;

    QString title() const;
    QString beginLabel() const;
    std::vector<SongTile*> tiles() const;
    QPushButton* newSongButton() const { return newSong_; }

    // Reads the songs again.
    void refresh();

private:
    AppModel& model_;
    QLabel* title_;
    QLabel* begin_;
    QWidget* grid_;
    TileFlowLayout* gridLayout_;
    QPushButton* newSong_;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
