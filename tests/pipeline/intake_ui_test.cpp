#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "acquisition/acquisition_handlers.h"
#include "pipeline/output_writer.h"
#include "pipeline/receive_text.h"
#include "platform/program_directory.h"
#include "platform/text_codec.h"
#include "shell/control_names.h"
#include "shell/main_window.h"
#include "shell/process_values.h"
#include "shell/serial_port_component.h"
#include "shell/tcp_server_component.h"
#include "shell/window_services.h"
#include "support/curl_client.h"
#include "support/file_contents.h"
#include "support/pty_pair.h"

namespace quorvane::pipeline {
namespace {

using namespace quorvane::names;
using namespace quorvane::shell;
using quorvane::testing::FetchWithCurl;
using quorvane::testing::ReadWholeFile;
using quorvane::testing::WaitUntil;
constexpr auto Text = TextProperty::Text;

const QByteArray kSampleFrame = QByteArray::fromHex("21003B09001704ABCD");

// A model-1 frame of game clock 9:59 and the given shot clock seconds.
QByteArray FrameWithShotClock(int seconds) {
    return QByteArray::fromHex("21003B0900") + static_cast<char>(seconds) +
           QByteArray::fromHex("04ABCD");
}

const QByteArray kSampleCsv =
    "time,ShotClock,status1,status2,timestatus,shotclockstatus\r\n"
    "9:59,23,33,0,0,0";
const QByteArray kSampleXml =
    "<?xml version=\"1.0\"?>\r\n<data>\r\n    <time>9:59</time>\r\n"
    "    <ShotClock>23</ShotClock>\r\n    <status1>33</status1>\r\n"
    "    <status2>0</status2>\r\n    <timestatus>0</timestatus>\r\n"
    "    <shotclockstatus>0</shotclockstatus>\r\n</data>";
const QByteArray kSampleTxt =
    "time.Text = 9:59\r\nShotClock.Text = 23\r\nstatus1.Text = 33\r\nstatus2.Text = 0\r\n"
    "timestatus.Text = 0\r\nshotclockstatus.Text = 0";

QString OutputPath(const char* name) {
    return platform::ProgramFilePath(QString::fromUtf8(name));
}

void RemoveOutputs() {
    for (const char* name : {"time.csv", "time.xml", "time.txt", "数据日志.log", ".time.csv.tmp",
                             ".time.xml.tmp", ".time.txt.tmp", "config.ini"}) {
        const QString path = platform::ProgramFilePath(QString::fromUtf8(name));
        QDir(path).removeRecursively();
        QFile::remove(path);
    }
}

// The main window, its port box offering a pseudo-terminal, the decoder on model 1; start()
// begins acquisition as the operator's start button does.
class IntakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveOutputs();
        ASSERT_TRUE(pty.isReady());
        qputenv("QUORVANE_SERIAL_PORTS", pty.portPath().toLocal8Bit());
        CurrentDeviceModel = 1;
        window = new shell::MainWindow();
    }
    void TearDown() override {
        outputsWritten();
        delete window.data();
        qunsetenv("QUORVANE_SERIAL_PORTS");
        CurrentDeviceModel = 0;
        RemoveOutputs();
    }

