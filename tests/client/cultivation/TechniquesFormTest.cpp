/*
 * Tests the techniques window, which on opening asks for the technique list (28) and fills slots 1
 * to 10 from it. Once that list is accepted, it asks for the equipped list (30) and fills the
 * equip slots. Slot buttons send the view, engrave and unequip requests or open the equip dialog,
 * whose choice and reply put a technique into the pressed equip slot. Helpers flatten a slot into
 * "label,first button,shown or hidden" so a whole slot is compared at once, and
 * session.techniqueCache keeps the slots and chosen slots the windows share. The last test serves
 * icons from a local HTTP server to check that equip slots take icons that arrive after them.
 */
#include "CultivationFixture.h"
#include "LocalHttpServer.h"
#include "PngBytes.h"

#include "cultivation/TechniqueEquipForm.h"
#include "cultivation/TechniquesForm.h"

#include <QPointer>
#include <QTest>

namespace {

using qp::TechniqueEquipForm;
using qp::TechniquesForm;

class TechniquesFormTest : public CultivationFixture {
protected:
    // Built under m_main and shown; the tests expect this to send the list request 28 with the
    // token.
    TechniquesForm* open() {
        auto* form = new TechniquesForm(m_context, &m_main);
        form->show();
        return form;
    }
    // Technique slot n as "label,first button,刻印 shown".
    static QString techniqueSlot(const TechniquesForm* form, int n) {
        const QString s = QString::number(n);
        return text(form, QStringLiteral("techniqueName") + s) + QLatin1Char(',') +
               button(form, QStringLiteral("techniqueButton") + s)->text() + QLatin1Char(',') +
               (button(form, QStringLiteral("techniqueSecondButton") + s)->isVisible() ? QStringLiteral("shown")
                                                                                       : QStringLiteral("hidden"));
    }
    // Equip slot k as "label,first button,卸下 shown".
    static QString equipSlot(const TechniquesForm* form, int k) {
        const QString s = QString::number(k);
        return text(form, QStringLiteral("equipName") + s) + QLatin1Char(',') +
               button(form, QStringLiteral("equipButton") + s)->text() + QLatin1Char(',') +
               (button(form, QStringLiteral("equipSecondButton") + s)->isVisible() ? QStringLiteral("shown")
                                                                                   : QStringLiteral("hidden"));
    }
};

// Each row opens a new window on an empty cache. Only an accepted list leads to the equipped
// request 30 and turns the equip slots' caption from 空位 to 待装配. The replies -1, -2 and "" do
// neither and show no dialog.
TEST_F(TechniquesFormTest, ListRepliesFillTheSlotsTheyName) {
    struct Case {
        const char* body;
        QStringList filled; // "slot:label" of the filled slots
        bool asksForEquipped;
    };
    const Case cases[] = {
        {"1|￥|青木诀|￥|L1|*|4|￥|玄冰掌|￥|L2", {"1:青木诀", "4:玄冰掌"}, true},
        // Slots 0, 11, a non-number, two and four pieces are skipped; the later entry for a slot wins.
        {"0|￥|甲|￥|L|*|11|￥|乙|￥|L|*|x|￥|丙|￥|L|*|2|￥|丁|*|3|￥|戊|￥|L|￥|M|*|5|￥|己|￥|L|*|5|￥|庚|￥|L",
         {"5:庚"},
         true},
        {"-2", {}, false},
        {"-1", {}, false},
        {"", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Reset so slots filled by the previous row cannot show up in this window.
        m_context.session.techniqueCache = {};
        TechniquesForm* form = open();
        ASSERT_TRUE(waitForRequests("28"));
        EXPECT_EQ(requests("28").back().data, "4711");
        // Counted before the reply, so the check after settle() shows whether this reply added a
        // request.
        const std::size_t equippedBefore = requests("30").size();
        form->onListReply(gbk(QString::fromUtf8(c.body)));
        QStringList filled;
        for (int n = 1; n <= 10; ++n) {
            const QString slot = techniqueSlot(form, n);
            if (slot == QStringLiteral("空位,创建,hidden")) {
                continue;
            }
            EXPECT_TRUE(slot.endsWith(QStringLiteral(",查看,shown"))) << slot.toStdString();
            // Keeps the label, the first part of the slot string, for comparison with the row's
            // expected slots.
            filled << QString::number(n) + QLatin1Char(':') + slot.section(QLatin1Char(','), 0, 0);
        }
        EXPECT_EQ(filled, c.filled);
        settle();
        EXPECT_EQ(requests("30").size(), equippedBefore + (c.asksForEquipped ? 1 : 0));
        // Before any equipped list the equip slots keep their first caption "空位".
        EXPECT_EQ(equipSlot(form, 1),
                  c.asksForEquipped ? QStringLiteral("待装配,加入,hidden") : QStringLiteral("空位,加入,hidden"));
        form->close();
    }
    EXPECT_TRUE(dialogs().isEmpty());
}

// Equipped pieces are split on ￥ into equip slot|&|technique slot. The label comes from the
// technique list by technique slot, and the cache keeps the technique slot for each equip slot,
// which is what that slot's buttons send.
TEST_F(TechniquesFormTest, EquippedSlotsRememberTheirTechniqueAndUnequipSendsIt) {
    TechniquesForm* form = open();
    form->onListReply(gbk("3|￥|青木诀|￥|L1|*|7|￥|玄冰掌|￥|L2"));
    // Equip slot 6 is ignored, a piece without "|&|" too; technique slot 12 has no name.
    form->onEquippedReply(gbk("1|&|7|￥|2|&|12|￥|6|&|3|￥|4"));
    EXPECT_EQ(equipSlot(form, 1), QStringLiteral("玄冰掌,查看,shown"));
    EXPECT_EQ(equipSlot(form, 2), QStringLiteral(",查看,shown"));
    EXPECT_EQ(equipSlot(form, 3), QStringLiteral("待装配,加入,hidden"));
    EXPECT_EQ(m_context.session.techniqueCache.equipped[1].techniqueSlot, QStringLiteral("7"));

    // "卸下" names the technique slot stored for the equip slot; "查看" asks for its detail.
    button(form, QStringLiteral("equipSecondButton1"))->click();
    button(form, QStringLiteral("equipButton1"))->click();
    button(form, QStringLiteral("techniqueSecondButton3"))->click();
    ASSERT_TRUE(waitForRequests("38"));
    EXPECT_EQ(requestData("42"), std::vector<qp::ByteSet>{"4711|7|"});
    EXPECT_EQ(requestData("13"), std::vector<qp::ByteSet>{"4711|7|1|"});
    EXPECT_EQ(requestData("38"), std::vector<qp::ByteSet>{"4711|3|"});
    // The presses recorded the chosen equip slot and technique slot in the cache.
    EXPECT_EQ(m_context.session.techniqueCache.selectedEquipSlot, QStringLiteral("1"));
    EXPECT_EQ(m_context.session.techniqueCache.selectedTechniqueSlot, QStringLiteral("3"));

    // A successful unequip empties the equip slots and asks for them again.
    const std::size_t asked = requests("30").size();
    // Unequip 1 empties the slots, asks again for the equipped list and confirms with a prompt.
    form->onUnequipReply("1");
    EXPECT_EQ(equipSlot(form, 1), QStringLiteral("待装配,加入,hidden"));
    ASSERT_TRUE(waitForRequests("30", asked + 1));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("已将功法卸下成功！")});
}

