#include "acquisition/timed_message_box.h"
#include "pipeline/http_answer.h"
#include "pipeline/log_writer.h"
#include "pipeline/pipeline_handlers.h"
#include "shell/control_names.h"
#include "shell/main_window.h"
#include "shell/window_services.h"

namespace quorvane::pipeline {

using namespace quorvane::shell;

namespace {

// What the answer is made of, apart from the date and time: the revisions of the seven fields
// of the clock state and the default-game-mode switch.
std::array<int, 8> AnswerSources(MainWindow& window) {
    const auto revision = [&window](const QString& field) {
        return GetControlProperty(window, field, IntProperty::TextRevision);
    };
    return {revision(names::场分),
            revision(names::场秒),
            revision(names::场跑秒),
            revision(names::进攻秒),
            revision(names::进攻跑秒),
            revision(names::编辑框2),
            revision(names::编辑框3),
            GetControlProperty(window, names::选择框5, IntProperty::Checked)};
}

}  // namespace

void OnServerClientEvent(MainWindow& window) {
    // Clients come far more often than the values change: the answer is made again only when
    // something it is made of has changed since the last one, and is then byte for byte what a
    // fresh one would be.
    HttpAnswerMemo& memo = window.httpAnswerMemo();
    const std::array<int, 8> sources = AnswerSources(window);
    const QString dateTimeText = CurrentLocalDateTimeText();
    if (memo.bytes.isEmpty() || memo.sources != sources || memo.dateTimeText != dateTimeText) {
        const OutputRecord record = BuildOutputRecord(window);
        const QString status1 = GetControlProperty(window, names::编辑框2, TextProperty::Text);
        const QString status2 = GetControlProperty(window, names::编辑框3, TextProperty::Text);
        memo.bytes = HttpAnswerBytes(dateTimeText, record, status1, status2);
        memo.sources = sources;
        memo.dateTimeText = dateTimeText;
    }
    SendToClient(window, names::服务器1, GetCurrentClient(window, names::服务器1), memo.bytes);
    DisconnectClient(window, names::服务器1, GetCurrentClient(window, names::服务器1));
}

void OnServerListenFailed(MainWindow&, int port) {
    // Graphics programs poll the answer; without it they show a frozen clock on air, so the
    // operator hears of it at once. The server tries again with every decoded frame.
    acquisition::ShowTimedMessageBox(
        QStringLiteral("端口%1已被其他程序占用，json数据无法获取，请关闭占用该端口的程序！").arg(port),
        acquisition::kMessageBoxOk, QStringLiteral("HTTP输出失败"), std::nullopt,
        acquisition::kFailureBoxTimeOutMs);
}

}  // namespace quorvane::pipeline
