#pragma once

#include "items/BackpackReply.h"
#include "text/ByteSet.h"

#include <QString>
#include <QWidget>
#include <array>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace qp {

class ClientContext;

// "面对面交易": the trade the server opened between this player and another at the same place.
// The left list holds this player's offer, the right one the other player's; the server pushes
// every change to both sides. After a side confirms, its own offer is locked; once both have
// confirmed, each client sends the server its summary. Only the server ends the trade, so the
// player's close becomes a cancel and the window waits for the end.
class TradeForm : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("面对面交易");

    // The lists' columns.
    enum Column { StackId = 0, Name = 1, Quantity = 2, Type = 3, ItemId = 4 };

    // Opens the form for the keys in the session, owned by `owner` (the map); a trade form still
    // open makes way for it. Call it on the user-interface thread.
    static TradeForm* open(ClientContext& context, QWidget* owner);

    // Centred over the main window; checks the keys, works out the other side and asks for the
    // form's contents ("47"). Invalid keys cancel, tell the player and close the form.
    TradeForm(ClientContext& context, QWidget* owner);
    ~TradeForm() override;

    // Replies.
    void onContentsReply(const ByteSet& data); // "47"
    void onQuantityReply(const ByteSet& data); // "48"
    // Pushes.
    void onEndPush(const ByteSet& data);        // "07"
    // The line to the server dropped while the trade ran: the server has ended it (or ends it
    // now), so the form asks it to cancel, closes and tells the player that nothing moved.
    void endAfterLostLine();
    void onOfferPush(const ByteSet& data);      // "08"
    void onWithdrawalPush(const ByteSet& data); // "09"
    void onConfirmPush(const ByteSet& data);    // "10"

    // The controls, as the player uses them.
    void chooseStack(int index);
    void addChosen();
    void withdrawSelected();
    void confirm();
    // DF0002 "07" keyA|keyB| from the background.
    void requestCancel();

    // The rows of a list as the summary reads them, in row order.
    std::vector<BackpackStack> rows(const QTreeWidget* list) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void start();
    void closeNow();
    void setRow(QTreeWidget* list, const BackpackStack& stack);
    // What changes the offer: the two choices, "加入" and "撤回".
    std::array<QWidget*, 4> offerControls() const;
    void lockOffer(bool confirmToo);
    void reopenOffer();
    void sendSummary();

    ClientContext& m_context;
    QLabel* m_selfCaption;
    QLabel* m_peerCaption;
    QTreeWidget* m_selfList;
    QTreeWidget* m_peerList;
    QComboBox* m_stacks;
    QComboBox* m_quantities;
    QPushButton* m_add;
    QPushButton* m_withdraw;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
    QLabel* m_status;
};

} // namespace qp
