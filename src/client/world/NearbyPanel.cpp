/*
 * Keeps the list of nearby players and handles the social pushes around it. A nearby reply
 * rebuilds the list, and presence pushes then add or drop single rows by id. The context menu
 * sends trade and probe requests for the selected player. Probe, probe-answer and trade pushes
 * open dialogs, chat notices, the probe window or, through the map, the trade window. Other
 * windows are found by name through context.windows, and the session holds the token, trade keys
 * and probe target that these paths share.
 */
#include "world/NearbyPanel.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "app/MapActionTarget.h"
#include "platform/Gbk.h"
#include "protocol/Envelope.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "text/Split.h"
#include "trade/TradeMessages.h"
#include "ui/Accessible.h"
#include "ui/BalloonTip.h"
#include "ui/ConsentDialog.h"
#include "ui/Dialogs.h"
#include "ui/GamePanel.h"
#include "ui/Keys.h"
#include "world/ChatWindow.h"
#include "world/MapWindow.h"
#include "world/ProbeRules.h"
#include "world/ProbeWindow.h"

#include <QFrame>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>
#include <algorithm>

namespace qp {
namespace {

// The id column is hidden but drives rowOf and the menu target. The name column is 170 pixels when
// there is room and at least 80 when there is not.
constexpr int ID_COLUMN = 0;
constexpr int NAME_COLUMN = 1;
constexpr int RACE_COLUMN = 2;
constexpr int NAME_WIDTH = 170;
constexpr int MIN_NAME_WIDTH = 80;
constexpr int RACE_WIDTH = 80;

} // namespace

NearbyPanel::NearbyPanel(ClientContext& context, QWidget* mainWindow)
    : QWidget(mainWindow), m_context(context), m_frame(new QFrame(this)), m_list(new QTreeWidget(m_frame)),
      m_menu(new QMenu(this)) {
    ui::prepareGamePanel(*this, NAME);
    m_frame->setFrameShape(QFrame::NoFrame);

    m_list->setObjectName(QStringLiteral("nearbyList"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("附近道友"), QStringLiteral("种族")});
    m_list->setColumnHidden(ID_COLUMN, true);
    m_list->setColumnWidth(NAME_COLUMN, NAME_WIDTH);
    m_list->setColumnWidth(RACE_COLUMN, RACE_WIDTH);
    m_list->setRootIsDecorated(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { showMenu(m_list->viewport()->mapToGlobal(position)); });
    ui::menuOnShiftF10(*m_list);
    ui::describe(m_list, NAME, QStringLiteral("选中一位道友后按菜单键或 Shift+F10 打开交易、探查等操作"));

    m_menu->setObjectName(QStringLiteral("socialMenu"));
    ui::describe(m_menu, QStringLiteral("道友操作"));
    const QString items[] = {TRADE, SLAY, PROBE, BOND, APPRENTICE};
    for (const QString& item : items) {
        // A separator goes only between items, never before the first.
        if (!m_menu->actions().isEmpty()) {
            m_menu->addSeparator();
        }
        // The target is read from m_menuTarget when the item fires, so it is the player showMenu
        // chose last.
        m_menu->addAction(item, this, [this, item] { runMenuItem(item, m_menuTarget); });
    }

    m_context.windows.add(NAME, this);
}

NearbyPanel::~NearbyPanel() {
    m_context.windows.remove(NAME, this);
}

// Empty, no field, or a first field of -1: the list stays. Otherwise it is rebuilt from the
// players that have exactly id, name and race; others are skipped.
void NearbyPanel::onNearbyReply(const ByteSet& data) {
    FieldList players(separators::YUAN_SEPARATOR);
    // All checks come before clear, so a rejected reply keeps the old list.
    if (untilNul(data).empty() || players.parse(data) == 0 || toInt(players.text(1)) == -1) {
        return;
    }
    m_list->clear();
    for (const ByteSet& player : players.fields()) {
        // Each player is trimmed at NUL and split, as in "id|name|race". A player of any other
        // count is skipped without stopping the rest.
        const std::vector<ByteSet> parts = splitText(untilNul(player), separators::FIELD_SEPARATOR);
        if (parts.size() == 3) {
            addRow(fromGbk(parts[0]), fromGbk(parts[1]), fromGbk(parts[2]));
        }
    }
}

void NearbyPanel::onPresencePush(const ByteSet& data) {
    FieldList fields(separators::FIELD_SEPARATOR);
    // Fields are id, name, race and a kind. Kind 1 removes the row and kind 2 adds it.
    if (fields.parse(data) != 4) {
        return;
    }
    const QString id = fromGbk(fields.text(1));
    const int row = rowOf(id);
    switch (toInt(fields.text(4))) {
    case 1:
        if (row >= 0) {
            // takeTopLevelItem gives up the item, so it is deleted here.
            delete m_list->takeTopLevelItem(row);
        }
        break;
    case 2:
        // An id already listed is not added again, so repeated arrival pushes leave one row.
        if (row < 0) {
            addRow(id, fromGbk(fields.text(2)), fromGbk(fields.text(3)));
        }
        break;
    default:
        break;
    }
}

void NearbyPanel::onProbePush(const ByteSet& data) {
    FieldList fields(separators::FIELD_SEPARATOR);
    if (fields.parse(data) != 4) {
        return;
    }
    const int outcome = toInt(fields.text(1));
    const QString name = fromGbk(fields.text(2));
    const ByteSet otherId = fields.text(3);
    // The reply is chosen from the outcome, field 4 and the probe settings in the config; the text
    // from the reply, outcome and name.
    const ProbeResponse response =
        respondToProbe(outcome, toInt(fields.text(4)), ProbeSettings::read(m_context.config()));
    const QString text = probeText(response, outcome, name);
    auto notice = [this](const QString& line) {
        // Without an open chat window the notice is dropped.
        if (auto* chat = qobject_cast<ChatWindow*>(m_context.windows.window(ChatWindow::NAME))) {
            chat->appendNotice(toGbk(line));
        }
    };
    // Captures otherId by reference, which holds because it is only called within this function.
    // Token "T" and id "42" with "|1|" send "T|42|1|".
    auto answer = [this, &otherId](ByteView choice) {
        sendInBackground(m_context, this, envelope::CLASS_PUSH, "13",
                         m_context.session.sessionTokenText() + "|" + otherId + ByteSet(choice));
    };
    switch (response) {
    case ProbeResponse::OpenProbeWindow:
        openProbeWindow(otherId);
        break;
    case ProbeResponse::ToldEqual:
    case ProbeResponse::ToldRebuffed:
        ui::Dialogs::current().prompt(text);
        break;
    case ProbeResponse::NoticeSwept:
        notice(text);
        break;
    case ProbeResponse::Accept:
        answer("|1|");
        notice(text);
        break;
    case ProbeResponse::Refuse:
        answer("|2|");
        notice(text);
        break;
    case ProbeResponse::Ask:
        // The other player's id goes with the question, for the dialog's later answer.
        ui::ConsentDialog::ask(m_context, toGbk(text), ui::ConsentDialog::ProbePermission, otherId);
        break;
    case ProbeResponse::Nothing:
        break;
    }
}

void NearbyPanel::onProbeAnswerPush(const ByteSet& data) {
    FieldList fields(separators::BAR_SEPARATOR);
    // Two bar-separated fields: the probed player's id and an answer, where 1 opens the window and
    // 2 tells of a refusal.
    if (fields.parse(data) != 2) {
        return;
    }
    switch (toInt(fields.text(2))) {
    case 1:
        openProbeWindow(fields.text(1));
        break;
    case 2:
        ui::Dialogs::current().prompt(QStringLiteral("对方拒绝了你的探查！//修仙之路不易，不要太莽撞哦！"));
        break;
    default:
        break;
    }
}

void NearbyPanel::onTradeAnswerPush(const ByteSet& data) {
    const QString tip = trade::invitationAnswerTip(data);
    // An empty tip means there is nothing to show.
    if (!tip.isEmpty()) {
        ui::showBalloonTip(this, tip);
    }
}

void NearbyPanel::onTradeInvitationPush(const ByteSet& data) {
    if (const auto invitation = trade::parseInvitation(data)) {
        ui::ConsentDialog::ask(m_context, trade::invitationQuestion(invitation->inviterName),
                               ui::ConsentDialog::TradeInvitation, invitation->inviterData);
    }
}

void NearbyPanel::onTradeRefusalPush(const ByteSet& data) {
    // Only -1 means a refusal; anything else is ignored.
    if (toInt(untilNul(data)) == -1) {
        ui::Dialogs::current().prompt(QStringLiteral("对方拒绝了您的交易请求！"));
    }
}

// The keys go back to "-1" first, so a malformed push leaves no keys of an older trade behind.
void NearbyPanel::onTradeOpenPush(const ByteSet& data) {
    SessionState& session = m_context.session;
    session.tradeKeyA.set("-1");
    session.tradeKeyB.set("-1");
    const auto keys = trade::parseKeys(data);
    if (!keys) {
        return;
    }
    session.tradeKeyA.set(keys->a);
    session.tradeKeyB.set(keys->b);
    // The registry returns a QWidget, so a dynamic_cast reaches the MapActionTarget base. Without
    // an open map the keys stay set but no trade window opens.
    if (auto* map = dynamic_cast<MapActionTarget*>(m_context.windows.window(MapWindow::NAME))) {
        map->runMapAction(OpenTradeWindow);
    }
}

// A probe window already open makes way for the new one.
void NearbyPanel::openProbeWindow(ByteView targetId) {
    // The target is stored in the session before the new window is made.
    m_context.session.probeTarget.set(ByteSet(targetId));
    if (QWidget* open = m_context.windows.window(ProbeWindow::NAME)) {
        // The old window is dropped from the registry before it closes, so the name lookup will
        // not find the closing one.
        m_context.windows.remove(ProbeWindow::NAME, open);
        open->close();
    }
    // Without a map, the main window owns the probe window.
    QWidget* owner = m_context.windows.window(MapWindow::NAME);
    if (owner == nullptr) {
        owner = m_context.windows.window(CommandTarget::MAIN_WINDOW);
    }
    (new ProbeWindow(m_context, owner))->show();
}

bool NearbyPanel::showMenu(const QPoint& globalPosition) {
    const QTreeWidgetItem* selected = m_list->currentItem();
    // The current item may be unselected after the selection was cleared, and then no menu opens.
    if (selected == nullptr || !selected->isSelected()) {
        return false;
    }
    const QString id = selected->text(ID_COLUMN);
    // A row whose id equals the session token text, the player's own, gets no menu.
    if (id == fromGbk(m_context.session.sessionTokenText())) {
        return false;
    }
    m_menuTarget = id;
    m_menu->popup(globalPosition);
    return true;
}

// "面对面交易" sends DF0002 "03" token|id|, "神识探查" DF0002 "12" token|id| with the id as a
// number; the other items have no request yet.
void NearbyPanel::runMenuItem(const QString& item, const QString& playerId) {
    const ByteSet token = m_context.session.sessionTokenText();
    if (item == TRADE) {
        sendInBackground(m_context, this, envelope::CLASS_PUSH, "03", token + "|" + toGbk(playerId) + "|");
    } else if (item == PROBE) {
        // Unlike trade, the probe id passes through toInt64 and decimal and goes out in plain
        // number form.
        sendInBackground(m_context, this, envelope::CLASS_PUSH, "12",
                         token + "|" + decimal(toInt64(toGbk(playerId))) + "|");
    }
}

int NearbyPanel::rowOf(const QString& id) const {
    // Linear search by the hidden id column; -1 when the id is not listed.
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        if (m_list->topLevelItem(row)->text(ID_COLUMN) == id) {
            return row;
        }
    }
    return -1;
}

void NearbyPanel::addRow(const QString& id, const QString& name, const QString& race) {
    // The item is parented to the list and appended at the end.
    new QTreeWidgetItem(m_list, {id, name, race});
}

void NearbyPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_frame->setGeometry(1, 1, width() - 2, height() - 2);
    m_list->setGeometry(1, 1, m_frame->width() - 2, m_frame->height() - 2);
    // Names are 170 pixels wide where the panel has room; on a narrow panel they give way so that
    // the race stays in sight.
    const int room = m_list->viewport()->width() - RACE_WIDTH;
    // A viewport of 400 gives room 320 and names at 170; 200 gives 120; 100 gives 20, raised to
    // 80.
    m_list->setColumnWidth(NAME_COLUMN, std::clamp(room, MIN_NAME_WIDTH, NAME_WIDTH));
}

} // namespace qp
