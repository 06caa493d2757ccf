/*
 * Runs a MainWindow with its HTTP answer on port 8180 and queries it from outside processes:
 * python3 with http.client, a raw-socket Python script, and curl. The checks cover the status, the
 * exact head, the body size against its Content-Length, the JSON values from the output rules, and
 * a Date line in local time. They also check that every change to the clock fields, the status
 * texts, the mode switch or a decoded frame shows up in the next answer, that any method and even
 * non-HTTP input get the same answer, and that listening follows the HTTP switch each time a frame
 * is decoded. Every test gets a fresh window, built with device model 1 and all five clock fields
 * set to "0".
 */
#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include <QAbstractButton>
#include <QDateTime>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>

#include "pipeline/http_answer.h"
#include "pipeline/log_writer.h"
#include "pipeline/pipeline_handlers.h"
#include "shell/control_names.h"
#include "shell/main_window.h"
#include "shell/process_values.h"
#include "shell/window_services.h"
#include "support/pty_pair.h"

namespace quorvane::pipeline {
namespace {

using namespace quorvane::shell;
using quorvane::testing::WaitUntil;
namespace n = quorvane::names;
constexpr auto Text = TextProperty::Text;

// Waits up to 20 seconds for the process to exit and returns only its standard output. A client
// that is still running after that gives whatever it has printed so far.
QByteArray RunClient(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
    return process.readAllStandardOutput();
}

// Python's http.client with the given method: prints the status, the Content-Length header and
// the body's byte count, one a line, then the body, once it has been read as strict UTF-8 JSON
// (nothing when it is not).
const QString kPythonClient = QStringLiteral(R"(
import http.client, json, sys
c = http.client.HTTPConnection('127.0.0.1', 8180, timeout=10)
c.request(sys.argv[1], '/scoreboard')
r = c.getresponse()
body = r.read()
sys.stdout.buffer.write(('%d\n%s\n%d\n' % (r.status, r.getheader('Content-Length'), len(body))).encode())
json.loads(body.decode('utf-8', errors='strict'))
sys.stdout.buffer.write(body)
)");

// A raw client: sends "hello" and then as many bytes as its argument says, before it reads
// anything, then prints every byte it receives until the server closes.
const QString kRawClient = QStringLiteral(R"(
import socket, sys
s = socket.create_connection(('127.0.0.1', 8180), timeout=10)
try:
    s.sendall(b'hello\n' + b'x' * int(sys.argv[1]))
except OSError:
    pass
data = b''
try:
    while True:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
except OSError:
    pass
sys.stdout.buffer.write(data)
)");

struct PythonReply {
    QString status, contentLength, bodySize;
    QByteArray body;
};

// Fewer than four pieces means the client failed before it printed its three lines. A body that is
// not strict UTF-8 JSON is never printed, so it comes back empty.
PythonReply AskPython(const char* method = "GET") {
    const QByteArray out =
        RunClient(QStringLiteral("python3"),
                  {QStringLiteral("-c"), kPythonClient, QString::fromLatin1(method)});
    const QList<QByteArray> lines = out.split('\n');
    if (lines.size() < 4) {
        return {};
    }
    // The three lines and their three LF bytes are skipped by offset, because the body itself may
    // contain LF.
    return {QString::fromUtf8(lines[0]), QString::fromUtf8(lines[1]), QString::fromUtf8(lines[2]),
            out.mid(lines[0].size() + lines[1].size() + lines[2].size() + 3)};
}

// The first object of the "data" array. When any level is missing, the result is an empty object,
// and lookups then give empty strings.
QJsonObject Values(const QByteArray& body) {
    return QJsonDocument::fromJson(body)
        .object()
        .value(QStringLiteral("data"))
        .toArray()
        .at(0)
        .toObject();
}

class ServerClientEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        // CurrentDeviceModel is set before the window is built and reset to 0 only after the
        // window is deleted, so the window never sees another value.
        CurrentDeviceModel = 1;
        window = new MainWindow();
        // The start-up values of the five clock fields.
        for (const QString& field : {n::场分, n::场秒, n::场跑秒, n::进攻秒, n::进攻跑秒}) {
            SetControlProperty(*window, field, Text, QStringLiteral("0"));
        }
    }
    void TearDown() override {
        // A QPointer does not own its object, so the window is deleted through its raw pointer.
        delete window.data();
        CurrentDeviceModel = 0;
    }
    void set(const QString& control, const QString& value) {
        SetControlProperty(*window, control, Text, value);
    }
    void check(const QString& box, bool on) {
        SetControlProperty(*window, box, IntProperty::Checked, on ? 1 : 0);
    }
    // Decodes the sample frame that the receive field holds from the window's definition.
    void decodeSample() { window->controlAs<QPushButton>(n::按钮3)->click(); }

