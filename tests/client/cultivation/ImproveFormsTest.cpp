/*
 * Exercises the technique and great dao improvement windows through one fixture. open() reaches
 * each window the way a user would, from a filled techniques slot or from the dao grid, and
 * answers its first information request. Each test then feeds reply strings straight into the
 * window's reply handlers and checks labels, the bar, panels, notices, prompts and outgoing
 * requests. Requests are matched by code, with code() turning a technique code into the great
 * dao's, and bodies start with the token 4711 followed by subject(). Most tests loop over both
 * owners, and m_dialogs is cleared between rounds so one round's prompts do not reach the next
 * round's checks.
 */
#include "CultivationFixture.h"

#include "cultivation/GreatDaoForm.h"
#include "cultivation/GreatDaoImproveForm.h"
#include "cultivation/TechniqueImproveForm.h"
#include "cultivation/TechniquesForm.h"

#include <QPointer>
#include <QProgressBar>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <map>
#include <tuple>

namespace {

using qp::ImproveForm;

// Both improvement windows are driven through the same replies; where the great dao differs,
// its row says so.
class ImproveFormsTest : public CultivationFixture {
protected:
    // The two values print as 0 and 1 in SCOPED_TRACE and std::to_string, which is how a failure
    // names its owner.
    enum Owner { Technique, GreatDao };

