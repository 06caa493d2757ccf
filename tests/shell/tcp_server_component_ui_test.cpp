#include "shell/tcp_server_component.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QHostAddress>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

namespace quorvane::shell {
namespace {

const QByteArray kBody = "{\"data\":\"fixed\"}";
const QByteArray kAnswer = "HTTP/1.1 200 OK\r\nContent-Length:" + QByteArray::number(kBody.size()) +
                           "\r\ncontent-type:text/html; charset=utf-8\r\n\r\n" + kBody;
constexpr int kWaitMilliseconds = 20000;
// Python lines that read from `client` until the server ends the stream: the bytes in
// `received`, and in `end` "eof", or "reset" when the connection was reset.
const QString kPythonReadToEnd = QStringLiteral(R"(
received, end = bytearray(), "eof"
while True:
    try:
        chunk = client.recv(1 << 20)
    except OSError:
        end = "reset"
        break
    if not chunk:
        break
    received += chunk
)");

// A port nobody listens on right now.
int FreePort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::Any, 0));
    return probe.serverPort();
}

int OpenDescriptorCount() {
    return static_cast<int>(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size());
}

// A plain non-blocking socket of the test process, read while the event loop keeps running.
class RawClient {
public:
    explicit RawClient(int port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~RawClient() { closeNow(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return m_connected; }

    // Reads what has arrived; true once the server has ended its side (or reset it).
    bool poll() {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                m_received.append(chunk, n);
                continue;
            }
            if (n == 0) {
                m_ended = true;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                m_ended = true;
                m_reset = true;
            }
            return m_ended;
        }
    }
    QByteArray readToEnd() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return poll(); }, kWaitMilliseconds));
        return m_received;
    }
    bool wasReset() const { return m_reset; }

    // Ends the connection with a reset instead of an orderly close.
    void reset() {
        const linger hard{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        closeNow();
    }

private:
    void closeNow() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    int m_fd = -1;
    bool m_connected = false;
    bool m_ended = false;
    bool m_reset = false;
    QByteArray m_received;
};

struct ProcessResult {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class TcpServerComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_port = FreePort();
        m_server = std::make_unique<TcpServerComponent>(m_port);
        ASSERT_EQ(m_server->listeningPort(), m_port);
        QObject::connect(m_server.get(), &TcpServerComponent::clientEvent, m_server.get(), [this] {
            const QString client = m_server->currentClient();
            m_clientsSeen.append(client);
            m_handle(client);
        });
    }

    // Runs a real client program to its end while the server keeps serving.
    ProcessResult run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        ProcessResult result;
        result.finished =
            QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; },
                            kWaitMilliseconds) &&
            process.error() != QProcess::FailedToStart;
        if (!result.finished) {
            process.kill();
            process.waitForFinished();
        }
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    bool allConnectionsClosed() {
        return QTest::qWaitFor([this] { return m_server->openConnectionCount() == 0; },
                               kWaitMilliseconds);
    }

    int m_port = 0;
    std::unique_ptr<TcpServerComponent> m_server;
    QStringList m_clientsSeen;
    // What the client event does with the current client.
    std::function<void(const QString&)> m_handle = [this](const QString& client) {
        m_server->sendToClient(client, kAnswer);
        // Whatever became of the connection, the client stays the current one to its event's end.
        EXPECT_EQ(m_server->currentClient(), client);
        m_server->disconnectClient(m_server->currentClient());
    };
};

TEST_F(TcpServerComponentTest, CurlGetsTheBodyOverIPv4AndIPv6) {
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("[::1]")}) {
        const QString url = QStringLiteral("http://%1:%2/any/path").arg(host).arg(m_port);
        const ProcessResult result = run("curl", {"-sS", "-g", "--max-time", "15", url});
        ASSERT_TRUE(result.finished) << url.toStdString();
        EXPECT_EQ(result.exitCode, 0) << url.toStdString() << result.err.toStdString();
        EXPECT_EQ(result.out.toStdString(), kBody.toStdString()) << url.toStdString();
    }
    // Each client is named by its address, in its IPv4 form for an IPv4 peer of the dual-stack
    // listener.
    ASSERT_EQ(m_clientsSeen.size(), 2);
    EXPECT_TRUE(m_clientsSeen[0].startsWith(QStringLiteral("127.0.0.1:")))
        << m_clientsSeen[0].toStdString();
    EXPECT_TRUE(m_clientsSeen[1].startsWith(QStringLiteral("[::1]:")))
        << m_clientsSeen[1].toStdString();
    EXPECT_TRUE(allConnectionsClosed());
}

