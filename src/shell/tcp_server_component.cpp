#include "shell/tcp_server_component.h"

#include <arpa/inet.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>
#include <QVarLengthArray>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace quorvane::shell {

namespace {

// "<address>:<port>#<serial number>"; an IPv4 peer of the dual-stack listener in its IPv4 form,
// an IPv6 peer in brackets.
template <typename Address>
QString ClientText(const Address& peer, quint64 id) {
    char address[INET6_ADDRSTRLEN] = {};
    const char* format = "%s:%u#%llu";
    unsigned port = 0;
    if (peer.v4.sin_family == AF_INET) {
        ::inet_ntop(AF_INET, &peer.v4.sin_addr, address, sizeof address);
        port = ntohs(peer.v4.sin_port);
    } else {
        port = ntohs(peer.v6.sin6_port);
        if (IN6_IS_ADDR_V4MAPPED(&peer.v6.sin6_addr)) {
            ::inet_ntop(AF_INET, &peer.v6.sin6_addr.s6_addr[12], address, sizeof address);
        } else {
            ::inet_ntop(AF_INET6, &peer.v6.sin6_addr, address, sizeof address);
            format = "[%s]:%u#%llu";
        }
    }
    char text[INET6_ADDRSTRLEN + 32];
    const int length = std::snprintf(text, sizeof text, format, address, port,
                                     static_cast<unsigned long long>(id));
    return QString::fromLatin1(text, length);
}

}  // namespace

TcpServerComponent::TcpServerComponent(int definitionPort, QObject* parent)
    : QObject(parent),
      m_server(new QTcpServer(this)),
      m_epoll(::epoll_create1(EPOLL_CLOEXEC)),
      m_sweep(new QTimer(this)) {
    m_server->setListenBacklogSize(kListenBacklog);
    m_sweep->setInterval(kSweepMilliseconds);
    connect(m_sweep, &QTimer::timeout, this, &TcpServerComponent::sweep);
    if (m_epoll >= 0) {
        m_readyNotifier = new QSocketNotifier(m_epoll, QSocketNotifier::Read, this);
        connect(m_readyNotifier, &QSocketNotifier::activated, this,
                &TcpServerComponent::serveReadyConnections);
        setListeningPort(definitionPort);
    }
}

TcpServerComponent::~TcpServerComponent() {
    delete m_readyNotifier;
    for (const Connection& connection : std::as_const(m_connections)) {
        ::close(connection.descriptor);
    }
    if (m_epoll >= 0) {
        ::close(m_epoll);
    }
}

int TcpServerComponent::listeningPort() const {
    return m_port;
}

void TcpServerComponent::setListeningPort(int port) {
    if (port != 0 && port == m_port && m_server->isListening()) {
        return;
    }
    if (m_server->isListening()) {
        // Clients already waiting in the backlog are answered before the listener goes.
        for (int batch = 0; batch < kListenBacklog / kAcceptBatch && acceptBatch(); ++batch) {
        }
        m_server->close();
    }
    delete m_acceptNotifier;
    m_acceptNotifier = nullptr;
    m_port = 0;
    if (m_epoll < 0 || port <= 0 || port > 65535) {
        return;
    }
    if (!m_server->listen(QHostAddress::Any, static_cast<quint16>(port))) {
        if (!m_listenFailureRaised) {
            m_listenFailureRaised = true;
            // Raised from the event loop, so that the handler may wait on the operator and a
            // failure while the window is being built still reaches it.
            QTimer::singleShot(0, this, [this, port] { emit listenFailed(port); });
        }
        return;
    }
    m_listenFailureRaised = false;
    m_port = port;
    // The server binds and listens; the component takes the connections itself, a batch at a
    // time, so that one busy listener cannot starve every other socket of the event loop.
    m_server->pauseAccepting();
    m_acceptNotifier =
        new QSocketNotifier(m_server->socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &TcpServerComponent::acceptBatch);
}

