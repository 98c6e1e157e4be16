#include "AccountFixture.h"

#include "world/InfoBar.h"

#include <QFrame>
#include <QTreeWidget>

namespace {

using qp::InfoBar;

class InfoBarTest : public ClientStackFixture {
protected:
    InfoBar* open() {
        auto* bar = new InfoBar(m_context, nullptr);
        bar->show();
        return bar;
    }
    static QStringList rows(InfoBar* bar) {
        auto* list = bar->findChild<QTreeWidget*>("infoList");
        QStringList shown;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            shown << list->topLevelItem(i)->text(0) + QLatin1Char(':') + list->topLevelItem(i)->text(1);
        }
        return shown;
    }
};

TEST_F(InfoBarTest, EraRowIsSetOnceAndTheAttributesAreRefreshed) {
    m_context.session.setSessionToken("4711");
    InfoBar* bar = open();
    for (const qp::ByteSet& ignored : {qp::ByteSet("3"), qp::ByteSet("3|120|7"), qp::ByteSet()}) {
        SCOPED_TRACE(ignored);
        bar->onEraReply(ignored);
        EXPECT_TRUE(rows(bar).isEmpty());
    }
    bar->onEraReply("3|120");
    EXPECT_EQ(rows(bar), QStringList{QStringLiteral("1:第3纪元 120 年")});
    bar->onEraReply("4|1|");
    EXPECT_EQ(rows(bar), QStringList{QStringLiteral("1:第4纪元 1 年")});
    ASSERT_TRUE(waitForRequests("07", 2));
    EXPECT_EQ(requests("07")[0].data, "4711");
    EXPECT_EQ(requests("07").size(), 2U);
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(InfoBarTest, TheListFillsTheBarWithOnePixelMargins) {
    InfoBar* bar = open();
    bar->resize(266, 263);
    auto* list = bar->findChild<QTreeWidget*>("infoList");
    EXPECT_EQ(list->parentWidget()->geometry(), QRect(1, 1, 264, 261));
    EXPECT_EQ(list->geometry(), QRect(1, 1, 262, 259));
    EXPECT_EQ(list->columnWidth(1), 500);
    EXPECT_TRUE(list->isColumnHidden(0));
}

} // namespace