    QString text(const QString& control) { return GetControlProperty(*window, control, Text); }
    void check(const QString& box, bool on) {
        SetControlProperty(*window, box, IntProperty::Checked, on ? 1 : 0);
    }
    // Chooses the pseudo-terminal in the port box and clicks the start button.
    void start() {
        RefreshPortList(*window);
        int item = GetComboItemCount(*window, 组合框1) - 1;
        while (item >= 0 &&
               GetComboItemData(*window, 组合框1, item) != quorvane::testing::kFirstVirtualComNumber) {
            --item;
        }
        ASSERT_GE(item, 0);
        SetControlProperty(*window, 组合框1, IntProperty::CurrentItem, item);
        window->controlAs<QPushButton>(按钮1)->click();
        ASSERT_EQ(GetControlProperty(*window, 按钮2, IntProperty::Disabled), 0);
    }
    void stop() { window->controlAs<QPushButton>(按钮2)->click(); }
    // Sends the bytes and waits until every one has reached the receive field and the field
    // holds what they leave behind.
    void send(const QByteArray& bytes, const QString& receiveTextAfter) {
        const int revision = GetControlProperty(*window, 编辑框1, IntProperty::TextRevision);
        ASSERT_TRUE(pty.send(bytes));
        ASSERT_TRUE(WaitUntil([&] {
            return GetControlProperty(*window, 编辑框1, IntProperty::TextRevision) >=
                       revision + bytes.size() &&
                   text(编辑框1) == receiveTextAfter;
        })) << text(编辑框1).toStdString();
    }
    // Waits until the writer has dealt with everything handed over so far.
    static bool outputsWritten() {
        return ProgramOutputWriter().waitUntilWritten(QDeadlineTimer(10000));
    }
    // What each output shows now: the two displays, the three files and the HTTP body.
    QList<QByteArray> outputs() {
        outputsWritten();
        return {text(节时间).toUtf8(), text(二十四秒时间).toUtf8(),
                ReadWholeFile(OutputPath("time.csv")), ReadWholeFile(OutputPath("time.xml")),
                ReadWholeFile(OutputPath("time.txt")), FetchWithCurl(HttpPort)};
    }

    quorvane::testing::PtyPair pty;
    QPointer<shell::MainWindow> window;
};

TEST_F(IntakeTest, AStartBeginsAnEmptyReceiveTextSoTheFirstFrameIsTheControllersOwn) {
    check(选择框1, true);
    check(选择框3, true);
    // Before any start the field holds the window's sample frame.
    ASSERT_EQ(text(编辑框1), SampleFrameText);
    start();
    EXPECT_EQ(text(编辑框1), QString());
    send(QByteArray::fromHex("21000501001800ABCD"), QString());  // 1:05, shot clock 24
    EXPECT_EQ(text(透明标签1), QStringLiteral("21 00 05 01 00 18 00 AB CD "));
    EXPECT_EQ(text(节时间), QStringLiteral("1:05.0"));
    EXPECT_EQ(text(二十四秒时间), QStringLiteral("24.0"));
    EXPECT_EQ(text(编辑框3), QStringLiteral("0"));
    ASSERT_TRUE(outputsWritten());
    EXPECT_EQ(ReadWholeFile(OutputPath("time.csv")).split('\n').value(1), "1:05,24,33,0,0,0");
    EXPECT_TRUE(FetchWithCurl(HttpPort).contains(
        R"("time":"1:05","ShotClock":"24","status1":"33","status2":"0")"));

    // A stop in mid-frame leaves its bytes in the field; the next start begins anew.
    send(QByteArray::fromHex("210004"), QStringLiteral("21 00 04 "));
    stop();
    EXPECT_EQ(text(编辑框1), QStringLiteral("21 00 04 "));
    start();
    EXPECT_EQ(text(编辑框1), QString());
    send(QByteArray::fromHex("21000401001700ABCD"), QString());
    EXPECT_EQ(text(透明标签1), QStringLiteral("21 00 04 01 00 17 00 AB CD "));
    EXPECT_EQ(text(节时间), QStringLiteral("1:04.0"));
    EXPECT_EQ(text(二十四秒时间), QStringLiteral("23.0"));
}

