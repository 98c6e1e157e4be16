#pragma once

#include "text/ByteSet.h"

#include <QFrame>

class QLineEdit;
class QPushButton;

namespace qp {

class ClientContext;

// The registration window, a child of the main window without caption: account, password
// twice and the security e-mail. It checks the fields, sends request "01" and returns to the
// login window after a successful registration or "返回".
class RegisterForm : public QFrame {
    Q_OBJECT
public:
    static inline const QString NAME = QStringLiteral("RegisterForm");

    // Centred in the main window; registers itself under NAME and is deleted when closed.
    RegisterForm(ClientContext& context, QWidget* mainWindow);
    ~RegisterForm() override;

    // "注册": the six checks in order, then request "01".
    void registerAccount();

    // Reply "01": 4 is success, 1 to 3 and 5 refusals.
    void onRegisterReply(const ByteSet& data);

private:
    void backToLogin();
    void tell(const QString& text, const QString& title, bool warning);

    ClientContext& m_context;
    QLineEdit* m_account;
    QLineEdit* m_password;
    QLineEdit* m_confirmation;
    QLineEdit* m_email;
    QPushButton* m_register;
    QPushButton* m_back;
};

} // namespace qp
