// A model without audio in a temporary folder, for the rig's faces, and a way to look at what they draw.
#pragma once

#include "ModelTestSupport.h"
#include "core/AppModel.h"

#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace fv::test {

class RigFacesTest : public ::testing::Test {
protected:
    RigFacesTest() {
        AppServices s;
        s.settingsFile = dir.filePath(QStringLiteral("config/Fretvane.ini"));
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        // The model does not own its engine: every test shares the one simulated engine.
        s.createEngine = [] { return fv::test::sharedEngine(); };
        model = std::make_unique<AppModel>(false, s);
    }
    QTemporaryDir dir;
    std::unique_ptr<AppModel> model;
};

// `widget` drawn at `scale` on the window background, its graphics effect included (Qt draws an effect
// only for a widget inside another, so `widget` must have a parent). With FRETVANE_LOOK_DIR set the
// picture is also written there as `name`.png, to be looked at by eye.
inline QImage look(QWidget& widget, const QString& name, double scale = 2.0) {
    QWidget* host = widget.parentWidget();
    EXPECT_NE(host, nullptr) << "look() draws a widget through its parent";
    if (!host) return {};
    widget.ensurePolished();
    if (widget.layout()) widget.layout()->activate();
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(30, 30, 34));
    {
        QPainter p(&image);
        host->render(&p, QPoint(), QRegion(widget.geometry()), QWidget::DrawChildren);
    }
    const QByteArray folder = qgetenv("FRETVANE_LOOK_DIR");
    if (!folder.isEmpty())
        image.save(QDir(QString::fromLocal8Bit(folder)).filePath(name + QStringLiteral(".png")));
    return image;
}

} // namespace fv::test
