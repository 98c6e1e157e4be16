/*
 * Tests NoticeForm on its own under the recording 1000 x 700 main window. On opening, the form
 * asks "03" with the data "1" and places itself by fractions of its parent's size. onNoticeReply
 * takes a text, a text colour and a background colour, each ended by "|&|", and warns on any other
 * shape. The OK button or enterGame sends "04" with the session token. onEnterReply either warns
 * and stays open, or posts a command to the main window and closes.
 */
#include "AccountFixture.h"

#include "account/NoticeForm.h"
#include "net/RequestClient.h"
#include "text/Gbk.h"

#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

using qp::NoticeForm;
using qp::ui::Icon;

class NoticeFormTest : public AccountFixture {
protected:
    NoticeForm* open() {
        auto* form = new NoticeForm(m_context, &m_main);
        form->show();
        return form;
    }
    static QTextEdit* text(NoticeForm* form) { return form->findChild<QTextEdit*>("noticeText"); }
};

TEST_F(NoticeFormTest, OpensOverTheMainWindowAndAsksForTheAnnouncement) {
    NoticeForm* form = open();
    // Integer arithmetic: 1000 / 6 = 166, 700 / 5 = 140, 1000 * 2 / 3 = 666, 700 * 2 / 3 = 466.
    EXPECT_EQ(form->geometry(), QRect(166, 140, 666, 466)); // 1000 x 700: a sixth, a fifth, two thirds
    ASSERT_TRUE(waitForRequests("03"));
    EXPECT_EQ(requests("03")[0].data, "1");
    EXPECT_TRUE(dialogs().isEmpty());

    // The frame keeps a 4-pixel margin, the text box leaves 50 pixels for the centred button.
    m_main.show(); // a hidden window gets its resize events only when shown
    form->resize(600, 400);
    auto* frame = qobject_cast<QFrame*>(text(form)->parentWidget());
    // 600 - 2 * 4 = 592 and 400 - 2 * 4 = 392.
    EXPECT_EQ(frame->geometry(), QRect(4, 4, 592, 392));
    // 590 is the frame's 592 less one pixel on each side, and 342 is its 392 less the 50 left for
    // the button.
    EXPECT_EQ(text(form)->geometry(), QRect(1, 1, 590, 342));
    const QWidget* button = form->findChild<QPushButton*>("okButton")->parentWidget();
    // The button is centred across the 590-pixel width and sits at y = 348, below the text's
    // bottom edge at 343.
    EXPECT_EQ(button->pos(), QPoint((590 - button->width()) / 2, 348));
}

TEST_F(NoticeFormTest, AFailedRequestForTheAnnouncementWarns) {
    // A refused connection makes the announcement request fail, and the warning is owned by the
    // form.
    m_context.session.server.port = qp::test::closedPort();
    NoticeForm* form = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs().isEmpty(); }, WAIT_MS));
    EXPECT_EQ(dialogs()[0].text, QStringLiteral("网络繁忙！请求服务器失败！"));
    EXPECT_EQ(dialogs()[0].title, QStringLiteral("警告！"));
    EXPECT_EQ(dialogs()[0].icon, Icon::Warning);
    EXPECT_EQ(dialogs()[0].owner, form);
}

