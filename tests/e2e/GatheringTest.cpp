#include "GameSteps.h"
#include "items/BackpackForm.h"
#include "items/ResourceForm.h"
#include "text/Gbk.h"
#include "world/ChatWindow.h"
#include "world/FunctionBar.h"
#include "world/MapWindow.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using namespace qp;
using test::WAIT_MS;

// A new player walks from the town through the gate to the brook, gathers 青叶草 there with the
// bar filling tick by tick, boasts in the nearby chat and finds the herb in the backpack.
class GatheringTest : public test::GameStepsFixture {};

TEST_F(GatheringTest, GatheredHerbIsBoastedAndLandsInTheBackpack) {
    MainWindow window(m_context);
    window.show();
    ASSERT_NO_FATAL_FAILURE(
        enterAsNewPlayer(QStringLiteral("caiyao_ke"), QStringLiteral("溪畔采药"), QStringLiteral("采药客")));
    auto* map = waitForWindow<MapWindow>(MapWindow::NAME);
    auto* chat = waitForWindow<ChatWindow>(ChatWindow::NAME);
    ASSERT_TRUE(map && chat);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_context.session.currentPlace.get().empty(); }, WAIT_MS));

    ASSERT_TRUE(walkTo(map, QStringLiteral("town_gate")));
    ASSERT_TRUE(walkTo(map, QStringLiteral("green_brook")));

    map->runPlaceAction(QStringLiteral("资源"));
    auto* resources = waitForWindow<ResourceForm>(ResourceForm::NAME);
    ASSERT_NE(resources, nullptr);
    auto* list = resources->findChild<QTreeWidget*>(QStringLiteral("resourceList"));
    QTreeWidgetItem* herb = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (herb = rowNamed(list, ResourceForm::Name, QStringLiteral("青叶草"))) != nullptr; }, WAIT_MS));
    const int before = herb->text(ResourceForm::Quantity).toInt();
    list->setCurrentItem(herb);
    press(resources, "gatherButton");
    EXPECT_TRUE(QTest::qWaitFor([&] { return resources->gathering(); }, WAIT_MS)) << "no saving answer";

    // The gathering ends on the server's word: the boast shows in the chat.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chat->log()->toPlainText().contains(QStringLiteral("青叶草")); }, WAIT_MS))
        << chat->log()->toPlainText().toStdString();
    EXPECT_FALSE(resources->gathering());

    // The place holds one less; the backpack holds the herb.
    press(resources, "refreshButton");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QTreeWidgetItem* row = rowNamed(list, ResourceForm::Name, QStringLiteral("青叶草"));
            return row != nullptr && row->text(ResourceForm::Quantity).toInt() == before - 1;
        },
        WAIT_MS));

    qobject_cast<FunctionBar*>(m_context.windows.window(FunctionBar::NAME))->open(QStringLiteral("背包"));
    auto* backpack = waitForWindow<BackpackForm>(BackpackForm::NAME);
    ASSERT_NE(backpack, nullptr);
    auto* stacks = backpack->findChild<QTreeWidget*>();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QTreeWidgetItem* row = rowNamed(stacks, BackpackForm::Name, QStringLiteral("青叶草"));
            return row != nullptr && row->text(BackpackForm::Quantity) == QStringLiteral("1");
        },
        WAIT_MS));
    EXPECT_EQ(m_dialogs.entries().size(), 1) << "a refusal was shown"; // only the registration's "成功！"
}

} // namespace
