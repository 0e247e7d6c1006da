// The wheel in a scrolling form, turned through the shown window as the window system turns it: over a
// picker or a slider the form scrolls and the value stays, unless the control has the focus; outside a
// scroll area the control keeps the wheel.
#include "kit/WheelGuard.h"
#include "kit/DarkTheme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Turns the wheel `notches` towards the player (down the page) over the middle of `target`, handed to
// its window as a mouse wheel's are.
void turnWheel(QWidget* target, int notches) {
    QWidget* window = target->window();
    const QPointF at = target->mapTo(window, QPointF(target->rect().center()));
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window->windowHandle(), &wheel);
}

class WheelGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        fv::applyDarkTheme(*qApp);
        auto* column = new QVBoxLayout(&window);
        scroll = new QScrollArea(&window);
        scroll->setFixedHeight(200);
        scroll->setWidgetResizable(true);
        auto* form = new QWidget;
        auto* rows = new QVBoxLayout(form);
        inside = new QComboBox(form);
        slider = new QSlider(Qt::Horizontal, form);
        slider->setRange(0, 100);
        slider->setValue(50);
        rows->addWidget(inside);
        rows->addWidget(slider);
        rows->addSpacing(1000);
        scroll->setWidget(form);
        outside = new QComboBox(&window);
        for (QComboBox* c : {inside, outside}) {
            c->addItems({QStringLiteral("256"), QStringLiteral("512"), QStringLiteral("1024")});
            c->setCurrentIndex(0);
        }
        column->addWidget(scroll);
        column->addWidget(outside);
        window.resize(300, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    int formScroll() const { return scroll->verticalScrollBar()->value(); }

    QWidget window;
    QScrollArea* scroll = nullptr;
    QComboBox* inside = nullptr;
    QComboBox* outside = nullptr;
    QSlider* slider = nullptr;
};

TEST_F(WheelGuardTest, FormScrollsOverAControlWithoutTheFocus) {
    struct Case {
        const char* name;
        QWidget* control;
        std::function<int()> value;
        bool focused;
        bool inScrollArea;
    };
    auto index = [](QComboBox* c) { return [c] { return c->currentIndex(); }; };
    auto position = [this] { return slider->value(); };
    const Case cases[] = {
        {"closed picker", inside, index(inside), false, true},
        {"slider", slider, position, false, true},
        {"picker clicked first", inside, index(inside), true, true},
        {"slider clicked first", slider, position, true, true},
        {"picker outside the form", outside, index(outside), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->verticalScrollBar()->setValue(0);
        window.setFocus();
        QWidget* control = c.control;
        if (c.focused) control->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(control->hasFocus(), c.focused);
        const int before = c.value();
        EXPECT_EQ(fv::wheelScrollsAround(control), !c.focused && c.inScrollArea);

        turnWheel(control, 2);
        const bool formTakes = !c.focused && c.inScrollArea;
        EXPECT_EQ(c.value() == before, formTakes) << "value " << before << " → " << c.value();
        EXPECT_EQ(formScroll() > 0, formTakes) << "the form scrolled to " << formScroll();
        // The wheel never brings the focus.
        EXPECT_EQ(control->hasFocus(), c.focused);
    }
}

} // namespace
