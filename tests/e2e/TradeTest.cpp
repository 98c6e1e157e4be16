#include "ClientServerFixture.h"
#include "bot/BotClient.h"
#include "bot/CharacterSteps.h"
#include "bot/ItemSteps.h"
#include "bot/ScriptRunner.h"
#include "items/BackpackForm.h"
#include "platform/Gbk.h"
#include "server/store/Database.h"
#include "server/store/Stores.h"
#include "text/Number.h"
#include "trade/TradeForm.h"
#include "ui/ConsentDialog.h"
#include "world/ChatWindow.h"
#include "world/FunctionBar.h"
#include "world/NearbyPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

using namespace qp;
using test::WAIT_MS;

constexpr int64_t TIEKUANG = 201; // 铁矿
constexpr int64_t LINGCAO = 301;  // 灵草

using Holdings = std::map<QString, int>; // item name -> quantity

const QString ORE = QStringLiteral("铁矿");
const QString HERB = QStringLiteral("灵草");

// The client's player and a bot (the bot's script lines) trading at the starting town, each
// holding a stack the operator put in their backpack; both backpacks are read afterwards, the
// client's through its backpack form and the bot's through reply "15".
class TradeTest : public test::ClientServerFixture {
protected:
    // A stack of `quantity` of `item` in the backpack of player `playerId`; its stack id.
    int64_t give(int64_t playerId, int64_t item, int64_t quantity) {
        std::string error;
        auto stores = server::Stores::open(m_serverData.path().toStdString(), error);
        EXPECT_TRUE(stores) << error;
        if (!stores) {
            return -1;
        }
        server::Statement insert =
            stores->db->prepare("INSERT INTO backpack_stacks (player_id, item_id, quantity) VALUES (?1, ?2, ?3)");
        EXPECT_TRUE(insert.bind(1, playerId).bind(2, item).bind(3, quantity).run());
        server::Statement last = stores->db->prepare("SELECT MAX(stack_id) FROM backpack_stacks");
        EXPECT_EQ(last.step(), server::Statement::Step::Row);
        return last.int64(0);
    }

    // Both players at the starting town: the client's player (entered through the windows)
    // holding 5 铁矿, the bot's holding 3 灵草. Call under ASSERT_NO_FATAL_FAILURE.
    void enterBothWithStacks() {
        ASSERT_NO_FATAL_FAILURE(
            enterAsNewPlayer(QStringLiteral("qingyun_zi"), QStringLiteral("月下独酌"), QStringLiteral("青云子")));
        std::string error;
        ASSERT_TRUE(m_bot.connect("127.0.0.1", m_server->port(), error)) << error;
        ASSERT_FALSE(m_bot.openSession().empty());
        ASSERT_EQ(m_bot.registerAccount("baiyun_ke", "secret_pw", "baiyun@example.com"), 4);
        ASSERT_GT(m_bot.logIn("baiyun_ke", "secret_pw").value_or(0), 0);
        ASSERT_EQ(bot::characterSteps::create(m_bot, bot::characterSteps::NewCharacter("白云客")), 2);
        ASSERT_EQ(m_bot.request("04", m_bot.playerIdText()), ByteSet("1"));
        ASSERT_TRUE(m_bot.request("09", m_bot.playerIdText()));
        m_script = std::make_unique<bot::ScriptRunner>(m_bot);

        const int64_t clientId = toInt64(m_context.session.sessionTokenText());
        ASSERT_GT(clientId, 0);
        ASSERT_GT(give(clientId, TIEKUANG, 5), 0);
        ASSERT_GT(give(m_bot.playerId(), LINGCAO, 3), 0);
        ASSERT_TRUE(clientBackpackShows({{ORE, 5}})) << shown();
        ASSERT_EQ(botBackpack(), (Holdings{{HERB, 3}}));
    }

