/*
 * Checks NearbyPanel, which lists nearby players by id in hidden column 0. onNearbyReply rebuilds
 * the list from "|￥|"-terminated "id|&|name|&|race" entries, and onPresencePush adds or removes
 * single rows. showMenu offers actions only for a selected row other than the player's own, and
 * those actions send pushes to the peer. Payloads are GBK-encoded with qp::gbk.
 */
#include "WorldFixture.h"

#include "world/NearbyPanel.h"

#include <QMenu>
#include <QTreeWidget>

namespace {

using qp::ByteSet;
using qp::NearbyPanel;

class NearbyPanelTest : public WorldFixture {
protected:
    NearbyPanel* open() {
        auto* panel = new NearbyPanel(m_context, &m_main);
        panel->resize(260, 400);
        panel->show();
        return panel;
    }
    static QStringList rows(NearbyPanel* panel) {
        QStringList shown;
        for (int i = 0; i < panel->list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = panel->list()->topLevelItem(i);
            // Joins id, name and race as "id/name/race" so that whole rows can be compared.
            shown << item->text(0) + QLatin1Char('/') + item->text(1) + QLatin1Char('/') + item->text(2);
        }
        return shown;
    }
    static ByteSet players(std::initializer_list<const char*> entries) {
        ByteSet data;
        for (const char* entry : entries) {
            // Each entry, the last one included, is followed by the "|￥|" separator.
            data += qp::gbk(entry) + qp::gbk("|￥|");
        }
        return data;
    }
};

TEST_F(NearbyPanelTest, NearbyReplyRebuildsTheListAndSkipsBrokenPlayers) {
    NearbyPanel* panel = open();
    EXPECT_EQ(panel->list()->headerItem()->text(1), QStringLiteral("附近道友"));
    EXPECT_TRUE(panel->list()->isColumnHidden(0));

    // The two-field entry for 12 is skipped, and the valid entries on either side of it are still
    // listed.
    panel->onNearbyReply(players({"11|&|青云子|&|人族", "12|&|玄机", "13|&|白鹿|&|妖族"}));
    const QStringList listed{QStringLiteral("11/青云子/人族"), QStringLiteral("13/白鹿/妖族")};
    EXPECT_EQ(rows(panel), listed);
    // "-1", a list holding only "-1" and an empty reply all leave the previous rows; only a valid
    // list replaces them, as the next step shows.
    for (const ByteSet& kept : {ByteSet("-1"), players({"-1"}), ByteSet()}) {
        panel->onNearbyReply(kept);
        EXPECT_EQ(rows(panel), listed);
    }
    panel->onNearbyReply(players({"14|&|赤霞|&|魔族"}));
    EXPECT_EQ(rows(panel), QStringList{QStringLiteral("14/赤霞/魔族")});
}

TEST_F(NearbyPanelTest, PresencePushes) {
    NearbyPanel* panel = open();
    panel->onNearbyReply(players({"11|&|青云子|&|人族"}));
    // A push is id, name, race and an event. Event 2 adds an id not yet listed and event 1 removes
    // the row whose id matches exactly; other events, a listed id for event 2 and field counts
    // other than four change nothing.
    const std::pair<const char*, QStringList> steps[] = {
        {"12|&|玄机|&|人族|&|2|&|", {"11/青云子/人族", "12/玄机/人族"}},
        {"12|&|玄机二|&|妖族|&|2|&|", {"11/青云子/人族", "12/玄机/人族"}},   // already listed
        {"99|&|无名|&|人族|&|1|&|", {"11/青云子/人族", "12/玄机/人族"}},     // never listed
        {"13|&|白鹿|&|妖族|&|3|&|", {"11/青云子/人族", "12/玄机/人族"}},     // unknown event
        {"13|&|白鹿|&|2|&|", {"11/青云子/人族", "12/玄机/人族"}},            // three fields
        {"13|&|白鹿|&|妖族|&|2|&|x|&|", {"11/青云子/人族", "12/玄机/人族"}}, // five fields
        {"1|&|青云子|&|人族|&|1|&|", {"11/青云子/人族", "12/玄机/人族"}},    // ids match exactly
        {"11|&|青云子|&|人族|&|1|&|", {"12/玄机/人族"}},
    };
    for (const auto& [push, expected] : steps) {
        panel->onPresencePush(qp::gbk(push));
        EXPECT_EQ(rows(panel), expected) << push;
    }
}

TEST_F(NearbyPanelTest, MenuOpensForOthersOnlyAndSendsTradeAndProbe) {
    NearbyPanel* panel = open();
    // 4711 is treated as the player's own id; 0042 keeps its leading zeros as the listed id.
    panel->onNearbyReply(players({"4711|&|我|&|人族", "0042|&|玄机|&|人族"}));
    // With no current item, no menu is shown.
    EXPECT_FALSE(panel->showMenu(QPoint(10, 10))); // nothing selected

    panel->list()->setCurrentItem(panel->list()->topLevelItem(0));
    EXPECT_FALSE(panel->showMenu(QPoint(10, 10))); // one's own row
    EXPECT_FALSE(panel->menu()->isVisible());

    panel->list()->setCurrentItem(panel->list()->topLevelItem(1));
    ASSERT_TRUE(panel->showMenu(QPoint(10, 10)));
    EXPECT_TRUE(panel->menu()->isVisible());
    QStringList items;
    for (const QAction* action : panel->menu()->actions()) {
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(items.join(' '), QStringLiteral("面对面交易 - 灭杀 - 神识探查 - 结为道侣 - 拜师"));

    for (const QAction* action : panel->menu()->actions()) {
        // Every action is triggered, including the separators.
        const_cast<QAction*>(action)->trigger();
    }
    settle();
    // The trade push "03" carries the id as listed, "0042", while "12" carries it as the number
    // 42.
    EXPECT_EQ(pushData("03"), std::vector<ByteSet>{"4711|0042|"});
    EXPECT_EQ(pushData("12"), std::vector<ByteSet>{"4711|42|"});
    // Apart from the "09" and "99" requests, the peer received only these two pushes, so the other
    // menu actions send nothing to it.
    EXPECT_EQ(m_peer.received().size(), requests("09").size() + requests("99").size() + 2);
}

} // namespace
