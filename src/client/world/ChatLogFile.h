#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qp {

// The chat kept on disk: one UTF-8 text file a day in the Data directory ("chat-2026-12-13.log"),
// a line "HH:mm:ss text" for each chat line, by local time. append() only queues the line; a
// writer thread of its own gathers the lines of 0.2 s, appends them to the day's file and hands
// them to the system, so a slow disk never holds up the window and a crash loses at most the
// lines of that moment. flush() and the destructor write what is queued before they return. A file that cannot be
// opened or written loses those lines, sets failed() and is tried again with the next batch.
class ChatLogFile {
public:
    // "chat-yyyy-MM-dd.log"
    static QString fileName(const QDate& day);
    // The last `count` lines of the newest logs in `directory` (going back to the days before
    // when the newest has fewer), oldest first; reads only the files' ends.
    static QStringList lastLines(const QString& directory, int count);

    explicit ChatLogFile(QString directory);
    ~ChatLogFile();
    ChatLogFile(const ChatLogFile&) = delete;
    ChatLogFile& operator=(const ChatLogFile&) = delete;

    // Queues one line said at `when`; a line break inside `text` becomes a blank, so that each
    // chat line stays one line of the file.
    void append(const QDateTime& when, const QString& text);
    // Waits until every line queued so far has been written (or has failed).
    void flush();
    // True once a line could not be written.
    bool failed() const { return m_failed.load(); }

    const QString& directory() const { return m_directory; }

private:
    struct Pending {
        QDate day;
        QByteArray bytes;
    };

    void run();

    const QString m_directory;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<Pending> m_queue;
    bool m_writing = false;
    bool m_flushing = false;
    bool m_stopping = false;
    std::atomic<bool> m_failed{false};
    std::thread m_writer;
};

} // namespace qp
