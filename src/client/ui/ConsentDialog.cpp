/*
 * Puts a yes-or-no question before the player and sends the answer. `ask` stores the text, kind
 * and data in the session, then asks the map window, on the user-interface thread, to run
 * `OpenConsentDialog`. The constructor reads those three session values back, so `ask` must store
 * them before the dialog is built. `answer` closes the dialog and sends the reply that the stored
 * kind calls for.
 */
#include "ui/ConsentDialog.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/MapActionTarget.h"
#include "app/PanelLayout.h"
#include "platform/Gbk.h"
#include "protocol/Envelope.h"
#include "ui/Accessible.h"
#include "ui/Keys.h"
#include "ui/Placement.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qp::ui {

void ConsentDialog::ask(ClientContext& context, ByteView text, int kind, ByteView data) {
    // The values are stored before the task is queued because the dialog built by the map action
    // reads them; when no map window is found, nothing opens but the values stay in the session.
    context.session.pendingConsentText.set(ByteSet(text));
    context.session.pendingConsentKind = kind;
    context.session.pendingConsentData.set(ByteSet(data));
    context.ui.run([&context] {
        if (auto* map = dynamic_cast<MapActionTarget*>(context.windows.window(PanelLayout::MAP))) {
            map->runMapAction(OpenConsentDialog);
        }
    });
}

ConsentDialog::ConsentDialog(ClientContext& context, QWidget* mapWindow)
    : QDialog(mapWindow), m_context(context), m_text(new QTextEdit(this)),
      m_kind(context.session.pendingConsentKind.load()), m_data(context.session.pendingConsentData.get()) {
    setObjectName(QStringLiteral("ConsentDialog"));
    setWindowTitle(QStringLiteral("信息："));
    setFixedSize(467, 279);
    m_text->setObjectName(QStringLiteral("questionText"));
    m_text->setReadOnly(true);
    // Lines from the server end in CRLF; turning them into LF keeps blank lines such as the
    // invitation question's "\r\n\r\n" as one empty line.
    m_text->setPlainText(
        fromGbk(context.session.pendingConsentText.get()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    describe(m_text, QStringLiteral("问题"));
    readWhenOpened(this, m_text->toPlainText());
    auto* yes = new QPushButton(QStringLiteral("确定"), this);
    yes->setObjectName(QStringLiteral("yesButton"));
    auto* no = new QPushButton(QStringLiteral("取消"), this);
    no->setObjectName(QStringLiteral("noButton"));
    // With auto-default off, neither button becomes the default that Enter presses when it takes
    // the focus, so the player has to choose a button on purpose.
    yes->setAutoDefault(false);
    no->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addSpacing(40);
    buttons->addWidget(no);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    connect(yes, &QPushButton::clicked, this, [this] { answer(true); });
    connect(no, &QPushButton::clicked, this, [this] { answer(false); });
    escapeClicks(*this, *no); // Escape answers no, as "取消" does
    centreOver(this, mapWindow);
}

// Closes first, then sends the answer of the dialog's kind from a worker:
//   kind 1  DF0002 "05"  data|token|1|  or  data|token|2|
//   kind 2  DF0001 "55"  data, only for yes
//   kind 3  DF0002 "13"  token|data|1|  or  token|data|2|
void ConsentDialog::answer(bool yes) {
    accept();
    const ByteSet token = m_context.session.sessionTokenText();
    // For a trade invitation with data "D" and token "T", yes sends "D|T|1|" and no sends
    // "D|T|2|".
    const ByteSet choice = yes ? "|1|" : "|2|";
    switch (m_kind) {
    case TradeInvitation:
        sendInBackground(m_context, nullptr, envelope::CLASS_PUSH, "05", m_data + "|" + token + choice);
        break;
    case GreatDaoDissipation:
        // A no to this kind sends nothing; the dialog only closes.
        if (yes) {
            requestInBackground(m_context, nullptr, "55", m_data);
        }
        break;
    case ProbePermission:
        sendInBackground(m_context, nullptr, envelope::CLASS_PUSH, "13", token + "|" + m_data + choice);
        break;
    // A kind outside the three known ones closes the dialog without sending anything.
    default:
        break;
    }
}

} // namespace qp::ui
