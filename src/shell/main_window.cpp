/*
 * Builds the main window from its definition and connects each control's events to their handlers.
 * build() registers every control and component under its name with define(), and bindEvents()
 * then finds them through controlAs, which yields nothing for a name not yet defined. That is why
 * bindEvents() must follow build(). The two clock labels sit on the window itself. Two opaque
 * group boxes, hidden at start, hold the settings and data controls together with the serial and
 * TCP components. A status bar is docked along the bottom.
 */
#include "shell/main_window.h"

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include "acquisition/acquisition_handlers.h"
#include "pipeline/pipeline_handlers.h"
#include "shell/control_names.h"
#include "shell/controls.h"
#include "shell/device_model_dialog.h"
#include "shell/panels.h"
#include "shell/program_entry.h"
#include "shell/serial_port_component.h"
#include "shell/startup.h"
#include "shell/tcp_server_component.h"

namespace quorvane::shell {

namespace {

using namespace quorvane::names;

// Used both in build() and in resizeEvent, so that the first placement of the status bar and every
// later one agree.
constexpr int kStatusBarHeight = 20;

// The families are tried in order, with a monospace fallback. The size is given in pixels, so the
// figures keep the same pixel height on every screen.
QFont ClockFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("DigifaceWide"), QStringLiteral("DSEG7 Classic"),
                      QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setWeight(QFont::Normal);
    font.setPixelSize(pixelSize);
    return font;
}

// A default face at 12 pixels, used for the small captions in the panels.
QFont SmallChineseFont() {
    QFont font;
    font.setPixelSize(12);
    return font;
}

// Worked example: ColourSheet("QLabel", 255, 0, 0, false) gives "QLabel { color: rgb(255, 0, 0);
// }". With true, a white background is added before the closing brace.
QString ColourSheet(const char* type, int r, int g, int b, bool whiteBackground) {
    QString sheet = QStringLiteral("%1 { color: rgb(%2, %3, %4);")
                        .arg(QLatin1String(type))
                        .arg(r)
                        .arg(g)
                        .arg(b);
    if (whiteBackground) {
        sheet += QStringLiteral(" background-color: rgb(255, 255, 255);");
    }
    return sheet + QStringLiteral(" }");
}

// The caption names the HTTP port as literal text, not through HttpPort, so a change of port has
// to be made in both places.
const QString kOutputsCaption =
    QStringLiteral("CSV、xml文件存放于程序目录下：\r\njson数据位本机ip+8180端口获取");

// This text is only shown in the multi-line field 编辑框4; nothing here reads or parses it.
const QString kSampleDocument = QStringLiteral(
    "{\"BasketballData\": {\"HomeTeam\": \"主队\",\"AwayTeam\": \"客队\",\"HomeScore\": 92,"
    "\"AwayScore\": 88,    \"ShotClock\": 12.3,    \"GameTime\": \"02:15\",    HomeFouls\": 5,"
    "    \"AwayFouls\": 4,    \"IsTimeout\": false  }\r\n}");

}  // namespace

MainWindow::MainWindow() : DefinedWindow(names::MainWindow) {
    build();
    bindEvents();
}

MainWindow::~MainWindow() = default;

