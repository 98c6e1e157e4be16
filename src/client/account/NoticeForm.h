#pragma once

#include "text/ByteSet.h"

#include <QFrame>

class QPushButton;
class QTextEdit;

namespace qp {

class ClientContext;

// The announcement, a child of the main window without caption: a text box with the server's
// announcement in its colours and "确定", which enters the game (request "04").
class NoticeForm : public QFrame {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("NoticeForm");

    // Placed over the main window (a sixth in, two thirds of its size); asks for the
    // announcement (request "03") from a worker. Registers itself under NAME.
    NoticeForm(ClientContext& context, QWidget* mainWindow);
    ~NoticeForm() override;

    // "确定": keep-alive on, the main window's captions hidden, request "04".
    void enterGame();

    // Reply "03": text|&|text colour|&|background colour|&|.
    void onNoticeReply(const ByteSet& data);
    // Reply "04": 0 opens character creation, -1 and -2 are refusals, anything else the game.
    void onEnterReply(const ByteSet& data);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ClientContext& m_context;
    QFrame* m_frame;
    QTextEdit* m_text;
    QFrame* m_buttonFrame;
    QPushButton* m_ok;
};

} // namespace qp
