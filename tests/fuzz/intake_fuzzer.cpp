// Feeds arbitrary bytes as received serial bytes to the real intake handler of an offscreen main
// window, with operator actions mixed in, and checks the road of every frame against a plain
// model of the byte stream.
//
// Input: one settings byte, then serial bytes. Settings: bits 0-1 the device model (0, 1, 2 or
// 3, which the decoder treats as unknown), bit 2 set leaves the default game mode off. The byte
// 0xF5 starts an operator action:
//   F5 F5            the serial byte 0xF5
//   F5 01 n <n>      编辑框2 := the n bytes read as UTF-8 (status1 typed by the operator)
//   F5 02 n <n>      编辑框3 := the same for status2
//   F5 03 n <n>      编辑框1 := the same (the receive field edited by hand)
//   F5 04            按钮3 (decode now)
//   F5 05 m          the device model := m as a signed byte (the dialog while running)
//   F5 06            选择框5 toggled
//   F5 07 a b c d    a byte-received event whose value is the little-endian int abcd
//   F5 other         nothing
// Every output file switch and the data log stay off, so nothing is written to disk. The
// window listens on port 8180: run the target in a network namespace of its own.

#include <QApplication>
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "pipeline/frame_decoder.h"
#include "pipeline/hex_text.h"
#include "pipeline/http_answer.h"
#include "pipeline/output_documents.h"
#include "pipeline/pipeline_handlers.h"
#include "pipeline/receive_text.h"
#include "pipeline/text_values.h"
#include "shell/control_names.h"
#include "shell/controls.h"
#include "shell/main_window.h"
#include "shell/process_values.h"
#include "shell/window_services.h"

