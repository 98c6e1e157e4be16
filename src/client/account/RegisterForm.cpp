/*
 * Runs the registration window. The constructor builds four labelled fields from a table and maps
 * Enter to "注册" and Escape to "返回". registerAccount checks the fields in a fixed order and stops
 * at the first failure with a message. Once all pass, it sends request "01" from a worker with
 * "注册" disabled. onRegisterReply re-enables the button and turns the reply code into a message;
 * only code 4 returns to login. backToLogin does that by posting OpenLoginForm to the main window
 * and closing this form.
 */
#include "account/RegisterForm.h"

#include "account/AccountNameValidator.h"
#include "account/AccountWindow.h"
#include "app/BackgroundRequest.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "platform/Gbk.h"
#include "protocol/FieldList.h"
#include "protocol/Separators.h"
#include "text/Number.h"
#include "ui/Accessible.h"
#include "ui/Dialogs.h"
#include "ui/Keys.h"
#include "ui/Placement.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qp {
namespace {

// Starts with CRLF so that, appended to a message, the hint begins on its own line; trimmed()
// drops that break for the accessible description.
const QString EMAIL_HINT = QStringLiteral("\r\n邮箱作为找回密码的唯一凭证，请一定要认真填写！");

} // namespace

RegisterForm::RegisterForm(ClientContext& context, QWidget* mainWindow)
    : QFrame(mainWindow), m_context(context), m_account(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_confirmation(new QLineEdit(this)), m_email(new QLineEdit(this)),
      m_register(new QPushButton(QStringLiteral("注册"), this)), m_back(new QPushButton(QStringLiteral("返回"), this)) {
    prepareAccountWindow(*this, NAME, QFrame::StyledPanel, QSize(380, 250));

    m_account->setObjectName(QStringLiteral("accountEdit"));
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_confirmation->setObjectName(QStringLiteral("confirmationEdit"));
    m_email->setObjectName(QStringLiteral("emailEdit"));
    m_register->setObjectName(QStringLiteral("registerButton"));
    m_back->setObjectName(QStringLiteral("backButton"));
    m_account->setValidator(new AccountNameValidator(m_account));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirmation->setEchoMode(QLineEdit::Password);

    auto* heading = new QLabel(QStringLiteral("欢迎进入最真实的修仙世界"), this);
    heading->setAlignment(Qt::AlignCenter);
    QFont headingFont = heading->font();
    headingFont.setPointSize(headingFont.pointSize() + 3);
    headingFont.setBold(true);
    heading->setFont(headingFont);

    auto* fields = new QGridLayout;
    // Table order is both the grid row order and the visual tab order of the four fields.
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"帐号：", m_account}, {"密码：", m_password}, {"确认密码：", m_confirmation}, {"密保邮箱：", m_email}};
    int row = 0;
    for (const auto& [label, edit] : rows) {
        // The captions are narrow literals, decoded as UTF-8.
        auto* caption = new QLabel(QString::fromUtf8(label), this);
        ui::labelFor(caption, edit);
        fields->addWidget(caption, row, 0);
        fields->addWidget(edit, row++, 1);
    }
    m_email->setAccessibleDescription(EMAIL_HINT.trimmed());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_register);
    buttons->addWidget(m_back);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 18, 28, 18);
    layout->addWidget(heading);
    layout->addSpacing(8);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(m_register, &QPushButton::clicked, this, &RegisterForm::registerAccount);
    connect(m_back, &QPushButton::clicked, this, &RegisterForm::backToLogin);
    // Enter in any field registers; Escape goes back to the login form.
    ui::enterClicks({m_account, m_password, m_confirmation, m_email}, *m_register);
    ui::escapeClicks(*this, *m_back);

    ui::centreInParent(this);
    m_account->setFocus();
    m_context.windows.add(NAME, this);
}

RegisterForm::~RegisterForm() {
    m_context.windows.remove(NAME, this);
}

