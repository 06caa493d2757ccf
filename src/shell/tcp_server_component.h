#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTcpServer;
class QTimer;

namespace quorvane::shell {

// The TCP server component of the main window. It listens at every IPv4 and IPv6 address on
// its listening port and raises clientEvent() once for every new connection, with
// currentClient() naming it while the handler runs. The listener is a QTcpServer; the
// connections, which only ever carry one short answer, are plain non-blocking descriptors,
// accepted in batches so that the rest of the event loop keeps its turn under load. A disconnected
// client is closed gracefully: what was sent is delivered, whatever the client still sends is read
// and thrown away for a bounded time and size, and only then is the connection closed.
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
    // Connections accepted in one go before the event loop gets its turn again.
    static constexpr int kAcceptBatch = 64;
    // How often the bounds of the open connections are looked at.
    static constexpr int kSweepMilliseconds = 100;

    struct Connection {
        enum class Stage { Open, Draining, Lingering };
        int descriptor = -1;
        Stage stage = Stage::Open;
        // Bytes the system has not taken yet.
        QByteArray unsent;
        // The bound of the current stage.
        QDeadlineTimer deadline;
        qint64 discardedWhileLingering = 0;
        // The client has closed its sending side.
        bool peerClosed = false;
        QSocketNotifier* readable = nullptr;
        QSocketNotifier* writable = nullptr;
    };

    // Accepts up to one batch; true when the backlog may hold more.
    bool acceptBatch();
    void open(int descriptor, const QString& peer);
    bool writeUnsent(const QString& client, Connection& connection);
    void onReadable(const QString& client);
    void onWritable(const QString& client);
    void startLinger(const QString& client);
    void expire(const QString& client);
    void sweep();
    void finish(const QString& client);

    QTcpServer* m_server = nullptr;
    QSocketNotifier* m_acceptNotifier = nullptr;
    QTimer* m_sweep = nullptr;
    int m_port = 0;
    QString m_currentClient;
    quint64 m_nextClientId = 1;
    QHash<QString, Connection> m_connections;
};

}  // namespace quorvane::shell
