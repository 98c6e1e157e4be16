/*
 * Runs one player through creating, equipping, cultivating, breaking through and engraving a
 * technique, and through creating, breaking through and dissipating a great dao, all through the
 * client's windows. Each step is checked both on screen and directly in the server's database. The
 * helpers number, run and held open the server's stores beside the running server: they read
 * values and move backpack stacks between players, which is how scrolls change hands. A bot logged
 * in over the protocol plays the second player. Every server-driven change is polled with
 * QTest::qWaitFor. The steps must keep their order, because later windows consume the insights,
 * techniques and scrolls that earlier steps produced.
 */
#include "GameSteps.h"
#include "bot/BotClient.h"
#include "bot/CharacterSteps.h"
#include "bot/CultivationSteps.h"
#include "cultivation/GreatDaoCreateForm.h"
#include "cultivation/GreatDaoForm.h"
#include "cultivation/TechniqueCreateForm.h"
#include "cultivation/TechniqueEquipForm.h"
#include "cultivation/TechniquesForm.h"
#include "items/BackpackForm.h"
#include "items/ItemPanel.h"
#include "items/ResourceForm.h"
#include "server/store/Database.h"
#include "server/store/Stores.h"
#include "server/world/BuiltInWorld.h"
#include "text/Gbk.h"
#include "world/FunctionBar.h"
#include "world/MapWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace qp;
using test::WAIT_MS;

// These are item ids as backpack_stacks stores them. The first two are the resources the world
// edits move into the town, and the third is what engraving leaves in the backpack, as the held
// check after engraving shows.
constexpr int64_t SWORD_INSIGHT = 601, WATER_INSIGHT = 801, SCROLL = 1101;

// A player gathers 功悟 and 道悟 in the town and, through the techniques windows, creates a
// technique, equips it, pours cultivation into it up to two upgrades and a breakthrough, and
// engraves it; a second player (a bot) learns that scroll, and the player learns the bot's
// scroll through the backpack's "使用", takes the first off and destroys the second. Then the
// player creates a great dao, cultivates and breaks it through, and dissipates it after the
// consent question. The world is the built-in one with meditations that always succeed within
// one tick, insights to gather in the start town, cultivation that fills up at once and
// scrolls that are always learnt. The scrolls change hands through the database, as an
// operator would move them.
class CultivationTest : public test::GameStepsFixture {
protected:
    // Each pair holds a piece of the world's text and the text to put in its place. The trailing
    // space or newline in each piece is part of it, so a short number such as "5 " cannot also
    // match a longer one. The actions edit gives the town the "资源" action the test waits for, and
    // the last two edits move the sword and water insights from tide_cliff to qingping_town with
    // one tick each.
    void configureServer(server::ServerConfig& config) override {
        useWorldWith(config, {
                                 {"per_online_minute = 10 ", "per_online_minute = 1000000 "},
                                 {"step_base = 5 ", "step_base = 1000 "},
                                 {"chance_base_percent = 60\n", "chance_base_percent = 100\n"},
                                 {"learn_chance_percent = 80 ", "learn_chance_percent = 100 "},
                                 {"actions = [\"展开\", \"飞行\", \"信息\"]\nleave = \"qingping_town\"",
                                  "actions = [\"资源\", \"展开\", \"飞行\", \"信息\"]\nleave = \"qingping_town\""},
                                 {"place = \"tide_cliff\"\nitem = 601\nquantity = 5\nticks = 30",
                                  "place = \"qingping_town\"\nitem = 601\nquantity = 5\nticks = 1"},
                                 {"place = \"tide_cliff\"\nitem = 801\nquantity = 3\nticks = 40",
                                  "place = \"qingping_town\"\nitem = 801\nquantity = 3\nticks = 1"},
                             });
    }