namespace {

using namespace quorvane;
using namespace quorvane::names;
using pipeline::OutputRecord;
using shell::GetControlProperty;
using shell::IntProperty;
using shell::SetControlProperty;

constexpr auto Text = shell::TextProperty::Text;
constexpr uint8_t kEscape = 0xF5;
const QString kMarker = QStringLiteral("AB CD");
// The six values of every output, in their order.
const QStringList kValueNames = {QStringLiteral("time"),       QStringLiteral("ShotClock"),
                                 QStringLiteral("status1"),    QStringLiteral("status2"),
                                 QStringLiteral("timestatus"), QStringLiteral("shotclockstatus")};

QStringList PublishedValues(const OutputRecord& record, const QString& status1,
                            const QString& status2) {
    return {record.time, record.ShotClock,  status1,
            status2,     record.timestatus, record.shotclockstatus};
}

[[noreturn]] void Fail(const char* what, const QString& detail = QString()) {
    std::fprintf(stderr, "intake_fuzzer: %s\n  %s\n", what, qUtf8Printable(detail));
    std::abort();
}

void Require(bool holds, const char* what, const QString& detail = QString()) {
    if (!holds) {
        Fail(what, detail);
    }
}

shell::MainWindow* g_window = nullptr;

QString TextOf(const QString& control) {
    return GetControlProperty(*g_window, control, Text);
}

void SetText(const QString& control, const QString& text) {
    SetControlProperty(*g_window, control, Text, text);
}

bool IsChecked(const QString& box) {
    return GetControlProperty(*g_window, box, IntProperty::Checked) == 1;
}

QString UnitsOf(QByteArrayView bytes) {
    QString text;
    for (const char byte : bytes) {
        text += pipeline::HexFrameUnit(static_cast<uint8_t>(byte));
    }
    return text;
}

bool OnlyCharsFrom(const QString& text, QStringView allowed) {
    for (const QChar c : text) {
        if (!allowed.contains(c)) {
            return false;
        }
    }
    return true;
}

struct Clock {
    QString minutes, seconds, tenths, shotSeconds, shotTenths, status1, status2;
};

// The fields the checks read around every byte, looked up once.
std::array<shell::EditField*, 7> g_clockFields{};
shell::EditField* g_receiveField = nullptr;
QLabel* g_lastFrameLabel = nullptr;

void FindControls() {
    const QString clock[] = {场分, 场秒, 场跑秒, 进攻秒, 进攻跑秒, 编辑框2, 编辑框3};
    for (size_t i = 0; i < g_clockFields.size(); ++i) {
        g_clockFields[i] = g_window->controlAs<shell::EditField>(clock[i]);
    }
    g_receiveField = g_window->controlAs<shell::EditField>(编辑框1);
    g_lastFrameLabel = g_window->controlAs<QLabel>(透明标签1);
}

QString ReceiveText() {
    return g_receiveField->fieldText();
}

QString LastFrameText() {
    return g_lastFrameLabel->text();
}

Clock ReadClock() {
    const auto& f = g_clockFields;
    return {f[0]->fieldText(), f[1]->fieldText(), f[2]->fieldText(), f[3]->fieldText(),
            f[4]->fieldText(), f[5]->fieldText(), f[6]->fieldText()};
}

// The byte stream as a plain model: the serial bytes since the last frame end. A frame ends
// when those bytes hold 0xAB followed by 0xCD, wherever they stand.
struct ByteModel {
    QByteArray pending;
    bool valid = true;  // false once the receive field was edited by hand
};

class Run {
public:
    Run(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    void go();

private:
    bool more() const { return m_at < m_size; }
    uint8_t next() { return more() ? m_data[m_at++] : 0; }
    QString nextText() {
        const size_t length = next();
        const size_t taken = std::min(length, m_size - m_at);
        const QString text =
            QString::fromUtf8(reinterpret_cast<const char*>(m_data + m_at), qsizetype(taken));
        m_at += taken;
        return text;
    }

    void reset(uint8_t settings);
    void serialByte(int value);
    void checkClockFields();
    void checkDecode(QByteArrayView frame, const Clock& before);
    void checkPublished();
    void checkAnswer();

    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    ByteModel m_model;
    // Set once a hand-edited receive text may have been decoded: the fields can then hold any
    // decimal text of an int, or one character of it.
    bool m_oddFields = false;
    // The values last checked in the documents and in the answer: equal values give equal
    // texts, so they are checked once.
    QStringList m_lastPublished;
    QStringList m_lastAnswered;
};

void Run::reset(uint8_t settings) {
    static const int kModels[] = {0, 1, 2, 3};
    shell::CurrentDeviceModel = kModels[settings & 3];
    SetControlProperty(*g_window, 选择框5, IntProperty::Checked, (settings & 4) ? 0 : 1);
    for (const QString& field : {场分, 场秒, 场跑秒, 进攻秒, 进攻跑秒}) {
        SetText(field, QStringLiteral("0"));
    }
    SetText(节时间, QStringLiteral("0:0.0"));
    SetText(二十四秒时间, QStringLiteral("0.0"));
    SetText(编辑框2, QString());
    SetText(编辑框3, QString());
    SetText(透明标签1, QString());
    SetText(编辑框1, shell::SampleFrameText.toString());
    g_window->receiveRevisionSearched() = -1;
    m_model.pending = QByteArray::fromHex(shell::SampleFrameText.toLatin1());
    m_model.valid = true;
}

void Run::checkClockFields() {
    const Clock clock = ReadClock();
    for (const QString& field :
         {clock.minutes, clock.seconds, clock.tenths, clock.shotSeconds, clock.shotTenths}) {
        Require(!field.isEmpty(), "a clock field is empty");
        if (m_oddFields) {
            Require(OnlyCharsFrom(field, u"-0123456789"), "a clock field holds a non-number",
                    field);
        } else {
            Require(OnlyCharsFrom(field, u"0123456789"), "a decoded clock field is not digits",
                    field);
        }
    }
    Require(TextOf(节时间) == clock.minutes + u':' + clock.seconds + u'.' + clock.tenths,
            "the game clock display differs from its fields", TextOf(节时间));
    Require(TextOf(二十四秒时间) == clock.shotSeconds + u'.' + clock.shotTenths,
            "the shot clock display differs from its fields", TextOf(二十四秒时间));
}

// A frame from the serial bytes alone: items 1 to 6 are its first six bytes, and a frame with
// fewer than six bytes before its 0xAB 0xCD is not decoded.
void Run::checkDecode(QByteArrayView frame, const Clock& before) {
    const Clock after = ReadClock();
    auto number = [&](int index) { return QString::number(static_cast<uint8_t>(frame[index])); };
    if (frame.indexOf(QByteArrayView("\xAB\xCD")) < pipeline::kFrameItemsNeeded) {
        Require(after.minutes == before.minutes && after.seconds == before.seconds &&
                    after.tenths == before.tenths && after.shotSeconds == before.shotSeconds &&
                    after.shotTenths == before.shotTenths && after.status1 == before.status1 &&
                    after.status2 == before.status2,
                "a frame with fewer than six bytes before its end changed a field");
        return;
    }
    Require(after.status1 == number(0) && after.status2 == number(1), "status bytes misread",
            after.status1 + u' ' + after.status2);
    Require(after.shotSeconds == number(5), "shot clock byte misread", after.shotSeconds);
    const int model = shell::CurrentDeviceModel;
    if (model == 1 || model == 2) {
        const QString minutes = number(model == 1 ? 3 : 2);
        const QString seconds = pipeline::PadToTwoDigits(number(model == 1 ? 2 : 3));
        Require(after.minutes == minutes && after.seconds == seconds, "game clock bytes misread",
                after.minutes + u':' + after.seconds);
    } else {
        Require(after.minutes == before.minutes && after.seconds == before.seconds,
                "an unknown model changed the game clock");
    }
    const int tenths = static_cast<uint8_t>(frame[4]);
    if (tenths < 100) {
        Require(after.tenths == QString::number(tenths % 10) &&
                    after.shotTenths == QString::number(tenths / 10),
                "tenths byte misread", after.tenths + u' ' + after.shotTenths);
    } else {
        Require(after.tenths == before.tenths && after.shotTenths == before.shotTenths,
                "a tenths byte of 100 or more changed the tenths");
    }
}

// The three documents as the decoder publishes them when their switches are on.
void Run::checkPublished() {
    const OutputRecord record = pipeline::BuildOutputRecord(*g_window);
    const QString status1 = TextOf(编辑框2);
    const QString status2 = TextOf(编辑框3);
    if (!m_oddFields) {
        Require(OnlyCharsFrom(record.time, u"0123456789:.") &&
                    OnlyCharsFrom(record.ShotClock, u"0123456789:."),
                "a clock output is not a number", record.time + u' ' + record.ShotClock);
    }
    Require(record.timestatus == u"0" || record.timestatus == u"1" || record.timestatus == u"3",
            "unknown timestatus", record.timestatus);
    Require(record.shotclockstatus.isEmpty() || record.shotclockstatus == u"0" ||
                record.shotclockstatus == u"1" || record.shotclockstatus == u"3",
            "unknown shotclockstatus", record.shotclockstatus);
    // The decoder has just written both status fields from frame bytes: decimal texts.
    Require(OnlyCharsFrom(status1 + status2, u"-0123456789"), "status field not decimal",
            status1 + u' ' + status2);

    const QStringList values = PublishedValues(record, status1, status2);
    if (values == m_lastPublished) {
        return;
    }
    m_lastPublished = values;

    const QString csv = pipeline::TimeCsvDocument(record, status1, status2);
    const QString header =
        QStringLiteral("time,ShotClock,status1,status2,timestatus,shotclockstatus\r\n");
    Require(csv.startsWith(header), "time.csv header", csv);
    const QStringList csvValues = csv.mid(header.size()).split(u',');
    Require(csvValues == values, "time.csv values", csv);

    QXmlStreamReader xml(pipeline::TimeXmlDocument(record, status1, status2));
    QStringList xmlNames;
    QStringList xmlValues;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() != u"data") {
            xmlNames.append(xml.name().toString());
            xmlValues.append(xml.readElementText());
        }
    }
    Require(!xml.hasError(), "time.xml is not well-formed", xml.errorString());
    Require(xmlNames == kValueNames, "time.xml elements", xmlNames.join(u','));
    Require(xmlValues == values, "time.xml values", xmlValues.join(u','));

