#pragma once

#include <netinet/in.h>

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
// connections, which only ever carry one short answer, are plain non-blocking descriptors in one
// epoll set of the component, which the event loop watches through a single notifier. Both the
// connections and the events of the open ones are taken in bounded batches, so that the rest of
// the event loop keeps its turn under load. A disconnected client is closed gracefully: what was
// sent is delivered, whatever the client still sends is read and thrown away for a bounded time
// and size, and only then is the connection closed.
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
    // break; any other port rebinds. A port that cannot be bound leaves it not listening and
    // raises listenFailed().
    void setListeningPort(int port);

    // The client whose event is being handled, as "<address>:<port>#<serial number>"; ""
    // outside a client event.
    QString currentClient() const;
    // Queues the bytes for that client, whole and in order; false for an unknown client.
    bool sendToClient(const QString& client, const QByteArray& bytes);
    // Closes that client's connection once the bytes given before have been sent.
    void disconnectClient(const QString& client);

    // Connections not yet fully closed (answered, lingering or waiting).
    int openConnectionCount() const;

signals:
    void clientEvent();
    // A port could not be bound (another program holds it). Raised from the event loop, once
    // for a run of failed attempts: not again until a listen has succeeded in between.
    void listenFailed(int port);

private:
    // Time a connection may stay open before its handler disconnects it, and again for the
    // queued bytes to reach the system once it has.
    static constexpr int kAnswerWaitMilliseconds = 10000;
    static constexpr int kListenBacklog = 1024;
    // Connections accepted, and events of open connections handled, in one go before the event
    // loop gets its turn again.
    static constexpr int kAcceptBatch = 64;
    static constexpr int kReadyBatch = 64;
    // How often the bounds of the open connections are looked at.
    static constexpr int kSweepMilliseconds = 100;

    // A connection's serial number: never used twice in the component's life.
    using ClientId = quint64;

    union PeerAddress {
        sockaddr_in v4;
        sockaddr_in6 v6;
    };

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
        // The events the epoll set watches for.
        quint32 watched = 0;
        PeerAddress peer{};
        // The client's text, made when it is first asked for.
        mutable QString text;
    };

    // Accepts up to one batch; true when the backlog may hold more.
    bool acceptBatch();
    void open(int descriptor, const PeerAddress& peer);
    // The connection a client text names, or end().
    QHash<ClientId, Connection>::iterator find(const QString& client);
    // Hands the system what it takes of the unsent bytes; false when the connection failed.
    bool writeUnsent(Connection& connection);
    // Watches the connection for what it waits for now; false when the epoll set refuses.
    bool watch(ClientId client, Connection& connection);
    void serveReadyConnections();
    void onReadable(ClientId client);
    void onWritable(ClientId client);
    void startLinger(ClientId client);
    void expire(ClientId client);
    void sweep();
    void finish(ClientId client);

    QTcpServer* m_server = nullptr;
    QSocketNotifier* m_acceptNotifier = nullptr;
    int m_epoll = -1;
    QSocketNotifier* m_readyNotifier = nullptr;
    QTimer* m_sweep = nullptr;
    int m_port = 0;
    // The last attempt to listen failed and listenFailed() has been raised for it.
    bool m_listenFailureRaised = false;
    // The client of the event being handled (serial number 0 outside one); its text is made
    // from this copy, so that it names the client to the event's end, whatever became of the
    // connection meanwhile.
    struct CurrentClient {
        ClientId id = 0;
        PeerAddress peer{};
        QString text;
    };
    mutable CurrentClient m_current;
    ClientId m_nextClientId = 1;
    QHash<ClientId, Connection> m_connections;
};

}  // namespace quorvane::shell