    // Runs script lines as the bot's player in the background, while the client's windows go on.
    void botRuns(const std::string& lines) {
        m_botDone = std::async(std::launch::async, [this, lines] {
            std::istringstream in(lines);
            std::ostringstream out;
            const int failures = m_script->run(in, out, out);
            return std::pair{failures, out.str()};
        });
    }
    // Waits for the lines given to botRuns; their failures (0 when every line went well). What
    // the bot printed is kept for botLog().
    int botFailures() {
        if (!QTest::qWaitFor([&] { return m_botDone.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                             WAIT_MS * 3)) {
            return -1;
        }
        const auto [failures, log] = m_botDone.get();
        m_botLog += log;
        return failures;
    }
    const std::string& botLog() const { return m_botLog; }

    // The bot's backpack as reply "15" lists it.
    Holdings botBackpack() {
        Holdings held;
        const auto backpack = bot::itemSteps::backpack(m_bot);
        EXPECT_TRUE(backpack.has_value());
        for (const auto& stack : backpack ? backpack->stacks : std::vector<bot::itemSteps::Stack>{}) {
            held[fromGbk(stack.name)] += static_cast<int>(toInt64(stack.quantity));
        }
        return held;
    }
    // The client's backpack form, refreshed (or, with `refresh` false, left to itself) until its
    // list holds `expected`.
    bool clientBackpackShows(const Holdings& expected, bool refresh = true) {
        auto* bar = qobject_cast<FunctionBar*>(m_context.windows.window(FunctionBar::NAME));
        if (bar == nullptr) {
            return false;
        }
        if (!m_context.windows.isOpen(BackpackForm::NAME)) {
            bar->open(QStringLiteral("背包"));
        }
        auto* backpack = waitForWindow<BackpackForm>(BackpackForm::NAME);
        if (backpack == nullptr) {
            return false;
        }
        if (refresh) {
            backpack->refresh();
        }
        auto* stacks = backpack->findChild<QTreeWidget*>();
        m_shown.clear();
        return QTest::qWaitFor(
            [&] {
                m_shown.clear();
                for (int r = 0; r < stacks->topLevelItemCount(); ++r) {
                    const QTreeWidgetItem* row = stacks->topLevelItem(r);
                    m_shown[row->text(BackpackForm::Name)] += row->text(BackpackForm::Quantity).toInt();
                }
                return m_shown == expected;
            },
            WAIT_MS);
    }
    // What the client's backpack list held at the last look, for failure messages.
    std::string shown() const {
        QString text;
        for (const auto& [name, quantity] : m_shown) {
            text += name + QLatin1Char(' ') + QString::number(quantity) + QLatin1Char(';');
        }
        return text.toStdString();
    }
    // Answers every consent question "确定" as the player would, noting the question.
    void acceptConsentQuestions(QTimer& timer) {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->objectName() == QStringLiteral("ConsentDialog") && top->isVisible()) {
                    m_questions << top->findChild<QTextEdit*>(QStringLiteral("questionText"))->toPlainText();
                    press(top, "yesButton");
                }
            }
        });
        timer.start(50);
    }
    // The trade form once the server has opened the trade and the form's stack choice is filled.
    TradeForm* waitForTradeForm() {
        auto* form = waitForWindow<TradeForm>(TradeForm::NAME);
        if (form == nullptr) {
            return nullptr;
        }
        auto* stacks = form->findChild<QComboBox*>(QStringLiteral("stackChoice"));
        return QTest::qWaitFor([&] { return stacks->count() > 0; }, WAIT_MS) ? form : nullptr;
    }
    // Through the form's choices and "加入": `quantity` of the stack named `name`.
    static bool offer(TradeForm* form, const QString& name, int quantity) {
        auto* stacks = form->findChild<QComboBox*>(QStringLiteral("stackChoice"));
        auto* quantities = form->findChild<QComboBox*>(QStringLiteral("quantityChoice"));
        const int index = stacks->findText(name, Qt::MatchContains);
        if (index < 0) {
            return false;
        }
        quantities->clear();
        stacks->setCurrentIndex(index);
        form->chooseStack(index);
        const QString wanted = QString::number(quantity);
        if (!QTest::qWaitFor([&] { return quantities->findText(wanted) >= 0; }, WAIT_MS)) {
            return false;
        }
        quantities->setCurrentIndex(quantities->findText(wanted));
        press(form, "addButton");
        return true;
    }
    static bool listShows(TradeForm* form, const char* list, const QString& name, const QString& quantity) {
        auto* rows = form->findChild<QTreeWidget*>(QString::fromLatin1(list));
        return QTest::qWaitFor(
            [&] {
                for (int r = 0; r < rows->topLevelItemCount(); ++r) {
                    const QTreeWidgetItem* row = rows->topLevelItem(r);
                    if (row->text(TradeForm::Name) == name && row->text(TradeForm::Quantity) == quantity) {
                        return true;
                    }
                }
                return false;
            },
            WAIT_MS);
    }

    bot::BotClient m_bot;
    std::unique_ptr<bot::ScriptRunner> m_script;
    std::future<std::pair<int, std::string>> m_botDone;
    std::string m_botLog;
    QStringList m_questions;
    Holdings m_shown;
};

