// Program host: the program as it runs (its own entry, main window and exit), with the serial
// port opened the way the start button opens it, driven by bytes from a pseudo-terminal
// (QUORVANE_SERIAL_PORTS) and by TCP clients. Benchmarks and the frozen-disk test run it.
//
//   bench_host [--files] [--log] [--http]
//
// --files checks the three file boxes, --log the data log box, --http the JSON server box.
// Standard input takes one command a line: "count" answers "<frames> <bytes>" (frames: bytes
// after which the receive field was empty, i.e. frame ends); "clock" answers
// "clock <game clock> <shot clock>" as the two clock labels show them. End of input or SIGTERM
// prints "final frames=<n> bytes=<n>" and closes the main window with its close button; the
// program then ends as it always does. At start it prints "ready listening=<port>" once the
// port is open.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/control_names.h"
#include "shell/controls.h"
#include "shell/main_window.h"
#include "shell/process_values.h"
#include "shell/program_entry.h"
#include "shell/serial_port_component.h"
#include "shell/window_services.h"

namespace {

using namespace quorvane;
using namespace quorvane::shell;

constexpr int kFirstVirtualComNumber = 1001;

int g_signalPipe[2] = {-1, -1};

void OnTerminate(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(g_signalPipe[1], &byte, 1);
}

void WriteLine(const std::string& line) {
    const std::string out = line + '\n';
    const char* data = out.data();
    size_t left = out.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, left);
        if (n <= 0) {
            return;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
}

struct Counters {
    unsigned long long frames = 0;
    unsigned long long bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
    bool files = false;
    bool log = false;
    bool http = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--files") == 0) {
            files = true;
        } else if (std::strcmp(argv[i], "--log") == 0) {
            log = true;
        } else if (std::strcmp(argv[i], "--http") == 0) {
            http = true;
        } else {
            std::fprintf(stderr, "usage: %s [--files] [--log] [--http]\n", argv[0]);
            return 2;
        }
    }

    QApplication application(argc, argv);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
        return 1;
    }
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    Counters counters;
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    signalNotifier.setEnabled(false);
    input.setEnabled(false);
    std::string pending;

    // Once the program has opened its main window: the port opened as the start button opens it
    // (the receive field keeps the window's sample frame, which the driver's first byte ends),
    // then the commands.
    QTimer::singleShot(0, [&] {
        MainWindow* window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<MainWindow*>(top)) {
                window = candidate;
            }
        }
        if (window == nullptr) {
            std::fprintf(stderr, "bench_host: the program opened no main window\n");
            std::_Exit(1);
        }
        CurrentDeviceModel = 1;
        SetControlProperty(*window, names::端口1, IntProperty::PortNumber, kFirstVirtualComNumber);
        if (!OpenSerialPort(*window, names::端口1)) {
            std::fprintf(stderr, "bench_host: cannot open the port of QUORVANE_SERIAL_PORTS\n");
            std::_Exit(1);
        }
        for (const QString& box : {names::选择框1, names::选择框2, names::选择框4}) {
            SetControlProperty(*window, box, IntProperty::Checked, files ? 1 : 0);
        }
        SetControlProperty(*window, names::选择框6, IntProperty::Checked, log ? 1 : 0);
        SetControlProperty(*window, names::选择框3, IntProperty::Checked, http ? 1 : 0);

        // Counting slot, connected after the program's own handler: it only reads the field.
        auto* port = window->controlAs<SerialPortComponent>(names::端口1);
        const auto* receiveField = window->controlAs<EditField>(names::编辑框1);
        QObject::connect(port, &SerialPortComponent::byteReceived, window,
                         [&counters, receiveField](int) {
                             ++counters.bytes;
                             if (receiveField->fieldText().isEmpty()) {
                                 ++counters.frames;
                             }
                         });

        QPointer<MainWindow> guard(window);
        auto finish = [&counters, guard] {
            WriteLine("final frames=" + std::to_string(counters.frames) +
                      " bytes=" + std::to_string(counters.bytes));
            if (guard) {
                guard->controlAs<QPushButton>(names::按钮5)->click();
            }
        };
        QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&, finish] {
            char byte = 0;
            [[maybe_unused]] const ssize_t ignored = ::read(g_signalPipe[0], &byte, 1);
            signalNotifier.setEnabled(false);
            input.setEnabled(false);
            finish();
        });
        QObject::connect(&input, &QSocketNotifier::activated, [&, finish, guard] {
            char buffer[512];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                signalNotifier.setEnabled(false);
                input.setEnabled(false);
                finish();
                return;
            }
            pending.append(buffer, static_cast<size_t>(n));
            for (size_t end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n')) {
                const std::string command = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (command == "count") {
                    WriteLine(std::to_string(counters.frames) + ' ' +
                              std::to_string(counters.bytes));
                } else if (command == "clock" && guard) {
                    WriteLine("clock " +
                              GetControlProperty(*guard, names::节时间, TextProperty::Text)
                                  .toStdString() +
                              ' ' +
                              GetControlProperty(*guard, names::二十四秒时间, TextProperty::Text)
                                  .toStdString());
                }
            }
        });
        signalNotifier.setEnabled(true);
        input.setEnabled(true);
        WriteLine("ready listening=" + std::to_string(GetControlProperty(
                                           *window, names::服务器1, IntProperty::ListeningPort)));
    });
    RunProgram(argc, argv);
}