    const QStringList txtLines =
        pipeline::TimeTxtDocument(record, status1, status2).split(QStringLiteral("\r\n"));
    const QStringList expectedTxt = {
        QStringLiteral("time.Text = ") + record.time,
        QStringLiteral("ShotClock.Text = ") + record.ShotClock,
        QStringLiteral("status1.Text = ") + status1,
        QStringLiteral("status2.Text = ") + status2,
        QStringLiteral("timestatus.Text = ") + record.timestatus,
        QStringLiteral("shotclockstatus.Text = ") + record.shotclockstatus};
    Require(txtLines == expectedTxt, "time.txt lines", txtLines.join(u'|'));
}

// The answer a client gets now, as the client-event handler builds it.
void Run::checkAnswer() {
    const OutputRecord record = pipeline::BuildOutputRecord(*g_window);
    const QString status1 = TextOf(编辑框2);
    const QString status2 = TextOf(编辑框3);
    const QStringList values = PublishedValues(record, status1, status2);
    if (values == m_lastAnswered) {
        return;
    }
    m_lastAnswered = values;
    const QByteArray answer =
        pipeline::HttpAnswerBytes(QStringLiteral("2024-01-01 00:00:00"), record, status1, status2);
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    Require(headEnd > 0, "the answer has no head end");
    const QByteArray head = answer.first(headEnd + 4);
    const QByteArray body = answer.sliced(headEnd + 4);
    Require(head.startsWith("HTTP/1.1 200 OK\r\nDate:") &&
                head.contains("\r\nContent-Length:" + QByteArray::number(body.size()) + "\r\n") &&
                head.endsWith("\r\ncontent-type:text/html; charset=utf-8\r\nConnection: close\r\n\r\n"),
            "answer head", QString::fromLatin1(head));

    // The body is the body text in UTF-8, byte for byte, and reads back as the published values.
    const QString bodyText = pipeline::JsonAnswerBody(record, status1, status2);
    Require(body == bodyText.toUtf8(), "the body bytes are not the body text",
            QString::fromUtf8(body));
    struct Expected {
        QString text;
        QString s1, s2;
    };
    const QList<Expected> texts = {{QString::fromUtf8(body), status1, status2}};
    for (const Expected& e : texts) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(e.text.toUtf8(), &error);
        Require(error.error == QJsonParseError::NoError, "the JSON body does not parse",
                error.errorString() + QStringLiteral(": ") + e.text);
        const QJsonObject top = document.object();
        Require(document.isObject() && top.size() == 1 && top.value(u"data").isArray(),
                "JSON body has no data array", e.text);
        const QJsonArray data = top.value(u"data").toArray();
        Require(data.size() == 1 && data.at(0).isObject(), "JSON data is not one object", e.text);
        const QJsonObject members = data.at(0).toObject();
        const QStringList& keys = kValueNames;
        const QStringList expected = PublishedValues(record, e.s1, e.s2);
        Require(members.size() == keys.size(), "JSON member count", e.text);
        qsizetype last = -1;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QJsonValue value = members.value(keys[i]);
            Require(value.isString() && value.toString() == expected[i], "JSON member value",
                    keys[i] + QStringLiteral(": ") + e.text);
            const qsizetype at = e.text.indexOf(u'"' + keys[i] + QStringLiteral("\":"));
            Require(at > last, "JSON members out of order", e.text);
            last = at;
        }
    }
}

