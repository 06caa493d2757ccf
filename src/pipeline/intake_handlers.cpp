#include "pipeline/hex_text.h"
#include "pipeline/log_writer.h"
#include "pipeline/output_writer.h"
#include "pipeline/pipeline_handlers.h"
#include "pipeline/receive_text.h"
#include "shell/control_names.h"
#include "shell/main_window.h"
#include "shell/window_services.h"

namespace quorvane::pipeline {

using namespace quorvane::shell;

namespace {

constexpr auto Text = TextProperty::Text;

int ReceiveRevision(MainWindow& window) {
    return GetControlProperty(window, names::编辑框1, IntProperty::TextRevision);
}

void RememberSearched(MainWindow& window) {
    window.receiveRevisionSearched() = ReceiveRevision(window);
}

}  // namespace

void OnSerialByteReceived(MainWindow& window, int value) {
    const QString unit = HexFrameUnit(value);
    // Only when the field holds exactly what the last byte left behind can the search skip
    // the text that was already looked at; any other change (the window's sample frame,
    // typing) means a look at the whole text.
    const bool onlyNewUnits = window.receiveRevisionSearched() == ReceiveRevision(window);

    AppendEditText(window, names::编辑框1, unit);
    {
        const QString text = GetControlProperty(window, names::编辑框1, Text);
        const qsizetype from = onlyNewUnits ? NewFrameEndSearchStart(text.size(), unit.size()) : 0;
        if (!HoldsFrameEnd(text, from)) {
            if (text.size() > kReceiveTextMaxLength) {
                SetControlProperty(window, names::编辑框1, Text, text.right(kReceiveTextMaxLength));
            }
            RememberSearched(window);
            return;
        }
    }

    const QString frameText = GetControlProperty(window, names::编辑框1, Text);
    // A frame whose start was lost reaches none of the outputs; the last-frame label and the
    // data log still show what came over the line.
    if (HoldsWholeFrame(frameText)) {
        DecodeFrame(window, frameText);
    }
    SetControlProperty(window, names::透明标签1, Text, frameText);
    if (GetControlProperty(window, names::选择框6, IntProperty::Checked) == 1) {
        // The line carries the moment the frame came; the writer appends it to the data log.
        ProgramOutputWriter().appendLogLine(LogLineBytes(frameText));
    }
    SetControlProperty(window, names::编辑框1, Text, QString());
    RememberSearched(window);
}

}  // namespace quorvane::pipeline
