/*
 * Drives the two expansion forms through the fixture's context. ExpansionTypeForm sends the chosen
 * kind's leading number, and only the check reply "-4" opens ExpansionForm, which then closes the
 * type form and asks for the place with "23". ExpansionForm offers materials from the place reply,
 * asks for the owned count when one is chosen, adds and withdraws materials, and sends the annex
 * request. Replies are fed straight into the handlers, and the tests read back prompts, request
 * bodies and whether a form has closed.
 */
#include "WorldFixture.h"

#include "buildings/ExpansionForm.h"
#include "buildings/ExpansionTypeForm.h"
#include "world/MapWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

using qp::ByteSet;
using qp::ExpansionForm;
using qp::ExpansionTypeForm;
using qp::MapWindow;

class ExpansionFormTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The "22", "23" and "70" bodies carry this place value as their second field.
        m_context.session.currentPlace.set("8801");
    }
    // Looks a child widget up by object name. If it is missing, the test is marked failed and null
    // is still returned.
    template <typename W> static W* child(QWidget* form, const char* name) {
        W* found = form->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The expansion form as the server's yes to 「7、藏经阁」 opens it.
    ExpansionForm* openAnnex() {
        // Index 6 is the seventh entry, code 7, and "-4" is the one check reply that opens the
        // annex form.
        ExpansionTypeForm* types = ExpansionTypeForm::open(m_context, &m_main);
        child<QComboBox>(types, "typeList")->setCurrentIndex(6);
        types->onCheckReply("-4");
        auto* form = qobject_cast<ExpansionForm*>(m_context.windows.window(ExpansionForm::NAME));
        EXPECT_NE(form, nullptr);
        // Opening the annex form sends "23" by itself, so tests can read its body.
        EXPECT_TRUE(waitForRequests("23"));
        return form;
    }
    // setCurrentIndex alone does not emit activated, so the signal is sent by hand, as a player's
    // pick would send it.
    static void choose(QWidget* form, int index) {
        auto* choices = child<QComboBox>(form, "materialChoice");
        choices->setCurrentIndex(index);
        emit choices->activated(index);
    }
};

TEST_F(ExpansionFormTest, TypeFormSendsTheLeadingNumberOfTheChosenKind) {
    ExpansionTypeForm* types = ExpansionTypeForm::open(m_context, &m_main);
    EXPECT_EQ(types->windowTitle(), QStringLiteral("扩建初始化"));
    EXPECT_EQ(types->size(), QSize(304, 144));
    auto* list = child<QComboBox>(types, "typeList");
    EXPECT_EQ(list->count(), 20);
    // The last entry, code 20, is preselected, so the first confirm sends 20. The second confirm,
    // after picking index 6, sends 7.
    EXPECT_EQ(list->currentText(), QStringLiteral("20、阵台"));
    child<QPushButton>(types, "confirmButton")->click();
    list->setCurrentIndex(6);
    child<QPushButton>(types, "confirmButton")->click();
    ASSERT_TRUE(waitForRequests("22", 2));
    EXPECT_EQ(requestData("22")[0], "4711|&|8801|&|20|&|");
    EXPECT_EQ(requestData("22")[1], "4711|&|8801|&|7|&|");
}

TEST_F(ExpansionFormTest, TypeReplies) {
    // An empty reply, "0" and "-1" share one message. Every reply in this list closes the type
    // form after its prompt.
    const std::pair<ByteSet, QString> closing[] = {
        {"", QStringLiteral("数据提交有误！")},
        {"0", QStringLiteral("数据提交有误！")},
        {"-1", QStringLiteral("数据提交有误！")},
        {"-2", QStringLiteral("您当前的位置无可扩建的区域！")},
        {"-3", QStringLiteral("您的背包内没有扩建该建筑的必需品！")},
    };
    for (const auto& [reply, message] : closing) {
        SCOPED_TRACE(reply);
        m_dialogs.clear();
        QPointer<ExpansionTypeForm> types = ExpansionTypeForm::open(m_context, &m_main);
        types->onCheckReply(reply);
        EXPECT_EQ(prompts(), QStringList{message});
        EXPECT_TRUE(gone(types));
    }
    m_dialogs.clear();
    QPointer<ExpansionTypeForm> types = ExpansionTypeForm::open(m_context, &m_main);
    // A positive reply leaves the type form open, with no prompt and no annex form.
    types->onCheckReply("1");
    EXPECT_TRUE(types->isVisible());
    EXPECT_TRUE(dialogs().isEmpty());
    EXPECT_FALSE(m_context.windows.isOpen(ExpansionForm::NAME));
    types->close();
}

