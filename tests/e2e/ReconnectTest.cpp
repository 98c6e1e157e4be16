#include "GameSteps.h"
#include "app/MainWindow.h"
#include "bot/BotClient.h"
#include "bot/CharacterSteps.h"
#include "text/Gbk.h"
#include "world/ChatWindow.h"
#include "world/NearbyPanel.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace qp;
using test::WAIT_MS;

// The client's player and a bot at one place on the real server. The server stops and starts
// again under both; nobody touches the client, which goes offline, comes back by itself and
// shows the bot again, and chat works both ways. Then the bot's program ends: its row goes.
class ReconnectTest : public test::GameStepsFixture {
protected:
    bool waitForState(ConnectionMonitor::State state) {
        return QTest::qWaitFor([&] { return m_context.connection.state() == state; }, WAIT_MS);
    }

    NearbyPanel* m_nearby = nullptr;
    bot::BotClient m_bot;
};

TEST_F(ReconnectTest, ARestartedServerFindsBothPlayersBackWithoutATouch) {
    using State = ConnectionMonitor::State;
    MainWindow window(m_context);
    window.show();
    ASSERT_NO_FATAL_FAILURE(
        enterAsNewPlayer(QStringLiteral("qingyun_zi"), QStringLiteral("月下独酌"), QStringLiteral("青云子")));
    m_nearby = waitForWindow<NearbyPanel>(NearbyPanel::NAME);
    auto* chat = waitForWindow<ChatWindow>(ChatWindow::NAME);
    ASSERT_TRUE(m_nearby && chat);

    std::string error;
    ASSERT_TRUE(m_bot.connect("127.0.0.1", m_server->port(), error)) << error;
    ASSERT_FALSE(m_bot.openSession().empty());
    m_bot.reconnectOnDrop(Backoff(std::chrono::milliseconds(200), std::chrono::milliseconds(1000)));
    ASSERT_EQ(m_bot.registerAccount("baiyun_ke", "secret_pw", "baiyun@example.com"), 4);
    ASSERT_GT(m_bot.logIn("baiyun_ke", "secret_pw").value_or(0), 0);
    ASSERT_EQ(bot::characterSteps::create(m_bot, bot::characterSteps::NewCharacter("白云客")), 2);
    ASSERT_EQ(m_bot.request("04", m_bot.playerIdText()), ByteSet("1"));
    ASSERT_TRUE(waitForNearby(QStringLiteral("白云客"), true));
    ASSERT_TRUE(waitForState(State::Connected));

    // The server goes away: the client says so by itself.
    stopServer();
    ASSERT_TRUE(waitForState(State::Offline));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.windowTitle().contains(QStringLiteral("灵脉断绝")); }, WAIT_MS));

    // It comes back on the same port: the client reconnects, resumes and asks again who is
    // here; the bot is not back yet, so its row goes.
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_TRUE(waitForState(State::Connected));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.windowTitle() == QStringLiteral("青萍问道录"); }, WAIT_MS));
    ASSERT_TRUE(waitForNearby(QStringLiteral("白云客"), false));
    EXPECT_TRUE(nearbyShows(QStringLiteral("青云子")));

    // The bot's next message reconnects it and resumes its session: it is back at the place,
    // and the client sees it arrive without anyone moving.
    const QString words = QStringLiteral("青云道友，又见面了");
    ASSERT_TRUE(m_bot.sendMessage("02", m_bot.playerIdText() + "|&|" + gbk(words.toStdString()) +
                                            "|&|qingping_town|&|1|&|"));
    EXPECT_TRUE(waitForNearby(QStringLiteral("白云客"), true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return chat->log()->toPlainText().contains(words); }, WAIT_MS))
        << chat->log()->toPlainText().toStdString();

    // And the other way: the player's line reaches the bot.
    const QString answer = QStringLiteral("白云兄别来无恙");
    chat->findChild<QLineEdit*>(QStringLiteral("chatInput"))->setText(answer);
    chat->findChild<QPushButton*>(QStringLiteral("sendButton"))->click();
    bool heard = false;
    for (int i = 0; i < 10 && !heard; ++i) {
        const auto push = m_bot.awaitPush("02", std::chrono::seconds(5));
        heard = push && push->find(gbk(answer.toStdString())) != ByteSet::npos;
    }
    EXPECT_TRUE(heard);

    // The bot's program ends: within the grace of a few seconds its row goes.
    m_bot.disconnect();
    EXPECT_TRUE(waitForNearby(QStringLiteral("白云客"), false));
    EXPECT_TRUE(nearbyShows(QStringLiteral("青云子")));
}

} // namespace