QString TcpServerComponent::currentClient() const {
    if (m_current.id == 0) {
        return {};
    }
    if (m_current.text.isEmpty()) {
        m_current.text = ClientText(m_current.peer, m_current.id);
        const auto it = m_connections.constFind(m_current.id);
        if (it != m_connections.cend()) {
            it->text = m_current.text;
        }
    }
    return m_current.text;
}

QHash<TcpServerComponent::ClientId, TcpServerComponent::Connection>::iterator
TcpServerComponent::find(const QString& client) {
    // The serial number after the last '#' finds the connection; the whole text must match.
    const qsizetype mark = client.lastIndexOf(u'#');
    bool isNumber = false;
    const ClientId id = mark < 0 ? 0 : QStringView(client).sliced(mark + 1).toULongLong(&isNumber);
    if (!isNumber) {
        return m_connections.end();
    }
    const auto it = m_connections.find(id);
    if (it == m_connections.end() || it->text.isEmpty() || it->text != client) {
        return m_connections.end();
    }
    return it;
}

bool TcpServerComponent::sendToClient(const QString& client, const QByteArray& bytes) {
    const auto it = find(client);
    if (it == m_connections.end() || it->stage != Connection::Stage::Open) {
        return false;
    }
    it->unsent += bytes;
    if (!writeUnsent(*it) || !watch(it.key(), *it)) {
        finish(it.key());
    }
    return true;
}

void TcpServerComponent::disconnectClient(const QString& client) {
    const auto it = find(client);
    if (it == m_connections.end() || it->stage != Connection::Stage::Open) {
        return;
    }
    if (it->unsent.isEmpty()) {
        startLinger(it.key());
        return;
    }
    it->stage = Connection::Stage::Draining;
    it->deadline.setRemainingTime(kAnswerWaitMilliseconds);
}

int TcpServerComponent::openConnectionCount() const {
    return static_cast<int>(m_connections.size());
}

bool TcpServerComponent::acceptBatch() {
    if (!m_server->isListening()) {
        return false;
    }
    const int listener = static_cast<int>(m_server->socketDescriptor());
    for (int accepted = 0; accepted < kAcceptBatch; ++accepted) {
        PeerAddress peer{};
        socklen_t peerSize = sizeof peer;
        const int descriptor = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerSize,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            return false;
        }
        open(descriptor, peer);
        // A handler may have closed or moved the listener.
        if (static_cast<int>(m_server->socketDescriptor()) != listener) {
            return false;
        }
    }
    return true;
}

void TcpServerComponent::open(int descriptor, const PeerAddress& peer) {
    const ClientId client = m_nextClientId++;
    Connection& connection = m_connections[client];
    connection.descriptor = descriptor;
    connection.peer = peer;
    connection.deadline = QDeadlineTimer(kAnswerWaitMilliseconds);
    // Nothing the client sends is wanted, but it is read all the same, so that closing never
    // meets unread bytes and resets the connection under an answer still on its way.
    connection.watched = EPOLLIN | EPOLLRDHUP;
    epoll_event event{};
    event.events = connection.watched;
    event.data.u64 = client;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, descriptor, &event) != 0) {
        // The system will not watch one more descriptor: the connection is refused as a full
        // backlog would refuse it, rather than answered and never closed gracefully.
        finish(client);
        return;
    }
    if (!m_sweep->isActive()) {
        m_sweep->start();
    }
    CurrentClient outerClient = std::exchange(m_current, CurrentClient{client, peer, {}});
    emit clientEvent();
    m_current = std::move(outerClient);
}

bool TcpServerComponent::writeUnsent(Connection& connection) {
    while (!connection.unsent.isEmpty()) {
        const ssize_t n = ::send(connection.descriptor, connection.unsent.constData(),
                                 static_cast<size_t>(connection.unsent.size()), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (n == connection.unsent.size()) {
            connection.unsent.clear();
        } else {
            connection.unsent.remove(0, n);
        }
    }
    return true;
}

bool TcpServerComponent::watch(ClientId client, Connection& connection) {
    quint32 events = 0;
    if (!connection.peerClosed) {
        events |= EPOLLIN | EPOLLRDHUP;
    }
    if (!connection.unsent.isEmpty()) {
        events |= EPOLLOUT;
    }
    if (events == connection.watched) {
        return true;
    }
    connection.watched = events;
    epoll_event event{};
    event.events = events;
    event.data.u64 = client;
    return ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, connection.descriptor, &event) == 0;
}

