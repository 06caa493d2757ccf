#include "shell/tcp_server_component.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QSocketNotifier>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <cerrno>
#include <utility>

namespace quorvane::shell {

namespace {

// "<address>:<port>" of a peer; an IPv4 peer of the dual-stack listener in its IPv4 form,
// an IPv6 peer in brackets.
QString PeerText(const sockaddr_storage& peer) {
    char text[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        return QString::fromLatin1(text) + u':' + QString::number(ntohs(v4.sin_port));
    }
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    const QString port = QString::number(ntohs(v6.sin6_port));
    if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
        ::inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], text, sizeof text);
        return QString::fromLatin1(text) + u':' + port;
    }
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    return u'[' + QString::fromLatin1(text) + QStringLiteral("]:") + port;
}

}  // namespace

TcpServerComponent::TcpServerComponent(int definitionPort, QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_sweep(new QTimer(this)) {
    m_server->setListenBacklogSize(kListenBacklog);
    m_sweep->setInterval(kSweepMilliseconds);
    connect(m_sweep, &QTimer::timeout, this, &TcpServerComponent::sweep);
    setListeningPort(definitionPort);
}

TcpServerComponent::~TcpServerComponent() {
    for (const Connection& connection : std::as_const(m_connections)) {
        ::close(connection.descriptor);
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
    if (port <= 0 || port > 65535 ||
        !m_server->listen(QHostAddress::Any, static_cast<quint16>(port))) {
        return;
    }
    m_port = port;
    // The server binds and listens; the component takes the connections itself, a batch at a
    // time, so that one busy listener cannot starve every other socket of the event loop.
    m_server->pauseAccepting();
    m_acceptNotifier =
        new QSocketNotifier(m_server->socketDescriptor(), QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &TcpServerComponent::acceptBatch);
}

QString TcpServerComponent::currentClient() const {
    return m_currentClient;
}

bool TcpServerComponent::sendToClient(const QString& client, const QByteArray& bytes) {
    const auto it = m_connections.find(client);
    if (it == m_connections.end() || it->stage != Connection::Stage::Open) {
        return false;
    }
    it->unsent += bytes;
    if (!writeUnsent(client, *it)) {
        finish(client);
    }
    return true;
}

void TcpServerComponent::disconnectClient(const QString& client) {
    const auto it = m_connections.find(client);
    if (it == m_connections.end() || it->stage != Connection::Stage::Open) {
        return;
    }
    if (it->unsent.isEmpty()) {
        startLinger(client);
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
        sockaddr_storage peer{};
        socklen_t peerSize = sizeof peer;
        const int descriptor = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peerSize,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            return false;
        }
        open(descriptor, PeerText(peer));
        // A handler may have closed or moved the listener.
        if (static_cast<int>(m_server->socketDescriptor()) != listener) {
            return false;
        }
    }
    return true;
}

void TcpServerComponent::open(int descriptor, const QString& peer) {
    const QString client = peer + u'#' + QString::number(m_nextClientId++);
    Connection connection;
    connection.descriptor = descriptor;
    connection.deadline = QDeadlineTimer(kAnswerWaitMilliseconds);
    // Nothing the client sends is wanted, but it is read all the same, so that closing never
    // meets unread bytes and resets the connection under an answer still on its way.
    connection.readable = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(connection.readable, &QSocketNotifier::activated, this,
            [this, client] { onReadable(client); });
    m_connections.insert(client, connection);
    if (!m_sweep->isActive()) {
        m_sweep->start();
    }
    const QString outerClient = std::exchange(m_currentClient, client);
    emit clientEvent();
    m_currentClient = outerClient;
}

bool TcpServerComponent::writeUnsent(const QString& client, Connection& connection) {
    while (!connection.unsent.isEmpty()) {
        const ssize_t n = ::send(connection.descriptor, connection.unsent.constData(),
                                 static_cast<size_t>(connection.unsent.size()), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                return false;
            }
            break;
        }
        connection.unsent.remove(0, n);
    }
    if (!connection.unsent.isEmpty() && connection.writable == nullptr) {
        connection.writable =
            new QSocketNotifier(connection.descriptor, QSocketNotifier::Write, this);
        connect(connection.writable, &QSocketNotifier::activated, this,
                [this, client] { onWritable(client); });
    }
    return true;
}

void TcpServerComponent::onWritable(const QString& client) {
    const auto it = m_connections.find(client);
    if (it == m_connections.end()) {
        return;
    }
    if (!writeUnsent(client, *it)) {
        finish(client);
        return;
    }
    if (!it->unsent.isEmpty()) {
        return;
    }
    delete it->writable;
    it->writable = nullptr;
    if (it->stage == Connection::Stage::Draining) {
        startLinger(client);
    }
}

void TcpServerComponent::onReadable(const QString& client) {
    const auto it = m_connections.find(client);
    if (it == m_connections.end()) {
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
            delete it->readable;
            it->readable = nullptr;
            return;
        }
        finish(client);
        return;
    }
}

void TcpServerComponent::startLinger(const QString& client) {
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

void TcpServerComponent::expire(const QString& client) {
    const auto it = m_connections.constFind(client);
    if (it == m_connections.cend()) {
        return;
    }
    if (it->stage == Connection::Stage::Open) {
        disconnectClient(client);
        const auto again = m_connections.constFind(client);
        if (again != m_connections.cend() && again->stage != Connection::Stage::Lingering) {
            finish(client);
        }
    } else {
        finish(client);
    }
}

void TcpServerComponent::sweep() {
    QStringList expired;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        if (it->deadline.hasExpired()) {
            expired.append(it.key());
        }
    }
    for (const QString& client : std::as_const(expired)) {
        expire(client);
    }
}

void TcpServerComponent::finish(const QString& client) {
    const auto it = m_connections.find(client);
    if (it == m_connections.end()) {
        return;
    }
    delete it->readable;
    delete it->writable;
    ::close(it->descriptor);
    m_connections.erase(it);
    if (m_connections.isEmpty()) {
        m_sweep->stop();
    }
}

}  // namespace quorvane::shell