    QPointer<MainWindow> window;
};

// At start-up both status texts are empty and the body is 108 bytes. The sample frame makes the
// time one byte longer and the ShotClock one shorter, and adds "33" and "0" as the status texts,
// giving 111. The tenths rule then adds ".0" to both values, giving 115.
TEST_F(ServerClientEventTest, BodiesAreTheValuesOfTheMomentWithTheirByteCounts) {
    struct Case {
        const char* name;
        bool decode;
        bool gameMode;
        int bodySize;
        const char* time;
        const char* shotClock;
        const char* codes;
    };
    const Case cases[] = {
        {"start-up", false, true, 108, "0.0", "0.0", "1"},
        {"sample frame", true, true, 111, "9:59", "23", "0"},
        {"sample frame, tenths rule", true, false, 115, "9:59.0", "23.0", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(n::选择框5, c.gameMode);
        check(n::选择框3, true);
        if (c.decode) {
            decodeSample();
        }
        const PythonReply reply = AskPython();
        EXPECT_EQ(reply.status, QStringLiteral("200"));
        EXPECT_EQ(reply.contentLength.toInt(), c.bodySize);
        EXPECT_EQ(reply.bodySize.toInt(), c.bodySize);
        const QJsonObject values = Values(reply.body);
        EXPECT_EQ(values.value(QStringLiteral("time")).toString(), QLatin1String(c.time));
        EXPECT_EQ(values.value(QStringLiteral("ShotClock")).toString(), QLatin1String(c.shotClock));
        EXPECT_EQ(values.value(QStringLiteral("timestatus")).toString(), QLatin1String(c.codes));
        EXPECT_EQ(values.value(QStringLiteral("shotclockstatus")).toString(),
                  QLatin1String(c.codes));
    }
}

// The head must have exactly these five lines. Date has no space after its colon, Content-Length
// has none either, and content-type is lower case. The last line has no CR because the split
// removed the blank line's CRLF pair.
TEST_F(ServerClientEventTest, CurlReadsTheExactHeadAndBody) {
    check(n::选择框3, true);
    decodeSample();
    const QByteArray answer =
        RunClient(QStringLiteral("curl"),
                  {QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--max-time"),
                   QStringLiteral("10"), QStringLiteral("http://127.0.0.1:8180/")});
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    ASSERT_GT(headEnd, 0) << answer.toStdString();
    const QList<QByteArray> head = answer.left(headEnd).split('\n');
    ASSERT_EQ(head.size(), 5);
    EXPECT_EQ(head[0], "HTTP/1.1 200 OK\r");
    EXPECT_TRUE(head[1].startsWith("Date:")) << head[1].toStdString();
    EXPECT_FALSE(head[1].startsWith("Date: "));
    EXPECT_EQ(head[2], "Content-Length:111\r");
    EXPECT_EQ(head[3], "content-type:text/html; charset=utf-8\r");
    EXPECT_EQ(head[4], "Connection: close");
    EXPECT_EQ(
        answer.mid(headEnd + 4),
        "{\"data\":[{\"time\":\"9:59\",\"ShotClock\":\"23\",\"status1\":\"33\",\"status2\":\"0\","
        "\"timestatus\":\"0\",\"shotclockstatus\":\"0\"}]}");
}

// Runs the process in another time zone while it lives, so that local time and UTC differ
// whatever zone the machine is in.
class ScopedTimeZone {
public:
    // The previous TZ is saved, including whether it existed at all, so the destructor can restore
    // it or unset it. tzset makes the C library read the new value.
    explicit ScopedTimeZone(const char* zone)
        : m_hadZone(qEnvironmentVariableIsSet("TZ")), m_zone(qgetenv("TZ")) {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (m_hadZone) {
            qputenv("TZ", m_zone);
        } else {
            qunsetenv("TZ");
        }
        ::tzset();
    }

private:
    bool m_hadZone;
    QByteArray m_zone;
};

TEST_F(ServerClientEventTest, DateLineIsTheLocalDateAndTimeOfTheAnswer) {
    // Eight hours east of UTC, or eight west when the machine is already there.
    const bool eastAlready = QDateTime::currentDateTime().offsetFromUtc() == 8 * 3600;
    // A POSIX TZ offset is west-positive, so "QVT-8" is eight hours east of UTC and "QVT+8" eight
    // hours west.
    const ScopedTimeZone zone(eastAlready ? "QVT+8" : "QVT-8");
    ASSERT_NE(QDateTime::currentDateTime().offsetFromUtc(), 0);
    // A date text made before the zone changed stays no longer than its second.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(WaitUntil([&] { return QDateTime::currentSecsSinceEpoch() > second; }, 3000));

    const QDateTime before = QDateTime::currentDateTime();
    const QByteArray answer =
        RunClient(QStringLiteral("curl"),
                  {QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--max-time"),
                   QStringLiteral("10"), QStringLiteral("http://127.0.0.1:8180/")});
    const QDateTime after = QDateTime::currentDateTime();
    const QList<QByteArray> head = answer.left(answer.indexOf("\r\n\r\n")).split('\n');
    ASSERT_GE(head.size(), 2) << answer.toStdString();
    ASSERT_TRUE(head[1].startsWith("Date:") && head[1].endsWith('\r')) << head[1].toStdString();
    const QString text = QString::fromLatin1(head[1].mid(5).chopped(1));
    // The Date text is parsed in the window's format "yyyy-MM-dd HH:mm:ss". Re-formatting it must
    // give the same text back, which rules out extra or missing padding.
    const QDateTime stamped = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(stamped.isValid()) << text.toStdString();
    EXPECT_EQ(stamped.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), text);
    // The stamp must fall within 3 seconds of the times around the request. A UTC stamp would be
    // eight hours off and fail.
    EXPECT_GE(stamped.secsTo(before), -3) << text.toStdString();
    EXPECT_LE(stamped.secsTo(after), 3) << text.toStdString();
}

