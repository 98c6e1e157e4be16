#include "ModalWatcher.h"
#include "WorldFixture.h"

#include "account/LoginForm.h"
#include "account/NoticeForm.h"
#include "account/RegisterForm.h"
#include "buildings/ExpansionForm.h"
#include "buildings/ExpansionTypeForm.h"
#include "buildings/FoundationForm.h"
#include "character/AttributePanel.h"
#include "character/CharacterCreationForm.h"
#include "character/PersonalInfoWindow.h"
#include "cultivation/GreatDaoCreateForm.h"
#include "cultivation/GreatDaoForm.h"
#include "cultivation/GreatDaoImproveForm.h"
#include "cultivation/ImproveForm.h"
#include "cultivation/TechniqueCreateForm.h"
#include "cultivation/TechniqueEquipForm.h"
#include "cultivation/TechniqueImproveForm.h"
#include "cultivation/TechniquesForm.h"
#include "items/BackpackForm.h"
#include "items/ItemPanel.h"
#include "items/ResourceForm.h"
#include "trade/TradeForm.h"
#include "ui/ConsentDialog.h"
#include "ui/MessageDialog.h"
#include "ui/QtDialogs.h"
#include "ui/UiThread.h"
#include "world/ChatWindow.h"
#include "world/InfoBar.h"
#include "world/MapWindow.h"
#include "world/NearbyPanel.h"
#include "world/ProbeWindow.h"

#include <QDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Every window of the game, opened offscreen against the stand-in server with the real Qt
// boxes (each runs its own event loop), gets replies and pushes of each code it handles while a
// box that the player caused is open over it, and again while it closes right after that box:
// well-formed answers, refusals, malformed data and the answers that close the window. A reply
// must never run inside the box (it could close and delete the window under it); under
// AddressSanitizer (`make sanitize`) any such fault ends the run.
namespace {

using qp::ByteSet;
using qp::envelope::CLASS_PUSH;
using qp::envelope::CLASS_REQUEST;

class WindowChaosTest;

// A code the window handles and the well-formed bodies it is sent besides the common ones.
struct Code {
    qp::ByteView cls;
    const char* code;
    std::vector<std::string> wellFormed;
};
Code reply(const char* code, std::vector<std::string> wellFormed = {}) {
    return {CLASS_REQUEST, code, std::move(wellFormed)};
}
Code push(const char* code, std::vector<std::string> wellFormed = {}) {
    return {CLASS_PUSH, code, std::move(wellFormed)};
}

// One window: how it opens (parented to the stand-in main window), the box the player causes
// over it (empty: a message box owned by the window, as any of its failure boxes) and its codes.
struct Row {
    const char* name;
    std::function<QWidget*(WindowChaosTest&)> open;
    std::function<void(WindowChaosTest&, QWidget*)> raise;
    std::vector<Code> codes;
};

// Shown by gtest for the parameter of a test.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// Refusals, small results (successes and the values that close windows) and malformed data,
// sent for every code after its well-formed bodies.
const std::vector<std::string> COMMON_BODIES = {"", "-3", "-2", "-1", "0", "1", "2", "3", "x|&|y|￥|z|）|*|"};

std::function<void(WindowChaosTest&, QWidget*)> clicking(const char* button) {
    return [button](WindowChaosTest&, QWidget* window) {
        auto* found = window->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(found, nullptr) << button;
        found->click();
    };
}

class WindowChaosTest : public WorldFixture, public ::testing::WithParamInterface<Row> {
public:
    // Windows the rows open from.
    qp::ClientContext& context() { return m_context; }
    QWidget* main() { return &m_main; }
    template <typename W> W* shown(W* window) {
        window->show();
        return window;
    }
    template <typename W> W* opened(const QString& name) { return qobject_cast<W*>(m_context.windows.window(name)); }
    qp::MapWindow* map() {
        if (auto* open = opened<qp::MapWindow>(qp::MapWindow::NAME)) {
            return open;
        }
        return shown(new qp::MapWindow(m_context, &m_main));
    }
    qp::NearbyPanel* nearby() {
        map();
        return shown(new qp::NearbyPanel(m_context, &m_main));
    }
    qp::TechniquesForm* techniques() {
        auto* form = shown(new qp::TechniquesForm(m_context, &m_main));
        form->onListReply(gbk(QStringLiteral("2|￥|青木诀|￥|L1")));
        return form;
    }
    qp::GreatDaoForm* greatDaos() {
        auto* form = shown(new qp::GreatDaoForm(m_context, &m_main));
        form->onListReply(gbk(QStringLiteral("0|&|太虚剑道|&|3|&|17|￥|0|&|不灭金身|&|1|&|21|）|2")));
        return form;
    }

protected:
    enum class When { UnderPlayersBox, WhileClosing };

