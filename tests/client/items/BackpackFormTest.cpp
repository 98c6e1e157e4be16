/*
 * Tests the backpack form against the recording fixture. Each test opens the form over the
 * fixture's main window, feeds list, use and destroy replies straight into its reply handlers, and
 * checks the rows, labels and shared notice/confirm panel. The requests the form sends are checked
 * by their code: "15" list, "39" use, "63" destroy, "13" details, plus the "28" the techniques
 * form sends. Several tests rely on requests leaving in order, so the arrival of a later request
 * proves an earlier one was never sent. Widgets are found by object name, so renaming a child of
 * the form breaks these helpers.
 */
#include "AccountFixture.h"

#include "cultivation/TechniquesForm.h"
#include "items/BackpackForm.h"
#include "world/FunctionBar.h"
#include "world/MapWindow.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

using qp::BackpackForm;
using Kind = qp::ui::RecordingDialogs::Kind;

// Reply "15" in the example layout: two stacks of a backpack of 40.
const qp::ByteSet TWO_STACKS = qp::gbk("1|￥|灵草|￥|3|￥|3|￥|88|*|2|￥|铁矿|￥|1|￥|2|￥|90|）|40");

class BackpackFormTest : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        // The list, use and destroy requests start with this token, so it must be set before
        // open() sends the first list request.
        m_context.session.setSessionToken("4711");
    }
    // Showing the form is what sends the first "15". Parenting it to the main window leaves its
    // deletion to Qt's parent ownership.
    BackpackForm* open() {
        auto* form = new BackpackForm(m_context, &m_main);
        form->show();
        return form;
    }
    static QTreeWidget* list(BackpackForm* form) { return form->findChild<QTreeWidget*>("stackList"); }
    // Each row as its five columns joined by ",".
    static QStringList rows(BackpackForm* form) {
        QStringList shown;
        for (int i = 0; i < list(form)->topLevelItemCount(); ++i) {
            QStringList columns;
            for (int c = 0; c < 5; ++c) {
                columns << list(form)->topLevelItem(i)->text(c);
            }
            shown << columns.join(QLatin1Char(','));
        }
        return shown;
    }
    static QString fill(BackpackForm* form) { return form->findChild<QLabel*>("fillLabel")->text(); }
    static QPushButton* child(BackpackForm* form, const char* name) {
        return form->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Clicks at the row's visual centre so selection goes through the view as a user's click
    // would. A synthetic mouse click raises no context menu event, so a right click also sends one
    // by hand.
    static void clickRow(BackpackForm* form, int row, Qt::MouseButton button = Qt::LeftButton) {
        QTreeWidget* view = list(form);
        const QPoint at = view->visualItemRect(view->topLevelItem(row)).center();
        QTest::mouseClick(view->viewport(), button, {}, at);
        if (button == Qt::RightButton) {
            // The event needs the point in viewport coordinates and, separately, its global
            // position.
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(view->viewport(), &menu);
        }
    }
    // One panel serves two uses: notices, with only the cancel button (captioned "确定"), and
    // confirmations, with both buttons.
    struct Panel {
        bool shown;
        QString text;
        bool confirmShown;
        QString confirm;
        QString cancel;
    };
    // A snapshot taken at call time; call it again after every action rather than reusing an older
    // value.
    static Panel panel(BackpackForm* form) {
        return {form->findChild<QWidget*>("confirmPanel")->isVisible(), form->findChild<QLabel*>("panelText")->text(),
                child(form, "panelConfirmButton")->isVisible(), child(form, "panelConfirmButton")->text(),
                child(form, "panelCancelButton")->text()};
    }
};

TEST_F(BackpackFormTest, OpensOverTheMainWindowAndAsksForTheList) {
    // Moving the main window off the origin makes the centring check below depend on the real
    // frame position.
    m_main.move(100, 50);
    BackpackForm* form = open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("背包"));
    EXPECT_EQ(form->size(), QSize(443, 581));
    const QRect main = m_main.frameGeometry();
    // Centring uses halves computed in floating point, then truncated: a frame at x 100 with width
    // 800 gives 100 + 400 − 221.5 = 278.5, which becomes 278.
    EXPECT_EQ(form->pos(), QPoint(static_cast<int>(main.x() + main.width() / 2.0 - form->width() / 2.0),
                                  static_cast<int>(main.y() + main.height() / 2.0 - form->height() / 2.0)));
    EXPECT_TRUE(list(form)->isColumnHidden(BackpackForm::StackId));
    EXPECT_TRUE(list(form)->isColumnHidden(BackpackForm::ItemId));
    EXPECT_FALSE(form->findChild<QWidget*>("useFrame")->isVisible());
    EXPECT_FALSE(form->findChild<QWidget*>("confirmPanel")->isVisible());
    // Opening alone sends the list request, whose data is only the token.
    ASSERT_TRUE(waitForRequests("15"));
    EXPECT_EQ(requests("15")[0].data, "4711");

    child(form, "refreshButton")->click();
    ASSERT_TRUE(waitForRequests("15", 2));
    EXPECT_EQ(requests("15")[1].data, "4711");
}

