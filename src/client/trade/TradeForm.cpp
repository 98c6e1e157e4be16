/*
 * A window for one trade between this player and another, which the player makes and watches. open
 * closes any form already registered under NAME, then builds, shows and starts a new one. start
 * asks for the trade's contents with "47", and choosing a stack asks for its quantity with "48".
 * The buttons send pushes "08" (add), "09" (take back), "10" (confirm) and "07" (cancel), and the
 * list rows change only through the offer, withdrawal, confirm and end handlers. The session holds
 * the shared state: both sides' tokens, the two confirmation flags, and tradeMayClose, which
 * closeEvent checks and only closeNow sets.
 */
#include "trade/TradeForm.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "items/BackpackForm.h"
#include "platform/Gbk.h"
#include "protocol/Envelope.h"
#include "text/Number.h"
#include "trade/TradeMessages.h"
#include "ui/Accessible.h"
#include "ui/BalloonTip.h"
#include "ui/CountChoice.h"
#include "ui/Dialogs.h"
#include "ui/Keys.h"
#include "ui/Named.h"
#include "ui/Placement.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace qp {
namespace {

using ui::prompt;

// These sizes go to setFixedSize at the end of the constructor, so the form cannot be resized and
// the layout must fit inside 640 × 506.
constexpr int TRADE_FORM_WIDTH = 640;
constexpr int TRADE_FORM_HEIGHT = 506;

// The status text shown while neither side has a confirmation standing; reopenOffer puts it back.
const QString TRADING = QStringLiteral("正在交易...");

// Builds one side's list with five columns indexed by TradeForm's column enum. Stack id and item
// id are hidden but still held as row text, because setRow, onWithdrawalPush, withdrawSelected and
// rows find rows and read them back through those columns.
QTreeWidget* offerList(const char* name, QWidget* parent) {
    auto* list = ui::named<QTreeWidget>(name, parent);
    list->setColumnCount(5);
    list->setHeaderLabels({QStringLiteral("背包ID"), QStringLiteral("名称"), QStringLiteral("数量"),
                           QStringLiteral("类型"), QStringLiteral("物品ID")});
    list->setColumnHidden(TradeForm::StackId, true);
    list->setColumnHidden(TradeForm::ItemId, true);
    list->setColumnWidth(TradeForm::Name, 150);
    list->setColumnWidth(TradeForm::Quantity, 80);
    list->setColumnWidth(TradeForm::Type, 80);
    // The type takes what is left of the list's width (the last column is hidden), so that half
    // the form is enough without a horizontal scroll bar.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(TradeForm::Type, QHeaderView::Stretch);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    // With single selection, withdrawSelected acts on one row at a time, the current one.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

} // namespace

// Only one trade form lives at a time. A running one is closed through closeNow, so its closeEvent
// accepts without sending a cancel. start runs after show, so a start that fails closes a form
// that is already on screen.
TradeForm* TradeForm::open(ClientContext& context, QWidget* owner) {
    if (auto* running = qobject_cast<TradeForm*>(context.windows.window(NAME))) {
        running->closeNow();
    }
    auto* form = new TradeForm(context, owner);
    form->show();
    form->start();
    return form;
}

TradeForm::TradeForm(ClientContext& context, QWidget* owner)
    : QWidget(owner, Qt::Window), m_context(context),
      m_selfCaption(ui::named<QLabel>("selfCaption", QStringLiteral("我方"), this)),
      m_peerCaption(ui::named<QLabel>("peerCaption", QStringLiteral("对方"), this)),
      m_selfList(offerList("selfList", this)), m_peerList(offerList("peerList", this)),
      m_stacks(ui::named<QComboBox>("stackChoice", this)), m_quantities(ui::named<QComboBox>("quantityChoice", this)),
      m_add(ui::named<QPushButton>("addButton", QStringLiteral("加入"), this)),
      m_withdraw(ui::named<QPushButton>("withdrawButton", QStringLiteral("撤回"), this)),
      m_confirm(ui::named<QPushButton>("confirmButton", QStringLiteral("确认交易"), this)),
      m_cancel(ui::named<QPushButton>("cancelButton", QStringLiteral("取消交易"), this)),
      m_status(ui::named<QLabel>("statusLabel", TRADING, this)) {
    setObjectName(NAME);
    setWindowTitle(NAME);
    // A close that closeEvent accepts also deletes the form.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);

    QFont captionFont = m_selfCaption->font();
    captionFont.setBold(true);
    m_selfCaption->setFont(captionFont);
    m_peerCaption->setFont(captionFont);
    m_stacks->setMinimumWidth(170);
    m_quantities->setMinimumWidth(90);
    m_quantities->setMaxVisibleItems(15);

    auto* lists = new QGridLayout;
    lists->addWidget(m_selfCaption, 0, 0);
    lists->addWidget(m_peerCaption, 0, 1);
    lists->addWidget(m_selfList, 1, 0);
    lists->addWidget(m_peerList, 1, 1);

    auto* stackCaption = new QLabel(QStringLiteral("选择物品："), this);
    auto* quantityCaption = new QLabel(QStringLiteral("加入数量："), this);
    ui::labelFor(stackCaption, m_stacks);
    ui::labelFor(quantityCaption, m_quantities);
    ui::describe(m_selfList, QStringLiteral("我方物品"), QStringLiteral("我方加入交易的物品；选中后按“撤回”取回"));
    ui::describe(m_peerList, QStringLiteral("对方物品"), QStringLiteral("对方加入交易的物品"));
    auto* choices = new QHBoxLayout;
    choices->addWidget(stackCaption);
    choices->addWidget(m_stacks);
    choices->addSpacing(16);
    choices->addWidget(quantityCaption);
    choices->addWidget(m_quantities);
    choices->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_withdraw);
    buttons->addStretch(1);
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(lists, 1);
    layout->addLayout(choices);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    setFixedSize(TRADE_FORM_WIDTH, TRADE_FORM_HEIGHT);