// Required fields are checked in table order, so with all four empty only the account message
// appears and the account gets focus.
void RegisterForm::registerAccount() {
    const std::pair<QLineEdit*, QString> required[] = {
        {m_account, QStringLiteral("帐号不能为空！")},
        {m_password, QStringLiteral("密码不能为空！")},
        {m_confirmation, QStringLiteral("确认密码不能为空！")},
        {m_email, QStringLiteral("邮箱不能为空！") + EMAIL_HINT},
    };
    for (const auto& [edit, message] : required) {
        if (edit->text().isEmpty()) {
            tell(message, QStringLiteral("提示："), false);
            edit->setFocus();
            return;
        }
    }
    // A mismatch shows its message but leaves focus where it was.
    if (m_password->text() != m_confirmation->text()) {
        tell(QStringLiteral("两次输入密码不一致！请仔细检查核对！"), QStringLiteral("提示："), false);
        return;
    }
    if (!fitsGbk(m_password->text())) {
        // Such characters would all be sent as the same byte: one password would open another.
        tell(PASSWORD_CHARACTERS, QStringLiteral("提示："), false);
        m_password->setFocus();
        return;
    }
    const QString email = m_email->text();
    // Only the presence of '@' and '.' is checked, in any order, so "x.y@z" passes; the address
    // must also be representable in GBK.
    if (!email.contains(QLatin1Char('@')) || !email.contains(QLatin1Char('.')) || !fitsGbk(email)) {
        tell(QStringLiteral("请填写正确的邮箱！") + EMAIL_HINT, QStringLiteral("提示："), false);
        m_email->setFocus();
        return;
    }

    // Stays disabled until onRegisterReply or the failure callback re-enables it, so one click
    // sends one request.
    m_register->setEnabled(false);
    FieldList fields(separators::IMAGE_FIELD_SEPARATOR);
    fields.add(toGbk(m_account->text()));
    // The confirmation is sent as the password, equal to it after the check above. The account
    // needs no GBK check because its validator admits only ASCII characters.
    fields.add(toGbk(m_confirmation->text()));
    fields.add(toGbk(email));
    requestInBackground(m_context, this, "01", fields.build(), [this] {
        m_register->setEnabled(true);
        tell(QStringLiteral("请求失败或服务器繁忙！请稍候重试！"), QStringLiteral("提示："), false);
    });
}

// An empty reply counts as 0. Codes outside 0 to 5, for example 6, fall to the default case and
// show nothing, though the button is re-enabled.
void RegisterForm::onRegisterReply(const ByteSet& data) {
    m_register->setEnabled(true);
    const ByteView text = untilNul(data);
    switch (text.empty() ? 0 : toInt(text)) {
    case 0:
        tell(QStringLiteral("数据出错！"), QStringLiteral("提示："), false);
        break;
    case 1:
        tell(QStringLiteral("注册失败！"), QStringLiteral("提示："), false);
        break;
    case 2:
        m_account->setFocus();
        tell(QStringLiteral("该帐号已存在！"), QStringLiteral("提示："), false);
        break;
    case 3:
        m_email->setFocus();
        tell(QStringLiteral("该密保邮箱已存在！"), QStringLiteral("提示："), false);
        break;
    case 4:
        tell(QStringLiteral("帐号注册成功！\r\n恭喜成为青萍问道录的一员！\r\n赶紧登录来一起书写属于你的修仙神话吧！"),
             QStringLiteral("成功！"), false);
        // Success shows its message first, then hands over to the login window.
        backToLogin();
        break;
    case 5:
        tell(QStringLiteral("当前服务器已禁止注册！请稍候重试！"), QStringLiteral("警告："), true);
        break;
    default:
        break;
    }
}

// If no main window is registered, the form still closes and no login window follows.
void RegisterForm::backToLogin() {
    if (auto* main = dynamic_cast<CommandTarget*>(m_context.windows.window(CommandTarget::MAIN_WINDOW))) {
        main->post(OpenLoginForm);
    }
    close();
}

void RegisterForm::tell(const QString& text, const QString& title, bool warning) {
    ui::Dialogs::current().messageBox(this, text, title, warning ? ui::Icon::Warning : ui::Icon::Information);
}

} // namespace qp