// Engrave and unequip replies with the prompt each should give; the unknown status 7 and an empty
// unequip reply give none.
TEST_F(TechniquesFormTest, EngraveAndUnequipResults) {
    TechniquesForm* form = open();
    struct Case {
        void (TechniquesForm::*handler)(const qp::ByteSet&);
        const char* body;
        const char* prompt; // empty: none
    };
    const Case cases[] = {
        {&TechniquesForm::onEngraveReply, "", "请求错误！"},
        {&TechniquesForm::onEngraveReply, "-1", "请求错误！"},
        {&TechniquesForm::onEngraveReply, "-2", "功法缺失！刻印失败！"},
        {&TechniquesForm::onEngraveReply, "-3", "该功法非您自创！//您无法进行刻印！"},
        {&TechniquesForm::onEngraveReply, "-4", "刻印失败了！"},
        {&TechniquesForm::onEngraveReply, "-5", "您的修为不足以消耗本次刻印！"},
        {&TechniquesForm::onEngraveReply, "1", "恭喜！功法已刻印成功！"},
        {&TechniquesForm::onEngraveReply, "7", ""},
        {&TechniquesForm::onUnequipReply, "", ""},
        {&TechniquesForm::onUnequipReply, "-1", "请求错误！"},
        {&TechniquesForm::onUnequipReply, "-2", "卸下失败！"},
        {&TechniquesForm::onUnequipReply, "3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Only this row's prompt is compared; the bodies here are ASCII and go in without gbk().
        m_dialogs.clear();
        (form->*c.handler)(c.body);
        const QStringList expected =
            QString::fromUtf8(c.prompt).isEmpty() ? QStringList{} : QStringList{QString::fromUtf8(c.prompt)};
        EXPECT_EQ(prompts(), expected);
    }
}

// The equip button of slot 2 opens a modal dialog that asks for the equippable list (29).
TEST_F(TechniquesFormTest, EquipDialogPutsTheChosenTechniqueIntoThePressedSlot) {
    TechniquesForm* form = open();
    form->onListReply(gbk("3|￥|青木诀|￥|L1|*|5|￥|玄冰掌|￥|L2"));
    button(form, QStringLiteral("equipButton2"))->click();
    QPointer<TechniqueEquipForm> dialog =
        qobject_cast<TechniqueEquipForm*>(m_context.windows.window(TechniqueEquipForm::NAME));
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isModal());
    ASSERT_TRUE(waitForRequests("29"));

    // Nothing chosen: a prompt and the dialog stays.
    dialog->confirm();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("请选择要装配上的功法！")});

    // "-1" leaves the list as it is; a list names the slots, shown by their names.
    auto* choice = find<QComboBox>(dialog, QStringLiteral("techniqueChoice"));
    // -1 adds no entries.
    dialog->onEquippableReply("-1");
    EXPECT_EQ(choice->count(), 0);
    // The reply lists technique slots 5 and 3; each entry shows that slot's name from the
    // technique list and keeps the slot number as its data.
    dialog->onEquippableReply(gbk("5|￥|3"));
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), QStringLiteral("玄冰掌"));
    EXPECT_EQ(choice->itemData(1).toInt(), 3);
    choice->setCurrentIndex(1);
    dialog->confirm();
    ASSERT_TRUE(waitForRequests("31"));
    // Body: technique slot 3, then equip slot 2.
    EXPECT_EQ(requests("31")[0].data, "4711|&|3|&|2|&|");

    // The reply names the technique slot and the equip slot. The dialog closes, equip slot 2 shows
    // 青木诀 and the cache keeps slot 3, with no prompt beyond the earlier one.
    dialog->onEquipReply("3|&|2");
    EXPECT_TRUE(gone(dialog));
    EXPECT_EQ(equipSlot(form, 2), QStringLiteral("青木诀,查看,shown"));
    EXPECT_EQ(m_context.session.techniqueCache.equipped[2].techniqueSlot, QStringLiteral("3"));
    EXPECT_EQ(prompts().size(), 1);

    // The refusals close the dialog with their message and leave the slots alone.
    const std::pair<const char*, const char*> refusals[] = {
        {"-2", "该位置已占用！"}, {"-1", "加入失败！"}, {"", "加入失败！"}, {"1|&|2|&|3", "加入失败！"}};
    // Each refusal gets a new dialog from equip slot 4; a reply of three fields counts as a
    // refusal, like -1 and "".
    for (const auto& [body, message] : refusals) {
        m_dialogs.clear();
        button(form, QStringLiteral("equipButton4"))->click();
        dialog = qobject_cast<TechniqueEquipForm*>(m_context.windows.window(TechniqueEquipForm::NAME));
        ASSERT_FALSE(dialog.isNull());
        dialog->onEquipReply(body);
        EXPECT_TRUE(gone(dialog));
        EXPECT_EQ(prompts(), QStringList{QString::fromUtf8(message)}) << body;
        EXPECT_EQ(equipSlot(form, 4), QStringLiteral("待装配,加入,hidden"));
    }
}

