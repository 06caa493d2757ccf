// Floor for the pipeline benchmark: the least a program can do with the same input and the
// same outputs. It reads the bytes of the first path of QUORVANE_SERIAL_PORTS, finds each
// frame end (the byte pair AB CD) and for every frame replaces time.csv, time.xml and time.txt
// in its own directory atomically (temporary file, rename; no fsync) with documents of the
// size the program writes for the benchmark's frames. Nothing else: no hex text, no decoding.
// With --no-files it only counts the frames (the reference for the program with every file off).
// With --spin-us N it also burns N microseconds of user time per frame: a diagnostic that shows
// how the cost of the file replaces depends on the pace of the frames. With --http it also
// listens on port 8180 and answers every connection at once with {"ShotClock":"<n>"}, n the
// shot-clock byte of the last frame of nine or more bytes (the reference for the time from a frame
// to an answer that shows it): answer, half-close, read until the client closes.
//
// Standard input: "count" answers "<frames> <bytes>"; end of input or SIGTERM prints
// "final frames=<n> bytes=<n>" and ends it. At start it prints "ready".

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pipeline/file_replace.h"
#include "platform/program_directory.h"

namespace {

volatile sig_atomic_t g_terminate = 0;

void OnTerminate(int) {
    g_terminate = 1;
}

void WriteLine(const std::string& line) {
    const std::string out = line + '\n';
    [[maybe_unused]] const ssize_t ignored = ::write(STDOUT_FILENO, out.data(), out.size());
}

// The documents of a frame with the game clock 9:59 and a two-digit shot clock.
const QByteArray kCsv =
    "time,ShotClock,status1,status2,timestatus,shotclockstatus\r\n"
    "9:59,23,33,0,0,0";
const QByteArray kXml =
    "<?xml version=\"1.0\"?>\r\n<data>\r\n    <time>9:59</time>\r\n"
    "    <ShotClock>23</ShotClock>\r\n    <status1>33</status1>\r\n"
    "    <status2>0</status2>\r\n    <timestatus>0</timestatus>\r\n"
    "    <shotclockstatus>0</shotclockstatus>\r\n</data>";
const QByteArray kTxt =
    "time.Text = 9:59\r\nShotClock.Text = 23\r\nstatus1.Text = 33\r\nstatus2.Text = 0\r\n"
    "timestatus.Text = 0\r\nshotclockstatus.Text = 0";

int ListenOn8180() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(8180);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1024) != 0) {
        std::perror("floor_writer: listen on 8180");
        std::exit(1);
    }
    return listener;
}

std::string ShotClockAnswer(unsigned char shotClock) {
    const std::string body = "{\"ShotClock\":\"" + std::to_string(shotClock) + "\"}";
    return "HTTP/1.1 200 OK\r\nContent-Length:" + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

int main(int argc, char** argv) {
    bool replaceFiles = true;
    bool http = false;
    long spinMicros = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--no-files") {
            replaceFiles = false;
        } else if (option == "--http") {
            http = true;
        } else if (option == "--spin-us" && i + 1 < argc) {
            spinMicros = std::atol(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--no-files] [--http] [--spin-us N]\n", argv[0]);
            return 2;
        }
    }
    const char* ports = std::getenv("QUORVANE_SERIAL_PORTS");
    if (ports == nullptr || *ports == '\0') {
        std::fprintf(stderr, "floor_writer: QUORVANE_SERIAL_PORTS is not set\n");
        return 2;
    }
    std::string path = ports;
    path = path.substr(0, path.find(':'));
    const int port = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port < 0) {
        std::perror("floor_writer: open");
        return 1;
    }
    termios settings = {};
    if (::tcgetattr(port, &settings) == 0) {
        ::cfmakeraw(&settings);
        ::tcsetattr(port, TCSANOW, &settings);
    }

    const QString csvPath = quorvane::platform::ProgramFilePath(u"time.csv");
    const QString xmlPath = quorvane::platform::ProgramFilePath(u"time.xml");
    const QString txtPath = quorvane::platform::ProgramFilePath(u"time.txt");

    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    unsigned long long frames = 0;
    unsigned long long bytes = 0;
    unsigned char previous = 0;
    std::string pending;
    bool inputOpen = true;
    std::vector<unsigned char> frame;
    unsigned char shotClock = 0;
    // Serial port, standard input, then (with --http) the listener and the open connections.
    std::vector<pollfd> fds = {{port, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    if (http) {
        fds.push_back({ListenOn8180(), POLLIN, 0});
        WriteLine("ready listening=8180");
    } else {
        WriteLine("ready");
    }

    while (inputOpen && g_terminate == 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents & POLLIN) {
            unsigned char buffer[65536];
            const ssize_t n = ::read(port, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i) {
                ++bytes;
                frame.push_back(buffer[i]);
                if (previous == 0xAB && buffer[i] == 0xCD) {
                    ++frames;
                    if (frame.size() >= 9) {  // ... shot clock, tenths, AB, CD
                        shotClock = frame[frame.size() - 4];
                    }
                    frame.clear();
                    if (spinMicros > 0) {
                        const auto until = std::chrono::steady_clock::now() +
                                           std::chrono::microseconds(spinMicros);
                        while (std::chrono::steady_clock::now() < until) {
                        }
                    }
                    if (replaceFiles) {
                        quorvane::pipeline::ReplaceFileAtomically(csvPath, kCsv);
                        quorvane::pipeline::ReplaceFileAtomically(xmlPath, kXml);
                        quorvane::pipeline::ReplaceFileAtomically(txtPath, kTxt);
                    }
                    previous = 0;
                } else {
                    previous = buffer[i];
                }
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // The other end went away; wait for it without spinning.
            ::usleep(1000);
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[512];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                inputOpen = false;
                break;
            }
            pending.append(buffer, static_cast<size_t>(n));
            for (size_t end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n')) {
                if (pending.compare(0, end, "count") == 0) {
                    WriteLine(std::to_string(frames) + ' ' + std::to_string(bytes));
                }
                pending.erase(0, end + 1);
            }
        }
        for (size_t i = 3; i < fds.size(); ++i) {
            if (fds[i].revents != 0) {
                char sink[4096];
                if (::read(fds[i].fd, sink, sizeof sink) <= 0) {
                    ::close(fds[i].fd);
                    fds[i--] = fds.back();
                    fds.pop_back();
                }
            }
        }
        if (http && (fds[2].revents & POLLIN)) {
            const std::string answer = ShotClockAnswer(shotClock);
            for (int client; (client = ::accept4(fds[2].fd, nullptr, nullptr,
                                                 SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
                ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
                ::shutdown(client, SHUT_WR);
                fds.push_back({client, POLLIN, 0});
            }
        }
    }
    WriteLine("final frames=" + std::to_string(frames) + " bytes=" + std::to_string(bytes));
    ::close(port);
    return 0;
}
