/*
 * Keeps a dialog in step with the model's `showAudioSettings` in both directions: follow() opens
 * or closes it when the field changes, and the finished handler clears the field when the user
 * closes it.
 */
#include "settings/AudioSettingsSheet.h"

#include "core/AppModel.h"
#include "settings/AudioSettingsView.h"

#include <QBoxLayout>
#include <QCoreApplication>

namespace fv {

AudioSettingsSheet::AudioSettingsSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("AudioSettingsViewSheet"));
    setWindowTitle(QCoreApplication::translate("AudioSettingsView", "Settings"));
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    subscription_ = model.showAudioSettings.subscribe([this] { follow(); });
    connect(this, &QDialog::finished, this, [this] {
        if (model_.showAudioSettings()) model_.showAudioSettings = false;
        // Deferred, because the close may come from a button inside the view that is still
        // handling its click; follow() deletes a leftover on reopening.
        if (view_) view_->deleteLater();
    });
    follow();
}

void AudioSettingsSheet::follow() {
    if (model_.showAudioSettings() && !isVisible()) {
        if (view_) delete view_;
        view_ = new AudioSettingsView(
            model_, [this] { model_.showAudioSettings = false; }, this);
        layout()->addWidget(view_);
        open();
    } else if (!model_.showAudioSettings() && isVisible()) {
        QDialog::done(QDialog::Rejected);
    }
}

} // namespace fv
