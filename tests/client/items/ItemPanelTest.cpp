/*
 * Tests the item detail panel. It reads the item text left in the session's pending-detail slot
 * when it is built, lays it out in labels, a description box and two attribute lists, then empties
 * the slot. Tests either set that slot and build the panel over a map window, or let a "13" reply
 * arrive through the fixture's peer so the client opens the panel itself. Clicking an attribute
 * sends "14", and a non-empty reply shows an explanation overlay. The panel places itself at the
 * mouse within the screen and closes on Escape, on its mark or on a click outside.
 */
#include "AccountFixture.h"
#include "LocalHttpServer.h"
#include "PngBytes.h"

#include "app/BackgroundRequest.h"
#include "items/ItemPanel.h"
#include "world/MapWindow.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

using qp::ItemPanel;

// The example item: two paragraphs, 攻击 listed twice, 防御 negative.
const std::string SWORD = "a|&|长剑|&|1|&|锋利/换行符/无比|&|1|）|攻击|）|5|*|1|）|攻击|）|3|*|2|）|防御|）|-2";

class ItemPanelTest : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        m_context.session.setSessionToken("4711");
        // The panel is parented to this map window in every test, including the one opened by the
        // "13" reply.
        m_map = new qp::MapWindow(m_context, &m_main);
    }
    // The detail must be stored before construction, because the constructor reads it.
    ItemPanel* open(const qp::ByteSet& detail) {
        m_context.session.pendingItemDetail.set(detail);
        auto* panel = new ItemPanel(m_context, m_map);
        panel->show();
        return panel;
    }
    template <typename Widget> static Widget* child(ItemPanel* panel, const char* name) {
        return panel->findChild<Widget*>(QString::fromLatin1(name));
    }
    static QString text(ItemPanel* panel, const char* name) { return child<QLabel>(panel, name)->text(); }
    // "name value" of each row of a list.
    static QStringList rows(ItemPanel* panel, const char* name) {
        auto* list = child<QTreeWidget>(panel, name);
        QStringList shown;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            shown << list->topLevelItem(i)->text(1) + QLatin1Char(' ') + list->topLevelItem(i)->text(2);
        }
        return shown;
    }

    qp::MapWindow* m_map = nullptr;
};

