/*
 * Drives the acquisition main window through the controls an operator uses, clicking buttons and
 * the port list, against pseudo-terminal pairs offered through the QUORVANE_SERIAL_PORTS
 * environment variable. Each test starts from a fresh MainWindow with device model 1 and no
 * program files. The tests check the status-bar state text, which of eight controls are disabled,
 * the port component's settings, and the GBK-encoded config.ini and output files. Waits run
 * through WaitUntil and nested event loops so serial reads, timers and self-closing boxes keep
 * working. Message boxes are inspected from single-shot timers because the click that opens one
 * returns only after it closes.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "acquisition/acquisition_handlers.h"
#include "platform/program_directory.h"
#include "platform/text_codec.h"
#include "shell/control_names.h"
#include "shell/controls.h"
#include "shell/main_window.h"
#include "shell/process_values.h"
#include "shell/serial_port_component.h"
#include "shell/window_services.h"
#include "support/file_contents.h"
#include "support/pty_pair.h"

namespace quorvane::acquisition {
namespace {

using namespace quorvane::names;
using namespace quorvane::shell;
using quorvane::testing::ReadWholeFile;
using quorvane::testing::WaitUntil;
constexpr auto Text = TextProperty::Text;
constexpr auto Disabled = IntProperty::Disabled;

// Index of the status-bar part that carries the acquisition state text.
constexpr int kStatePart = 2;
// Exact text expected in the message box after a failed start.
const QString kFailedText = QStringLiteral("启动失败，请确认端口是否被占用，是否正确安装驱动！");

// Frame of model 1: status 33 and 0, 7 minutes 30 seconds, no tenths, shot clock 12.
const QByteArray kFrame = QByteArray::fromHex("21001E07000C00ABCD");

// Resolves names inside the program directory, where the code under test reads and writes its
// files.
QString ProgramFile(const char16_t* name) {
    return platform::ProgramFilePath(QStringView(name));
}

// Also removes the dot-prefixed .tmp names, so nothing left by one test reaches the next.
// QFile::remove on a missing file just returns false.
void RemoveProgramFiles() {
    for (const char16_t* name :
         {u"config.ini", u".config.ini.tmp", u"time.csv", u"time.xml", u"time.txt",
          u".time.csv.tmp", u".time.xml.tmp", u".time.txt.tmp"}) {
        QFile::remove(ProgramFile(name));
    }
}

QByteArray Gbk(const char16_t* text) {
    return platform::ToCodePage936(QStringView(text));
}

// CPU time this process has used, user and system together.
qint64 ProcessCpuMs() {
    // The microsecond parts are summed before dividing, so 600 µs plus 700 µs counts as 1 ms
    // rather than 0.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Lets the event loop wait for `ms` milliseconds without polling.
void IdleFor(int ms) {
    QEventLoop loop;
    // The timer uses the loop as its context, so the loop handles other events until it quits.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The body of an HTTP answer from port 8180, fetched by curl while the event loop runs.
QByteArray HttpBody() {
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-s"), QStringLiteral("--max-time"), QStringLiteral("10"),
                QStringLiteral("http://127.0.0.1:8180/")});
    // curl's own 10-second limit falls inside the 20-second wait, so the wait normally ends with
    // curl already finished.
    WaitUntil([&] { return curl.state() == QProcess::NotRunning; }, 20000);
    return curl.readAllStandardOutput();
}

// The message box that is open now, if any.
QMessageBox* OpenBox() {
    // The cast gives null whenever the topmost modal widget is not a QMessageBox, or when there is
    // none.
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

// The shown main window, as the operator has it, with the settings panel open; no
// config.ini or output file in the program directory before or after.
class AcquisitionTest : public ::testing::Test {
protected:
    // Disabling 按钮2 gives the stopped layout that Stopped() expects. CurrentDeviceModel lives
    // outside the fixture, so it is set here and reset in TearDown.
    void SetUp() override {
        RemoveProgramFiles();
        CurrentDeviceModel = 1;
        window = new shell::MainWindow();
        SetControlProperty(*window, 按钮2, Disabled, 1);
        SetControlProperty(*window, 分组框2, IntProperty::Visible, 1);
        SetControlProperty(*window, 编辑框1, Text, QString());
        window->show();
        // If the window is never exposed, the test stops here, because a failed ASSERT in SetUp
        // ends the test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override {
        // window is a QPointer, so after a test has destroyed the window, data() is null and this
        // delete does nothing.
        delete window.data();
        // Unset so that a later test which offers no pair sees no ports left over from this one.
        qunsetenv("QUORVANE_SERIAL_PORTS");
        CurrentDeviceModel = 0;
        RemoveProgramFiles();
    }

    QString text(const QString& control) { return GetControlProperty(*window, control, Text); }
    int disabled(const QString& control) { return GetControlProperty(*window, control, Disabled); }
    QString state() { return window->controlAs<StatusBar>(状态条1)->partText(kStatePart); }
    QComboBox* portBox() { return window->controlAs<QComboBox>(组合框1); }
    SerialPortComponent* port() { return window->controlAs<SerialPortComponent>(端口1); }
    void click(const QString& button) {
        QTest::mouseClick(window->controlAs<QPushButton>(button), Qt::LeftButton);
    }
    // Opens the port box's list as the operator does and gives its texts.
    QStringList dropDown() {
        // The tests expect opening the list to rebuild it, so its texts are read only after
        // showPopup returns.
        portBox()->showPopup();
        QStringList texts;
        for (int i = 0; i < portBox()->count(); ++i) {
            texts.append(portBox()->itemText(i));
        }
        return texts;
    }
    // Clicks the entry of the open list that shows `text`.
    void choose(const QString& text) {
        const int index = portBox()->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        QAbstractItemView* view = portBox()->view();
        const QRect place = view->visualRect(view->model()->index(index, 0));
        // Clicks the centre of the row in the popup's viewport, then waits for that index to
        // become current instead of assuming the click applied it at once.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, place.center());
        ASSERT_TRUE(WaitUntil([&] { return portBox()->currentIndex() == index; }));
    }
    // Names the pair's port end in QUORVANE_SERIAL_PORTS, where it is COM1001.
    static void Offer(const quorvane::testing::PtyPair& pty) {
        qputenv("QUORVANE_SERIAL_PORTS", pty.portPath().toLocal8Bit());
    }
    static QString EntryOf(const quorvane::testing::PtyPair& pty) {
        // The entry text that the list is expected to show for a single offered pair.
        return QStringLiteral("%1 Serial Port (COM1001)").arg(pty.portPath());
    }
    // Opens the list and clicks the pair's entry.
    void pick(const quorvane::testing::PtyPair& pty) {
        dropDown();
        choose(EntryOf(pty));
    }
    // Each of the eight controls that start and stop switch, as disabled (1) or not (0).
    std::vector<int> switchedControls() {
        // The order here matches the Running() and Stopped() vectors.
        std::vector<int> states;
        for (const QString& name :
             {组合框1, 按钮1, 按钮2, 选择框1, 选择框2, 选择框3, 选择框4, 选择框5}) {
            states.push_back(disabled(name));
        }
        return states;
    }
    // While running, only 按钮2 is enabled; when stopped, it is the only one disabled.
    static std::vector<int> Running() { return {1, 1, 0, 1, 1, 1, 1, 1}; }
    static std::vector<int> Stopped() { return {0, 0, 1, 0, 0, 0, 0, 0}; }
    // Sends a frame and waits until both clocks show it.
    void sendFrame(quorvane::testing::PtyPair& pty) {
        ASSERT_TRUE(pty.send(kFrame));
        // The clocks show kFrame's values with one decimal, so 7:30 appears as 7:30.0 and 12 as
        // 12.0.
        ASSERT_TRUE(WaitUntil([&] {
            return text(节时间) == QStringLiteral("7:30.0") &&
                   text(二十四秒时间) == QStringLiteral("12.0");
        })) << text(节时间).toStdString();
    }
    void putConfig(const QByteArray& bytes) {
        QFile file(ProgramFile(u"config.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The data reaches disk when the QFile closes at the end of scope. A failed ASSERT here
        // leaves only this helper, not the test.
        file.write(bytes);
    }

    QPointer<shell::MainWindow> window;
};

// SetAcquisitionControls switches to the running layout only for 1 and to the stopped layout only
// for 0. Other values, here 2 and -1, leave whichever layout was last set. The six controls
// checked at the end stay enabled while running.
TEST_F(AcquisitionTest, ControlStatesFollowOnlyStatesOneAndZero) {
    ASSERT_EQ(switchedControls(), Stopped());
    SetAcquisitionControls(*window, 1);
    EXPECT_EQ(switchedControls(), Running());
    for (const int other : {2, -1}) {
        SetAcquisitionControls(*window, other);
        EXPECT_EQ(switchedControls(), Running()) << other;
    }
    SetAcquisitionControls(*window, 0);
    EXPECT_EQ(switchedControls(), Stopped());
    SetAcquisitionControls(*window, 2);
    EXPECT_EQ(switchedControls(), Stopped());
    SetAcquisitionControls(*window, 1);
    for (const QString& never : {选择框6, 按钮4, 按钮3, 按钮5, 按钮8, 按钮9}) {
        EXPECT_EQ(disabled(never), 0) << never.toStdString();
    }
}

TEST_F(AcquisitionTest, EveryDropDownRebuildsTheListWithNoEntryCurrent) {
    quorvane::testing::PtyPair first;
    quorvane::testing::PtyPair second;
    ASSERT_TRUE(first.isReady() && second.isReady());
    // The two paths are joined with ':' and are expected to appear as COM1001 and COM1002, after
    // whatever other entries the list holds. A chosen entry's item data is that number.
    qputenv("QUORVANE_SERIAL_PORTS", (first.portPath() + u':' + second.portPath()).toLocal8Bit());
    const QString firstEntry = QStringLiteral("%1 Serial Port (COM1001)").arg(first.portPath());
    const QString secondEntry = QStringLiteral("%1 Serial Port (COM1002)").arg(second.portPath());

    const QStringList listed = dropDown();
    ASSERT_GE(listed.size(), 2);
    EXPECT_EQ(listed.mid(listed.size() - 2), QStringList({firstEntry, secondEntry}))
        << listed.join(u'\n').toStdString();
    EXPECT_EQ(portBox()->currentIndex(), -1);
    choose(secondEntry);
    EXPECT_EQ(portBox()->currentData().toInt(), 1002);

    // A second opening starts again from an empty box and leaves no entry current.
    EXPECT_EQ(dropDown(), listed);
    EXPECT_EQ(portBox()->currentIndex(), -1);
    // Closing the list without choosing anything does not bring back the earlier choice.
    portBox()->hidePopup();
    EXPECT_EQ(portBox()->currentIndex(), -1);
}

TEST_F(AcquisitionTest, OperatorRunsAPseudoTerminalFromTheListToTheOutputsAndStops) {
    quorvane::testing::PtyPair pty;
    ASSERT_TRUE(pty.isReady());
    Offer(pty);
    // With 选择框1 and 选择框3 checked, the frame is expected both in time.csv and in the HTTP answer on
    // port 8180.
    SetControlProperty(*window, 选择框1, IntProperty::Checked, 1);
    SetControlProperty(*window, 选择框3, IntProperty::Checked, 1);

    pick(pty);
    click(按钮1);
    EXPECT_EQ(state(), QStringLiteral("开始获取数据"));
    EXPECT_EQ(switchedControls(), Running());
    EXPECT_TRUE(port()->isOpen());
    EXPECT_EQ(GetControlProperty(*window, 端口1, IntProperty::PortNumber), 1001);
    EXPECT_EQ(GetControlProperty(*window, 端口1, IntProperty::BaudRate), 19200);
    // Starting writes config.ini at once, in GBK with CRLF line ends, holding the chosen port and
    // the device model.
    EXPECT_EQ(ReadWholeFile(ProgramFile(u"config.ini")),
              Gbk(u"[com口]\r\ncom口=1001\r\n[设备型号]\r\n设备型号=1\r\n"));

    sendFrame(pty);
    // The CSV holds a header and one row: the time without tenths, the shot clock, both status
    // values and two zero statuses.
    ASSERT_TRUE(WaitUntil([&] {
        return ReadWholeFile(ProgramFile(u"time.csv")) ==
               "time,ShotClock,status1,status2,timestatus,shotclockstatus\r\n7:30,12,33,0,0,0";
    }));
    EXPECT_EQ(HttpBody(),
              "{\"data\":[{\"time\":\"7:30\",\"ShotClock\":\"12\",\"status1\":\"33\","
              "\"status2\":\"0\",\"timestatus\":\"0\",\"shotclockstatus\":\"0\"}]}");

    // Stopping closes the port and flips the layout back.
    click(按钮2);
    EXPECT_EQ(state(), QStringLiteral("停止获取数据"));
    EXPECT_EQ(switchedControls(), Stopped());
    EXPECT_FALSE(port()->isOpen());
    // The clocks keep their values, the server keeps answering, and a stop saves nothing.
    EXPECT_EQ(text(节时间), QStringLiteral("7:30.0"));
    EXPECT_FALSE(HttpBody().isEmpty());
    EXPECT_EQ(ReadWholeFile(ProgramFile(u"config.ini")),
              Gbk(u"[com口]\r\ncom口=1001\r\n[设备型号]\r\n设备型号=1\r\n"));
}

TEST_F(AcquisitionTest, ADeviceThatGoesWhileRunningLeavesTheProgramStoppedAndUsable) {
    quorvane::testing::PtyPair pty;
    ASSERT_TRUE(pty.isReady());
    Offer(pty);
    pick(pty);
    click(按钮1);
    ASSERT_EQ(state(), QStringLiteral("开始获取数据"));
    sendFrame(pty);

    // hangUp drops the terminal end so that reads on the port fail. The program must then stop by
    // itself and show no message box.
    pty.hangUp();
    ASSERT_TRUE(WaitUntil([&] { return state() == QStringLiteral("数据获取失败"); }));
    EXPECT_EQ(switchedControls(), Stopped());
    EXPECT_FALSE(port()->isOpen());
    EXPECT_EQ(OpenBox(), nullptr);

    // Nothing keeps the event loop busy once the device has gone.
    const qint64 cpuBefore = ProcessCpuMs();
    IdleFor(1000);
    // Under 300 ms of CPU over one idle second means no loop keeps spinning on the lost port.
    EXPECT_LT(ProcessCpuMs() - cpuBefore, 300);

    // The device comes back at the same path: the same entry starts again.
    ASSERT_TRUE(pty.reconnect());
    // The clock is cleared so that sendFrame can only succeed on data read after the restart.
    SetControlProperty(*window, 节时间, Text, QString());
    click(按钮1);
    EXPECT_EQ(state(), QStringLiteral("开始获取数据"));
    EXPECT_EQ(switchedControls(), Running());
    sendFrame(pty);
}

TEST_F(AcquisitionTest, AFailedStartShowsTheBoxThatClosesItselfAndThenSaves) {
    // The saved port 7 and the extra section show what a start keeps and what it replaces. The
    // only list entry names a port that does not exist.
    putConfig(Gbk(u"[显示]\r\n皮肤=10\r\n[com口]\r\ncom口=7\r\n"));
    CurrentDeviceModel = 2;
    AddComboItem(*window, 组合框1, QStringLiteral("Gone (COM4242)"), 4242);
    SetControlProperty(*window, 组合框1, IntProperty::CurrentItem, 0);

    QString stateWhileOpen;
    QString title;
    QString boxText;
    QWidget* owner = nullptr;
    QByteArray configWhileOpen;
    // click() does not return while the box is open, so this timer fires inside the box's own loop
    // and records what it sees at 500 ms.
    QTimer::singleShot(500, [&] {
        if (QMessageBox* box = OpenBox()) {
            stateWhileOpen = state();
            title = box->windowTitle();
            boxText = box->text();
            owner = box->parentWidget();
            configWhileOpen = ReadWholeFile(ProgramFile(u"config.ini"));
        }
    });
    QElapsedTimer shown;
    shown.start();
    click(按钮1);
    const qint64 openMs = shown.elapsed();

    EXPECT_EQ(stateWhileOpen, QStringLiteral("数据获取失败"));
    EXPECT_EQ(title, QStringLiteral("启动失败"));
    EXPECT_EQ(boxText, kFailedText);
    EXPECT_EQ(owner, window.data());
    EXPECT_EQ(configWhileOpen, Gbk(u"[显示]\r\n皮肤=10\r\n[com口]\r\ncom口=7\r\n"));
    // The box closes itself after about three seconds; the upper bound leaves 1.5 s of slack.
    EXPECT_GE(openMs, 3000);
    EXPECT_LT(openMs, 4500);

    EXPECT_EQ(state(), QStringLiteral("数据获取失败"));
    EXPECT_EQ(switchedControls(), Stopped());
    EXPECT_FALSE(port()->isOpen());
    // Only after the box has closed is config.ini rewritten. The other section is kept, port 7
    // becomes 4242, and a model-2 section is added.
    EXPECT_EQ(ReadWholeFile(ProgramFile(u"config.ini")),
              Gbk(u"[显示]\r\n皮肤=10\r\n[com口]\r\ncom口=4242\r\n[设备型号]\r\n设备型号=2\r\n"));
}

TEST_F(AcquisitionTest, AStartWithoutAChosenPortOpensNothingAndKeepsTheSavedPort) {
    quorvane::testing::PtyPair pty;
    ASSERT_TRUE(pty.isReady());
    Offer(pty);
    putConfig(Gbk(u"[com口]\r\ncom口=1001\r\n"));
    // The component holds port 1001, but the list is left with no entry current.
    SetControlProperty(*window, 端口1, IntProperty::PortNumber, 1001);
    dropDown();
    portBox()->hidePopup();
    ASSERT_EQ(portBox()->currentIndex(), -1);

    bool boxSeen = false;
    // The timer dismisses the box with OK; otherwise the click below would never return.
    QTimer::singleShot(300, [&] {
        if (QMessageBox* box = OpenBox()) {
            boxSeen = true;
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
    });
    click(按钮1);

    EXPECT_TRUE(boxSeen);
    EXPECT_FALSE(port()->isOpen());
    EXPECT_EQ(GetControlProperty(*window, 端口1, IntProperty::PortNumber), 1001);
    EXPECT_EQ(state(), QStringLiteral("数据获取失败"));
    EXPECT_EQ(switchedControls(), Stopped());
    // The saved port stays 1001, and only the model section is added.
    EXPECT_EQ(ReadWholeFile(ProgramFile(u"config.ini")),
              Gbk(u"[com口]\r\ncom口=1001\r\n[设备型号]\r\n设备型号=1\r\n"));
}

TEST_F(AcquisitionTest, AWindowClosedWhileTheBoxIsOpenIsLeftAlone) {
    // Destroys the main window from inside the failure box's loop; the click must then unwind
    // without saving anything.
    QTimer::singleShot(300, [&] {
        if (OpenBox() != nullptr && !window.isNull()) {
            DestroyComponent(*window, names::MainWindow);
        }
    });
    window->controlAs<QPushButton>(按钮1)->click();
    // When click() returns, the window is either already deleted or marked as being destroyed.
    EXPECT_TRUE(window.isNull() || window->isBeingDestroyed());
    EXPECT_TRUE(WaitUntil([&] { return window.isNull() && OpenBox() == nullptr; }));
    EXPECT_FALSE(QFile::exists(ProgramFile(u"config.ini")));
}

TEST_F(AcquisitionTest, ClosingTheWindowWhileRunningClosesThePortAndSavesNothing) {
    quorvane::testing::PtyPair pty;
    ASSERT_TRUE(pty.isReady());
    Offer(pty);
    pick(pty);
    click(按钮1);
    ASSERT_TRUE(port()->isOpen());
    QFile::remove(ProgramFile(u"config.ini"));
    const QString statusBefore = state();

    // The window path runs, so the port component is gone at once while the status bar still holds
    // its old text.
    DestroyComponent(*window, names::MainWindow);
    EXPECT_EQ(window->controlAs<SerialPortComponent>(端口1), nullptr);
    EXPECT_EQ(state(), statusBefore);
    // Runs the pending deferred deletes, after which the QPointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(QFile::exists(ProgramFile(u"config.ini")));
    // The device is free again.
    QSerialPort again(pty.portPath());
    // A fresh open of the pair's port path shows the program has released the device.
    EXPECT_TRUE(again.open(QIODevice::ReadOnly));
}

}  // namespace
}  // namespace quorvane::acquisition
