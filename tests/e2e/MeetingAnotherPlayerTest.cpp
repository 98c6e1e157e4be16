#include "GameSteps.h"
#include "app/MainWindow.h"
#include "bot/BotClient.h"
#include "bot/CharacterSteps.h"
#include "text/Gbk.h"
#include "world/ChatWindow.h"
#include "world/NearbyPanel.h"

#include <QPlainTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace qp;
using test::WAIT_MS;

// The client's player at the start place, and a second player (a bot) who walks in, shouts
// on "附近大喊" and walks away again: the nearby list and the chat log follow the server.
class MeetingAnotherPlayerTest : public test::GameStepsFixture {
protected:
    // The bot asks to be shown `place`; the key of the place it is at afterwards.
    ByteSet walk(const char* place) {
        m_bot.request("10", ByteSet(place) + "|&|" + m_bot.playerIdText());
        return m_bot.request("09", m_bot.playerIdText()).value_or("no reply");
    }

    NearbyPanel* m_nearby = nullptr;
    bot::BotClient m_bot;
};

TEST_F(MeetingAnotherPlayerTest, AnotherPlayerArrivesSpeaksAndLeaves) {
    MainWindow window(m_context);
    window.show();
    ASSERT_NO_FATAL_FAILURE(
        enterAsNewPlayer(QStringLiteral("qingyun_zi"), QStringLiteral("月下独酌"), QStringLiteral("青云子")));
    m_nearby = waitForWindow<NearbyPanel>(NearbyPanel::NAME);
    auto* chat = waitForWindow<ChatWindow>(ChatWindow::NAME);
    ASSERT_TRUE(m_nearby && chat);
    ASSERT_TRUE(waitForNearby(QStringLiteral("青云子"), true)) << "the player's own row is missing";

    // The second player enters the game and first steps into the market.
    std::string error;
    ASSERT_TRUE(m_bot.connect("127.0.0.1", m_server->port(), error)) << error;
    ASSERT_FALSE(m_bot.openSession().empty());
    ASSERT_EQ(m_bot.registerAccount("baiyun_ke", "secret_pw", "baiyun@example.com"), 4);
    ASSERT_GT(m_bot.logIn("baiyun_ke", "secret_pw").value_or(0), 0);
    ASSERT_EQ(bot::characterSteps::create(m_bot, bot::characterSteps::NewCharacter("白云客")), 2);
    ASSERT_EQ(m_bot.request("04", m_bot.playerIdText()), ByteSet("1"));
    ASSERT_EQ(walk("town_market"), ByteSet("town_market"));
    ASSERT_TRUE(waitForNearby(QStringLiteral("白云客"), false));

    // It walks into the client's place: its row appears.
    ASSERT_EQ(walk("qingping_town"), ByteSet("qingping_town"));
    EXPECT_TRUE(waitForNearby(QStringLiteral("白云客"), true));

    // It shouts to the place: the line reaches the client's chat log.
    const QString words = QStringLiteral("青云道友，别来无恙");
    ASSERT_TRUE(
        m_bot.sendMessage("02", m_bot.playerIdText() + "|&|" + gbk(words.toStdString()) + "|&|qingping_town|&|1|&|"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return chat->log()->toPlainText().contains(words); }, WAIT_MS))
        << chat->log()->toPlainText().toStdString();

    // It walks away: the row goes, and the player's own stays.
    ASSERT_EQ(walk("town_market"), ByteSet("town_market"));
    EXPECT_TRUE(waitForNearby(QStringLiteral("白云客"), false));
    EXPECT_TRUE(nearbyShows(QStringLiteral("青云子")));
    EXPECT_EQ(m_dialogs.entries().size(), 1) << "a refusal was shown"; // only the registration's "成功！"
}

} // namespace
