/*
 * Runs OnMainWindowCreated on a freshly shown MainWindow and checks the working state it leaves
 * behind. The checks cover control texts, disabled and visible flags, skin 10's sheet, the
 * full-screen geometry, the HTTP answer given right after start-up, mouse hits on panel controls,
 * and the model and port read from config.ini. SelectSavedPort is also checked on its own against
 * lists of combo items. The fixture removes config.ini before and after each test. It also
 * restores the palette, the style sheet, CurrentDeviceModel, SavedPortNumber and
 * QUORVANE_SERIAL_PORTS, because these are process-wide and would otherwise carry over into later
 * tests. Tests that need serial ports list pseudo-terminal paths in that environment variable.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPointer>
#include <QStyleOptionComboBox>
#include <QTest>

#include "platform/local_addresses.h"
#include "platform/program_directory.h"
#include "platform/text_codec.h"
#include "shell/control_names.h"
#include "shell/controls.h"
#include "shell/layout_rules.h"
#include "shell/main_window.h"
#include "shell/process_values.h"
#include "shell/skin_rules.h"
#include "shell/window_services.h"
#include "support/curl_client.h"
#include "support/file_contents.h"
#include "support/pty_pair.h"

namespace quorvane::shell {
namespace {

using namespace quorvane::names;
using quorvane::testing::FetchWithCurl;
constexpr auto Text = TextProperty::Text;

// The fixed first part of the 标签7 caption. Start-up is expected to append the program directory
// and the web address to it.
const QString kOutputsCaption =
    QStringLiteral("CSV、xml文件存放于程序目录下：\r\njson数据位本机ip+8180端口获取");

QString ConfigPath() {
    return platform::ProgramFilePath(u"config.ini");
}

// Every file of the program directory with its size and the time it was last written.
QStringList DirectoryState() {
    QStringList state;
    const QDir directory(platform::ProgramDirectory());
    // Hidden and system entries are listed as well. Together with size and write time in
    // milliseconds, any file that start-up creates, removes or rewrites changes the list.
    for (const QFileInfo& file :
         directory.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        state.append(QStringLiteral("%1 %2 %3")
                         .arg(file.fileName())
                         .arg(file.size())
                         .arg(file.lastModified().toMSecsSinceEpoch()));
    }
    return state;
}

// A main window shown from its definition; start-up is run by each test. The settings file,
// the process-wide values and the application's look are put back afterwards.
class StartupTest : public ::testing::Test {
protected:
    // config.ini is deleted before the window exists, so start-up never sees settings left by
    // another test. The look is saved before start-up applies a skin.
    void SetUp() override {
        QFile::remove(ConfigPath());
        m_palette = QApplication::palette();
        m_styleSheet = qApp->styleSheet();
        window = new MainWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    // The window is deleted before the look is restored. The globals and the environment variable
    // are then reset so the next test starts from zero, an empty saved port and no listed ports.
    void TearDown() override {
        delete window.data();
        QApplication::setPalette(m_palette);
        qApp->setStyleSheet(m_styleSheet);
        QFile::remove(ConfigPath());
        CurrentDeviceModel = 0;
        SavedPortNumber.clear();
        qunsetenv("QUORVANE_SERIAL_PORTS");
    }
    // Opening with WriteOnly replaces any earlier content. The text is stored in code page 936
    // through ToCodePage936.
    void writeConfig(const QString& text) {
        QFile file(ConfigPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(platform::ToCodePage936(text));
    }
    QString text(const QString& control) { return GetControlProperty(*window, control, Text); }
    int property(const QString& control, IntProperty p) {
        return GetControlProperty(*window, control, p);
    }
    QString statusPart(int part) { return window->controlAs<StatusBar>(状态条1)->partText(part); }

    QPointer<MainWindow> window;

private:
    QPalette m_palette;
    QString m_styleSheet;
};

// The directory listing taken before and after start-up must match, which proves that start-up
// writes no file, config.ini included.
TEST_F(StartupTest, BringsTheWindowIntoItsWorkingStateAndWritesNothing) {
    const QStringList filesBefore = DirectoryState();
    OnMainWindowCreated(*window);
    EXPECT_EQ(DirectoryState(), filesBefore);

    // This test program carries no version record: the version is the empty text.
    EXPECT_EQ(text(names::MainWindow), QStringLiteral("Quorvane V"));
    EXPECT_EQ(statusPart(StatePart),
              QStringLiteral("请在设置后再点击开始获取，工作时不能拔掉数据线！"));
    EXPECT_EQ(statusPart(VersionPart), QStringLiteral("版本号："));
    EXPECT_EQ(text(标签8), QStringLiteral("版本号："));
    for (const QString& field : {场分, 场秒, 场跑秒, 进攻秒, 进攻跑秒}) {
        EXPECT_EQ(text(field), QStringLiteral("0")) << field.toStdString();
    }
    EXPECT_EQ(text(编辑框2), QString());
    EXPECT_EQ(text(编辑框3), QString());
    EXPECT_EQ(text(节时间), QStringLiteral("0:0.0"));
    EXPECT_EQ(text(二十四秒时间), QStringLiteral("0.0"));

    QStringList addresses;
    platform::ListLocalIPv4Addresses(addresses);
    const QString firstAddress = addresses.value(0, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(text(标签7), kOutputsCaption + QStringLiteral("\r\n文件存放目录：") +
                               platform::ProgramDirectory() +
                               QStringLiteral("\r\nWEB获取地址：http://") + firstAddress +
                               QStringLiteral(":8180"));

    // Of the controls checked here, only 按钮2 starts disabled.
    EXPECT_EQ(property(按钮2, IntProperty::Disabled), 1);
    for (const QString& control : {按钮1, 组合框1, 选择框1, 选择框5, 按钮4, 选择框6}) {
        EXPECT_EQ(property(control, IntProperty::Disabled), 0) << control.toStdString();
    }
    EXPECT_EQ(property(分组框1, IntProperty::Visible), 0);
    EXPECT_EQ(property(分组框2, IntProperty::Visible), 0);
    EXPECT_EQ(CurrentDeviceModel, 0);
    EXPECT_EQ(SavedPortNumber, QString());

    // Skin 10, and the window with its frame over the whole screen, the clocks as bands.
    EXPECT_EQ(qApp->styleSheet(), SkinStyleSheet(ParseSkin(EmbeddedSkinBytes(10)).value()));
    // The expected geometry is recomputed from the live screen size with the same layout function,
    // so the test holds on any screen.
    const FullScreenLayout layout =
        ComputeFullScreenLayout(QueryScreenWidth(), QueryScreenHeight());
    EXPECT_EQ(window->frameGeometry(), QRect(0, 0, layout.windowWidth, layout.windowHeight));
    EXPECT_EQ(property(组合框1, IntProperty::FontSize), 12);
    for (auto [clock, top] :
         {std::pair{节时间, layout.gameClockTop}, std::pair{二十四秒时间, layout.shotClockTop}}) {
        EXPECT_EQ(window->controlAs<QWidget>(clock)->geometry(),
                  QRect(0, top, layout.clockWidth, layout.clockHeight));
        EXPECT_EQ(property(clock, IntProperty::FontSize), layout.clockFontSize);
    }
    const QRect statusBar = window->controlAs<QWidget>(状态条1)->geometry();
    // bottom() is inclusive, so a status bar touching the window's last row ends at height minus
    // one.
    EXPECT_EQ(statusBar.bottom(), window->height() - 1);
    EXPECT_EQ(statusBar.width(), window->width());
}

TEST_F(StartupTest, AnswersWithTheStartUpValuesRightAfterwards) {
    OnMainWindowCreated(*window);
    const QByteArray answer = FetchWithCurl(HttpPort, true);
    const QByteArray body =
        "{\"data\":[{\"time\":\"0.0\",\"ShotClock\":\"0.0\",\"status1\":\"\",\"status2\":\"\","
        "\"timestatus\":\"1\",\"shotclockstatus\":\"1\"}]}";
    // Asserting the literal's length keeps the Content-Length check below in step with the body
    // text.
    ASSERT_EQ(body.size(), 108);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("\r\nContent-Length:108\r\n")) << answer.toStdString();
    EXPECT_TRUE(answer.endsWith("\r\n\r\n" + body)) << answer.toStdString();
}

// Clicking 按钮9 and right-pressing 节时间 must leave both panels shown. Each named, unhidden direct
// child of a panel must then be hit at its centre by itself or by one of its descendants, not by a
// clock band or another control laid over it.
TEST_F(StartupTest, EveryControlOfAShownPanelTakesTheMouseOverTheClockBands) {
    OnMainWindowCreated(*window);
    for (const QString& button : {按钮9}) {
        QTest::mouseClick(window->controlAs<QWidget>(button), Qt::LeftButton);
    }
    QTest::mousePress(window->controlAs<QWidget>(节时间), Qt::RightButton, {}, QPoint(10, 10));
    ASSERT_EQ(property(分组框1, IntProperty::Visible), 1);
    ASSERT_EQ(property(分组框2, IntProperty::Visible), 1);
    for (const QString& panel : {分组框1, 分组框2}) {
        for (QWidget* control : window->controlAs<QWidget>(panel)->findChildren<QWidget*>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            if (control->isHidden() || control->objectName().isEmpty()) {
                continue;
            }
            const QPoint middle = control->mapTo(window, control->rect().center());
            QWidget* hit = window->childAt(middle);
            EXPECT_TRUE(hit == control || control->isAncestorOf(hit))
                << control->objectName().toStdString() << " is covered by "
                << (hit != nullptr ? hit->objectName().toStdString() : "nothing");
        }
    }
}

// These two read config.ini and list the serial ports as the acquisition part does.
TEST_F(StartupTest, ReadsTheSavedModelAsANumberAndLeavesTheFileAsItWas) {
    const struct {
        const char* name;
        const char* file;
        int model;
    } cases[] = {
        {"model 2", "[设备型号]\r\n设备型号=2\r\n", 2},
        {"model 1, section and key in other letter case",
         "[COM口]\r\nCOM口=3\r\n[设备型号]\r\n设备型号=1\r\n", 1},
        {"no number", "[设备型号]\r\n设备型号=abc\r\n", 0},
        {"no key", "[com口]\r\ncom口=3\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeConfig(QString::fromUtf8(c.file));
        const QByteArray before = quorvane::testing::ReadWholeFile(ConfigPath());
        // Presetting 5 catches a start-up that fails to assign the model, even in the cases that
        // expect 0.
        CurrentDeviceModel = 5;
        OnMainWindowCreated(*window);
        EXPECT_EQ(CurrentDeviceModel, c.model);
        EXPECT_EQ(quorvane::testing::ReadWholeFile(ConfigPath()), before);
    }
    // Checked after the loop, this value comes from the last file, whose port key holds 3.
    EXPECT_EQ(SavedPortNumber, QStringLiteral("3"));
}

TEST_F(StartupTest, SelectsTheSavedPortAmongTheListedOnes) {
    quorvane::testing::PtyPair pty;
    ASSERT_TRUE(pty.isReady());
    qputenv("QUORVANE_SERIAL_PORTS", pty.portPath().toLocal8Bit());
    writeConfig(
        QStringLiteral("[com口]\r\ncom口=%1\r\n").arg(quorvane::testing::kFirstVirtualComNumber));
    OnMainWindowCreated(*window);
    EXPECT_EQ(SavedPortNumber, QString::number(quorvane::testing::kFirstVirtualComNumber));
    // The ASSERT rules out -1, meaning no item chosen, before the item data is read.
    const int current = property(组合框1, IntProperty::CurrentItem);
    ASSERT_GE(current, 0);
    EXPECT_EQ(GetComboItemData(*window, 组合框1, current),
              quorvane::testing::kFirstVirtualComNumber);
}

// The field in which the closed box draws the text of its current entry, cut at the field's
// edges (less a pixel on each side).
QRect TextField(const QComboBox& box) {
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.currentText = box.currentText();
    return box.style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box)
        .adjusted(1, 0, -1, 0);
}

TEST_F(StartupTest, ClosedPortBoxTellsTwoChosenPortsApartInTheCaptionFace) {
    quorvane::testing::PtyPair first;
    quorvane::testing::PtyPair second;
    ASSERT_TRUE(first.isReady() && second.isReady());
    // The pseudo-terminals' own nodes, /dev/pts/<k>, as short as an adapter's /dev/ttyUSB<k>.
    const QStringList devices = {QFileInfo(first.portPath()).canonicalFilePath(),
                                 QFileInfo(second.portPath()).canonicalFilePath()};
    qputenv("QUORVANE_SERIAL_PORTS", devices.join(u':').toLocal8Bit());
    OnMainWindowCreated(*window);
    SetControlProperty(*window, 分组框2, IntProperty::Visible, 1);

    auto* box = window->controlAs<PortComboBox>(组合框1);
    const QFontInfo face(box->font());
    const QFontInfo caption(window->controlAs<QWidget>(标签1)->font());
    EXPECT_EQ(face.pixelSize(), 12);
    EXPECT_EQ(face.pixelSize(), caption.pixelSize());
    EXPECT_EQ(face.family(), caption.family());

    // The operator chooses COM1001, then COM1002.
    QList<QImage> drawn;
    for (int i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(devices[i].toStdString());
        // The test expects the two listed ports to carry the item data 1001 and 1002, in the order
        // of the environment variable.
        SetControlProperty(*window, 组合框1, IntProperty::CurrentItem, box->findData(1001 + i));
        ASSERT_EQ(box->currentData().toInt(), 1001 + i);
        EXPECT_TRUE(box->currentText().startsWith(devices[i] + u' '))
            << box->currentText().toStdString();
        // The whole device path must fit inside the drawn text field, so the two entries are not
        // cut to the same visible text.
        EXPECT_LE(QFontMetrics(box->font()).horizontalAdvance(devices[i]), TextField(*box).width());
        drawn.append(box->grab().toImage());
    }
    // Different images for the two choices show that the closed box tells the ports apart.
    EXPECT_TRUE(drawn[0] != drawn[1]);
}

// One SelectSavedPort case: its name, the saved port text, the data of each combo item in order,
// and the item index expected to be current, where -1 means none.
struct PortCase {
    const char* name;
    const char* saved;
    QList<int> ports;
    int expected;
};

// gtest calls this to print a parameter, so failures show the case name instead of the struct's
// raw bytes.
void PrintTo(const PortCase& c, std::ostream* out) {
    *out << c.name;
}

class SelectSavedPortTest : public StartupTest, public ::testing::WithParamInterface<PortCase> {};

// Per the cases, the last item whose data matches the saved number wins: {3, 1, 3, 2} with "3"
// gives index 2. An empty saved text picks the item with data 0, and no match leaves -1.
TEST_P(SelectSavedPortTest, MakesTheLastItemWithTheSavedNumberCurrent) {
    const PortCase& c = GetParam();
    SavedPortNumber = QString::fromUtf8(c.saved);
    for (int port : c.ports) {
        AddComboItem(*window, 组合框1, QStringLiteral("Serial Port (COM%1)").arg(port), port);
    }
    SelectSavedPort(*window);
    EXPECT_EQ(property(组合框1, IntProperty::CurrentItem), c.expected);
}

// The name generator turns each case's name into its test name, so every name must be a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(
    SavedPorts, SelectSavedPortTest,
    ::testing::Values(PortCase{"SavedThreeAmongOneAndThree", "3", {1, 3}, 1},
                      PortCase{"TwoMatchesTheLaterWins", "3", {3, 1, 3, 2}, 2},
                      PortCase{"NoMatch", "5", {1, 3}, -1},
                      PortCase{"NoKeyPicksTheEntryNumberedZero", "", {1, 0, 3}, 1},
                      PortCase{"NoKeyAndNoEntryNumberedZero", "", {1, 3}, -1},
                      PortCase{"NoItems", "3", {}, -1}),
    [](const ::testing::TestParamInfo<PortCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quorvane::shell
