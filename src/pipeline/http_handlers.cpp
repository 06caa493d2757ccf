#include "pipeline/http_answer.h"
#include "pipeline/log_writer.h"
#include "pipeline/pipeline_handlers.h"
#include "shell/control_names.h"
#include "shell/main_window.h"
#include "shell/window_services.h"

namespace quorvane::pipeline {

using namespace quorvane::shell;

void OnServerClientEvent(MainWindow& window) {
    const OutputRecord record = BuildOutputRecord(window);
    const QString status1 = GetControlProperty(window, names::编辑框2, TextProperty::Text);
    const QString status2 = GetControlProperty(window, names::编辑框3, TextProperty::Text);
    const QByteArray answer = HttpAnswerBytes(CurrentLocalDateTimeText(), record, status1, status2);
    SendToClient(window, names::服务器1, GetCurrentClient(window, names::服务器1), answer);
    DisconnectClient(window, names::服务器1, GetCurrentClient(window, names::服务器1));
}

}  // namespace quorvane::pipeline
