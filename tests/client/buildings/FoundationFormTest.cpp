/*
 * Drives FoundationForm from opening to creation by feeding replies straight into onMaterialReply
 * under a reply kind, then checks prompts, widget state and the request bodies it sends. Opening
 * asks for the place with "17", and the place reply sets the cap and the offered materials.
 * Choosing a material asks for the owned count with "18"; adding sends "19", and the add reply
 * puts the material in a row. Withdrawing sends "20" and asks for the place again, and creating
 * sends the ten fields as "21". The rows, owned count, cap label and leave prompt all follow these
 * replies, so tests feed them in the order the form would get them.
 */
#include "WorldFixture.h"

#include "buildings/ExpansionTypeForm.h"
#include "buildings/FoundationForm.h"
#include "buildings/MaterialExchange.h"
#include "text/Number.h"
#include "world/MapWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

using qp::ByteSet;
using qp::FoundationForm;
using qp::MapWindow;

// Reply "17": a picture, a cap of 20 and two materials to choose from (and one malformed entry).
const ByteSet PLACE = qp::gbk("http://127.0.0.1:1/site.png|&|20|&|12|￥|青石|*|13|*|15|￥|玄铁");

class FoundationFormTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // This is the place id that the "17" and "21" bodies carry.
        m_context.session.currentPlace.set("3001");
    }
    // Opening sends "17" at once, and the helper waits for it so each test starts with that
    // request out.
    FoundationForm* open(QWidget* owner = nullptr) {
        FoundationForm* form = FoundationForm::open(m_context, owner == nullptr ? &m_main : owner);
        EXPECT_TRUE(waitForRequests("17"));
        return form;
    }
    // An open form with the place reply in and `owned` of 青石 (stack 12) chosen.
    FoundationForm* openWithStone(int owned) {
        // The malformed "13" entry in PLACE is dropped, so index 0 is the stone with stack id 12.
        // The owned reply then carries that stack id and the count, which sets the owned label and
        // the quantity box's maximum.
        FoundationForm* form = open();
        form->onMaterialReply(FoundationForm::PlaceReply, PLACE);
        choose(form, 0);
        form->onMaterialReply(FoundationForm::OwnedReply, "12|&|" + qp::decimal(owned));
        return form;
    }
    template <typename W> static W* child(QWidget* form, const char* name) {
        W* found = form->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString cap(QWidget* form) { return child<QLabel>(form, "capLabel")->text(); }
    static QString owned(QWidget* form) { return child<QLabel>(form, "ownedLabel")->text(); }
    static QSpinBox* quantity(QWidget* form) { return child<QSpinBox>(form, "quantityBox"); }
    static QTreeWidget* list(QWidget* form) { return child<QTreeWidget>(form, "materialList"); }
    // setCurrentIndex alone does not emit activated, so the pick is signalled by hand.
    static void choose(QWidget* form, int index) {
        auto* choices = child<QComboBox>(form, "materialChoice");
        choices->setCurrentIndex(index);
        emit choices->activated(index);
    }
    // Each row as "材料ID,材料名称,数量,背包ID".
    static QStringList rows(QWidget* form) {
        QStringList shown;
        for (int i = 0; i < list(form)->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list(form)->topLevelItem(i);
            shown << QStringList{row->text(0), row->text(1), row->text(2), row->text(3)}.join(QLatin1Char(','));
        }
        return shown;
    }
    // Add replies carry material id, name, quantity and stack id 12, with a trailing separator.
    // Rows with the same material id are summed.
    static void addStone(FoundationForm* form, const ByteSet& materialId, int count) {
        form->onMaterialReply(FoundationForm::AddReply,
                              materialId + qp::gbk("|&|青石|&|") + qp::decimal(count) + "|&|12|&|");
    }
};

