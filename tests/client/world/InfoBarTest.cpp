/*
 * Checks the InfoBar, whose "infoList" tree keeps the connection state in row 0 and the era below
 * it. showConnection, or the ConnectionMonitor in m_context, rewrites row 0 and the bar's
 * accessible description. onEraReply parses an "era|year" reply into row 1. The era replies are
 * followed by "07" requests that carry the session token. rows() skips row 0, so the era checks do
 * not depend on the connection text.
 */
#include "AccountFixture.h"

#include "world/InfoBar.h"

#include <QFrame>
#include <QTest>
#include <QTreeWidget>
#include <thread>

namespace {

using qp::InfoBar;

class InfoBarTest : public ClientStackFixture {
protected:
    InfoBar* open() {
        auto* bar = new InfoBar(m_context, nullptr);
        bar->show();
        return bar;
    }
    // Every row but the line's state, which always comes first.
    static QStringList rows(InfoBar* bar) {
        auto* list = bar->findChild<QTreeWidget*>("infoList");
        QStringList shown;
        // Starts at 1 to leave out the connection row; text(0) is the hidden key column and
        // text(1) the value shown.
        for (int i = 1; i < list->topLevelItemCount(); ++i) {
            shown << list->topLevelItem(i)->text(0) + QLatin1Char(':') + list->topLevelItem(i)->text(1);
        }
        return shown;
    }
    static QString connectionRow(InfoBar* bar) {
        auto* list = bar->findChild<QTreeWidget*>("infoList");
        return list->topLevelItem(0)->text(0) + QLatin1Char(':') + list->topLevelItem(0)->text(1);
    }
};

// The first row always tells how the line stands, for each state the client passes through,
// and screen readers get the same words.
TEST_F(InfoBarTest, TheFirstRowFollowsTheLine) {
    using State = qp::ConnectionMonitor::State;
    InfoBar* bar = open();
    // The era row is set first so that each case below also proves that changing row 0 leaves row
    // 1 as it was.
    bar->onEraReply("3|120");
    const struct {
        State state;
        int retrySeconds;
        QString shown;
    } cases[] = {
        {State::Connected, 0, QStringLiteral("灵脉畅通：已连接青萍世界")},
        {State::Offline, 4, QStringLiteral("灵脉断绝：与青萍世界失去联系，4 秒后再试")},
        {State::Connecting, 0, QStringLiteral("灵脉重续中：正在连接青萍世界……")},
        {State::Offline, 0, QStringLiteral("灵脉断绝：与青萍世界失去联系")},
        {State::Connected, 0, QStringLiteral("灵脉畅通：已连接青萍世界")},
    };
    // Cases run in order on one bar: Offline with 4 seconds appends "4 秒后再试", Offline with 0 drops
    // that tail, and the final Connected shows the text is rebuilt from the state alone.
    for (const auto& c : cases) {
        bar->showConnection(c.state, c.retrySeconds);
        EXPECT_EQ(connectionRow(bar), QStringLiteral("0:") + c.shown);
        EXPECT_EQ(bar->accessibleDescription(), c.shown);
        EXPECT_EQ(rows(bar), QStringList{QStringLiteral("1:第3纪元 120 年")}); // the era stays below
    }
    // The monitor's word reaches the row from any thread (once the era's refresh has connected).
    ASSERT_TRUE(waitForRequests("07", 1));
    // After the first "07" request the bar has finished connecting. Draining events here lets the
    // call from the worker thread below reach row 0 through the queued signal that qWaitFor then
    // waits for.
    QCoreApplication::processEvents();
    std::thread([this] { m_context.connection.set(State::Offline, 9); }).join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return connectionRow(bar).contains(QStringLiteral("9 秒后再试")); }, 60000));
}

TEST_F(InfoBarTest, EraRowIsSetOnceAndTheAttributesAreRefreshed) {
    m_context.session.setSessionToken("4711");
    InfoBar* bar = open();
    // Only two fields are taken: one field, three fields and an empty reply leave no era row. A
    // trailing '|' is allowed, as "4|1|" shows below.
    for (const qp::ByteSet& ignored : {qp::ByteSet("3"), qp::ByteSet("3|120|7"), qp::ByteSet()}) {
        SCOPED_TRACE(ignored);
        bar->onEraReply(ignored);
        EXPECT_TRUE(rows(bar).isEmpty());
    }
    bar->onEraReply("3|120");
    EXPECT_EQ(rows(bar), QStringList{QStringLiteral("1:第3纪元 120 年")});
    // A later reply replaces the era row instead of adding a second one.
    bar->onEraReply("4|1|");
    EXPECT_EQ(rows(bar), QStringList{QStringLiteral("1:第4纪元 1 年")});
    // The five replies give exactly two "07" requests, as many as were accepted, each carrying the
    // token "4711".
    ASSERT_TRUE(waitForRequests("07", 2));
    EXPECT_EQ(requests("07")[0].data, "4711");
    EXPECT_EQ(requests("07").size(), 2U);
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(InfoBarTest, TheListFillsTheBarWithOnePixelMargins) {
    InfoBar* bar = open();
    bar->resize(266, 263);
    auto* list = bar->findChild<QTreeWidget*>("infoList");
    // Worked example: the 266 x 263 bar minus a one-pixel margin on each side gives a 264 x 261
    // frame at (1, 1). The list sits one pixel inside that frame, at 262 x 259.
    EXPECT_EQ(list->parentWidget()->geometry(), QRect(1, 1, 264, 261));
    EXPECT_EQ(list->geometry(), QRect(1, 1, 262, 259));
    EXPECT_EQ(list->columnWidth(1), 500);
    // Column 0 holds the hidden row key; only column 1 is shown, at a fixed width of 500.
    EXPECT_TRUE(list->isColumnHidden(0));
}

} // namespace
