#include "world/ChatLogFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <utility>

namespace qp {
namespace {

const QRegularExpression CHAT_LOG_NAME(QStringLiteral("^chat-\\d{4}-\\d{2}-\\d{2}\\.log$"));
// Lines arrive in bursts: the writer gathers them this long, so that a busy chat costs one write
// (and one wake of the writer) now and then instead of one a line.
constexpr std::chrono::milliseconds CHAT_LOG_GATHER(200);
// What lastLines reads of a file's end at first; it doubles until enough lines are in.
constexpr qint64 CHAT_LOG_TAIL_BYTES = 64 * 1024;

// The last `count` lines of one file, oldest first (empty lines skipped).
QStringList chatLogTail(const QString& path, int count) {
    QFile file(path);
    if (count <= 0 || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const qint64 size = file.size();
    qint64 length = CHAT_LOG_TAIL_BYTES;
    for (;;) {
        const qint64 start = std::max<qint64>(0, size - length);
        if (!file.seek(start)) {
            return {};
        }
        QList<QByteArray> rows = file.read(size - start).split('\n');
        // A read that starts inside the file starts inside a line: that line is not whole.
        if (start > 0) {
            rows.removeFirst();
        }
        QStringList lines;
        for (auto row = rows.crbegin(); row != rows.crend() && lines.size() < count; ++row) {
            const QByteArray text = row->endsWith('\r') ? row->chopped(1) : *row;
            if (!text.isEmpty()) {
                lines.prepend(QString::fromUtf8(text));
            }
        }
        if (lines.size() >= count || start == 0) {
            return lines;
        }
        length *= 2;
    }
}

} // namespace

QString ChatLogFile::fileName(const QDate& day) {
    return QStringLiteral("chat-%1.log").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

QStringList ChatLogFile::lastLines(const QString& directory, int count) {
    if (directory.isEmpty()) {
        return {};
    }
    // The names sort by day.
    const QStringList names =
        QDir(directory).entryList({QStringLiteral("chat-*.log")}, QDir::Files, QDir::Name | QDir::Reversed);
    QStringList lines;
    for (const QString& name : names) {
        if (lines.size() >= count) {
            break;
        }
        if (!CHAT_LOG_NAME.match(name).hasMatch()) {
            continue;
        }
        lines = chatLogTail(QDir(directory).filePath(name), count - static_cast<int>(lines.size())) + lines;
    }
    return lines;
}

ChatLogFile::ChatLogFile(QString directory) : m_directory(std::move(directory)), m_writer([this] { run(); }) {}

ChatLogFile::~ChatLogFile() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writer.join();
}

void ChatLogFile::append(const QDateTime& when, const QString& text) {
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    Pending pending{when.date(), (when.toString(QStringLiteral("HH:mm:ss ")) + line + QLatin1Char('\n')).toUtf8()};
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        first = m_queue.empty();
        m_queue.push_back(std::move(pending));
    }
    // A writer that has lines already is gathering them, or will look at the queue again.
    if (first) {
        m_wake.notify_one();
    }
}

void ChatLogFile::flush() {
    std::unique_lock lock(m_mutex);
    m_flushing = true;
    m_wake.notify_one();
    m_done.wait(lock, [this] { return m_queue.empty() && !m_writing; });
    m_flushing = false;
}

// The writer: gathers lines for a moment, takes the whole queue at once, appends it day by day,
// and hands the bytes to the system before it waits again. It ends once it is asked to and the queue is empty.
void ChatLogFile::run() {
    QFile file;
    QDate openDay;
    std::vector<Pending> batch;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) {
            return;
        }
        m_wake.wait_for(lock, CHAT_LOG_GATHER, [this] { return m_stopping || m_flushing; });
        batch.swap(m_queue);
        m_writing = true;
        lock.unlock();

        bool ok = true;
        QDate unopened; // a day whose file did not open in this batch is not tried line by line
        for (const Pending& pending : batch) {
            if (pending.day == unopened) {
                continue;
            }
            if (!file.isOpen() || pending.day != openDay) {
                if (file.isOpen() && !file.flush()) {
                    ok = false;
                }
                file.close();
                file.setFileName(QDir(m_directory).filePath(fileName(pending.day)));
                openDay = pending.day;
                if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
                    ok = false;
                    unopened = pending.day;
                    continue;
                }
            }
            if (file.write(pending.bytes) != pending.bytes.size()) {
                ok = false;
            }
        }
        if (file.isOpen() && !file.flush()) {
            ok = false;
        }
        if (!ok) {
            // Opened again with the next batch: the folder may come back.
            file.close();
            m_failed.store(true);
        }
        batch.clear();

        lock.lock();
        m_writing = false;
        m_done.notify_all();
    }
}

} // namespace qp
