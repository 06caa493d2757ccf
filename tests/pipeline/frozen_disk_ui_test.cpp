// The program with its directory on a file system that is frozen (fsfreeze) while frames
// come in. Needs root for the loop mount and the freeze; skipped otherwise.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "support/file_contents.h"
#include "support/pty_pair.h"

namespace quorvane::pipeline {
namespace {

using quorvane::testing::ReadWholeFile;
using quorvane::testing::WaitUntil;
using Clock = std::chrono::steady_clock;

// An answer held up by the frozen disk waits until the thaw, seconds later; a busy machine
// delays one by far less. How fast the answers are is measured by the benchmarks.
constexpr auto kAnswerBound = std::chrono::milliseconds(1000);

QByteArray FrameWithShotClock(int seconds) {
    return QByteArray::fromHex("21003B0900") + static_cast<char>(seconds) +
           QByteArray::fromHex("04ABCD");
}

QByteArray CsvWithShotClock(int seconds) {
    return "time,ShotClock,status1,status2,timestatus,shotclockstatus\r\n9:59," +
           QByteArray::number(seconds) + ",33,0,0,0";
}

// Runs a system tool to its end; its exit code, or -1 when it did not run or end in time.
int RunTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    const bool ended = tool.waitForFinished(30000);
    if (output != nullptr) {
        *output = tool.readAll();
    }
    return ended && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

struct Answer {
    QByteArray bytes;
    Clock::duration took{};
};

// One GET on 127.0.0.1:8180, read until the server closes (at most 2 s).
std::optional<Answer> AskHttp() {
    const auto started = Clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(8180);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    static const char request[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) != sizeof request - 1) {
        ::close(fd);
        return std::nullopt;
    }
    Answer answer;
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 2000) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        answer.bytes.append(buffer, n);
    }
    ::close(fd);
    answer.took = Clock::now() - started;
    return answer;
}

// A loop-mounted ext4 image holding a copy of the program host as its program directory.
class FrozenDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root for a loop mount and fsfreeze";
        }
        for (const char* tool : {"mkfs.ext4", "mount", "umount", "fsfreeze"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty() &&
                QStandardPaths::findExecutable(
                    QString::fromLatin1(tool),
                    {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                    .isEmpty()) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        ASSERT_TRUE(m_dir.isValid());
        const QString image = m_dir.filePath(QStringLiteral("disk.img"));
        QFile imageFile(image);
        ASSERT_TRUE(imageFile.open(QIODevice::WriteOnly) && imageFile.resize(64 << 20));
        imageFile.close();
        ASSERT_EQ(RunTool(QStringLiteral("mkfs.ext4"),
                          {QStringLiteral("-q"), QStringLiteral("-F"), image}),
                  0);
        ASSERT_TRUE(QDir().mkpath(m_mountPoint));
        QByteArray output;
        if (RunTool(QStringLiteral("mount"),
                    {QStringLiteral("-o"), QStringLiteral("loop"), image, m_mountPoint},
                    &output) != 0) {
            GTEST_SKIP() << "loop devices or mount are not available here: "
                         << output.trimmed().toStdString();
        }
        m_mounted = true;

        const QString host = m_mountPoint + QStringLiteral("/bench_host");
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVANE_PROGRAM_HOST), host));
        ASSERT_TRUE(QFile::setPermissions(host, QFile::permissions(host) | QFile::ExeOwner));
        ASSERT_TRUE(m_pty.isReady());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUORVANE_SERIAL_PORTS"), m_pty.portPath());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_host.setProcessEnvironment(environment);
        m_host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_host.start(
            host, {QStringLiteral("--files"), QStringLiteral("--log"), QStringLiteral("--http")});
        ASSERT_EQ(hostLine(), "ready listening=8180");
        // The first byte ends the frame the window starts with.
        ASSERT_TRUE(m_pty.send(QByteArray(1, '\0')));
    }

    void TearDown() override {
        if (m_mounted) {
            thaw();
        }
        if (m_host.state() != QProcess::NotRunning) {
            m_host.closeWriteChannel();
            if (!m_host.waitForFinished(5000)) {
                m_host.kill();
                m_host.waitForFinished(5000);
            }
        }
        if (m_mounted && RunTool(QStringLiteral("umount"), {m_mountPoint}) != 0) {
            RunTool(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountPoint});
        }
    }

    void freeze() {
        ASSERT_EQ(RunTool(QStringLiteral("fsfreeze"), {QStringLiteral("-f"), m_mountPoint}), 0);
    }
    bool thaw() {
        return RunTool(QStringLiteral("fsfreeze"), {QStringLiteral("-u"), m_mountPoint}) == 0;
    }

    // The next line the host prints, without its line end.
    QByteArray hostLine() {
        while (!m_host.canReadLine()) {
            if (!m_host.waitForReadyRead(10000)) {
                return {};
            }
        }
        return m_host.readLine().trimmed();
    }

    // Sends the frame; then both the HTTP answer and the clock label must show its shot clock
    // within a second, every answer coming within the bound.
    void sendAndFollow(int shot) {
        ASSERT_TRUE(m_pty.send(FrameWithShotClock(shot)));
        const QByteArray shown = "\"ShotClock\":\"" + QByteArray::number(shot) + "\"";
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        for (;;) {
            const std::optional<Answer> answer = AskHttp();
            ASSERT_TRUE(answer.has_value()) << "no HTTP answer";
            EXPECT_LT(answer->took, kAnswerBound) << "shot clock " << shot;
            m_slowestAnswer = std::max(m_slowestAnswer, answer->took);
            if (answer->bytes.contains(shown)) {
                break;
            }
            ASSERT_TRUE(Clock::now() < deadline) << "the answer does not show shot clock " << shot;
        }
        m_host.write("clock\n");
        EXPECT_EQ(hostLine(), "clock 9:59.0 " + QByteArray::number(shot) + ".0");
        m_sent.append(FrameWithShotClock(shot));
    }

    // The three files hold the newest frame and the data log every frame sent, in order.
    bool outputsCaughtUp() {
        const int shot = static_cast<quint8>(m_sent.last().at(5));
        const QString file = m_mountPoint + QStringLiteral("/time.");
        if (ReadWholeFile(file + QStringLiteral("csv")) != CsvWithShotClock(shot) ||
            !ReadWholeFile(file + QStringLiteral("xml"))
                 .contains("<ShotClock>" + QByteArray::number(shot) + "</ShotClock>") ||
            !ReadWholeFile(file + QStringLiteral("txt"))
                 .contains("ShotClock.Text = " + QByteArray::number(shot) + "\r\n")) {
            return false;
        }
        QList<QByteArray> lines =
            ReadWholeFile(m_mountPoint + QStringLiteral("/数据日志.log")).split('\n');
        lines.removeLast();
        if (lines.size() != m_sent.size() + 1) {  // the frame the window started with, first
            return false;
        }
        for (int i = 0; i < m_sent.size(); ++i) {
            if (!lines[i + 1].endsWith("   " + m_sent[i].toHex(' ').toUpper() + " \r")) {
                return false;
            }
        }
        return true;
    }

    QTemporaryDir m_dir;
    const QString m_mountPoint = m_dir.filePath(QStringLiteral("program"));
    bool m_mounted = false;
    quorvane::testing::PtyPair m_pty;
    QProcess m_host;
    QList<QByteArray> m_sent;
    Clock::duration m_slowestAnswer{};
};