    // The server's database as the operator opens it beside the running server.
    int64_t number(const char* query, int64_t first, int64_t second = 0) {
        // Fresh stores are opened on every call. EXPECT is used instead of ASSERT because the
        // function returns a value; a failed open instead returns -999, which no id, count or
        // level in these checks can equal.
        std::string error;
        auto stores = server::Stores::open(m_serverData.path().toStdString(), error);
        EXPECT_TRUE(stores) << error;
        if (!stores) {
            return -999;
        }
        server::Statement s = stores->db->prepare(query);
        // Both placeholders are always bound, so every query passed in must use ?1 and ?2. A query
        // with one real parameter gets 0 for the second.
        s.bind(1, first).bind(2, second);
        // When no row comes back, the result is the same -999, so a missing row fails the
        // comparison that follows rather than passing as 0.
        return s.step() == server::Statement::Step::Row ? s.int64(0) : -999;
    }
    // This uses ASSERT, so every call site wraps it in ASSERT_NO_FATAL_FAILURE to stop the test
    // when a move fails.
    void run(const char* statement, int64_t first, int64_t second) {
        std::string error;
        auto stores = server::Stores::open(m_serverData.path().toStdString(), error);
        ASSERT_TRUE(stores) << error;
        server::Statement s = stores->db->prepare(statement);
        ASSERT_TRUE(s.bind(1, first).bind(2, second).run()) << statement;
    }
    int64_t held(int64_t player, int64_t item) {
        // COALESCE turns "no stack at all" into 0, and the SUM adds up all stacks of the item,
        // however many there are.
        return number("SELECT COALESCE(SUM(quantity), 0) FROM backpack_stacks WHERE player_id = ?1 AND item_id = ?2",
                      player, item);
    }

    // Gathers one of the resource `name` in the town through the resources window.
    void gather(ResourceForm* resources, const QString& name) {
        auto* list = resources->findChild<QTreeWidget*>(QStringLiteral("resourceList"));
        QTreeWidgetItem* row = nullptr;
        // The row must exist and no gathering may be running, so a press cannot land while the
        // previous gathering is still going. The row is captured inside the lambda.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (row = rowNamed(list, ResourceForm::Name, name)) != nullptr && !resources->gathering(); },
            WAIT_MS))
            << name.toStdString();
        list->setCurrentItem(row);
        press(resources, "gatherButton");
        // The wait for gathering to start prints the recorded dialogs, where a refusal would
        // appear. The next wait holds until the one-tick gathering has ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return resources->gathering(); }, WAIT_MS)) << dialogTexts().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !resources->gathering(); }, WAIT_MS));
    }

    // The item panel opens with `name` (and `creator`, when given); it is closed again.
    bool viewed(const QString& name, const QString& creator = {}) {
        // This returns false when the panel never opens. Otherwise it closes the panel whether or
        // not the labels matched, and waits for the close so the next view opens a fresh panel.
        auto* panel = waitForWindow<ItemPanel>(ItemPanel::NAME);
        if (panel == nullptr) {
            return false;
        }
        auto* nameLabel = panel->findChild<QLabel*>(QStringLiteral("nameLabel"));
        auto* creatorLabel = panel->findChild<QLabel*>(QStringLiteral("creatorLabel"));
        // An empty creator checks the name only; the great dao view below passes none.
        const bool shown = QTest::qWaitFor(
            [&] { return nameLabel->text() == name && (creator.isEmpty() || creatorLabel->text() == creator); },
            WAIT_MS);
        EXPECT_TRUE(shown) << nameLabel->text().toStdString() << " " << creatorLabel->text().toStdString();
        panel->close();
        return shown && waitUntilClosed(ItemPanel::NAME);
    }

    // The bot is a member, so its connection lasts across the whole test.
    bot::BotClient m_bot;
};

