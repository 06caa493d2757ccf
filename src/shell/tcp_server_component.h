#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace quorvane::shell {

// The TCP server component of the main window. It listens at every IPv4 and IPv6 address on
// its listening port and raises clientEvent() once for every new connection, with
// currentClient() naming it while the handler runs. A disconnected client is closed
// gracefully: what was sent is delivered, whatever the client still sends is read and thrown
// away for a bounded time and size, and only then is the connection closed.
class TcpServerComponent : public QObject {
    Q_OBJECT

public:
    static constexpr int kLingerMilliseconds = 2000;
    static constexpr qint64 kLingerByteLimit = 64 * 1024;

    explicit TcpServerComponent(int definitionPort, QObject* parent = nullptr);
    ~TcpServerComponent() override;

    // 0 when not listening.
    int listeningPort() const;
    // 0 closes the listener; the port it already listens on keeps it listening without a
    // break; any other port rebinds. A port that cannot be bound leaves it not listening.
    void setListeningPort(int port);

    // The client whose event is being handled; "" outside a client event.
    QString currentClient() const;
    // Queues the bytes for that client, whole and in order; false for an unknown client.
    bool sendToClient(const QString& client, const QByteArray& bytes);
    // Closes that client's connection once the bytes given before have been sent.
    void disconnectClient(const QString& client);

    // Connections not yet fully closed (answered, lingering or waiting).
    int openConnectionCount() const;

signals:
    void clientEvent();

private:
    // Time a connection may stay open before its handler disconnects it, and again for the
    // queued bytes to reach the system once it has.
    static constexpr int kAnswerWaitMilliseconds = 10000;

    static constexpr int kListenBacklog = 1024;

    struct Connection {
        enum class Stage { Open, Draining, Lingering };
        QTcpSocket* socket = nullptr;
        // Single-shot, owned by the socket: the bound of the current stage.
        QTimer* deadline = nullptr;
        Stage stage = Stage::Open;
        qint64 discardedWhileLingering = 0;
    };

    void acceptPending();
    void discardIncoming(const QString& client);
    void flushed(const QString& client);
    void startLinger(const QString& client);
    void expire(const QString& client);
    void finish(const QString& client);

    QTcpServer* m_server = nullptr;
    int m_port = 0;
    QString m_currentClient;
    quint64 m_nextClientId = 1;
    QHash<QString, Connection> m_connections;
};

}  // namespace quorvane::shell
