#pragma once

#include <functional>
#include <memory>

#include "text/ByteSet.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QPlainTextEdit;

namespace qp {

class ChatLogFile;
class ChatView;
class ClientContext;
class ConfigStore;

// "聊天": the coloured log of chat lines and notices, and the line the player sends. The log
// shows only what the server pushes and the client's own notices; sending adds nothing locally.
// Unless configure.dof says [LiaoTian] BaoCunJiLu=0, every line shown is also kept in the day's
// chat log file in the Data directory, and a new window shows the last HISTORY_LINES of those
// files first, greyed, above a separator line.
class ChatWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("聊天");
    // The channel drop-down's items, in order.
    static const QStringList CHANNELS;
    // The log keeps at most this many lines; beyond, the oldest LOG_TRIM_LINES leave the top at once.
    static constexpr int MAX_LOG_LINES = 5000;
    static constexpr int LOG_TRIM_LINES = 100;
    // Lines of the chat log files shown again when the window opens.
    static constexpr int HISTORY_LINES = 200;
    // [LiaoTian] BaoCunJiLu in configure.dof: "0" keeps no chat log (and shows no history);
    // anything else, or no key, keeps it.
    static inline const QString LOG_SECTION = QStringLiteral("LiaoTian");
    static inline const QString LOG_KEY = QStringLiteral("BaoCunJiLu");
    static bool keepsLog(const ConfigStore& config);
    static inline const QString HISTORY_SEPARATOR = QStringLiteral("———————— 以上是之前的聊天记录 ————————");

    // Translucent, registered under NAME.
    ChatWindow(ClientContext& context, QWidget* mainWindow);
    ~ChatWindow() override;

    // The channel field of a chat request: "1" for "附近大喊", empty for every other item.
    static ByteSet channelField(const QString& item);

    // DF0002 "02" from a worker: token|&|text|&|place|&|channel|&|, the text as given.
    void broadcast(ByteView text, ByteView channel);
    // The same for a window that is not the chat panel (which need not be open); `owner` only
    // bounds the worker's failure handling.
    // `onFailure` runs on the user-interface thread when the line could not be sent.
    static void broadcast(ClientContext& context, QObject* owner, ByteView text, ByteView channel,
                          std::function<void()> onFailure = {});
    // Appends a marked-up GBK text to the log (which follows it unless the player has scrolled
    // up) and to the day's chat log file.
    void appendNotice(ByteView text);
    // The send button and Enter: the typed line goes out unchanged on the chosen channel and the
    // input empties; an empty line sends nothing.
    void sendTyped();

    // Push "02": one marked-up line.
    void onChatPush(const ByteSet& data);

    QPlainTextEdit* log() const;
    ChatView* view() const { return m_log; }
    // The day's file, or null when no log is kept.
    ChatLogFile* logFile() const { return m_logFile.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reportLogFailure();

    ClientContext& m_context;
    QFrame* m_frame;
    ChatView* m_log;
    QComboBox* m_channel;
    QLineEdit* m_input;
    QFrame* m_sendFrame;
    QPushButton* m_send;
    std::unique_ptr<ChatLogFile> m_logFile;
    bool m_logFailureShown = false;
};

} // namespace qp
