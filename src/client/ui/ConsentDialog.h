#pragma once

#include "text/ByteSet.h"

#include <QDialog>

class QTextEdit;

namespace qp {
class ClientContext;
}

namespace qp::ui {

// "信息：", the one yes/no window whose answer goes back to the server: kind 1 answers a trade
// invitation, kind 2 confirms a great dao's dissipation, kind 3 answers a probe of the spiritual
// sense. The dialog sends the answer itself; closing it any other way answers nothing.
class ConsentDialog : public QDialog {
    Q_OBJECT
public:
    enum Kind : int { TradeInvitation = 1, GreatDaoDissipation = 2, ProbePermission = 3 };

    // From any thread: stores the question in the session and has the map window open the
    // dialog (its action 5) on the user-interface thread; returns when the player has answered.
    // Nothing opens while the map window is closed.
    static void ask(ClientContext& context, ByteView text, int kind, ByteView data);

    // Centred over the map window, with the pending question; keeps its own copy of the kind
    // and data, so a later question does not change this dialog's answer.
    ConsentDialog(ClientContext& context, QWidget* mapWindow);

private:
    void answer(bool yes);

    ClientContext& m_context;
    QTextEdit* m_text;
    int m_kind;
    ByteSet m_data;
};

} // namespace qp::ui
