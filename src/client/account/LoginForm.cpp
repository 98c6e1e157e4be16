/*
 * Runs the login window. The constructor builds the form, fills it from the remembered account and
 * adds it to the window registry; the destructor, which runs on close because of WA_DeleteOnClose,
 * removes it again. login checks the fields and sends request "02" from a worker, while setWaiting
 * locks the inputs. onLoginReply unlocks them and either reports a refusal or keeps the session
 * token, saves or forgets the remembered account, posts OpenNoticeForm to the main window and
 * closes. The two Enter handlers move focus until both fields hold text and only then call login.
 */
#include "account/LoginForm.h"

#include "account/AccountNameValidator.h"
#include "account/AccountWindow.h"
#include "account/RegisterForm.h"
#include "account/RememberedAccount.h"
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
#include "ui/Placement.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qp {

LoginForm::LoginForm(ClientContext& context, QWidget* mainWindow)
    : QFrame(mainWindow), m_context(context), m_account(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_remember(new QCheckBox(QStringLiteral("记住密码"), this)),
      m_login(new QPushButton(QStringLiteral("登录"), this)),
      m_register(new QPushButton(QStringLiteral("注册"), this)) {
    prepareAccountWindow(*this, NAME, QFrame::StyledPanel, QSize(340, 180));

    m_account->setObjectName(QStringLiteral("accountEdit"));
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_remember->setObjectName(QStringLiteral("rememberCheck"));
    m_login->setObjectName(QStringLiteral("loginButton"));
    m_register->setObjectName(QStringLiteral("registerButton"));
    // The validator is parented to the edit, so it is deleted with it; it stops typed input that
    // contains a refused character.
    m_account->setValidator(new AccountNameValidator(m_account));
    m_password->setEchoMode(QLineEdit::Password);

    auto* fields = new QGridLayout;
    QLabel* accountCaption = ui::captionFor(QStringLiteral("帐号："), m_account, this);
    QLabel* passwordCaption = ui::captionFor(QStringLiteral("密码："), m_password, this);
    m_remember->setAccessibleDescription(QStringLiteral("登录成功后在本机记住帐号和密码"));
    fields->addWidget(accountCaption, 0, 0);
    fields->addWidget(m_account, 0, 1);
    fields->addWidget(passwordCaption, 1, 0);
    fields->addWidget(m_password, 1, 1);
    fields->addWidget(m_remember, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_login);
    buttons->addWidget(m_register);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(m_login, &QPushButton::clicked, this, &LoginForm::login);
    connect(m_register, &QPushButton::clicked, this, &LoginForm::openRegisterForm);
    connect(m_account, &QLineEdit::returnPressed, this, &LoginForm::onAccountEnter);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginForm::onPasswordEnter);

    // Centred before focus is set, so the first keystroke goes to the account field of a window
    // already in place.
    ui::centreInParent(this);
    m_account->setFocus();
    // A remembered account also ticks the box, so the next successful login saves it again unless
    // the player unticks it.
    if (const auto remembered = RememberedAccount::load(m_context.session.paths.dataDirectory)) {
        m_account->setText(remembered->name);
        m_password->setText(remembered->password);
        m_remember->setChecked(true);
    }
    // Registered only after the window is fully built; the destructor removes the same name and
    // pointer pair.
    m_context.windows.add(NAME, this);
}

LoginForm::~LoginForm() {
    m_context.windows.remove(NAME, this);
}

// Enter on the account field logs in only when a password is already there. Otherwise it moves on
// to the password, and login still catches an empty account.
void LoginForm::onAccountEnter() {
    if (!m_password->text().isEmpty()) {
        login();
    } else {
        m_password->setFocus();
    }
}

// Enter on the password goes back to an empty account first, so a player who typed only a password
// is sent to the missing field instead of getting a message.
void LoginForm::onPasswordEnter() {
    if (m_account->text().isEmpty()) {
        m_account->setFocus();
    } else if (!m_password->text().isEmpty()) {
        login();
    } else {
        m_password->setFocus();
    }
}

