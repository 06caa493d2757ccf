// The least a server can do to give every connection the answer's exact bytes: one thread,
// epoll, the answer sent at accept, the sending side half-closed, whatever the client sends
// read and dropped until it closes. The head has the same form as the program's, "Connection:
// close" included.
//
//   answer_floor <port> <body file>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Reads the whole file in 4096-byte chunks. A file that cannot be opened gives an empty body, so
// every answer then carries Content-Length:0 and no body.
std::string ReadBody(const char* path) {
    std::string body;
    if (FILE* file = std::fopen(path, "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            body.append(buffer, n);
        }
        std::fclose(file);
    }
    return body;
}

// Builds a new head for each connection, so Date shows the local time of the accept.
// Content-Length is the body's byte count, so a 1234-byte file gives "Content-Length:1234". Only
// "Connection:" has a space after its colon.
std::string Answer(const std::string& body) {
    char date[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local);
    return "HTTP/1.1 200 OK\r\nDate:" + std::string(date) +
           "\r\nContent-Length:" + std::to_string(body.size()) +
           "\r\ncontent-type:text/html; charset=utf-8\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <port> <body file>\n", argv[0]);
        return 2;
    }
    const std::string body = ReadBody(argv[2]);
    // The socket is IPv6 with IPV6_V6ONLY off, so it also accepts IPv4 clients. It is
    // non-blocking, so the accept loop stops with an error once nothing is left, instead of
    // blocking.
    const int listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int off = 0;
    const int on = 1;
    ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    address.sin6_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1024) != 0) {
        std::perror("listen");
        return 1;
    }
    const int poller = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listener;
    ::epoll_ctl(poller, EPOLL_CTL_ADD, listener, &event);

    // Up to 256 ready descriptors are handled per wait. Every connection reads into the one shared
    // sink, since its bytes are dropped.
    epoll_event ready[256];
    char sink[65536];
    for (;;) {
        const int count = ::epoll_wait(poller, ready, 256, -1);
        for (int i = 0; i < count; ++i) {
            const int fd = ready[i].data.fd;
            if (fd == listener) {
                // A burst takes at most 64 accepts per wakeup, so open connections still get read.
                // Level-triggered epoll reports the listener again while more connections wait.
                for (int accepted = 0; accepted < 64; ++accepted) {
                    const int client =
                        ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (client < 0) {
                        break;
                    }
                    const std::string answer = Answer(body);
                    // The whole answer must go out in one send. A short send or a failed
                    // half-close closes the client at once, and it is never registered.
                    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
                    if (::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) !=
                            static_cast<ssize_t>(answer.size()) ||
                        ::shutdown(client, SHUT_WR) != 0) {
                        ::close(client);
                        continue;
                    }
                    // After the half-close, only the client's bytes and its hang-up are watched.
                    event.events = EPOLLIN | EPOLLRDHUP;
                    event.data.fd = client;
                    ::epoll_ctl(poller, EPOLL_CTL_ADD, client, &event);
                }
                continue;
            }
            ssize_t n = 0;
            // Drains until recv returns 0 (peer closed) or fails, EAGAIN included.
            while ((n = ::recv(fd, sink, sizeof sink, 0)) > 0) {
            }
            // Closes on end of stream or on a real error. EAGAIN leaves the connection registered
            // for its next bytes.
            if (n == 0 || (n < 0 && errno != EAGAIN)) {
                ::close(fd);
            }
        }
    }
}