TEST_F(TcpServerComponentTest, PythonHttpClientGetsStatus200AndTheBody) {
    const char* script = R"(
import http.client, sys
connection = http.client.HTTPConnection("127.0.0.1", int(sys.argv[1]), timeout=15)
connection.request("POST", "/", body="x=1")
response = connection.getresponse()
sys.stdout.write("%d %s" % (response.status, response.read().decode()))
)";
    const ProcessResult result = run("python3", {"-c", script, QString::number(m_port)});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.out.toStdString(), "200 " + kBody.toStdString());
    EXPECT_TRUE(allConnectionsClosed());
}

// A client that writes its whole request before it reads anything: the answer must survive
// however much it sends. Up to the linger limit the end is orderly, never a reset.
TEST_F(TcpServerComponentTest, ClientThatSendsBeforeReadingReceivesTheWholeAnswer) {
    const QString script = QStringLiteral(R"(
import socket, sys
client = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=15)
try:
    client.sendall(b"GET / HTTP/1.1\r\nX-Fill: " + b"a" * int(sys.argv[2]) + b"\r\n\r\n")
    client.shutdown(socket.SHUT_WR)
except OSError:
    pass
)") + kPythonReadToEnd + QStringLiteral(R"(
sys.stdout.buffer.write(end.encode() + b"\n" + received)
)");
    struct Case {
        int requestBytes;
        bool orderlyEnd;
    };
    for (const Case c : {Case{16 * 1024, true}, Case{1024 * 1024, false}}) {
        const ProcessResult result = run(
            "python3", {"-c", script, QString::number(m_port), QString::number(c.requestBytes)});
        ASSERT_TRUE(result.finished) << c.requestBytes;
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        const qsizetype lineEnd = result.out.indexOf('\n');
        EXPECT_EQ(result.out.mid(lineEnd + 1).toStdString(), kAnswer.toStdString())
            << c.requestBytes;
        if (c.orderlyEnd) {
            EXPECT_EQ(result.out.left(lineEnd).toStdString(), "eof") << c.requestBytes;
        }
        EXPECT_TRUE(allConnectionsClosed()) << c.requestBytes;
    }
}

// After its answer the server goes on reading until the client closes: bytes the client sends
// late are taken quietly, where a server that had already closed would answer them with a reset.
TEST_F(TcpServerComponentTest, AfterTheAnswerTheServerReadsUntilTheClientCloses) {
    const char* script = R"(
import hashlib, socket, sys, time
client = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=15)
client.sendall(b"GET / HTTP/1.1\r\n\r\n")
received = b""
while True:
    chunk = client.recv(65536)
    if not chunk:
        break
    received += chunk
client.sendall(b"late bytes")
time.sleep(0.3)
try:
    end = "eof" if client.recv(1) == b"" else "data"
except OSError:
    end = "reset"
sys.stdout.buffer.write(end.encode() + b"\n" + received)
)";
    const ProcessResult result = run("python3", {"-c", script, QString::number(m_port)});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.out.toStdString(), "eof\n" + kAnswer.toStdString());
    EXPECT_TRUE(allConnectionsClosed());
}

// Clients that never send and never close, and clients that reset at once, are all closed
// within the linger bound, leaving no descriptor behind.
TEST_F(TcpServerComponentTest, EveryConnectionIsClosedWithinItsBound) {
    const int descriptorsBefore = OpenDescriptorCount();
    {
        std::vector<std::unique_ptr<RawClient>> silent;
        std::vector<std::unique_ptr<RawClient>> resetting;
        for (int i = 0; i < 5; ++i) {
            silent.push_back(std::make_unique<RawClient>(m_port));
            resetting.push_back(std::make_unique<RawClient>(m_port));
            ASSERT_TRUE(silent.back()->connected());
            ASSERT_TRUE(resetting.back()->connected());
            resetting.back()->reset();
        }
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return m_clientsSeen.size() == 10; }, kWaitMilliseconds));
        for (const auto& client : silent) {
            EXPECT_EQ(client->readToEnd().toStdString(), kAnswer.toStdString());
            EXPECT_FALSE(client->wasReset());
        }
        // The silent clients still hold their sockets open here: the server ends them itself.
        EXPECT_TRUE(allConnectionsClosed());
    }
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
}

