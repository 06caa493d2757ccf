/*
 * Tests the device model dialog on its own and as opened from the main window. The definition test
 * checks the caption, the geometry, two mutually exclusive radio buttons and two fitted pictures.
 * The fixture opens the dialog through the main window's 按钮4, acts inside it from a zero-delay
 * timer while the dialog's modal loop runs, and reports whether it closed. With that, the tests
 * check that the marks on opening reflect CurrentDeviceModel, that a choice is written back only
 * when the dialog closes, and that serial frames and HTTP requests are still served while it is
 * open.
 */
#include "shell/device_model_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "shell/control_names.h"
#include "shell/main_window.h"
#include "shell/process_values.h"
#include "shell/window_services.h"
#include "support/curl_client.h"
#include "support/pty_pair.h"

namespace quorvane::shell {
namespace {

using namespace quorvane::names;
using quorvane::testing::FetchWithCurl;
using quorvane::testing::WaitUntil;

// Reads the Checked property through the name-based control access; the tests compare the result
// with 1 or 0.
int Checked(DeviceModelDialog& dialog, const QString& radioButton) {
    return GetControlProperty(dialog, radioButton, IntProperty::Checked);
}

TEST(DeviceModelDialogDefinition, CaptionPlaceRadioButtonsInOneGroupAndTwoFittedPictures) {
    DeviceModelDialog dialog;
    EXPECT_EQ(GetControlProperty(dialog, names::DeviceModelDialog, TextProperty::Text),
              QStringLiteral("设备型号选择"));
    EXPECT_EQ(dialog.frameGeometry(), QRect(50, 50, 380, 250));
    const struct {
        QString name;
        QRect place;
        QString caption;
    } radios[] = {
        {单选框1, {32, 40, 144, 24}, QStringLiteral("OstrelI型（没有网口）")},
        {单选框2, {224, 40, 136, 24}, QStringLiteral("OstrelII型（有网口）")},
    };
    for (const auto& radio : radios) {
        auto* button = dialog.controlAs<QRadioButton>(radio.name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), radio.place);
        EXPECT_EQ(GetControlProperty(dialog, radio.name, TextProperty::Text), radio.caption);
        EXPECT_EQ(Checked(dialog, radio.name), 0);
    }
    // Checking one clears the other.
    SetControlProperty(dialog, 单选框1, IntProperty::Checked, 1);
    SetControlProperty(dialog, 单选框2, IntProperty::Checked, 1);
    EXPECT_EQ(Checked(dialog, 单选框1), 0);
    EXPECT_EQ(Checked(dialog, 单选框2), 1);