void MainWindow::build() {
    setWindowTitle(QStringLiteral("Quorvane"));
    QIcon icon;
    // One icon carries three sizes from the resources, so the platform can pick the size that each
    // place needs.
    for (int size : {16, 32, 64}) {
        icon.addFile(QStringLiteral(":/icons/basketball-%1.png").arg(size), QSize(size, size));
    }
    setWindowIcon(icon);
    // The status bar at the end of build() is placed from the size at that moment; resizeEvent
    // moves it again once the window's area follows the frame.
    placeFrame(QRect(50, 50, 822, 785));

    // Each helper registers the widget under its name whatever its parent is, so a control inside
    // a panel is still found by name on the window.
    auto button = [this](const QString& name, QWidget* parent, QRect place,
                         const QString& caption) {
        auto* widget = define(new QPushButton(caption, parent), name);
        widget->setGeometry(place);
        return widget;
    };
    auto label = [this](const QString& name, QWidget* parent, QRect place, const QString& caption) {
        auto* widget = define(new QLabel(caption, parent), name);
        widget->setGeometry(place);
        return widget;
    };
    auto checkBox = [this](const QString& name, QWidget* parent, QRect place,
                           const QString& caption) {
        auto* widget = define(new QCheckBox(caption, parent), name);
        widget->setGeometry(place);
        return widget;
    };
    auto editField = [this](const QString& name, QWidget* parent, QRect place) {
        auto* widget = define(new EditField(parent), name);
        widget->setGeometry(place);
        return widget;
    };

    // The two clock displays; the panels are stacked above them where they overlap.
    auto clockDisplay = [this](const QString& name, QRect place, const QString& text,
                               const QString& look) {
        // The label is parented to the window, not to a panel, so a panel raised over it covers
        // the figures.
        auto* display = define(new ClockLabel(this), name);
        display->setGeometry(place);
        display->setText(text);
        // Starts at 12 pixels, to fit the 24-pixel-high band of the windowed layout.
        display->setFont(ClockFont(12));
        display->setAlignment(Qt::AlignCenter);
        display->setStyleSheet(look);
    };
    clockDisplay(节时间, {384, 216, 80, 24}, QStringLiteral("0:0.0"),
                 ColourSheet("QLabel", 255, 128, 64, false));
    clockDisplay(二十四秒时间, {392, 248, 80, 24}, QStringLiteral("0.0"),
                 ColourSheet("QLabel", 255, 0, 0, false));

    // Buttons on the window itself; bindEvents() connects each of them by these names.
    button(按钮9, this, {24, 16, 80, 32}, QStringLiteral("设置"));
    button(按钮1, this, {134, 16, 100, 32}, QStringLiteral("开始获取"));
    button(按钮2, this, {264, 16, 100, 32}, QStringLiteral("停止获取"));
    button(按钮5, this, {394, 16, 100, 32}, QStringLiteral("关闭程序"));
    button(按钮8, this, {656, 16, 100, 32}, QStringLiteral("帮助"));

    // The settings panel.
    // Both panels are opaque, so that a panel shown over a clock band hides the figures.
    auto* settings = define(new QGroupBox(this), 分组框2);
    // Without auto-fill a QGroupBox paints no background of its own, and the figures beneath it
    // would show through.
    settings->setAutoFillBackground(true);
    settings->setGeometry(8, 56, 256, 304);
    label(标签1, settings, {32, 24, 64, 24}, QStringLiteral("数据口"))->setFont(SmallChineseFont());
    auto* portBox = define(new PortComboBox(settings), 组合框1);
    portBox->setGeometry(104, 26, 120, 32);
    portBox->setFont(SmallChineseFont());
    button(按钮4, settings, {136, 82, 100, 32}, QStringLiteral("设备类型选择"));
    label(标签8, settings, {32, 90, 88, 16}, QStringLiteral("V0.0.0"))->setFont(SmallChineseFont());
    checkBox(选择框1, settings, {24, 122, 104, 24}, QStringLiteral("输出CSV文件"))
        ->setFont(SmallChineseFont());
    checkBox(选择框4, settings, {128, 124, 104, 24}, QStringLiteral("输出TXT文件"))
        ->setFont(SmallChineseFont());
    checkBox(选择框2, settings, {24, 152, 104, 24}, QStringLiteral("输出XML文件"))
        ->setFont(SmallChineseFont());
    auto* gameMode =
        checkBox(选择框5, settings, {128, 154, 104, 24}, QStringLiteral("默认比赛模式"));
    gameMode->setFont(SmallChineseFont());
    // Game mode starts checked; the other output options start unchecked.
    gameMode->setChecked(true);
    checkBox(选择框3, settings, {24, 182, 104, 24}, QStringLiteral("HTTP输出JSON"))
        ->setFont(SmallChineseFont());
    auto* outputsLabel = label(标签7, settings, {16, 226, 224, 70}, kOutputsCaption);
    outputsLabel->setWordWrap(true);
    outputsLabel->setFont(SmallChineseFont());
    outputsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Both components take the settings panel as their parent and are registered by name, so the
    // window's handlers reach them like any control.
    define(new SerialPortComponent(settings), 端口1);
    // The server is given HttpPort, the 8180 that the caption names.
    define(new TcpServerComponent(HttpPort, settings), 服务器1);
    // Hidden until the settings button flips it; FlipPanel raises it above the clocks when it is
    // shown.
    settings->hide();

    // The data panel.
    auto* data = define(new QGroupBox(this), 分组框1);
    data->setAutoFillBackground(true);
    data->setGeometry(8, 344, 424, 368);
    // The first field starts out holding SampleFrameText, a frame written as hex bytes separated
    // by spaces.
    editField(编辑框1, data, {8, 8, 312, 32})->setFieldText(SampleFrameText.toString());
    auto* lastFrame = label(透明标签1, data, {8, 40, 232, 24}, QString());
    // Translucent and not auto-filled, so the label shows the panel beneath it instead of its own
    // background.
    lastFrame->setAttribute(Qt::WA_TranslucentBackground);
    lastFrame->setAutoFillBackground(false);
    button(按钮3, data, {200, 48, 64, 56}, QString());
    editField(编辑框2, data, {8, 80, 64, 40});
    editField(编辑框3, data, {96, 80, 88, 40});
    // The fields are disabled, so they only display values, and each uses the 24-pixel clock face.
    auto clockField = [this, data](const QString& name, QRect place) {
        auto* field = define(new ClockField(data), name);
        field->setGeometry(place);
        field->setEnabled(false);
        field->setFont(ClockFont(24));
        return field;
    };
    const QString gameFieldLook = ColourSheet("QLineEdit", 255, 255, 0, true);
    const QString shotFieldLook = ColourSheet("QLineEdit", 255, 0, 0, true);
    // The three fields in this loop take gameFieldLook, yellow text on white; the two in the later
    // loop take shotFieldLook, red on white.
    for (auto [name, place] :
         {std::pair{场分, QRect(280, 104, 56, 33)}, std::pair{场秒, QRect(336, 104, 56, 33)},
          std::pair{场跑秒, QRect(392, 104, 28, 33)}}) {
        auto* field = clockField(name, place);
        field->setStyleSheet(gameFieldLook);
    }
    auto* gameCaption = label(标签2, data, {224, 112, 32, 24}, QStringLiteral("节时"));
    gameCaption->setFont(SmallChineseFont());
    // Hidden from the start, but registered by name like every other control.
    gameCaption->hide();
    label(标签9, data, {8, 128, 80, 24}, QStringLiteral("状态码"));
    label(标签10, data, {104, 128, 80, 24}, QStringLiteral("间隔符"));
    for (auto [name, place] : {std::pair{进攻秒, QRect(304, 144, 56, 33)},
                               std::pair{进攻跑秒, QRect(360, 144, 28, 33)}}) {
        auto* field = clockField(name, place);
        field->setStyleSheet(shotFieldLook);
    }
    auto* shotCaption = label(标签3, data, {224, 152, 56, 24}, QStringLiteral("进攻时间"));
    shotCaption->setFont(SmallChineseFont());
    shotCaption->hide();
    checkBox(选择框6, data, {8, 160, 216, 24}, QStringLiteral("保存数据日志"));
    auto* sample = define(new MultiLineEditField(data), 编辑框4);
    sample->setGeometry(8, 192, 360, 168);
    sample->setFieldText(kSampleDocument);
    data->hide();

    // Part 0, HelpAddressPart, starts with the help page's file address.
    auto* statusBar = define(new StatusBar({500, 200}, this), 状态条1);
    statusBar->setPartText(0, HelpSiteAddress());
    // Placed from the current size; resizeEvent keeps it along the bottom edge as the window's
    // area changes.
    statusBar->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
}

