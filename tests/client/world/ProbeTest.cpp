/*
 * Covers the probe feature. respondToProbe maps an outcome, a role and three ProbeSettings flags
 * to a ProbeResponse, and NearbyPanel acts on that response for each probe push: it sends "13",
 * writes to the ChatWindow, raises a ConsentDialog or prompt, or opens a ProbeWindow parented to
 * the MapWindow. The flags come from the ConfigStore section that setSettings writes, where "1" is
 * on and "2" is off. SetUp creates the map, nearby panel and chat before each test, because the
 * responses reach these windows.
 */
#include "WorldFixture.h"

#include "platform/ConfigStore.h"
#include "ui/ConsentDialog.h"
#include "world/ChatWindow.h"
#include "world/MapWindow.h"
#include "world/NearbyPanel.h"
#include "world/ProbeRules.h"
#include "world/ProbeSettingsWindow.h"
#include "world/ProbeWindow.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

namespace {

using qp::ByteSet;
using qp::ProbeResponse;
using qp::ProbeSettings;

TEST(ProbeRulesTest, DecisionTable) {
    struct Case {
        // lower, equal and all are the refuseLower, refuseEqual and acceptAll flags; role 1 is the
        // prober's side and role 2 the probed side.
        bool lower, equal, all;
        int outcome, role;
        ProbeResponse expected;
    };
    using R = ProbeResponse;
    // Precedence shown by the cases: role 1 gets outcome 1 OpenProbeWindow, 2 ToldEqual, 3
    // ToldRebuffed, else Nothing. For role 2, outcome 1 is always NoticeSwept; for outcomes 2 and
    // 3, acceptAll accepts first, then refuseEqual refuses 2 and refuseLower refuses 3, otherwise
    // it asks. Other roles and outcome 0 give Nothing.
    const Case cases[] = {
        // The prober learns how it went, whatever its own settings.
        {true, true, true, 1, 1, R::OpenProbeWindow},
        {false, false, false, 2, 1, R::ToldEqual},
        {false, false, false, 3, 1, R::ToldRebuffed},
        {false, false, false, 4, 1, R::Nothing},
        // A stronger prober is only felt.
        {true, true, false, 1, 2, R::NoticeSwept},
        {false, false, true, 1, 2, R::NoticeSwept},
        // Nothing set: every noticed probe asks.
        {false, false, false, 2, 2, R::Ask},
        {false, false, false, 3, 2, R::Ask},
        // "all" comes before both refusals.
        {true, true, true, 2, 2, R::Accept},
        {true, true, true, 3, 2, R::Accept},
        {false, true, true, 2, 2, R::Accept},
        // Each refusal applies to its own outcome only.
        {false, true, false, 2, 2, R::Refuse},
        {false, true, false, 3, 2, R::Ask},
        {true, false, false, 3, 2, R::Refuse},
        {true, false, false, 2, 2, R::Ask},
        // Unknown outcomes and roles.
        {true, true, true, 0, 2, R::Nothing},
        {false, false, false, 2, 3, R::Nothing},
    };
    for (const Case& c : cases) {
        // Default settings, with all three flags then set from the case.
        ProbeSettings settings;
        settings.refuseLower = c.lower;
        settings.refuseEqual = c.equal;
        settings.acceptAll = c.all;
        EXPECT_EQ(qp::respondToProbe(c.outcome, c.role, settings), c.expected)
            << c.lower << c.equal << c.all << " outcome " << c.outcome << " role " << c.role;
    }
}

class ProbeTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        m_map = new qp::MapWindow(m_context, &m_main);
        m_nearby = new qp::NearbyPanel(m_context, &m_main);
        m_chat = new qp::ChatWindow(m_context, &m_main);
    }
    void setSettings(const char* lower, const char* equal, const char* all) {
        // The flags are stored as strings in the settings section; "1" turns a flag on, and any
        // other value, as "x" shows later, leaves it off.
        const qp::ConfigStore config = m_context.config();
        config.write(ProbeSettings::SECTION, ProbeSettings::REFUSE_LOWER, QString::fromLatin1(lower));
        config.write(ProbeSettings::SECTION, ProbeSettings::REFUSE_EQUAL, QString::fromLatin1(equal));
        config.write(ProbeSettings::SECTION, ProbeSettings::ACCEPT_ALL, QString::fromLatin1(all));
    }
    QString chatText() const { return m_chat->log()->toPlainText(); }

    qp::MapWindow* m_map = nullptr;
    qp::NearbyPanel* m_nearby = nullptr;
    qp::ChatWindow* m_chat = nullptr;
};

