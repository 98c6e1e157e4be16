/*
 * Tests the resource view and its gathering cycle. A "12" reply fills the rows; choosing a row and
 * pressing gather sends "56", whose saving reply sets the tick interval. After the last tick "16"
 * asks for the result, and the "16" reply updates the row and sends a "02" boast push. The saving
 * summed over the ticks is kept in the session, so it outlives a closed form. Checks read the
 * fixture's requests by code, the dialog texts and the pushes the peer received.
 */
#include "AccountFixture.h"

#include "items/ResourceForm.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

using qp::ResourceForm;

// Reply "12": a nine-field record between an eight-field and a ten-field one, then a second
// good one. Fields: id, name, quantity, ticks, yield, type code, allocation, gathering type,
// allocation type.
const qp::ByteSet RECORDS =
    qp::gbk("9|内分割|铁矿|内分割|5|内分割|3|内分割|1|内分割|2|内分割|A9|内分割|1/外分割/"
            "1|内分割|灵草|内分割|4|内分割|10|内分割|1|内分割|3|内分割|A1|内分割|1|内分割|2/外分割/"
            "8|内分割|x|内分割|1|内分割|1|内分割|1|内分割|3|内分割|A8|内分割|1|内分割|2|内分割|z/外分割/"
            "2|内分割|青石|内分割|0|内分割|2|内分割|1|内分割|1|内分割|A2|内分割|0|内分割|0/外分割/");

TEST(ResourceRulesTest, TickIntervalAndBoastTexts) {
    // The interval is 1000 minus the saving, kept within 1 to 1000: 200 gives 800, 999 and 1500
    // give 1, and 0 and −50 give 1000.
    for (const auto& [saving, interval] : {std::pair{200, 800}, {1500, 1}, {-50, 1000}, {0, 1000}, {999, 1}}) {
        EXPECT_EQ(ResourceForm::tickInterval(saving), interval) << saving;
    }
    // Milliseconds are shown as seconds without trailing zeros, so 2000 reads "2s" and 1600 reads
    // "1.6s". A saving of 0 gives the other text.
    EXPECT_EQ(ResourceForm::boastText(QStringLiteral("灵草"), 2000),
              qp::gbk(" /#白色/ 嘿嘿！在/#亮绿/ 黑手/#白色/ 加速：2s之下，这/#黄色/ 灵草/#白色/ 轻松拿下！"));
    EXPECT_EQ(ResourceForm::boastText(QStringLiteral("灵草"), 1600),
              qp::gbk(" /#白色/ 嘿嘿！在/#亮绿/ 黑手/#白色/ 加速：1.6s之下，这/#黄色/ 灵草/#白色/ 轻松拿下！"));
    EXPECT_EQ(ResourceForm::boastText(QStringLiteral("灵草"), 0),
              qp::gbk(" /#白色/ 各位道友承让了！这/#黄色/ 灵草/#白色/ 我便笑纳了！"));
}

class ResourceFormTest : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        m_context.session.setSessionToken("4711");
        // The place goes first in the list request and also appears in the boast.
        m_context.session.currentPlace.set("P7");
    }
    ResourceForm* open() {
        auto* form = new ResourceForm(m_context, &m_main);
        form->show();
        return form;
    }
    static QTreeWidget* list(ResourceForm* form) { return form->findChild<QTreeWidget*>("resourceList"); }
    // Each row's visible columns (类型, 名称, 数量, 产量) joined by ",".
    static QStringList rows(ResourceForm* form) {
        QStringList shown;
        for (int i = 0; i < list(form)->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list(form)->topLevelItem(i);
            shown << QStringList{row->text(ResourceForm::Type), row->text(ResourceForm::Name),
                                 row->text(ResourceForm::Quantity), row->text(ResourceForm::Yield)}
                         .join(QLatin1Char(','));
        }
        return shown;
    }
    // Sets the current item directly instead of clicking, which is enough for the form to know the
    // chosen row.
    static void select(ResourceForm* form, int row) { list(form)->setCurrentItem(list(form)->topLevelItem(row)); }
    static QPushButton* child(ResourceForm* form, const char* name) {
        return form->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Boasts are the pushes with code "02" among everything the peer received.
    std::vector<qp::ByteSet> boasts() const {
        std::vector<qp::ByteSet> found;
        for (const auto& received : m_peer.received()) {
            if (received.message.cls == qp::envelope::CLASS_PUSH && received.message.code == "02") {
                found.push_back(received.message.data);
            }
        }
        return found;
    }
};

