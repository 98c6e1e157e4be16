// The chat log file on its own (no widgets): what it writes where, what it reads back, and how
// it fails. Its writer thread makes it a ThreadSanitizer subject too.
#include "world/ChatLogFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using qp::ChatLogFile;

// Reads a file as UTF-8 lines. A file that cannot be opened yields an empty list.
QStringList chatFileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Splitting text that ends in LF leaves an empty last element. It is dropped, so a file
    // holding "a" followed by LF counts as one line.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// ASSERT_TRUE is allowed here only because the function returns void.
void writeChatFile(const QString& path, const QStringList& lines) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const QString& line : lines) {
        file.write((line + QLatin1Char('\n')).toUtf8());
    }
}

TEST(ChatLogFileTest, LinesGoToTheFileOfTheirDayWithTheirTime) {
    QTemporaryDir dir;
    const QDate day(2026, 12, 13);
    {
        ChatLogFile log(dir.path());
        // One second before midnight of the previous day: the line goes to chat-2026-12-12.log,
        // chosen by the line's timestamp.
        log.append(QDateTime(day.addDays(-1), QTime(23, 59, 58)), QStringLiteral("青云子：夜深了"));
        // Each line break becomes a space. A CR LF pair therefore yields two spaces, as the
        // expected first line shows.
        log.append(QDateTime(day, QTime(0, 0, 1)), QStringLiteral("玄机子：第一行\n第二行\r\n第三行"));
        // Many lines while the writer is busy: none is lost, the order holds.
        for (int n = 1; n <= 500; ++n) {
            log.append(QDateTime(day, QTime(8, 0, 0)), QStringLiteral("第 %1 句").arg(n));
        }
        // Nothing has failed yet, because the temporary folder is writable.
        EXPECT_FALSE(log.failed());
    } // the destructor writes what is queued

    EXPECT_EQ(ChatLogFile::fileName(day), QStringLiteral("chat-2026-12-13.log"));
    EXPECT_EQ(chatFileLines(QDir(dir.path()).filePath(QStringLiteral("chat-2026-12-12.log"))),
              QStringList{QStringLiteral("23:59:58 青云子：夜深了")});
    const QStringList lines = chatFileLines(QDir(dir.path()).filePath(ChatLogFile::fileName(day)));
    ASSERT_EQ(lines.size(), 501);
    // 1 + 500 = 501 lines: the multi-line message took a single line.
    EXPECT_EQ(lines.first(), QStringLiteral("00:00:01 玄机子：第一行 第二行  第三行"));
    for (int n = 1; n <= 500; ++n) {
        ASSERT_EQ(lines[n], QStringLiteral("08:00:00 第 %1 句").arg(n));
    }
}

TEST(ChatLogFileTest, TheLastLinesComeFromTheNewestFilesOldestFirst) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // An empty folder yields no lines.
    EXPECT_TRUE(ChatLogFile::lastLines(dir.path(), 5).isEmpty());

    writeChatFile(folder.filePath(QStringLiteral("chat-2026-12-11.log")),
                  {QStringLiteral("21:00:00 甲"), QStringLiteral("21:00:01 乙"), QStringLiteral("21:00:02 丙")});
    // More than the first read of a file's end (64 KiB), with a Windows line ending among them.
    QStringList big;
    // Each line takes about 50 UTF-8 bytes (a 9-byte time, 12 three-byte characters, the number
    // and the tail), so 3000 lines come to roughly 150 KB, well past 64 KiB.
    for (int n = 1; n <= 3000; ++n) {
        big << QStringLiteral("09:00:00 道友可曾见过北冥灵草？第 %1 句").arg(n);
    }
    // The last line is written ending in CR LF. The chop below restores the expected value, so
    // lastLines must strip the CR.
    big[2999] += QLatin1Char('\r');
    writeChatFile(folder.filePath(QStringLiteral("chat-2026-12-12.log")), big);
    big[2999].chop(1);
    // Not chat logs.
    writeChatFile(folder.filePath(QStringLiteral("chat-backup.log")), {QStringLiteral("不是聊天记录")});
    writeChatFile(folder.filePath(QStringLiteral("notes.txt")), {QStringLiteral("不是聊天记录")});

    // mid(2998) is the last two lines.
    EXPECT_EQ(ChatLogFile::lastLines(dir.path(), 2), big.mid(2998));
    EXPECT_EQ(ChatLogFile::lastLines(dir.path(), 3000), big);
    // 3002 lines reach two lines into the older file, whose lines come first.
    EXPECT_EQ(ChatLogFile::lastLines(dir.path(), 3002), QStringList({QStringLiteral("21:00:01 乙"), QStringLiteral("21:00:02 丙")}) + big);
    // Asking for more than exist yields all 3 + 3000 = 3003 lines. The backup and notes files are
    // not counted.
    EXPECT_EQ(ChatLogFile::lastLines(dir.path(), 9999).size(), 3003);
    // An empty folder path yields nothing rather than reading the working directory.
    EXPECT_TRUE(ChatLogFile::lastLines(QString(), 5).isEmpty());
}

TEST(ChatLogFileTest, AFolderThatCannotBeWrittenFailsQuietlyAndIsTriedAgain) {
    QTemporaryDir dir;
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("missing"));
    const QDateTime when(QDate(2026, 12, 13), QTime(10, 0, 0));
    // The folder does not exist, and the log does not create it.
    ChatLogFile log(missing);
    log.append(when, QStringLiteral("丢了"));
    // flush waits for the writer, so failed() is settled when it is read.
    log.flush();
    EXPECT_TRUE(log.failed());

    // Once the folder exists, the next line is written. The failure is not permanent, and the
    // first line stays lost.
    ASSERT_TRUE(QDir().mkpath(missing));
    log.append(when, QStringLiteral("记下了"));
    log.flush();
    EXPECT_EQ(chatFileLines(QDir(missing).filePath(ChatLogFile::fileName(when.date()))),
              QStringList{QStringLiteral("10:00:00 记下了")});
}

} // namespace