TEST_F(ExpansionFormTest, AcceptedKindOpensTheAnnexFormWhichClosesTheTypeForm) {
    QPointer<ExpansionTypeForm> types = ExpansionTypeForm::open(m_context, &m_main);
    ExpansionForm* form = openAnnex();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(gone(types));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("建筑扩建"));
    EXPECT_EQ(form->size(), QSize(580, 360));
    // The accepted kind is kept in the session and sent again as the third field of "23".
    EXPECT_EQ(m_context.session.expansionType.load(), 7);
    EXPECT_EQ(requestData("23")[0], "4711|&|8801|&|7|&|");

    // The place reply has three fields: a link, the cap of 30, and the offered materials (here one
    // entry with id 12).
    form->onPlaceReply(qp::gbk("link|&|30|&|12|￥|青石"));
    EXPECT_EQ(child<QLabel>(form, "capLabel")->text(), QStringLiteral("0/30"));
    auto* choices = child<QComboBox>(form, "materialChoice");
    ASSERT_EQ(choices->count(), 1);
    EXPECT_EQ(choices->itemText(0), QStringLiteral("青石"));
    EXPECT_EQ(choices->itemData(0).toInt(), 12);
    choose(form, 0);
    ASSERT_TRUE(waitForRequests("24"));
    // The chosen id goes out as the second field; the third field is the fixed 3.
    EXPECT_EQ(requestData("24")[0], "4711|&|12|&|3|&|");
}

TEST_F(ExpansionFormTest, PlaceRefusalsCloseTheAnnexForm) {
    const std::pair<ByteSet, QString> refusals[] = {
        {"-1", QStringLiteral("请求失败！")},
        {"-2", QStringLiteral("该区域建筑已达上限！请扩展区域！")},
    };
    for (const auto& [reply, message] : refusals) {
        m_dialogs.clear();
        QPointer<ExpansionForm> form = openAnnex();
        form->onPlaceReply("-5"); // other values do nothing
        EXPECT_TRUE(form->isVisible());
        form->onPlaceReply(reply);
        EXPECT_EQ(prompts(), QStringList{message});
        EXPECT_TRUE(gone(form));
    }
}

TEST_F(ExpansionFormTest, MaterialsGoInWithoutAClientCapCheck) {
    ExpansionForm* form = openAnnex();
    form->onPlaceReply(qp::gbk("link|&|30|&|12|￥|青石"));
    const std::pair<ByteSet, QString> owned[] = {
        {"-1", QStringLiteral("数据出错！")},
        {"-2", QStringLiteral("背包内无该物品！")},
        {"-3", QStringLiteral("提交数据异常！请文明游戏！切勿使用非正常手段！//否则将可能导致封号处理！")},
        {"-4", QString()},
    };
    for (const auto& [reply, message] : owned) {
        m_dialogs.clear();
        // "-4" shows no prompt, unlike the other refusals.
        form->onOwnedReply(reply);
        EXPECT_EQ(prompts(), message.isEmpty() ? QStringList{} : QStringList{message});
    }

    m_dialogs.clear();
    QPushButton* add = child<QPushButton>(form, "addButton");
    // The checks run before anything is sent: first that a material is chosen, then that the
    // quantity is at least 1.
    add->click();
    choose(form, 0);
    form->onOwnedReply("12|&|50");
    EXPECT_EQ(child<QLabel>(form, "ownedLabel")->text(), QStringLiteral("50"));
    add->click();
    EXPECT_EQ(prompts(),
              (QStringList{QStringLiteral("请选择要加入的材料！"), QStringLiteral("加入的材料数量不能小于 1 个！")}));
    child<QSpinBox>(form, "quantityBox")->setValue(40); // above the cap of 30: the server decides
    add->click();
    ASSERT_TRUE(waitForRequests("25"));
    EXPECT_EQ(requestData("25")[0], "4711|&|12|&|40|&|");

    // Both replies carry material id 12, so they sum into one row of 10. The owned count falls
    // from 50 by 4 and then by 6 to 40, and the cap label shows 10 held of 30.
    form->onAddReply(qp::gbk("12|&|青石|&|4|&|12"));
    form->onAddReply(qp::gbk("12|&|青石|&|6|&|12"));
    auto* list = child<QTreeWidget>(form, "materialList");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("10"));
    EXPECT_EQ(child<QLabel>(form, "ownedLabel")->text(), QStringLiteral("40"));
    EXPECT_EQ(child<QLabel>(form, "capLabel")->text(), QStringLiteral("10/30"));
}

