#include "GameSteps.h"
#include "bot/BotClient.h"
#include "buildings/ExpansionForm.h"
#include "buildings/ExpansionTypeForm.h"
#include "buildings/FoundationForm.h"
#include "cultivation/TechniqueCreateForm.h"
#include "cultivation/TechniquesForm.h"
#include "items/ResourceForm.h"
#include "platform/Gbk.h"
#include "text/Gbk.h"
#include "text/Number.h"
#include "world/ChatWindow.h"
#include "world/MapWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace qp;
using test::WAIT_MS;

// A new player follows the announcement's guide, as written, from the start to a building with
// an annex that yields something: the way to 藏经阁 through the area grid (whose cells name the
// places), a 吐纳心得 gathered there (the gathering earns the cultivation a technique costs), a
// first technique, back to 落霞林 for 青竹 and 灵木, a building guarded by tokens (its owner
// receives them), and a 木林 annex made through "建筑扩建" that the owner gathers 青竹 in. The
// world is the built-in one with one-tick gatherings, a meditation that always succeeds at once
// and a gathering tick worth 100 修为.
class FirstHourTest : public test::GameStepsFixture {
protected:
    void configureServer(server::ServerConfig& config) override {
        useWorldWith(config, {
                                 {"per_online_minute = 10 ", "per_online_minute = 0 "},
                                 {"cultivation_per_tick = 1 ", "cultivation_per_tick = 100 "},
                                 {"step_base = 5 ", "step_base = 1000 "},
                                 {"chance_base_percent = 60\n", "chance_base_percent = 100\n"},
                                 {"place = \"cangyun_library\"\nitem = 603\nquantity = 12\nticks = 20",
                                  "place = \"cangyun_library\"\nitem = 603\nquantity = 12\nticks = 1"},
                                 {"item = 101\nquantity = 60\nticks = 6\nyield = 2",
                                  "item = 101\nquantity = 60\nticks = 1\nyield = 4"},
                                 {"item = 105\nquantity = 12\nticks = 15", "item = 105\nquantity = 12\nticks = 1"},
                                 {"grows = [{ item = 101, quantity = 30, ticks = 5,",
                                  "grows = [{ item = 101, quantity = 30, ticks = 1,"},
                             });
    }

    ResourceForm* openResources(MapWindow* map) {
        if (!offers(map, QStringLiteral("资源"))) {
            return nullptr;
        }
        map->runPlaceAction(QStringLiteral("资源"));
        return waitForWindow<ResourceForm>(ResourceForm::NAME);
    }
};

