/*
 * Exercises the face-to-face trade form and the trade pushes handled by NearbyPanel, on top of
 * WorldFixture's context, main window and fake peer. Each test creates a MapWindow and a
 * NearbyPanel, calls their handlers directly with push or reply data (GBK text where it is not
 * ASCII), and checks widgets, tooltips, prompts, and the pushes and requests the client sent, read
 * after settle(). Unless a test says otherwise, the player's own trade key is "4711" and the
 * peer's is "99". Consent questions open modal dialogs, so answeringConsent answers them from a
 * timer. The last test drives the same flow through the fake peer over the connection.
 */
#include "WorldFixture.h"

#include "trade/TradeForm.h"
#include "ui/ConsentDialog.h"
#include "world/MapWindow.h"
#include "world/NearbyPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <functional>

namespace {

using qp::ByteSet;
using qp::TradeForm;

// An offer from the own side (key 4711) for stack 12, with fields joined by ￥ and the owner key
// after &. Its row reads "12/灵草/3/药材/88", so the fifth field becomes the item id.
const ByteSet HERB_OFFER = "12|￥|灵草|￥|3|￥|3|￥|88|&|4711";

class TradeFormTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The map is created first because an opened trade form takes it as parent.
        m_map = new qp::MapWindow(m_context, &m_main);
        m_nearby = new qp::NearbyPanel(m_context, &m_main);
    }

    // Push "06" as the server sends it; the open form, if any.
    TradeForm* pushOpen(const ByteSet& keys = "4711|99") {
        // Returns nullptr when the push opened no form, which OpenPushOpensTheFormForTwoKeysOnly
        // relies on.
        m_nearby->onTradeOpenPush(keys);
        return qobject_cast<TradeForm*>(m_context.windows.window(TradeForm::NAME));
    }
    // Ends the form's trade the way the server does and waits until the form is gone.
    void end(TradeForm* form) {
        QPointer<TradeForm> watched(form);
        // "-1" closes the form without a prompt, so ending a trade this way leaves prompts()
        // unchanged for the next case.
        form->onEndPush("-1");
        EXPECT_TRUE(gone(watched));
    }

    // Runs `action` while every consent dialog that opens is answered; the questions asked.
    static QStringList answeringConsent(bool yes, const std::function<void()>& action) {
        QStringList questions;
        QTimer timer;
        timer.setInterval(5);
        // The action blocks inside the dialog's own event loop, and this timer fires there every 5
        // ms, reads the question and clicks the chosen button.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<qp::ui::ConsentDialog*>(QApplication::activeModalWidget())) {
                questions << dialog->findChild<QTextEdit*>("questionText")->toPlainText();
                dialog->findChild<QPushButton*>(yes ? "yesButton" : "noButton")->click();
            }
        });
        timer.start();
        action();
        return questions;
    }

    static QString shownTip() { return QToolTip::isVisible() ? QToolTip::text() : QString(); }
    // A tip fades out after a short delay; waits until it has.
    static void clearTip() {
        QToolTip::hideText();
        // A tip stays visible for a while after hideText, so the next shownTip() would read a
        // stale text without this wait.
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, WAIT_MS));
    }

    template <typename W> static W* child(TradeForm* form, const char* name) {
        auto* found = form->findChild<W*>(QString::fromLatin1(name));
        // A missing child is recorded as a failure but still returns null, and the caller then
        // dereferences it.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QStringList rowTexts(TradeForm* form, const char* list) {
        QStringList texts;
        for (const qp::BackpackStack& row : form->rows(child<QTreeWidget>(form, list))) {
            // One line per row in a fixed order, for example "12/灵草/3/药材/88".
            texts << QStringList{row.stackId, row.name, row.quantity, row.typeName, row.itemId}.join('/');
        }
        return texts;
    }
    static QStringList choices(QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) {
            // Each entry becomes "text=data", so both the shown name and the stored id are
            // compared.
            texts << box->itemText(i) + '=' + box->itemData(i).toString();
        }
        return texts;
    }

    qp::MapWindow* m_map = nullptr;
    qp::NearbyPanel* m_nearby = nullptr;
};

