/*
 * Tests the great-dao list window and its creation dialog. GreatDaoForm sends "43" with the token
 * on opening and again after a successful dissipation or creation. onListReply parses rows
 * separated by "|￥|", with fields separated by "|&|", followed by "|）|" and a count for
 * countLabel. The cultivate, dissipate and view actions need a chosen row. GreatDaoCreateForm,
 * opened modally by createButton, asks "44" for an offer and checks its inputs in order. It then
 * runs a meditation whose fifth tick sends "45", and closes on success or after a failed
 * lower-case outcome.
 */
#include "CultivationFixture.h"

#include "cultivation/GreatDaoCreateForm.h"
#include "cultivation/GreatDaoForm.h"

#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QTextEdit>

namespace {

using qp::GreatDaoCreateForm;
using qp::GreatDaoForm;

class GreatDaoFormTest : public CultivationFixture {
protected:
    GreatDaoForm* open() {
        auto* form = new GreatDaoForm(m_context, &m_main);
        form->show();
        return form;
    }
    static QTableWidget* grid(const GreatDaoForm* form) { return find<QTableWidget>(form, QStringLiteral("daoGrid")); }
    // Each row's name, level and identifier joined by ",".
    static QStringList rows(const GreatDaoForm* form) {
        QStringList shown;
        for (int i = 0; i < grid(form)->rowCount(); ++i) {
            // Cells are read through rowText, which also covers the hidden Id column.
            shown << QStringList{form->rowText(i, GreatDaoForm::Name), form->rowText(i, GreatDaoForm::Level),
                                 form->rowText(i, GreatDaoForm::Id)}
                         .join(QLatin1Char(','));
        }
        return shown;
    }
};

TEST_F(GreatDaoFormTest, ListRepliesFillTheGrid) {
    GreatDaoForm* form = open();
    EXPECT_EQ(form->size(), QSize(760, 520));
    ASSERT_TRUE(waitForRequests("43"));
    EXPECT_EQ(requests("43")[0].data, "4711");
    EXPECT_TRUE(grid(form)->isColumnHidden(GreatDaoForm::Id));

    // Each row's first field is not shown, so "L1|&|太虚剑道|&|3|&|17" gives 太虚剑道,3,17. The
    // three-field "x|&|残缺|&|2" still adds a third row, whose cells read back as the texts in the
    // expectation. The count label shows the 2 after "|）|", not the number of rows.
    form->onListReply(gbk("L1|&|太虚剑道|&|3|&|17|￥|0|&|不灭金身|&|1|&|21|￥|x|&|残缺|&|2|）|2"));
    EXPECT_EQ(text(form, QStringLiteral("countLabel")), QStringLiteral("2"));
    EXPECT_EQ(rows(form), (QStringList{QStringLiteral("太虚剑道,3,17"), QStringLiteral("不灭金身,1,21"),
                                       QStringLiteral("大道名称,大道等级,大道ID")}));

    // Malformed lists prompt and leave the grid as it was; an empty row list empties it.
    for (const char* bad : {"", "-1", "L1|&|a|&|1|&|2", "a|）|b|）|c"}) {
        m_dialogs.clear();
        form->onListReply(gbk(QString::fromUtf8(bad)));
        EXPECT_EQ(prompts(), QStringList{QStringLiteral("请求错误！")}) << bad;
        EXPECT_EQ(rows(form).size(), 3);
    }
    m_dialogs.clear();
    // A valid empty row list with count 0 clears the grid silently.
    form->onListReply(gbk("|）|0"));
    EXPECT_TRUE(rows(form).isEmpty());
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(GreatDaoFormTest, ButtonsNeedAChosenRowAndDissipationResults) {
    GreatDaoForm* form = open();
    form->onListReply(gbk("0|&|太虚剑道|&|3|&|17|）|1"));
    // Clearing the current cell leaves no row chosen. Cultivate and dissipate then prompt, view
    // stays silent, and none of them sends "13" or "49".
    grid(form)->setCurrentCell(-1, -1);
    form->cultivatePressed();
    form->dissipatePressed();
    form->viewPressed();
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("请选择要修炼的大道！"), QStringLiteral("请选择要消散的大道！")}));
    settle();
    EXPECT_TRUE(requests("13").empty());
    EXPECT_TRUE(requests("49").empty());

    grid(form)->setCurrentCell(0, 1);
    form->viewPressed();
    ASSERT_TRUE(waitForRequests("13"));
    // View sends the token, the row's Id 17 and its level 3, joined by single "|" rather than
    // "|&|".
    EXPECT_EQ(requests("13")[0].data, "4711|17|3|");
    EXPECT_EQ(GreatDaoForm::dissipationQuestion(QStringLiteral("太虚剑道")),
              QStringLiteral("您确定要消散大道【太虚剑道】吗？\r\n\r\n注意：大道消散后，不可恢复哦！"));

    const std::pair<const char*, const char*> results[] = {
        {"", "请求错误！"}, {"-1", "请求错误！"}, {"-2", "大道已不见了！"}, {"-3", "消散失败了！"}, {"4", ""}};
    for (const auto& [body, message] : results) {
        m_dialogs.clear();
        form->onDissipateReply(body);
        const QString expected = QString::fromUtf8(message);
        EXPECT_EQ(prompts(), expected.isEmpty() ? QStringList{} : QStringList{expected}) << body;
    }
    // The list request count is taken first so that the re-request after "1" can be told apart.
    const std::size_t lists = requests("43").size();
    m_dialogs.clear();
    form->onDissipateReply("1");
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("消散成功！")});
    ASSERT_TRUE(waitForRequests("43", lists + 1));
}