TEST_F(BackpackFormTest, ListReplyFillsRowsAndSkipsWhatIsMalformed) {
    BackpackForm* form = open();
    // Entries are split on "|*|", fields on "|￥|", and the capacity follows "|）|". Two entries in
    // a backpack of 40 gives the fill "2/40".
    form->onListReply(TWO_STACKS);
    EXPECT_EQ(rows(form), (QStringList{QStringLiteral("1,灵草,3,药材,88"), QStringLiteral("2,铁矿,1,矿物,90")}));
    EXPECT_EQ(fill(form), QStringLiteral("2/40"));

    // Unknown type codes, short entries (four fields and a trailing separator too) and extra fields.
    form->onListReply(qp::gbk(
        "7|￥|玉简|￥|1|￥|13|￥|5|*|5|￥|x|￥|1|*|9|￥|断简|￥|1|￥|3|￥||*|8|￥|残页|￥|2|￥|0|￥|6|￥|extra|）|40"));
    // The entry with type 13 and the six-field entry with type 0 stay, both shown as 其他. The
    // three-field entry and the entry whose fifth field is empty are dropped.
    EXPECT_EQ(rows(form), (QStringList{QStringLiteral("7,玉简,1,其他,5"), QStringLiteral("8,残页,2,其他,6")}));

    // Not exactly two parts, or nothing at all: the list keeps its rows.
    form->onListReply(TWO_STACKS);
    // In order: no capacity part, three parts, an empty reply, and two parts with an empty
    // capacity. Each leaves the earlier rows and fill label as they were.
    for (const qp::ByteSet& ignored :
         {qp::gbk("1|￥|灵草|￥|3|￥|3|￥|88"), qp::gbk("1|￥|灵草|￥|3|￥|3|￥|88|）|40|）|40"), qp::ByteSet(),
          qp::gbk("1|￥|灵草|￥|3|￥|3|￥|88|）|")}) {
        form->onListReply(ignored);
        EXPECT_EQ(rows(form).size(), 2);
        EXPECT_EQ(fill(form), QStringLiteral("2/40"));
    }

    // A backpack the server reports empty clears the list.
    form->onListReply(qp::gbk("|）|40"));
    EXPECT_TRUE(rows(form).isEmpty());
    EXPECT_EQ(fill(form), QStringLiteral("0/40"));
    EXPECT_TRUE(form->findChild<QLabel*>("stonesLabel")->text().isEmpty());
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(BackpackFormTest, UseIsOfferedForTechniquesAndCoolsDownForFiveTicks) {
    BackpackForm* form = open();
    // Row 0 has type code 1 (建材) and row 1 has code 11 (功法). The use frame follows the selected
    // row, showing only for the 功法 one.
    form->onListReply(qp::gbk("1|￥|青石|￥|9|￥|1|￥|70|*|2|￥|长春功|￥|1|￥|11|￥|71|）|40"));
    auto* frame = form->findChild<QWidget*>("useFrame");
    clickRow(form, 1);
    EXPECT_TRUE(frame->isVisible());
    clickRow(form, 0);
    EXPECT_FALSE(frame->isVisible());
    clickRow(form, 1);
    ASSERT_TRUE(frame->isVisible());

    QPushButton* use = child(form, "useButton");
    auto* cooldown = form->findChild<QTimer*>("useCooldown");
    // The click starts a 1000 ms cooldown. Over five timeouts the caption counts 5 down to 1, then
    // returns to "使用" and the button is enabled again.
    use->click();
    EXPECT_EQ(cooldown->interval(), 1000);
    EXPECT_TRUE(cooldown->isActive());
    QStringList captions{use->text()};
    for (int tick = 0; tick < 5; ++tick) {
        EXPECT_FALSE(use->isEnabled());
        // Emitting the timer's signal directly steps the countdown without waiting a real second.
        QMetaObject::invokeMethod(cooldown, "timeout");
        captions << use->text();
    }
    EXPECT_EQ(captions, (QStringList{"5", "4", "3", "2", "1", QStringLiteral("使用")}));
    EXPECT_TRUE(use->isEnabled());
    EXPECT_FALSE(cooldown->isActive());

    ASSERT_TRUE(waitForRequests("39"));
    // The data is token, item id 71, stack id 2 and type code 11, each followed by "|&|".
    EXPECT_EQ(requests("39")[0].data, "4711|&|71|&|2|&|11|&|");
}

// A reload takes the chosen row away while "使用" stays offered: using then asks for a row, like
// "摧毁", and sends nothing.
TEST_F(BackpackFormTest, UseWithoutAChosenRowAsksForOne) {
    BackpackForm* form = open();
    const qp::ByteSet stacks = qp::gbk("1|￥|青石|￥|9|￥|1|￥|70|*|2|￥|长春功|￥|1|￥|11|￥|71|）|40");
    form->onListReply(stacks);
    clickRow(form, 1);
    // Rebuilding the rows from the same reply drops the selection, but the use frame keeps its
    // visibility.
    form->onListReply(stacks);
    ASSERT_TRUE(form->findChild<QWidget*>("useFrame")->isVisible());
    ASSERT_TRUE(list(form)->selectedItems().isEmpty());

    // With nothing selected, the click shows a notice without a confirm button and starts no
    // cooldown.
    child(form, "useButton")->click();
    const Panel shown = panel(form);
    EXPECT_TRUE(shown.shown);
    EXPECT_EQ(shown.text, QStringLiteral("请选择要使用的物品！"));
    EXPECT_FALSE(shown.confirmShown);
    EXPECT_FALSE(form->findChild<QTimer*>("useCooldown")->isActive());
    // Requests leave in order: once this "15" is in, a "39" would be too.
    child(form, "refreshButton")->click();
    ASSERT_TRUE(waitForRequests("15", 2));
    EXPECT_TRUE(requests("39").empty());
}

TEST_F(BackpackFormTest, UseResults) {
    BackpackForm* form = open();
    // Waiting for the opening request first means the success case below can await exactly a
    // second "15".
    ASSERT_TRUE(waitForRequests("15"));
    // Codes -2 to -7 each raise one prompt. -1, -8 and an empty reply raise none.
    const std::pair<qp::ByteSet, QString> results[] = {
        {"-1", QString()},
        {"-2", QStringLiteral("请求数据错误！")},
        {"-3", QStringLiteral("背包物品不足！")},
        {"-4", QStringLiteral("复刻功法已损坏！")},
        {"-5", QStringLiteral("您的功法槽位已满！")},
        {"-6", QStringLiteral("您的功法槽没有空位可用！")},
        {"-7", QStringLiteral("复刻失败！")},
        {"-8", QString()},
        {"", QString()},
    };
    for (const auto& [data, message] : results) {
        SCOPED_TRACE(data);
        m_dialogs.clear();
        form->onUseReply(data);
        EXPECT_EQ(prompts(), message.isEmpty() ? QList<QString>{} : QList<QString>{message});
    }
    // Success reloads the list, without a message.
    m_dialogs.clear();
    // "1" is the only success value: it sends a fresh list request and no dialog.
    form->onUseReply("1");
    ASSERT_TRUE(waitForRequests("15", 2));
    EXPECT_TRUE(dialogs().isEmpty());

    // With the techniques form open, its list is reloaded as well.
    (new qp::TechniquesForm(m_context, &m_main))->show();
    ASSERT_TRUE(waitForRequests("28"));
    form->onUseReply("1");
    ASSERT_TRUE(waitForRequests("28", 2));
}

TEST_F(BackpackFormTest, DestroyPanelInBothModes) {
    BackpackForm* form = open();
    form->onListReply(TWO_STACKS);
    QPushButton* destroy = child(form, "destroyButton");

    // With no row chosen, the panel shows a notice and its cancel button reads "确定"; clicking it
    // hides the panel.
    destroy->click();
    Panel shown = panel(form);
    EXPECT_TRUE(shown.shown);
    EXPECT_EQ(shown.text, QStringLiteral("请选择要销毁的物品组！"));
    EXPECT_FALSE(shown.confirmShown);
    EXPECT_EQ(shown.cancel, QStringLiteral("确定"));
    child(form, "panelCancelButton")->click();
    EXPECT_FALSE(panel(form).shown);

    // Choosing row 1 (铁矿) gives a confirmation with that name set into the text, whose lines are
    // joined by "\r\n".
    clickRow(form, 1);
    destroy->click();
    shown = panel(form);
    EXPECT_TRUE(shown.shown);
    EXPECT_EQ(shown.text,
              QStringLiteral("您确定要摧毁【铁矿】吗？\r\n注意！该操作不可逆！\r\n一旦确定后，将销毁一整组物品！"));
    EXPECT_TRUE(shown.confirmShown);
    EXPECT_EQ(shown.confirm, QStringLiteral("确定"));
    EXPECT_EQ(shown.cancel, QStringLiteral("取消"));

    // Confirming sends "63" and leaves the panel up until the result replaces it.
    child(form, "panelConfirmButton")->click();
    ASSERT_TRUE(waitForRequests("63"));
    // Token and stack id 2, each followed by "|".
    EXPECT_EQ(requests("63")[0].data, "4711|2|");
    EXPECT_TRUE(panel(form).shown);

    // An empty reply and -1 give the same error text. Each result turns the panel into a notice by
    // hiding the confirm button.
    const std::pair<qp::ByteSet, QString> results[] = {
        {"", QStringLiteral("销毁物品出错！")},
        {"-1", QStringLiteral("销毁物品出错！")},
        {"-2", QStringLiteral("销毁物品失败！")},
    };
    for (const auto& [data, text] : results) {
        SCOPED_TRACE(data);
        form->onDestroyReply(data);
        shown = panel(form);
        EXPECT_TRUE(shown.shown);
        EXPECT_EQ(shown.text, text);
        EXPECT_FALSE(shown.confirmShown);
    }
    // Other values change nothing; the notice's button only hides the panel, and its confirm
    // button (were it reached) sends nothing more.
    form->onDestroyReply("5");
    EXPECT_EQ(panel(form).text, QStringLiteral("销毁物品失败！"));
    // This click hits the hidden confirm button; the count check below shows no second "63" went
    // out.
    child(form, "panelConfirmButton")->click();

    // Counting the "15"s first lets the success reload be awaited as exactly one more.
    const std::size_t listRequests = requests("15").size();
    form->onDestroyReply("1");
    EXPECT_EQ(panel(form).text, QStringLiteral("物品销毁成功！"));
    ASSERT_TRUE(waitForRequests("15", listRequests + 1));
    EXPECT_EQ(requests("63").size(), 1U);
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(BackpackFormTest, RightClickAsksForItemDetails) {
    BackpackForm* form = open();
    // Rows 0 to 2 have type codes 3, 11 and 12. The 药材 row sends "code|item id" without the token.
    // The 功法 row sends token, item id and 2, each followed by "|".
    form->onListReply(
        qp::gbk("1|￥|灵草|￥|3|￥|3|￥|88|*|2|￥|长春功|￥|1|￥|11|￥|71|*|3|￥|太虚|￥|1|￥|12|￥|72|）|40"));
    clickRow(form, 2, Qt::RightButton); // 大道: nothing is sent
    clickRow(form, 0, Qt::RightButton);
    clickRow(form, 1, Qt::RightButton);
    ASSERT_TRUE(waitForRequests("13", 2));
    EXPECT_EQ(requests("13")[0].data, "3|88");
    EXPECT_EQ(requests("13")[1].data, "4711|71|2|");
    // Exactly two requests proves the first right click, on the 12-coded row, sent nothing.
    EXPECT_EQ(requests("13").size(), 2U);
}

TEST_F(BackpackFormTest, FunctionBarOpensTheBackpackOnceOwnedByTheMap) {
    // With a map window present, the bar parents the backpack to the map rather than the main
    // window. A second open returns the same registered window.
    auto* map = new qp::MapWindow(m_context, &m_main);
    qp::FunctionBar bar(m_context, &m_main);
    bar.open(QStringLiteral("背包"));
    QWidget* form = m_context.windows.window(BackpackForm::NAME);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parentWidget(), map);
    EXPECT_FALSE(form->isModal());
    bar.open(QStringLiteral("背包"));
    EXPECT_EQ(m_context.windows.window(BackpackForm::NAME), form);

    // The form's own "返回" closes it.
    QPointer<QWidget> closing(form);
    // The back button closes the form, and the form is deleted as well, as gone() checks.
    form->findChild<QPushButton*>("backButton")->click();
    EXPECT_TRUE(gone(closing));
}

} // namespace