// "创建" checks the name and the materials first, then sends "70" with the name, the story of
// "背景描述" and the links of "设置形象"; "撤回" sends "71" for the chosen row and asks "23" again.
TEST_F(ExpansionFormTest, CreateAndWithdrawSendTheAnnexRequests) {
    // A map window is the owner here. The preset type 17 and index 16 (code 17) make the annex
    // request carry 17 in its third field.
    auto* map = new MapWindow(m_context, &m_main);
    m_context.session.expansionType.store(17);
    ExpansionTypeForm* types = ExpansionTypeForm::open(m_context, map);
    child<QComboBox>(types, "typeList")->setCurrentIndex(16);
    types->onCheckReply("-4");
    auto* form = qobject_cast<ExpansionForm*>(m_context.windows.window(ExpansionForm::NAME));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitForRequests("23"));
    form->onPlaceReply(qp::gbk("link|&|20|&|12|￥|青石"));
    QPushButton* create = child<QPushButton>(form, "createButton");
    QPushButton* withdraw = child<QPushButton>(form, "withdrawButton");

    // These three clicks give three prompts in order: a missing name, fewer than five materials,
    // and no row chosen to withdraw.
    create->click();
    child<QLineEdit>(form, "annexNameEdit")->setText(QStringLiteral("灵田"));
    create->click();
    withdraw->click();
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("请先在“附属名称”里为附属取个名字！"),
                                      QStringLiteral("材料数不够哦！最低必须加入5个建材才可以进行扩建！"),
                                      QStringLiteral("请在列表中选择要撤回的材料！")}));

    // Six of one stack meet the minimum of five.
    form->onAddReply(qp::gbk("12|&|青石|&|6|&|12"));
    child<QPushButton>(form, "describeButton")->click();
    ASSERT_TRUE(child<QWidget>(form, "storyPanel")->isVisible());
    child<QPlainTextEdit>(form, "storyEdit")->setPlainText(QStringLiteral("一畦灵田"));
    child<QPushButton>(form, "storyConfirmButton")->click();
    child<QPushButton>(form, "imageButton")->click();
    ASSERT_TRUE(child<QWidget>(form, "imageLinkPanel")->isVisible());
    child<QLineEdit>(form, "outsideLinkEdit")->setText(QStringLiteral("http://example.org/a.png"));
    child<QPushButton>(form, "linkConfirmButton")->click();
    EXPECT_FALSE(child<QWidget>(form, "imageLinkPanel")->isVisible());
    create->click();
    ASSERT_TRUE(waitForRequests("70"));
    // The fields are 4711, the place, the type, name, story, outside link and an inside link left
    // empty.
    EXPECT_EQ(requestData("70")[0],
              "4711|&|8801|&|17|&|" + qp::gbk("灵田|&|一畦灵田") + "|&|http://example.org/a.png|&||&|");
    // "取消" forgets both links.
    child<QPushButton>(form, "imageButton")->click();
    child<QPushButton>(form, "linkCancelButton")->click();
    EXPECT_EQ(child<QLineEdit>(form, "outsideLinkEdit")->text(), QStringLiteral("0"));

    auto* list = child<QTreeWidget>(form, "materialList");
    list->setCurrentItem(list->topLevelItem(0));
    // While the withdraw request is out, the button reads "撤回中" and is disabled. The reply
    // restores it, removes the row and asks for the place again.
    withdraw->click();
    EXPECT_EQ(withdraw->text(), QStringLiteral("撤回中"));
    EXPECT_FALSE(withdraw->isEnabled());
    ASSERT_TRUE(waitForRequests("71"));
    // The request carries the row's material id and its quantity.
    EXPECT_EQ(requestData("71")[0], "4711|&|12|&|6|&|");
    form->onWithdrawReply("31|&|6|&|12|&|");
    EXPECT_EQ(withdraw->text(), QStringLiteral("撤回"));
    EXPECT_TRUE(withdraw->isEnabled());
    EXPECT_EQ(list->topLevelItemCount(), 0);
    ASSERT_TRUE(waitForRequests("23", 2));
    form->onPlaceReply(qp::gbk("link|&|20|&|12|￥|青石"));
    // The new place reply shows 0 held, since the only row was withdrawn.
    EXPECT_EQ(child<QLabel>(form, "capLabel")->text(), QStringLiteral("0/20"));
}

