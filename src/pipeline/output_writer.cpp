#include "pipeline/output_writer.h"

#include <pthread.h>

#include <QList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "pipeline/file_replace.h"
#include "pipeline/log_writer.h"
#include "platform/program_directory.h"

namespace quorvane::pipeline {

namespace {

using Clock = std::chrono::steady_clock;

class RealDisk : public OutputDisk {
public:
    bool replaceFile(const QString& path, const QByteArray& bytes) override {
        return ReplaceFileAtomically(path, bytes);
    }
    qsizetype appendToFile(const QString& path, const QByteArray& bytes) override {
        return AppendToFile(path, bytes);
    }
};

// Waits on `condition` until `done` holds or the deadline passes; gives done().
template <typename Done>
bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
               const QDeadlineTimer& deadline, Done done) {
    while (!done()) {
        if (deadline.isForever()) {
            condition.wait(lock);
        } else if (deadline.hasExpired() ||
                   condition.wait_for(lock, deadline.remainingTimeAsDuration()) ==
                       std::cv_status::timeout) {
            return done();
        }
    }
    return true;
}

}  // namespace

QString DroppedLogLinesMessage(quint64 count) {
    return QStringLiteral("磁盘未响应，丢弃了 %1 行数据日志").arg(count);
}

struct OutputWriter::State {
    State(QString log, std::unique_ptr<OutputDisk> outputDisk)
        : logPath(std::move(log)), disk(std::move(outputDisk)) {}

    // One piece of the log bytes taken in one go, so that what the disk did not take can be
    // put back as it was.
    struct Piece {
        enum class Kind { Rest, Notice, Line };
        Kind kind;
        qsizetype size;
    };
    struct LogBatch {
        QByteArray bytes;
        std::vector<Piece> pieces;
        quint64 noticeCount = 0;
    };

    bool logWaiting() const { return !lines.empty() || !lineRest.isEmpty() || droppedLines > 0; }

    void dropOldestBeyondBound() {
        while (lineBytes > kLogBacklogBytes && !lines.empty()) {
            lineBytes -= lines.front().size();
            lines.pop_front();
            ++droppedLines;
        }
    }

    LogBatch takeLog() {
        LogBatch batch;
        auto add = [&batch](Piece::Kind kind, const QByteArray& bytes) {
            batch.bytes += bytes;
            batch.pieces.push_back({kind, bytes.size()});
        };
        if (!lineRest.isEmpty()) {
            add(Piece::Kind::Rest, std::exchange(lineRest, {}));
        }
        if (droppedLines > 0) {
            batch.noticeCount = std::exchange(droppedLines, 0);
            add(Piece::Kind::Notice, LogLineBytes(DroppedLogLinesMessage(batch.noticeCount)));
        }
        batch.bytes.reserve(batch.bytes.size() + lineBytes);
        for (const QByteArray& line : lines) {
            add(Piece::Kind::Line, line);
        }
        lines.clear();
        lineBytes = 0;
        return batch;
    }

    // What of `batch` the disk did not take goes back in front of the waiting lines: a piece
    // it took in part becomes the rest that goes first, a notice it did not start is counted
    // again, lines it did not start wait again (within the bound).
    void putBack(const LogBatch& batch, qsizetype landed) {
        std::deque<QByteArray> again;
        qsizetype start = 0;
        for (const Piece& piece : batch.pieces) {
            const qsizetype end = start + piece.size;
            if (landed >= end) {
                // Taken whole.
            } else if (landed > start || piece.kind == Piece::Kind::Rest) {
                lineRest = batch.bytes.mid(qMax(landed, start), end - qMax(landed, start));
            } else if (piece.kind == Piece::Kind::Notice) {
                droppedLines += batch.noticeCount;
            } else {
                again.push_back(batch.bytes.mid(start, piece.size));
                lineBytes += piece.size;
            }
            start = end;
        }
        lines.insert(lines.begin(), std::make_move_iterator(again.begin()),
                     std::make_move_iterator(again.end()));
        dropOldestBeyondBound();
    }

    // Makes one change of the waiting work, unless the writer is closing, and wakes the
    // thread when it waits for work.
    template <typename Change>
    void handOver(Change change) {
        bool wake = false;
        {
            std::lock_guard lock(mutex);
            if (closing) {
                return;
            }
            change();
            ++handedOver;
            wake = writerWaiting;
        }
        if (wake) {
            workArrived.notify_one();
        }
    }

    void run();

    const QString logPath;
    const std::unique_ptr<OutputDisk> disk;

    std::mutex mutex;
    std::condition_variable workArrived;
    std::condition_variable progress;

