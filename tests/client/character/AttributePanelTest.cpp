/*
 * Tests the attribute panel. Opening it sends request "07" with the session token, and a timer
 * named attributeRefresh repeats that request while the panel is open. onAttributesReply fills the
 * name, life and cultivation labels, their progress bars and a one-row realm list from a reply of
 * seven "|&|"-separated fields. Replies with other field counts leave the panel as it was, while a
 * small set of error replies each open one warning owned by the panel. The fixture's helpers read
 * widgets back by object name, so the tests depend on those names.
 */
#include "AccountFixture.h"

#include "character/AttributePanel.h"
#include "text/Gbk.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

using qp::AttributePanel;
using qp::ui::Icon;

class AttributePanelTest : public ClientStackFixture {
protected:
    AttributePanel* open() {
        // No parent is passed, so the panel is a top-level window of its own.
        auto* panel = new AttributePanel(m_context, nullptr);
        panel->show();
        return panel;
    }
    static QString label(AttributePanel* panel, const char* name) {
        return panel->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    static QProgressBar* bar(AttributePanel* panel, const char* name) {
        return panel->findChild<QProgressBar*>(QString::fromLatin1(name));
    }
    // Name, life, cultivation and the rows of the realm list, as shown.
    static QStringList shown(AttributePanel* panel) {
        // Each realm row is flattened as column0=column1/column2, so an empty third column leaves
        // a trailing slash, as in "境界=练气三层/".
        QStringList all{label(panel, "nameLabel"), label(panel, "lifeLabel"), label(panel, "cultivationLabel")};
        auto* list = panel->findChild<QTreeWidget*>("realmList");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            all << row->text(0) + QLatin1Char('=') + row->text(1) + QLatin1Char('/') + row->text(2);
        }
        return all;
    }
};

TEST_F(AttributePanelTest, OpensTranslucentAndAsksForTheAttributes) {
    m_context.session.setSessionToken("4711");
    AttributePanel* panel = open();
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("属性面板"));
    // The opacity is expected to be 180 of 255 steps, allowing 0.01 for rounding.
    EXPECT_NEAR(panel->windowOpacity(), 180.0 / 255.0, 0.01);
    EXPECT_EQ(label(panel, "nameLabel"), QStringLiteral("竹溪翁"));
    EXPECT_EQ(panel->findChild<QLabel*>("avatarPicture")->size(), QSize(141, 136));
    ASSERT_TRUE(waitForRequests("07"));
    EXPECT_EQ(requests("07")[0].data, "4711");
}

// The server's cultivation grows while the player is online: the panel asks again at least once
// a minute for as long as it is open, so what it shows never lags further behind.
TEST_F(AttributePanelTest, AsksForTheAttributesAgainEveryMinute) {
    m_context.session.setSessionToken("4711");
    AttributePanel* panel = open();
    ASSERT_TRUE(waitForRequests("07"));
    auto* refresh = panel->findChild<QTimer*>("attributeRefresh");
    ASSERT_NE(refresh, nullptr);
    EXPECT_TRUE(refresh->isActive());
    EXPECT_LE(refresh->interval(), 60000);
    for (int minute = 0; minute < 2; ++minute) {
        // Emitting timeout directly stands in for two elapsed intervals without waiting. With the
        // request sent on opening this makes three "07" requests, so index 2 is the last.
        QMetaObject::invokeMethod(refresh, "timeout");
    }
    ASSERT_TRUE(waitForRequests("07", 3));
    EXPECT_EQ(requests("07")[2].data, "4711");
}

TEST_F(AttributePanelTest, SevenFieldsFillThePanelAndOtherCountsChangeNothing) {
    AttributePanel* panel = open();
    const qp::ByteSet reply = qp::gbk("青云子|&|http://127.0.0.1:1/a.png|&|1200|&|900|&|5000|&|1234|&|练气三层|&|");
    panel->onAttributesReply(reply);
    // A second identical reply must replace the realm row rather than append another.
    panel->onAttributesReply(reply); // twice: still one realm row
    const QStringList filled{QStringLiteral("青云子"), QStringLiteral("900/1200"), QStringLiteral("1234/5000"),
                             QStringLiteral("境界=练气三层/")};
    EXPECT_EQ(shown(panel), filled);
    EXPECT_EQ(bar(panel, "lifeBar")->maximum(), 1200);
    EXPECT_EQ(bar(panel, "lifeBar")->value(), 900);
    EXPECT_EQ(bar(panel, "cultivationBar")->maximum(), 5000);
    EXPECT_EQ(bar(panel, "cultivationBar")->value(), 1234);

    // Six fields, eight fields, one field and bare numbers all fall outside the seven-field shape
    // and are ignored. "7|&|" differs from the warning case "0|&|" only in its value, so whether a
    // one-field reply warns depends on that value.
    for (const char* ignored : {"a|&|b|&|1|&|2|&|3|&|4|&|", "a|&|b|&|1|&|2|&|3|&|4|&|5|&|6|&|", "7|&|", "-3", "2"}) {
        SCOPED_TRACE(ignored);
        panel->onAttributesReply(qp::ByteSet(ignored));
        EXPECT_EQ(shown(panel), filled);
    }
    // Numbers that are no numbers read as 0; the label keeps the texts as sent.
    panel->onAttributesReply(qp::gbk("青云子|&||&|多|&|少|&|-5|&|9|&|练气|&|"));
    EXPECT_EQ(label(panel, "lifeLabel"), QStringLiteral("少/多"));
    EXPECT_EQ(bar(panel, "lifeBar")->maximum(), 0);
    EXPECT_EQ(bar(panel, "cultivationBar")->maximum(), 0);
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(AttributePanelTest, ErrorCodesWarn) {
    AttributePanel* panel = open();
    const std::pair<qp::ByteSet, QString> cases[] = {
        {"", QStringLiteral("数据出错！请重启游戏后重试！")},
        {"0", QStringLiteral("数据出错！请重启游戏后重试！")},
        {"0|&|", QStringLiteral("数据出错！请重启游戏后重试！")},
        {"1", QStringLiteral("ID数据出错！请重启游戏后重试！")},
    };
    for (const auto& [data, message] : cases) {
        SCOPED_TRACE(data);
        // Cleared per case so that exactly one dialog is attributed to each reply.
        m_dialogs.clear();
        panel->onAttributesReply(data);
        ASSERT_EQ(dialogs().size(), 1);
        EXPECT_EQ(dialogs()[0].text, message);
        EXPECT_EQ(dialogs()[0].title, QStringLiteral("警告："));
        EXPECT_EQ(dialogs()[0].icon, Icon::Warning);
        EXPECT_EQ(dialogs()[0].owner, panel);
    }
}

} // namespace
