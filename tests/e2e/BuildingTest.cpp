#include "GameSteps.h"
#include "bot/BotClient.h"
#include "bot/CharacterSteps.h"
#include "bot/ScriptRunner.h"
#include "buildings/ExpansionTypeForm.h"
#include "buildings/FoundationForm.h"
#include "buildings/MaterialExchange.h"
#include "items/ResourceForm.h"
#include "platform/Gbk.h"
#include "server/world/BuiltInWorld.h"
#include "text/Gbk.h"
#include "text/Number.h"
#include "world/ChatWindow.h"
#include "world/MapWindow.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace qp;
using test::WAIT_MS;

// A new player gathers wood at the forest, pours five materials (one of them the core 灵木) into
// a foundation through "创建地基" (a form closed half-filled gives its materials back to the
// next), names the building, gives it a story, keeps strangers out and creates it: the player
// stands in the new building, reads the story as its "信息" and may ask to extend it. A second
// player (a bot) is turned away at its door with the private-place refusal, while the owner
// leaves and walks back in through the forest's areas.
class BuildingTest : public test::GameStepsFixture {
protected:
    // The real world with quick gatherings at the forest: 青竹 in one tick, four a time, and
    // 灵木 in one tick.
    void configureServer(server::ServerConfig& config) override {
        useWorldWith(config, {
                                 {"item = 101\nquantity = 60\nticks = 6\nyield = 2",
                                  "item = 101\nquantity = 60\nticks = 1\nyield = 4"},
                                 {"item = 105\nquantity = 12\nticks = 15", "item = 105\nquantity = 12\nticks = 1"},
                             });
    }
};