TEST_F(FoundationFormTest, OpensAsksForThePlaceAndShowsWhatItOffers) {
    FoundationForm* form = open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("创建地基"));
    EXPECT_EQ(form->size(), QSize(608, 437));
    // The opening request holds 4711 and the place, followed by a trailing separator.
    EXPECT_EQ(requestData("17")[0], "4711|&|3001|&|");
    EXPECT_EQ(child<QComboBox>(form, "restrictionList")->currentText(), QStringLiteral("5、令牌(遗迹不生效)"));
    for (const char* hidden : {"hiddenLimits", "imageLinkPanel", "storyPanel", "leavePrompt"}) {
        EXPECT_FALSE(child<QWidget>(form, hidden)->isVisible()) << hidden;
    }
    EXPECT_EQ(child<QLabel>(form, "storyCounter")->text(), QStringLiteral("0/1000"));
    EXPECT_EQ(FoundationForm::open(m_context, &m_main), form); // the map's second "建造" raises it

    // Neither single values other than -2 nor other field counts change anything.
    for (const ByteSet& ignored : {ByteSet(), ByteSet("-1"), ByteSet("5"), ByteSet("link|&|20")}) {
        form->onMaterialReply(FoundationForm::PlaceReply, ignored);
    }
    EXPECT_TRUE(cap(form).isEmpty());
    // The cap label shows 0 held of the cap 20, and the picture link is stored in the session.
    form->onMaterialReply(FoundationForm::PlaceReply, PLACE);
    EXPECT_EQ(cap(form), QStringLiteral("0/20"));
    EXPECT_EQ(m_context.session.foundationPictureLink.get(), "http://127.0.0.1:1/site.png");
    auto* choices = child<QComboBox>(form, "materialChoice");
    ASSERT_EQ(choices->count(), 2);
    EXPECT_EQ(choices->itemText(1), QStringLiteral("玄铁"));
    EXPECT_EQ(choices->itemData(1).toInt(), 15);
    // No material is selected after the offer, so nothing is asked until the player picks.
    EXPECT_EQ(choices->currentIndex(), -1);
    EXPECT_TRUE(prompts().isEmpty());

    // Choosing asks how many of the stack the player owns.
    choose(form, 1);
    ASSERT_TRUE(waitForRequests("18"));
    // The stack id 15 of the second choice goes out; the third field is the fixed 3.
    EXPECT_EQ(requestData("18")[0], "4711|&|15|&|3|&|");
}

TEST_F(FoundationFormTest, MapActionsOpenTheBuildingForms) {
    auto* map = new MapWindow(m_context, &m_main);
    map->runPlaceAction(QStringLiteral("建造"));
    auto* form = qobject_cast<FoundationForm*>(m_context.windows.window(FoundationForm::NAME));
    ASSERT_NE(form, nullptr);
    // The form is parented to the map window that ran the action.
    EXPECT_EQ(form->parentWidget(), map);
    EXPECT_TRUE(form->isVisible());
    ASSERT_TRUE(waitForRequests("17"));
    map->runPlaceAction(QStringLiteral("建造"));
    // Running "建造" again finds the open form by name rather than making a second one.
    EXPECT_EQ(m_context.windows.window(FoundationForm::NAME), form);

    map->runPlaceAction(QStringLiteral("扩建"));
    QWidget* types = m_context.windows.window(qp::ExpansionTypeForm::NAME);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->parentWidget(), map);
    EXPECT_TRUE(types->isVisible());
}

TEST_F(FoundationFormTest, FullPlaceClosesTheFormWithItsMessage) {
    QPointer<FoundationForm> form = open();
    form->onMaterialReply(FoundationForm::PlaceReply, "-2");
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("该地区的建筑已达上限！//道友还是找个空旷的地区吧~！")});
    EXPECT_TRUE(gone(form));
}

TEST_F(FoundationFormTest, OwnedCountResetsBeforeEveryAnswer) {
    FoundationForm* form = openWithStone(9);
    EXPECT_EQ(owned(form), QStringLiteral("9"));
    EXPECT_EQ(quantity(form)->maximum(), 9);
    quantity(form)->setValue(4);
    // Every refusal, and the three-field reply, resets the owned count and the maximum to 0
    // without a prompt.
    for (const ByteSet& refusal : {ByteSet("-1"), ByteSet("-2"), ByteSet("-3"), ByteSet("12|&|9|&|7")}) {
        form->onMaterialReply(FoundationForm::OwnedReply, refusal);
        EXPECT_EQ(owned(form), QStringLiteral("0"));
        EXPECT_EQ(quantity(form)->maximum(), 0);
    }
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_F(FoundationFormTest, AddChecksRunInOrderBeforeAnythingIsSent) {
    FoundationForm* form = open();
    QPushButton* add = child<QPushButton>(form, "addButton");
    // The choice is checked before the cap label, so the first prompt asks for a material.
    add->click(); // nothing chosen, and no cap yet
    form->onMaterialReply(FoundationForm::PlaceReply, PLACE);
    choose(form, 0);
    // A cap label not in the "held/cap" form gives "添加出错！" in place of a cap check.
    child<QLabel>(form, "capLabel")->setText(QStringLiteral("20"));
    add->click();                                             // a cap label without its slash
    form->onMaterialReply(FoundationForm::PlaceReply, PLACE); // offers anew: nothing is chosen
    add->click();
    choose(form, 0);
    form->onMaterialReply(FoundationForm::OwnedReply, "12|&|30");
    quantity(form)->setValue(21);
    // The owned 30 lets the box hold 21, but 0 held + 21 exceeds 20.
    add->click(); // over the cap; checked before the quantity
    quantity(form)->setValue(0);
    add->click();
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("请选择要加入的建材！"), QStringLiteral("添加出错！"),
                                      QStringLiteral("请选择要加入的建材！"), QStringLiteral("以超过材料上限！"),
                                      QStringLiteral("添加的材料数量不能为：0 ")}));
    settle();
    EXPECT_TRUE(requestData("19").empty());

    // 0 + 20 does not exceed 20. The request carries the stack id 12 and the quantity.
    quantity(form)->setValue(20); // exactly the cap is allowed
    add->click();
    ASSERT_TRUE(waitForRequests("19"));
    EXPECT_EQ(requestData("19")[0], "4711|&|12|&|20|&|");
}

