#include "shell/skin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>

#include "shell/control_names.h"
#include "shell/full_screen_layout.h"
#include "shell/main_window.h"
#include "shell/skin_rules.h"
#include "shell/window_services.h"

namespace quorvane::shell {
namespace {

using namespace quorvane::names;

// The main window laid out on the screen; the application's look is put back afterwards.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_palette = QApplication::palette();
        m_styleSheet = qApp->styleSheet();
        window = new MainWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        LayOutFullScreen(*window);
        SetControlProperty(*window, 分组框1, IntProperty::Visible, 1);
        SetControlProperty(*window, 分组框2, IntProperty::Visible, 1);
    }
    void TearDown() override {
        delete window.data();
        QApplication::setPalette(m_palette);
        qApp->setStyleSheet(m_styleSheet);
        EXPECT_EQ(QApplication::palette(), m_palette);
    }
    QWidget* widget(const QString& name) { return qobject_cast<QWidget*>(window->control(name)); }
    QImage grab(const QString& name) { return widget(name)->grab().toImage(); }
    // The colour in the middle of a control as it is drawn.
    QRgb middleOf(const QString& name) {
        const QImage image = grab(name);
        return image.pixel(image.width() / 2, image.height() / 2) & 0xffffff;
    }

    QPointer<MainWindow> window;

private:
    QPalette m_palette;
    QString m_styleSheet;
};

TEST_F(SkinTest, NumbersOneToThirtyThreeDressTheControlsAndOtherNumbersLeaveThemBare) {
    const QRgb bareFieldColour = middleOf(编辑框2);
    const QString bareSheet = qApp->styleSheet();
    for (int number : {1, 10, 33}) {
        SCOPED_TRACE(number);
        const SkinColours skin = ParseSkin(EmbeddedSkinBytes(number)).value();
        ApplySkin(number);
        EXPECT_EQ(qApp->styleSheet(), SkinStyleSheet(skin));
        EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgb() & 0xffffff, skin.window);
        EXPECT_EQ(middleOf(编辑框2), skin.field);
        EXPECT_EQ(middleOf(分组框1), skin.panel);
        for (int none : {0, 34}) {
            ApplySkin(none);
            EXPECT_EQ(qApp->styleSheet(), bareSheet) << none;
            EXPECT_EQ(middleOf(编辑框2), bareFieldColour) << none;
        }
    }
}

// The positions of the pixels that carry exactly the colour of a clock's figures.
QList<QPoint> FigurePixels(const QImage& image, QRgb colour) {
    QList<QPoint> points;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) == colour) {
                points.append(QPoint(x, y));
            }
        }
    }
    return points;
}

TEST_F(SkinTest, SkinTenLeavesTheClockFacesTheirColoursSizesAndTheCaptionFonts) {
    const struct {
        QString name;
        QString text;
        QRgb colour;
    } clocks[] = {
        {节时间, QStringLiteral("9:59.0"), 0xff8040},
        {二十四秒时间, QStringLiteral("23.0"), 0xff0000},
        {场分, QStringLiteral("9"), 0xffff00},
        {场秒, QStringLiteral("59"), 0xffff00},
        {场跑秒, QStringLiteral("0"), 0xffff00},
        {进攻秒, QStringLiteral("23"), 0xff0000},
        {进攻跑秒, QStringLiteral("4"), 0xff0000},
    };
    struct Look {
        QFont font;
        QRect geometry;
        QList<QPoint> figures;
        QList<QPoint> whiteGround;
    };
    QList<Look> bare;
    for (const auto& clock : clocks) {
        SetControlProperty(*window, clock.name, TextProperty::Text, clock.text);
    }
    QTest::qWait(0);
    for (const auto& clock : clocks) {
        bare.append({widget(clock.name)->font(), widget(clock.name)->geometry(),
                     FigurePixels(grab(clock.name), clock.colour),
                     FigurePixels(grab(clock.name), 0xffffff)});
    }
    const QFont captionFont = widget(标签7)->font();
    const QFont buttonFont = widget(按钮1)->font();

    ApplySkin(10);
    for (qsizetype i = 0; i < bare.size(); ++i) {
        SCOPED_TRACE(clocks[i].name.toStdString());
        QWidget* clock = widget(clocks[i].name);
        EXPECT_EQ(clock->font(), bare[i].font);
        EXPECT_EQ(clock->geometry(), bare[i].geometry);
        EXPECT_FALSE(bare[i].figures.isEmpty());
        const QList<QPoint> figures = FigurePixels(grab(clocks[i].name), clocks[i].colour);
        EXPECT_TRUE(figures == bare[i].figures)
            << figures.size() << " figure pixels, were " << bare[i].figures.size();
        // The clock fields keep their white ground.
        const QList<QPoint> ground = FigurePixels(grab(clocks[i].name), 0xffffff);
        EXPECT_TRUE(ground == bare[i].whiteGround)
            << ground.size() << " white pixels, were " << bare[i].whiteGround.size();
    }
    EXPECT_EQ(widget(标签7)->font(), captionFont);
    EXPECT_EQ(widget(按钮1)->font(), buttonFont);
}

}  // namespace
}  // namespace quorvane::shell