TEST_F(ProbeTest, BeingProbedAnswersBySettingsAndTellsTheChat) {
    // Both "all" and "equal" set: an equal probe is accepted.
    setSettings("2", "1", "1");
    // A push is outcome, prober name, prober id and role; here outcome 2 (equal) on the probed
    // side.
    m_nearby->onProbePush(qp::gbk("2|&|玄机|&|77|&|2|&|"));
    // "equal" set alone: refused; a weaker prober is not refused by it and is asked.
    setSettings("2", "1", "2");
    // With acceptAll off, refuseEqual refuses this equal probe and "13" gets the answer 2.
    m_nearby->onProbePush(qp::gbk("2|&|玄机|&|78|&|2|&|"));
    // A stronger prober is only felt.
    m_nearby->onProbePush(qp::gbk("1|&|玄机|&|79|&|2|&|"));
    settle();
    // Each "13" body is the token, the prober's id and the answer, 1 for accepted and 2 for
    // refused.
    EXPECT_EQ(pushData("13"), (std::vector<ByteSet>{"4711|77|1|", "4711|78|2|"}));
    const QStringList lines = chatText().split('\n', Qt::SkipEmptyParts);
    // One chat line per push, in the order of the pushes.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("提示：突然间……一股与你旗鼓相当的神识扫荡过来……你反探而去，立即发现了，"
                                       "原来是【玄机】在对你探查,你毫不在意的任由对方探查。"));
    EXPECT_EQ(lines[1], QStringLiteral("提示：突然间……一股与你旗鼓相当的神识扫荡过来……你反探而去，立即发现了，"
                                       "原来是【玄机】在对你探查,你直接凝聚神识与对方碰撞而去，丝毫不落下风！"));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("你忽然被一股强横的神识扫过")));

    // Three or five fields do nothing.
    m_nearby->onProbePush(qp::gbk("2|&|玄机|&|77|&|"));
    m_nearby->onProbePush(qp::gbk("2|&|玄机|&|77|&|2|&|x|&|"));
    settle();
    EXPECT_EQ(pushData("13").size(), 2U);
    EXPECT_EQ(chatText().split('\n', Qt::SkipEmptyParts).size(), 3);
}

TEST_F(ProbeTest, WithoutSettingsTheConsentDialogAsks) {
    QString question;
    // The timer fires inside the consent dialog's modal loop while onProbePush is still running.
    // It waits for the dialog, records its question and presses no, so the test does not hang.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return qobject_cast<qp::ui::ConsentDialog*>(QApplication::activeModalWidget()); }, WAIT_MS));
        auto* dialog = qobject_cast<qp::ui::ConsentDialog*>(QApplication::activeModalWidget());
        question = dialog->findChild<QTextEdit*>("questionText")->toPlainText();
        dialog->findChild<QPushButton*>("noButton")->click();
    });
    // Outcome 3 on the probed side with no flags set asks through the dialog.
    m_nearby->onProbePush(qp::gbk("3|&|玄机|&|77|&|2|&|"));
    EXPECT_EQ(question,
              QStringLiteral("一股微弱的神识扫荡过你，你微微释放神识，便是发现了，\n\n原来是【玄机】在用神识探查你。"
                             "\n\n你选择确定对方探查，还是取消？"));
    settle();
    // Pressing no sends the refusal answer 2 for prober 77.
    EXPECT_EQ(pushData("13"), std::vector<ByteSet>{"4711|77|2|"});
}