TEST_F(NoticeFormTest, AnnouncementShowsInItsColours) {
    NoticeForm* form = open();
    // Text colour 255 is red (0x00BBGGRR), background 15509504 light blue.
    form->onNoticeReply(qp::gbk("道友好！\r\n今日开服。|&|255|&|15509504|&|"));
    // The "\r\n" pair becomes a single line break.
    EXPECT_EQ(text(form)->toPlainText(), QStringLiteral("道友好！\n今日开服。"));
    EXPECT_EQ(text(form)->palette().color(QPalette::Text), QColor(0xFF, 0, 0));
    // 15509504 is 0xECA800: red 0x00, green 0xA8, blue 0xEC.
    EXPECT_EQ(text(form)->palette().color(QPalette::Base), QColor(0x00, 0xA8, 0xEC));
    EXPECT_TRUE(dialogs().isEmpty());

    // Too few fields, one field too many, and no data at all: each warns and leaves the previous
    // announcement in place.
    for (const qp::ByteSet& bad : {qp::gbk("只有两段|&|255|&|"), qp::gbk("a|&|1|&|2|&|3|&|"), qp::ByteSet()}) {
        SCOPED_TRACE(bad);
        m_dialogs.clear();
        form->onNoticeReply(bad);
        EXPECT_EQ(text(form)->toPlainText(), QStringLiteral("道友好！\n今日开服。"));
        ASSERT_EQ(dialogs().size(), 1);
        EXPECT_EQ(dialogs()[0].text, QStringLiteral("数据出错！"));
        EXPECT_EQ(dialogs()[0].title, QStringLiteral("警告！"));
        EXPECT_EQ(dialogs()[0].icon, Icon::Warning);
    }
}

TEST_F(NoticeFormTest, ConfirmSendsTheSessionToken) {
    // The token is set directly, without a login, so the request's data shows exactly what the
    // session holds.
    m_context.session.setSessionToken("4711");
    NoticeForm* form = open();
    form->findChild<QPushButton*>("okButton")->click();
    ASSERT_TRUE(waitForRequests("04"));
    EXPECT_EQ(requests("04")[0].data, "4711");
    // Pressing it again sends again.
    form->findChild<QPushButton*>("okButton")->click();
    EXPECT_TRUE(waitForRequests("04", 2));
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(NoticeFormTest, ConfirmThatCannotBeSentWarns) {
    NoticeForm* form = open();
    ASSERT_TRUE(waitForRequests("03"));
    // The server goes away and nothing listens any more.
    m_peer.dropConnection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_context.session.client->isClosed(); }, WAIT_MS));
    m_context.session.server.port = qp::test::closedPort();
    form->enterGame();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs().isEmpty(); }, WAIT_MS));
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_EQ(dialogs()[0].text, QStringLiteral("请求服务端失败或服务器繁忙！请稍候或重启游戏重试！"));
    EXPECT_EQ(dialogs()[0].title, QStringLiteral("警告："));
    EXPECT_EQ(dialogs()[0].icon, Icon::Warning);
}

// Only an empty reply, "-1" and "-2" warn. "0" and text with no number ("abc") open character
// creation. Any other number, "1" or "-7", enters the game.
TEST_F(NoticeFormTest, EnterReplyOpensCharacterCreationOrTheGame) {
    struct Case {
        qp::ByteSet data;
        QString message; // empty: the window closes and a command goes to the main window
        int command;
    };
    const Case cases[] = {
        {"", QStringLiteral("数据出错！"), 0},
        {"-1", QStringLiteral("数据出错！"), 0},
        {"-2", QStringLiteral("ID不存在！"), 0},
        {"0", {}, qp::EnterCharacterCreation},
        {"1", {}, qp::EnterGame},
        {"-7", {}, qp::EnterGame},
        {"abc", {}, qp::EnterCharacterCreation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        m_dialogs.clear();
        m_main.commands.clear();
        QPointer<NoticeForm> form = open();
        form->onEnterReply(c.data);
        if (!c.message.isEmpty()) {
            ASSERT_EQ(dialogs().size(), 1);
            EXPECT_EQ(dialogs()[0].text, c.message);
            EXPECT_EQ(dialogs()[0].title, QStringLiteral("警告："));
            EXPECT_EQ(dialogs()[0].icon, Icon::Warning);
            EXPECT_TRUE(m_main.commands.isEmpty());
            EXPECT_TRUE(m_context.windows.isOpen(NoticeForm::NAME));
            // A warning keeps the form open, so it is deleted before the next case opens another.
            delete form.data();
            continue;
        }
        EXPECT_TRUE(dialogs().isEmpty());
        EXPECT_EQ(m_main.commands, QList<int>{c.command});
        // On success the form closes and deletes itself after posting its one command.
        EXPECT_TRUE(gone(form));
    }
}

} // namespace