TEST_F(FrozenDiskTest, ClocksAndAnswersFollowEveryFrameWhileFrozenAndTheFilesCatchUpAfter) {
    int shot = 10;
    for (; shot < 15; ++shot) {
        sendAndFollow(shot);
    }
    ASSERT_TRUE(WaitUntil([&] { return outputsCaughtUp(); }, 2000));

    freeze();
    const auto frozenUntil = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < frozenUntil) {
        sendAndFollow(shot);
        shot = shot == 99 ? 10 : shot + 1;
        WaitUntil([] { return false; }, 20);
    }
    EXPECT_FALSE(outputsCaughtUp());  // the disk really held them back
    ASSERT_TRUE(thaw());
    EXPECT_TRUE(WaitUntil([&] { return outputsCaughtUp(); }, 1000));
    std::printf("%lld frames while frozen, slowest answer %.1f ms\n",
                static_cast<long long>(m_sent.size() - 5),
                std::chrono::duration<double, std::milli>(m_slowestAnswer).count());
}

TEST_F(FrozenDiskTest, ClosingWhileFrozenEndsTheProgramWithinTheBound) {
    sendAndFollow(20);
    freeze();
    sendAndFollow(21);  // the writer now waits on the frozen disk
    const auto closed = Clock::now();
    m_host.closeWriteChannel();  // the host closes the main window with its close button
    EXPECT_TRUE(hostLine().startsWith("final"));
    // Within the 2 s bound the program has let go of everything: its main thread has ended
    // and port 8180 is closed. The kernel keeps the process until the frozen write returns.
    const QString status = QStringLiteral("/proc/%1/status").arg(m_host.processId());
    EXPECT_TRUE(WaitUntil(
        [&] {
            return m_host.state() == QProcess::NotRunning ||
                   ReadWholeFile(status).contains("State:\tZ");
        },
        2500))
        << (Clock::now() - closed).count();
    EXPECT_FALSE(AskHttp().has_value());
    ASSERT_TRUE(thaw());
    ASSERT_TRUE(m_host.waitForFinished(5000));
    EXPECT_EQ(m_host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_host.exitCode(), 0);
}

TEST_F(FrozenDiskTest, WhatWaitsAtCloseIsWrittenWhenTheDiskThawsWithinTheBound) {
    sendAndFollow(30);
    ASSERT_TRUE(WaitUntil([&] { return outputsCaughtUp(); }, 2000));
    freeze();
    sendAndFollow(31);  // its files and its log line now wait on the frozen disk
    const auto closed = Clock::now();
    m_host.closeWriteChannel();
    EXPECT_TRUE(hostLine().startsWith("final"));
    WaitUntil([&] { return Clock::now() - closed >= std::chrono::milliseconds(500); }, 1000);
    EXPECT_FALSE(outputsCaughtUp());
    ASSERT_TRUE(thaw());
    EXPECT_LT(Clock::now() - closed, std::chrono::milliseconds(1500)) << "thawed too late";
    ASSERT_TRUE(m_host.waitForFinished(5000));
    EXPECT_EQ(m_host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_host.exitCode(), 0);
    EXPECT_TRUE(outputsCaughtUp());
}

}  // namespace
}  // namespace quorvane::pipeline