TEST_F(TradeFormTest, InvitationIsAskedAndAnswered) {
    struct Case {
        const char* push;
        bool yes;
        QStringList questions;
    };
    const QString asked = QStringLiteral("附近道友【张三】想要请求与您面对面交易！\n\n您同意吗？");
    // Only a push with exactly two fields asks the question. The answer goes out as push "05":
    // inviter, own key, then 1 for yes or 2 for no, for example "77|4711|1|".
    const Case cases[] = {
        {"张三|&|77", true, {asked}},
        {"张三|&|78", false, {asked}},
        {"张三", true, {}},
        {"张三|&|77|&|x", true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answeringConsent(c.yes, [&] { m_nearby->onTradeInvitationPush(gbk(QString::fromUtf8(c.push))); }),
                  c.questions)
            << c.push;
    }
    settle();
    EXPECT_EQ(pushData("05"), (std::vector<ByteSet>{"77|4711|1|", "78|4711|2|"}));
}

TEST_F(TradeFormTest, InviterLearnsTheAnswer) {
    m_nearby->show();
    const std::pair<const char*, QString> tips[] = {
        {"", QStringLiteral("请求失败！")},       {"-1", QStringLiteral("请求失败！")},
        {"-2", QStringLiteral("对方已经离开！")}, {"-3", QStringLiteral("对方正在忙碌中，暂不可交易！")},
        {"1", QStringLiteral("请求已完成！")},    {"5", QString()},
    };
    for (const auto& [push, tip] : tips) {
        clearTip();
        m_nearby->onTradeAnswerPush(push);
        EXPECT_EQ(shownTip(), tip) << push;
    }

    // Of these four refusal pushes, exactly one raises the refusal prompt.
    for (const char* push : {"1", "", "-2", "-1"}) {
        m_nearby->onTradeRefusalPush(push);
    }
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("对方拒绝了您的交易请求！")});
}

TEST_F(TradeFormTest, OpenPushOpensTheFormForTwoKeysOnly) {
    struct Case {
        const char* push;
        bool opens;
        ByteSet peer = {};
    };
    const Case cases[] = {
        {"4711|99", true, "99"}, {"98|4711|", true, "98"}, {"|99", false},
        {"4711|", false},        {"4711", false},          {"4711|99|5", false},
    };
    for (const Case& c : cases) {
        TradeForm* form = pushOpen(c.push);
        ASSERT_EQ(form != nullptr, c.opens) << c.push;
        if (form == nullptr) {
            EXPECT_EQ(m_context.session.tradeKeyA.get() + m_context.session.tradeKeyB.get(), "-1-1") << c.push;
            continue;
        }
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->parentWidget(), m_map);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("面对面交易"));
        EXPECT_EQ(form->size(), QSize(640, 506));
        EXPECT_EQ(m_context.session.tradePeer.get(), c.peer);
        EXPECT_EQ(child<QLabel>(form, "statusLabel")->text(), QStringLiteral("正在交易..."));
        end(form);
    }
    settle();
    // Each opened form requested its contents with code "47", sending the own key first, then the
    // peer.
    EXPECT_EQ(requestData("47"), (std::vector<ByteSet>{"4711|99|", "4711|98|"}));
}

TEST_F(TradeFormTest, FormWithoutKeysCancelsAndTells) {
    // Key A is "-1", so opening must fail. The form closes itself, cancels with push "07" using
    // both keys as they stand, and sends no "47" request.
    m_context.session.tradeKeyA.set("-1");
    m_context.session.tradeKeyB.set("99");
    QPointer<TradeForm> form = TradeForm::open(m_context, m_map);
    EXPECT_TRUE(gone(form));
    settle();
    EXPECT_EQ(pushData("07"), std::vector<ByteSet>{"-1|99|"});
    EXPECT_TRUE(requestData("47").empty());
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("进入交易错误！")});
}

