#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <memory>
#include <thread>

namespace quorvane::pipeline {

// What the output writer asks of the disk. The file system is the real one; tests put a
// scripted disk in its place to hold the writer up or make it fail.
class OutputDisk {
public:
    virtual ~OutputDisk() = default;
    // Replaces the whole file; on failure the old file stays whole. True when it was replaced.
    virtual bool replaceFile(const QString& path, const QByteArray& bytes) = 0;
    // Appends to the end of the file, creating it when missing; gives how many bytes, from the
    // first on, reached it.
    virtual qsizetype appendToFile(const QString& path, const QByteArray& bytes) = 0;
};

// ReplaceFileAtomically and AppendToFile on the real file system.
std::unique_ptr<OutputDisk> FileSystemDisk();

// Writes the output files and one log file on a thread of its own, so that whoever hands the
// documents over never waits on the disk. Files: the newest document of each file wins; while
// the disk is busy a newer document replaces the one still waiting, so nothing piles up and no
// file ever gets an older document after a newer one. A failed replace is not retried. Log
// lines: written in the order handed over; while the disk does not take them they wait, up to
// kLogBacklogBytes, beyond which the oldest waiting lines are dropped and, once the disk takes
// lines again, one line in their place says how many. Lines the disk refused are tried again
// after kLogRetryMilliseconds. Every method may be called from any thread.
class OutputWriter {
public:
    static constexpr qsizetype kLogBacklogBytes = 1024 * 1024;
    static constexpr int kLogRetryMilliseconds = 500;

    explicit OutputWriter(QString logPath, std::unique_ptr<OutputDisk> disk = FileSystemDisk());
    // Finishes with kCloseMilliseconds as the bound.
    ~OutputWriter();
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;

    // Hands over the newest document of the file at `path`.
    void replaceFile(const QString& path, QByteArray document);
    // Hands over one whole line (line end included) for the end of the log file.
    void appendLogLine(QByteArray line);

    // True once everything handed over before the call has been dealt with: files replaced (or
    // failed), log lines written (or dropped and counted). False when the deadline comes first.
    bool waitUntilWritten(QDeadlineTimer deadline);
    // Writes what is waiting until the deadline, then ends the thread; anything handed over
    // later is ignored. A disk that still holds the thread at the deadline keeps it, and the
    // call returns false without waiting for it.
    bool finish(QDeadlineTimer deadline);

    static constexpr int kCloseMilliseconds = 2000;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// The log line's message that stands for `count` dropped lines.
QString DroppedLogLinesMessage(quint64 count);

// The program's writer: it writes into the program directory and appends to the data log
// there. Started with its first use; it lives until the process ends.
OutputWriter& ProgramOutputWriter();

// Finishes the program's writer (see OutputWriter::finish) when it has been started; true when
// nothing was left waiting.
bool FinishProgramOutputWriter(QDeadlineTimer deadline);

}  // namespace quorvane::pipeline
