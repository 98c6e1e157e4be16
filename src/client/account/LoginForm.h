#pragma once

#include "text/ByteSet.h"

#include <QFrame>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qp {

class ClientContext;

// The login window, a child of the main window without caption: account and password, "记住密码"
// and the buttons "登录" and "注册". It fills itself from the remembered account, sends request
// "02" and, on success, keeps the session token, remembers (or forgets) the account, opens the
// announcement and closes.
class LoginForm : public QFrame {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("LoginForm");

    // The creation handler: centred in the main window, focus on the account, remembered
    // account loaded. Registers itself under NAME and is deleted when closed.
    LoginForm(ClientContext& context, QWidget* mainWindow);
    ~LoginForm() override;

    // "登录" (and Enter): checks both fields, then sends request "02".
    void login();

    // Reply "02": the session token (a decimal number) or a refusal value.
    void onLoginReply(const ByteSet& data);

private:
    void onAccountEnter();
    void onPasswordEnter();
    void openRegisterForm();
    void setWaiting(bool waiting);
    void tell(const QString& text, const QString& title, bool warning);

    ClientContext& m_context;
    QLineEdit* m_account;
    QLineEdit* m_password;
    QCheckBox* m_remember;
    QPushButton* m_login;
    QPushButton* m_register;
};

} // namespace qp