// The bot invites and the player says yes to the consent question; both offer and confirm and
// both backpacks show the swap. A second round, both offering, is cancelled by the bot: the
// player's form closes and both backpacks stay as they were.
TEST_F(TradeTest, BotInvitesBothOfferAndConfirmThenACancelledRoundChangesNothing) {
    MainWindow window(m_context);
    window.show();
    ASSERT_NO_FATAL_FAILURE(enterBothWithStacks());
    QTimer consent;
    acceptConsentQuestions(consent);

    // The bot invites; the player says yes to the question and the trade form opens.
    botRuns("trade invite 青云子\n");
    TradeForm* form = waitForTradeForm();
    ASSERT_NE(form, nullptr) << botLog();
    ASSERT_EQ(botFailures(), 0) << botLog();
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions.front().contains(QStringLiteral("白云客"))) << m_questions.front().toStdString();

    // The player offers one ore, then one more of the same stack: the choice offers what is left
    // and the row grows. Then it confirms first: its offer is locked.
    ASSERT_TRUE(offer(form, ORE, 1));
    ASSERT_TRUE(listShows(form, "selfList", ORE, QStringLiteral("1"))) << botLog();
    ASSERT_TRUE(offer(form, ORE, 1));
    EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("quantityChoice"))->count(), 4);
    ASSERT_TRUE(listShows(form, "selfList", ORE, QStringLiteral("2"))) << botLog();
    EXPECT_EQ(form->findChild<QTreeWidget*>(QStringLiteral("selfList"))->topLevelItemCount(), 1);
    auto* status = form->findChild<QLabel*>(QStringLiteral("statusLabel"));
    auto* add = form->findChild<QPushButton*>(QStringLiteral("addButton"));
    auto* confirm = form->findChild<QPushButton*>(QStringLiteral("confirmButton"));
    press(form, "confirmButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == QStringLiteral("等待对方确认交易......"); }, WAIT_MS))
        << status->text().toStdString();
    EXPECT_FALSE(add->isEnabled() || confirm->isEnabled());

    // The bot answers the player's offer: its own changes the trade after that confirmation, so
    // the player is told, must look again and confirm anew once the bot has confirmed; then the
    // trade completes, and the backpack, open since before, shows the result by itself.
    ASSERT_TRUE(clientBackpackShows({{ORE, 5}})) << shown();
    botRuns("trade await-offer\ntrade offer 灵草 1\ntrade confirm\ntrade end\n");
    ASSERT_TRUE(listShows(form, "peerList", HERB, QStringLiteral("1"))) << botLog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == QStringLiteral("等待我方确认交易！"); }, WAIT_MS))
        << status->text().toStdString() << botLog();
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_FALSE(add->isEnabled());
    auto* chat = waitForWindow<ChatWindow>(ChatWindow::NAME);
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chat->log()->toPlainText().contains(QStringLiteral("交易物品有了变动")); },
                                WAIT_MS))
        << chat->log()->toPlainText().toStdString();
    press(form, "confirmButton");
    ASSERT_TRUE(waitUntilClosed(TradeForm::NAME)) << botLog();
    EXPECT_EQ(botFailures(), 0) << botLog();
    EXPECT_TRUE(clientBackpackShows({{ORE, 3}, {HERB, 1}}, false)) << shown();
    EXPECT_EQ(botBackpack(), (Holdings{{HERB, 2}, {ORE, 2}}));

    // A second round: both offer again, and the bot cancels. The form closes, nothing moves.
    botRuns("trade invite 青云子\n");
    form = waitForTradeForm();
    ASSERT_NE(form, nullptr) << botLog();
    ASSERT_EQ(botFailures(), 0) << botLog();
    EXPECT_EQ(m_questions.size(), 2);
    ASSERT_TRUE(offer(form, ORE, 3));
    ASSERT_TRUE(listShows(form, "selfList", ORE, QStringLiteral("3"))) << botLog();
    botRuns("trade offer 灵草 2\n");
    ASSERT_EQ(botFailures(), 0) << botLog();
    ASSERT_TRUE(listShows(form, "peerList", HERB, QStringLiteral("2"))) << botLog();
    botRuns("trade cancel\n");
    EXPECT_TRUE(waitUntilClosed(TradeForm::NAME)) << botLog();
    EXPECT_EQ(botFailures(), 0) << botLog();
    EXPECT_TRUE(clientBackpackShows({{ORE, 3}, {HERB, 1}})) << shown();
    EXPECT_EQ(botBackpack(), (Holdings{{HERB, 2}, {ORE, 2}}));

    // The registration's "成功！" and the first trade's "交易完成！", no refusal.
    const auto shown = m_dialogs.entries();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.back().text, QStringLiteral("交易完成！//记得刷新背包哦！"));
}

