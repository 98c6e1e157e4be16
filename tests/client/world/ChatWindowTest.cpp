/*
 * Tests ChatWindow against the WorldFixture context. They cover sending typed lines on each
 * channel, checked through the fixture's pushData, and turning server pushes into coloured log
 * lines. They also cover trimming and scroll-following in the log view and writing each shown line
 * to the day's chat log file in the fixture's directory. Helpers find the window's children by
 * object name and read the first and last lines in view through cursorForPosition. Windows come
 * from open(), parented to the fixture's main widget. Tests that reopen delete the old window
 * first, so its log file is complete before the new window reads history from it.
 */
#include "WorldFixture.h"

#include "ui/MarkupText.h"
#include "ui/ReadableColour.h"
#include "world/ChatLogFile.h"
#include "world/ChatView.h"
#include "world/ChatWindow.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <utility>
#include <vector>

namespace {

using qp::ByteSet;
using qp::ChatWindow;

class ChatWindowTest : public WorldFixture {
protected:
    // Sized and shown so that the viewport, its scroll bar and its line positions are laid out
    // before any test reads them.
    ChatWindow* open() {
        auto* chat = new ChatWindow(m_context, &m_main);
        chat->resize(600, 260);
        chat->show();
        return chat;
    }
    static QLineEdit* input(ChatWindow* chat) { return chat->findChild<QLineEdit*>("chatInput"); }
    static QComboBox* channels(ChatWindow* chat) { return chat->findChild<QComboBox*>("channelBox"); }
    static QPushButton* marker(ChatWindow* chat) { return chat->findChild<QPushButton*>("newLinesMarker"); }