    void SetUp() override {
        WorldFixture::SetUp();
        // The real boxes, and the hand-off of the running client.
        qp::ui::Dialogs::install(&m_qtDialogs);
        qp::ui::MessageDialog::setMainWindow(&m_main);
        qp::ui::setUiHandOff([this](std::function<void()> work) { return m_context.ui.run(std::move(work)); });
    }

    void TearDown() override {
        closeWindows();
        m_context.shutdown();
        qp::ui::setUiHandOff(nullptr);
        qp::ui::MessageDialog::setMainWindow(nullptr);
        WorldFixture::TearDown();
    }

    // One round: the window opens, the player causes a box over it, `code`'s bodies arrive
    // while the box is open (and, WhileClosing, the window is closed as soon as the box is),
    // then every box they open is closed. Ends when the last body has been handled.
    void round(const Row& row, const Code& code, When when) {
        m_phase = Phase::Opening;
        ModalWatcher watcher([&](QWidget* modal) { onModal(modal, code); });
        QPointer<QWidget> window = row.open(*this);
        ASSERT_FALSE(window.isNull());
        m_window = window;
        settle(); // the window's own first requests are out, and the line is up

        m_phase = Phase::WaitingForPlayersBox;
        m_playersBox = nullptr;
        m_ranInsideBox = false;
        const qsizetype markersBefore = markers();
        // The player acts from the event loop, as in the running client: a window closed there
        // is deleted once control is back in that loop, never inside a box opened later.
        bool acted = false;
        QTimer::singleShot(0, &m_main, [&] {
            if (row.raise) {
                row.raise(*this, window);
            } else {
                qp::ui::Dialogs::current().messageBox(window, QStringLiteral("道友请留步！"), QStringLiteral("提示："),
                                                      qp::ui::Icon::Information);
            }
            if (when == When::WhileClosing && !window.isNull()) {
                window->close();
            }
            acted = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return acted; }, WAIT_MS));
        ASSERT_NE(m_phase, Phase::WaitingForPlayersBox) << "the player's box did not show";
        EXPECT_FALSE(m_ranInsideBox) << "replies ran inside the player's box";
        EXPECT_TRUE(QTest::qWaitFor([&] { return markers() > markersBefore; }, WAIT_MS))
            << "the replies were not all handled";
        closeWindows();
    }

private:
    enum class Phase { Opening, WaitingForPlayersBox, PlayersBoxOpen, PlayersBoxClosing };

    // The first box after the player's action is the player's: the bodies and a marker go out
    // while it shows, and it stays open until the first of them has reached the client (it
    // waits in the bridge; a client without the rule runs it inside this box). Every other box
    // is closed at once.
    void onModal(QWidget* modal, const Code& code) {
        if (qobject_cast<QDialog*>(modal) == nullptr) {
            return; // a window-modal form, not a box
        }
        if (m_phase == Phase::WaitingForPlayersBox) {
            m_phase = Phase::PlayersBoxOpen;
            m_playersBox = modal;
            m_markersBefore = markers();
            send(code);
            return;
        }
        if (modal == m_playersBox && m_phase == Phase::PlayersBoxOpen) {
            const bool arrived = m_context.ui.waiting() > 0 || markers() > m_markersBefore || m_window.isNull();
            if (!arrived) {
                return;
            }
            m_phase = Phase::PlayersBoxClosing;
            // A reply ran inside the box when the marker got through or the window went away.
            m_ranInsideBox = markers() > m_markersBefore || m_window.isNull();
        }
        closeBox(modal);
    }

    void send(const Code& code) {
        std::vector<std::string> bodies = code.wellFormed;
        bodies.insert(bodies.end(), COMMON_BODIES.begin(), COMMON_BODIES.end());
        for (const std::string& body : bodies) {
            ASSERT_TRUE(m_peer.reply(code.cls, code.code, gbk(QString::fromStdString(body))));
        }
        // The marker: a version answer naming a newer version, which the stand-in main window
        // records as the command to open the update form.
        ASSERT_TRUE(m_peer.reply(CLASS_REQUEST, "00", "V9.9|http://x|http://y|notes"));
    }
    qsizetype markers() const { return m_main.commands.count(qp::OpenUpdateForm); }

    // Boxes are dialogs run in their own event loop; the forms that are window-modal stay.
    static void closeBox(QWidget* modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->done(QDialog::Rejected);
        }
    }

    // Every window the round opened (all of them belong to the stand-in main window), while a
    // watcher closes any box their closing raises.
    void closeWindows() {
        ModalWatcher watcher([](QWidget* modal) { closeBox(modal); });
        QList<QPointer<QWidget>> windows;
        for (QWidget* child : m_main.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow()) {
                windows << child;
            }
        }
        for (const QPointer<QWidget>& window : windows) {
            delete window.data();
        }
        QTest::qWait(0);
    }

    qp::ui::QtDialogs m_qtDialogs;
    Phase m_phase = Phase::Opening;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_playersBox;
    qsizetype m_markersBefore = 0;
    bool m_ranInsideBox = false;
};

