/*
 * Shows the server's announcement over the main window and leads into the game. The constructor
 * requests the announcement ("03"), and onNoticeReply fills in the text and its two colours. "确定"
 * calls enterGame, which prepares the main window and sends the session token as request "04".
 * onEnterReply then posts EnterCharacterCreation or EnterGame to the main window and closes the
 * form. No layout manages the inner frame, text and button, so resizeEvent places them by hand.
 */
#include "account/NoticeForm.h"

#include "account/AccountWindow.h"
#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "app/MainWindow.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/MarkupText.h"
#include "ui/Placement.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

namespace qp {
NoticeForm::NoticeForm(ClientContext& context, QWidget* mainWindow)
    : QFrame(mainWindow), m_context(context), m_frame(new QFrame(this)), m_text(new QTextEdit(m_frame)),
      m_buttonFrame(new QFrame(m_frame)), m_ok(new QPushButton(QStringLiteral("确定"), m_buttonFrame)) {
    prepareAccountWindow(*this, NAME, QFrame::NoFrame);
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_text->setObjectName(QStringLiteral("noticeText"));
    m_text->setReadOnly(true);
    ui::describe(m_text, QStringLiteral("公告"));
    m_ok->setObjectName(QStringLiteral("okButton"));
    ui::describe(m_ok, QStringLiteral("确定，进入游戏"));
    auto* buttonLayout = new QHBoxLayout(m_buttonFrame);
    buttonLayout->setContentsMargins(2, 2, 2, 2);
    buttonLayout->addWidget(m_ok);
    // The button frame takes its final size here because resizeEvent centres it by its width.
    m_buttonFrame->adjustSize();
    connect(m_ok, &QPushButton::clicked, this, &NoticeForm::enterGame);

    // Without a parent the form keeps its default geometry. A 1200×900 main window gives x 200, y
    // 180 and a size of 800×600.
    if (mainWindow != nullptr) {
        const int w = mainWindow->width();
        const int h = mainWindow->height();
        setGeometry(ui::wholePixels(w / 6.0), ui::wholePixels(h / 5.0), ui::wholePixels(w / 1.5),
                    ui::wholePixels(h / 1.5));
    }
    m_context.windows.add(NAME, this);

    // self becomes null if the form is deleted before the worker reports the failure, so the
    // callback cannot reach a destroyed form through it.
    QPointer<NoticeForm> self(this);
    requestInBackground(m_context, this, "03", "1", [self] {
        ui::Dialogs::current().messageBox(self, QStringLiteral("网络繁忙！请求服务器失败！"), QStringLiteral("警告！"),
                                          ui::Icon::Warning);
    });
}

NoticeForm::~NoticeForm() {
    m_context.windows.remove(NAME, this);
}

// Margins: 4 px around the inner frame, 1 px around the text, and 50 px below the text for the
// button. At 800×600 the frame is 792×592, the text 790×542, and the button row starts at y 548,
// centred under the text.
void NoticeForm::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    m_frame->setGeometry(4, 4, width() - 8, height() - 8);
    m_text->setGeometry(1, 1, m_frame->width() - 2, m_frame->height() - 50);
    m_buttonFrame->move((m_text->width() - m_buttonFrame->width()) / 2, m_text->height() + 6);
}

void NoticeForm::onNoticeReply(const ByteSet& data) {
    FieldList fields(separators::FIELD_SEPARATOR);
    // The reply must split into exactly three fields, read as 1 to 3; any other count shows the
    // data error and leaves the text box unchanged.
    if (fields.parse(data) != 3) {
        ui::Dialogs::current().messageBox(this, QStringLiteral("数据出错！"), QStringLiteral("警告！"),
                                          ui::Icon::Warning);
        return;
    }
    QString text = fromGbk(fields.text(1));
    // CRLF line ends from the server become \n before the text is shown as plain text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_text->setPlainText(text);
    QPalette colours = m_text->palette();
    // Both colours arrive as numbers; the text colour sets Text and the background colour sets
    // Base in the text box's palette.
    colours.setColor(QPalette::Text, ui::MarkupText::toColor(static_cast<uint32_t>(toInt(fields.text(2)))));
    colours.setColor(QPalette::Base, ui::MarkupText::toColor(static_cast<uint32_t>(toInt(fields.text(3)))));
    m_text->setPalette(colours);
    m_text->setFocus(); // readers start with the announcement; Tab reaches "确定"
}

// The main window steps run only when the parent is a MainWindow, but request "04" is sent either
// way.
void NoticeForm::enterGame() {
    auto* main = qobject_cast<MainWindow*>(parentWidget());
    if (main != nullptr) {
        main->startKeepAlive();
        main->hideCaptions();
        main->setStatus(QStringLiteral("正在加载中，请稍候..."));
    }
    // The background shows while the request is on its way; the warning comes when the worker
    // reports that it could not be sent.
    if (main != nullptr) {
        main->showBackground();
    }
    // The body is just the session token text kept by onLoginReply.
    requestInBackground(m_context, this, "04", m_context.session.sessionTokenText(), [this] {
        ui::Dialogs::current().messageBox(this, QStringLiteral("请求服务端失败或服务器繁忙！请稍候或重启游戏重试！"),
                                          QStringLiteral("警告："), ui::Icon::Warning);
    });
}

// An empty reply counts as -1. Both -1 and -2 leave the form open, so "确定" can be pressed again; 0
// leads to character creation and any other value, such as 7, to the game.
void NoticeForm::onEnterReply(const ByteSet& data) {
    const ByteView text = untilNul(data);
    const int32_t value = text.empty() ? -1 : toInt(text);
    if (value == -1 || value == -2) {
        ui::Dialogs::current().messageBox(this,
                                          value == -1 ? QStringLiteral("数据出错！") : QStringLiteral("ID不存在！"),
                                          QStringLiteral("警告："), ui::Icon::Warning);
        return;
    }
    if (auto* main = dynamic_cast<CommandTarget*>(m_context.windows.window(CommandTarget::MAIN_WINDOW))) {
        main->post(value == 0 ? EnterCharacterCreation : EnterGame);
    }
    close();
}

} // namespace qp