TEST_F(FoundationFormTest, AddedMaterialsSumInOneRowAndTheCapLabelFollows) {
    FoundationForm* form = openWithStone(20);
    quantity(form)->setValue(3);
    // The owned count drops by the added 3, from 20 to 17. The quantity box returns to 0, and its
    // maximum follows the owned count.
    addStone(form, "88", 3);
    EXPECT_EQ(rows(form), QStringList{QStringLiteral("88,青石,3,12")});
    EXPECT_EQ(owned(form), QStringLiteral("17"));
    EXPECT_EQ(quantity(form)->value(), 0);
    EXPECT_EQ(quantity(form)->maximum(), 17);
    // The same material id 88 adds into the existing row: 3 + 2 = 5, shown as 5 held of 20.
    addStone(form, "88", 2);
    EXPECT_EQ(rows(form), QStringList{QStringLiteral("88,青石,5,12")});
    EXPECT_EQ(cap(form), QStringLiteral("5/20"));
    EXPECT_TRUE(prompts().isEmpty());

    // Refusals change nothing; -1 says nothing.
    const std::pair<ByteSet, QString> refusals[] = {
        {"-1", QString()},
        {"-2", QStringLiteral("背包内好像少了该物品~！")},
        {"-3", QStringLiteral("提交的数据出错！//请文明游戏不要使用科技或卡BUG哦~！//否则可能导致永久封号呢！")},
        {"88|&|x|&|1", QString()},
    };
    for (const auto& [reply, message] : refusals) {
        m_dialogs.clear();
        // None of these replies changes the list, and a non-numeric quantity is ignored silently.
        form->onMaterialReply(FoundationForm::AddReply, reply);
        EXPECT_EQ(prompts(), message.isEmpty() ? QStringList{} : QStringList{message});
    }
    EXPECT_EQ(rows(form), QStringList{QStringLiteral("88,青石,5,12")});

    // Reaching the cap is allowed and announced.
    addStone(form, "90", 15);
    EXPECT_EQ(cap(form), QStringLiteral("20/20"));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("建筑材料数量已达上限了哦~！")});
}

TEST_F(FoundationFormTest, WithdrawingTakesTheRowOutAndAsksForThePlaceAgain) {
    FoundationForm* form = openWithStone(20);
    addStone(form, "88", 3);
    addStone(form, "90", 4);
    QPushButton* withdraw = child<QPushButton>(form, "withdrawButton");
    withdraw->click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("请在列表中选择要撤回的材料！")});

    list(form)->setCurrentItem(list(form)->topLevelItem(1));
    // The right click sends "13" with "0|" followed by the row's material id.
    emit list(form)->customContextMenuRequested(QPoint(4, 4)); // a right click asks for the details
    ASSERT_TRUE(waitForRequests("13"));
    EXPECT_EQ(requestData("13")[0], "0|90");
    // The request names material id 90 and its row quantity 4. The button stays disabled and
    // relabelled until a withdraw reply arrives.
    withdraw->click();
    EXPECT_EQ(withdraw->text(), QStringLiteral("撤回中"));
    EXPECT_FALSE(withdraw->isEnabled());
    ASSERT_TRUE(waitForRequests("20"));
    EXPECT_EQ(requestData("20")[0], "4711|&|90|&|4|&|");

    m_dialogs.clear();
    // A refusal shows its message and still re-enables the button.
    form->onMaterialReply(FoundationForm::WithdrawReply, "-2");
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("背包空间不足！")});
    EXPECT_EQ(withdraw->text(), QStringLiteral("撤回"));
    EXPECT_TRUE(withdraw->isEnabled());

    // The success reply carries the material id in its third field. That row is removed and "17"
    // is sent a second time.
    form->onMaterialReply(FoundationForm::WithdrawReply, "1|&|4|&|90");
    EXPECT_EQ(rows(form), QStringList{QStringLiteral("88,青石,3,12")});
    ASSERT_TRUE(waitForRequests("17", 2));
    // The refreshed label reads the materials still held, not the number of rows.
    form->onMaterialReply(FoundationForm::PlaceReply, PLACE);
    EXPECT_EQ(cap(form), QStringLiteral("3/20"));
}