// The checks run in order and stop at the first failure, which shows a message and focuses that
// field; no request goes out until all three pass.
void LoginForm::login() {
    if (m_account->text().isEmpty()) {
        tell(QStringLiteral("请输入帐号！"), QStringLiteral("提示："), false);
        m_account->setFocus();
        return;
    }
    if (m_password->text().isEmpty()) {
        tell(QStringLiteral("请输入密码!"), QStringLiteral("提示："), false);
        m_password->setFocus();
        return;
    }
    if (!fitsGbk(m_password->text())) {
        // Such characters would all be sent as the same byte: one password would open another.
        tell(PASSWORD_CHARACTERS, QStringLiteral("提示："), false);
        m_password->setFocus();
        return;
    }
    // Request body: the account, then the password, both as GBK bytes joined by the image field
    // separator.
    FieldList fields(separators::IMAGE_FIELD_SEPARATOR);
    fields.add(toGbk(m_account->text()));
    fields.add(toGbk(m_password->text()));
    // qobject_cast yields null when the parent is not a MainWindow; then no status text is set,
    // but the request is still sent.
    if (auto* main = qobject_cast<MainWindow*>(parentWidget())) {
        main->setStatus(QStringLiteral("正在加载中，请稍候..."));
    }
    // Sent from a worker: a slow or unanswered connect never freezes the window. The form waits
    // for the reply, or for the worker to report that nothing went out.
    setWaiting(true);
    // On success the inputs stay disabled until onLoginReply runs; only this failure callback
    // re-enables them early.
    requestInBackground(m_context, this, "02", fields.build(), [this] {
        setWaiting(false);
        tell(QStringLiteral("网络阻塞，请求服务器失败！"), QStringLiteral("警告！"), true);
    });
}

// The reply is read up to its first NUL, and an empty reply counts as 0, the data error. For
// example, "-2" focuses the password and says it is wrong, while "12345" falls through to the
// default case and becomes the session token.
void LoginForm::onLoginReply(const ByteSet& data) {
    // Unlocked first, so the player can edit and retry after any refusal message.
    setWaiting(false);
    const ByteView text = untilNul(data);
    const int32_t value = text.empty() ? 0 : toInt(text);
    switch (value) {
    case 0:
        tell(QStringLiteral("数据出错！"), QStringLiteral("警告！"), true);
        return;
    case -1:
        m_account->setFocus();
        tell(QStringLiteral("帐号不存在！"), QStringLiteral("提示："), false);
        return;
    case -2:
        m_password->setFocus();
        tell(QStringLiteral("密码错误！"), QStringLiteral("提示："), false);
        return;
    case -3:
        tell(QStringLiteral("当前服务器禁止登录！请稍候重试！"), QStringLiteral("警告："), true);
        return;
    case -4:
        tell(QStringLiteral("您的帐号已被封禁！请文明游戏，爱护游戏环境！"), QStringLiteral("警告："), true);
        // A banned account ends the process once the message box call returns.
        m_context.dispatcher.endProcess();
        return;
    case -5:
        tell(QStringLiteral("您的帐号已登录在线！请勿重复登录！"), QStringLiteral("提示："), true);
        return;
    default:
        break;
    }
    SessionState& session = m_context.session;
    session.setSessionToken(decimal(value));
    // The remember choice is applied only after a successful login; unticking it wipes any earlier
    // remembered account.
    if (m_remember->isChecked()) {
        RememberedAccount::save(session.paths.dataDirectory, m_account->text(), m_password->text());
    } else {
        RememberedAccount::forget(session.paths.dataDirectory);
    }
    // The logged-in flag is set before the notice window is requested, so that window starts from
    // a logged-in session.
    session.loggedIn = true;
    // The main window is looked up by name in the registry. If it is missing or is not a
    // CommandTarget, nothing is posted, but the form still closes.
    if (auto* main = dynamic_cast<CommandTarget*>(m_context.windows.window(CommandTarget::MAIN_WINDOW))) {
        main->post(OpenNoticeForm);
    }
    close();
}

// The registration form gets the same parent. Closing this one deletes it, so the two forms never
// stay open together.
void LoginForm::openRegisterForm() {
    (new RegisterForm(m_context, parentWidget()))->show();
    close();
}

// Only the login button and the two edits are locked; "注册" and the checkbox stay usable while a
// request is pending.
void LoginForm::setWaiting(bool waiting) {
    m_login->setEnabled(!waiting);
    m_account->setEnabled(!waiting);
    m_password->setEnabled(!waiting);
}

// warning picks the Warning icon, otherwise Information.
void LoginForm::tell(const QString& text, const QString& title, bool warning) {
    ui::Dialogs::current().messageBox(this, text, title, warning ? ui::Icon::Warning : ui::Icon::Information);
}

} // namespace qp