TEST_F(CultivationTest, TechniqueAndGreatDaoThroughTheWindows) {
    MainWindow window(m_context);
    window.show();
    ASSERT_NO_FATAL_FAILURE(
        enterAsNewPlayer(QStringLiteral("wudao_ke"), QStringLiteral("观潮悟剑"), QStringLiteral("悟道客")));
    // The only character so far.
    const int64_t me = number("SELECT MIN(player_id) FROM characters WHERE ?1 = ?2", 0, 0);
    ASSERT_GT(me, 0);
    auto* map = waitForWindow<MapWindow>(MapWindow::NAME);
    ASSERT_NE(map, nullptr);
    auto* actions = map->findChild<QListWidget*>(QStringLiteral("actionList"));
    // The "资源" action exists in the town only because of the world edit in configureServer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !actions->findItems(QStringLiteral("资源"), Qt::MatchExactly).isEmpty(); },
                                WAIT_MS));

    // Two 功悟 and two 道悟 from the town's resources.
    map->runPlaceAction(QStringLiteral("资源"));
    auto* resources = waitForWindow<ResourceForm>(ResourceForm::NAME);
    ASSERT_NE(resources, nullptr);
    ASSERT_NO_FATAL_FAILURE(gather(resources, QStringLiteral("剑意残篇")));
    ASSERT_NO_FATAL_FAILURE(gather(resources, QStringLiteral("剑意残篇")));
    ASSERT_NO_FATAL_FAILURE(gather(resources, QStringLiteral("水之道悟")));
    ASSERT_NO_FATAL_FAILURE(gather(resources, QStringLiteral("水之道悟")));
    // The gather helper waits only on the form's state, so the backpack rows are polled until both
    // insights reach 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held(me, WATER_INSIGHT) == 2 && held(me, SWORD_INSIGHT) == 2; }, WAIT_MS));
    resources->close();

    // Creating a technique in slot 1 from the 功悟.
    functionBar()->open(QStringLiteral("功法"));
    auto* techniques = waitForWindow<TechniquesForm>(TechniquesForm::NAME);
    ASSERT_NE(techniques, nullptr);
    press(techniques, "techniqueButton1");
    auto* create = waitForWindow<TechniqueCreateForm>(TechniqueCreateForm::NAME);
    ASSERT_NE(create, nullptr);
    auto* insights = create->findChild<QComboBox*>(QStringLiteral("insightChoice"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return insights->count() > 0; }, WAIT_MS)) << dialogTexts().toStdString();
    EXPECT_EQ(insights->itemText(0), QStringLiteral("剑意残篇"));
    insights->setCurrentIndex(0);
    type(create, "nameEdit", QStringLiteral("观潮剑诀"));
    create->findChild<QTextEdit*>(QStringLiteral("descriptionEdit"))->setPlainText(QStringLiteral("听潮悟出的剑诀。"));
    press(create, "createButton");
    ASSERT_TRUE(prompted(QStringLiteral("恭喜！创建功法完成！快看看您的新功法吧！"))) << dialogTexts().toStdString();
    ASSERT_TRUE(waitUntilClosed(TechniqueCreateForm::NAME));
    auto* caption1 = techniques->findChild<QLabel*>(QStringLiteral("techniqueName1"));
    ASSERT_NE(caption1, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return caption1->text() == QStringLiteral("观潮剑诀"); }, WAIT_MS));
    // The new technique starts at level 1 and has used up one of the two sword insights.
    EXPECT_EQ(number("SELECT level FROM techniques WHERE player_id = ?1 AND slot = ?2", me, 1), 1);
    EXPECT_EQ(held(me, SWORD_INSIGHT), 1);
    // "查看" shows it in the item panel, with the player as its creator.
    press(techniques, "techniqueButton1");
    ASSERT_TRUE(viewed(QStringLiteral("观潮剑诀"), QStringLiteral("悟道客")));

    // Equipping it in equip slot 2.
    press(techniques, "equipButton2");
    auto* equip = waitForWindow<TechniqueEquipForm>(TechniqueEquipForm::NAME);
    ASSERT_NE(equip, nullptr);
    auto* choice = equip->findChild<QComboBox*>(QStringLiteral("techniqueChoice"));
    // Only one technique exists, so exactly one choice is offered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return choice->count() == 1; }, WAIT_MS)) << dialogTexts().toStdString();
    EXPECT_EQ(choice->itemText(0), QStringLiteral("观潮剑诀"));
    choice->setCurrentIndex(0);
    press(equip, "okButton");
    ASSERT_TRUE(waitUntilClosed(TechniqueEquipForm::NAME));
    auto* equipCaption = techniques->findChild<QLabel*>(QStringLiteral("equipName2"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return equipCaption->text() == QStringLiteral("观潮剑诀"); }, WAIT_MS));
    // The equip row maps equip slot 2 to technique slot 1.
    EXPECT_EQ(number("SELECT technique_slot FROM technique_equips WHERE player_id = ?1 AND equip_slot = ?2", me, 2), 1);

    // Through "更多": cultivation poured in level by level (40, then the rest), upgrades, and at
    // the full third level a breakthrough fusing the second 功悟.
    press(techniques, "techniqueThirdButton1");
    auto* improve = waitForWindow<QWidget>(QStringLiteral("功法提升"));
    ASSERT_NE(improve, nullptr);
    auto* action = improve->findChild<QPushButton*>(QStringLiteral("actionButton"));
    auto* value = improve->findChild<QLabel*>(QStringLiteral("valueLabel"));
    auto* slider = improve->findChild<QSlider*>(QStringLiteral("amountSlider"));
    auto* notice = improve->findChild<QLabel*>(QStringLiteral("noticeText"));
    // Both the caption and the progress must match, so the wait rides out intermediate states
    // between a press and the server's answer.
    const auto shows = [&](const QString& caption, const QString& progress) {
        return QTest::qWaitFor(
            [&] { return action->isVisible() && action->text() == caption && value->text() == progress; }, WAIT_MS);
    };
    // most is the slider maximum expected at that point, which is the room left in the level. For
    // example, after 40 of 100 the maximum is 60, so the second pour must use 60.
    const auto pour = [&](int amount, int most) {
        press(improve, "actionButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return slider->isVisible() && slider->maximum() == most; }, WAIT_MS))
            << slider->maximum();
        slider->setValue(amount);
        press(improve, "cultivateButton");
    };
    const auto noticed = [&](const QString& text) {
        const bool shown = QTest::qWaitFor([&] { return notice->isVisible() && notice->text() == text; }, WAIT_MS);
        press(improve, "noticeOkButton");
        return shown;
    };
    // The caps grow from 100 to 200 to 300 over levels 1 to 3. A full level 1 or 2 shows "升级", and
    // only the full third shows "突破".
    ASSERT_TRUE(shows(QStringLiteral("修炼"), QStringLiteral("0/100")));
    ASSERT_NO_FATAL_FAILURE(pour(40, 100));
    ASSERT_TRUE(shows(QStringLiteral("修炼"), QStringLiteral("40/100"))) << value->text().toStdString();
    EXPECT_EQ(number("SELECT progress FROM techniques WHERE player_id = ?1 AND slot = ?2", me, 1), 40);
    ASSERT_NO_FATAL_FAILURE(pour(60, 60));
    ASSERT_TRUE(shows(QStringLiteral("升级"), QStringLiteral("100/100"))) << value->text().toStdString();
    press(improve, "actionButton");
    ASSERT_TRUE(noticed(QStringLiteral("升级成功！")));
    ASSERT_TRUE(shows(QStringLiteral("修炼"), QStringLiteral("0/200"))) << value->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(pour(200, 200));
    ASSERT_TRUE(shows(QStringLiteral("升级"), QStringLiteral("200/200"))) << value->text().toStdString();
    press(improve, "actionButton");
    ASSERT_TRUE(noticed(QStringLiteral("升级成功！")));
    ASSERT_TRUE(shows(QStringLiteral("修炼"), QStringLiteral("0/300"))) << value->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(pour(300, 300));
    ASSERT_TRUE(shows(QStringLiteral("突破"), QStringLiteral("300/300"))) << value->text().toStdString();
    press(improve, "actionButton");
    auto* breakInsights = improve->findChild<QComboBox*>(QStringLiteral("insightChoice"));
    auto* counts = improve->findChild<QComboBox*>(QStringLiteral("countChoice"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return breakInsights->isVisible() && breakInsights->count() == 1; }, WAIT_MS));
    EXPECT_EQ(breakInsights->itemText(0), QStringLiteral("剑意残篇"));
    breakInsights->setCurrentIndex(0);
    // The count choice lists a single entry because only one sword insight is left.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counts->count() == 1; }, WAIT_MS)); // one carried
    counts->setCurrentIndex(0);
    press(improve, "breakthroughButton");
    ASSERT_TRUE(noticed(QStringLiteral("恭喜！功法突破成功！"))) << notice->text().toStdString();
    EXPECT_TRUE(shows(QStringLiteral("修炼"), QStringLiteral("0/400"))) << value->text().toStdString();
    // After the breakthrough the technique is at level 4 with a 400 cap, and the second sword
    // insight is gone.
    EXPECT_EQ(number("SELECT level FROM techniques WHERE player_id = ?1 AND slot = ?2", me, 1), 4);
    EXPECT_EQ(held(me, SWORD_INSIGHT), 0);
    improve->close();

    // Engraving it: a scroll in the backpack.
    press(techniques, "techniqueSecondButton1");
    // Engraving leaves exactly one scroll in the player's backpack.
    ASSERT_TRUE(prompted(QStringLiteral("恭喜！功法已刻印成功！"))) << dialogTexts().toStdString();
    EXPECT_EQ(held(me, SCROLL), 1);

    // The scroll handed to a second player, who learns it through the backpack's use.
    std::string error;
    ASSERT_TRUE(m_bot.connect("127.0.0.1", m_server->port(), error)) << error;
    ASSERT_FALSE(m_bot.openSession().empty());
    ASSERT_EQ(m_bot.registerAccount("tingchao_ke", "secret_pw", "tingchao@example.com"), 4);
    ASSERT_GT(m_bot.logIn("tingchao_ke", "secret_pw").value_or(0), 0);
    // 2 is the creation result every bot step in these tests expects.
    ASSERT_EQ(bot::characterSteps::create(m_bot, bot::characterSteps::NewCharacter("听潮客")), 2);
    const int64_t stack =
        number("SELECT stack_id FROM backpack_stacks WHERE player_id = ?1 AND item_id = ?2", me, SCROLL);
    // The scroll is moved to the bot by rewriting the owner of its stack, keeping the same stack
    // id that the request below names.
    ASSERT_NO_FATAL_FAILURE(
        run("UPDATE backpack_stacks SET player_id = ?2 WHERE stack_id = ?1", stack, m_bot.playerId()));
    // The bot's request names the moved stack by id. Its "1" is taken as the learn succeeding, and
    // the technique listing below confirms it.
    EXPECT_EQ(m_bot.request("39", m_bot.playerIdText() + "|&|1101|&|" + std::to_string(stack) + "|&|11|&|"),
              ByteSet("1"));
    const auto learnt = bot::cultivationSteps::techniques(m_bot);
    ASSERT_TRUE(learnt && learnt->size() == 1u);
    EXPECT_EQ(learnt->front().slot, ByteSet("1"));
    // The bot reads names as GBK bytes, so the expected name is converted with gbk().
    EXPECT_EQ(learnt->front().name, gbk("观潮剑诀"));
    EXPECT_EQ(held(m_bot.playerId(), SCROLL), 0);

    // The other way round: the bot creates and engraves a technique of its own, and the player
    // learns the scroll through the backpack's "使用" into the first free slot.
    ASSERT_NO_FATAL_FAILURE(run("INSERT INTO backpack_stacks (player_id, item_id, quantity) VALUES (?1, ?2, 1)",
                                m_bot.playerId(), SWORD_INSIGHT));
    // The bot gets a sword insight inserted directly, so it can create a technique in its slot 2
    // without gathering.
    const auto created =
        bot::cultivationSteps::createTechnique(m_bot, 2, "601", gbk("碧海潮生"), gbk("潮起潮落之间的剑意。"));
    ASSERT_TRUE(created.has_value());
    ASSERT_EQ(created->result, ByteSet("1")) << created->offer;
    // Request "38" on slot 2 must answer "1" for the scroll query below to find a stack.
    ASSERT_EQ(m_bot.request("38", m_bot.playerIdText() + "|2|"), ByteSet("1"));
    const int64_t botScroll =
        number("SELECT stack_id FROM backpack_stacks WHERE player_id = ?1 AND item_id = ?2", m_bot.playerId(), SCROLL);
    ASSERT_NO_FATAL_FAILURE(run("UPDATE backpack_stacks SET player_id = ?2 WHERE stack_id = ?1", botScroll, me));
    functionBar()->open(QStringLiteral("背包"));
    auto* backpack = waitForWindow<BackpackForm>(BackpackForm::NAME);
    ASSERT_NE(backpack, nullptr);
    auto* stacks = backpack->findChild<QTreeWidget*>(QStringLiteral("stackList"));
    QTreeWidgetItem* scrollRow = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (scrollRow = rowNamed(stacks, BackpackForm::Name, QStringLiteral("功法玉简"))) != nullptr; },
        WAIT_MS));
    // "使用" shows for a 功法 row the player clicked.
    stacks->scrollToItem(scrollRow);
    // A real mouse click on the row's rectangle is used instead of setCurrentItem, because "使用"
    // appears only for a clicked row. scrollToItem first keeps that rectangle inside the viewport.
    QTest::mouseClick(stacks->viewport(), Qt::LeftButton, {}, stacks->visualItemRect(scrollRow).center());
    auto* use = backpack->findChild<QPushButton*>(QStringLiteral("useButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return use->isVisible() && use->isEnabled(); }, WAIT_MS));
    use->click();
    // The techniques form is still open from earlier, so the learnt scroll shows up there in slot
    // 2, the first free slot.
    auto* caption2 = techniques->findChild<QLabel*>(QStringLiteral("techniqueName2"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return caption2->text() == QStringLiteral("碧海潮生"); }, WAIT_MS))
        << dialogTexts().toStdString();
    // The technique keeps its creator: the bot's player id, not the learner's.
    EXPECT_EQ(number("SELECT creator_id FROM techniques WHERE player_id = ?1 AND slot = ?2", me, 2), m_bot.playerId());
    EXPECT_EQ(held(me, SCROLL), 0);
    backpack->close();

    // Taking the first technique off, and destroying the learnt one after the question.
    press(techniques, "equipSecondButton2");
    ASSERT_TRUE(prompted(QStringLiteral("已将功法卸下成功！"))) << dialogTexts().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return equipCaption->text() == QStringLiteral("待装配"); }, WAIT_MS));
    // Taking it off removes the player's only equip row.
    EXPECT_EQ(number("SELECT COUNT(*) FROM technique_equips WHERE player_id = ?1", me), 0);
    press(techniques, "techniqueThirdButton2");
    auto* second = waitForWindow<QWidget>(QStringLiteral("功法提升"));
    ASSERT_NE(second, nullptr);
    // Destroy asks first, and confirmOkButton answers the question.
    press(second, "destroyButton");
    press(second, "confirmOkButton");
    auto* destroyed = second->findChild<QLabel*>(QStringLiteral("noticeText"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return destroyed->isVisible() && destroyed->text() == QStringLiteral("销毁成功！"); }, WAIT_MS));
    press(second, "noticeOkButton");
    // Pressing OK on the notice closes the improvement window.
    EXPECT_TRUE(waitUntilClosed(QStringLiteral("功法提升")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return caption2->text() == QStringLiteral("空位"); }, WAIT_MS));
    // Only the slot 1 technique is left.
    EXPECT_EQ(number("SELECT COUNT(*) FROM techniques WHERE player_id = ?1", me), 1);
    techniques->close();

    // A great dao from the 道悟, then dissipated after the consent question.
    functionBar()->open(QStringLiteral("大道"));
    auto* daos = waitForWindow<GreatDaoForm>(GreatDaoForm::NAME);
    ASSERT_NE(daos, nullptr);
    auto* grid = daos->findChild<QTableWidget*>(QStringLiteral("daoGrid"));
    press(daos, "createButton");
    auto* daoCreate = waitForWindow<GreatDaoCreateForm>(GreatDaoCreateForm::NAME);
    ASSERT_NE(daoCreate, nullptr);
    auto* daoInsights = daoCreate->findChild<QComboBox*>(QStringLiteral("insightChoice"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return daoInsights->count() > 0; }, WAIT_MS)) << dialogTexts().toStdString();
    EXPECT_EQ(daoInsights->itemText(0), QStringLiteral("水之道悟"));
    daoInsights->setCurrentIndex(0);
    type(daoCreate, "nameEdit", QStringLiteral("上善若水"));
    daoCreate->findChild<QTextEdit*>(QStringLiteral("descriptionEdit"))
        ->setPlainText(QStringLiteral("水利万物而不争。"));
    press(daoCreate, "createButton");
    ASSERT_TRUE(prompted(QStringLiteral("天道酬勤！//创建大道成功了！"))) << dialogTexts().toStdString();
    ASSERT_TRUE(waitUntilClosed(GreatDaoCreateForm::NAME));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return grid->rowCount() == 1 && grid->item(0, 1)->text() == QStringLiteral("上善若水"); }, WAIT_MS));
    EXPECT_EQ(number("SELECT COUNT(*) FROM great_daos WHERE player_id = ?1", me), 1);
    // Creating the dao used one of the two water insights.
    EXPECT_EQ(held(me, WATER_INSIGHT), 1);
    // View, cultivate and dissipate act on the selected row, so it is selected before each of
    // them.
    grid->selectRow(0);
    press(daos, "viewButton");
    ASSERT_TRUE(viewed(QStringLiteral("上善若水")));

    // Its first level filled and broken through with the second 道悟.
    press(daos, "cultivateButton");
    auto* daoImprove = waitForWindow<QWidget>(QStringLiteral("大道提升"));
    ASSERT_NE(daoImprove, nullptr);
    auto* daoAction = daoImprove->findChild<QPushButton*>(QStringLiteral("actionButton"));
    auto* daoValue = daoImprove->findChild<QLabel*>(QStringLiteral("valueLabel"));
    auto* daoSlider = daoImprove->findChild<QSlider*>(QStringLiteral("amountSlider"));
    auto* daoNotice = daoImprove->findChild<QLabel*>(QStringLiteral("noticeText"));
    const auto daoShows = [&](const QString& caption, const QString& progress) {
        return QTest::qWaitFor(
            [&] { return daoAction->isVisible() && daoAction->text() == caption && daoValue->text() == progress; },
            WAIT_MS);
    };
    // A great dao's first level holds 300, and the second holds 600 after the breakthrough.
    ASSERT_TRUE(daoShows(QStringLiteral("修炼"), QStringLiteral("0/300"))) << daoValue->text().toStdString();
    press(daoImprove, "actionButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return daoSlider->isVisible() && daoSlider->maximum() == 300; }, WAIT_MS))
        << daoSlider->maximum();
    daoSlider->setValue(300);
    press(daoImprove, "cultivateButton");
    ASSERT_TRUE(daoShows(QStringLiteral("突破"), QStringLiteral("300/300"))) << daoValue->text().toStdString();
    press(daoImprove, "actionButton");
    auto* daoBreakInsights = daoImprove->findChild<QComboBox*>(QStringLiteral("insightChoice"));
    auto* daoCounts = daoImprove->findChild<QComboBox*>(QStringLiteral("countChoice"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return daoBreakInsights->isVisible() && daoBreakInsights->count() == 1; }, WAIT_MS));
    EXPECT_EQ(daoBreakInsights->itemText(0), QStringLiteral("水之道悟"));
    daoBreakInsights->setCurrentIndex(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return daoCounts->count() == 1; }, WAIT_MS));
    daoCounts->setCurrentIndex(0);
    press(daoImprove, "breakthroughButton");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return daoNotice->isVisible() && daoNotice->text() == QStringLiteral("恭喜！大道突破成功！"); }, WAIT_MS))
        << daoNotice->text().toStdString();
    press(daoImprove, "noticeOkButton");
    EXPECT_TRUE(daoShows(QStringLiteral("修炼"), QStringLiteral("0/600"))) << daoValue->text().toStdString();
    // The breakthrough raised the level to 2 and used the last water insight.
    EXPECT_EQ(number("SELECT level FROM great_daos WHERE player_id = ?1", me), 2);
    EXPECT_EQ(held(me, WATER_INSIGHT), 0);
    daoImprove->close();
    ASSERT_TRUE(waitUntilClosed(QStringLiteral("大道提升")));

    // The consent dialog opens modally from the map window: answer it once it shows.
    QTimer consent;
    QString question;
    QObject::connect(&consent, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget();
            dialog != nullptr && dialog->objectName() == QStringLiteral("ConsentDialog")) {
            question = dialog->findChild<QTextEdit*>(QStringLiteral("questionText"))->toPlainText();
            dialog->findChild<QPushButton*>(QStringLiteral("yesButton"))->click();
        }
    });
    consent.start(50);
    grid->selectRow(0);
    press(daos, "dissipateButton");
    ASSERT_TRUE(prompted(QStringLiteral("消散成功！"))) << dialogTexts().toStdString();
    // The timer is stopped once the success prompt shows, so it cannot answer any later modal.
    consent.stop();
    EXPECT_TRUE(question.contains(QStringLiteral("上善若水"))) << question.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->rowCount() == 0; }, WAIT_MS));
    EXPECT_EQ(number("SELECT COUNT(*) FROM great_daos WHERE player_id = ?1", me), 0);

    // Nothing was refused on the way.
    QStringList shown;
    for (const auto& entry : m_dialogs.entries()) {
        shown << entry.text;
    }
    // Dropping the registration's entry leaves only the five success prompts, in order, so any
    // refusal or extra prompt breaks the equality.
    shown.removeFirst(); // the registration's "成功！"
    EXPECT_EQ(shown, (QStringList{QStringLiteral("恭喜！创建功法完成！快看看您的新功法吧！"),
                                  QStringLiteral("恭喜！功法已刻印成功！"), QStringLiteral("已将功法卸下成功！"),
                                  QStringLiteral("天道酬勤！//创建大道成功了！"), QStringLiteral("消散成功！")}))
        << dialogTexts().toStdString();
}

} // namespace
