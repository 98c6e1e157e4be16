#include "world/ChatWindow.h"

#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "platform/Gbk.h"
#include "protocol/Envelope.h"
#include "ui/GamePanel.h"
#include "ui/MarkupText.h"
#include "ui/ReadableColour.h"
#include "world/ChatLogFile.h"
#include "world/ChatView.h"

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qp {
namespace {

const QString UNSENT_NOTICE = QStringLiteral("【系统】灵脉不通，这句话没能传出去，已放回输入框，连上后再发吧。");

// The log's background: dark ink, on which the usual white of notices reads well; darker
// colours are lightened where they are shown (ui::readableOn).
const QColor LOG_BACKGROUND(0x1f, 0x26, 0x2b);

// Lines of earlier sessions are shown in the markup's grey (lightened on the log's background).
const QColor CHAT_HISTORY_COLOUR(0x80, 0x80, 0x80);

const QString CHAT_LOG_FAILURE_NOTICE =
    QStringLiteral("/#红色/ 【系统】/#白色/ 聊天记录写不进数据文件夹，暂时无法存档（本次登录不再提示）。");

// Each time its list is about to open, the drop-down first goes back to its first item.
class ChannelBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override {
        if (currentIndex() != 0) {
            setCurrentIndex(0);
        }
        QComboBox::showPopup();
    }
};

} // namespace

const QStringList ChatWindow::CHANNELS{QStringLiteral("附近大喊"), QStringLiteral("区域传音"),
                                       QStringLiteral("世界传音"), QStringLiteral("大千世界")};

ChatWindow::ChatWindow(ClientContext& context, QWidget* mainWindow)
    : QWidget(mainWindow), m_context(context), m_frame(new QFrame(this)),
      m_log(new ChatView([](const QColor& colour) { return ui::readableOn(colour, LOG_BACKGROUND); }, m_frame)),
      m_channel(new ChannelBox(m_frame)), m_input(new QLineEdit(m_frame)), m_sendFrame(new QFrame(m_frame)),
      m_send(new QPushButton(QStringLiteral("发送(Enter)"), m_sendFrame)) {
    ui::prepareGamePanel(*this, NAME);
    m_frame->setFrameShape(QFrame::NoFrame);

    m_log->setObjectName(QStringLiteral("chatLog"));
    m_log->setLineLimit(MAX_LOG_LINES, LOG_TRIM_LINES);
    m_log->setAccessibleName(QStringLiteral("聊天记录"));
    m_log->setAccessibleDescription(
        QStringLiteral("新消息到来时读出；向上翻看时停在原处，按 End 回到最新消息"));
    QPalette palette = m_log->palette();
    palette.setColor(QPalette::Base, LOG_BACKGROUND);
    palette.setColor(QPalette::Text, Qt::white);
    // The palette alone: a style sheet rule on the log would draw every repaint through the
    // style sheet's background and make each new line about half as dear again.
    m_log->setPalette(palette);

    m_channel->setObjectName(QStringLiteral("channelBox"));
    m_channel->addItems(CHANNELS);
    m_channel->setAccessibleName(QStringLiteral("聊天频道"));
    m_input->setObjectName(QStringLiteral("chatInput"));
    m_input->setAccessibleName(QStringLiteral("聊天内容"));
    m_input->setAccessibleDescription(QStringLiteral("输入要说的话，按回车发送"));
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_send->setAccessibleName(QStringLiteral("发送"));
    m_send->setAutoDefault(false);
    connect(m_send, &QPushButton::clicked, this, &ChatWindow::sendTyped);
    connect(m_input, &QLineEdit::returnPressed, this, &ChatWindow::sendTyped);

    const QString directory = m_context.session.paths.dataDirectory;
    if (!directory.isEmpty() && keepsLog(m_context.config())) {
        m_log->showHistory(ChatLogFile::lastLines(directory, HISTORY_LINES), HISTORY_SEPARATOR, CHAT_HISTORY_COLOUR);
        m_logFile = std::make_unique<ChatLogFile>(directory);
    }

    m_context.windows.add(NAME, this);
}