void TcpServerComponent::serveReadyConnections() {
    epoll_event ready[kReadyBatch];
    int count = 0;
    do {
        count = ::epoll_wait(m_epoll, ready, kReadyBatch, 0);
    } while (count < 0 && errno == EINTR);
    for (int i = 0; i < count; ++i) {
        const ClientId client = ready[i].data.u64;
        // An earlier event of the batch may have finished the connection: the serial number
        // then names nothing.
        if ((ready[i].events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) != 0) {
            onWritable(client);
        }
        if ((ready[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP)) != 0) {
            onReadable(client);
        }
    }
}

void TcpServerComponent::onWritable(ClientId client) {
    const auto it = m_connections.find(client);
    if (it == m_connections.end() || it->unsent.isEmpty()) {
        return;
    }
    if (!writeUnsent(*it) || !watch(client, *it)) {
        finish(client);
        return;
    }
    if (it->unsent.isEmpty() && it->stage == Connection::Stage::Draining) {
        startLinger(client);
    }
}

void TcpServerComponent::onReadable(ClientId client) {
    const auto it = m_connections.find(client);
    if (it == m_connections.end() || it->peerClosed) {
        return;
    }
    char sink[16384];
    for (;;) {
        const ssize_t n = ::recv(it->descriptor, sink, sizeof sink, 0);
        if (n > 0) {
            if (it->stage == Connection::Stage::Lingering) {
                it->discardedWhileLingering += n;
                if (it->discardedWhileLingering >= kLingerByteLimit) {
                    finish(client);
                    return;
                }
            }
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        // The client closed its side or the connection failed. Bytes already handed to the
        // system still go out after a close; bytes the system has not taken yet cannot.
        if (n == 0 && !it->unsent.isEmpty()) {
            it->peerClosed = true;
            if (!watch(client, *it)) {
                finish(client);
            }
            return;
        }
        finish(client);
        return;
    }
}

void TcpServerComponent::startLinger(ClientId client) {
    const auto it = m_connections.find(client);
    if (it == m_connections.end()) {
        return;
    }
    it->stage = Connection::Stage::Lingering;
    it->deadline.setRemainingTime(kLingerMilliseconds);
    if (::shutdown(it->descriptor, SHUT_WR) != 0) {
        finish(client);
        return;
    }
    if (it->peerClosed) {
        // The client's end of stream was seen already: nothing is left to wait for.
        finish(client);
    }
}

void TcpServerComponent::expire(ClientId client) {
    const auto it = m_connections.find(client);
    if (it == m_connections.end()) {
        return;
    }
    // A connection its handler never disconnected is closed as a disconnect would close it,
    // when nothing it was given is still waiting; every other bound ends the connection.
    if (it->stage == Connection::Stage::Open && it->unsent.isEmpty()) {
        startLinger(client);
        return;
    }
    finish(client);
}

void TcpServerComponent::sweep() {
    QVarLengthArray<ClientId, 64> expired;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        if (it->deadline.hasExpired()) {
            expired.append(it.key());
        }
    }
    for (const ClientId client : std::as_const(expired)) {
        expire(client);
    }
}

void TcpServerComponent::finish(ClientId client) {
    const auto it = m_connections.find(client);
    if (it == m_connections.end()) {
        return;
    }
    // Closing the descriptor also takes it out of the epoll set.
    ::close(it->descriptor);
    m_connections.erase(it);
    if (m_connections.isEmpty()) {
        m_sweep->stop();
    }
}

}  // namespace quorvane::shell
