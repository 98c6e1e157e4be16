#include "WorldFixture.h"

#include "ui/MarkupText.h"
#include "ui/ReadableColour.h"
#include "world/ChatWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

namespace {

using qp::ByteSet;
using qp::ChatWindow;

class ChatWindowTest : public WorldFixture {
protected:
    ChatWindow* open() {
        auto* chat = new ChatWindow(m_context, &m_main);
        chat->resize(600, 260);
        chat->show();
        return chat;
    }
    static QLineEdit* input(ChatWindow* chat) { return chat->findChild<QLineEdit*>("chatInput"); }
    static QComboBox* channels(ChatWindow* chat) { return chat->findChild<QComboBox*>("channelBox"); }
};

TEST_F(ChatWindowTest, SendingTheTypedLineOnEachChannel) {
    ChatWindow* chat = open();
    m_context.session.currentPlace.set("K1");
    EXPECT_EQ(chat->findChild<QPushButton*>("sendButton")->text(), QStringLiteral("发送(Enter)"));

    // Enter or the button on an empty line sends nothing.
    QTest::keyClick(input(chat), Qt::Key_Return);
    chat->findChild<QPushButton*>("sendButton")->click();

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
        input(chat)->setText(QStringLiteral("道友|&|好"));
        QTest::keyClick(input(chat), Qt::Key_Return);
        EXPECT_TRUE(input(chat)->text().isEmpty());
        expected.push_back("4711|&|" + qp::gbk("道友|&|好") + "|&|K1|&|" + field + "|&|");
    }
    settle();
    EXPECT_EQ(pushData("02"), expected);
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
    EXPECT_EQ(channels(chat)->currentIndex(), 0);
    channels(chat)->hidePopup();
}

TEST_F(ChatWindowTest, PushesAppendLinesInOrder) {
    ChatWindow* chat = open();
    chat->onChatPush(qp::gbk("没有颜色标记"));
    chat->onChatPush(ByteSet());
    EXPECT_TRUE(chat->log()->toPlainText().isEmpty());
    chat->onChatPush(qp::gbk("/#白色/ 青云子：/#亮绿/ 有人吗"));
    chat->appendNotice(qp::gbk("/#红色/ 提示：/#白色/ 灵气涌动"));
    EXPECT_EQ(chat->log()->toPlainText(), QStringLiteral("青云子：有人吗\n提示：灵气涌动\n"));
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
    EXPECT_LE(log->blockCount(), ChatWindow::MAX_LOG_LINES);
    EXPECT_GE(log->blockCount(), ChatWindow::MAX_LOG_LINES - 1);
    EXPECT_FALSE(log->toPlainText().contains(QStringLiteral("line 20\n")));
    EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("line %1\n").arg(total)));
}

} // namespace