void Run::serialByte(int value) {
    const uint8_t byte = static_cast<uint8_t>(value & 0xFF);
    const QString before = ReceiveText();
    const QString appended = before + pipeline::HexFrameUnit(value);
    const bool frameExpected = appended.contains(kMarker);
    const Clock clockBefore = frameExpected ? ReadClock() : Clock{};
    const QString lastFrameBefore = LastFrameText();

    pipeline::OnSerialByteReceived(*g_window, value);

    const QString received = ReceiveText();
    const bool frameDone = received.isEmpty();
    Require(received.size() <= pipeline::kReceiveTextMaxLength,
            "the receive text outgrew its bound", QString::number(received.size()));
    if (frameExpected) {
        Require(frameDone, "a frame end in the receive text was missed", appended);
        Require(LastFrameText() == appended, "the last frame shown is not the frame text",
                LastFrameText());
    } else {
        const QString kept = appended.size() > pipeline::kReceiveTextMaxLength
                                 ? appended.right(pipeline::kReceiveTextMaxLength)
                                 : appended;
        Require(received == kept, "the receive text is not the units received", received);
        Require(LastFrameText() == lastFrameBefore, "the last frame shown changed without a frame");
    }

    // The same decision from the bytes alone.
    if (m_model.valid) {
        m_model.pending.append(static_cast<char>(byte));
        const bool frameInBytes = m_model.pending.contains("\xAB\xCD");
        Require(frameDone == frameInBytes,
                frameInBytes ? "a frame end in the byte stream was missed"
                             : "a frame ended without 0xAB 0xCD",
                QString::fromLatin1(m_model.pending.toHex(' ')));
        const QByteArray kept = m_model.pending.right(pipeline::kReceiveTextMaxUnits + 1);
        if (frameDone) {
            Require(LastFrameText() == UnitsOf(kept), "the frame text is not the bytes received",
                    LastFrameText());
            checkDecode(kept, clockBefore);
            m_model.pending.clear();
        } else if (m_model.pending.size() > pipeline::kReceiveTextMaxUnits) {
            m_model.pending = m_model.pending.right(pipeline::kReceiveTextMaxUnits);
        }
    } else if (frameDone) {
        m_oddFields = m_oddFields || pipeline::HoldsWholeFrame(appended);
        m_model.pending.clear();
        m_model.valid = true;
    }

    if (frameDone) {
        checkClockFields();
        if (pipeline::HoldsWholeFrame(appended)) {
            checkPublished();
        }
        checkAnswer();
    }
}

