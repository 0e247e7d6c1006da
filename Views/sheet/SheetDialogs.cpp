/*
 * Plugs dialog-running lambdas into the model's sheet prompts, so model code can ask the user
 * something without knowing Qt's widgets. Each asking prompt blocks in a modal dialog and hands
 * back an optional: the chosen path or index, or nullopt when there is no usable answer. The part
 * chooser is built by its own function and then run by the prompt that needs it; the last prompt
 * asks nothing and passes a folder on to the file manager.
 */
#include "sheet/SheetDialogs.h"

#include "core/AppModel.h"
#include "kit/FileManager.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace fv {
namespace {

// Plain text is forced because QLabel otherwise guesses the format, and a message holding
// something like "<b>" would be rendered as markup instead of shown as written.
QLabel* plainLabel(const QString& text, QWidget* parent, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

QDialog* partChooser(const PartChoiceRequest& request, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("partChooser"));
    dialog->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(plainLabel(request.message, dialog, true));
    column->addWidget(plainLabel(request.informative, dialog));
    auto* parts = new QComboBox(dialog);
    parts->setObjectName(QStringLiteral("parts"));
    parts->setFixedSize(320, 26);
    parts->addItems(request.items);
    // Comes after addItems(), since an index can only select an item already present. A selection
    // outside the list leaves the index at -1, which choosePart turns into nullopt even when the
    // dialog is accepted.
    parts->setCurrentIndex(request.selected);
    column->addWidget(parts);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* open = buttons->addButton(request.confirm, QDialogButtonBox::AcceptRole);
    open->setDefault(true);
    buttons->addButton(request.cancel, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    return dialog;
}

void installSheetDialogs(AppModel& model, QWidget* window) {
    // The lambdas live on in the model and each holds a copy of this QPointer, which turns null
    // when the window is destroyed.
    const QPointer<QWidget> parent(window);
    SheetPrompts& p = model.sheetPrompts;

    p.openFile = [parent](const OpenPanelRequest& r) -> std::optional<QString> {
        const QString chosen =
            QFileDialog::getOpenFileName(parent, r.message, r.folder, r.filters.join(";;"));
        return chosen.isEmpty() ? std::nullopt : std::optional(chosen);
    };
    p.saveFile = [parent](const SheetSaveRequest& r) -> std::optional<QString> {
        // The slash is added only for a known folder: "/a" and "b.txt" start at "/a/b.txt", while
        // an empty folder leaves the bare "b.txt" rather than "/b.txt" in the root.
        const QString start =
            r.folder.isEmpty() ? r.defaultName : r.folder + QLatin1Char('/') + r.defaultName;
        const QString chosen = QFileDialog::getSaveFileName(parent, r.message, start, r.filters.join(";;"));
        return chosen.isEmpty() ? std::nullopt : std::optional(chosen);
    };
    p.chooseFolder = [parent](const FolderRequest& r) -> std::optional<QString> {
        QFileDialog dialog(parent, r.message, r.folder);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setLabelText(QFileDialog::Accept, r.button);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().front();
    };
    p.alert = [parent](const AlertRequest& r) -> std::optional<int> {
        QMessageBox box(parent);
        box.setTextFormat(Qt::PlainText);
        box.setText(r.message);
        box.setInformativeText(r.informative);
        std::vector<QPushButton*> buttons;
        for (qsizetype i = 0; i < r.buttons.size(); ++i) {
            const bool last = i + 1 == r.buttons.size();
            // The last button takes the reject role, the others accept. A single button is first
            // and last at once, so it rejects and serves as both the default and the Escape button
            // below.
            buttons.push_back(
                box.addButton(r.buttons[i], last ? QMessageBox::RejectRole : QMessageBox::AcceptRole));
        }
        if (!buttons.empty()) {
            box.setDefaultButton(buttons.front());
            box.setEscapeButton(buttons.back());
        }
        // The answer is found by comparing pointers, because the platform may reorder buttons by
        // role and exec() gives no list index for custom ones. Escape counts as a click on the
        // last button: with three buttons it returns 2.
        box.exec();
        for (size_t i = 0; i < buttons.size(); ++i)
            if (box.clickedButton() == buttons[i]) return int(i);
        return std::nullopt;
    };
    p.choosePart = [parent](const PartChoiceRequest& r) -> std::optional<int> {
        QDialog* dialog = partChooser(r, parent);
        const int result = dialog->exec();
        // Read before the delete, as the combo box is a child of the dialog and goes with it.
        const int chosen = dialog->findChild<QComboBox*>(QStringLiteral("parts"))->currentIndex();
        delete dialog;
        if (result != QDialog::Accepted || chosen < 0) return std::nullopt;
        return chosen;
    };
    p.reveal = [](const QString& folder) { revealInFileManager(folder); };
}

} // namespace fv
