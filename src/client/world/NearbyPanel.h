#pragma once

#include "text/ByteSet.h"

#include <QString>
#include <QWidget>

class QFrame;
class QMenu;
class QPoint;
class QTreeWidget;

namespace qp {

class ClientContext;

// "附近道友": the characters at the player's place as the server reports them, kept current by
// the arrival and departure pushes; a right click on another player offers the social actions.
// It also receives the probe pushes and opens the probe window, and the pushes that invite to a
// face-to-face trade and open it.
class NearbyPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("附近道友");
    // The menu's items, in order.
    static inline const QString TRADE = QStringLiteral("面对面交易");
    static inline const QString SLAY = QStringLiteral("灭杀");
    static inline const QString PROBE = QStringLiteral("神识探查");
    static inline const QString BOND = QStringLiteral("结为道侣");
    static inline const QString APPRENTICE = QStringLiteral("拜师");

    // Translucent, registered under NAME.
    NearbyPanel(ClientContext& context, QWidget* mainWindow);
    ~NearbyPanel() override;

    // Reply "46": players "id|&|name|&|race" joined by "|￥|"; -1 keeps the list.
    void onNearbyReply(const ByteSet& data);
    // Push "01": id|&|name|&|race|&|event (1 left, 2 arrived).
    void onPresencePush(const ByteSet& data);
    // Push "12": outcome|&|name|&|id|&|role.
    void onProbePush(const ByteSet& data);
    // Push "13": target id|answer (1 allowed, 2 refused).
    void onProbeAnswerPush(const ByteSet& data);
    // The face-to-face trade's invitation. Push "03": the server's answer to this player's
    // invitation, as a tip; "04": this player is invited (the consent dialog asks); "05": -1 the
    // invited player refused; "06": keyA|keyB, the trade is open and the map opens its window.
    void onTradeAnswerPush(const ByteSet& data);
    void onTradeInvitationPush(const ByteSet& data);
    void onTradeRefusalPush(const ByteSet& data);
    void onTradeOpenPush(const ByteSet& data);

    // Keeps the target for the probe window and opens it, owned by the map window.
    void openProbeWindow(ByteView targetId);

    // The right click: the menu for the selected row, unless there is none or it is the
    // player's own. True when the menu opened.
    bool showMenu(const QPoint& globalPosition);
    // A menu item for the player with this id.
    void runMenuItem(const QString& item, const QString& playerId);

    QTreeWidget* list() const { return m_list; }
    QMenu* menu() const { return m_menu; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowOf(const QString& id) const;
    void addRow(const QString& id, const QString& name, const QString& race);

    ClientContext& m_context;
    QFrame* m_frame;
    QTreeWidget* m_list;
    QMenu* m_menu;
    QString m_menuTarget; // the id the open menu acts on
};

} // namespace qp
