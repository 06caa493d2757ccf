#include "shell/program_entry.h"

#include <QApplication>
#include <memory>

#include "pipeline/output_writer.h"
#include "shell/caption_face.h"
#include "shell/control_names.h"
#include "shell/main_window.h"
#include "shell/process_values.h"
#include "shell/window_services.h"

namespace quorvane::shell {

namespace {
constexpr int kChineseCodePage = 936;
}

int InitializeCodePage() {
    TitleCodePage = kChineseCodePage;
    return 0;
}

void RunProgram(int argc, char** argv) {
    std::unique_ptr<QApplication> ownApplication;
    if (QCoreApplication::instance() == nullptr) {
        ownApplication = std::make_unique<QApplication>(argc, argv);
    }
    UseCaptionFace();
    UseChineseToolkitTexts();
    InitializeCodePage();
    OpenStartWindow(new MainWindow());
    RunMessageLoop();
    // What the output writer still holds goes to the disk for a bounded time; a disk that does
    // not answer by then does not hold up the exit.
    pipeline::FinishProgramOutputWriter(QDeadlineTimer(pipeline::OutputWriter::kCloseMilliseconds));
    ownApplication.reset();
    ExitWithCode(0);
}

void OnCloseClicked(MainWindow& window) {
    DestroyComponent(window, names::MainWindow);
}

}  // namespace quorvane::shell
