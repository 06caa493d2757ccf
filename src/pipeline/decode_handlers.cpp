/*
 * Applies a decoded clock frame to the main window and publishes the result. DecodeFrame reads the
 * clock state from the window's controls and lets DecodeFrameText compute the new state for the
 * current device model. It then writes back only the controls whose text changes. PublishOutputs
 * then builds one OutputRecord from the updated controls, hands each checked output file to the
 * shared writer, and sets the server's listening port.
 */
#include "pipeline/frame_decoder.h"
#include "pipeline/output_documents.h"
#include "pipeline/output_writer.h"
#include "pipeline/pipeline_handlers.h"
#include "platform/program_directory.h"
#include "platform/text_codec.h"
#include "shell/control_names.h"
#include "shell/main_window.h"
#include "shell/process_values.h"
#include "shell/window_services.h"

namespace quorvane::pipeline {

using namespace quorvane::shell;

namespace {

constexpr auto Text = TextProperty::Text;

QString TextOf(MainWindow& window, const QString& control) {
    return GetControlProperty(window, control, Text);
}

bool IsChecked(MainWindow& window, const QString& checkBox) {
    // Only a checked state of exactly 1 counts as checked.
    return GetControlProperty(window, checkBox, IntProperty::Checked) == 1;
}

ClockState ReadClockState(MainWindow& window) {
    // The braces fill ClockState in member order, so this list must follow the order of its
    // fields.
    return {TextOf(window, names::场分),     TextOf(window, names::场秒),
            TextOf(window, names::场跑秒),   TextOf(window, names::进攻秒),
            TextOf(window, names::进攻跑秒), TextOf(window, names::编辑框2),
            TextOf(window, names::编辑框3)};
}

void WriteIfChanged(MainWindow& window, const QString& control, const QString& before,
                    const QString& after) {
    if (before != after) {
        SetControlProperty(window, control, Text, after);
    }
}

using Document = QString (*)(const OutputRecord&, const QString&, const QString&);

void PublishFile(MainWindow& window, const QString& checkBox, const QString& path,
                 const OutputRecord& record, Document document) {
    // An unchecked box skips both building the document and writing the file.
    if (!IsChecked(window, checkBox)) {
        return;
    }
    const QString text =
        document(record, TextOf(window, names::编辑框2), TextOf(window, names::编辑框3));
    // The writer replaces the file off the event loop; a failed write leaves the previous file
    // whole and the other outputs running.
    ProgramOutputWriter().replaceFile(path, platform::ToCodePage936(text));
}

// The second half of a decoded frame: the three files, handed to the writer, and the server's
// listening port.
void PublishOutputs(MainWindow& window) {
    // The program directory does not move while the program runs.
    static const QString csv = platform::ProgramFilePath(u"time.csv");
    static const QString xml = platform::ProgramFilePath(u"time.xml");
    static const QString txt = platform::ProgramFilePath(u"time.txt");
    const OutputRecord record = BuildOutputRecord(window);
    // All three documents come from the same record, so they describe the same moment.
    PublishFile(window, names::选择框1, csv, record, &TimeCsvDocument);
    PublishFile(window, names::选择框2, xml, record, &TimeXmlDocument);
    PublishFile(window, names::选择框4, txt, record, &TimeTxtDocument);
    SetControlProperty(window, names::服务器1, IntProperty::ListeningPort,
                       IsChecked(window, names::选择框3) ? HttpPort : 0);
}

}  // namespace

void DecodeFrame(MainWindow& window, const QString& frameText) {
    const ClockState before = ReadClockState(window);
    const std::optional<ClockState> decoded =
        DecodeFrameText(before, frameText, CurrentDeviceModel);
    // A frame with too few items changes nothing: no control is written and no file is published.
    if (!decoded) {
        return;
    }
    const ClockState& after = *decoded;
    WriteIfChanged(window, names::场分, before.gameMinutes, after.gameMinutes);
    WriteIfChanged(window, names::场秒, before.gameSeconds, after.gameSeconds);
    WriteIfChanged(window, names::进攻秒, before.shotSeconds, after.shotSeconds);
    WriteIfChanged(window, names::进攻跑秒, before.shotTenths, after.shotTenths);
    WriteIfChanged(window, names::场跑秒, before.gameTenths, after.gameTenths);
    // The captions are not part of ClockState, so they are compared with the controls' current
    // text.
    WriteIfChanged(window, names::节时间, TextOf(window, names::节时间), GameClockCaption(after));
    WriteIfChanged(window, names::二十四秒时间, TextOf(window, names::二十四秒时间),
                   ShotClockCaption(after));
    // The status boxes are written before PublishOutputs, which reads them back for the record and
    // the documents.
    WriteIfChanged(window, names::编辑框2, before.status1, after.status1);
    WriteIfChanged(window, names::编辑框3, before.status2, after.status2);
    PublishOutputs(window);
}

void OnDecodeNowClicked(MainWindow& window) {
    DecodeFrame(window, TextOf(window, names::编辑框1));
}

OutputRecord BuildOutputRecord(MainWindow& window) {
    return BuildOutputRecordFrom(ReadClockState(window), IsChecked(window, names::选择框5));
}

}  // namespace quorvane::pipeline
