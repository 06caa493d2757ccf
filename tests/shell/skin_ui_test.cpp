#include "shell/skin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>

#include "shell/control_names.h"
#include "shell/controls.h"
#include "shell/device_model_dialog.h"
#include "shell/full_screen_layout.h"
#include "shell/main_window.h"
#include "shell/skin_rules.h"
#include "shell/window_services.h"
#include "support/contrast.h"

namespace quorvane::shell {
namespace {

using namespace quorvane::names;
using quorvane::testing::ContrastRatio;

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

// The colour of the most pixels of `area` in `image`, leaving out those of `hole`.
QRgb CommonestColour(const QImage& image, const QRect& area, const QRect& hole = QRect()) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!hole.contains(x, y)) {
                ++counts[image.pixel(x, y) & 0xffffff];
            }
        }
    }
    QRgb commonest = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    }
    return commonest;
}

// The strongest contrast that a pixel of `area` makes with `ground`.
double StrongestContrast(const QImage& image, const QRect& area, QRgb ground) {
    double strongest = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            strongest = std::max(strongest, ContrastRatio(image.pixel(x, y), ground));
        }
    }
    return strongest;
}

// How far text or a mark stands out: its strongest pixel against the commonest colour of the
// area it is drawn in.
double ForegroundContrast(const QImage& image, const QRect& area) {
    return StrongestContrast(image, area, CommonestColour(image, area));
}

// How far a drawn indicator stands out from what lies around it: the edge of each of its four
// sides (the middle third of the side, two pixels deep, clear of rounded corners) against the
// commonest colour of the ring two to three pixels outside it. The weakest side counts.
double IndicatorContrast(const QImage& image, const QRect& indicator) {
    const QRgb ground =
        CommonestColour(image, indicator.adjusted(-3, -3, 3, 3), indicator.adjusted(-1, -1, 1, 1));
    const int third = indicator.width() / 3;
    const int thirdHigh = indicator.height() / 3;
    const QRect sides[] = {
        {indicator.left() + third, indicator.top(), third, 2},
        {indicator.left() + third, indicator.bottom() - 1, third, 2},
        {indicator.left(), indicator.top() + thirdHigh, 2, thirdHigh},
        {indicator.right() - 1, indicator.top() + thirdHigh, 2, thirdHigh},
    };
    double weakest = 21.0;
    for (const QRect& side : sides) {
        weakest = std::min(weakest, StrongestContrast(image, side, ground));
    }
    return weakest;
}

// Where a check box or radio button draws its indicator, in its own coordinates.
QRect IndicatorArea(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    return button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
}

// Where a control draws its text, in its own coordinates; empty for a control that shows none.
QRect TextArea(QWidget* control) {
    QStyle* style = control->style();
    if (auto* button = qobject_cast<QAbstractButton*>(control);
        button && !button->text().isEmpty()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QStyle::SubElement contents =
            qobject_cast<QCheckBox*>(button)      ? QStyle::SE_CheckBoxContents
            : qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
                                                  : QStyle::SE_PushButtonContents;
        return style->subElementRect(contents, &option, button);
    }
    if (auto* label = qobject_cast<QLabel*>(control); label && !label->text().isEmpty()) {
        return label->contentsRect();
    }
    if (auto* combo = qobject_cast<QComboBox*>(control); combo && !combo->currentText().isEmpty()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.currentText = combo->currentText();
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                     combo);
    }
    // Inside the frame of an edit field.
    if (auto* edit = qobject_cast<QLineEdit*>(control); edit && !edit->text().isEmpty()) {
        return edit->rect().adjusted(2, 2, -2, -2);
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control);
        edit && !edit->toPlainText().isEmpty()) {
        return edit->viewport()->geometry();
    }
    return QRect();
}

QRect InWindow(QWidget* control, const QRect& area) {
    return QRect(control->mapTo(control->window(), area.topLeft()), area.size());
}

