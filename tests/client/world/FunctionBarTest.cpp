/*
 * Drives a FunctionBar through its "functionList" rows and its open() entry point, and checks what
 * each entry registers in the window registry of m_context. A MapWindow is created first because
 * the opened feature windows are expected to take the map, not the bar, as their parent. clickItem
 * performs a real mouse click at the centre of a row, so the list's own click handling runs.
 * open() is called directly for the later entries.
 */
#include "AccountFixture.h"

#include "character/PersonalInfoWindow.h"
#include "world/FunctionBar.h"
#include "world/MapWindow.h"
#include "world/ProbeSettingsWindow.h"

#include <QListWidget>
#include <QTest>

namespace {

using qp::FunctionBar;
using qp::PersonalInfoWindow;

class FunctionBarTest : public AccountFixture {
protected:
    // Looks up the row by exact text and clicks the centre of its visual rectangle; ASSERT_NE
    // returns from this helper only, so the calling test keeps running when the row is missing.
    void clickItem(FunctionBar* bar, const QString& text) {
        auto* list = bar->findChild<QListWidget*>("functionList");
        QListWidgetItem* item = list->findItems(text, Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
};

TEST_F(FunctionBarTest, EquipmentOpensPersonalInformationOwnedByTheMap) {
    auto* map = new qp::MapWindow(m_context, &m_main);
    auto* bar = new FunctionBar(m_context, &m_main);
    // 170 x 263 is the size of the functions slot in the tiled game layout of a 1200 x 800 main
    // window.
    bar->resize(170, 263);
    bar->show();
    auto* list = bar->findChild<QListWidget*>("functionList");
    QStringList items;
    for (int i = 0; i < list->count(); ++i) {
        items << list->item(i)->text();
    }
    EXPECT_EQ(items.join(QLatin1Char(' ')), QStringLiteral("背包 装备 功法 神通 血脉 大道 器灵 领域 设置"));

    clickItem(bar, QStringLiteral("神通"));
    // 神通 is one of the listed entries, yet clicking it registers no personal information window.
    EXPECT_FALSE(m_context.windows.isOpen(PersonalInfoWindow::NAME));

    clickItem(bar, QStringLiteral("装备"));
    QWidget* info = m_context.windows.window(PersonalInfoWindow::NAME);
    ASSERT_NE(info, nullptr);
    // The window clicked open from the bar is owned by the map and stays modeless.
    EXPECT_EQ(info->parentWidget(), map);
    EXPECT_FALSE(info->isModal());
    // A second click brings the same window forward.
    bar->open(QStringLiteral("装备"));
    EXPECT_EQ(m_context.windows.window(PersonalInfoWindow::NAME), info);
    // The repeated open raises no error dialog.
    EXPECT_TRUE(dialogs().isEmpty());

    // "功法" and "大道" open their windows, owned by the map.
    for (const QString& entry : {QStringLiteral("功法"), QStringLiteral("大道")}) {
        bar->open(entry);
        QWidget* opened = m_context.windows.window(entry);
        ASSERT_NE(opened, nullptr) << entry.toStdString();
        EXPECT_EQ(opened->parentWidget(), map);
        opened->close();
    }

    // "设置" opens the probe settings, modal and owned by the map.
    bar->open(QStringLiteral("设置"));
    QWidget* settings = m_context.windows.window(qp::ProbeSettingsWindow::NAME);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isModal());
    EXPECT_EQ(settings->parentWidget(), map);
    settings->close();
}

} // namespace
