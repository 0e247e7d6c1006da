// The track library popover: a search field, the captured clips, the tracks played lately and the track
// folder's files, each row loading its track with one click; clips renamed in place; a file picker and
// the folder's choice at the foot. What the lists hold and how rows look is decided in the model.
#pragma once

#include "core/Observable.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace fv {

class AppModel;

class TrackLibraryView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{360, 440};

    explicit TrackLibraryView(AppModel& model, QWidget* parent = nullptr);
    ~TrackLibraryView() override;

    // Reads the folder listing and the clips again.
    void list();
    // Puts the row of `path` into its rename state, with the name it has now.
    void startRenaming(const QString& path);
    std::optional<QString> renaming() const { return renaming_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    QWidget* heading(const QString& text);
    QWidget* row(const QString& path);
    QWidget* renameRow(const QString& path);
    void load(const QString& path, bool playing);
    void commitRename();
    void cancelRename();

    AppModel& model_;
    QLineEdit* search_ = nullptr;
    QWidget* listBox_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QStringList library_;
    QStringList captures_;
    std::optional<QString> renaming_;
    QString newName_;
    QLineEdit* nameField_ = nullptr;
    bool rebuildPending_ = false;
    std::vector<Subscription> subscriptions_;
};

} // namespace fv