TEST_F(ResourceFormTest, ListKeepsNineFieldRecordsAndIsAskedOncePerPlace) {
    ResourceForm* form = open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("资源查看"));
    EXPECT_EQ(form->size(), QSize(354, 410));
    ASSERT_TRUE(waitForRequests("12"));
    EXPECT_EQ(requests("12")[0].data, "P7|&|4711|&|");

    // Only the nine-field records stay. For 灵草 the fields are id 1, quantity 4, ticks 10, yield 1
    // and type 3, which gives "药材,灵草,4,1".
    form->onListReply(RECORDS);
    EXPECT_EQ(rows(form), (QStringList{QStringLiteral("药材,灵草,4,1"), QStringLiteral("建材,青石,0,1")}));
    for (auto hidden : {ResourceForm::ResourceId, ResourceForm::Ticks, ResourceForm::AllocationId,
                        ResourceForm::GatherType, ResourceForm::AllocationType}) {
        EXPECT_TRUE(list(form)->isColumnHidden(hidden));
    }
    form->close();

    // Reopened at the same place: an empty list and no request until "刷新".
    form = open();
    EXPECT_TRUE(rows(form).isEmpty());
    child(form, "refreshButton")->click();
    ASSERT_TRUE(waitForRequests("12", 2));
    EXPECT_EQ(requests("12").size(), 2u);
    EXPECT_FALSE(child(form, "refreshButton")->isEnabled());
    EXPECT_EQ(child(form, "refreshButton")->text(), QStringLiteral("5"));

    // An empty reply, or one without a record, closes the form.
    for (const qp::ByteSet& closing : {qp::ByteSet(), qp::gbk("/外分割/")}) {
        QPointer<ResourceForm> view(open());
        view->onListReply(closing);
        EXPECT_TRUE(gone(view));
    }
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(ResourceFormTest, GatheringSumsTheSavingAndAsksForTheResultAfterTheLastTick) {
    ResourceForm* form = open();
    form->onListReply(RECORDS);
    select(form, 0);
    child(form, "gatherButton")->click();
    ASSERT_TRUE(waitForRequests("56"));
    // Token and the chosen row's resource id 1.
    EXPECT_EQ(requests("56")[0].data, "4711|1");

    // A saving of 200 gives an 800 ms interval. While gathering, the bar shows, gather and refresh
    // are disabled and back is hidden.
    form->onSavingReply("200");
    auto* timer = form->findChild<QTimer*>("gatherTimer");
    EXPECT_EQ(timer->interval(), 800);
    EXPECT_TRUE(form->findChild<QProgressBar*>("gatherBar")->isVisible());
    EXPECT_FALSE(child(form, "gatherButton")->isEnabled());
    EXPECT_FALSE(child(form, "refreshButton")->isEnabled());
    EXPECT_FALSE(child(form, "backButton")->isVisible());
    // Nine ticks are not enough here; the tenth, matching the row's ticks field of 10, ends the
    // bar.
    for (int i = 0; i < 9; ++i) {
        form->tick();
    }
    // Requests leave in order: once this "12" arrived, an early "16" would have too.
    form->requestList();
    ASSERT_TRUE(waitForRequests("12", 2));
    EXPECT_TRUE(requests("16").empty());

    form->tick();
    ASSERT_TRUE(waitForRequests("16"));
    // The row's resource id, a 1, then the row's allocation A1, gathering type 1 and allocation
    // type 2, each followed by "|&|".
    EXPECT_EQ(requests("16")[0].data, "4711|&|1|&|1|&|A1|&|1|&|2|&|");
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(child(form, "gatherButton")->isEnabled());
    EXPECT_TRUE(child(form, "backButton")->isVisible());
    // Ten ticks at 200 each sum to 2000 in the session.
    EXPECT_EQ(m_context.session.gatherSavingMs.load(), 2000);

    // The result sets row 0's quantity from 4 to 3 and ends the gathering. The boast then names
    // the 2 s saving and the place, and the session sum returns to 0.
    form->onGatherReply(qp::gbk("5|&|3|￥|A1|&|3"));
    EXPECT_FALSE(form->gathering());
    EXPECT_EQ(rows(form)[0], QStringLiteral("药材,灵草,3,1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boasts().empty(); }, WAIT_MS));
    EXPECT_EQ(boasts()[0],
              qp::gbk("4711|&| /#白色/ 嘿嘿！在/#亮绿/ 黑手/#白色/ 加速：2s之下，这/#黄色/ 灵草/#白色/ 轻松拿下！|&|"
                      "P7|&|1|&|"));
    EXPECT_EQ(m_context.session.gatherSavingMs.load(), 0);
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(ResourceFormTest, RefusalsAndEscape) {
    ResourceForm* form = open();
    form->onListReply(RECORDS);

    // No row, or a row with nothing left: nothing starts.
    form->onSavingReply("0");
    select(form, 1);
    form->onSavingReply("0");
    EXPECT_FALSE(form->gathering());

    // The result's refusals; -2 and a row the list does not have show nothing.
    select(form, 0);
    // These map, in order, to 获取失败, 背包空间不足, nothing for −2, the 下手慢 text, then 获取失败 three more
    // times. The last reply names allocation A5, which no row has, so it shows nothing.
    for (const char* reply : {"", "-1", "-2", "-3", "-9", "5|&|3", "5|&|3|￥|A1", "5|&|3|￥|A5|&|1"}) {
        form->onGatherReply(qp::gbk(reply));
    }
    QStringList texts;
    for (const auto& entry : dialogs()) {
        texts << entry.text;
    }
    EXPECT_EQ(texts, (QStringList{
                         QStringLiteral("请选选择要进行采集的资源！"),
                         QStringLiteral("不能获取数量为：0 的物品！//您可以尝试刷新一下获取最新信息试试？"),
                         QStringLiteral("获取失败！"),
                         QStringLiteral("背包空间不足！"),
                         QStringLiteral("道友啊~！你下手慢了！//东西被其他道友抢先一步取光了！//"
                                        "或许你可以刷新一下资源列表，可以查看到最新的资源剩余量哦！"),
                         QStringLiteral("获取失败！"),
                         QStringLiteral("获取失败！"),
                         QStringLiteral("获取失败！"),
                     }));
    // None of these replies changed the row's quantity.
    EXPECT_EQ(rows(form)[0], QStringLiteral("药材,灵草,4,1"));

    // Esc during a gathering closes the form and sends nothing; the saving summed so far stays.
    form->onSavingReply("200");
    // Two ticks at 200 leave 400 in the session sum.
    form->tick();
    form->tick();
    QPointer<ResourceForm> view(form);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form, &escape);
    ASSERT_TRUE(gone(view));
    EXPECT_EQ(m_context.session.gatherSavingMs.load(), 400);
    form = open();
    // The second "12" arriving without any "16" shows that Escape sent no result request.
    form->requestList();
    ASSERT_TRUE(waitForRequests("12", 2));
    EXPECT_TRUE(requests("16").empty());
}

// "刷新" waits for its cooldown and for the end of a gathering. A cooldown that runs out after the
// full bar but before the result must not leave it disabled once the result is in, whatever it is.
TEST_F(ResourceFormTest, RefreshComesBackWhenTheGatheringEndsAfterItsCooldown) {
    // The same check is run for success, two refusals and an empty result.
    for (const char* result : {"5|&|3|￥|A1|&|3", "-1", "-2", ""}) {
        SCOPED_TRACE(result);
        ResourceForm* form = open();
        form->onListReply(RECORDS);
        QPushButton* refresh = child(form, "refreshButton");
        auto* cooldown = form->findChild<QTimer*>("refreshCooldown");
        refresh->click();
        select(form, 0);
        form->onSavingReply("200");
        for (int i = 0; i < 10; ++i) {
            form->tick();
        }
        ASSERT_TRUE(form->gathering()); // the bar is full, the result is awaited
        // The refresh cooldown runs out while the result is still awaited, yet the button stays
        // disabled.
        for (int i = 0; i < 5; ++i) {
            QMetaObject::invokeMethod(cooldown, "timeout");
        }
        EXPECT_FALSE(cooldown->isActive());
        EXPECT_FALSE(refresh->isEnabled());

        // Any result ends the gathering and gives back "刷新", enabled, since the cooldown has
        // already ended.
        form->onGatherReply(qp::gbk(result));
        EXPECT_FALSE(form->gathering());
        EXPECT_TRUE(refresh->isEnabled());
        EXPECT_EQ(refresh->text(), QStringLiteral("刷新"));
        form->close();
    }
}

} // namespace