TEST_F(IntakeTest, AFrameWhoseStartWasLostReachesNoOutputButTheDataLog) {
    start();
    for (const QString& box : {选择框1, 选择框2, 选择框3, 选择框4, 选择框6}) {
        check(box, true);
    }
    send(kSampleFrame, QString());
    // Off from here: a decoded frame would close the listener.
    check(选择框3, false);
    const QList<QByteArray> published = outputs();
    ASSERT_EQ(published.value(2), kSampleCsv);

    // Fewer than six bytes before the end marker: the stray pair, the marker alone, five bytes.
    const QByteArray lost[] = {QByteArray::fromHex("0501ABCD"), QByteArray::fromHex("ABCD"),
                               QByteArray::fromHex("2100050100ABCD")};
    for (const QByteArray& frame : lost) {
        const QString units = QString::fromLatin1(frame.toHex(' ').toUpper() + ' ');
        SCOPED_TRACE(units.toStdString());
        send(frame, QString());
        EXPECT_EQ(text(透明标签1), units);
        EXPECT_EQ(outputs(), published);
        EXPECT_EQ(GetControlProperty(*window, 服务器1, IntProperty::ListeningPort), HttpPort);
    }
    const QList<QByteArray> lines = ReadWholeFile(OutputPath("数据日志.log")).split('\n');
    ASSERT_EQ(lines.size(), 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(lines[i + 1].endsWith("   " + lost[i].toHex(' ').toUpper() + " \r"))
            << lines[i + 1].toStdString();
    }

    // Six bytes before the marker are a whole frame, under either model, with or without the
    // seventh byte.
    struct Whole {
        int model;
        QByteArray frame;
        const char* gameClock;
    };
    const Whole whole[] = {{1, QByteArray::fromHex("210005010018ABCD"), "1:05.0"},
                           {2, QByteArray::fromHex("21000105001804ABCD"), "1:05.0"},
                           {2, QByteArray::fromHex("210002060018ABCD"), "2:06.0"}};
    for (const Whole& w : whole) {
        CurrentDeviceModel = w.model;
        send(w.frame, QString());
        EXPECT_EQ(text(节时间), QLatin1String(w.gameClock));
        EXPECT_EQ(text(二十四秒时间), QStringLiteral("24.0"));
        EXPECT_EQ(GetControlProperty(*window, 服务器1, IntProperty::ListeningPort), 0);
    }
}

TEST_F(IntakeTest, SampleFrameFromTheLineShowsBothClocksAndWritesTheThreeDocuments) {
    start();
    for (const QString& box : {选择框1, 选择框2, 选择框4}) {
        check(box, true);
    }
    // Byte by byte: nothing happens before the last byte of the end marker.
    for (int i = 0; i < kSampleFrame.size() - 1; ++i) {
        send(kSampleFrame.mid(i, 1),
             QString::fromLatin1(kSampleFrame.left(i + 1).toHex(' ').toUpper() + ' '));
    }
    ASSERT_TRUE(outputsWritten());
    EXPECT_FALSE(QFile::exists(OutputPath("time.csv")));
    send(kSampleFrame.right(1), QString());
    ASSERT_TRUE(outputsWritten());

    EXPECT_EQ(text(透明标签1), QStringLiteral("21 00 3B 09 00 17 04 AB CD "));
    EXPECT_EQ(text(节时间), QStringLiteral("9:59.0"));
    EXPECT_EQ(text(二十四秒时间), QStringLiteral("23.0"));
    EXPECT_EQ(ReadWholeFile(OutputPath("time.csv")), kSampleCsv);
    EXPECT_EQ(ReadWholeFile(OutputPath("time.csv")).size(), 75);
    EXPECT_EQ(ReadWholeFile(OutputPath("time.xml")), kSampleXml);
    EXPECT_EQ(ReadWholeFile(OutputPath("time.txt")), kSampleTxt);
    EXPECT_FALSE(QFile::exists(OutputPath(".time.csv.tmp")));
}

TEST_F(IntakeTest, OnlyTheBytePairABCDEndsAFrame) {
    start();
    // 0xAB then 0xCC, and the letters spread over 0x0A 0xBC 0xD0, end nothing.
    send(QByteArray::fromHex("ABCC0ABCD0"), QStringLiteral("AB CC 0A BC D0 "));
    send(QByteArray::fromHex("ABCD"), QString());
    EXPECT_EQ(text(透明标签1), QStringLiteral("AB CC 0A BC D0 AB CD "));
}