    connect(m_stacks, &QComboBox::activated, this, &TradeForm::chooseStack);
    connect(m_add, &QPushButton::clicked, this, &TradeForm::addChosen);
    connect(m_withdraw, &QPushButton::clicked, this, &TradeForm::withdrawSelected);
    connect(m_confirm, &QPushButton::clicked, this, &TradeForm::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &TradeForm::requestCancel);
    ui::closeOnEscape(*this); // closing asks to cancel the trade, as "取消交易" does

    // The form is centred over the registered main window and then registered under NAME, which
    // open and onEndPush's lookups use. Both the destructor and an accepted closeEvent take it out
    // of the registry again.
    ui::centreOver(this, m_context.windows.window(CommandTarget::MAIN_WINDOW));
    m_context.windows.add(NAME, this);
}

TradeForm::~TradeForm() {
    m_context.windows.remove(NAME, this);
}

// Keys that are missing or "-1" name no trade: the form cancels, closes and tells the player
// (there is no trade whose end it could wait for). Otherwise the key that is not this player's
// token is the other side's.
void TradeForm::start() {
    SessionState& session = m_context.session;
    // A new trade starts with neither side confirmed, and the form may not close until the server
    // ends the trade or closeNow runs.
    session.tradeMayClose = false;
    session.tradeSelfConfirmed = false;
    session.tradePeerConfirmed = false;
    const ByteSet keyA = session.tradeKeyA.get();
    const ByteSet keyB = session.tradeKeyB.get();
    if (keyA.empty() || keyA == "-1" || keyB.empty() || keyB == "-1") {
        requestCancel();
        closeNow();
        prompt(QStringLiteral("进入交易错误！"));
        return;
    }
    const ByteSet self = session.sessionTokenText();
    session.tradeSelf.set(self);
    // Example: keyA "X", keyB "Y" and self "Y" give peer "X". If neither key equals self, the peer
    // is left empty.
    session.tradePeer.set(keyA == self ? keyB : keyB == self ? keyA : ByteSet());
    // The request carries self|peer| and is tied to this form.
    requestInBackground(m_context, this, "47", self + "|" + session.tradePeer.get() + "|");
}