void MainWindow::bindEvents() {
    // DefinedWindow runs these two handlers, one after the window is shown and the other before it
    // is torn down.
    onCreated = [this] { OnMainWindowCreated(*this); };
    onDestroying = [this] { OnMainWindowDestroying(*this); };

    // Each button's clicked signal calls a plain handler with this window. Because the context is
    // this, the connection ends when the window is destroyed.
    auto clicked = [this](const QString& name, void (*handler)(MainWindow&)) {
        connect(controlAs<QPushButton>(name), &QPushButton::clicked, this,
                [this, handler] { handler(*this); });
    };
    clicked(按钮1, &OnStartClicked);
    clicked(按钮2, &OnStopClicked);
    clicked(按钮3, &OnDecodeNowClicked);
    clicked(按钮4, &OnDeviceModelClicked);
    clicked(按钮5, &OnCloseClicked);
    clicked(按钮8, &OnHelpClicked);
    clicked(按钮9, &OnSettingsClicked);

    connect(controlAs<PortComboBox>(组合框1), &PortComboBox::listWillDropDown, this,
            [this] { OnPortListDropDown(*this); });
    connect(controlAs<ClockLabel>(节时间), &ClockLabel::rightMouseButtonPressed, this,
            [this](int buttons, int x, int y) { OnGameClockRightMouseDown(*this, buttons, x, y); });
    // Bytes come from the serial component one at a time, in order of arrival, and each goes
    // straight to the handler.
    connect(controlAs<SerialPortComponent>(端口1), &SerialPortComponent::byteReceived, this,
            [this](int value) { OnSerialByteReceived(*this, value); });
    // The component delivers failed through a queued call, so OnSerialPortFailed can close the
    // port without running inside the port's own notification.
    connect(controlAs<SerialPortComponent>(端口1), &SerialPortComponent::failed, this,
            [this] { OnSerialPortFailed(*this); });
    connect(controlAs<TcpServerComponent>(服务器1), &TcpServerComponent::clientEvent, this,
            [this] { OnServerClientEvent(*this); });
    connect(controlAs<TcpServerComponent>(服务器1), &TcpServerComponent::listenFailed, this,
            [this](int port) { OnServerListenFailed(*this, port); });
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    DefinedWindow::resizeEvent(event);
    // The status bar stays docked along the bottom edge, across the whole width.
    if (auto* statusBar = controlAs<StatusBar>(状态条1)) {
        statusBar->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
    }
}

}  // namespace quorvane::shell