TEST_F(IntakeTest, DataBytesABCDEndAFrameEarlyAndTheRestStartsTheNext) {
    start();
    CurrentDeviceModel = 2;
    // "21 00 AB CD " has its end among the first six items: shown and emptied, not decoded.
    send(QByteArray::fromHex("2100ABCD3B0900"), QStringLiteral("3B 09 00 "));
    EXPECT_EQ(text(透明标签1), QStringLiteral("21 00 AB CD "));
    EXPECT_EQ(text(节时间), QStringLiteral("0:0.0"));

    // The rest ends with the next end marker, again after only five items.
    send(QByteArray::fromHex("1704ABCD"), QString());
    EXPECT_EQ(text(透明标签1), QStringLiteral("3B 09 00 17 04 AB CD "));
    EXPECT_EQ(text(编辑框2), QString());

    // The frame after them is whole.
    send(kSampleFrame, QString());
    EXPECT_EQ(text(节时间), QStringLiteral("59:09.0"));
    EXPECT_EQ(text(编辑框2), QStringLiteral("33"));
}

TEST_F(IntakeTest, WithoutAnEndMarkerTheNewestUnitsStayWithinTheBound) {
    start();
    QByteArray noise;
    for (int i = 0; i < 1000; ++i) {
        noise.append(static_cast<char>(i % 0xAB));
    }
    QString expected;
    for (char byte : noise.right(kReceiveTextMaxUnits)) {
        expected += QString::fromLatin1(QByteArray(1, byte).toHex().toUpper()) + QLatin1Char(' ');
    }
    send(noise, expected);
    EXPECT_EQ(text(编辑框1).size(), kReceiveTextMaxLength);
    // A marker after the bound still completes a frame.
    send(QByteArray::fromHex("ABCD"), QString());
    EXPECT_TRUE(text(透明标签1).endsWith(QStringLiteral("AB CD ")));
}

TEST_F(IntakeTest, TextChangedByTheOperatorIsSearchedWhole) {
    start();
    send(QByteArray::fromHex("21"), QStringLiteral("21 "));
    SetControlProperty(*window, 编辑框1, Text, QStringLiteral("21 00 3B 09 00 17 04 AB CD "));
    send(QByteArray::fromHex("05"), QString());
    EXPECT_EQ(text(透明标签1), QStringLiteral("21 00 3B 09 00 17 04 AB CD 05 "));
    // Lower-case letters are no end marker.
    SetControlProperty(*window, 编辑框1, Text, QStringLiteral("ab cd "));
    send(QByteArray::fromHex("06"), QStringLiteral("ab cd 06 "));
}

TEST_F(IntakeTest, DataLogWritesOneLinePerFrameOnlyWhileSwitchedOn) {
    start();
    const QString log = OutputPath("数据日志.log");
    EXPECT_FALSE(QFile::exists(log));
    check(选择框6, true);
    send(kSampleFrame, QString());
    send(kSampleFrame, QString());
    check(选择框6, false);
    send(kSampleFrame, QString());
    ASSERT_TRUE(outputsWritten());

    const QList<QByteArray> lines = ReadWholeFile(log).split('\n');
    ASSERT_EQ(lines.size(), 3);  // two lines and what follows the last line end
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(lines[i].endsWith("   21 00 3B 09 00 17 04 AB CD \r"))
            << lines[i].toStdString();
    }
    EXPECT_TRUE(lines[2].isEmpty());
}

