#include "shell/tcp_server_component.h"

#include <sys/socket.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <utility>

namespace quorvane::shell {

namespace {

// "<address>:<port>" of the peer, an IPv4 peer of the dual-stack listener in its IPv4 form.
QString PeerText(const QTcpSocket& socket) {
    QHostAddress address = socket.peerAddress();
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4) {
        address = QHostAddress(ipv4);
    }
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + address.toString() + u']'
                             : address.toString();
    return host + u':' + QString::number(socket.peerPort());
}

}  // namespace

TcpServerComponent::TcpServerComponent(int definitionPort, QObject* parent)
    : QObject(parent), m_server(new QTcpServer(this)) {
    m_server->setListenBacklogSize(kListenBacklog);
    connect(m_server, &QTcpServer::newConnection, this, &TcpServerComponent::acceptPending);
    setListeningPort(definitionPort);
}

TcpServerComponent::~TcpServerComponent() {
    for (const Connection& connection : std::as_const(m_connections)) {
        connection.socket->disconnect(this);
        connection.socket->abort();
        delete connection.socket;
    }
    m_connections.clear();
}

int TcpServerComponent::listeningPort() const {
    return m_port;
}

void TcpServerComponent::setListeningPort(int port) {
    if (port != 0 && port == m_port && m_server->isListening()) {
        return;
    }
    if (m_server->isListening()) {
        m_server->close();
    }
    m_port = 0;
    if (port <= 0 || port > 65535) {
        return;
    }
    if (m_server->listen(QHostAddress::Any, static_cast<quint16>(port))) {
        m_port = port;
    }
}

QString TcpServerComponent::currentClient() const {
    return m_currentClient;
}

bool TcpServerComponent::sendToClient(const QString& client, const QByteArray& bytes) {
    const auto it = m_connections.constFind(client);
    if (it == m_connections.cend() || it->stage != Connection::Stage::Open) {
        return false;
    }
    return it->socket->write(bytes) == bytes.size();
}

void TcpServerComponent::disconnectClient(const QString& client) {
    const auto it = m_connections.find(client);
    if (it == m_connections.end() || it->stage != Connection::Stage::Open) {
        return;
    }
    it->stage = Connection::Stage::Draining;
    it->deadline->start(kAnswerWaitMilliseconds);
    QTcpSocket* socket = it->socket;
    socket->flush();
    flushed(client);
}

int TcpServerComponent::openConnectionCount() const {
    return static_cast<int>(m_connections.size());
}

void TcpServerComponent::acceptPending() {
    while (m_server->hasPendingConnections()) {
        QTcpSocket* socket = m_server->nextPendingConnection();
        const QString client = PeerText(*socket) + u'#' + QString::number(m_nextClientId++);
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        m_connections.insert(client, Connection{.socket = socket, .deadline = deadline});

        socket->setReadBufferSize(kLingerByteLimit);
        connect(socket, &QTcpSocket::readyRead, this, [this, client] { discardIncoming(client); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, client] { flushed(client); });
        connect(socket, &QTcpSocket::disconnected, this, [this, client] { finish(client); });
        connect(socket, &QTcpSocket::errorOccurred, this,
                [this, client](QAbstractSocket::SocketError error) {
                    // A peer's orderly close ends in disconnected() once our bytes are out.
                    if (error != QAbstractSocket::RemoteHostClosedError) {
                        finish(client);
                    }
                });
        connect(deadline, &QTimer::timeout, this, [this, client] { expire(client); });
        deadline->start(kAnswerWaitMilliseconds);

        const QString outerClient = std::exchange(m_currentClient, client);
        emit clientEvent();
        m_currentClient = outerClient;
    }
}

void TcpServerComponent::discardIncoming(const QString& client) {
    const auto it = m_connections.find(client);
    if (it == m_connections.end()) {
        return;
    }
    const qint64 skipped = it->socket->skip(it->socket->bytesAvailable());
    if (it->stage == Connection::Stage::Lingering && skipped > 0) {
        it->discardedWhileLingering += skipped;
        if (it->discardedWhileLingering >= kLingerByteLimit) {
            finish(client);
        }
    }
}

void TcpServerComponent::flushed(const QString& client) {
    const auto it = m_connections.constFind(client);
    if (it != m_connections.cend() && it->stage == Connection::Stage::Draining &&
        it->socket->bytesToWrite() == 0) {
        startLinger(client);
    }
}

void TcpServerComponent::startLinger(const QString& client) {
    const auto it = m_connections.find(client);
    if (it == m_connections.end()) {
        return;
    }
    it->stage = Connection::Stage::Lingering;
    it->deadline->start(kLingerMilliseconds);
    const qintptr descriptor = it->socket->socketDescriptor();
    if (it->socket->state() != QAbstractSocket::ConnectedState || descriptor < 0 ||
        ::shutdown(static_cast<int>(descriptor), SHUT_WR) != 0) {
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
    } else {
        finish(client);
    }
}

void TcpServerComponent::finish(const QString& client) {
    const auto it = m_connections.find(client);
    if (it == m_connections.end()) {
        return;
    }
    QTcpSocket* socket = it->socket;
    it->deadline->stop();
    m_connections.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

}  // namespace quorvane::shell