TEST_F(ExpansionFormTest, AnnexRepliesKeepTheFormOrPutThePlayerInTheAnnex) {
    auto* map = new MapWindow(m_context, &m_main);
    ExpansionTypeForm* types = ExpansionTypeForm::open(m_context, map);
    types->onCheckReply("-4");
    auto* form = qobject_cast<ExpansionForm*>(m_context.windows.window(ExpansionForm::NAME));
    ASSERT_NE(form, nullptr);
    // Each create refusal shows its message and keeps the form open. An empty reply and "0" share
    // one message.
    const std::pair<ByteSet, QString> refusals[] = {
        {"", QStringLiteral("创建可能出了点小问题~！//道友要不稍后试试？")},
        {"0", QStringLiteral("创建可能出了点小问题~！//道友要不稍后试试？")},
        {"-1", QStringLiteral("附属名称、形象图链或背景描述有误！//名称须为1到16个字，不能含空格、“|”或“/”。")},
        {"-2", QStringLiteral("您不在自己的建筑中，或扩建已失效！//请回到建筑里重新“扩建”。")},
        {"-3", QStringLiteral("该建筑内已有同名的附属了！//要不咱换一个名称试试？")},
        {"-4", QStringLiteral("材料数不够哦！最低必须加入5个建材才可以进行扩建！")},
        {"-5", QStringLiteral("您的背包内没有扩建该建筑的必需品！")},
        {"-6", QStringLiteral("该建筑的附属已达上限！")},
    };
    for (const auto& [reply, message] : refusals) {
        SCOPED_TRACE(reply);
        m_dialogs.clear();
        form->onCreateReply(reply);
        EXPECT_EQ(prompts(), QStringList{message});
        EXPECT_TRUE(form->isVisible());
    }
    // A "-1" withdrawal refusal shows nothing; "-2" shows its message.
    const std::pair<ByteSet, QString> withdrawals[] = {
        {"-1", QString()},
        {"-2", QStringLiteral("背包空间不足！")},
    };
    for (const auto& [reply, message] : withdrawals) {
        m_dialogs.clear();
        form->onWithdrawReply(reply);
        EXPECT_EQ(prompts(), message.isEmpty() ? QStringList{} : QStringList{message});
    }
    EXPECT_EQ(m_context.session.currentPlace.get(), "8801");

    QPointer<ExpansionForm> guard(form);
    // Any other create reply is taken as the new place: the session moves there, the form closes,
    // and "10" is sent with the place and 4711.
    form->onCreateReply("annex-3");
    EXPECT_EQ(m_context.session.currentPlace.get(), "annex-3");
    EXPECT_TRUE(gone(guard));
    ASSERT_TRUE(waitForRequests("10"));
    EXPECT_EQ(requestData("10").back(), "annex-3|&|4711");
}

} // namespace
