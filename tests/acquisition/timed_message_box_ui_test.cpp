#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <thread>

#include "acquisition/timed_message_box.h"
#include "acquisition/top_windows.h"
#include "platform/text_codec.h"
#include "shell/process_values.h"

namespace quorvane::acquisition {
namespace {

const auto kOwnPid = static_cast<quint32>(QCoreApplication::applicationPid());

// What the box showed, seen from inside it.
struct SeenBox {
    bool seen = false;
    QString title;
    QString text;
    QWidget* parent = nullptr;
};

// Runs `act` on the box once it is open and records what it shows.
void WhenTheBoxIsOpen(SeenBox& seen, std::function<void(QMessageBox*)> act) {
    QTimer::singleShot(200, [&seen, act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen = {true, box->windowTitle(), box->text(), box->parentWidget()};
        if (act) {
            act(box);
        }
    });
}

// Waits until the monotonic clock, the one Qt's timers run on, is 100 ms past a half second.
// A coarse timer of 3000 ms armed then (or up to 150 ms later) is rounded down towards that
// half second and fires up to 150 ms early.
void WaitUntilJustPastAHalfSecond() {
    const qint64 phase = QDeadlineTimer::current(Qt::PreciseTimer).deadline() % 500;
    std::this_thread::sleep_for(std::chrono::milliseconds((600 - phase) % 500));
}

class TimedMessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::TitleCodePage = 936;
        window = new QWidget();
        window->setWindowTitle(QStringLiteral("Quorvane 计时"));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override {
        delete window.data();
        shell::TitleCodePage = 0;
    }

    QPointer<QWidget> window;
};

TEST_F(TimedMessageBoxTest, ClosesItselfOnceTheTimeOutHasPassed) {
    SeenBox seen;
    WhenTheBoxIsOpen(seen, nullptr);
    WaitUntilJustPastAHalfSecond();
    QElapsedTimer open;
    open.start();
    const int result =
        ShowTimedMessageBox(QStringLiteral("端口"), 0, QStringLiteral("启动失败"), 0, 3000);
    const qint64 ms = open.elapsed();
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(seen.title, QStringLiteral("启动失败"));
    EXPECT_EQ(seen.parent, nullptr);  // the owner given as 0 is no owner
    EXPECT_EQ(result, kMessageBoxTimedOut - 1);
    EXPECT_GE(ms, 3000);  // never early
    EXPECT_LT(ms, 4500);
}

TEST_F(TimedMessageBoxTest, DefaultsAndTheOwnWindowAsOwner) {
    SeenBox seen;
    QString okCaption;
    WhenTheBoxIsOpen(seen, [&okCaption](QMessageBox* box) {
        okCaption = box->button(QMessageBox::Ok)->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(ShowTimedMessageBox(QStringLiteral("你好")), 0);
    // The button speaks the program's language, as the platform's own box does.
    EXPECT_EQ(okCaption.remove(u'&'), QStringLiteral("确定"));
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(seen.title, QStringLiteral("友情提醒"));
    EXPECT_EQ(seen.text, QStringLiteral("你好"));
    EXPECT_EQ(seen.parent, window.data());
}

TEST_F(TimedMessageBoxTest, StyleChoosesTheButtonsAndTheResultNamesTheOneClicked) {
    SeenBox seen;
    WhenTheBoxIsOpen(seen, [](QMessageBox* box) {
        EXPECT_NE(box->button(QMessageBox::Yes), nullptr);
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    });
    EXPECT_EQ(ShowTimedMessageBox(QStringLiteral("?"), 4 | 0x20, std::nullopt, std::nullopt, -1),
              7 - 1);
    EXPECT_TRUE(seen.seen);
}

TEST_F(TimedMessageBoxTest, ABoxThatGoesWithItsOwnerGivesMinusOne) {
    SeenBox seen;
    WhenTheBoxIsOpen(seen, [this](QMessageBox*) { delete window.data(); });
    EXPECT_EQ(ShowTimedMessageBox(QStringLiteral("x"), 0, std::nullopt, std::nullopt, 5000), -1);
    EXPECT_TRUE(seen.seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(TimedMessageBoxTest, OwnerSearchSeesTheProcessWidgets) {
    TopWindowList& windows = ProcessTopWindows();
    const WindowHandle main = WindowHandleOf(window);
    EXPECT_EQ(FindProcessTopWindow(windows, kOwnPid, platform::ToCodePage936(u"计时"),
                                   QByteArray("QWidget"), 1000),
              main);
    EXPECT_EQ(FindProcessTopWindow(windows, kOwnPid + 1, std::nullopt, std::nullopt, 1000),
              WindowHandle{0});

    // A window owned by the main window is passed over; a hidden one only while visible
    // windows are asked for.
    auto* owned = new QWidget(window, Qt::Window);
    owned->setWindowTitle(QStringLiteral("owned"));
    owned->show();
    EXPECT_EQ(windows.parentOf(WindowHandleOf(owned)), main);
    EXPECT_EQ(FindProcessTopWindow(windows, kOwnPid, QByteArray("owned")), WindowHandle{0});
    QWidget hidden;
    hidden.setWindowTitle(QStringLiteral("hidden"));
    EXPECT_EQ(FindProcessTopWindow(windows, kOwnPid, QByteArray("hidden"), std::nullopt, 1000),
              WindowHandle{0});
    EXPECT_EQ(
        FindProcessTopWindow(windows, kOwnPid, QByteArray("hidden"), std::nullopt, 1000, false),
        WindowHandleOf(&hidden));

    // The handle of a widget that has gone names nothing.
    delete window.data();
    EXPECT_EQ(TopWidgetOf(main), nullptr);
    EXPECT_EQ(windows.nextWindow(main), WindowHandle{0});
    EXPECT_EQ(windows.processIdOf(main), 0u);
}

}  // namespace
}  // namespace quorvane::acquisition