TEST_F(TcpServerComponentTest, AThousandClientsAtOnceAreAllAnswered) {
    constexpr int kClients = 1000;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    std::vector<QByteArray> received(kClients);
    int ended = 0;
    for (int i = 0; i < kClients; ++i) {
        auto client = std::make_unique<QTcpSocket>();
        QTcpSocket* socket = client.get();
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [socket, &received, i] { received[i] += socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [&ended] { ++ended; });
        socket->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
        clients.push_back(std::move(client));
    }
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended == kClients; }, 60000)) << ended;
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(received[i].toStdString(), kAnswer.toStdString()) << i;
    }
    EXPECT_EQ(QSet<QString>(m_clientsSeen.cbegin(), m_clientsSeen.cend()).size(), kClients);
    EXPECT_TRUE(allConnectionsClosed());
}

TEST_F(TcpServerComponentTest, CurrentClientNamesTheClientOnlyInsideItsEvent) {
    EXPECT_EQ(m_server->currentClient(), "");
    RawClient first(m_port);
    RawClient second(m_port);
    EXPECT_EQ(first.readToEnd().toStdString(), kAnswer.toStdString());
    EXPECT_EQ(second.readToEnd().toStdString(), kAnswer.toStdString());
    ASSERT_EQ(m_clientsSeen.size(), 2);
    EXPECT_FALSE(m_clientsSeen[0].isEmpty());
    EXPECT_NE(m_clientsSeen[0], m_clientsSeen[1]);
    EXPECT_EQ(m_server->currentClient(), "");
    EXPECT_FALSE(m_server->sendToClient(m_clientsSeen[0], "late"));
}

// Only the text the component gave names the client: a text that merely looks like it (the
// serial number alone or with another address, the number written otherwise, the address
// alone) neither sends to nor closes the connection.
TEST_F(TcpServerComponentTest, OnlyTheClientsOwnTextReachesIt) {
    QList<bool> forgedSends;
    m_handle = [&](const QString& client) {
        const qsizetype mark = client.lastIndexOf(u'#');
        ASSERT_GT(mark, 0) << client.toStdString();
        const QString serial = client.mid(mark + 1);
        const QString forgeries[] = {
            QString(),
            u'#' + serial,
            QStringLiteral("10.9.8.7:1#") + serial,
            client.left(mark + 1) + u'0' + serial,
            client + u' ',
            client.left(mark),
        };
        for (const QString& forged : forgeries) {
            forgedSends.append(m_server->sendToClient(forged, "forged"));
            m_server->disconnectClient(forged);
        }
        EXPECT_TRUE(m_server->sendToClient(client, kAnswer));
        m_server->disconnectClient(client);
    };
    EXPECT_EQ(RawClient(m_port).readToEnd().toStdString(), kAnswer.toStdString());
    EXPECT_EQ(forgedSends, QList<bool>(6, false));
    EXPECT_TRUE(allConnectionsClosed());
}