    for (auto [name, place] : {std::pair{图片框1, QRect(32, 80, 152, 128)},
                               std::pair{图片框2, QRect(208, 80, 144, 120)}}) {
        SCOPED_TRACE(name.toStdString());
        auto* box = dialog.controlAs<QLabel>(name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->geometry(), place);
        const QPixmap picture = box->pixmap();
        ASSERT_FALSE(picture.isNull());
        // Fitted whole: as wide or as high as the box, and nowhere larger.
        EXPECT_LE(picture.width(), place.width());
        EXPECT_LE(picture.height(), place.height());
        // At least one side must equal the box's side, so the picture fills the box in one
        // direction instead of sitting smaller inside it.
        EXPECT_TRUE(picture.width() == place.width() || picture.height() == place.height());
    }
    // The two boxes must show different images, not the same picture twice.
    EXPECT_NE(dialog.controlAs<QLabel>(图片框1)->pixmap().toImage(),
              dialog.controlAs<QLabel>(图片框2)->pixmap().toImage());
}

// The main window, and a way to act inside the dialog while it is open.
class DeviceModelDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = new MainWindow();
        window->show();
        // The main window must be exposed before the dialog is opened over it from 按钮4.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override {
        // window is a QPointer, so the raw pointer is deleted. CurrentDeviceModel is reset so one
        // test's choice does not carry into the next, and queued events run before the next test
        // starts.
        delete window.data();
        CurrentDeviceModel = 0;
        QCoreApplication::processEvents();
    }
    // Clicks 按钮4 and runs `act` once the dialog is up; `act` must close it. Gives false when
    // no dialog came up, or it was still open after half a minute (it is closed then).
    bool openDialog(const std::function<void(DeviceModelDialog&)>& act) {
        bool acted = false;
        bool leftOpen = false;
        QPointer<DeviceModelDialog> seen;
        // A zero-delay timer fires only once an event loop runs, here the modal loop the click
        // starts; it then finds the dialog as the active modal widget and runs act inside it.
        QTimer start;
        start.setSingleShot(true);
        QObject::connect(&start, &QTimer::timeout, [&] {
            // Held in a QPointer, so it becomes null once the dialog is deleted.
            seen = qobject_cast<DeviceModelDialog*>(QApplication::activeModalWidget());
            if (seen != nullptr) {
                acted = true;
                act(*seen);
            }
        });
        // If the dialog is still alive after 30 s, it is marked as left open and its window is
        // destroyed, so the test does not hang.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (seen != nullptr) {
                leftOpen = true;
                seen->destroyWindow();
            }
        });
        start.start(0);
        guard.start(30000);
        // click() returns only after the dialog's loop ends, so both timers have had their chance
        // to fire by then.
        window->controlAs<QPushButton>(按钮4)->click();
        // seen must be null here: the dialog must be deleted, not just hidden, once it closes.
        return acted && !leftOpen && seen.isNull();
    }

    QPointer<MainWindow> window;
};

void PressEscape(DeviceModelDialog& dialog) {
    // Escape goes to a child radio button and has to reach the dialog through its parents to close
    // it.
    QTest::keyClick(dialog.controlAs<QRadioButton>(单选框1), Qt::Key_Escape);
}

void CloseFromTheTitleBar(DeviceModelDialog& dialog) {
    // Closing through the QWindow acts like the title bar's close button rather than a
    // widget-level close.
    dialog.windowHandle()->close();
}