const std::string TECHNIQUE_OFFER = "1|&|8|￥|剑意感悟|&|120|&|3|&|30|&|Y|&|7";
const std::string IMPROVE_INFO = "3|&|100|&|35";

// The windows, each with the box its player can cause and the codes that reach it.
const Row ROWS[] = {
    {"LoginForm",
     [](WindowChaosTest& t) { return t.shown(new qp::LoginForm(t.context(), t.main())); },
     [](WindowChaosTest&, QWidget* w) { qobject_cast<qp::LoginForm*>(w)->login(); }, // "请输入帐号！"
     {reply("02")}},
    {"RegisterForm",
     [](WindowChaosTest& t) { return t.shown(new qp::RegisterForm(t.context(), t.main())); },
     [](WindowChaosTest&, QWidget* w) { qobject_cast<qp::RegisterForm*>(w)->registerAccount(); }, // "帐号不能为空！"
     {reply("01")}},
    {"NoticeForm",
     [](WindowChaosTest& t) { return t.shown(new qp::NoticeForm(t.context(), t.main())); },
     {},
     {reply("03", {"欢迎道友"}), reply("04")}},
    {"CharacterCreation",
     [](WindowChaosTest& t) { return t.shown(new qp::CharacterCreationForm(t.context(), t.main())); },
     clicking("plusButton0"), // "剩余天赋点不足！"
     {reply("05", {"6"}), reply("06")}},
    {"AttributePanel",
     [](WindowChaosTest& t) { return t.shown(new qp::AttributePanel(t.context(), t.main())); },
     {},
     {reply("07")}},
    {"InfoBar", [](WindowChaosTest& t) { return t.shown(new qp::InfoBar(t.context(), t.main())); }, {}, {reply("08")}},
    {"MapUnderConsentDialog",
     [](WindowChaosTest& t) -> QWidget* { return t.map(); },
     [](WindowChaosTest& t, QWidget*) {
         qp::ui::ConsentDialog::ask(t.context(), qp::toGbk(QStringLiteral("确定要消散大道吗？")),
                                    qp::ui::ConsentDialog::GreatDaoDissipation, "4711|21");
     },
     {reply("09"), reply("10"), reply("11"), reply("58"), reply("13"), reply("57"), reply("59")}},
    {"ItemPanel",
     [](WindowChaosTest& t) -> QWidget* {
         qp::MapWindow* map = t.map();
         t.context().session.pendingItemDetail.set(
             qp::toGbk(QStringLiteral("a|&|长剑|&|1|&|锋利/换行符/无比|&|1|）|攻击|）|5|*|1|）|攻击|）|3")));
         return t.shown(new qp::ItemPanel(t.context(), map));
     },
     {},
     {reply("14")}},
    {"Backpack",
     [](WindowChaosTest& t) { return t.shown(new qp::BackpackForm(t.context(), t.main())); },
     {},
     {reply("15"), reply("39"), reply("63")}},
    {"Resources",
     [](WindowChaosTest& t) { return t.shown(new qp::ResourceForm(t.context(), t.main())); },
     clicking("gatherButton"), // "请选择要采集的物品！"
     {reply("12"), reply("56"), reply("16")}},
    {"PersonalInfo",
     [](WindowChaosTest& t) { return t.shown(new qp::PersonalInfoWindow(t.context(), t.main())); },
     clicking("wearButton"), // "您当前没有任何可佩带的法宝哦！"
     {reply("60"), reply("61")}},
    {"Nearby",
     [](WindowChaosTest& t) -> QWidget* { return t.nearby(); },
     {},
     {reply("46"), push("01"), push("12", {"1|&|玄机|&|77|&|1|&|"}), push("13"), push("03"),
      push("04", {"99|&|玄机|&|"}), push("05"), push("06", {"4711|99"})}},
    {"Probe",
     [](WindowChaosTest& t) { return t.shown(new qp::ProbeWindow(t.context(), t.main())); },
     {},
     {reply("62")}},
    {"Trade",
     [](WindowChaosTest& t) -> QWidget* {
         t.nearby()->onTradeOpenPush("4711|99");
         return t.opened<qp::TradeForm>(qp::TradeForm::NAME);
     },
     clicking("withdrawButton"), // "请选在列表中选择要撤回的物品！"
     {reply("47"), reply("48"), push("07"), push("08", {"12|￥|灵草|￥|3|￥|3|￥|88|&|4711"}), push("09"), push("10")}},
    {"Techniques",
     [](WindowChaosTest& t) -> QWidget* { return t.techniques(); },
     {},
     {reply("28", {"1|￥|青木诀|￥|L1"}), reply("30"), reply("38"), reply("42")}},
    {"TechniqueEquip",
     [](WindowChaosTest& t) -> QWidget* {
         clicking("equipButton2")(t, t.techniques());
         return t.opened<QWidget>(qp::TechniqueEquipForm::NAME);
     },
     clicking("okButton"), // "请选择要装配上的功法！"
     {reply("29", {"3|￥|青木诀|*|5|￥|玄冰掌"}), reply("31")}},
    {"TechniqueCreate",
     [](WindowChaosTest& t) -> QWidget* {
         clicking("techniqueButton4")(t, t.techniques());
         return t.opened<QWidget>(qp::TechniqueCreateForm::NAME);
     },
     clicking("createButton"), // "功法名称不能为空！"
     {reply("26", {TECHNIQUE_OFFER}), reply("27")}},
    {"TechniqueImprove",
     [](WindowChaosTest& t) -> QWidget* {
         clicking("techniqueThirdButton2")(t, t.techniques());
         auto* form = t.opened<qp::ImproveForm>(qp::TechniqueImproveForm::NAME);
         form->onInfoReply(qp::toGbk(QString::fromStdString(IMPROVE_INFO)));
         return form;
     },
     clicking("cultivateButton"), // "请注入修为！"
     {reply("32", {IMPROVE_INFO}), reply("33"), reply("34"), reply("35"), reply("36", {"5"}), reply("37"), reply("40"),
      reply("41")}},
    {"GreatDaosUnderDissipationQuestion",
     [](WindowChaosTest& t) -> QWidget* {
         t.map(); // the question shows over the map
         qp::GreatDaoForm* daos = t.greatDaos();
         daos->findChild<QTableWidget*>(QStringLiteral("daoGrid"))->setCurrentCell(1, 1);
         return daos;
     },
     clicking("dissipateButton"), // "您确定要消散大道【不灭金身】吗？..."
     {reply("43", {"0|&|太虚剑道|&|3|&|17|）|1"}), reply("55")}},
    {"GreatDaoCreate",
     [](WindowChaosTest& t) -> QWidget* {
         clicking("createButton")(t, t.greatDaos());
         return t.opened<QWidget>(qp::GreatDaoCreateForm::NAME);
     },
     clicking("createButton"), // "请输入大道名称！"
     {reply("44"), reply("45")}},
    {"GreatDaoImprove",
     [](WindowChaosTest& t) -> QWidget* {
         qp::GreatDaoForm* daos = t.greatDaos();
         daos->findChild<QTableWidget*>(QStringLiteral("daoGrid"))->setCurrentCell(1, 1);
         clicking("cultivateButton")(t, daos);
         auto* form = t.opened<qp::ImproveForm>(qp::GreatDaoImproveForm::NAME);
         form->onInfoReply(qp::toGbk(QString::fromStdString(IMPROVE_INFO)));
         return form;
     },
     clicking("cultivateButton"), // "请注入修为！"
     {reply("49", {IMPROVE_INFO}), reply("50"), reply("51"), reply("52"), reply("53", {"5"}), reply("54")}},
    {"Foundation",
     [](WindowChaosTest& t) -> QWidget* { return qp::FoundationForm::open(t.context(), t.main()); },
     clicking("addButton"), // "请选择要加入的建材！"
     {reply("17"), reply("18"), reply("19"), reply("20"), reply("21")}},
    {"ExpansionType",
     [](WindowChaosTest& t) -> QWidget* { return qp::ExpansionTypeForm::open(t.context(), t.main()); },
     {},
     {reply("22")}},
    {"Expansion",
     [](WindowChaosTest& t) { return t.shown(new qp::ExpansionForm(t.context(), t.main())); },
     clicking("addButton"), // "请选择要加入的材料！"
     {reply("23"), reply("24"), reply("25")}},
    {"Chat",
     [](WindowChaosTest& t) { return t.shown(new qp::ChatWindow(t.context(), t.main())); },
     {},
     {push("02", {"1|&|玄机|&|道友好"})}},
};

TEST_P(WindowChaosTest, RepliesUnderThePlayersBoxAndWhileClosing) {
    const Row& row = GetParam();
    for (const Code& code : row.codes) {
        for (When when : {When::UnderPlayersBox, When::WhileClosing}) {
            SCOPED_TRACE(std::string(code.cls) + " " + code.code +
                         (when == When::UnderPlayersBox ? " under the player's box" : " while closing"));
            round(row, code, when);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowChaosTest, ::testing::ValuesIn(ROWS),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