TEST_F(ServerClientEventTest, TypedStatusTextsReadBackAsUtf8Json) {
    window->show();
    // Keys and input-method events only reach the line edits once their group box is shown and the
    // window is exposed.
    SetControlProperty(*window, n::分组框1, IntProperty::Visible, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Chinese comes in through the input method, the rest from the keyboard.
    auto* status1 = window->controlAs<QLineEdit>(n::编辑框2);
    status1->setFocus();
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("主队"));
    // Sending a committed input-method event enters text the way an input method would, which key
    // clicks cannot do for Chinese.
    QCoreApplication::sendEvent(status1, &composed);
    QTest::keyClicks(window->controlAs<QLineEdit>(n::编辑框3), QStringLiteral("a\"b\\c"));

    const PythonReply reply = AskPython();
    EXPECT_EQ(reply.contentLength.toInt(), 108 + 6 + 7);  // 6 UTF-8 bytes of 主队, a\"b\\c is 7
    EXPECT_EQ(reply.bodySize.toInt(), 108 + 6 + 7);
    const QJsonObject values = Values(reply.body);
    EXPECT_EQ(values.value(QStringLiteral("status1")).toString(), QStringLiteral("主队"));
    EXPECT_EQ(values.value(QStringLiteral("status2")).toString(), QStringLiteral("a\"b\\c"));
}