    // The newest waiting document of each file, in the order the files were first handed over.
    QList<std::pair<QString, QByteArray>> files;
    std::deque<QByteArray> lines;
    qsizetype lineBytes = 0;
    // The end of a line that the disk took only in part: it goes first and is never dropped.
    QByteArray lineRest;
    quint64 droppedLines = 0;
    // After the disk refused log bytes they wait until then.
    Clock::time_point logRetryAt{};

    quint64 handedOver = 0;
    // Every handover up to this count has been dealt with.
    quint64 settled = 0;
    bool writerWaiting = false;
    bool closing = false;
    std::atomic<bool> stopping = false;
    bool ended = false;
};

void OutputWriter::State::run() {
    pthread_setname_np(pthread_self(), "quorvane-out");
    std::unique_lock lock(mutex);
    while (!stopping) {
        const bool logDue = logWaiting() && Clock::now() >= logRetryAt;
        if (files.isEmpty() && !logDue) {
            writerWaiting = true;
            if (logWaiting()) {
                workArrived.wait_until(lock, logRetryAt);
            } else {
                workArrived.wait(lock);
            }
            writerWaiting = false;
            continue;
        }
        const quint64 generation = handedOver;
        const QList<std::pair<QString, QByteArray>> batchFiles = std::exchange(files, {});
        const LogBatch log = logDue ? takeLog() : LogBatch();
        const bool logLeftWaiting = logWaiting();
        lock.unlock();

        for (const auto& [path, document] : batchFiles) {
            if (stopping) {
                break;
            }
            disk->replaceFile(path, document);
        }
        const qsizetype landed = log.bytes.isEmpty() || stopping
                                     ? log.bytes.size()
                                     : disk->appendToFile(logPath, log.bytes);

        lock.lock();
        if (stopping) {
            break;
        }
        if (landed < log.bytes.size()) {
            putBack(log, landed);
            logRetryAt = Clock::now() + std::chrono::milliseconds(kLogRetryMilliseconds);
        } else if (!logLeftWaiting) {
            settled = generation;
        }
        progress.notify_all();
    }
    ended = true;
    progress.notify_all();
}

OutputWriter::OutputWriter(QString logPath, std::unique_ptr<OutputDisk> disk)
    : m_state(std::make_shared<State>(std::move(logPath), std::move(disk))) {
    // The thread holds the state too: a thread that the disk keeps beyond finish() still finds
    // it when the disk lets go.
    m_thread = std::thread([state = m_state] { state->run(); });
}

OutputWriter::~OutputWriter() {
    finish(QDeadlineTimer(kCloseMilliseconds));
}

void OutputWriter::replaceFile(const QString& path, QByteArray document) {
    State& s = *m_state;
    s.handOver([&] {
        auto waiting = std::find_if(s.files.begin(), s.files.end(),
                                    [&](const auto& file) { return file.first == path; });
        if (waiting != s.files.end()) {
            waiting->second = std::move(document);
        } else {
            s.files.append({path, std::move(document)});
        }
    });
}

void OutputWriter::appendLogLine(QByteArray line) {
    State& s = *m_state;
    s.handOver([&] {
        s.lineBytes += line.size();
        s.lines.push_back(std::move(line));
        s.dropOldestBeyondBound();
    });
}

bool OutputWriter::waitUntilWritten(QDeadlineTimer deadline) {
    State& s = *m_state;
    std::unique_lock lock(s.mutex);
    const quint64 target = s.handedOver;
    return WaitUntil(lock, s.progress, deadline, [&] { return s.settled >= target || s.ended; }) &&
           s.settled >= target;
}

bool OutputWriter::finish(QDeadlineTimer deadline) {
    State& s = *m_state;
    {
        std::lock_guard lock(s.mutex);
        s.closing = true;
    }
    const bool written = waitUntilWritten(deadline);
    bool ended = false;
    {
        std::unique_lock lock(s.mutex);
        s.stopping = true;
        s.workArrived.notify_one();
        // A waiting thread ends at once; one that the disk holds is not waited for.
        ended = WaitUntil(lock, s.progress, deadline, [&] { return s.ended; });
    }
    if (m_thread.joinable()) {
        if (ended) {
            m_thread.join();
        } else {
            m_thread.detach();
        }
    }
    return written;
}

std::unique_ptr<OutputDisk> FileSystemDisk() {
    return std::make_unique<RealDisk>();
}

namespace {
std::atomic<OutputWriter*> g_programWriter = nullptr;
}

OutputWriter& ProgramOutputWriter() {
    // Never deleted: at exit a disk that does not answer may still hold the thread.
    static OutputWriter* const writer = [] {
        auto* created = new OutputWriter(platform::ProgramFilePath(kDataLogFileName));
        g_programWriter = created;
        return created;
    }();
    return *writer;
}

bool FinishProgramOutputWriter(QDeadlineTimer deadline) {
    OutputWriter* writer = g_programWriter;
    return writer == nullptr || writer->finish(deadline);
}

}  // namespace quorvane::pipeline