TEST_F(IntakeTest, EachFileSwitchWritesOnlyItsOwnFile) {
    start();
    struct Case {
        const char* name;
        const QString* box;  // the one switch on; none when null
        const char* file;
    };
    const Case cases[] = {{"csv", &选择框1, "time.csv"},
                          {"xml", &选择框2, "time.xml"},
                          {"txt", &选择框4, "time.txt"},
                          {"none", nullptr, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveOutputs();
        for (const QString* box : {&选择框1, &选择框2, &选择框4}) {
            check(*box, box == c.box);
        }
        send(kSampleFrame, QString());
        ASSERT_TRUE(outputsWritten());
        for (const char* file : {"time.csv", "time.xml", "time.txt"}) {
            EXPECT_EQ(QFile::exists(OutputPath(file)), qstrcmp(file, c.file) == 0) << file;
        }
    }
}

TEST_F(IntakeTest, AStalledDataLogHoldsUpNoFrameAndThenCatchesUpInOrder) {
    start();
    ASSERT_TRUE(outputsWritten());
    // A pipe with no reader where the data log goes: opening it waits until a reader comes, as
    // a disk that does not answer keeps a write waiting.
    const QString log = OutputPath("数据日志.log");
    ASSERT_EQ(::mkfifo(QFile::encodeName(log).constData(), 0644), 0);
    // Should the test stop early, a reader still lets the writer go before the pipe is removed.
    const auto letGo = qScopeGuard([&log] {
        const int fd =
            ::open(QFile::encodeName(log).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        outputsWritten();
        ::close(fd);
    });
    check(选择框1, true);
    check(选择框6, true);
    constexpr int kFirst = 10;
    constexpr int kLast = 39;
    for (int shot = kFirst; shot <= kLast; ++shot) {
        send(FrameWithShotClock(shot), QString());
        ASSERT_EQ(text(二十四秒时间), QStringLiteral("%1.0").arg(shot));
    }
    EXPECT_FALSE(ProgramOutputWriter().waitUntilWritten(QDeadlineTimer(200)));

    const int reader =
        ::open(QFile::encodeName(log).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    QByteArray received;
    constexpr int kLines = kLast - kFirst + 1;
    WaitUntil([&] {
        char buffer[4096];
        const ssize_t n = ::read(reader, buffer, sizeof buffer);
        if (n > 0) {
            received.append(buffer, n);
        }
        return received.count("\r\n") >= kLines;
    });
    ASSERT_TRUE(outputsWritten());
    ::close(reader);

    const QList<QByteArray> lines = received.split('\n');
    ASSERT_EQ(lines.size(), kLines + 1);
    for (int i = 0; i < kLines; ++i) {
        const QByteArray frame = FrameWithShotClock(kFirst + i).toHex(' ').toUpper() + " \r";
        EXPECT_TRUE(lines[i].endsWith("   " + frame)) << lines[i].toStdString();
    }
    EXPECT_EQ(ReadWholeFile(OutputPath("time.csv")),
              "time,ShotClock,status1,status2,timestatus,shotclockstatus\r\n9:59," +
                  QByteArray::number(kLast) + ",33,0,0,0");
}

TEST_F(IntakeTest, AFileThatCannotBeReplacedLeavesTheOtherOutputsAndThePortStep) {
    start();
    check(选择框1, true);
    check(选择框2, true);
    check(选择框4, true);
    check(选择框3, false);
    ASSERT_TRUE(QDir().mkpath(OutputPath("time.xml")));  // a directory stands in the way
    send(kSampleFrame, QString());
    ASSERT_TRUE(outputsWritten());
    EXPECT_EQ(ReadWholeFile(OutputPath("time.csv")), kSampleCsv);
    EXPECT_EQ(ReadWholeFile(OutputPath("time.txt")), kSampleTxt);
    EXPECT_TRUE(QFileInfo(OutputPath("time.xml")).isDir());
    EXPECT_FALSE(QFile::exists(OutputPath(".time.xml.tmp")));
    EXPECT_EQ(GetControlProperty(*window, 服务器1, IntProperty::ListeningPort), 0);
}

TEST_F(IntakeTest, AReaderNeverMeetsAPartialDocumentWhileFramesStream) {
    start();
    check(选择框2, true);
    send(kSampleFrame, QString());
    ASSERT_TRUE(outputsWritten());
    ASSERT_EQ(ReadWholeFile(OutputPath("time.xml")), kSampleXml);

    std::atomic<bool> stop = false;
    std::atomic<int> reads = 0;
    std::atomic<int> partial = 0;
    std::thread reader([&] {
        const QString path = OutputPath("time.xml");
        while (!stop) {
            const QByteArray document = ReadWholeFile(path);
            ++reads;
            if (!document.startsWith("<?xml version=\"1.0\"?>\r\n<data>") ||
                !document.endsWith("</shotclockstatus>\r\n</data>")) {
                ++partial;
            }
        }
    });
    // Frames whose shot clock runs from 99 down to 0, so the documents change length.
    QByteArray frames;
    for (int round = 0; round < 20; ++round) {
        for (int shot = 99; shot >= 0; --shot) {
            frames += QByteArray::fromHex("21003B0900") + static_cast<char>(shot) +
                      QByteArray::fromHex("04ABCD");
        }
    }
    ASSERT_TRUE(pty.send(frames));
    ASSERT_TRUE(WaitUntil([&] { return text(二十四秒时间) == QStringLiteral("0.0"); }, 30000));
    while (reads < 100) {
        std::this_thread::yield();
    }
    stop = true;
    reader.join();
    EXPECT_EQ(partial.load(), 0) << "of " << reads.load() << " reads";
}

// Opens its argument's number of connections to port 8180 at once, sends a GET on each, then
// reads every one until the server closes it; prints how many answers came whole (status 200,
// as many body bytes as Content-Length says, a body that is UTF-8 JSON) and how many did not.
const QString kManyClients = QStringLiteral(R"(
import json, selectors, socket, sys, time
sockets = []
for _ in range(int(sys.argv[1])):
    s = socket.create_connection(('127.0.0.1', 8180), timeout=10)
    s.setblocking(False)
    sockets.append(s)
selector = selectors.DefaultSelector()
received = {}
for s in sockets:
    try:
        s.send(b'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n')
    except OSError:
        pass
    received[s] = b''
    selector.register(s, selectors.EVENT_READ)
deadline = time.monotonic() + 30
while selector.get_map() and time.monotonic() < deadline:
    for key, _ in selector.select(timeout=1):
        try:
            chunk = key.fileobj.recv(65536)
        except OSError:
            chunk = b''
        if chunk:
            received[key.fileobj] += chunk
        else:
            selector.unregister(key.fileobj)
whole = 0
for answer in received.values():
    head, _, body = answer.partition(b'\r\n\r\n')
    lines = head.split(b'\r\n')
    length = [l[15:] for l in lines if l.startswith(b'Content-Length:')]
    try:
        if lines[0] == b'HTTP/1.1 200 OK' and length == [str(len(body)).encode()]:
            json.loads(body.decode('utf-8'))
            whole += 1
    except ValueError:
        pass
print('whole=%d broken=%d' % (whole, len(received) - whole))
)");

TEST_F(IntakeTest, FramesGoOnBeingDecodedWhileAThousandClientsConnectAtOnce) {
    constexpr int kClients = 1000;
    start();
    check(选择框3, true);
    send(kSampleFrame, QString());
    ASSERT_EQ(GetControlProperty(*window, 服务器1, IntProperty::ListeningPort), HttpPort);

    // Frames whose shot clock runs from 10 to 99, one a millisecond, until the clients are done.
    std::atomic<bool> stop = false;
    std::atomic<int> framesSent = 0;

    // Client events and decoded frames, seen after the program's own handlers: for every frame,
    // how many clients had been answered when it was decoded; how many frames had been sent
    // when the first and the last client were answered.
    int clientsAnswered = 0;
    int sentAtFirstClient = 0;
    int sentAtLastClient = 0;
    QList<int> clientsAnsweredAtFrame;
    QObject::connect(window->controlAs<TcpServerComponent>(服务器1),
                     &TcpServerComponent::clientEvent, window, [&] {
                         if (++clientsAnswered == 1) {
                             sentAtFirstClient = framesSent;
                         }
                         sentAtLastClient = framesSent;
                     });
    QObject::connect(window->controlAs<SerialPortComponent>(端口1),
                     &SerialPortComponent::byteReceived, window, [&] {
                         if (text(编辑框1).isEmpty()) {
                             clientsAnsweredAtFrame.append(clientsAnswered);
                         }
                     });

    std::thread sender([&] {
        for (int i = 0; !stop && i < 20000; ++i) {
            if (!pty.send(QByteArray::fromHex("21003B0900") + static_cast<char>(10 + i % 90) +
                          QByteArray::fromHex("04ABCD"))) {
                return;
            }
            ++framesSent;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const bool streaming = WaitUntil([&] { return clientsAnsweredAtFrame.size() >= 10; });
    QProcess clients;
    if (streaming) {
        clients.start(QStringLiteral("python3"),
                      {QStringLiteral("-c"), kManyClients, QString::number(kClients)});
        WaitUntil([&] { return clients.state() == QProcess::NotRunning; }, 60000);
    }
    stop = true;
    sender.join();
    ASSERT_TRUE(streaming);

    EXPECT_EQ(clients.readAllStandardOutput().trimmed(), "whole=1000 broken=0")
        << clients.readAllStandardError().toStdString();
    EXPECT_EQ(clientsAnswered, kClients);
    EXPECT_TRUE(WaitUntil([&] { return clientsAnsweredAtFrame.size() == framesSent; }))
        << clientsAnsweredAtFrame.size() << " of " << framesSent << " frames decoded";
    // The frames sent while the clients were being answered were decoded then too, give or take
    // the few still on their way; a server that kept the event loop to itself decodes none.
    const int sentDuring = sentAtLastClient - sentAtFirstClient;
    const auto decodedDuring =
        std::count_if(clientsAnsweredAtFrame.cbegin(), clientsAnsweredAtFrame.cend(),
                      [](int answered) { return answered > 0 && answered < kClients; });
    EXPECT_GE(sentDuring, 5);
    EXPECT_GE(decodedDuring, sentDuring / 2) << "of " << sentDuring << " frames sent meanwhile";
}

TEST_F(IntakeTest, APortHeldByAnotherProgramIsToldOnceAndAnsweredOnFreeing) {
    // Every message box that opens: its title and text; closed at once.
    QStringList boxes;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.append(box->windowTitle() + u'|' + box->text());
            box->done(0);
        }
    });
    watch.start(20);

    // Another program holds the port when the window starts.
    delete window.data();
    auto occupant = std::make_unique<QTcpServer>();
    ASSERT_TRUE(occupant->listen(QHostAddress::Any, HttpPort));
    window = new shell::MainWindow();
    ASSERT_TRUE(WaitUntil([&] { return !boxes.isEmpty(); }));
    EXPECT_EQ(boxes.value(0), QStringLiteral("HTTP输出失败|端口8180已被其他程序占用，json数据无法获取，"
                                             "请关闭占用该端口的程序！"));

    // Frames keep trying to listen, without telling again.
    start();
    check(选择框3, true);
    send(FrameWithShotClock(20), QString());
    send(FrameWithShotClock(19), QString());
    EXPECT_EQ(GetControlProperty(*window, 服务器1, IntProperty::ListeningPort), 0);

    // Freed: the next frame makes the program answer.
    occupant.reset();
    send(FrameWithShotClock(18), QString());
    EXPECT_EQ(GetControlProperty(*window, 服务器1, IntProperty::ListeningPort), HttpPort);
    EXPECT_TRUE(FetchWithCurl(HttpPort).contains(R"("time":"9:59","ShotClock":"18")"));
    WaitUntil([] { return false; }, 100);
    EXPECT_EQ(boxes.size(), 1) << boxes.join(u'\n').toStdString();
}

TEST_F(IntakeTest, DecodeNowDecodesTheReceiveFieldAndLeavesItAsItIs) {
    auto* decodeNow = window->controlAs<QPushButton>(按钮3);
    CurrentDeviceModel = 2;
    for (int click = 0; click < 2; ++click) {
        decodeNow->click();
        EXPECT_EQ(text(节时间), QStringLiteral("59:09.0"));
        EXPECT_EQ(text(编辑框1), QStringLiteral("21 00 3B 09 00 17 04 AB CD "));
        EXPECT_EQ(text(透明标签1), QString());
    }
    // Fewer than six units: nothing changes.
    SetControlProperty(*window, 编辑框1, Text, QStringLiteral("21 00 "));
    decodeNow->click();
    EXPECT_EQ(text(节时间), QStringLiteral("59:09.0"));
    EXPECT_EQ(text(编辑框2), QStringLiteral("33"));
}

}  // namespace
}  // namespace quorvane::pipeline
