#pragma once

#include <QString>

class QWidget;

namespace qp::ui {

// The icons a message box may carry, with their platform values.
enum class Icon { Warning = 48, Information = 64 };

// Every message box, prompt and yes/no question of the client goes through here, so that the
// program shows real windows and tests record what would have been shown.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A standard message box; returns when the player presses its button. An empty title
    // means "信息：". `owner` may be null (no owner window).
    virtual void messageBox(QWidget* owner, const QString& text, const QString& title, Icon icon) = 0;

    // A yes/no question; true for yes.
    virtual bool question(QWidget* owner, const QString& text, const QString& title) = 0;

    // The shared modal prompt "提示：" over the main window (MessageDialog); callable from any
    // thread, returns when the player has closed it. "//" starts a new paragraph.
    virtual void prompt(const QString& text) = 0;

    // The implementation in use; the program installs the Qt one, tests a recording one.
    static Dialogs& current();
    static void install(Dialogs* dialogs);
};

// The shared prompt of the dialogs in use: Dialogs::current().prompt(text).
inline void prompt(const QString& text) {
    Dialogs::current().prompt(text);
}

// What a window says when a request could not be sent.
inline const QString NETWORK_FAILURE = QStringLiteral("服务器繁忙或网络连接失败！请稍候重试！");

// Shows NETWORK_FAILURE in the shared prompt, once: while the line stays down, later failures
// add no further boxes (the information bar keeps saying that the line is down). User-interface
// thread.
void promptNetworkFailure();
// The line is back: the next failure is told again. Any thread.
void networkRestored();

} // namespace qp::ui