    // The improvement window of technique slot 2, or of the second great dao, with its first
    // information request answered by `info`.
    QPointer<ImproveForm> open(Owner owner, const char* info = "3|&|100|&|35") {
        // Each branch builds the parent window under m_main, fills it from a list reply and
        // presses the button that opens the improvement window. That window is then looked up by
        // its NAME in the window registry, so a null QPointer means no window was opened.
        QPointer<ImproveForm> form;
        if (owner == Technique) {
            auto* techniques = new qp::TechniquesForm(m_context, &m_main);
            techniques->show();
            // One technique in slot 2 named 青木诀, so the third button of slot 2 exists and the
            // window's name label reads 青木诀.
            techniques->onListReply(gbk("2|￥|青木诀|￥|L1"));
            button(techniques, QStringLiteral("techniqueThirdButton2"))->click();
            form = qobject_cast<ImproveForm*>(m_context.windows.window(qp::TechniqueImproveForm::NAME));
        } else {
            auto* daos = new qp::GreatDaoForm(m_context, &m_main);
            daos->show();
            // Two daos; the second has 21 as its fourth field, the same value subject() gives for
            // the great dao, and its name 不灭金身 becomes the window's name label.
            daos->onListReply(gbk("0|&|太虚剑道|&|3|&|17|￥|0|&|不灭金身|&|1|&|21|）|2"));
            // Cell (1, 1) lies in the second row, so the cultivate button opens the window for the
            // second dao.
            find<QTableWidget>(daos, QStringLiteral("daoGrid"))->setCurrentCell(1, 1);
            button(daos, QStringLiteral("cultivateButton"))->click();
            form = qobject_cast<ImproveForm*>(m_context.windows.window(qp::GreatDaoImproveForm::NAME));
        }
        // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
        // returning void; the check below keeps a failed open from calling through a null pointer.
        EXPECT_FALSE(form.isNull());
        if (!form.isNull()) {
            // The default reply reads as mode 3, total 100, current 35: the tests show the first
            // field choosing the action caption and the other two forming the "35/100" label.
            form->onInfoReply(gbk(QString::fromUtf8(info)));
        }
        return form;
    }
    // What every request about the window's subject carries after the token.
    static qp::ByteSet subject(Owner owner) { return owner == Technique ? "2" : "21"; }
    // Request codes of the technique window and their great dao counterparts, which here are
    // always the technique code plus 17 (32 becomes 49, 37 becomes 54). map::at throws for any
    // other code, so a test asking for an unlisted code fails at once rather than waiting on a
    // wrong one.
    static const char* code(Owner owner, int technique) {
        static const std::map<int, std::pair<const char*, const char*>> codes{{32, {"32", "49"}}, {33, {"33", "50"}},
                                                                              {34, {"34", "51"}}, {35, {"35", "52"}},
                                                                              {36, {"36", "53"}}, {37, {"37", "54"}}};
        const auto& pair = codes.at(technique);
        return owner == Technique ? pair.first : pair.second;
    }
    // Empty when the notice panel is hidden, so a case expecting "" checks that no notice is up,
    // not merely that its text is blank.
    QString notice(const ImproveForm* form) const {
        return panelShown(form, QStringLiteral("noticePanel")) ? text(form, QStringLiteral("noticeText")) : QString();
    }
};

// Opening asks for the information with the subject alone; the reply fills the name, the "35/100"
// label and the bar, and mode 2 gives the action caption 突破.
TEST_F(ImproveFormsTest, InformationShowsTheBarAndTheServersAction) {
    for (Owner owner : {Technique, GreatDao}) {
        SCOPED_TRACE(owner);
        QPointer<ImproveForm> form = open(owner, "2|&|100|&|35");
        ASSERT_TRUE(waitForRequests(code(owner, 32)));
        EXPECT_EQ(requests(code(owner, 32))[0].data, "4711|&|" + subject(owner) + "|&|");
        // Both windows are expected to open at 370 by 230.
        EXPECT_EQ(form->size(), QSize(370, 230));
        EXPECT_EQ(text(form, QStringLiteral("nameLabel")),
                  owner == Technique ? QStringLiteral("青木诀") : QStringLiteral("不灭金身"));
        EXPECT_EQ(text(form, QStringLiteral("valueLabel")), QStringLiteral("35/100"));
        auto* bar = find<QProgressBar>(form, QStringLiteral("mainBar"));
        EXPECT_EQ(std::make_pair(bar->value(), bar->maximum()), std::make_pair(35, 100));
        EXPECT_EQ(button(form, QStringLiteral("actionButton"))->text(), QStringLiteral("突破"));
        // Mode 4 keeps the caption; mode 1 and 3 change it.
        form->onInfoReply("4|&|100|&|40");
        EXPECT_EQ(button(form, QStringLiteral("actionButton"))->text(), QStringLiteral("突破"));
        form->onInfoReply("3|&|100|&|40");
        EXPECT_EQ(button(form, QStringLiteral("actionButton"))->text(), QStringLiteral("修炼"));
        // Only the technique window has a destroy button; for the great dao findChild returns
        // null.
        EXPECT_EQ(form->findChild<QPushButton*>(QStringLiteral("destroyButton")) != nullptr, owner == Technique);

        // An empty reply closes the window with a prompt.
        form->onInfoReply("");
        // The empty reply is reported through a prompt, not through the window's notice panel, and
        // the window is gone.
        EXPECT_TRUE(gone(form));
        EXPECT_EQ(prompts(), QStringList{QStringLiteral("请求出错！")});
        m_dialogs.clear();
    }
    // -1 for a great dao closes the grid as well.
    QPointer<ImproveForm> form = open(GreatDao);
    // Taken before the reply so the grid's closing can be checked; a QPointer turns null once its
    // widget is deleted.
    QPointer<QWidget> grid = m_context.windows.window(qp::GreatDaoForm::NAME);
    form->onInfoReply("-1");
    EXPECT_TRUE(gone(form));
    EXPECT_TRUE(gone(grid));
}

// Each row names a handler and a body. Every row starts from the cultivate panel with no notice
// up, then the notice text and the three panels are compared, with the great dao taking its own
// notice where the row gives one.
TEST_F(ImproveFormsTest, RepliesOfBothWindows) {
    struct Case {
        // Pointer to member, called through the window below so one table covers all five
        // handlers.
        void (ImproveForm::*handler)(const qp::ByteSet&);
        const char* body;
        const char* notice;         // for both, unless greatDaoNotice is given
        const char* greatDaoNotice; // null: as notice
        const char* panel;          // the panel shown afterwards besides the notice, or ""
    };
    // A pour of 500 and a cultivate reply of 9 show the cultivate panel with no notice. Offer -3,
    // an offer with an empty insight list, an offer of three fields instead of five, counts -1,
    // and breakthrough "" and 6 change nothing and show no notice.
    const Case cases[] = {
        {&ImproveForm::onPourReply, "", "请求出错！", nullptr, ""},
        {&ImproveForm::onPourReply, "-1", "请求出错！", nullptr, ""},
        {&ImproveForm::onPourReply, "500", "", nullptr, "cultivatePanel"},
        {&ImproveForm::onCultivateReply, "", "修炼失败！", nullptr, ""},
        {&ImproveForm::onCultivateReply, "-1", "修炼失败！", nullptr, ""},
        {&ImproveForm::onCultivateReply, "-2", "您的修为不足！", nullptr, ""},
        {&ImproveForm::onCultivateReply, "9", "", nullptr, "cultivatePanel"},
        {&ImproveForm::onOfferReply, "", "请求出错！", nullptr, ""},
        {&ImproveForm::onOfferReply, "-1", "请求出错！", nullptr, ""},
        {&ImproveForm::onOfferReply, "-2", "您的背包内没有任何突破所需的感悟！", nullptr, ""},
        {&ImproveForm::onOfferReply, "-3", "", nullptr, ""},
        {&ImproveForm::onOfferReply, "|&|3|&|30|&|7|&|Y", "", nullptr, ""},
        {&ImproveForm::onOfferReply, "8|￥|剑意感悟|&|3|&|30", "", nullptr, ""},
        {&ImproveForm::onCountsReply, "-2", "背包内缺少该感悟！", nullptr, ""},
        {&ImproveForm::onCountsReply, "-1", "", nullptr, ""},
        {&ImproveForm::onBreakthroughReply, "", "", nullptr, ""},
        {&ImproveForm::onBreakthroughReply, "-1", "请求出错！", nullptr, ""},
        {&ImproveForm::onBreakthroughReply, "-2", "不符合突破条件！", nullptr, ""},
        {&ImproveForm::onBreakthroughReply, "-3", "融入的感悟数超出最大限制！", nullptr, ""},
        {&ImproveForm::onBreakthroughReply, "-4", "背包内没有该感悟！", nullptr, ""},
        {&ImproveForm::onBreakthroughReply, "-5", "背包内感悟数不足！", nullptr, ""},
        {&ImproveForm::onBreakthroughReply, "1", "恭喜！功法突破成功！", "恭喜！大道突破成功！", ""},
        {&ImproveForm::onBreakthroughReply, "6", "", nullptr, ""},
    };
    for (Owner owner : {Technique, GreatDao}) {
        QPointer<ImproveForm> form = open(owner);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(owner) + " " + c.body);
            // Start from the cultivate panel, as after "修炼".
            form->onPourReply("500");
            // Dismisses whatever notice the previous row left, so the notice checked next is this
            // row's alone.
            button(form, QStringLiteral("noticeOkButton"))->click();
            (form.data()->*c.handler)(gbk(QString::fromUtf8(c.body)));
            // The great dao uses its own notice only where the row gives one; for breakthrough 1
            // that is 大道 in place of 功法.
            const char* expected = owner == GreatDao && c.greatDaoNotice != nullptr ? c.greatDaoNotice : c.notice;
            EXPECT_EQ(notice(form), QString::fromUtf8(expected));
            const QString panel = QString::fromUtf8(c.panel);
            for (const QString& name : {QStringLiteral("cultivatePanel"), QStringLiteral("breakthroughPanel"),
                                        QStringLiteral("progressPanel")}) {
                // Replies that leave the cultivate panel alone keep it up.
                const bool untouched = c.handler != &ImproveForm::onPourReply &&
                                       c.handler != &ImproveForm::onCultivateReply && name == "cultivatePanel";
                EXPECT_EQ(panelShown(form, name), name == panel || untouched) << name.toStdString();
            }
        }
        // Each owner gets its own window, closed before the next owner is opened.
        form->close();
    }
    // -3 of cultivating: the technique keeps its cultivate panel, the great dao hides it.
    for (Owner owner : {Technique, GreatDao}) {
        QPointer<ImproveForm> form = open(owner);
        form->onPourReply("500");
        form->onCultivateReply("-3");
        EXPECT_EQ(notice(form), owner == Technique ? QStringLiteral("请勿篡改游戏数据！爱护游戏环境！")
                                                   : QStringLiteral("请文注意你的游戏行为！文明游戏！"));
        EXPECT_EQ(panelShown(form, QStringLiteral("cultivatePanel")), owner == Technique);
        form->close();
    }
}