// The player invites the bot from the nearby list's menu and the bot accepts; both offer, and
// the trade ends before it completes: the player closes the form by its frame (the form stays
// until the server has ended the trade), or the bot walks away. The form goes, nothing moved.
TEST_F(TradeTest, PlayerInvitesFromTheNearbyListAndAnEndedTradeMovesNothing) {
    MainWindow window(m_context);
    window.show();
    ASSERT_NO_FATAL_FAILURE(enterBothWithStacks());
    auto* nearby = waitForWindow<NearbyPanel>(NearbyPanel::NAME);
    ASSERT_NE(nearby, nullptr);
    QString botId;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int r = 0; r < nearby->list()->topLevelItemCount(); ++r) {
                if (nearby->list()->topLevelItem(r)->text(1) == QStringLiteral("白云客")) {
                    botId = nearby->list()->topLevelItem(r)->text(0);
                }
            }
            return !botId.isEmpty();
        },
        WAIT_MS));

    enum class Ending { FrameClosed, BotWalksAway };
    for (const Ending ending : {Ending::FrameClosed, Ending::BotWalksAway}) {
        SCOPED_TRACE(ending == Ending::FrameClosed ? "the form closed by its frame" : "the bot walks away");
        botRuns("trade accept\n");
        nearby->runMenuItem(NearbyPanel::TRADE, botId);
        TradeForm* form = waitForTradeForm();
        ASSERT_NE(form, nullptr) << botLog();
        ASSERT_EQ(botFailures(), 0) << botLog();
        ASSERT_TRUE(offer(form, ORE, 4));
        ASSERT_TRUE(listShows(form, "selfList", ORE, QStringLiteral("4")));
        botRuns("trade offer 灵草 3\n");
        ASSERT_EQ(botFailures(), 0) << botLog();
        ASSERT_TRUE(listShows(form, "peerList", HERB, QStringLiteral("3")));

        if (ending == Ending::FrameClosed) {
            form->close();
            EXPECT_TRUE(m_context.windows.isOpen(TradeForm::NAME)) << "the form went before the trade ended";
            EXPECT_TRUE(waitUntilClosed(TradeForm::NAME));
        } else {
            botRuns("go town_market\n");
            EXPECT_TRUE(waitUntilClosed(TradeForm::NAME));
            ASSERT_EQ(botFailures(), 0) << botLog();
            botRuns("go qingping_town\n");
            ASSERT_EQ(botFailures(), 0) << botLog();
        }
        EXPECT_TRUE(clientBackpackShows({{ORE, 5}})) << shown();
        EXPECT_EQ(botBackpack(), (Holdings{{HERB, 3}}));
    }
    EXPECT_EQ(m_dialogs.entries().size(), 1) << "a refusal was shown"; // only the registration's "成功！"
}

// Only the bot offers: the player's summary has an empty own list, and the gift still completes.
TEST_F(TradeTest, AGiftWithNothingInReturnCompletes) {
    MainWindow window(m_context);
    window.show();
    ASSERT_NO_FATAL_FAILURE(enterBothWithStacks());
    QTimer consent;
    acceptConsentQuestions(consent);

    botRuns("trade invite 青云子\ntrade offer 灵草 2\n");
    TradeForm* form = waitForTradeForm();
    ASSERT_NE(form, nullptr) << botLog();
    ASSERT_EQ(botFailures(), 0) << botLog();
    ASSERT_TRUE(listShows(form, "peerList", HERB, QStringLiteral("2"))) << botLog();
    botRuns("trade confirm\ntrade end\n");
    auto* status = form->findChild<QLabel*>(QStringLiteral("statusLabel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == QStringLiteral("等待我方确认交易！"); }, WAIT_MS))
        << status->text().toStdString() << botLog();
    press(form, "confirmButton");
    EXPECT_TRUE(waitUntilClosed(TradeForm::NAME)) << botLog();
    EXPECT_EQ(botFailures(), 0) << botLog();
    EXPECT_TRUE(clientBackpackShows({{ORE, 5}, {HERB, 2}})) << shown();
    EXPECT_EQ(botBackpack(), (Holdings{{HERB, 1}}));
}

} // namespace