// The log file's writer finishes what is queued before the window is gone.
ChatWindow::~ChatWindow() {
    m_context.windows.remove(NAME, this);
}

QPlainTextEdit* ChatWindow::log() const {
    return m_log;
}

bool ChatWindow::keepsLog(const ConfigStore& config) {
    return config.read(LOG_SECTION, LOG_KEY).trimmed() != QStringLiteral("0");
}

ByteSet ChatWindow::channelField(const QString& item) {
    return item == CHANNELS.first() ? ByteSet("1") : ByteSet();
}

void ChatWindow::broadcast(ByteView text, ByteView channel) {
    broadcast(m_context, this, text, channel);
}

void ChatWindow::broadcast(ClientContext& context, QObject* owner, ByteView text, ByteView channel,
                           std::function<void()> onFailure) {
    const SessionState& session = context.session;
    ByteSet data = session.sessionTokenText();
    data += "|&|";
    data += text;
    data += "|&|";
    data += session.currentPlace.get();
    data += "|&|";
    data += channel;
    data += "|&|";
    sendInBackground(context, owner, envelope::CLASS_PUSH, "02", std::move(data), std::move(onFailure));
}

void ChatWindow::sendTyped() {
    const QString text = m_input->text();
    if (text.isEmpty()) {
        return;
    }
    // A line that could not leave goes back into the input (unless the player has typed on),
    // so nothing typed while the line is down is lost.
    broadcast(m_context, this, toGbk(text), channelField(m_channel->currentText()), [this, text] {
        if (m_input->text().isEmpty()) {
            m_input->setText(text);
        }
        appendNotice(toGbk(UNSENT_NOTICE));
    });
    m_input->clear();
}

void ChatWindow::appendNotice(ByteView text) {
    const std::vector<ui::MarkupText::Run> runs = ui::MarkupText::parseColoured(text);
    const QString shown = m_log->appendRuns(runs);
    if (m_logFile && !runs.empty()) {
        m_logFile->append(QDateTime::currentDateTime(), shown);
        if (m_logFile->failed()) {
            reportLogFailure();
        }
    }
}

// Once a window: the player learns that the chat is not kept, and is not told again.
void ChatWindow::reportLogFailure() {
    if (m_logFailureShown) {
        return;
    }
    m_logFailureShown = true;
    m_log->appendRuns(ui::MarkupText::parseColoured(toGbk(CHAT_LOG_FAILURE_NOTICE)));
}

void ChatWindow::onChatPush(const ByteSet& data) {
    const ByteView text = untilNul(data);
    if (!text.empty()) {
        appendNotice(text);
    }
}

// Frame (1, 1, w - 2, h - 2); the log above, 50 pixels short of the frame's height; 10 pixels
// below it the drop-down, the input line and the send button in one row.
void ChatWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_frame->setGeometry(1, 1, width() - 2, height() - 2);
    const int frameWidth = m_frame->width();
    m_log->setGeometry(1, 1, frameWidth - 2, m_frame->height() - 50);
    const int rowTop = m_log->geometry().bottom() + 1 + 10;
    const QSize box = m_channel->sizeHint();
    m_channel->setGeometry(1, rowTop, box.width(), box.height());
    const QSize button = m_send->sizeHint();
    const int sendFrameWidth = button.width() + 2;
    const int inputWidth = frameWidth - box.width() - sendFrameWidth - 4;
    m_input->setGeometry(m_channel->geometry().right() + 2, rowTop, inputWidth, box.height());
    m_sendFrame->setGeometry(m_input->geometry().right() + 1, rowTop - 1, sendFrameWidth, box.height() + 2);
    m_send->setGeometry(1, 1, button.width(), box.height());
}

} // namespace qp