// Unparseable data is ignored. A refusal closes the form with no cancel sent. Captions are always
// replaced. Stacks are replaced only when the reply says so, and then the quantities are cleared
// with them, since those belonged to the old stack choice.
void TradeForm::onContentsReply(const ByteSet& data) {
    const auto contents = trade::parseContents(data);
    if (!contents) {
        return;
    }
    if (contents->refused) {
        closeNow();
        prompt(QStringLiteral("请求出错！"));
        return;
    }
    m_selfCaption->setText(contents->selfCaption);
    m_peerCaption->setText(contents->peerCaption);
    if (contents->replacesStacks) {
        m_stacks->clear();
        m_quantities->clear();
        for (const trade::StackChoice& choice : contents->stacks) {
            m_stacks->addItem(choice.name, choice.stackId);
        }
        // No stack is preselected, so addChosen prompts until the player picks one and chooseStack
        // has fetched its quantity.
        m_stacks->setCurrentIndex(-1);
    }
}

// Only a real choice sends "48": the player's token and the stack id kept as item data, e.g. stack
// 12 gives "self|12|".
void TradeForm::chooseStack(int index) {
    if (index < 0) {
        return;
    }
    requestInBackground(m_context, this, "48",
                        m_context.session.tradeSelf.get() + "|" + decimal(m_stacks->itemData(index).toInt()) + "|");
}

void TradeForm::onQuantityReply(const ByteSet& data) {
    const auto quantity = trade::parseQuantity(data);
    if (!quantity) {
        return;
    }
    ui::fillCountChoice(*m_quantities, *quantity);
    // For zero or less, a lone "0" entry is added but left unselected, so addChosen still asks for
    // a quantity until the player picks it.
    if (*quantity <= 0) {
        // A stack of nothing offers "0" alone.
        m_quantities->addItem(QStringLiteral("0"), 0);
        m_quantities->setCurrentIndex(-1);
    }
}

// Both choices must be current. Nothing is added to the list here: rows appear only when
// onOfferPush receives the offer. The payload is stack|quantity|token|peer|.
void TradeForm::addChosen() {
    if (m_stacks->currentIndex() < 0) {
        ui::showBalloonTip(this, QStringLiteral("请选择要加入的物品！"));
        return;
    }
    if (m_quantities->currentIndex() < 0) {
        ui::showBalloonTip(this, QStringLiteral("请选择要加入的物品数量！"));
        return;
    }
    const SessionState& session = m_context.session;
    sendInBackground(m_context, this, envelope::CLASS_PUSH, "08",
                     decimal(m_stacks->currentData().toInt()) + "|" + decimal(m_quantities->currentData().toInt()) +
                         "|" + session.sessionTokenText() + "|" + session.tradePeer.get() + "|");
}

void TradeForm::withdrawSelected() {
    const QTreeWidgetItem* row = m_selfList->currentItem();
    // A list can have a current item that is not selected, so both are checked before anything is
    // sent.
    if (row == nullptr || !row->isSelected()) {
        prompt(QStringLiteral("请选在列表中选择要撤回的物品！"));
        return;
    }
    const SessionState& session = m_context.session;
    // The stack id comes from the hidden column and is converted to GBK bytes and an integer, then
    // written back as decimal.
    sendInBackground(m_context, this, envelope::CLASS_PUSH, "09",
                     decimal(toInt(toGbk(row->text(StackId)))) + "|" + session.sessionTokenText() + "|" +
                         session.tradePeer.get() + "|");
}

void TradeForm::confirm() {
    const SessionState& session = m_context.session;
    sendInBackground(m_context, this, envelope::CLASS_PUSH, "10",
                     session.sessionTokenText() + "|" + session.tradePeer.get() + "|");
}

