/*
 * Fills the model's callback slots with functions that run Qt dialogs, so the model can ask for a
 * path or a decision without knowing any widget. The asking callbacks block until the user has
 * answered and return the result directly; a cancelled one gives nullopt, an empty list or false.
 * Installing and removing cover the same slots, so a slot added to one belongs in the other as
 * well.
 */
#include "window/FilePanels.h"

#include "core/AppModel.h"
#include "kit/FileManager.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace fv {
namespace {

// An open dialog that takes files, or a folder selected and confirmed with the button (a double click
// still opens the folder).
class FilesOrFolderDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // In file mode QFileDialog::accept() enters a selected folder instead of returning it. When
    // everything selected exists, QDialog::accept() is called directly, which closes the dialog
    // with the folder as its result.
    void accept() override {
        const QStringList chosen = selectedFiles();
        const bool allThere =
            !chosen.isEmpty() &&
            std::all_of(chosen.begin(), chosen.end(), [](const QString& p) { return QFileInfo::exists(p); });
        if (allThere) {
            QDialog::accept();
            return;
        }
        // An empty selection or a name that does not exist is left to Qt's usual handling.
        QFileDialog::accept();
    }
};

} // namespace

void installFilePanels(AppModel& model, QWidget* window) {
    // Turns null when the window is destroyed, so a callback called later opens its dialog without
    // a parent instead of using a dangling pointer.
    QPointer<QWidget> parent(window);

    model.openPanel = [parent](const OpenPanelRequest& request) -> std::optional<QString> {
        const QString chosen = QFileDialog::getOpenFileName(parent, request.message, request.folder,
                                                            request.filters.join(QStringLiteral(";;")));
        if (chosen.isEmpty()) return std::nullopt;
        return chosen;
    };

    model.packPanels.open = [parent](const PackOpenRequest& request) -> QStringList {
        FilesOrFolderDialog dialog(parent, request.message, QDir::homePath());
        // A platform dialog would do its own choosing and closing; the accept() override needs
        // Qt's own.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilters(request.filters);
        dialog.setLabelText(QFileDialog::Accept, request.button);
        if (dialog.exec() != QDialog::Accepted) return {};
        return dialog.selectedFiles();
    };

    model.packPanels.save = [parent](const PackSaveRequest& request) -> std::optional<QString> {
        // Joins the home folder and the suggested name, so the dialog opens there with the name
        // filled in.
        const QString start = QDir(QDir::homePath()).filePath(request.defaultName);
        const QString chosen = QFileDialog::getSaveFileName(parent, request.message, start,
                                                            request.filters.join(QStringLiteral(";;")));
        if (chosen.isEmpty()) return std::nullopt;
        return chosen;
    };

    model.packPanels.confirm = [parent](const ConfirmRequest& request) {
        QMessageBox box(parent);
        box.setIcon(QMessageBox::Warning);
        box.setTextFormat(Qt::PlainText); // the message names a pack, as its file says
        box.setText(request.message);
        box.setInformativeText(request.informative);
        QPushButton* confirm = box.addButton(request.confirm, QMessageBox::AcceptRole);
        box.addButton(request.cancel, QMessageBox::RejectRole);
        box.setDefaultButton(confirm);
        box.exec();
        // Comparing the button means that Escape or closing the box counts as a refusal. Enter
        // confirms, since that button is the default.
        return box.clickedButton() == confirm;
    };

    // These three open no dialog, so they do not need the window.
    model.packPanels.reveal = [](const QString& folder) { revealInFileManager(folder); };
    model.recordingsReveal.select = [](const QString& file) { return selectInFileManager(file); };
    model.recordingsReveal.open = [](const QString& folder) { revealInFileManager(folder); };
}

void removeFilePanels(AppModel& model) {
    model.openPanel = nullptr;
    model.packPanels.open = nullptr;
    model.packPanels.save = nullptr;
    model.packPanels.confirm = nullptr;
    model.packPanels.reveal = nullptr;
    // Resets both of its callbacks, select and open, in one step.
    model.recordingsReveal = {};
}

} // namespace fv