// The equip dialog's list starts with nothing chosen, so "确定" asks for a choice instead of
// equipping the first technique.
TEST_F(TechniquesFormTest, EquipDialogStartsWithNothingChosen) {
    TechniquesForm* form = open();
    form->onListReply(gbk("3|￥|青木诀|￥|L1|*|5|￥|玄冰掌|￥|L2"));
    button(form, QStringLiteral("equipButton1"))->click();
    auto* dialog = qobject_cast<TechniqueEquipForm*>(m_context.windows.window(TechniqueEquipForm::NAME));
    ASSERT_NE(dialog, nullptr);
    dialog->onEquippableReply(gbk("5|￥|3"));
    auto* choice = find<QComboBox>(dialog, QStringLiteral("techniqueChoice"));
    ASSERT_EQ(choice->count(), 2);
    // currentIndex -1 means no entry is chosen and no picture is shown, so confirm() prompts and
    // no equip request goes out.
    EXPECT_EQ(choice->currentIndex(), -1);
    EXPECT_TRUE(find<QLabel>(dialog, QStringLiteral("picture"))->pixmap().isNull());
    dialog->confirm();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("请选择要装配上的功法！")});
    settle();
    EXPECT_TRUE(requests("31").empty());
}

// A window opened afresh asks for the equipped list right after the technique list, so the
// equipped slots are filled before any icon has arrived: each takes its technique's icon when it
// comes, and only that one.
TEST_F(TechniquesFormTest, EquippedSlotsTakeTheIconsThatArriveLater) {
    // Local HTTP server answering /icon.png with a 24 by 24 PNG, so the icon download never leaves
    // this machine.
    LocalHttpServer icons{[](httplib::Server& server) {
        server.Get("/icon.png", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(pngBytes(24, 24), "image/png");
        });
    }};
    const QString link = QString::fromStdString(icons.url("/icon.png"));
    TechniquesForm* form = open();
    // Slot 3 gets the server's icon link and slot 5 gets 0, which leaves 玄冰掌 without an icon.
    form->onListReply(gbk(QStringLiteral("3|￥|青木诀|￥|") + link + QStringLiteral("|*|5|￥|玄冰掌|￥|0")));
    // Equipped right after the list, before the download can finish: equip slot 1 holds technique
    // 3, and equip slot 2 holds technique 5.
    form->onEquippedReply(gbk("1|&|3|￥|2|&|5"));
    auto picture = [&](const char* name) { return find<QLabel>(form, QString::fromLatin1(name))->pixmap(); };
    EXPECT_TRUE(picture("equipPicture1").isNull());
    // The technique slot's picture is set only once the download arrives, and the equip slot is
    // checked after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picture("techniquePicture3").isNull(); }, WAIT_MS));
    EXPECT_FALSE(picture("equipPicture1").isNull());
    // The same image appears in both places, so equip slot 1 took technique 3's icon.
    EXPECT_EQ(picture("equipPicture1").toImage(), picture("techniquePicture3").toImage());
    EXPECT_TRUE(picture("equipPicture2").isNull()); // 玄冰掌 has no icon
}

} // namespace