    // A push with colour tags. The log should show only the untagged text, ending in the line's
    // number.
    static ByteSet numbered(int n) { return qp::gbk("/#白色/ 青云子：/#亮绿/ 第 ") + std::to_string(n) + " " + qp::gbk("句"); }
    // The text of the first and the last line in view.
    static QString topLine(ChatWindow* chat) { return chat->log()->cursorForPosition(QPoint(4, 4)).block().text(); }
    // The point 4 pixels above the viewport's bottom can fall in an empty block below the last
    // line; the block before it is taken then.
    static QString bottomLine(ChatWindow* chat) {
        const QWidget* viewport = chat->log()->viewport();
        QTextBlock block = chat->log()->cursorForPosition(QPoint(4, viewport->height() - 4)).block();
        return block.text().isEmpty() ? block.previous().text() : block.text();
    }
    // Following means the scroll bar sits at its maximum.
    static bool atBottom(ChatWindow* chat) {
        const QScrollBar* bar = chat->log()->verticalScrollBar();
        return bar->value() == bar->maximum();
    }
    // The chat log files in the Data directory (by day), and their lines (a test that runs over
    // midnight writes two files).
    QStringList logFiles() const {
        // Sorted by name, which with date-form names is by day.
        return QDir(m_dir.path()).entryList({QStringLiteral("chat-*.log")}, QDir::Files, QDir::Name);
    }
    // Empty parts are skipped, so a file's final LF adds no line.
    QStringList logLines() const {
        QStringList lines;
        for (const QString& name : logFiles()) {
            QFile file(QDir(m_dir.path()).filePath(name));
            if (file.open(QIODevice::ReadOnly)) {
                lines += QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            }
        }
        return lines;
    }
};

TEST_F(ChatWindowTest, SendingTheTypedLineOnEachChannel) {
    ChatWindow* chat = open();
    m_context.session.currentPlace.set("K1");
    EXPECT_EQ(chat->findChild<QPushButton*>("sendButton")->text(), QStringLiteral("发送(Enter)"));

    // Enter or the button on an empty line sends nothing.
    QTest::keyClick(input(chat), Qt::Key_Return);
    // Neither Enter nor the button on an empty line sends anything: the expected list below holds
    // only the four sends that follow.
    chat->findChild<QPushButton*>("sendButton")->click();

    // Each channel's item text, paired with the field its record is expected to carry: "1" for the
    // first channel, empty for the rest.
    const std::pair<QString, ByteSet> table[] = {
        {QStringLiteral("附近大喊"), "1"},
        {QStringLiteral("区域传音"), ""},
        {QStringLiteral("世界传音"), ""},
        {QStringLiteral("大千世界"), ""},
    };
    QStringList items;
    for (int i = 0; i < channels(chat)->count(); ++i) {
        items << channels(chat)->itemText(i);
    }
    EXPECT_EQ(items.join(' '), QStringLiteral("附近大喊 区域传音 世界传音 大千世界"));
    std::vector<ByteSet> expected;
    for (const auto& [item, field] : table) {
        channels(chat)->setCurrentText(item);
        // The separator inside the typed text is sent as it is, not escaped.
        input(chat)->setText(QStringLiteral("道友|&|好"));
        QTest::keyClick(input(chat), Qt::Key_Return);
        EXPECT_TRUE(input(chat)->text().isEmpty());
        // Expected record: the fixture's leading field, the text in GBK, the current place, the
        // channel field, then a closing separator.
        expected.push_back("4711|&|" + qp::gbk("道友|&|好") + "|&|K1|&|" + field + "|&|");
    }
    // Lets the queued sends reach the fixture before pushData is read.
    settle();
    EXPECT_EQ(pushData("02"), expected);
    // Sending echoes nothing locally.
    EXPECT_TRUE(chat->log()->toPlainText().isEmpty()); // only the server's push shows a line

    // The programmatic entry sends the text as given.
    chat->broadcast(qp::gbk("/#黄色/ 采得灵草"), "1");
    settle();
    EXPECT_EQ(pushData("02").back(), "4711|&|" + qp::gbk("/#黄色/ 采得灵草") + "|&|K1|&|1|&|");
}

TEST_F(ChatWindowTest, OpeningTheChannelListGoesBackToTheFirstItem) {
    ChatWindow* chat = open();
    channels(chat)->setCurrentIndex(2);
    channels(chat)->showPopup();
    // Opening the popup resets the selection from index 2 back to 0.
    EXPECT_EQ(channels(chat)->currentIndex(), 0);
    channels(chat)->hidePopup();
}

TEST_F(ChatWindowTest, PushesAppendLinesInOrder) {
    ChatWindow* chat = open();
    chat->onChatPush(qp::gbk("没有颜色标记"));
    chat->onChatPush(ByteSet());
    // An untagged push and an empty push both show nothing.
    EXPECT_TRUE(chat->log()->toPlainText().isEmpty());
    chat->onChatPush(qp::gbk("/#白色/ 青云子：/#亮绿/ 有人吗"));
    chat->appendNotice(qp::gbk("/#红色/ 提示：/#白色/ 灵气涌动"));
    EXPECT_EQ(chat->log()->toPlainText(), QStringLiteral("青云子：有人吗\n提示：灵气涌动"));
}

TEST_F(ChatWindowTest, EveryColourReadsOnTheLog) {
    ChatWindow* chat = open();
    const QColor background = chat->log()->palette().color(QPalette::Base);
    for (const char* name :
         {"白色", "红色", "橙色", "黄色", "墨绿", "亮绿", "蓝色", "浅蓝", "紫色", "灰色", "浅灰", "棕色", "黑色"}) {
        chat->log()->clear();
        chat->appendNotice(qp::gbk(std::string("/#") + name + "/ 字"));
        const QTextBlock block = chat->log()->document()->firstBlock();
        const QColor shown = block.begin().fragment().charFormat().foreground().color();
        // Every named colour, as shown, must reach a contrast ratio of at least 4.5 against the
        // log's background.
        EXPECT_GE(qp::ui::contrastRatio(shown, background), 4.5) << name << " " << shown.name().toStdString();
    }
    // A colour that reads already is kept as it is.
    EXPECT_EQ(qp::ui::readableOn(Qt::white, background), QColor(Qt::white));
}

TEST_F(ChatWindowTest, OldLinesLeaveFromTheTop) {
    ChatWindow* chat = open();
    const int total = ChatWindow::MAX_LOG_LINES + 20;
    for (int i = 1; i <= total; ++i) {
        chat->onChatPush("/#" + qp::gbk("白色") + "/ line " + std::to_string(i));
    }
    const QTextDocument* log = chat->log()->document();
    // The line beyond the limit took the oldest batch with it at once.
    EXPECT_EQ(log->blockCount(), ChatWindow::MAX_LOG_LINES - ChatWindow::LOG_TRIM_LINES + 20);
    EXPECT_EQ(log->firstBlock().text(), QStringLiteral("line %1").arg(ChatWindow::LOG_TRIM_LINES + 1));
    EXPECT_EQ(log->lastBlock().text(), QStringLiteral("line %1").arg(total));
}

TEST_F(ChatWindowTest, ScrolledUpTheViewHoldsWhileLinesArriveAndGoingDownFollowsAgain) {
    ChatWindow* chat = open();
    // A small limit, so that the oldest line leaves the top with each new one while the player reads.
    chat->view()->setLineLimit(60, 1);
    for (int n = 1; n <= 80; ++n) {
        chat->onChatPush(numbered(n));
    }
    EXPECT_TRUE(atBottom(chat));
    EXPECT_TRUE(bottomLine(chat).endsWith(QStringLiteral("第 80 句")));
    EXPECT_FALSE(marker(chat)->isVisible());

    // Two pages up by keyboard: the caret starts from the lines in view, not from the top.
    QTest::keyClick(chat->log(), Qt::Key_PageUp);
    QTest::keyClick(chat->log(), Qt::Key_PageUp);
    const QScrollBar* bar = chat->log()->verticalScrollBar();
    ASSERT_GT(bar->value(), 0);
    ASSERT_LT(bar->value(), bar->maximum());
    ASSERT_FALSE(chat->view()->isFollowing());
    // Held fixed through ten pushes, even though the oldest line leaves with each one.
    const QString reading = topLine(chat);
    for (int n = 81; n <= 90; ++n) {
        chat->onChatPush(numbered(n));
        ASSERT_EQ(topLine(chat), reading) << n;
    }
    EXPECT_TRUE(marker(chat)->isVisible());
    EXPECT_EQ(chat->view()->unseenLines(), 10);
    EXPECT_TRUE(marker(chat)->text().contains(QStringLiteral("10")));

    // End goes to the last line and follows again.
    QTest::keyClick(chat->log(), Qt::Key_End);
    EXPECT_TRUE(atBottom(chat));
    EXPECT_FALSE(marker(chat)->isVisible());
    chat->onChatPush(numbered(91));
    EXPECT_TRUE(atBottom(chat));
    EXPECT_TRUE(bottomLine(chat).endsWith(QStringLiteral("第 91 句")));

    // Held at the very top, whose line leaves: the view stays at the oldest line; the marker
    // follows again when clicked.
    chat->log()->verticalScrollBar()->setValue(0);
    chat->onChatPush(numbered(92));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(chat->view()->unseenLines(), 1);
    marker(chat)->click();
    EXPECT_TRUE(atBottom(chat));
    EXPECT_TRUE(bottomLine(chat).endsWith(QStringLiteral("第 92 句")));
    EXPECT_FALSE(marker(chat)->isVisible());

    // Scrolling down to the end by hand follows as well.
    chat->log()->verticalScrollBar()->setValue(3);
    chat->onChatPush(numbered(93));
    EXPECT_TRUE(marker(chat)->isVisible());
    chat->log()->verticalScrollBar()->setValue(bar->maximum());
    EXPECT_FALSE(marker(chat)->isVisible());
    chat->onChatPush(numbered(94));
    EXPECT_TRUE(atBottom(chat));
}

TEST_F(ChatWindowTest, EveryLineShownIsKeptWithItsTimeInTheDaysLogFile) {
    ChatWindow* chat = open();
    chat->onChatPush(qp::gbk("/#白色/ 青云子：/#亮绿/ 有人吗"));
    chat->onChatPush(qp::gbk("没有颜色标记")); // shows nothing, keeps nothing
    chat->appendNotice(qp::gbk("/#红色/ 提示：/#白色/ 灵气\r\n涌动"));
    ASSERT_NE(chat->logFile(), nullptr);
    // Flushed so the writer's queue is on disk before the files are read.
    chat->logFile()->flush();

    ASSERT_FALSE(logFiles().isEmpty());
    for (const QString& name : logFiles()) {
        // Every file name has the form chat-YYYY-MM-DD.log.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^chat-\\d{4}-\\d{2}-\\d{2}\\.log$")).match(name).hasMatch());
    }
    const QStringList lines = logLines();
    // Two lines only: the untagged push was neither shown nor logged.
    ASSERT_EQ(lines.size(), 2);
    const QRegularExpression timed(QStringLiteral("^\\d{2}:\\d{2}:\\d{2} (.*)$"));
    EXPECT_EQ(timed.match(lines[0]).captured(1), QStringLiteral("青云子：有人吗"));
    // The CR LF in the notice appears in the file as a single space.
    EXPECT_EQ(timed.match(lines[1]).captured(1), QStringLiteral("提示：灵气 涌动"));
}

TEST_F(ChatWindowTest, TheSettingTurnsTheLogAndTheHistoryOff) {
    ChatWindow* first = open();
    first->onChatPush(numbered(1));
    // Deleting the window writes its queued line.
    delete first;
    ASSERT_EQ(logLines().size(), 1);

    // With this setting at "0" the new window has no log file, loads no history and shows only its
    // own line.
    ASSERT_TRUE(m_context.config().write(QStringLiteral("LiaoTian"), QStringLiteral("BaoCunJiLu"), QStringLiteral("0")));
    ChatWindow* chat = open();
    chat->onChatPush(numbered(2));
    EXPECT_EQ(chat->logFile(), nullptr);
    EXPECT_EQ(chat->log()->toPlainText(), QStringLiteral("青云子：第 2 句"));
    // Still one line: nothing more was written.
    EXPECT_EQ(logLines().size(), 1);
}

TEST_F(ChatWindowTest, ANewWindowShowsTheLastLinesAgainAsHistory) {
    ChatWindow* first = open();
    for (int n = 1; n <= ChatWindow::HISTORY_LINES + 50; ++n) {
        first->onChatPush(numbered(n));
    }
    delete first; // as on quitting: the log file gets every line

    ChatWindow* chat = open();
    QStringList shown = chat->log()->toPlainText().split(QLatin1Char('\n'));
    // The HISTORY_LINES newest lines, then one separator line.
    ASSERT_EQ(shown.size(), ChatWindow::HISTORY_LINES + 1); // history, separator
    EXPECT_TRUE(shown.first().endsWith(QStringLiteral("青云子：第 51 句")));
    EXPECT_TRUE(shown[ChatWindow::HISTORY_LINES - 1].endsWith(QStringLiteral("青云子：第 250 句")));
    EXPECT_EQ(shown[ChatWindow::HISTORY_LINES], ChatWindow::HISTORY_SEPARATOR);
    EXPECT_TRUE(atBottom(chat));
    // Greyed: not the white of the lines as they were said.
    const QColor history = chat->log()->document()->firstBlock().begin().fragment().charFormat().foreground().color();
    EXPECT_NE(history, QColor(Qt::white));
    // Grey: red equals green, and the colour is not the original white.
    EXPECT_EQ(history.red(), history.green());

    // New lines go under the separator; the history is not logged again.
    chat->onChatPush(numbered(251));
    EXPECT_EQ(chat->log()->document()->lastBlock().text(), QStringLiteral("青云子：第 251 句"));
    chat->logFile()->flush();
    // HISTORY_LINES + 50 lines from the first window plus the one new line; the history was not
    // logged a second time.
    EXPECT_EQ(logLines().size(), ChatWindow::HISTORY_LINES + 51);
}

TEST_F(ChatWindowTest, ALogThatCannotBeWrittenIsReportedOnce) {
    // The data directory points at a folder that does not exist.
    m_context.session.paths.dataDirectory = QDir(m_dir.path()).filePath(QStringLiteral("gone"));
    ChatWindow* chat = open();
    for (int n = 1; n <= 4; ++n) {
        chat->onChatPush(numbered(n));
        chat->logFile()->flush();
    }
    // Four failed flushes give one notice in the log, and the lines are still shown.
    EXPECT_EQ(chat->log()->toPlainText().count(QStringLiteral("聊天记录写不进")), 1);
    EXPECT_TRUE(chat->log()->toPlainText().contains(QStringLiteral("第 4 句")));
}

// Global because installUpdateHandler takes a plain function, which cannot capture.
std::vector<std::pair<QObject*, QString>> g_chatInsertions;

// Keeps only text insertions, with their object and the inserted text.
void recordChatInsertion(QAccessibleEvent* event) {
    if (event->type() == QAccessible::TextInserted) {
        g_chatInsertions.emplace_back(event->object(), static_cast<QAccessibleTextInsertEvent*>(event)->textInserted());
    }
}

TEST_F(ChatWindowTest, ANewLineRaisesOneAccessibilityEventWithItsTextAlone) {
    ChatWindow* earlier = open();
    // Leaves a line in the log file, so the next window has history to load.
    earlier->onChatPush(qp::gbk("/#白色/ 旧话"));
    delete earlier;

    // Events reach the handler only while accessibility is on, as a screen reader turns it on.
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    ASSERT_NE(platform, nullptr);
    g_chatInsertions.clear();
    // The previous handler is kept so it can be restored afterwards.
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(recordChatInsertion);
    platform->setActive(true);
    ChatWindow* chat = open();
    // Counted after opening, so this count covers only the history loading.
    const auto history = g_chatInsertions.size();
    chat->onChatPush(qp::gbk("/#黄色/ 【附近】/#棕色/ 玄机子/#白色/ ：有人吗"));
    // Copied before accessibility is turned off.
    const auto all = g_chatInsertions;
    platform->setActive(false);
    QAccessible::installUpdateHandler(previous);

    EXPECT_EQ(history, 0u); // the history is not read out when the window opens
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].first, chat->log());
    // Trimmed, so whitespace around the line, such as a line break, is not checked.
    EXPECT_EQ(all[0].second.trimmed(), QStringLiteral("【附近】玄机子：有人吗"));
    EXPECT_TRUE(chat->log()->toPlainText().contains(QStringLiteral("旧话")));
}

} // namespace