TEST_F(FoundationFormTest, CreateNeedsFiveMaterialsAndSendsTheTenFields) {
    FoundationForm* form = openWithStone(20);
    addStone(form, "12", 3);
    addStone(form, "15", 1);
    QPushButton* create = child<QPushButton>(form, "createButton");
    // 3 + 1 = 4 materials is under the minimum of five. The outside link starts as "0" and the
    // story starts empty.
    create->click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("材料数不够哦！最低必须加入5个建材才可以进行建造！")});
    EXPECT_EQ(child<QLineEdit>(form, "outsideLinkEdit")->text(), QStringLiteral("0"));
    EXPECT_TRUE(child<QPlainTextEdit>(form, "storyEdit")->toPlainText().isEmpty());

    addStone(form, "15", 1);
    child<QLineEdit>(form, "nameEdit")->setText(QStringLiteral("青云阁"));
    // Index 2 is sent as its leading number 3.
    child<QComboBox>(form, "restrictionList")->setCurrentIndex(2);
    create->click();
    ASSERT_TRUE(waitForRequests("21"));
    // The two id-15 rows sum to 2, and the materials field lists the material id and count per
    // row. The empty story is replaced by the default text, which is also written back into the
    // editor.
    EXPECT_EQ(requestData("21")[0],
              gbk(QStringLiteral("青云阁|&|无限制|&|4|&|0|&||&|12|3|/15|2|/|&|暂无背景故事...|&|3|&|3001|&|4711|&|")));
    EXPECT_EQ(child<QPlainTextEdit>(form, "storyEdit")->toPlainText(), QStringLiteral("暂无背景故事..."));

    // A separator in the name would shift the fields: refused before sending.
    m_dialogs.clear();
    // The separator "|&|" in the name would add fields, so it is refused with one prompt and no
    // second "21" is sent.
    child<QLineEdit>(form, "nameEdit")->setText(QStringLiteral("青|&|云"));
    create->click();
    EXPECT_EQ(prompts().size(), 1);
    settle();
    EXPECT_EQ(requestData("21").size(), 1u);
}

TEST_F(FoundationFormTest, CreateRepliesKeepTheFormOrPutThePlayerInTheBuilding) {
    auto* map = new MapWindow(m_context, &m_main);
    FoundationForm* form = open(map);
    form->onMaterialReply(FoundationForm::PlaceReply, PLACE);
    addStone(form, "12", 5);
    // Refusals keep the form and the place. An empty reply, "0" and "-1" share one message, and
    // "-9" shows nothing.
    const std::pair<ByteSet, QString> refusals[] = {
        {"", QStringLiteral("创建可能出了点小问题~！//道友要不稍后试试？")},
        {"0", QStringLiteral("创建可能出了点小问题~！//道友要不稍后试试？")},
        {"-1", QStringLiteral("创建可能出了点小问题~！//道友要不稍后试试？")},
        {"-2", QStringLiteral("哎呀~！创建失败了~！//道友要不稍后试试？")},
        {"-3", QStringLiteral("您输入的建筑名称好像已经被其他道友急促先登了！//要不咱换一个名称试试？")},
        {"-4", QStringLiteral("建筑必须要填入核心建材才可以进行建造哦！//必须有增加建筑年限的建材才行！")},
        {"-5", QStringLiteral("道友止步！您没该建筑的准入令牌！")},
        {"-9", QString()},
    };
    for (const auto& [reply, message] : refusals) {
        SCOPED_TRACE(reply);
        m_dialogs.clear();
        form->onCreateReply(reply);
        EXPECT_EQ(prompts(), message.isEmpty() ? QStringList{} : QStringList{message});
        EXPECT_TRUE(form->isVisible());
    }
    EXPECT_EQ(m_context.session.currentPlace.get(), "3001");

    QPointer<FoundationForm> guard(form);
    // Any other reply is the new building's place: the session moves there, the form closes, and
    // "10" goes out with the place and 4711.
    form->onCreateReply("8801");
    EXPECT_EQ(m_context.session.currentPlace.get(), "8801");
    EXPECT_TRUE(gone(guard)); // without the leave prompt, materials and all
    ASSERT_TRUE(waitForRequests("10"));
    EXPECT_EQ(requestData("10").back(), "8801|&|4711");
}