// Mode 3's action button asks to pour (33 or 50), and the pour reply opens the panel with a copy
// of the value label. Cultivating sends the slider's amount as code 34 or 51, while pressing
// before the slider is moved brings a prompt.
TEST_F(ImproveFormsTest, CultivatingSendsTheChosenAmount) {
    for (Owner owner : {Technique, GreatDao}) {
        SCOPED_TRACE(owner);
        QPointer<ImproveForm> form = open(owner);
        button(form, QStringLiteral("actionButton"))->click();
        ASSERT_TRUE(waitForRequests(code(owner, 33)));
        EXPECT_EQ(requests(code(owner, 33))[0].data, "4711|&|" + subject(owner) + "|&|");
        form->onPourReply("500");
        EXPECT_EQ(text(form, QStringLiteral("copyValueLabel")), QStringLiteral("35/100"));
        form->cultivatePressed();
        EXPECT_EQ(prompts(), QStringList{QStringLiteral("请注入修为！")});
        // Moving the slider updates amountLabel at once, and the amount sent is the slider's
        // value: 120 goes out as "120|&|" after the subject.
        find<QSlider>(form, QStringLiteral("amountSlider"))->setValue(120);
        EXPECT_EQ(text(form, QStringLiteral("amountLabel")), QStringLiteral("120"));
        form->cultivatePressed();
        ASSERT_TRUE(waitForRequests(code(owner, 34)));
        EXPECT_EQ(requests(code(owner, 34))[0].data, "4711|&|" + subject(owner) + "|&|120|&|");

        // Success asks for the information and the attributes again and hides the panel.
        const std::size_t infos = requests(code(owner, 32)).size();
        const std::size_t attributes = requests("07").size();
        form->onCultivateReply("1");
        EXPECT_FALSE(panelShown(form, QStringLiteral("cultivatePanel")));
        ASSERT_TRUE(waitForRequests(code(owner, 32), infos + 1));
        ASSERT_TRUE(waitForRequests("07", attributes + 1));
        form->close();
        // Clears the pour prompt before the next owner's round.
        m_dialogs.clear();
    }
}

