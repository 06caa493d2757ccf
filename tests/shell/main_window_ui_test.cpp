/*
 * Tests the main window as the rest of the program drives it: through named controls and the
 * Get/Set property functions rather than the widgets directly. The fixture builds a fresh
 * MainWindow for each test and deletes it afterwards. The tests cover each control's loaded
 * definition, caption fonts, property round trips, the receive field merging program appends with
 * operator input, a serial port fed through a pseudo-terminal pair, the HTTP answer and the panel
 * toggles. Death tests run the whole program in a child process and check that each way of closing
 * exits with code zero.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "pipeline/output_writer.h"
#include "platform/program_directory.h"
#include "shell/caption_face.h"
#include "shell/control_names.h"
#include "shell/controls.h"
#include "shell/main_window.h"
#include "shell/panels.h"
#include "shell/process_values.h"
#include "shell/program_entry.h"
#include "shell/serial_port_component.h"
#include "shell/window_services.h"
#include "support/curl_client.h"
#include "support/pty_pair.h"

namespace quorvane::shell {
namespace {

using namespace quorvane::names;
using quorvane::testing::FetchWithCurl;
using quorvane::testing::WaitUntil;
// Shorthand for the text property, used by most reads and writes below.
constexpr auto Text = TextProperty::Text;

class MainWindowTest : public ::testing::Test {
protected:
    // Every test gets a newly built window, so no state carries over from the previous test.
    void SetUp() override { window = new MainWindow(); }
    void TearDown() override {
        // If the window is already gone, data() is null and the delete does nothing.
        delete window.data();
        // Handles events posted while the window was torn down before the next test starts.
        QCoreApplication::processEvents();
    }
    // Reads through the same property path the program uses, not the widget's own getter.
    QString text(const QString& control) { return GetControlProperty(*window, control, Text); }
    int property(const QString& control, IntProperty p) {
        return GetControlProperty(*window, control, p);
    }

    // QPointer turns null if the window is destroyed by other means, such as a close.
    QPointer<MainWindow> window;
};

// One expected control: place is its geometry within parent, text is what the Text property
// returns, and the three flags default to shown, enabled and unchecked.
struct ControlRow {
    const char16_t* name;
    const char* kind;
    const char16_t* parent;
    QRect place;
    const char16_t* text;
    bool hidden = false;
    bool disabled = false;
    bool checked = false;
};

TEST_F(MainWindowTest, LoadsEveryControlAsItsDefinitionGivesIt) {
    // Controls on the main window have MainWindow as parent; the rest sit on one of the two group
    // boxes.
    const ControlRow rows[] = {
        {u"按钮9", "QPushButton", u"MainWindow", {24, 16, 80, 32}, u"设置"},
        {u"按钮1", "QPushButton", u"MainWindow", {134, 16, 100, 32}, u"开始获取"},
        {u"按钮2", "QPushButton", u"MainWindow", {264, 16, 100, 32}, u"停止获取"},
        {u"按钮5", "QPushButton", u"MainWindow", {394, 16, 100, 32}, u"关闭程序"},
        {u"按钮8", "QPushButton", u"MainWindow", {656, 16, 100, 32}, u"帮助"},
        {u"分组框2", "QGroupBox", u"MainWindow", {8, 56, 256, 304}, u"", true},
        {u"分组框1", "QGroupBox", u"MainWindow", {8, 344, 424, 368}, u"", true},
        {u"节时间", "QLabel", u"MainWindow", {384, 216, 80, 24}, u"0:0.0"},
        {u"二十四秒时间", "QLabel", u"MainWindow", {392, 248, 80, 24}, u"0.0"},
        {u"标签1", "QLabel", u"分组框2", {32, 24, 64, 24}, u"数据口"},
        {u"组合框1", "QComboBox", u"分组框2", {104, 26, 120, 32}, u""},
        {u"按钮4", "QPushButton", u"分组框2", {136, 82, 100, 32}, u"设备类型选择"},
        {u"标签8", "QLabel", u"分组框2", {32, 90, 88, 16}, u"V0.0.0"},
        {u"选择框1", "QCheckBox", u"分组框2", {24, 122, 104, 24}, u"输出CSV文件"},
        {u"选择框4", "QCheckBox", u"分组框2", {128, 124, 104, 24}, u"输出TXT文件"},
        {u"选择框2", "QCheckBox", u"分组框2", {24, 152, 104, 24}, u"输出XML文件"},
        {u"选择框5",
         "QCheckBox",
         u"分组框2",
         {128, 154, 104, 24},
         u"默认比赛模式",
         false,
         false,
         true},
        {u"选择框3", "QCheckBox", u"分组框2", {24, 182, 104, 24}, u"HTTP输出JSON"},
        {u"编辑框1", "QLineEdit", u"分组框1", {8, 8, 312, 32}, u"21 00 3B 09 00 17 04 AB CD "},
        {u"透明标签1", "QLabel", u"分组框1", {8, 40, 232, 24}, u""},
        {u"按钮3", "QPushButton", u"分组框1", {200, 48, 64, 56}, u""},
        {u"编辑框2", "QLineEdit", u"分组框1", {8, 80, 64, 40}, u""},
        {u"编辑框3", "QLineEdit", u"分组框1", {96, 80, 88, 40}, u""},
        {u"场分", "QLineEdit", u"分组框1", {280, 104, 56, 33}, u"", false, true},
        {u"场秒", "QLineEdit", u"分组框1", {336, 104, 56, 33}, u"", false, true},
        {u"场跑秒", "QLineEdit", u"分组框1", {392, 104, 28, 33}, u"", false, true},
        {u"标签2", "QLabel", u"分组框1", {224, 112, 32, 24}, u"节时", true},
        {u"标签9", "QLabel", u"分组框1", {8, 128, 80, 24}, u"状态码"},
        {u"标签10", "QLabel", u"分组框1", {104, 128, 80, 24}, u"间隔符"},
        {u"进攻秒", "QLineEdit", u"分组框1", {304, 144, 56, 33}, u"", false, true},
        {u"进攻跑秒", "QLineEdit", u"分组框1", {360, 144, 28, 33}, u"", false, true},
        {u"标签3", "QLabel", u"分组框1", {224, 152, 56, 24}, u"进攻时间", true},
        {u"选择框6", "QCheckBox", u"分组框1", {8, 160, 216, 24}, u"保存数据日志"},
        {u"标签7",
         "QLabel",
         u"分组框2",
         {16, 226, 224, 70},
         u"CSV、xml文件存放于程序目录下：\r\njson数据位本机ip+8180端口获取"},
        {u"编辑框4",
         "QPlainTextEdit",
         u"分组框1",
         {8, 192, 360, 168},
         u"{\"BasketballData\": {\"HomeTeam\": \"主队\",\"AwayTeam\": \"客队\",\"HomeScore\": 92,"
         u"\"AwayScore\": 88,    \"ShotClock\": 12.3,    \"GameTime\": \"02:15\",    HomeFouls\": "
         u"5,"
         u"    \"AwayFouls\": 4,    \"IsTimeout\": false  }\r\n}"},
    };
    for (const ControlRow& row : rows) {
        const QString name = QString::fromUtf16(row.name);
        SCOPED_TRACE(name.toStdString());
        auto* widget = qobject_cast<QWidget*>(window->control(name));
        // Stops this test here, since each later check dereferences the widget.
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->inherits(row.kind));
        EXPECT_EQ(widget->objectName(), name);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromUtf16(row.parent));
        EXPECT_EQ(widget->geometry(), row.place);
        EXPECT_EQ(text(name), QString::fromUtf16(row.text));
        // The window is never shown in this test, so Visible must report the control's own
        // setting, not whether it is on screen.
        EXPECT_EQ(property(name, IntProperty::Visible), row.hidden ? 0 : 1);
        EXPECT_EQ(property(name, IntProperty::Disabled), row.disabled ? 1 : 0);
        // kind is a plain pointer; comparing with std::string compares the characters, not the
        // addresses.
        if (row.kind == std::string("QCheckBox")) {
            EXPECT_EQ(property(name, IntProperty::Checked), row.checked ? 1 : 0);
        }
    }

    EXPECT_EQ(text(names::MainWindow), QStringLiteral("Quorvane"));
    EXPECT_EQ(window->geometry(), QRect(50, 50, 822, 785));
    // A fresh combo box has no items, and its current item reads -1.
    EXPECT_EQ(property(组合框1, IntProperty::CurrentItem), -1);
    EXPECT_EQ(GetComboItemCount(*window, 组合框1), 0);

    auto* statusBar = window->controlAs<StatusBar>(状态条1);
    ASSERT_NE(statusBar, nullptr);
    EXPECT_EQ(statusBar->partCount(), 3);
    EXPECT_EQ(statusBar->partText(0), HelpSiteAddress());
    EXPECT_EQ(statusBar->partText(1), QString());
    EXPECT_EQ(statusBar->partText(2), QString());
    // QRect::bottom is top plus height minus one, so this pins the status bar to the window's
    // lower edge.
    EXPECT_EQ(statusBar->geometry().bottom(), window->height() - 1);
    EXPECT_EQ(statusBar->width(), window->width());

    // The serial port component starts on port 1 at 19200 baud with 8 data bits.
    EXPECT_EQ(property(端口1, IntProperty::PortNumber), 1);
    EXPECT_EQ(property(端口1, IntProperty::BaudRate), 19200);
    EXPECT_EQ(property(端口1, IntProperty::DataBits), 8);
    EXPECT_EQ(property(端口1, IntProperty::FurtherLineSetting), 1);
    EXPECT_EQ(property(服务器1, IntProperty::ListeningPort), HttpPort);
}

// The characters of the text, other than blanks and line ends, that the font cannot draw.
QString MissingCharacters(const QFont& font, const QString& text) {
    // inFontUcs4 reports whether the font itself has a glyph for the code point.
    const QFontMetrics metrics(font);
    QString missing;
    // Walking UCS-4 tests characters outside the basic plane as one code point, not as two
    // surrogate halves.
    for (char32_t c : text.toUcs4()) {
        // Blanks and control characters such as the carriage return in the 标签7 text have no glyph
        // in any font, so they are skipped.
        if (!QChar::isSpace(c) && QChar::category(c) != QChar::Other_Control &&
            !metrics.inFontUcs4(c)) {
            missing += QString::fromUcs4(&c, 1);
        }
    }
    return missing;
}

// Every text the operator reads in the window, with the widget that draws it; the clock
// fields and displays are left out: they draw with their own faces.
QList<std::pair<QWidget*, QString>> CaptionsOf(MainWindow& window) {
    // These seven controls draw with the digital faces checked in
    // ClockFacesAskForTheDigitalFontFirst.
    const QStringList clockFaces = {节时间, 二十四秒时间, 场分, 场秒, 场跑秒, 进攻秒, 进攻跑秒};
    QList<std::pair<QWidget*, QString>> captions;
    // findChildren searches the whole tree, so panel controls are included along with direct
    // children.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (clockFaces.contains(widget->objectName())) {
            continue;
        }
        // Buttons and check boxes both derive from QAbstractButton; widgets of none of these kinds
        // add no caption.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            captions.append({widget, button->text()});
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            captions.append({widget, label->text()});
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            captions.append({widget, group->title()});
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            captions.append({widget, edit->text()});
        } else if (auto* multiLine = qobject_cast<QPlainTextEdit*>(widget)) {
            captions.append({widget, multiLine->toPlainText()});
        }
    }
    return captions;
}

TEST_F(MainWindowTest, EveryCaptionCharacterIsInTheFaceItsControlDrawsWith) {
    // Shows the window and both panels so the fonts checked are the ones the controls draw with on
    // screen.
    window->show();
    SetControlProperty(*window, 分组框1, IntProperty::Visible, 1);
    SetControlProperty(*window, 分组框2, IntProperty::Visible, 1);
    // The texts that start-up and acquisition put into the status bar.
    SetStatusBarPartText(*window, 状态条1, 1, QStringLiteral("版本号：1.3.8.0"));
    const QStringList states = {QStringLiteral("请在设置后再点击开始获取，工作时不能拔掉数据线！"),
                                QStringLiteral("开始获取数据"), QStringLiteral("数据获取失败"),
                                QStringLiteral("停止获取数据")};
    // Status bar part 2 takes each start-up and acquisition text in turn, and every caption is
    // checked again for each.
    for (const QString& state : states) {
        SetStatusBarPartText(*window, 状态条1, 2, state);
        // Counting Han characters keeps the check from passing when captions are empty or fall
        // back to non-Chinese text; more than 60 are expected each round.
        int chineseCharacters = 0;
        for (const auto& [widget, caption] : CaptionsOf(*window)) {
            for (char32_t c : caption.toUcs4()) {
                chineseCharacters += QChar::script(c) == QChar::Script_Han ? 1 : 0;
            }
            const QString missing = MissingCharacters(widget->font(), caption);
            EXPECT_TRUE(missing.isEmpty())
                << widget->objectName().toStdString() << " cannot draw \"" << missing.toStdString()
                << "\" of \"" << caption.toStdString() << "\"";
            // QFontInfo gives the family actually matched on this system, which may differ from
            // the one requested.
            EXPECT_TRUE(CaptionFamilies().contains(QFontInfo(widget->font()).family()))
                << widget->objectName().toStdString() << " draws with "
                << QFontInfo(widget->font()).family().toStdString();
        }
        EXPECT_GT(chineseCharacters, 60);
    }
}

TEST_F(MainWindowTest, ClockFacesAskForTheDigitalFontFirst) {
    for (const QString& name : {场分, 场秒, 场跑秒, 进攻秒, 进攻跑秒}) {
        auto* widget = qobject_cast<QWidget*>(window->control(name));
        // families() lists the requested faces in order; value(0) returns an empty string on an
        // empty list, so a missing family fails instead of crashing.
        EXPECT_EQ(widget->font().families().value(0), QStringLiteral("DigifaceWide"));
        EXPECT_EQ(property(name, IntProperty::FontSize), 24);
    }
    for (const QString& name : {节时间, 二十四秒时间}) {
        auto* widget = qobject_cast<QWidget*>(window->control(name));
        EXPECT_EQ(widget->font().families().value(0), QStringLiteral("DigifaceWide"));
        EXPECT_EQ(widget->font().families().value(1), QStringLiteral("DSEG7 Classic"));
        EXPECT_EQ(property(name, IntProperty::FontSize), 12);
    }
}

TEST_F(MainWindowTest, PropertiesReadBackWhatWasWritten) {
    // Round trips an empty text, a leading zero that must not be lost and a mix of Chinese, blank
    // and hex-like text with a trailing blank.
    for (const QString& value : {QString(), QStringLiteral("007"), QStringLiteral("主队 0A ")}) {
        // The controls cover line edits, a clock field and labels, so each kind keeps exactly what
        // was written.
        for (const QString& control : {编辑框1, 编辑框2, 场秒, 透明标签1, 节时间, 标签7}) {
            SetControlProperty(*window, control, Text, value);
            EXPECT_EQ(text(control), value);
        }
    }
    SetControlProperty(*window, 编辑框1, Text, QStringLiteral("21 "));
    // AppendEditText adds to the end of the current text, giving "21 00 " here.
    AppendEditText(*window, 编辑框1, u"00 ");
    EXPECT_EQ(text(编辑框1), QStringLiteral("21 00 "));

    // Each item carries an int, so item 1 holds 3; adding items never selects one.
    AddComboItem(*window, 组合框1, QStringLiteral("/dev/ttyS0 Serial Port (COM1)"), 1);
    AddComboItem(*window, 组合框1, QStringLiteral("/dev/ttyS2 Serial Port (COM3)"), 3);
    EXPECT_EQ(property(组合框1, IntProperty::CurrentItem), -1);
    EXPECT_EQ(GetComboItemData(*window, 组合框1, 1), 3);
    // Selecting item 1 before the clear checks that clearing drops the selection back to -1.
    SetControlProperty(*window, 组合框1, IntProperty::CurrentItem, 1);
    ClearComboItems(*window, 组合框1);
    EXPECT_EQ(GetComboItemCount(*window, 组合框1), 0);
    EXPECT_EQ(property(组合框1, IntProperty::CurrentItem), -1);
    // Adding after a clear does not bring the old selection back.
    AddComboItem(*window, 组合框1, QStringLiteral("/dev/ttyS0 Serial Port (COM1)"), 1);
    EXPECT_EQ(property(组合框1, IntProperty::CurrentItem), -1);

    // Closing a port that is not open, twice, does nothing.
    CloseSerialPort(*window, 端口1);
    CloseSerialPort(*window, 端口1);
    // The Disabled flag reads back as written.
    SetControlProperty(*window, 按钮2, IntProperty::Disabled, 1);
    EXPECT_EQ(property(按钮2, IntProperty::Disabled), 1);
}

TEST_F(MainWindowTest, TypedTextIsWhatTheNextReadGives) {
    window->show();
    SetControlProperty(*window, 分组框1, IntProperty::Visible, 1);
    auto* status = window->controlAs<QLineEdit>(编辑框2);
    status->setFocus();
    // keyClicks sends the key events straight to the field, as the operator's typing would arrive.
    QTest::keyClicks(status, QStringLiteral("17"));
    EXPECT_EQ(text(编辑框2), QStringLiteral("17"));
}

// One step on the receive field: a program write or append, the operator's keys, input method
// or paste, a click into the field, or a pass of the event loop.
struct EditStep {
    // Write replaces the text, Append adds to it; Keys, Compose and Paste are operator input;
    // ClickAtEnd, Home and FocusElsewhere move the caret or focus; Pass runs the event loop once.
    enum Kind {
        Write,
        Append,
        Keys,
        Compose,
        Paste,
        // "00 " is appended while the field's context menu is open, then its paste is chosen.
        AppendThenPasteFromMenu,
        ClickAtEnd,
        Home,
        FocusElsewhere,
        Pass
    };
    Kind kind;
    // The text written, appended, typed, composed or pasted; steps that need none leave it empty.
    const char16_t* text = u"";
};

// Operator input lands at the caret, and appends move a caret at the end along with them; e.g.
// append "21 ", type x, append "00 ", type y gives "21 x00 y".
TEST_F(MainWindowTest, TypedTextGoesIntoTheWholeCurrentTextWhateverTheOrder) {
    using S = EditStep;
    struct Case {
        const char* name;
        QList<EditStep> steps;
        const char16_t* expected;
    };
    // A caret moved away from the end stays put across appends: Home, then "06 " appended, puts x
    // before "21 ".
    const Case cases[] = {
        {"append then typed",
         {{S::Write, u"21 "}, {S::Append, u"00 "}, {S::Keys, u"x"}},
         u"21 00 x"},
        {"typed between appends",
         {{S::Write, u""},
          {S::Append, u"21 "},
          {S::Keys, u"x"},
          {S::Append, u"00 "},
          {S::Keys, u"y"}},
         u"21 x00 y"},
        {"loop passes between",
         {{S::Write, u"21 "}, {S::Pass}, {S::Append, u"00 "}, {S::Pass}, {S::Keys, u"x"}},
         u"21 00 x"},
        {"input method",
         {{S::Write, u"21 "}, {S::Append, u"00 "}, {S::Compose, u"主队"}},
         u"21 00 主队"},
        {"paste", {{S::Write, u"21 "}, {S::Append, u"00 "}, {S::Paste, u"AB "}}, u"21 00 AB "},
        {"paste from the context menu",
         {{S::Write, u"21 "}, {S::AppendThenPasteFromMenu, u"AB "}},
         u"21 00 AB "},
        {"write after typing",
         {{S::Keys, u"x"}, {S::Write, u""}, {S::Append, u"05 "}, {S::Keys, u"y"}},
         u"05 y"},
        {"caret left inside stays",
         {{S::Write, u"21 00 "}, {S::Home}, {S::Append, u"06 "}, {S::Keys, u"x"}},
         u"x21 00 06 "},
        {"appended while the focus is elsewhere, then clicked into",
         {{S::Write, u"21 "},
          {S::FocusElsewhere},
          {S::Append, u"00 "},
          {S::ClickAtEnd},
          {S::Keys, u"x"}},
         u"21 00 x"},
    };

    // The window must be active for key, input method and paste events to reach the field as they
    // would from the operator.
    window->show();
    SetControlProperty(*window, 分组框1, IntProperty::Visible, 1);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* field = window->controlAs<QLineEdit>(编辑框1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on an empty field that has the focus, whatever the previous case left.
        field->setFocus();
        SetControlProperty(*window, 编辑框1, Text, QString());
        for (const EditStep& step : c.steps) {
            const QString stepText = QString::fromUtf16(step.text);
            switch (step.kind) {
                case S::Write:
                    SetControlProperty(*window, 编辑框1, Text, stepText);
                    break;
                case S::Append:
                    AppendEditText(*window, 编辑框1, stepText);
                    break;
                case S::Keys:
                    QTest::keyClicks(field, stepText);
                    break;
                case S::Compose: {
                    // An input method event with only a commit string inserts that text as a
                    // finished composition.
                    QInputMethodEvent composed;
                    composed.setCommitString(stepText);
                    QCoreApplication::sendEvent(field, &composed);
                    break;
                }
                case S::Paste:
                    QGuiApplication::clipboard()->setText(stepText);
                    // Ctrl+V is the field's paste shortcut; the clipboard was filled just before.
                    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
                    break;
                case S::AppendThenPasteFromMenu: {
                    QGuiApplication::clipboard()->setText(stepText);
                    bool pasted = false;
                    // The zero-delay timer runs on the next pass of the event loop, after the
                    // context menu below has opened; it finds the menu as the active popup,
                    // appends "00 " and then picks paste.
                    QTimer::singleShot(0, [&] {
                        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                        // Without an open menu nothing is pasted, and the wait below fails.
                        if (menu == nullptr) {
                            return;
                        }
                        AppendEditText(*window, 编辑框1, u"00 ");
                        for (QAction* action : menu->actions()) {
                            // Matched by prefix with the translated caption, which allows text
                            // after it such as a shortcut.
                            if (action->text().startsWith(
                                    QCoreApplication::translate("QLineEdit", "&Paste"))) {
                                action->trigger();
                                pasted = true;
                            }
                        }
                        menu->close();
                    });
                    // The menu is asked for at a point inside the field, as a right click would.
                    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(4, 4),
                                                field->mapToGlobal(QPoint(4, 4)));
                    QCoreApplication::sendEvent(field, &menuEvent);
                    // pasted is set only inside the timer, so this fails if the menu never opened
                    // or had no paste entry.
                    EXPECT_TRUE(WaitUntil([&] { return pasted; }));
                    break;
                }
                case S::ClickAtEnd:
                    // A click near the right edge puts the caret after the last character.
                    QTest::mouseClick(field, Qt::LeftButton, {},
                                      QPoint(field->width() - 4, field->height() / 2));
                    break;
                case S::Home:
                    QTest::keyClick(field, Qt::Key_Home);
                    break;
                case S::FocusElsewhere:
                    // Moving the focus to 编辑框2 leaves the receive field without focus while the
                    // next append arrives.
                    window->controlAs<QLineEdit>(编辑框2)->setFocus();
                    break;
                case S::Pass:
                    QCoreApplication::processEvents();
                    break;
            }
        }
        const QString expected = QString::fromUtf16(c.expected);
        // Compared as std::string so a failure prints both texts.
        EXPECT_EQ(text(编辑框1).toStdString(), expected.toStdString());
        // What the next read gives is what the operator sees.
        EXPECT_TRUE(WaitUntil([&] { return field->text() == expected; }))
            << field->text().toStdString();
    }
}

TEST_F(MainWindowTest, EditFieldsShowTheirTextWhetherWrittenWhileShownOrHidden) {
    window->show();
    auto* receive = window->controlAs<QLineEdit>(编辑框1);
    // The data panel is still hidden here, so this append is made to a field that is not on
    // screen.
    AppendEditText(*window, 编辑框1, u"05 ");  // data panel hidden
    SetControlProperty(*window, 分组框1, IntProperty::Visible, 1);
    // Checked at once, with no wait: the text appended while hidden is already in the field when
    // the panel appears, after the defined start text.
    EXPECT_EQ(receive->text(), QStringLiteral("21 00 3B 09 00 17 04 AB CD 05 "));
    AppendEditText(*window, 编辑框1, u"06 ");  // shown: the display follows within a pass
    // Written while shown; the field may take a pass of the event loop to show it, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return receive->text().endsWith(QStringLiteral("05 06 ")); }));
    SetControlProperty(*window, 编辑框1, Text, QString());
    EXPECT_TRUE(WaitUntil([&] { return receive->text().isEmpty(); }));
}

TEST_F(MainWindowTest, SerialPortOpensTheDeviceOfItsNumberAndDeliversEveryByteInOrder) {
    // A pseudo-terminal pair stands in for a serial device; the test writes to one end and the
    // port reads the other.
    quorvane::testing::PtyPair pty;
    ASSERT_TRUE(pty.isReady());
    // Points the serial port lookup at the pseudo-terminal's path.
    qputenv("QUORVANE_SERIAL_PORTS", pty.portPath().toLocal8Bit());
    auto* port = window->controlAs<SerialPortComponent>(端口1);
    QList<int> received;
    // Drops the window's own receivers so only this test's recorder sees the bytes.
    QObject::disconnect(port, &SerialPortComponent::byteReceived, nullptr, nullptr);
    QObject::connect(port, &SerialPortComponent::byteReceived,
                     [&](int value) { received.append(value); });

    // No device answers to number 999, so opening must fail.
    SetControlProperty(*window, 端口1, IntProperty::PortNumber, 999);
    EXPECT_FALSE(OpenSerialPort(*window, 端口1));
    SetControlProperty(*window, 端口1, IntProperty::PortNumber,
                       quorvane::testing::kFirstVirtualComNumber);
    ASSERT_TRUE(OpenSerialPort(*window, 端口1));

    QByteArray all;
    // All 256 byte values, including zero and values above 127, must arrive unchanged and in order
    // as ints 0 to 255.
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    ASSERT_TRUE(pty.send(all));
    ASSERT_TRUE(WaitUntil([&] { return received.size() >= 256; }));
    for (int b = 0; b < 256; ++b) {
        ASSERT_EQ(received[b], b);
    }

    CloseSerialPort(*window, 端口1);
    // Bytes sent after the close must never be delivered.
    ASSERT_TRUE(pty.send(QByteArray("\x21\x00", 2)));
    // The condition never holds, so this just waits for the full time limit to give late bytes a
    // chance to arrive.
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(received.size(), 256);
    qunsetenv("QUORVANE_SERIAL_PORTS");
}

TEST_F(MainWindowTest, AnswersOnPort8180RightAfterStartUpWhateverTheHttpSwitch) {
    // The HTTP output check box is off, yet the server must already answer with a JSON object
    // holding a data array.
    ASSERT_EQ(property(选择框3, IntProperty::Checked), 0);
    const QJsonDocument answer = QJsonDocument::fromJson(FetchWithCurl(HttpPort));
    ASSERT_TRUE(answer.isObject());
    EXPECT_TRUE(answer.object().value(QStringLiteral("data")).isArray());

    // Writing the port it already listens on keeps it answering.
    SetControlProperty(*window, 服务器1, IntProperty::ListeningPort, HttpPort);
    EXPECT_EQ(property(服务器1, IntProperty::ListeningPort), HttpPort);
    EXPECT_TRUE(QJsonDocument::fromJson(FetchWithCurl(HttpPort)).isObject());
}

class PanelTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window->show();
        // Waiting for exposure makes sure mouse events reach the widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    // The two panels' Visible properties read 1 while shown and 0 while hidden.
    int settingsShown() { return property(分组框2, IntProperty::Visible); }
    int dataShown() { return property(分组框1, IntProperty::Visible); }
    QWidget* widget(const QString& name) { return qobject_cast<QWidget*>(window->control(name)); }
};

TEST_F(PanelTest, SettingsButtonAndRightPressOnTheGameClockFlipTheirPanels) {
    // Each click of 按钮9 flips the settings panel, starting from hidden.
    for (int expected : {1, 0, 1}) {
        QTest::mouseClick(widget(按钮9), Qt::LeftButton);
        EXPECT_EQ(settingsShown(), expected);
    }
    EXPECT_EQ(dataShown(), 0);
    for (int expected : {1, 0, 1}) {
        // A right press and release on 节时间 flips the data panel, starting from hidden; the
        // settings panel is left as it is.
        QTest::mousePress(widget(节时间), Qt::RightButton);
        QTest::mouseRelease(widget(节时间), Qt::RightButton);
        EXPECT_EQ(dataShown(), expected);
    }
    EXPECT_EQ(settingsShown(), 1);
    // The two captions stay hidden with the data panel shown.
    EXPECT_EQ(property(标签2, IntProperty::Visible), 0);
    EXPECT_EQ(property(标签3, IntProperty::Visible), 0);
    // 标签2 stays off screen even though 编辑框1 on the same panel is visible.
    EXPECT_FALSE(widget(标签2)->isVisible());
    EXPECT_TRUE(widget(编辑框1)->isVisible());
}

TEST_F(PanelTest, OtherPressesLeaveBothPanelsAsTheyAre) {
    // Left clicks, a double click and a middle click on 节时间, and left and right presses on 二十四秒时间,
    // must change neither panel.
    QTest::mouseClick(widget(节时间), Qt::LeftButton);
    QTest::mouseDClick(widget(节时间), Qt::LeftButton);
    QTest::mouseClick(widget(节时间), Qt::MiddleButton);
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QTest::mousePress(widget(二十四秒时间), button);
        QTest::mouseRelease(widget(二十四秒时间), button);
    }
    EXPECT_EQ(settingsShown(), 0);
    EXPECT_EQ(dataShown(), 0);
}

// Collects the URLs handed to it in place of a browser; setUrlHandler calls open by name, so it
// must be a slot.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Runs the action while a timer closes every message box that it opens; gives those boxes'
// texts, each checked to be drawable in the box's font.
QStringList MessageBoxesDuring(const std::function<void()>& action) {
    QStringList texts;
    // Polls every 20 ms for a modal message box; the timer fires while a box waits in its own
    // event loop.
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&texts] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts.append(box->text());
            // Each box's text must also be drawable in the box's font.
            EXPECT_EQ(MissingCharacters(box->font(), box->text()), QString());
            // Closing the box lets the action return, so the test never blocks on a dialog.
            box->done(QMessageBox::Ok);
        }
    });
    closer.start();
    action();
    return texts;
}

TEST_F(PanelTest, HelpButtonOpensTheAddressTheStatusBarShows) {
    UrlRecorder recorder;
    // file URLs go to the recorder, so nothing outside the test opens the page.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    const QStringList boxes =
        MessageBoxesDuring([this] { QTest::mouseClick(widget(按钮8), Qt::LeftButton); });
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(recorder.opened.size(), 1);
    // The button opens exactly the address that status bar part 0 shows, a local file ending in
    // /help.html, and shows no message box.
    EXPECT_EQ(recorder.opened.first().toString(),
              window->controlAs<StatusBar>(状态条1)->partText(0));
    EXPECT_TRUE(recorder.opened.first().toLocalFile().endsWith(QStringLiteral("/help.html")));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
}

TEST_F(PanelTest, HelpButtonWithoutABrowserNamesThePagesPathInAMessageBox) {
    // The offscreen platform has no browser and no handler is set: nothing opens the page.
    const QStringList boxes =
        MessageBoxesDuring([this] { QTest::mouseClick(widget(按钮8), Qt::LeftButton); });
    // Exactly one box, naming the absolute path of the help page.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(HelpPagePath())) << boxes.first().toStdString();
    EXPECT_TRUE(HelpPagePath().endsWith(QStringLiteral("/help.html")));
    EXPECT_TRUE(QFileInfo(HelpPagePath()).isAbsolute());
    // The box is gone and the window goes on as before.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(settingsShown(), 0);
}

// Runs the program until `close` ends the main window, then reports how often the
// will-be-destroyed handler ran; the process ends through the program's own exit.
void RunProgramAndClose(void (*close)(MainWindow&)) {
    // Static, so both lambdas can reach it without capturing; it lives in the child process of the
    // death test.
    static int destroyingRuns = 0;
    // Runs on the first pass of the program's event loop, once RunProgram has built the main
    // window.
    QTimer::singleShot(0, [close] {
        MainWindow* main = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<MainWindow*>(top)) {
                main = candidate;
            }
        }
        if (main == nullptr) {
            // Exit code 3 marks that no main window was found, which the death test's expected
            // code 0 rejects.
            std::_Exit(3);
        }
        // Wraps the window's will-be-destroyed handler so each run is counted before the original
        // runs.
        auto original = main->onDestroying;
        main->onDestroying = [original] {
            ++destroyingRuns;
            original();
        };
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
            // Printed to stderr at quit so EXPECT_EXIT can match the count against its pattern.
            fprintf(stderr, "will-be-destroyed ran %d time(s)\n", destroyingRuns);
        });
        close(*main);
    });
    // A writable argv with a null terminator, as main would receive.
    char name[] = "ui_tests";
    char* argv[] = {name, nullptr};
    // RunProgram ends the process itself; the death test checks its exit code and stderr.
    RunProgram(1, argv);
}

TEST(ProgramEntryDeathTest, CloseButtonEndsTheProcessWithExitCodeZero) {
    EXPECT_EXIT(RunProgramAndClose([](MainWindow& main) {
                    // Checked inside the running program, just before 按钮5 is clicked.
                    EXPECT_EQ(TitleCodePage, 936);
                    main.controlAs<QPushButton>(按钮5)->click();
                }),
                ::testing::ExitedWithCode(0), "will-be-destroyed ran 1 time");
}

TEST(ProgramEntryDeathTest, ClosingTheWindowItselfEndsTheProcessWithExitCodeZero) {
    EXPECT_EXIT(RunProgramAndClose([](MainWindow& main) { main.close(); }),
                ::testing::ExitedWithCode(0), "will-be-destroyed ran 1 time");
}

TEST(ProgramEntryDeathTest, QuitFromOutsideEndsTheProcessWithExitCodeZero) {
    // As at the end of a session: the application is asked to quit with the window open.
    EXPECT_EXIT(RunProgramAndClose([](MainWindow&) { QCoreApplication::quit(); }),
                ::testing::ExitedWithCode(0), "will-be-destroyed ran 1 time");
}

TEST(ProgramEntryDeathTest, ADiskThatDoesNotAnswerHoldsUpTheExitForTwoSecondsAtMost) {
    // A pipe with no reader where time.csv's new document is written first: opening it waits
    // until a reader comes, as on a disk that does not answer.
    const QByteArray pipe = QFile::encodeName(platform::ProgramFilePath(u".time.csv.tmp"));
    ::unlink(pipe.constData());
    // Opening a FIFO for writing blocks until a reader opens it, so writing the new document
    // stalls as on a disk that never answers.
    ASSERT_EQ(::mkfifo(pipe.constData(), 0644), 0);
    // Should the exit wait for the disk, the pipe gets a reader after ten seconds, so that the
    // test ends and fails instead of hanging.
    std::promise<void> ended;
    // The future is moved into the thread; wait_for returns at once when set_value runs after the
    // exit, so the rescue open happens only after ten seconds without it.
    std::thread rescue([&pipe, done = ended.get_future()] {
        if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            ::close(::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        }
    });

    // Timed around the whole death test, which includes starting the child process.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EXIT(RunProgramAndClose([](MainWindow& main) {
                    // Checking 选择框1 and clicking 按钮3 starts a write to the program's output files
                    // that meets the pipe.
                    SetControlProperty(main, 选择框1, IntProperty::Checked, 1);
                    main.controlAs<QPushButton>(按钮3)->click();
                    // If the write finished within 300 ms the pipe never blocked, and exit code 4
                    // fails the test.
                    if (pipeline::ProgramOutputWriter().waitUntilWritten(QDeadlineTimer(300))) {
                        std::_Exit(4);  // the disk did answer: nothing to show here
                    }
                    // The close is clicked while the write is still stuck on the pipe; the exit
                    // must still come with code 0 and one destroy run.
                    main.controlAs<QPushButton>(按钮5)->click();
                }),
                ::testing::ExitedWithCode(0), "will-be-destroyed ran 1 time");
    // Start-up of the test process, the 300 ms above and the 2 s bound, with room to spare.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(7));

    // Lets the rescue thread end without opening the pipe, then waits for it.
    ended.set_value();
    rescue.join();
    ::unlink(pipe.constData());
    // Removes the output file in case the program created it.
    QFile::remove(platform::ProgramFilePath(u"time.csv"));
}

}  // namespace
}  // namespace quorvane::shell

#include "main_window_ui_test.moc"