// This uses both trade keys as stored rather than self and peer, so it still names the trade when
// start found no peer. Unlike the other sends, it passes no owner widget.
void TradeForm::requestCancel() {
    const SessionState& session = m_context.session;
    sendInBackground(m_context, nullptr, envelope::CLASS_PUSH, "07",
                     session.tradeKeyA.get() + "|" + session.tradeKeyB.get() + "|");
}

// -1 the trade was cancelled, -2 it is done; either lets the form close.
void TradeForm::onEndPush(const ByteSet& data) {
    // Only the payload up to the first NUL is read. Any value other than -1 or -2 is ignored and
    // leaves the form open.
    switch (toInt(untilNul(data))) {
    case -1:
        closeNow();
        break;
    case -2:
        closeNow();
        // An open backpack shows what the trade gave and took without waiting for "刷新".
        if (auto* backpack = qobject_cast<BackpackForm*>(m_context.windows.window(BackpackForm::NAME))) {
            backpack->refresh();
        }
        prompt(QStringLiteral("交易完成！//记得刷新背包哦！"));
        break;
    default:
        break;
    }
}

// The form sends a cancel and closes at once, without waiting for the server's end push.
void TradeForm::endAfterLostLine() {
    requestCancel();
    closeNow();
    prompt(QStringLiteral("灵脉中断，这场交易已作罢。//双方的物品都还在各自的背包里。"));
}

// The owner token picks the list to update. setRow updates a row in place or appends one. Any
// change to a listed offer undoes standing confirmations through reopenOffer, and an owner
// matching neither side is ignored.
void TradeForm::onOfferPush(const ByteSet& data) {
    const auto offer = trade::parseOffer(data);
    if (!offer) {
        return;
    }
    bool changed = false;
    if (offer->owner == m_context.session.tradeSelf.get()) {
        setRow(m_selfList, offer->stack);
        changed = true;
    }
    if (offer->owner == m_context.session.tradePeer.get()) {
        setRow(m_peerList, offer->stack);
        changed = true;
    }
    if (changed) {
        reopenOffer();
    }
}

void TradeForm::onWithdrawalPush(const ByteSet& data) {
    const auto withdrawal = trade::parseWithdrawal(data);
    if (!withdrawal) {
        return;
    }
    // A withdrawal from an owner who is neither side changes nothing.
    QTreeWidget* list = withdrawal->owner == m_context.session.tradeSelf.get()   ? m_selfList
                        : withdrawal->owner == m_context.session.tradePeer.get() ? m_peerList
                                                                                 : nullptr;
    if (list == nullptr) {
        return;
    }
    // Only the first row with the matching stack id is removed. If no row matches, confirmations
    // stay as they are.
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (list->topLevelItem(row)->text(StackId) == withdrawal->stackId) {
            delete list->takeTopLevelItem(row);
            reopenOffer();
            return;
        }
    }
}

// The payload is the token of the side that confirmed. This side's confirmation locks all its
// controls but the cancel; the other side's locks adding and taking back, and leaves this side
// free to confirm. The push that completes both confirmations sends the summary.
void TradeForm::onConfirmPush(const ByteSet& data) {
    SessionState& session = m_context.session;
    const ByteView confirmer = untilNul(data);
    // This is captured before the flags change, so the summary goes out once: a repeated confirm
    // push after both flags are set does not send it again.
    const bool bothBefore = session.tradeSelfConfirmed && session.tradePeerConfirmed;
    if (confirmer == session.sessionTokenText()) {
        lockOffer(true);
        session.tradeSelfConfirmed = true;
        m_status->setText(QStringLiteral("等待对方确认交易......"));
        ui::announce(m_status, m_status->text());
    }
    if (confirmer == session.tradePeer.get()) {
        lockOffer(false);
        session.tradePeerConfirmed = true;
        m_status->setText(QStringLiteral("等待我方确认交易！"));
        ui::announce(m_status, m_status->text());
    }
    if (!bothBefore && session.tradeSelfConfirmed && session.tradePeerConfirmed) {
        sendSummary();
    }
}