TEST_F(FoundationFormTest, StoryPanelCountsAndRefusesAStoryOverTheLimit) {
    FoundationForm* form = open();
    child<QPushButton>(form, "storyButton")->click();
    auto* panel = child<QWidget>(form, "storyPanel");
    ASSERT_TRUE(panel->isVisible());
    // The story panel covers the whole form.
    EXPECT_EQ(panel->geometry(), form->rect());
    auto* story = child<QPlainTextEdit>(form, "storyEdit");
    auto* counter = child<QLabel>(form, "storyCounter");
    auto* overLimit = child<QLabel>(form, "storyOverLimit");
    QPushButton* confirm = child<QPushButton>(form, "storyConfirmButton");

    story->setPlainText(QStringLiteral("abc问道"));
    // The counter uses the half-byte length: "abc问道" is 3 + 4 = 7 bytes, giving 3.
    EXPECT_EQ(counter->text(), QStringLiteral("3/1000"));
    story->setPlainText(QString(2002, QLatin1Char('x')));
    EXPECT_EQ(counter->text(), QStringLiteral("1001/1000"));
    EXPECT_TRUE(overLimit->isVisible());
    EXPECT_EQ(overLimit->text(), QStringLiteral("字数超限！"));
    // Over the limit, confirm keeps the panel open.
    confirm->click();
    EXPECT_TRUE(panel->isVisible());

    story->setPlainText(QString(2001, QLatin1Char('x')));
    EXPECT_EQ(counter->text(), QStringLiteral("1000/1000"));
    EXPECT_FALSE(overLimit->isVisible());
    confirm->click();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(FoundationFormTest, ImageLinkPanelCancelForgetsBothLinks) {
    FoundationForm* form = open();
    child<QPushButton>(form, "imageButton")->click();
    auto* panel = child<QWidget>(form, "imageLinkPanel");
    ASSERT_TRUE(panel->isVisible());
    child<QLineEdit>(form, "outsideLinkEdit")->setText(QStringLiteral("http://pictures.example/a.png"));
    child<QLineEdit>(form, "insideLinkEdit")->setText(QStringLiteral("http://pictures.example/b.png"));
    // Confirm keeps the entered links; only cancel resets both to "0".
    child<QPushButton>(form, "linkConfirmButton")->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(child<QLineEdit>(form, "insideLinkEdit")->text(), QStringLiteral("http://pictures.example/b.png"));
    child<QPushButton>(form, "imageButton")->click();
    child<QPushButton>(form, "linkCancelButton")->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(child<QLineEdit>(form, "outsideLinkEdit")->text(), QStringLiteral("0"));
    EXPECT_EQ(child<QLineEdit>(form, "insideLinkEdit")->text(), QStringLiteral("0"));
}

TEST_F(FoundationFormTest, LeavingAsksOnlyWhileMaterialsAreIn) {
    QPointer<FoundationForm> empty = open();
    // With no materials in, close goes through at once.
    EXPECT_TRUE(empty->close());
    EXPECT_TRUE(gone(empty));

    QPointer<FoundationForm> form = open();
    form->onMaterialReply(FoundationForm::PlaceReply, PLACE);
    addStone(form, "88", 2);
    // With materials in, close is refused and the leave prompt asks first. "No" keeps the form and
    // its rows, while "yes" after a second close destroys the form.
    EXPECT_FALSE(form->close());
    auto* leave = child<QWidget>(form, "leavePrompt");
    EXPECT_TRUE(leave->isVisible());
    EXPECT_EQ(child<QLabel>(form, "leaveText")->text(),
              QStringLiteral("当前退出，您添加入的材料将不会返还哦！\r\n\r\n是否还要抛弃材料退出？"));
    child<QPushButton>(form, "leaveNoButton")->click();
    EXPECT_FALSE(leave->isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(rows(form).size(), 1);

    form->close();
    child<QPushButton>(form, "leaveYesButton")->click();
    EXPECT_TRUE(gone(form));
}

} // namespace