// Walks the breakthrough path: offer, insight choice, count list, count choice, then a meditation
// on the progress panel. The last tick sends code 37 or 54 only when the offer's last field is an
// uppercase Y; lowercase y ends with the failure notice, both panels hidden and nothing sent.
TEST_F(ImproveFormsTest, BreakthroughMeditationSendsOnlyAPredeterminedSuccess) {
    for (Owner owner : {Technique, GreatDao}) {
        for (const char* outcome : {"Y", "y"}) {
            SCOPED_TRACE(std::to_string(owner) + outcome);
            QPointer<ImproveForm> form = open(owner, "2|&|100|&|35");
            button(form, QStringLiteral("actionButton"))->click();
            ASSERT_TRUE(waitForRequests(code(owner, 35)));
            // The insight list is split on |*| into id|￥|name pieces, and the piece 坏 without a
            // name is dropped, leaving two entries. 3 is the most insights allowed, as the hint
            // shows, 30 at 7 sets the meditation, and the last field is the outcome.
            form->onOfferReply(gbk(QStringLiteral("8|￥|剑意感悟|*|坏|*|9|￥|水之感悟|&|3|&|30|&|7|&|") +
                                   QString::fromLatin1(outcome)));
            EXPECT_TRUE(panelShown(form, QStringLiteral("breakthroughPanel")));
            EXPECT_EQ(text(form, QStringLiteral("hintLabel")),
                      (owner == Technique ? QStringLiteral("当前功法等级最高可融入：")
                                          : QStringLiteral("当前大道等级最高可融入：")) +
                          QStringLiteral("3 条同类型感悟！"));

            // Pressing before any insight is chosen shows a notice asking for one.
            form->breakthroughPressed();
            EXPECT_EQ(notice(form), QStringLiteral("请选择要融入的感悟！"));
            auto* insights = find<QComboBox>(form, QStringLiteral("insightChoice"));
            ASSERT_EQ(insights->count(), 2);
            // Choosing index 1, the insight with id 9, asks for its counts (36 or 53) with the
            // token and the id; the wait polls until that request is recorded.
            insights->setCurrentIndex(1);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !requests(code(owner, 36)).empty(); }, WAIT_MS));
            EXPECT_EQ(requests(code(owner, 36)).back().data, "4711|&|9");
            form->breakthroughPressed();
            EXPECT_EQ(notice(form), QStringLiteral("请选择感悟数量！"));
            // A counts reply of 3 offers 1 to 3; index 1 is a count of 2, the value sent below.
            form->onCountsReply("3");
            auto* counts = find<QComboBox>(form, QStringLiteral("countChoice"));
            ASSERT_EQ(counts->count(), 3);
            counts->setCurrentIndex(1);

            // Counted before pressing, so the check after four ticks shows whether anything new
            // went out.
            const std::size_t sent = requests(code(owner, 37)).size();
            form->breakthroughPressed();
            EXPECT_TRUE(panelShown(form, QStringLiteral("progressPanel")));
            // 30 at 7 needs five ticks (four reach only 28), so after four ticks and settle()
            // nothing is sent, and the fifth tick completes the meditation.
            tick(form, 4);
            settle();
            EXPECT_EQ(requests(code(owner, 37)).size(), sent);
            tick(form, 1);
            if (QString::fromLatin1(outcome) == QStringLiteral("Y")) {
                ASSERT_TRUE(waitForRequests(code(owner, 37), sent + 1));
                // Body: token, subject, insight id 9, count 2.
                EXPECT_EQ(requests(code(owner, 37)).back().data, "4711|&|" + subject(owner) + "|&|9|&|2|&|");
            } else {
                settle();
                EXPECT_EQ(requests(code(owner, 37)).size(), sent);
                EXPECT_EQ(notice(form), QStringLiteral("你盘膝而坐许久……\n但却始终无法抓住灵感……\n功法突破失败了！"));
                // A failed meditation closes both the breakthrough and the progress panel.
                EXPECT_FALSE(panelShown(form, QStringLiteral("breakthroughPanel")));
                EXPECT_FALSE(panelShown(form, QStringLiteral("progressPanel")));
            }
            form->close();
        }
    }
}