// An answer far larger than the system takes at once, given in two parts, arrives whole and in
// order, also at a client that closed its sending side right after its request and reads only
// afterwards; the connection then ends in order and is closed.
TEST_F(TcpServerComponentTest, ALargeAnswerArrivesWholeEvenAfterTheClientStoppedSending) {
    const QString script = QStringLiteral(R"(
import hashlib, socket, sys, time
client = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=15)
client.sendall(b"GET / HTTP/1.1\r\n\r\n")
if sys.argv[2] == "half-close":
    client.shutdown(socket.SHUT_WR)
time.sleep(0.3)
)") + kPythonReadToEnd + QStringLiteral(R"(
print(end, len(received), hashlib.sha256(received).hexdigest())
)");
    QByteArray large(8 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>('a' + i % 23);
    }
    const QByteArray tail = "-and the tail";
    m_handle = [&](const QString& client) {
        m_server->sendToClient(client, large);
        m_server->sendToClient(client, tail);
        m_server->disconnectClient(client);
    };
    for (const char* mode : {"half-close", "open"}) {
        const ProcessResult result = run("python3", {"-c", script, QString::number(m_port), mode});
        ASSERT_TRUE(result.finished) << mode;
        EXPECT_EQ(result.exitCode, 0) << mode << result.err.toStdString();
        const QByteArray expected =
            "eof " + QByteArray::number(large.size() + tail.size()) + ' ' +
            QCryptographicHash::hash(large + tail, QCryptographicHash::Sha256).toHex() + '\n';
        EXPECT_EQ(result.out.toStdString(), expected.toStdString()) << mode;
        EXPECT_TRUE(allConnectionsClosed()) << mode;
    }
}

TEST_F(TcpServerComponentTest, WritingTheListeningPort) {
    // The same port again keeps the listener: a connection still waiting in its queue is
    // answered, as is one made right after.
    RawClient queued(m_port);
    ASSERT_TRUE(queued.connected());
    m_server->setListeningPort(m_port);
    EXPECT_EQ(m_server->listeningPort(), m_port);
    RawClient after(m_port);
    EXPECT_EQ(queued.readToEnd().toStdString(), kAnswer.toStdString());
    EXPECT_EQ(after.readToEnd().toStdString(), kAnswer.toStdString());

    // 0 stops listening.
    m_server->setListeningPort(0);
    EXPECT_EQ(m_server->listeningPort(), 0);
    EXPECT_FALSE(RawClient(m_port).connected());

    // Another port moves the listener there.
    const int otherPort = FreePort();
    m_server->setListeningPort(otherPort);
    EXPECT_EQ(m_server->listeningPort(), otherPort);
    EXPECT_FALSE(RawClient(m_port).connected());
    EXPECT_EQ(RawClient(otherPort).readToEnd().toStdString(), kAnswer.toStdString());

    // A port in use leaves it not listening; writing it again once free listens there.
    auto occupant = std::make_unique<QTcpServer>();
    ASSERT_TRUE(occupant->listen(QHostAddress::Any, static_cast<quint16>(m_port)));
    m_server->setListeningPort(m_port);
    EXPECT_EQ(m_server->listeningPort(), 0);
    EXPECT_FALSE(RawClient(otherPort).connected());
    occupant.reset();
    m_server->setListeningPort(m_port);
    EXPECT_EQ(m_server->listeningPort(), m_port);
    EXPECT_EQ(RawClient(m_port).readToEnd().toStdString(), kAnswer.toStdString());
    EXPECT_TRUE(allConnectionsClosed());
}

TEST_F(TcpServerComponentTest, AFailedListenIsRaisedOnceUntilAListenSucceeds) {
    m_server->setListeningPort(0);
    auto occupant = std::make_unique<QTcpServer>();
    ASSERT_TRUE(occupant->listen(QHostAddress::Any, static_cast<quint16>(m_port)));

    // Held from the start: raised from the event loop, not inside the constructor.
    TcpServerComponent held(m_port);
    QSignalSpy failed(&held, &TcpServerComponent::listenFailed);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_TRUE(failed.wait(kWaitMilliseconds));
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toInt(), m_port);

    // Further attempts, with a closed listener between them, are the same failure.
    held.setListeningPort(m_port);
    held.setListeningPort(0);
    held.setListeningPort(m_port);
    QTest::qWait(50);
    EXPECT_EQ(failed.count(), 1);

    // Freed: it listens, and a new failure after that is raised again.
    occupant.reset();
    held.setListeningPort(m_port);
    EXPECT_EQ(held.listeningPort(), m_port);
    held.setListeningPort(0);
    occupant = std::make_unique<QTcpServer>();
    ASSERT_TRUE(occupant->listen(QHostAddress::Any, static_cast<quint16>(m_port)));
    held.setListeningPort(m_port);
    EXPECT_TRUE(failed.wait(kWaitMilliseconds));
    EXPECT_EQ(failed.count(), 2);
}

}  // namespace
}  // namespace quorvane::shell