void Run::go() {
    reset(next());
    while (more()) {
        const uint8_t byte = next();
        if (byte != kEscape) {
            serialByte(byte);
            continue;
        }
        switch (next()) {
            case kEscape:
                serialByte(kEscape);
                break;
            case 0x01:
                SetText(编辑框2, nextText());
                checkAnswer();
                break;
            case 0x02:
                SetText(编辑框3, nextText());
                checkAnswer();
                break;
            case 0x03:
                SetText(编辑框1, nextText());
                m_model.valid = false;
                break;
            case 0x04: {
                const QString text = ReceiveText();
                const QString lastFrame = LastFrameText();
                pipeline::OnDecodeNowClicked(*g_window);
                Require(ReceiveText() == text && LastFrameText() == lastFrame,
                        "decode now changed the receive field or the last frame");
                if (!m_model.valid) {
                    m_oddFields = m_oddFields || pipeline::SplitFrameItems(text).size() >=
                                                     pipeline::kFrameItemsNeeded;
                }
                checkClockFields();
                if (pipeline::SplitFrameItems(text).size() >= pipeline::kFrameItemsNeeded) {
                    checkPublished();
                }
                checkAnswer();
                break;
            }
            case 0x05:
                shell::CurrentDeviceModel = static_cast<int8_t>(next());
                break;
            case 0x06:
                SetControlProperty(*g_window, 选择框5, IntProperty::Checked,
                                   IsChecked(选择框5) ? 0 : 1);
                checkAnswer();
                break;
            case 0x07: {
                uint32_t value = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    value |= uint32_t{next()} << shift;
                }
                serialByte(static_cast<int>(value));
                break;
            }
            default:
                break;
        }
    }
    for (const QString& box : {选择框1, 选择框2, 选择框4, 选择框6}) {
        Require(!IsChecked(box), "an output file switch is on");
    }
}

}  // namespace

// Fonts are looked up once by the offscreen platform, which keeps what it found unreachable
// until the process ends; those are not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libQt6Gui.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    g_window = new shell::MainWindow();
    FindControls();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    Run(data, size).go();
    // The program's event loop runs between serial events; what the handlers posted (layout
    // requests of the labels) is delivered here.
    QCoreApplication::processEvents();
    return 0;
}