// The bar reads as its label: from 0 to the total at the current value. After an upgrade the
// new level starts at 0 ("0/400"), and the bar must not keep the old level's three quarters.
TEST_F(ImproveFormsTest, TheBarAgreesWithItsLabel) {
    // One info reply per row, with the label and bar it should leave. Rows follow each other on
    // the same window, so each row also checks that nothing of the previous row stays on the bar.
    struct Case {
        const char* info;
        const char* label;
        int value;
        int maximum;
    };
    // The row 150 of 100 shows the raw numbers in the label but puts the bar at its maximum of
    // 100, and 0 of 0 leaves a bar running from 0 to 0.
    const Case cases[] = {
        {"1|&|400|&|300", "300/400", 300, 400}, {"3|&|400|&|0", "0/400", 0, 400},
        {"2|&|200|&|100", "100/200", 100, 200}, {"3|&|200|&|0", "0/200", 0, 200},
        {"3|&|100|&|150", "150/100", 100, 100}, {"3|&|0|&|0", "0/0", 0, 0},
    };
    for (Owner owner : {Technique, GreatDao}) {
        SCOPED_TRACE(owner);
        QPointer<ImproveForm> form = open(owner);
        auto* bar = find<QProgressBar>(form, QStringLiteral("mainBar"));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.info);
            form->onInfoReply(c.info);
            EXPECT_EQ(text(form, QStringLiteral("valueLabel")), QString::fromLatin1(c.label));
            EXPECT_EQ(std::make_tuple(bar->minimum(), bar->value(), bar->maximum()),
                      std::make_tuple(0, c.value, c.maximum));
        }
        form->close();
    }
}