TEST_F(TradeFormTest, ContentsAndQuantitiesFillTheChoices) {
    TradeForm* form = pushOpen();
    auto* stacks = child<QComboBox>(form, "stackChoice");
    auto* quantities = child<QComboBox>(form, "quantityChoice");
    // The reply holds own caption, peer caption, then stacks separated by |*|, each as id￥name.
    // The combo shows the name and keeps the id, and nothing is selected.
    form->onContentsReply(gbk(QStringLiteral("甲|&|乙|&|12|￥|灵草|*|13|￥|铁矿")));
    EXPECT_EQ(child<QLabel>(form, "selfCaption")->text(), QStringLiteral("甲"));
    EXPECT_EQ(child<QLabel>(form, "peerCaption")->text(), QStringLiteral("乙"));
    EXPECT_EQ(choices(stacks), (QStringList{QStringLiteral("灵草=12"), QStringLiteral("铁矿=13")}));
    EXPECT_EQ(stacks->currentIndex(), -1);

    // Choosing index 1 selects stack 13 and asks for its quantity: a single request "48" with
    // "4711|13|".
    form->chooseStack(1);
    const std::pair<const char*, QStringList> replies[] = {
        {"13|3", {"1=1", "2=2", "3=3"}}, {"13|0", {"0=0"}}, {"-1", {"0=0"}}, {"13", {"0=0"}}, {"13|-2", {"0=0"}},
    };
    for (const auto& [reply, expected] : replies) {
        form->onQuantityReply(reply);
        EXPECT_EQ(choices(quantities), expected) << reply;
        EXPECT_EQ(quantities->currentIndex(), -1) << reply;
    }
    // A stack far beyond any backpack does not fill the list without end.
    form->onQuantityReply("13|2000000000");
    // The list is capped at 9999 entries, however large the count.
    EXPECT_EQ(quantities->count(), 9999);
    settle();
    EXPECT_EQ(requestData("48"), std::vector<ByteSet>{"4711|13|"});

    // A refusal closes the form at once.
    QPointer<TradeForm> watched(form);
    form->onContentsReply("-1");
    EXPECT_TRUE(gone(watched));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("请求出错！")});
}

TEST_F(TradeFormTest, AddAndWithdrawCheckTheirChoices) {
    TradeForm* form = pushOpen();
    form->show();
    form->onContentsReply(gbk(QStringLiteral("甲|&|乙|&|12|￥|灵草")));
    auto* stacks = child<QComboBox>(form, "stackChoice");
    auto* quantities = child<QComboBox>(form, "quantityChoice");

    clearTip();
    // Add with no stack selected shows a tip. With a stack but no quantity it shows a second tip.
    // Index 1 is quantity 2, so the add push "08" is "12|2|4711|99|".
    child<QPushButton>(form, "addButton")->click();
    EXPECT_EQ(shownTip(), QStringLiteral("请选择要加入的物品！"));
    stacks->setCurrentIndex(0);
    clearTip();
    child<QPushButton>(form, "addButton")->click();
    EXPECT_EQ(shownTip(), QStringLiteral("请选择要加入的物品数量！"));
    form->onQuantityReply("12|3");
    quantities->setCurrentIndex(1);
    child<QPushButton>(form, "addButton")->click();

    // Withdraw with no row selected only prompts. Once the own row is selected, withdraw sends
    // "09", confirm sends "10" and cancel sends "07".
    child<QPushButton>(form, "withdrawButton")->click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("请选在列表中选择要撤回的物品！")});
    form->onOfferPush(gbk(QString::fromUtf8(HERB_OFFER)));
    auto* mine = child<QTreeWidget>(form, "selfList");
    mine->setCurrentItem(mine->topLevelItem(0));
    child<QPushButton>(form, "withdrawButton")->click();
    child<QPushButton>(form, "confirmButton")->click();
    child<QPushButton>(form, "cancelButton")->click();
    settle();
    EXPECT_EQ(pushData("08"), std::vector<ByteSet>{"12|2|4711|99|"});
    EXPECT_EQ(pushData("09"), std::vector<ByteSet>{"12|4711|99|"});
    EXPECT_EQ(pushData("10"), std::vector<ByteSet>{"4711|99|"});
    EXPECT_EQ(pushData("07"), std::vector<ByteSet>{"4711|99|"});
}