TEST_F(SkinTest, EverySkinShowsEveryCaptionAndEveryIndicatorCheckedOrNot) {
    AddComboItem(*window, 组合框1, QStringLiteral("COM1"), 1);
    SetControlProperty(*window, 组合框1, IntProperty::CurrentItem, 0);
    SetControlProperty(*window, 编辑框2, TextProperty::Text, QStringLiteral("21"));
    SetControlProperty(*window, 编辑框3, TextProperty::Text, QStringLiteral("04"));
    DeviceModelDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QList<QCheckBox*> boxes = window->findChildren<QCheckBox*>();
    const QList<QRadioButton*> radios = dialog.findChildren<QRadioButton*>();
    ASSERT_EQ(boxes.size(), 6);
    ASSERT_EQ(radios.size(), 2);

    for (int number = 1; number <= kSkinCount; ++number) {
        const SkinColours skin = ParseSkin(EmbeddedSkinBytes(number)).value();
        SCOPED_TRACE(QStringLiteral("skin %1 %2").arg(number).arg(skin.name).toStdString());
        ApplySkin(number);

        // Enabled text, everywhere but on the clocks, which no skin touches.
        for (DefinedWindow* shown :
             {static_cast<DefinedWindow*>(window.data()), static_cast<DefinedWindow*>(&dialog)}) {
            const QImage image = shown->grab().toImage();
            int captions = 0;
            for (QWidget* control : shown->findChildren<QWidget*>()) {
                const QRect area = TextArea(control);
                if (area.isEmpty() || !control->isVisibleTo(shown) || !control->isEnabled() ||
                    qobject_cast<ClockLabel*>(control) || qobject_cast<ClockField*>(control)) {
                    continue;
                }
                ++captions;
                EXPECT_GE(ForegroundContrast(image, InWindow(control, area)), 4.5)
                    << control->objectName().toStdString() << " "
                    << control->metaObject()->className();
            }
            EXPECT_EQ(captions, shown == window ? 23 : 2);
        }

        // The indicators, unchecked and then checked, and the two states told apart.
        QHash<QAbstractButton*, QImage> unchecked;
        const auto measure = [&](QAbstractButton* button, const QImage& image) {
            const QRect area = InWindow(button, IndicatorArea(button));
            EXPECT_GE(IndicatorContrast(image, area), 3.0)
                << button->objectName().toStdString() << (button->isChecked() ? " checked" : "")
                << (button->isEnabled() ? "" : " locked");
            if (!button->isChecked()) {
                unchecked.insert(button, image.copy(area));
                return;
            }
            EXPECT_TRUE(image.copy(area) != unchecked.value(button))
                << button->objectName().toStdString() << " looks the same checked and unchecked";
            // The check mark or dot in the middle stands out from the fill around it.
            EXPECT_GE(ForegroundContrast(image, area.adjusted(3, 3, -3, -3)), 3.0)
                << button->objectName().toStdString() << " mark";
        };
        // The output switches are locked while acquisition runs, and must show what they are
        // set to then as well.
        for (bool enabled : {false, true}) {
            for (bool checked : {false, true}) {
                for (QCheckBox* box : boxes) {
                    box->setChecked(checked);
                    box->setEnabled(enabled);
                }
                const QImage image = window->grab().toImage();
                for (QCheckBox* box : boxes) {
                    measure(box, image);
                }
            }
        }
        for (QRadioButton* chosen : {static_cast<QRadioButton*>(nullptr), radios[0], radios[1]}) {
            // None chosen as well: the group lets go of its last checked button only while it
            // is not exclusive.
            radios[0]->group()->setExclusive(false);
            for (QRadioButton* radio : radios) {
                radio->setChecked(radio == chosen);
            }
            radios[0]->group()->setExclusive(true);
            const QImage image = dialog.grab().toImage();
            for (QRadioButton* radio : {radios[0], radios[1]}) {
                measure(radio, image);
            }
        }
    }
}

}  // namespace
}  // namespace quorvane::shell