// Reply "36"/"53" may name any count: the list offers at most 9,999 of them, nothing chosen.
TEST_F(ImproveFormsTest, CountListsAreBounded) {
    // Count reply and the number of entries it should leave: 100000 is capped at 9999, while 0 and
    // -5 give an empty list.
    const std::pair<const char*, int> cases[] = {{"100000", 9999}, {"9999", 9999}, {"3", 3}, {"0", 0}, {"-5", 0}};
    for (Owner owner : {Technique, GreatDao}) {
        SCOPED_TRACE(owner);
        QPointer<ImproveForm> form = open(owner);
        auto* counts = find<QComboBox>(form, QStringLiteral("countChoice"));
        for (const auto& [body, shown] : cases) {
            SCOPED_TRACE(body);
            form->onCountsReply(body);
            ASSERT_EQ(counts->count(), shown);
            // No count is preselected after any reply, even when the previous row left entries in
            // the same combo box.
            EXPECT_EQ(counts->currentIndex(), -1);
            if (shown > 0) {
                // Entries start at 1, and the last one equals the number of entries shown.
                EXPECT_EQ(counts->itemText(0), QStringLiteral("1"));
                EXPECT_EQ(counts->itemText(shown - 1), QString::number(shown));
            }
        }
        form->close();
    }
}

// A full bar at mode 1 turns the action into 升级. The upgrade request uses plain | separators
// instead of |&|, and each upgrade reply maps to its notice. Destruction goes through a
// confirmation panel that names the technique.
TEST_F(ImproveFormsTest, TechniqueUpgradeAndDestruction) {
    QPointer<ImproveForm> form = open(Technique, "1|&|100|&|100");
    EXPECT_EQ(button(form, QStringLiteral("actionButton"))->text(), QStringLiteral("升级"));
    button(form, QStringLiteral("actionButton"))->click();
    ASSERT_TRUE(waitForRequests("40"));
    EXPECT_EQ(requests("40")[0].data, "4711|2|");
    // The upgrade and destroy replies exist only on the technique window, so the window is reached
    // through its technique type.
    auto* technique = qobject_cast<qp::TechniqueImproveForm*>(form.data());
    const std::pair<const char*, const char*> upgrades[] = {
        {"", ""}, {"-1", "请求出错！"}, {"-2", "已升至最高级！"}, {"-3", "升级失败！"}, {"1", "升级成功！"}};
    for (const auto& [body, message] : upgrades) {
        // Dismisses the previous notice so each reply's notice is checked on its own.
        button(form, QStringLiteral("noticeOkButton"))->click();
        technique->onUpgradeReply(body);
        EXPECT_EQ(notice(form), QString::fromUtf8(message)) << body;
    }
    button(form, QStringLiteral("noticeOkButton"))->click();

    // The confirmation quotes the name from the technique list, 青木诀.
    button(form, QStringLiteral("destroyButton"))->click();
    EXPECT_EQ(text(form, QStringLiteral("confirmText")),
              QStringLiteral("您真的要销毁【青木诀】吗？\n销毁后无法恢复哦！"));
    button(form, QStringLiteral("confirmOkButton"))->click();
    ASSERT_TRUE(waitForRequests("41"));
    EXPECT_EQ(requests("41")[0].data, "4711|&|2|&|");
    // Confirming sends the destroy request with the technique slot and hides the confirmation
    // panel.
    EXPECT_FALSE(panelShown(form, QStringLiteral("confirmPanel")));

    technique->onDestroyReply("-2");
    EXPECT_EQ(notice(form), QStringLiteral("该功法已不存在！"));
    // After the -2 notice, 确定 dismisses it and the window stays open.
    button(form, QStringLiteral("noticeOkButton"))->click();
    EXPECT_TRUE(form->isVisible());
    // Success reloads the techniques; its notice's "确定" closes the window.
    const std::size_t lists = requests("28").size();
    technique->onDestroyReply("1");
    EXPECT_EQ(notice(form), QStringLiteral("销毁成功！"));
    // 28 is the techniques list request, the same code TechniquesForm sends when it opens.
    ASSERT_TRUE(waitForRequests("28", lists + 1));
    button(form, QStringLiteral("noticeOkButton"))->click();
    EXPECT_TRUE(gone(form));
}

} // namespace
