/*
 * Gives a control a MIDI learn menu and a dashed outline from outside, through an event filter and
 * a subscription to the model's learn target. Choosing to learn only writes that target; the
 * notification, like a move, resize, show or hide of the control, leads to place(), which alone
 * decides whether and where the outline stands. The model is held by reference and must outlive
 * this object.
 */
#include "kit/MIDILearnable.h"

#include "core/AppModel.h"
#include "kit/Theme.h"
#include "midi/MIDILearn.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace fv {
namespace {

// The dashed rounded rectangle around a learning control. It takes no clicks and lies over its
// neighbours, so it may reach past the control's own bounds.
class LearnOutline final : public QWidget {
public:
    explicit LearnOutline(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("MIDILearnOutline"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    // How far the widget reaches past the line's middle, so the line is never cut.
    static constexpr double kMargin = MIDILearnable::kLineWidth / 2;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Theme::accent(), MIDILearnable::kLineWidth);
        // Qt measures dashes in pen widths: with a line of 2 the pattern is 2.5 and 1.5.
        pen.setDashPattern({5 / MIDILearnable::kLineWidth, 3 / MIDILearnable::kLineWidth}); // 5 on, 3 off
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF box = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
        p.drawRoundedRect(box, MIDILearnable::kRadius, MIDILearnable::kRadius);
    }
};

} // namespace

MIDILearnable::MIDILearnable(AppModel& model, MIDITarget target, QWidget* control)
    : QObject(control), model_(model), target_(std::move(target)), control_(control) {
    setObjectName(QStringLiteral("MIDILearnable"));
    control_->installEventFilter(this);
    subscription_ = model_.midiLearnTarget.subscribe([this] { place(); });
    // The model may already be waiting for this target when the control is made.
    place();
}

MIDILearnable::~MIDILearnable() {
    // The outline normally belongs to the control's parent, so it would stay behind if the control
    // alone were destroyed. If the parent has deleted it first, the QPointer is null and this does
    // nothing.
    delete outline_.data();
}

bool MIDILearnable::isLearning() const {
    return model_.midiLearnTarget() == target_;
}

void MIDILearnable::addEntries(QMenu& menu) {
    for (const MIDILearnEntry entry : midiLearnEntries(model_.midiCC(target_), model_.advanced())) {
        switch (entry) {
        case MIDILearnEntry::controller: {
            QAction* line = menu.addAction(tr("MIDI: CC %1").arg(model_.midiCC(target_).value_or(0)));
            line->setEnabled(false);
            break;
        }
        case MIDILearnEntry::learn:
        case MIDILearnEntry::relearn:
            menu.addAction(entry == MIDILearnEntry::learn ? tr("Learn MIDI Control")
                                                          : tr("Re-learn MIDI Control"),
                           this, [this] { model_.midiLearnTarget = target_; });
            break;
        case MIDILearnEntry::forget:
            menu.addAction(tr("Forget MIDI Control"), this, [this] { model_.forgetMIDI(target_); });
            break;
        }
    }
}

bool MIDILearnable::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_) return false;
    switch (event->type()) {
    case QEvent::ContextMenu: {
        QMenu menu;
        addEntries(menu);
        // With nothing to offer, the event goes on to the control's own handling.
        if (menu.isEmpty()) return false;
        menu.exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    // An outline that is a sibling of the control does not follow these changes by itself. The
    // events are only observed here and still reach the control.
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
        place();
        break;
    default:
        break;
    }
    return false;
}

void MIDILearnable::place() {
    const bool shown = isLearning() && control_->isVisible();
    if (!shown) {
        if (outline_) outline_->hide();
        return;
    }
    // Beside the control in its parent, so the outline can stand out past the control; a control without
    // a parent is outlined inside its own bounds.
    QWidget* host = control_->parentWidget() ? control_->parentWidget() : control_;
    if (!outline_ || outline_->parentWidget() != host) {
        delete outline_.data();
        outline_ = new LearnOutline(host);
    }
    // 4 + 1 = 5: the line's middle runs 4 outside the control and its outer edge 5. A control at
    // (100, 50) of 40 x 20 gets an outline widget at (95, 45) of 50 x 30.
    const int reach = static_cast<int>(kOutset + LearnOutline::kMargin);
    const QRect box =
        host == control_ ? control_->rect() : control_->geometry().adjusted(-reach, -reach, reach, reach);
    outline_->setGeometry(box);
    outline_->show();
    outline_->raise();
}

MIDILearnable* midiLearnableOf(const QWidget* control) {
    // Direct children only, so a container does not report the learnable of a control inside it.
    return control ? control->findChild<MIDILearnable*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace fv