// Copies the five column texts of each row, in list order, for the summary.
std::vector<BackpackStack> TradeForm::rows(const QTreeWidget* list) const {
    std::vector<BackpackStack> stacks;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        stacks.push_back(
            {item->text(StackId), item->text(Name), item->text(Quantity), item->text(Type), item->text(ItemId)});
    }
    return stacks;
}

// The player's close becomes a cancel; the form goes only once the server has ended the trade
// (or the client closes it itself).
void TradeForm::closeEvent(QCloseEvent* event) {
    // While the trade is open, each close attempt by the player sends a cancel and is refused. The
    // form stays until an end push or some other closeNow.
    if (!m_context.session.tradeMayClose) {
        requestCancel();
        event->ignore();
        return;
    }
    m_context.windows.remove(NAME, this);
    event->accept();
}

void TradeForm::closeNow() {
    // The flag must be set before close() so that closeEvent accepts instead of sending a cancel.
    m_context.session.tradeMayClose = true;
    close();
}

void TradeForm::setRow(QTreeWidget* list, const BackpackStack& stack) {
    QTreeWidgetItem* item = nullptr;
    // The search stops at the first row whose stack id matches.
    for (int row = 0; row < list->topLevelItemCount() && item == nullptr; ++row) {
        if (list->topLevelItem(row)->text(StackId) == stack.stackId) {
            item = list->topLevelItem(row);
        }
    }
    if (item == nullptr) {
        item = new QTreeWidgetItem(list);
    }
    item->setText(StackId, stack.stackId);
    item->setText(Name, stack.name);
    item->setText(Quantity, stack.quantity);
    item->setText(Type, stack.typeName);
    item->setText(ItemId, stack.itemId);
}

std::array<QWidget*, 4> TradeForm::offerControls() const {
    return {m_stacks, m_quantities, m_add, m_withdraw};
}

// Cancel is never disabled. With confirmToo false, the other side has confirmed and this player
// can still confirm.
void TradeForm::lockOffer(bool confirmToo) {
    for (QWidget* control : offerControls()) {
        control->setEnabled(false);
    }
    if (confirmToo) {
        m_confirm->setEnabled(false);
    }
}

// An offer that changes after a confirmation (the server takes back both confirmations then):
// both sides must look again and confirm anew, so nobody completes a trade they did not see.
void TradeForm::reopenOffer() {
    SessionState& session = m_context.session;
    // When neither side has confirmed, there is nothing to undo and the controls stay as they are.
    if (!session.tradeSelfConfirmed && !session.tradePeerConfirmed) {
        return;
    }
    session.tradeSelfConfirmed = false;
    session.tradePeerConfirmed = false;
    // This list includes confirm, which lockOffer(true) disables, so all five controls become
    // usable again.
    for (QWidget* control :
         {static_cast<QWidget*>(m_stacks), static_cast<QWidget*>(m_quantities), static_cast<QWidget*>(m_add),
          static_cast<QWidget*>(m_withdraw), static_cast<QWidget*>(m_confirm)}) {
        control->setEnabled(true);
    }
    m_status->setText(TRADING);
}

// Kept in the session until the send has gone out.
void TradeForm::sendSummary() {
    SessionState& session = m_context.session;
    // The summary is built from both lists as they stand when the second confirmation arrives.
    const ByteSet text =
        trade::summary(session.sessionTokenText(), session.tradePeer.get(), rows(m_selfList), rows(m_peerList));
    session.tradeSummary.set(text);
    ClientContext& context = m_context;
    // The task captures the context by reference and the text by copy, so it does not need the
    // form to still exist. The session copy is cleared only when send reports success; after a
    // failed send it stays in the session.
    context.protocol.queueSend([&context, text] {
        if (context.protocol.send(envelope::CLASS_PUSH, "11", text)) {
            context.session.tradeSummary.set({});
        }
    });
}

} // namespace qp