TEST_F(TradeFormTest, OfferPushesFillTheirSideAndUpdateRows) {
    TradeForm* form = pushOpen();
    enum Kind { Offer, Withdrawal };
    struct Step {
        Kind kind;
        const char* push;
        QStringList mine, theirs;
    };
    const QString herb3 = QStringLiteral("12/灵草/3/药材/88");
    const QString herb5 = QStringLiteral("12/灵草/5/药材/88");
    const QString ore = QStringLiteral("31/铁矿/2/矿物/201");
    const QString theirHerb = QStringLiteral("12/灵草/1/药材/88");
    // Offers go to a side by their trailing key: 4711 is own, 99 is the peer, any other key is
    // ignored. A repeated stack id replaces its row, and an offer with four fields is ignored. A
    // withdrawal "stack|key" removes only a matching row, so an unknown key, an empty stack or an
    // unknown stack changes nothing.
    const Step steps[] = {
        {Offer, "12|￥|灵草|￥|3|￥|3|￥|88|&|4711", {herb3}, {}},
        {Offer, "12|￥|灵草|￥|5|￥|3|￥|88|&|4711", {herb5}, {}}, // the same stack: its row changes
        {Offer, "31|￥|铁矿|￥|2|￥|2|￥|201|&|99", {herb5}, {ore}},
        {Offer, "12|￥|灵草|￥|1|￥|3|￥|88|&|99", {herb5}, {ore, theirHerb}},
        {Offer, "40|￥|怪石|￥|1|￥|3|￥|1|&|777", {herb5}, {ore, theirHerb}}, // nobody of this trade
        {Offer, "41|￥|怪石|￥|1|￥|3|&|4711", {herb5}, {ore, theirHerb}},     // four fields
        {Withdrawal, "31|777", {herb5}, {ore, theirHerb}},
        {Withdrawal, "|99", {herb5}, {ore, theirHerb}},
        {Withdrawal, "13|4711", {herb5}, {ore, theirHerb}},
        {Withdrawal, "12|4711", {}, {ore, theirHerb}},
        {Withdrawal, "31|99|", {}, {theirHerb}},
    };
    for (const Step& step : steps) {
        const ByteSet push = gbk(QString::fromUtf8(step.push));
        if (step.kind == Offer) {
            form->onOfferPush(push);
        } else {
            form->onWithdrawalPush(push);
        }
        EXPECT_EQ(rowTexts(form, "selfList"), step.mine) << step.push;
        EXPECT_EQ(rowTexts(form, "peerList"), step.theirs) << step.push;
    }
}

TEST_F(TradeFormTest, ConfirmationLocksEachSide) {
    struct Case {
        const char* confirmer;
        bool offerOpen;
        bool confirmOpen;
        QString status;
    };
    // Own confirmation locks the offer controls and the confirm button. The peer's confirmation
    // locks only the offer controls. An unknown key changes nothing. Cancel stays enabled in every
    // case.
    const Case cases[] = {
        {"4711", false, false, QStringLiteral("等待对方确认交易......")},
        {"99", false, true, QStringLiteral("等待我方确认交易！")},
        {"777", true, true, QStringLiteral("正在交易...")},
    };
    for (const Case& c : cases) {
        TradeForm* form = pushOpen();
        form->onConfirmPush(c.confirmer);
        for (const char* control : {"stackChoice", "quantityChoice", "addButton", "withdrawButton"}) {
            EXPECT_EQ(child<QWidget>(form, control)->isEnabled(), c.offerOpen) << c.confirmer << ' ' << control;
        }
        EXPECT_EQ(child<QWidget>(form, "confirmButton")->isEnabled(), c.confirmOpen) << c.confirmer;
        EXPECT_TRUE(child<QWidget>(form, "cancelButton")->isEnabled()) << c.confirmer;
        EXPECT_EQ(child<QLabel>(form, "statusLabel")->text(), c.status) << c.confirmer;
        end(form);
    }
    settle();
    // A single confirmation never sends the summary "11".
    EXPECT_TRUE(pushData("11").empty());
}