TEST_F(BuildingTest, GatheredMaterialsBecomeAPrivateBuildingTheOwnerEntersAndAStrangerDoesNot) {
    MainWindow window(m_context);
    window.show();
    ASSERT_NO_FATAL_FAILURE(
        enterAsNewPlayer(QStringLiteral("zhumu_ren"), QStringLiteral("林间筑屋"), QStringLiteral("筑木人")));
    auto* map = waitForWindow<MapWindow>(MapWindow::NAME);
    auto* chat = waitForWindow<ChatWindow>(ChatWindow::NAME);
    ASSERT_TRUE(map && chat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_context.session.currentPlace.get().empty(); }, WAIT_MS));
    ASSERT_TRUE(walkTo(map, QStringLiteral("town_gate")));
    ASSERT_TRUE(walkTo(map, QStringLiteral("sunset_forest")));

    // Four 青竹 and one 灵木 from the forest.
    ASSERT_TRUE(offers(map, QStringLiteral("资源")));
    map->runPlaceAction(QStringLiteral("资源"));
    auto* resources = waitForWindow<ResourceForm>(ResourceForm::NAME);
    ASSERT_NE(resources, nullptr);
    ASSERT_NO_FATAL_FAILURE(gather(resources, chat, QStringLiteral("青竹")));
    ASSERT_NO_FATAL_FAILURE(gather(resources, chat, QStringLiteral("灵木")));

    // The foundation: both materials are offered, the cap is the forest's.
    map->runPlaceAction(QStringLiteral("建造"));
    auto* form = waitForWindow<FoundationForm>(FoundationForm::NAME);
    ASSERT_NE(form, nullptr);
    auto* choices = form->findChild<QComboBox*>(QStringLiteral("materialChoice"));
    auto* cap = form->findChild<QLabel*>(QStringLiteral("capLabel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return choices->count() == 2; }, WAIT_MS)) << choices->count();
    EXPECT_EQ(cap->text(), QStringLiteral("0/20"));
    ASSERT_NO_FATAL_FAILURE(pour(form, QStringLiteral("青竹"), QStringLiteral("4"), 4));

    // Closed with 青竹 in: the form asks first, and the next one offers the 青竹 again.
    form->close();
    ASSERT_TRUE(form->findChild<QFrame*>(QStringLiteral("leavePrompt"))->isVisible());
    press(form, "leaveYesButton");
    ASSERT_TRUE(waitUntilClosed(FoundationForm::NAME));
    map->runPlaceAction(QStringLiteral("建造"));
    form = waitForWindow<FoundationForm>(FoundationForm::NAME);
    ASSERT_NE(form, nullptr);
    choices = form->findChild<QComboBox*>(QStringLiteral("materialChoice"));
    cap = form->findChild<QLabel*>(QStringLiteral("capLabel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return choices->count() == 2; }, WAIT_MS)) << choices->count();
    EXPECT_EQ(cap->text(), QStringLiteral("0/20"));
    ASSERT_NO_FATAL_FAILURE(pour(form, QStringLiteral("青竹"), QStringLiteral("4"), 4));
    ASSERT_NO_FATAL_FAILURE(pour(form, QStringLiteral("灵木"), QStringLiteral("1"), 1));
    EXPECT_EQ(cap->text(), QStringLiteral("5/20"));

    // The 灵木 taken back ("撤回") and poured in again; the 青竹 stays in the foundation meanwhile.
    auto* list = form->findChild<QTreeWidget*>(QStringLiteral("materialList"));
    list->setCurrentItem(rowNamed(list, MaterialExchange::Name, QStringLiteral("灵木")));
    press(form, "withdrawButton");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return list->topLevelItemCount() == 1 && choices->findText(QStringLiteral("灵木")) >= 0; }, WAIT_MS));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cap->text() == QStringLiteral("4/20"); }, WAIT_MS))
        << cap->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(pour(form, QStringLiteral("灵木"), QStringLiteral("1"), 1));
    EXPECT_EQ(cap->text(), QStringLiteral("5/20"));

    // Named, strangers kept out ("2、仅允许自己"), created: the player stands in the building.
    const QString name = QStringLiteral("听松小筑");
    type(form, "nameEdit", name);
    auto* restriction = form->findChild<QComboBox*>(QStringLiteral("restrictionList"));
    restriction->setCurrentIndex(restriction->findText(QStringLiteral("2、仅允许自己")));
    ASSERT_EQ(restriction->currentIndex(), 1);
    // A story of two lines through the story panel; its counter reads GBK halves.
    press(form, "storyButton");
    form->findChild<QPlainTextEdit*>(QStringLiteral("storyEdit"))->setPlainText(QStringLiteral("松风入户\n竹影横窗"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("storyCounter"))->text(), QStringLiteral("9/1000"));
    press(form, "storyConfirmButton");
    press(form, "createButton");
    ASSERT_TRUE(waitUntilClosed(FoundationForm::NAME)) << "dialogs shown: " << m_dialogs.entries().size();
    const ByteSet building = m_context.session.currentPlace.get();
    ASSERT_FALSE(building.empty());
    ASSERT_TRUE(isDigits(building)) << std::string(building);
    auto* position = map->findChild<QLabel*>(QStringLiteral("positionLabel"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return position->text().endsWith(name); }, WAIT_MS))
        << position->text().toStdString();
    EXPECT_TRUE(offers(map, QStringLiteral("扩建")));
    EXPECT_EQ(m_context.session.leaveTarget.get(), ByteSet("sunset_forest"));
    // Its "信息" is the story, line break and all.
    map->runPlaceAction(QStringLiteral("信息"));
    auto* information = map->findChild<QTextEdit*>(QStringLiteral("informationText"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return information->toPlainText() == QStringLiteral("松风入户\n竹影横窗"); }, WAIT_MS))
        << information->toPlainText().toStdString();
    // The owner may extend it, but carries no 玄晶 for a 阵台: the server's -3 has its words.
    map->runPlaceAction(QStringLiteral("扩建"));
    auto* expansion = waitForWindow<QWidget>(ExpansionTypeForm::NAME);
    ASSERT_NE(expansion, nullptr);
    ASSERT_EQ(expansion->findChild<QComboBox*>(QStringLiteral("typeList"))->currentText(), QStringLiteral("20、阵台"));
    press(expansion, "confirmButton");
    ASSERT_TRUE(waitUntilClosed(ExpansionTypeForm::NAME));
    ASSERT_EQ(m_dialogs.entries().size(), 2);
    EXPECT_EQ(m_dialogs.entries().back().text, QStringLiteral("您的背包内没有扩建该建筑的必需品！"));

    // A bot walks to the forest and is refused at the building's door, with the client's words.
    bot::BotClient stranger;
    std::string error;
    ASSERT_TRUE(stranger.connect("127.0.0.1", m_server->port(), error)) << error;
    ASSERT_FALSE(stranger.openSession().empty());
    ASSERT_EQ(stranger.registerAccount("guoke_lang", "secret_pw", "guoke@example.com"), 4);
    ASSERT_GT(stranger.logIn("guoke_lang", "secret_pw").value_or(0), 0);
    ASSERT_EQ(bot::characterSteps::create(stranger, bot::characterSteps::NewCharacter("过客郎")), 2);
    ASSERT_EQ(stranger.request("04", stranger.playerIdText()), ByteSet("1"));
    std::istringstream script("go town_gate\ngo sunset_forest\ngo " + std::string(building) + "\n");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(bot::ScriptRunner(stranger).run(script, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("10 -2\nrefused: 该区域为私人区域，主人已设置禁止外人进入！"), std::string::npos)
        << out.str();
    EXPECT_EQ(stranger.request("09", stranger.playerIdText()), ByteSet("sunset_forest"));

    // The owner leaves and walks back in through the forest's areas.
    ASSERT_TRUE(leaveTo(map, "sunset_forest"));
    EXPECT_TRUE(walkTo(map, fromGbk(building)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return position->text().endsWith(name); }, WAIT_MS))
        << position->text().toStdString();
    EXPECT_EQ(m_dialogs.entries().size(), 2) << "a refusal was shown"; // the registration's "成功！" and -3
}

} // namespace