TEST_F(ProbeTest, TheProberSeesTheRecordOrIsTold) {
    // On the prober's side, outcome 2 and outcome 3 each raise a prompt and open no window.
    m_nearby->onProbePush(qp::gbk("2|&|玄机|&|77|&|1|&|"));
    m_nearby->onProbePush(qp::gbk("3|&|白鹿|&|78|&|1|&|"));
    // Of these three answers only one raises a prompt, the refusal text, and none opens the probe
    // window.
    m_nearby->onProbeAnswerPush("78|2|");
    m_nearby->onProbeAnswerPush("78|3|");
    m_nearby->onProbeAnswerPush("78|");
    ASSERT_EQ(prompts().size(), 3);
    EXPECT_TRUE(prompts()[0].startsWith(
        QStringLiteral("你释放出神识，朝着【玄机】扫荡而去……//怎料想，你神识与对方旗鼓相当！")));
    EXPECT_TRUE(prompts()[1].startsWith(QStringLiteral("你释放出神识，朝着【白鹿】扫荡而去……//怎料想对方瞬间回击")));
    EXPECT_EQ(prompts()[2], QStringLiteral("对方拒绝了你的探查！//修仙之路不易，不要太莽撞哦！"));
    EXPECT_FALSE(m_context.windows.isOpen(qp::ProbeWindow::NAME));

    // A stronger prober sees the record at once; its "ID" row shows the probed character.
    m_nearby->onProbePush(qp::gbk("1|&|玄机|&|77|&|1|&|"));
    auto* window = qobject_cast<qp::ProbeWindow*>(m_context.windows.window(qp::ProbeWindow::NAME));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), m_map);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("神识探查"));
    ASSERT_TRUE(waitForRequests("62"));
    EXPECT_EQ(requestData("62"), std::vector<ByteSet>{"77"});
    ByteSet record;
    // Builds a 24-field record: "f1" to "f23", with 女性 in field 11, followed by "0".
    for (int n = 1; n <= 23; ++n) {
        record += (n == 11 ? qp::gbk("女性") : "f" + std::to_string(n)) + "|&|";
    }
    window->onRecordReply(record + "0|&|");
    auto* list = window->findChild<QTreeWidget*>("recordList");
    ASSERT_EQ(list->topLevelItemCount(), 24);
    EXPECT_EQ(list->topLevelItem(0)->text(1) + '=' + list->topLevelItem(0)->text(2), QStringLiteral("ID=77"));
    // Row 0 shows the probed id 77 instead of f1, and row 8 shows f9, so row i holds field i + 1.
    EXPECT_EQ(list->topLevelItem(8)->text(2), QStringLiteral("f9"));

    // An allowed probe opens the window for the target that answered.
    m_nearby->onProbeAnswerPush("78|1|");
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests("62").size() == 2; }, WAIT_MS));
    EXPECT_EQ(requestData("62")[1], "78");
}

TEST_F(ProbeTest, SettingsWindowShowsAndSavesTheThreeKeys) {
    // "x" is neither "1" nor "2" and reads as unchecked.
    setSettings("1", "x", "1");
    auto* window = new qp::ProbeSettingsWindow(m_context, &m_main);
    window->show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("萍仙相关设置"));
    EXPECT_TRUE(window->isModal());
    auto* lower = window->findChild<QCheckBox*>("refuseLowerBox");
    auto* equal = window->findChild<QCheckBox*>("refuseEqualBox");
    auto* all = window->findChild<QCheckBox*>("acceptAllBox");
    EXPECT_EQ(lower->text(), QStringLiteral("自动拒绝神识低于自己的探查(不弹窗提示)"));
    EXPECT_TRUE(lower->isChecked());
    EXPECT_FALSE(equal->isChecked());
    EXPECT_TRUE(all->isChecked());

    lower->setChecked(false);
    equal->setChecked(true);
    // Saving keeps the modal window open and writes "1" for each checked box and "2" for each
    // unchecked one.
    window->findChild<QPushButton*>("saveButton")->click();
    EXPECT_TRUE(window->isVisible());
    const qp::ConfigStore config = m_context.config();
    EXPECT_EQ(config.read(ProbeSettings::SECTION, ProbeSettings::REFUSE_LOWER), QStringLiteral("2"));
    EXPECT_EQ(config.read(ProbeSettings::SECTION, ProbeSettings::REFUSE_EQUAL), QStringLiteral("1"));
    EXPECT_EQ(config.read(ProbeSettings::SECTION, ProbeSettings::ACCEPT_ALL), QStringLiteral("1"));
    window->close();
}

} // namespace
