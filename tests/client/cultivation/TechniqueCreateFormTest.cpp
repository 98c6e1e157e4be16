/*
 * Tests the window that creates a technique in an empty slot. SetUp fills only slot 1 of a
 * techniques window, so open() presses the first button of empty slot 4; the creation window then
 * asks for the offer with code 26 and records 4 as the chosen slot. The offer reply either closes
 * the window with a prompt or fills its insight list, cost and needed count. create() checks the
 * inputs and runs a meditation overlay whose length comes from Meditation::ticksToComplete; a
 * succeeding outcome sends code 27 on its last tick and a failing one sends nothing. The create
 * reply closes the window with its message, and success also reloads the techniques and asks for
 * the attributes.
 */
#include "CultivationFixture.h"

#include "cultivation/TechniqueCreateForm.h"
#include "cultivation/TechniquesForm.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

namespace {

using qp::Meditation;
using qp::TechniqueCreateForm;
using qp::TechniquesForm;

// Status 1 with seven fields: two insights (one malformed entry between them), cost 120, three
// insights needed, a meditation of 30 at 7 per second that is to succeed.
const char* READY = "1|&|8|￥|剑意感悟|*|坏|*|9|￥|水之感悟|&|120|&|3|&|30|&|Y|&|7";

class TechniqueCreateFormTest : public CultivationFixture {
protected:
    // Runs the fixture's setup first, then builds a techniques window under m_main that holds one
    // technique, in slot 1.
    void SetUp() override {
        CultivationFixture::SetUp();
        m_techniques = new TechniquesForm(m_context, &m_main);
        m_techniques->show();
        m_techniques->onListReply(gbk("1|￥|青木诀|￥|L1"));
    }
    // "创建" of empty slot 4.
    QPointer<TechniqueCreateForm> open() {
        // techniqueButton4 is the first button of slot 4, which the list left empty.
        button(m_techniques, QStringLiteral("techniqueButton4"))->click();
        return qobject_cast<TechniqueCreateForm*>(m_context.windows.window(TechniqueCreateForm::NAME));
    }
    // Fills the three inputs create() checks; index 1 picks the insight with id 9 from READY, the
    // id the create request carries.
    static void fillIn(TechniqueCreateForm* form) {
        find<QLineEdit>(form, QStringLiteral("nameEdit"))->setText(QStringLiteral("太虚剑诀"));
        find<QTextEdit>(form, QStringLiteral("descriptionEdit"))->setPlainText(QStringLiteral("以剑入道"));
        find<QComboBox>(form, QStringLiteral("insightChoice"))->setCurrentIndex(1);
    }
    TechniquesForm* m_techniques = nullptr;
};

// One fresh window per row. Statuses -1 to -3, a status 1 with six or eight fields, and a rate of
// zero close the window with their prompt. An unknown status 5 leaves it open with no prompt, and
// READY leaves it ready for input.
TEST_F(TechniqueCreateFormTest, OfferRepliesCloseOrPrepareTheWindow) {
    struct Case {
        const char* body;
        const char* prompt; // empty: none
        bool closes;
    };
    const Case cases[] = {
        {"", "请求错误！", true},
        {"-1", "请求错误！", true},
        {"-2|&|金丹期", "必须达到：金丹期 才允许自创功法！//道友还是等修为高些再尝试吧！", true},
        {"-3", "您没有任何感悟可以融入功法！//温馨提示：//游历到处看看或许能有不错的机会获得感悟哦！", true},
        {"5|&|x", "", false},
        {"1|&|8|￥|剑意感悟|&|120|&|3|&|30|&|Y", "请求错误！", true},         // six fields
        {"1|&|8|￥|剑意感悟|&|120|&|3|&|30|&|Y|&|7|&|9", "请求错误！", true}, // eight fields
        {"1|&|8|￥|剑意感悟|&|120|&|3|&|30|&|Y|&|0", "您的悟性太低了！", true},
        {READY, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Clears earlier prompts so only this row's prompt is compared.
        m_dialogs.clear();
        QPointer<TechniqueCreateForm> form = open();
        ASSERT_FALSE(form.isNull());
        form->onOfferReply(gbk(QString::fromUtf8(c.body)));
        const QString expected = QString::fromUtf8(c.prompt);
        EXPECT_EQ(prompts(), expected.isEmpty() ? QStringList{} : QStringList{expected});
        if (c.closes) {
            EXPECT_TRUE(gone(form));
        } else {
            EXPECT_TRUE(form->isVisible());
            form->close();
        }
    }
    // Every row opened through slot 4, so the first offer request carries the token alone and the
    // cache names slot 4.
    ASSERT_TRUE(waitForRequests("26"));
    EXPECT_EQ(requests("26")[0].data, "4711");
    EXPECT_EQ(m_context.session.techniqueCache.selectedTechniqueSlot, QStringLiteral("4"));
}

// Each create() stops at the first missing input. With nothing filled in, it stops at the name;
// with the name set to a single space, at the description; with the description added, at the
// insight, since none is chosen. None of them puts up the meditation overlay.
TEST_F(TechniqueCreateFormTest, InputChecksKeepTheWindowOpen) {
    QPointer<TechniqueCreateForm> form = open();
    form->onOfferReply(gbk(READY));
    auto* insights = find<QComboBox>(form, QStringLiteral("insightChoice"));
    ASSERT_EQ(insights->count(), 2);
    EXPECT_EQ(insights->itemText(1), QStringLiteral("水之感悟"));
    EXPECT_EQ(text(form, QStringLiteral("costLabel")), QStringLiteral("120"));
    EXPECT_EQ(text(form, QStringLiteral("neededLabel")), QStringLiteral("3"));

    form->create();
    find<QLineEdit>(form, QStringLiteral("nameEdit"))->setText(QStringLiteral(" "));
    form->create();
    find<QTextEdit>(form, QStringLiteral("descriptionEdit"))->setPlainText(QStringLiteral("以剑入道"));
    form->create();
    EXPECT_EQ(prompts(), (QStringList{QStringLiteral("功法名称不能为空！"), QStringLiteral("道友还是写点功法说明吧~！"),
                                      QStringLiteral("必须加入感悟才能创建功法哦！")}));
    EXPECT_FALSE(panelShown(form, QStringLiteral("meditationOverlay")));

    // The name box holds at most 10 GBK bytes: five Chinese characters.
    auto* name = find<QLineEdit>(form, QStringLiteral("nameEdit"));
    // GBK takes two bytes per Chinese character, so five characters fill the 10 bytes and the
    // sixth insert is refused without touching the first five.
    name->clear();
    name->insert(QStringLiteral("一二三四五"));
    name->insert(QStringLiteral("六"));
    EXPECT_EQ(name->text(), QStringLiteral("一二三四五"));
}

// The name (10 GBK bytes) and the description (500) refuse a keystroke or a paste that would not
// fit, wherever the cursor is: the text keeps every character, the cursor stays. Edits that fit
// go in.
TEST_F(TechniqueCreateFormTest, FullBoxesRefuseWhatWouldNotFitAndLoseNothing) {
    // Boxes filled to the byte limit: five Chinese characters for the name, 250 for the
    // description.
    const QString fullName = QStringLiteral("一二三四五");
    const QString fullDescription(250, QChar(0x9053)); // 道: 500 bytes
    const QString story = QStringLiteral("以剑入道");
    // Far beyond the 500 bytes, so it fits nowhere in the description box.
    const QString longPaste(20000, QChar(0x5251)); // 剑
    struct Case {
        const char* what;
        bool description; // else the name box
        QString start;
        int from;
        int to; // the selection ends here; -1: none
        QString input;
        bool paste; // else typed
        QString expected;
        QString thenTyped; // typed next, where the cursor stayed
        QString finally;
    };
    // The long paste in the middle is refused, and "a" then lands at position 2, giving 以剑a入道.
    // Over the selection 1 to 3, the refused paste keeps 剑入 and the next key goes in at position
    // 3, giving 以剑入b道 instead of replacing the selection.
    const Case cases[] = {
        {"name: a key at the start of a full box", false, fullName, 0, -1, "x", false, fullName, "", fullName},
        {"name: a paste that fits", false, QStringLiteral("一二三四"), 2, -1, "ab", true, QStringLiteral("一二ab三四"),
         "", QStringLiteral("一二ab三四")},
        {"name: a paste that does not fit", false, QStringLiteral("一二三四"), 4, -1, QStringLiteral("五六"), true,
         QStringLiteral("一二三四"), "", QStringLiteral("一二三四")},
        {"name: a paste over a selection", false, fullName, 1, 3, QStringLiteral("甲乙丙"), true, fullName, "",
         fullName},
        {"description: a key at the start of a full box", true, fullDescription, 0, -1, "x", false, fullDescription, "",
         fullDescription},
        {"description: a long paste in the middle", true, story, 2, -1, longPaste, true, story, "a",
         QStringLiteral("以剑a入道")},
        {"description: a long paste over a selection", true, story, 1, 3, longPaste, true, story, "b",
         QStringLiteral("以剑入b道")},
        {"description: a paste that fits", true, story, 4, -1, QStringLiteral("，剑随心走"), true,
         QStringLiteral("以剑入道，剑随心走"), "", QStringLiteral("以剑入道，剑随心走")},
    };
    QPointer<TechniqueCreateForm> form = open();
    auto* name = find<QLineEdit>(form, QStringLiteral("nameEdit"));
    auto* description = find<QTextEdit>(form, QStringLiteral("descriptionEdit"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* box = c.description ? static_cast<QWidget*>(description) : name;
        if (c.description) {
            description->setPlainText(c.start);
            QTextCursor cursor = description->textCursor();
            cursor.setPosition(c.from);
            if (c.to >= 0) {
                cursor.setPosition(c.to, QTextCursor::KeepAnchor);
            }
            description->setTextCursor(cursor);
        } else {
            name->setText(c.start);
            name->setCursorPosition(c.from);
            if (c.to >= 0) {
                // QLineEdit takes a start and a length, hence to minus from.
                name->setSelection(c.from, c.to - c.from);
            }
        }
        const auto shown = [&] { return c.description ? description->toPlainText() : name->text(); };
        if (c.paste) {
            QApplication::clipboard()->setText(c.input);
            // Both box types have a paste() slot, so invoking it by name serves either box.
            QMetaObject::invokeMethod(box, "paste");
        } else {
            QTest::keyClicks(box, c.input);
        }
        EXPECT_EQ(shown(), c.expected);
        // An empty thenTyped types nothing, so for those rows finally must equal expected.
        QTest::keyClicks(box, c.thenTyped);
        EXPECT_EQ(shown(), c.finally);
    }
}

// ticksToComplete counts ticks at the rate until the total is reached: 30 at 7 needs 5 (four reach
// 28), 28 at 7 needs 4, a total of 0 still needs one tick, and a rate of 0 gives 0. READY's 30 at
// 7 therefore sends nothing after four ticks and sends on the fifth.
TEST_F(TechniqueCreateFormTest, MeditationOfThirtyAtSevenCompletesOnTheFifthTick) {
    EXPECT_EQ(Meditation::ticksToComplete(30, 7), 5);
    EXPECT_EQ(Meditation::ticksToComplete(28, 7), 4);
    EXPECT_EQ(Meditation::ticksToComplete(0, 7), 1);
    EXPECT_EQ(Meditation::ticksToComplete(30, 0), 0);

    QPointer<TechniqueCreateForm> form = open();
    form->onOfferReply(gbk(READY));
    fillIn(form);
    form->create();
    EXPECT_TRUE(panelShown(form, QStringLiteral("meditationOverlay")));
    tick(form, 4);
    settle();
    EXPECT_TRUE(requests("27").empty());
    tick(form, 1);
    ASSERT_TRUE(waitForRequests("27"));
    // The body carries the token, the name, an empty field, the description, insight id 9 and slot
    // 4, GBK-encoded.
    EXPECT_EQ(requests("27")[0].data, gbk("4711|&|太虚剑诀|&||&|以剑入道|&|9|&|4|&|"));
    // The overlay is down once the request has gone out.
    EXPECT_FALSE(panelShown(form, QStringLiteral("meditationOverlay")));

    // Success: the message, the techniques reloaded, the attributes asked for, the window closed.
    const std::size_t lists = requests("28").size();
    // Success closes the window, shows a prompt, and asks again for the techniques list (28) and
    // the attributes (07).
    form->onCreateReply("1");
    EXPECT_TRUE(gone(form));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("恭喜！创建功法完成！快看看您的新功法吧！")});
    ASSERT_TRUE(waitForRequests("28", lists + 1));
    ASSERT_TRUE(waitForRequests("07"));
}

// An outcome of N runs the full five ticks, then closes the window with the failure prompt and
// sends no create request. Each create reply then gets a fresh window, and 9 is the one reply that
// leaves it open with no prompt.
TEST_F(TechniqueCreateFormTest, FailingOutcomeSendsNothingAndResultsCloseWithTheirMessage) {
    QPointer<TechniqueCreateForm> form = open();
    form->onOfferReply(gbk("1|&|8|￥|剑意感悟|&|120|&|3|&|30|&|N|&|7"));
    fillIn(form);
    // Index 0, the only insight this offer lists.
    find<QComboBox>(form, QStringLiteral("insightChoice"))->setCurrentIndex(0);
    form->create();
    tick(form, 5);
    EXPECT_TRUE(gone(form));
    settle();
    EXPECT_TRUE(requests("27").empty());
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("您闭关许久后...//虽略一丝玄奥，却始终抓不住那一丝感觉！//"
                                                    "最终识海中灵感散去，你不得不退出状态！//功法创建失败了...")});

    const std::pair<const char*, const char*> results[] = {
        {"", "请求错误！"},
        {"0", "请求错误！"},
        {"-1", "请求错误！"},
        {"-2",
         "已达创建功法数量上限！//温馨提示：//请文明健康游戏！切勿非正常手段破坏游戏平衡！//否则可能导致永久封号！"},
        {"-3", "对不起！您的修为不足！本次创建功法失败！"},
        {"-4", "您选择的感悟数量不足！"},
        {"-5", "数据出错！"},
        {"-6", "您没有该感悟！"},
        {"9", ""},
    };
    for (const auto& [body, message] : results) {
        SCOPED_TRACE(body);
        m_dialogs.clear();
        // The previous window is gone or closed, so slot 4 is pressed again for each reply.
        form = open();
        form->onCreateReply(body);
        const QString expected = QString::fromUtf8(message);
        if (expected.isEmpty()) {
            EXPECT_TRUE(prompts().isEmpty());
            EXPECT_TRUE(form->isVisible());
            form->close();
        } else {
            EXPECT_EQ(prompts(), QStringList{expected});
            EXPECT_TRUE(gone(form));
        }
    }
}

} // namespace