TEST_F(TradeFormTest, BothConfirmationsSendTheSummary) {
    TradeForm* form = pushOpen();
    form->onOfferPush(gbk(QString::fromUtf8(HERB_OFFER)));
    form->onConfirmPush("99");
    // The second side's confirmation completes the pair and sends one summary: both keys, the own
    // offer rows, and an empty peer part. The session's summary is cleared afterwards.
    form->onConfirmPush("4711");
    form->onConfirmPush("4711"); // a repeated push sends nothing more
    settle();
    EXPECT_EQ(pushData("11"),
              std::vector<ByteSet>{gbk(QStringLiteral("4711|&|99|&|12|￥|灵草|￥|3|￥|3|￥|88|￥||*||&||&|"))});
    EXPECT_TRUE(m_context.session.tradeSummary.get().empty());

    // An offer that changes after the confirmations takes them back: both sides look again.
    form->onOfferPush(gbk(QStringLiteral("31|￥|铁矿|￥|2|￥|2|￥|201|&|99")));
    EXPECT_FALSE(m_context.session.tradeSelfConfirmed);
    EXPECT_FALSE(m_context.session.tradePeerConfirmed);
    for (const char* control : {"stackChoice", "quantityChoice", "addButton", "withdrawButton", "confirmButton"}) {
        EXPECT_TRUE(child<QWidget>(form, control)->isEnabled()) << control;
    }
    EXPECT_EQ(child<QLabel>(form, "statusLabel")->text(), QStringLiteral("正在交易..."));
    form->onConfirmPush("4711");
    form->onConfirmPush("99");
    settle();
    EXPECT_EQ(pushData("11").size(), 2U);
    EXPECT_EQ(
        pushData("11")[1],
        gbk(QStringLiteral("4711|&|99|&|12|￥|灵草|￥|3|￥|3|￥|88|￥||*||&|31|￥|铁矿|￥|2|￥|2|￥|201|￥||*||&|")));
}

TEST_F(TradeFormTest, OnlyTheServerEndsTheTrade) {
    QPointer<TradeForm> form = pushOpen();
    // The player's close is a cancel; the form stays until the server's answer.
    EXPECT_FALSE(form->close());
    form->onEndPush("3");
    form->onEndPush("");
    EXPECT_TRUE(form->isVisible());
    settle();
    EXPECT_EQ(pushData("07"), std::vector<ByteSet>{"4711|99|"});
    // "-1" closes without a prompt, while "-2" closes with the completion prompt.
    form->onEndPush("-1");
    EXPECT_TRUE(gone(form));
    EXPECT_TRUE(prompts().isEmpty());

    // The keys arrive the other way round. The form still finds the own key 4711 and takes 99 as
    // the peer.
    form = pushOpen("99|4711");
    form->onEndPush("-2");
    EXPECT_TRUE(gone(form));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("交易完成！//记得刷新背包哦！")});
}

TEST_F(TradeFormTest, ServerPushesReachTheForm) {
    // The map's first "09" request shows that the client has connected, so the peer's replies go
    // to that newest connection.
    ASSERT_TRUE(waitForRequests("09")); // the map's first request opened the connection
    // This push travels through the connection, the dispatcher and NearbyPanel, then opens the
    // form, which requests its contents with "47".
    ASSERT_TRUE(m_peer.reply(qp::envelope::CLASS_PUSH, "06", "99|4711|"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_context.windows.isOpen(TradeForm::NAME); }, WAIT_MS));
    QPointer<TradeForm> form = qobject_cast<TradeForm*>(m_context.windows.window(TradeForm::NAME));
    ASSERT_TRUE(waitForRequests("47"));
    EXPECT_EQ(requestData("47"), std::vector<ByteSet>{"4711|99|"});

    // Sent as a request reply to code "47". The second caption field becomes the peer caption.
    ASSERT_TRUE(m_peer.reply(qp::envelope::CLASS_REQUEST, "47", gbk(QStringLiteral("青云子|&|玄机子|&|12|￥|灵草"))));
    ASSERT_TRUE(m_peer.reply(qp::envelope::CLASS_PUSH, "08", gbk(QStringLiteral("31|￥|铁矿|￥|2|￥|2|￥|201|&|99"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form && !rowTexts(form, "peerList").isEmpty(); }, WAIT_MS));
    EXPECT_EQ(child<QLabel>(form, "peerCaption")->text(), QStringLiteral("玄机子"));
    ASSERT_TRUE(m_peer.reply(qp::envelope::CLASS_PUSH, "07", "-2"));
    EXPECT_TRUE(gone(form));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("交易完成！//记得刷新背包哦！")});
}

} // namespace