// Clients come far more often than the values change, yet each answer is the one the values of
// its moment give: every step below changes one thing the answer is made of, in one of the ways
// it can change, and the answer that follows is exactly a freshly made one. The clock stands
// still, so no new second renews the answer in a step's place.
TEST_F(ServerClientEventTest, EachAnswerFollowsEveryChangeOfWhatItShows) {
    // A fixed clock keeps the Date text, and so the answer, from changing between steps. The scope
    // guard restores the system clock even when a step fails.
    SetDateTimeTextClock([] { return QStringLiteral("2024-03-09 20:15:00"); });
    const auto systemClock = qScopeGuard([] { SetDateTimeTextClock(nullptr); });
    window->show();
    SetControlProperty(*window, n::分组框1, IntProperty::Visible, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    check(n::选择框3, true);
    check(n::选择框5, false);
    // Builds the body straight from the window's current values. Each answer from the server must
    // equal this body.
    const auto freshBody = [this] {
        return JsonAnswerBody(BuildOutputRecord(*window),
                              GetControlProperty(*window, n::编辑框2, Text),
                              GetControlProperty(*window, n::编辑框3, Text))
            .toUtf8();
    };
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"game minutes", [&] { set(n::场分, QStringLiteral("7")); }},
        {"game seconds", [&] { set(n::场秒, QStringLiteral("31")); }},
        {"game tenths", [&] { set(n::场跑秒, QStringLiteral("4")); }},
        {"shot seconds", [&] { set(n::进攻秒, QStringLiteral("12")); }},
        {"shot tenths", [&] { set(n::进攻跑秒, QStringLiteral("3")); }},
        {"status1", [&] { set(n::编辑框2, QStringLiteral("16")); }},
        {"status2", [&] { set(n::编辑框3, QStringLiteral("2")); }},
        {"status2 typed",
         [&] { QTest::keyClicks(window->controlAs<QLineEdit>(n::编辑框3), QStringLiteral("5")); }},
        {"status1 typed over",
         [&] {
             auto* field = window->controlAs<QLineEdit>(n::编辑框2);
             field->setFocus();
             field->selectAll();
             QTest::keyClicks(field, QStringLiteral("0"));
         }},
        {"game mode switch clicked",
         [&] { window->controlAs<QAbstractButton>(n::选择框5)->click(); }},
        {"sample frame decoded", [&] { decodeSample(); }},
    };
    QByteArray previous = AskPython().body;
    ASSERT_EQ(previous, freshBody());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const QByteArray fresh = freshBody();
        // A step that leaves the body unchanged could pass without the answer being renewed, so it
        // fails here.
        ASSERT_NE(fresh, previous) << "the step changes nothing the answer shows";
        EXPECT_EQ(AskPython().body.toStdString(), fresh.toStdString());
        previous = fresh;
    }
}

// The date line is that of the answer's own second, also when nothing else has changed since
// the answer before.
TEST_F(ServerClientEventTest, AnAnswerInALaterSecondCarriesThatSecond) {
    const auto askDate = [] {
        const QByteArray answer =
            RunClient(QStringLiteral("curl"),
                      {QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--max-time"),
                       QStringLiteral("10"), QStringLiteral("http://127.0.0.1:8180/")});
        // The offset of 7 is the length of "\r\nDate:", and the text runs to the next CR.
        const qsizetype start = answer.indexOf("\r\nDate:") + 7;
        return QDateTime::fromString(
            QString::fromLatin1(answer.mid(start, answer.indexOf('\r', start) - start)),
            QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    const QDateTime first = askDate();
    ASSERT_TRUE(first.isValid());
    // Waits until the clock has passed the first answer's second, so the second answer must carry
    // a later stamp although nothing else has changed.
    ASSERT_TRUE(WaitUntil(
        [&] { return QDateTime::currentSecsSinceEpoch() > first.toSecsSinceEpoch(); }, 3000));
    const QDateTime second = askDate();
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_TRUE(second.isValid());
    EXPECT_GT(second, first);
    EXPECT_LE(second, after);
}

TEST_F(ServerClientEventTest, EveryRequestGetsTheSameAnswer) {
    const QByteArray expected = AskPython("GET").body;
    ASSERT_FALSE(expected.isEmpty());
    // Any method, even an unknown one, gets the same body as GET.
    for (const char* method : {"POST", "DELETE", "BREW"}) {
        EXPECT_EQ(AskPython(method).body, expected) << method;
    }
    // Not HTTP at all, and a client that sends a whole megabyte before it reads.
    for (const char* requestSize : {"0", "1048576"}) {
        const QByteArray answer =
            RunClient(QStringLiteral("python3"),
                      {QStringLiteral("-c"), kRawClient, QString::fromLatin1(requestSize)});
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n")) << requestSize;
        EXPECT_TRUE(answer.endsWith(expected)) << requestSize;
    }
}

TEST_F(ServerClientEventTest, ListeningPortFollowsTheHttpSwitchAfterEachFrame) {
    // With the HTTP switch off, decoding a frame must stop the server listening, so a connection
    // is refused.
    check(n::选择框3, false);
    decodeSample();
    EXPECT_EQ(GetControlProperty(*window, n::服务器1, IntProperty::ListeningPort), 0);
    QTcpSocket refused;
    refused.connectToHost(QStringLiteral("127.0.0.1"), HttpPort);
    EXPECT_TRUE(WaitUntil([&] { return refused.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(refused.error(), QAbstractSocket::ConnectionRefusedError);

    // With the switch back on, the next decoded frame starts listening again on HttpPort.
    check(n::选择框3, true);
    decodeSample();
    EXPECT_EQ(GetControlProperty(*window, n::服务器1, IntProperty::ListeningPort), HttpPort);
    EXPECT_EQ(AskPython().status, QStringLiteral("200"));
}

}  // namespace
}  // namespace quorvane::pipeline