class GreatDaoCreateFormTest : public GreatDaoFormTest {
protected:
    QPointer<GreatDaoCreateForm> openCreate() {
        GreatDaoForm* form = open();
        button(form, QStringLiteral("createButton"))->click();
        // The dialog is looked up in the window registry by its NAME and held by QPointer, so
        // gone() can see it deleted.
        return qobject_cast<GreatDaoCreateForm*>(m_context.windows.window(GreatDaoCreateForm::NAME));
    }
    static void fillIn(GreatDaoCreateForm* form) {
        find<QLineEdit>(form, QStringLiteral("nameEdit"))->setText(QStringLiteral("太虚剑道"));
        find<QTextEdit>(form, QStringLiteral("descriptionEdit"))->setPlainText(QStringLiteral("剑之极意"));
        find<QComboBox>(form, QStringLiteral("insightChoice"))->setCurrentIndex(0);
    }
};

TEST_F(GreatDaoCreateFormTest, OfferAndMeditation) {
    QPointer<GreatDaoCreateForm> form = openCreate();
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isModal());
    ASSERT_TRUE(waitForRequests("44"));

    // Empty, -1 and five fields show nothing; step 0 prompts and keeps the window open.
    for (const char* ignored : {"", "-1", "5|￥|道悟|&|100|&|1|&|Y|&|30"}) {
        form->onOfferReply(gbk(QString::fromUtf8(ignored)));
    }
    EXPECT_EQ(find<QComboBox>(form, QStringLiteral("insightChoice"))->count(), 0);
    EXPECT_TRUE(dialogs().isEmpty());
    // A last field of 0 prompts and leaves the window open; with 7 in the later offers, creation
    // goes ahead.
    form->onOfferReply(gbk("5|￥|道悟|&|100|&|1|&|Y|&|30|&|0"));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("您的悟性太低了！")});
    EXPECT_TRUE(form->isVisible());

    m_dialogs.clear();
    // create is called three times, with one more input filled each time, so the three prompts
    // show the check order: name, description, chosen insight.
    form->create();
    find<QLineEdit>(form, QStringLiteral("nameEdit"))->setText(QStringLiteral("太虚剑道"));
    form->create();
    find<QTextEdit>(form, QStringLiteral("descriptionEdit"))->setPlainText(QStringLiteral("剑之极意"));
    find<QComboBox>(form, QStringLiteral("insightChoice"))->setCurrentIndex(-1);
    form->create();
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("请输入大道名称！"), QStringLiteral("请给大道写入说明！"),
                                      QStringLiteral("请选择要融入的大道感悟！")}));

    form->onOfferReply(gbk("5|￥|道悟|*|6|￥|剑之道悟|&|100|&|1|&|Y|&|30|&|7"));
    EXPECT_EQ(text(form, QStringLiteral("cultivationCostLabel")), QStringLiteral("100"));
    EXPECT_EQ(text(form, QStringLiteral("insightCostLabel")), QStringLiteral("1"));
    fillIn(form);
    form->create();
    EXPECT_TRUE(panelShown(form, QStringLiteral("meditationOverlay")));
    // Four ticks send nothing. The fifth sends "45", followed by "07", with the token, the name,
    // an empty field, the description and the chosen insight's id 5.
    tick(form, 4);
    settle();
    EXPECT_TRUE(requests("45").empty());
    tick(form, 1);
    ASSERT_TRUE(waitForRequests("45"));
    EXPECT_EQ(requests("45")[0].data, gbk("4711|&|太虚剑道|&||&|剑之极意|&|5|&|"));
    ASSERT_TRUE(waitForRequests("07"));

    // A refusal keeps the window; a further "创建" ends on the next tick on the full bar.
    m_dialogs.clear();
    form->onCreateReply("-3");
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("您的修为不足！//等有足够修为再来创建大道吧！")});
    EXPECT_TRUE(form->isVisible());
    // After a refusal, a new create sends again on the very next tick.
    form->create();
    tick(form, 1);
    ASSERT_TRUE(waitForRequests("45", 2));

    m_dialogs.clear();
    const std::size_t lists = requests("43").size();
    // Success prompts, closes the dialog and re-requests the list.
    form->onCreateReply("1");
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("天道酬勤！//创建大道成功了！")});
    EXPECT_TRUE(gone(form));
    ASSERT_TRUE(waitForRequests("43", lists + 1));
}

TEST_F(GreatDaoCreateFormTest, LowerCaseOutcomeFailsAfterTheMeditation) {
    QPointer<GreatDaoCreateForm> form = openCreate();
    // The outcome "y" differs from "Y" only in case, yet after five ticks the dialog closes with a
    // failure prompt and no "45" is sent.
    form->onOfferReply(gbk("5|￥|道悟|&|100|&|1|&|y|&|30|&|7"));
    fillIn(form);
    form->create();
    tick(form, 5);
    EXPECT_TRUE(gone(form));
    settle();
    EXPECT_TRUE(requests("45").empty());
    EXPECT_EQ(prompts(),
              QStringList{QStringLiteral("您努力打坐感悟许久...//但却始终没能抓住灵感！//创建大道失败了！")});

    const std::pair<const char*, const char*> results[] = {
        {"", "请求错误！"}, {"-1", "请求错误！"}, {"-2", "背包没有相关物品！"}, {"8", ""}};
    for (const auto& [body, message] : results) {
        m_dialogs.clear();
        // A fresh dialog is opened for each case, since the previous one may have closed; every
        // code here keeps it visible.
        form = openCreate();
        form->onCreateReply(body);
        const QString expected = QString::fromUtf8(message);
        EXPECT_EQ(prompts(), expected.isEmpty() ? QStringList{} : QStringList{expected}) << body;
        EXPECT_TRUE(form->isVisible());
    }
}

} // namespace
