#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>

#include "shell/defined_window.h"

namespace quorvane::shell {

inline constexpr int HttpPort = 8180;
// The parts of the status bar 状态条1, counted from 0.
inline constexpr int HelpAddressPart = 0;
inline constexpr int VersionPart = 1;
inline constexpr int StatePart = 2;
inline constexpr QStringView SampleFrameText = u"21 00 3B 09 00 17 04 AB CD ";

// What the HTTP answer handler keeps between two clients: the bytes of the last answer and the
// revisions and values they were made from.
struct HttpAnswerMemo {
    std::array<int, 8> sources{};
    QString dateTimeText;
    QByteArray bytes;
};

// The main window with every control and component of its definition and the handler of
// every event bound.
class MainWindow : public DefinedWindow {
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    // The receive field's revision when the intake last left it holding no frame end; -1 until
    // the intake has looked at it. While the field still has that revision, only new units
    // need a look.
    int& receiveRevisionSearched() { return m_receiveRevisionSearched; }
    HttpAnswerMemo& httpAnswerMemo() { return m_httpAnswerMemo; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void bindEvents();

    int m_receiveRevisionSearched = -1;
    HttpAnswerMemo m_httpAnswerMemo;
};

}  // namespace quorvane::shell
