/*
 * Builds the modal, read-only prompt dialog. The constructor lays out a text area above a centred
 * button that accepts the dialog. setText turns "\r\n" into "\n" before it shows and announces the
 * text.
 */
#include "ui/PromptWindow.h"

#include "ui/Accessible.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qp::ui {

PromptWindow::PromptWindow(QWidget* parent)
    : QDialog(parent), m_text(new QPlainTextEdit(this)), m_ok(new QPushButton(QStringLiteral("确定"), this)) {
    setWindowTitle(QStringLiteral("提示："));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    resize(420, 280);

    m_text->setReadOnly(true);
    describe(m_text, QStringLiteral("提示内容"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    // Stretches on both sides keep the button centred however wide the window grows.
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    // Stretch factor 1 gives the text area all spare height, leaving the button row its natural
    // size.
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
}

void PromptWindow::setText(const QString& text) {
    QString shown = text;
    // Normalised before both display and readWhenOpened, so both get the same text; text() then
    // returns this normalised form, not the argument as passed.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_text->setPlainText(shown);
    readWhenOpened(this, shown); // read as a message box is, with the focus on "确定"
}

QString PromptWindow::text() const {
    return m_text->toPlainText();
}

} // namespace qp::ui
