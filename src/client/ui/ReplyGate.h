#pragma once

#include <QObject>

class QDialog;

namespace qp::ui {

// The one rule that keeps replies out of the player's boxes: while a message box, question,
// prompt or dialog is open (a Hold is alive), work handed to the user-interface thread waits,
// and it is delivered in its order once the last box has closed. Qt runs queued calls inside
// any nested event loop; without this, a reply could close and delete a window under the box
// that the window itself opened. Every box of the client opens through Dialogs, MessageDialog or
// runModal below, and each holds the gate. User-interface thread only.
class ReplyGate : public QObject {
    Q_OBJECT

public:
    static ReplyGate& instance();

    // True while at least one box is open.
    static bool isHeld();

    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

signals:
    // The last box has closed; receivers connect queued, so what waited runs once control is
    // back in an event loop, never inside the code that opened the box.
    void released();

private:
    ReplyGate() = default;
    int m_holds = 0;
};

// Runs `dialog` modally with the gate held; returns its result.
int runModal(QDialog& dialog);

} // namespace qp::ui