TEST_F(FirstHourTest, TheGuideLeadsANewPlayerToATechniqueABuildingAndAnAnnexThatYields) {
    // The announcement is the guide: where insights lie, where to gather, what a building needs.
    {
        bot::BotClient reader;
        std::string error;
        ASSERT_TRUE(reader.connect("127.0.0.1", m_server->port(), error)) << error;
        ASSERT_FALSE(reader.openSession().empty());
        const QString guide = fromGbk(reader.request("03", "1").value_or(""));
        for (const char* step : {"藏经阁", "吐纳心得", "落霞林", "灵木", "建造", "扩建", "通行令牌"}) {
            EXPECT_TRUE(guide.contains(QString::fromUtf8(step))) << step;
        }
    }
    MainWindow window(m_context);
    window.show();
    ASSERT_NO_FATAL_FAILURE(
        enterAsNewPlayer(QStringLiteral("xin_lai"), QStringLiteral("初入仙途"), QStringLiteral("新来客")));
    auto* map = waitForWindow<MapWindow>(MapWindow::NAME);
    auto* chat = waitForWindow<ChatWindow>(ChatWindow::NAME);
    ASSERT_TRUE(map && chat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_context.session.currentPlace.get().empty(); }, WAIT_MS));

    // The way to 藏经阁, as the guide gives it; the grid's cells name where they lead.
    for (const char* key : {"town_gate", "cangyun_foot", "cangyun_steps", "cangyun_gate"}) {
        ASSERT_TRUE(walkTo(map, QString::fromLatin1(key))) << key;
    }
    ASSERT_TRUE(walkTo(map, QStringLiteral("cangyun_library")));
    // The grid the player chose from (hidden again now) named the place on its cell.
    auto* grid = map->findChild<QTableWidget*>(QStringLiteral("areaGrid"));
    bool named = false;
    for (int r = 0; r < grid->rowCount(); ++r) {
        named = named || (grid->item(r, 2) != nullptr && grid->item(r, 2)->text() == QStringLiteral("cangyun_library") &&
                          grid->item(r, 1)->text().startsWith(QStringLiteral("【藏经阁】")));
    }
    EXPECT_TRUE(named);

    // A 吐纳心得; the gathering itself earns the 100 修为 a technique costs.
    auto* resources = openResources(map);
    ASSERT_NE(resources, nullptr);
    ASSERT_NO_FATAL_FAILURE(gather(resources, chat, QStringLiteral("吐纳心得")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chat->log()->toPlainText().contains(QStringLiteral("修为增长 100 点")); },
                                WAIT_MS))
        << chat->log()->toPlainText().toStdString();
    resources->close();

    // The first technique.
    functionBar()->open(QStringLiteral("功法"));
    auto* techniques = waitForWindow<TechniquesForm>(TechniquesForm::NAME);
    ASSERT_NE(techniques, nullptr);
    press(techniques, "techniqueButton1");
    auto* create = waitForWindow<TechniqueCreateForm>(TechniqueCreateForm::NAME);
    ASSERT_NE(create, nullptr);
    auto* insights = create->findChild<QComboBox*>(QStringLiteral("insightChoice"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return insights->count() > 0; }, WAIT_MS)) << dialogTexts().toStdString();
    EXPECT_EQ(insights->itemText(0), QStringLiteral("吐纳心得"));
    insights->setCurrentIndex(0);
    type(create, "nameEdit", QStringLiteral("吐纳诀"));
    create->findChild<QTextEdit*>(QStringLiteral("descriptionEdit"))->setPlainText(QStringLiteral("初学的吐纳法门。"));
    press(create, "createButton");
    ASSERT_TRUE(prompted(QStringLiteral("恭喜！创建功法完成！快看看您的新功法吧！"))) << dialogTexts().toStdString();
    ASSERT_TRUE(waitUntilClosed(TechniqueCreateForm::NAME));
    techniques->close();

    // Back to 落霞林: 青竹 and 灵木.
    for (const char* key : {"cangyun_gate", "cangyun_steps", "cangyun_foot", "town_gate"}) {
        ASSERT_TRUE(leaveTo(map, key)) << key;
    }
    ASSERT_TRUE(walkTo(map, QStringLiteral("sunset_forest")));
    resources = openResources(map);
    ASSERT_NE(resources, nullptr);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NO_FATAL_FAILURE(gather(resources, chat, QStringLiteral("青竹")));
    }
    ASSERT_NO_FATAL_FAILURE(gather(resources, chat, QStringLiteral("灵木")));

    // A building, kept for token holders as the form starts: its owner receives the tokens.
    map->runPlaceAction(QStringLiteral("建造"));
    auto* foundation = waitForWindow<FoundationForm>(FoundationForm::NAME);
    ASSERT_NE(foundation, nullptr);
    ASSERT_NO_FATAL_FAILURE(pour(foundation, QStringLiteral("青竹"), QStringLiteral("12"), 4));
    ASSERT_NO_FATAL_FAILURE(pour(foundation, QStringLiteral("灵木"), QStringLiteral("1"), 1));
    type(foundation, "nameEdit", QStringLiteral("竹下居"));
    EXPECT_EQ(foundation->findChild<QComboBox*>(QStringLiteral("restrictionList"))->currentText(),
              QStringLiteral("5、令牌(遗迹不生效)"));
    press(foundation, "createButton");
    ASSERT_TRUE(waitUntilClosed(FoundationForm::NAME)) << dialogTexts().toStdString();
    const ByteSet building = m_context.session.currentPlace.get();
    ASSERT_TRUE(isDigits(building)) << std::string(building);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return chat->log()->toPlainText().contains(QStringLiteral("3 枚通行令牌")); }, WAIT_MS))
        << chat->log()->toPlainText().toStdString();

    // A 木林: the type form's yes opens "建筑扩建"; five 青竹 go in, one more is carried.
    ASSERT_TRUE(offers(map, QStringLiteral("扩建")));
    map->runPlaceAction(QStringLiteral("扩建"));
    auto* types = waitForWindow<QWidget>(ExpansionTypeForm::NAME);
    ASSERT_NE(types, nullptr);
    auto* typeList = types->findChild<QComboBox*>(QStringLiteral("typeList"));
    typeList->setCurrentIndex(typeList->findText(QStringLiteral("18、木林")));
    press(types, "confirmButton");
    auto* expansion = waitForWindow<ExpansionForm>(ExpansionForm::NAME);
    ASSERT_NE(expansion, nullptr) << dialogTexts().toStdString();
    ASSERT_NO_FATAL_FAILURE(pour(expansion, QStringLiteral("青竹"), QStringLiteral("8"), 5));
    type(expansion, "annexNameEdit", QStringLiteral("竹林"));
    press(expansion, "createButton");
    ASSERT_TRUE(waitUntilClosed(ExpansionForm::NAME)) << dialogTexts().toStdString();
    const ByteSet annex = m_context.session.currentPlace.get();
    EXPECT_EQ(annex.rfind("annex-", 0), 0u) << std::string(annex);
    auto* position = map->findChild<QLabel*>(QStringLiteral("positionLabel"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return position->text().endsWith(QStringLiteral("竹林")); }, WAIT_MS))
        << position->text().toStdString();

    // It yields: the owner gathers 青竹 there.
    resources = openResources(map);
    ASSERT_NE(resources, nullptr);
    ASSERT_NO_FATAL_FAILURE(gather(resources, chat, QStringLiteral("青竹")));

    // And the building lists it in its "展开".
    ASSERT_TRUE(leaveTo(map, building.c_str()));
    EXPECT_TRUE(walkTo(map, fromGbk(annex)));
    EXPECT_EQ(m_dialogs.entries().size(), 2) << dialogTexts().toStdString(); // registration and the technique
}

} // namespace
