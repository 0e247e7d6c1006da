/*
 * Opens and closes the guide to match `showSetup`, once at construction and then on each change.
 */
#include "setup/SetupGuideSheet.h"

#include "core/AppModel.h"

#include <QBoxLayout>
#include <QCoreApplication>

namespace fv {

SetupGuideSheet::SetupGuideSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("SetupGuideViewSheet"));
    setWindowTitle(QCoreApplication::translate("SetupGuideView", "Setup Guide"));
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    subscription_ = model.showSetup.subscribe([this] { follow(); });
    follow();
}

void SetupGuideSheet::follow() {
    // Testing visibility as well makes a repeated notice do nothing.
    if (model_.showSetup() && !isVisible()) {
        if (view_) delete view_;
        view_ = new SetupGuideView(model_, this);
        layout()->addWidget(view_);
        open();
    } else if (!model_.showSetup() && isVisible()) {
        // Goes to the base class's `done`, since `reject` is overridden to do nothing. The view is
        // deleted later because one of its buttons may have led here.
        QDialog::done(QDialog::Rejected);
        if (view_) view_->deleteLater();
    }
}

} // namespace fv