TEST_F(DeviceModelDialogTest, OpensOnTheModelInForceAndTakesTheMarkedOneOverWhenClosed) {
    const struct {
        const char* name;
        int modelBefore;
        // CurrentDeviceModel 7 matches neither button, so neither is marked; closing untouched
        // keeps 7, while choosing 单选框1 replaces it with 1.
        int checkedOnOpening;  // 0 none, 1 单选框1, 2 单选框2
        // A null click means no button is clicked before closing.
        const QString* click;
        void (*close)(DeviceModelDialog&);
        int modelAfter;
    } cases[] = {
        {"no model, closed untouched", 0, 0, nullptr, PressEscape, 0},
        {"no model, second chosen", 0, 0, &单选框2, CloseFromTheTitleBar, 2},
        {"first, second chosen", 1, 1, &单选框2, PressEscape, 2},
        {"first, closed untouched", 1, 1, nullptr, CloseFromTheTitleBar, 1},
        {"second, closed untouched", 2, 2, nullptr, PressEscape, 2},
        {"second, first chosen", 2, 2, &单选框1, CloseFromTheTitleBar, 1},
        {"edited value, closed untouched", 7, 0, nullptr, CloseFromTheTitleBar, 7},
        {"edited value, first chosen", 7, 0, &单选框1, PressEscape, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets the model before opening, so it does not depend on what the previous case
        // chose.
        CurrentDeviceModel = c.modelBefore;
        const bool closed = openDialog([&](DeviceModelDialog& dialog) {
            EXPECT_EQ(dialog.parentWidget(), window.data());
            EXPECT_TRUE(dialog.isModal());
            EXPECT_EQ(Checked(dialog, 单选框1), c.checkedOnOpening == 1 ? 1 : 0);
            EXPECT_EQ(Checked(dialog, 单选框2), c.checkedOnOpening == 2 ? 1 : 0);
            if (c.click != nullptr) {
                QTest::mouseClick(dialog.controlAs<QRadioButton>(*c.click), Qt::LeftButton);
                // Nothing changes while the dialog is open.
                EXPECT_EQ(CurrentDeviceModel, c.modelBefore);
            }
            c.close(dialog);
        });
        // A dialog that never appeared, or was left open, stops the loop before the model is
        // compared.
        ASSERT_TRUE(closed);
        EXPECT_EQ(CurrentDeviceModel, c.modelAfter);
    }
    // A second opening shows what the first one chose.
    const bool closed = openDialog([](DeviceModelDialog& dialog) {
        // The last case left CurrentDeviceModel at 1, so 单选框1 must be marked.
        EXPECT_EQ(Checked(dialog, 单选框1), 1);
        PressEscape(dialog);
    });
    EXPECT_TRUE(closed);
}

TEST_F(DeviceModelDialogTest, FramesAndHttpClientsAreServedWhileItIsOpen) {
    quorvane::testing::PtyPair pty;
    ASSERT_TRUE(pty.isReady());
    // Points the serial listing at the pseudo-terminal's port, which gets kFirstVirtualComNumber,
    // the number 端口1 is set to.
    qputenv("QUORVANE_SERIAL_PORTS", pty.portPath().toLocal8Bit());
    SetControlProperty(*window, 端口1, IntProperty::PortNumber,
                       quorvane::testing::kFirstVirtualComNumber);
    ASSERT_TRUE(OpenSerialPort(*window, 端口1));
    SetControlProperty(*window, 编辑框1, TextProperty::Text, QString());
    SetControlProperty(*window, 选择框3, IntProperty::Checked, 1);
    // Model 1 is in force when the dialog opens, so frames are read with its byte order while the
    // dialog is up.
    CurrentDeviceModel = 1;

    const bool closed = openDialog([&](DeviceModelDialog& dialog) {
        QTest::mouseClick(dialog.controlAs<QRadioButton>(单选框2), Qt::LeftButton);
        // Model 1 reads minutes from the fourth byte and seconds from the third: 3:30. Model 2
        // would read 30:03.
        ASSERT_TRUE(
            pty.send(QByteArray::fromHex("21001E030017"
                                         "04ABCD")));
        // The hex dump in 透明标签1 showing the whole frame proves that serial input is handled while
        // the dialog is open.
        ASSERT_TRUE(WaitUntil([&] {
            return GetControlProperty(*window, 透明标签1, TextProperty::Text) ==
                   QStringLiteral("21 00 1E 03 00 17 04 AB CD ");
        }));
        // 3 minutes and 30 seconds show that model 1 still applies: the click on 单选框2 has no
        // effect before closing.
        EXPECT_EQ(GetControlProperty(*window, 场分, TextProperty::Text), QStringLiteral("3"));
        EXPECT_EQ(GetControlProperty(*window, 场秒, TextProperty::Text), QStringLiteral("30"));
        // The HTTP request is answered from inside the modal loop; the first entry of data must
        // carry the same time.
        const QJsonObject values = QJsonDocument::fromJson(FetchWithCurl(HttpPort))
                                       .object()
                                       .value(QStringLiteral("data"))
                                       .toArray()
                                       .at(0)
                                       .toObject();
        EXPECT_EQ(values.value(QStringLiteral("time")).toString(), QStringLiteral("3:30"));
        EXPECT_TRUE(dialog.isVisible());
        PressEscape(dialog);
    });
    ASSERT_TRUE(closed);
    // Only after the dialog closes does the choice of 单选框2 become model 2.
    EXPECT_EQ(CurrentDeviceModel, 2);
    // The port is closed and the variable removed here, since later tests share this process's
    // environment.
    CloseSerialPort(*window, 端口1);
    qunsetenv("QUORVANE_SERIAL_PORTS");
}

}  // namespace
}  // namespace quorvane::shell