TEST_F(ItemPanelTest, BothLayoutsAndTheDefaults) {
    struct Case {
        std::string detail;
        QString name;
        QString type;
        QString creator; // empty: grade and creator stay hidden
        QString grade;
        QString description;
        QStringList positive;
        QStringList negative;
    };
    const QStringList sword{QStringLiteral("攻击 8")};
    const QStringList swordNegative{QStringLiteral("防御 -2")};
    // Fields are split on "|&|": picture, name, type code, description, and attributes. In the
    // description "/换行符/" becomes a blank line, and entries with the same id are summed (攻击 5 + 3
    // = 8). Seven fields add creator and grade. Six fields, a lone blank or nothing give the
    // default name and empty fields.
    const Case cases[] = {
        {SWORD,
         QStringLiteral("长剑"),
         QStringLiteral("建材"),
         {},
         {},
         QStringLiteral("锋利\n\n无比"),
         sword,
         swordNegative},
        {SWORD + "|&|张三|&|上品", QStringLiteral("长剑"), QStringLiteral("建材"), QStringLiteral("张三"),
         QStringLiteral("上品"), QStringLiteral("锋利\n\n无比"), sword, swordNegative},
        // A type outside the table; an attribute of value 0 is left out.
        {"b|&|玉简|&|99|&|上古之物|&|3|）|速度|）|0",
         QStringLiteral("玉简"),
         QStringLiteral("其他"),
         {},
         {},
         QStringLiteral("上古之物"),
         {},
         {}},
        // Six fields, a single blank, nothing: the defaults.
        {SWORD + "|&|张三", QStringLiteral("物品名称"), {}, {}, {}, {}, {}, {}},
        {" ", QStringLiteral("物品名称"), {}, {}, {}, {}, {}, {}},
        {"", QStringLiteral("物品名称"), {}, {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        ItemPanel* panel = open(qp::gbk(c.detail));
        EXPECT_EQ(panel->windowTitle(), QStringLiteral("物品面板"));
        EXPECT_EQ(panel->size(), QSize(330, 456));
        EXPECT_EQ(panel->parentWidget(), m_map);
        EXPECT_EQ(text(panel, "nameLabel"), c.name);
        EXPECT_EQ(text(panel, "typeLabel"), c.type);
        // In the short layout the grade and creator labels are hidden but still hold "无".
        const bool longLayout = !c.creator.isEmpty();
        for (const char* label : {"gradeCaption", "gradeLabel", "creatorCaption", "creatorLabel"}) {
            EXPECT_EQ(child<QLabel>(panel, label)->isVisible(), longLayout) << label;
        }
        EXPECT_EQ(text(panel, "creatorLabel"), longLayout ? c.creator : QStringLiteral("无"));
        EXPECT_EQ(text(panel, "gradeLabel"), longLayout ? c.grade : QStringLiteral("无"));
        EXPECT_EQ(child<QPlainTextEdit>(panel, "descriptionBox")->toPlainText(), c.description);
        EXPECT_EQ(rows(panel, "positiveList"), c.positive);
        EXPECT_EQ(rows(panel, "negativeList"), c.negative);
        EXPECT_TRUE(child<QTreeWidget>(panel, "positiveList")->isColumnHidden(0));
        // The text is shown once; a single blank stays.
        EXPECT_EQ(m_context.session.pendingItemDetail.get(), c.detail == " " ? " " : "");
        panel->close();
    }
}

TEST_F(ItemPanelTest, OpensAtTheMouseAndStaysOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // When there is room, the panel's top-left lands exactly on the cursor.
    QCursor::setPos(screen.topLeft() + QPoint(40, 30));
    ItemPanel* panel = open(qp::gbk(SWORD));
    EXPECT_EQ(panel->pos(), screen.topLeft() + QPoint(40, 30));
    panel->close();

    // Near the bottom-right corner the panel is moved to fit inside the available screen area,
    // keeping its size.
    QCursor::setPos(screen.bottomRight() - QPoint(5, 5));
    panel = open(qp::gbk(SWORD));
    EXPECT_TRUE(screen.contains(panel->geometry())) << panel->geometry().x() << "," << panel->geometry().y();
    EXPECT_EQ(panel->size(), QSize(330, 456));
}

TEST_F(ItemPanelTest, ClickingAnAttributeShowsItsExplanation) {
    ItemPanel* panel = open(qp::gbk(SWORD));
    auto* negative = child<QTreeWidget>(panel, "negativeList");
    QTest::mouseClick(negative->viewport(), Qt::LeftButton, {},
                      negative->visualItemRect(negative->topLevelItem(0)).center());
    ASSERT_TRUE(waitForRequests("14"));
    // The clicked row is 防御, so its id "2" is the whole request.
    EXPECT_EQ(requests("14")[0].data, "2");

    auto* overlay = child<QWidget>(panel, "explanationOverlay");
    // An empty explanation leaves the overlay hidden.
    panel->onExplanationReply("");
    EXPECT_FALSE(overlay->isVisible());
    panel->onExplanationReply(qp::gbk("防御：减少所受伤害。"));
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(child<QPlainTextEdit>(panel, "explanationBox")->toPlainText(), QStringLiteral("防御：减少所受伤害。"));
    // The overlay's own mark hides only the overlay; the panel stays open.
    child<QToolButton>(panel, "overlayCloseMark")->click();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(ItemPanelTest, ClosesOnEscapeOnItsMarkAndOnAClickElsewhere) {
    // The last way clicks at (−20, −20), a point outside the panel.
    const std::function<void(ItemPanel*)> ways[] = {
        [](ItemPanel* panel) { QTest::keyClick(panel, Qt::Key_Escape); },
        [](ItemPanel* panel) { QTest::keyClick(child<QPlainTextEdit>(panel, "descriptionBox"), Qt::Key_Escape); },
        [](ItemPanel* panel) { child<QToolButton>(panel, "closeMark")->click(); },
        [](ItemPanel* panel) { QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(-20, -20)); },
    };
    for (const auto& close : ways) {
        QPointer<ItemPanel> panel(open(qp::gbk(SWORD)));
        // The open panel is registered under NAME. Every way of closing both deletes it and
        // removes that entry.
        EXPECT_EQ(m_context.windows.window(ItemPanel::NAME), panel.data());
        close(panel);
        EXPECT_TRUE(gone(panel));
        EXPECT_FALSE(m_context.windows.isOpen(ItemPanel::NAME));
    }
}

TEST_F(ItemPanelTest, ReplyThirteenOpensThePanelWithItsPicture) {
    const std::string png = pngBytes(20, 20, Qt::blue);
    // Serves a 20×20 blue PNG so the picture field can point to a real URL.
    LocalHttpServer host([&png](httplib::Server& server) {
        server.Get("/sword.png", [&png](const httplib::Request&, httplib::Response& response) {
            response.set_content(png, "image/png");
        });
    });

    // Any request opens the connection the replies come back on.
    qp::requestInBackground(m_context, nullptr, "15", "4711");
    ASSERT_TRUE(waitForRequests("15"));
    ASSERT_TRUE(m_peer.reply(qp::envelope::CLASS_REQUEST, "13",
                             qp::gbk(host.url("/sword.png") + SWORD.substr(1) + "|&|张三|&|上品")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_context.windows.isOpen(ItemPanel::NAME); }, WAIT_MS));
    auto* panel = qobject_cast<ItemPanel*>(m_context.windows.window(ItemPanel::NAME));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parentWidget(), m_map);
    EXPECT_EQ(text(panel, "nameLabel"), QStringLiteral("长剑"));
    EXPECT_EQ(text(panel, "creatorLabel"), QStringLiteral("张三"));
    auto* picture = child<QLabel>(panel, "picture");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !picture->pixmap().isNull(); }, WAIT_MS));
    // Reading (50, 50) from a 20×20 source shows the picture is scaled up before it is shown.
    EXPECT_EQ(picture->pixmap().toImage().pixelColor(50, 50), QColor(Qt::blue));

    // A "14" arriving from the peer reaches the open panel, just as a direct onExplanationReply
    // call does.
    ASSERT_TRUE(m_peer.reply(qp::envelope::CLASS_REQUEST, "14", qp::gbk("攻击：出手之力。")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return child<QWidget>(panel, "explanationOverlay")->isVisible(); }, WAIT_MS));
}

} // namespace
