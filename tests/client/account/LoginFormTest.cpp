/*
 * Tests LoginForm on its own under the recording 1000 x 700 main window, with replies handed
 * straight to onLoginReply instead of coming from the server. open parents each form to m_main and
 * shows it. The helpers find controls by object name. waiting() is the state after a login has
 * gone out: the button and both edits are disabled. Each test checks the recorded dialogs, where
 * the focus lands, the "02" requests that reached the peer, the remembered-account file in the
 * scratch directory, and the commands posted to m_main.
 */
#include "AccountFixture.h"
#include "SilentListener.h"

#include "account/AccountWindow.h"
#include "account/LoginForm.h"
#include "account/RegisterForm.h"
#include "account/RememberedAccount.h"
#include "protocol/Separators.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using qp::LoginForm;
using qp::RememberedAccount;
using qp::ui::Icon;

class LoginFormTest : public AccountFixture {
protected:
    // Each form is a child of m_main, so any form a test neither deletes nor sees close is
    // destroyed with the fixture.
    LoginForm* open() {
        auto* form = new LoginForm(m_context, &m_main);
        form->show();
        return form;
    }
    static QLineEdit* account(LoginForm* form) { return form->findChild<QLineEdit*>("accountEdit"); }
    static QLineEdit* password(LoginForm* form) { return form->findChild<QLineEdit*>("passwordEdit"); }
    static QCheckBox* remember(LoginForm* form) { return form->findChild<QCheckBox*>("rememberCheck"); }
    static QPushButton* loginButton(LoginForm* form) { return form->findChild<QPushButton*>("loginButton"); }

    static void fill(LoginForm* form, const QString& name, const QString& secret) {
        account(form)->setText(name);
        password(form)->setText(secret);
    }
    static bool waiting(LoginForm* form) {
        return !loginButton(form)->isEnabled() && !account(form)->isEnabled() && !password(form)->isEnabled();
    }
    // "<missing>" tells an absent file apart from an empty one. The success test expects an empty
    // file, not an absent one, when remembering is unticked.
    QByteArray rememberedBytes() const {
        QFile file(RememberedAccount::filePath(m_dir.path()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(LoginFormTest, OpensCentredAndFilledFromTheRememberedAccount) {
    ASSERT_TRUE(RememberedAccount::save(m_dir.path(), QStringLiteral("li_bai"), QStringLiteral("月下独酌")));
    LoginForm* form = open();
    // With a form 400 wide, for example, x is (1000 - 400) / 2 = 300.
    EXPECT_EQ(form->pos(), QPoint((1000 - form->width()) / 2, (700 - form->height()) / 2));
    EXPECT_EQ(account(form)->text(), QStringLiteral("li_bai"));
    EXPECT_EQ(password(form)->text(), QStringLiteral("月下独酌"));
    EXPECT_TRUE(remember(form)->isChecked());
    EXPECT_EQ(focused(), account(form));
    EXPECT_TRUE(m_context.windows.isOpen(LoginForm::NAME));
}

// An empty remembered file fills in nothing and leaves the checkbox unticked.
TEST_F(LoginFormTest, AnEmptyRememberedFileLeavesTheFormEmpty) {
    ASSERT_TRUE(RememberedAccount::forget(m_dir.path()));
    LoginForm* form = open();
    EXPECT_TRUE(account(form)->text().isEmpty());
    EXPECT_TRUE(password(form)->text().isEmpty());
    EXPECT_FALSE(remember(form)->isChecked());
}

TEST_F(LoginFormTest, MissingFieldsAreNamedAndNothingIsSent) {
    LoginForm* form = open();
    // The first check with both edits empty names the account. The second, with only the account
    // filled, names the password.
    form->login();
    fill(form, QStringLiteral("li_bai"), QString());
    form->login();
    const auto shown = dialogs();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].text, QStringLiteral("请输入帐号！"));
    EXPECT_EQ(shown[1].text, QStringLiteral("请输入密码!"));
    for (const auto& entry : shown) {
        EXPECT_EQ(entry.title, QStringLiteral("提示："));
        EXPECT_EQ(entry.icon, Icon::Information);
        EXPECT_EQ(entry.owner, form);
    }
    // The focus ends on the password edit, the field the second check named.
    EXPECT_EQ(focused(), password(form));
    EXPECT_FALSE(waiting(form));
    EXPECT_TRUE(requests("02").empty());
}

TEST_F(LoginFormTest, LoginSendsAccountAndPasswordBetweenImageSeparatorsAndWaits) {
    LoginForm* form = open();
    fill(form, QStringLiteral("li_bai"), QStringLiteral("月下 独酌"));
    form->login();
    EXPECT_TRUE(waiting(form));
    ASSERT_TRUE(waitForRequests("02"));
    const qp::ByteSet separator(qp::separators::IMAGE_FIELD_SEPARATOR);
    // Each field is followed by the separator, the last one too. The password goes out
    // GBK-encoded, with its inner space kept.
    EXPECT_EQ(requests("02")[0].data, "li_bai" + separator + qp::gbk("月下 独酌") + separator);
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(LoginFormTest, AFailedSendWarnsAndKeepsTheFormUsable) {
    // Nothing accepts connections on this port, so the send fails. The form warns once and enables
    // its controls again.
    m_context.session.server.port = qp::test::closedPort();
    LoginForm* form = open();
    fill(form, QStringLiteral("li_bai"), QStringLiteral("pw"));
    form->login();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs().isEmpty(); }, WAIT_MS));
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_EQ(dialogs()[0].text, QStringLiteral("网络阻塞，请求服务器失败！"));
    EXPECT_EQ(dialogs()[0].title, QStringLiteral("警告！"));
    EXPECT_EQ(dialogs()[0].icon, Icon::Warning);
    EXPECT_FALSE(waiting(form));
}

// Characters GBK cannot hold would all be sent as '?': "😀" would log in for "🙂".
TEST_F(LoginFormTest, APasswordGbkCannotHoldIsRefused) {
    LoginForm* form = open();
    // Each of these passwords holds a character outside the Basic Multilingual Plane, and one
    // mixes it with GBK text. Each is refused before anything is sent.
    for (const QString& secret : {QStringLiteral("😀"), QStringLiteral("月下🙂"), QStringLiteral("𠀀")}) {
        m_dialogs.clear();
        fill(form, QStringLiteral("li_bai"), secret);
        form->login();
        ASSERT_EQ(dialogs().size(), 1) << secret.toStdString();
        EXPECT_EQ(dialogs()[0].text, qp::PASSWORD_CHARACTERS);
        EXPECT_EQ(dialogs()[0].title, QStringLiteral("提示："));
        EXPECT_FALSE(waiting(form));
    }
    // The 100 ms wait gives any stray request time to reach the peer before the test checks that
    // none came.
    QTest::qWait(100);
    EXPECT_TRUE(requests("02").empty());
}

// A server that never answers the connect: the click returns at once and the form waits.
TEST_F(LoginFormTest, AServerThatDoesNotAnswerDoesNotHoldTheWindow) {
    qp::test::SilentListener silent;
    m_context.session.server.port = silent.port();
    LoginForm* form = open();
    fill(form, QStringLiteral("li_bai"), QStringLiteral("pw"));
    form->login();
    // login() returns while the connect is still pending. The form is already waiting and no
    // warning appears.
    EXPECT_TRUE(waiting(form));
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(LoginFormTest, EnterMovesOnOrLogsIn) {
    struct Case {
        const char* name;
        QString account, password;
        bool inPassword;   // Enter pressed in the password edit (else the account edit)
        bool sends;        // the login went out
        QString message;   // what the login check said, if anything
        const char* focus; // where the focus is afterwards when nothing is sent
    };
    const Case cases[] = {
        {"AccountEnterWithoutPassword", QStringLiteral("li_bai"), QString(), false, false, {}, "passwordEdit"},
        {"AccountEnterWithBoth", QStringLiteral("li_bai"), QStringLiteral("pw"), false, true, {}, nullptr},
        // The account edit's Enter looks only at the password; the login's own check names the
        // missing account.
        {"AccountEnterWithoutAccount", QString(), QStringLiteral("pw"), false, false, QStringLiteral("请输入帐号！"),
         "accountEdit"},
        {"PasswordEnterWithoutAccount", QString(), QStringLiteral("pw"), true, false, {}, "accountEdit"},
        {"PasswordEnterWithoutPassword", QStringLiteral("li_bai"), QString(), true, false, {}, "passwordEdit"},
        {"PasswordEnterWithBoth", QStringLiteral("li_bai"), QStringLiteral("pw"), true, true, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.clear();
        QPointer<LoginForm> form = open();
        fill(form, c.account, c.password);
        // Enter in the account edit moves on to the password when that is empty. Otherwise it logs
        // in, as in the password edit, where an empty field takes the focus instead.
        QTest::keyClick(c.inPassword ? password(form) : account(form), Qt::Key_Return);
        EXPECT_EQ(waiting(form), c.sends);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs().isEmpty());
        } else {
            ASSERT_EQ(dialogs().size(), 1);
            EXPECT_EQ(dialogs()[0].text, c.message);
        }
        if (c.focus != nullptr) {
            EXPECT_EQ(focused(), form->findChild<QWidget*>(c.focus));
        }
        // Deleting each form makes the next case start from a fresh window.
        delete form.data();
    }
    // The two cases that send each add one "02" request.
    EXPECT_TRUE(waitForRequests("02", 2)); // one for each case that sends
}

// One refused login reply: the dialog it should show, where the focus should move, and whether the
// program should be ended.
struct Refusal {
    const char* name;
    qp::ByteSet data;
    QString text;
    QString title;
    Icon icon;
    const char* focus; // null: not moved
    bool ends;
};

// Lets googletest print each parameter as its name alone.
void PrintTo(const Refusal& r, std::ostream* os) {
    *os << r.name;
}

class LoginRefusal : public LoginFormTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(LoginRefusal, ShowsItsMessageAndKeepsTheForm) {
    const Refusal& r = GetParam();
    QPointer<LoginForm> form = open();
    fill(form, QStringLiteral("li_bai"), QStringLiteral("pw"));
    form->login();
    ASSERT_TRUE(waiting(form));
    // Clearing the focus means any focus found afterwards was set by handling the reply.
    account(form)->clearFocus();
    // login() only put the form into its waiting state. The reply is handed in directly, so no
    // server answer is involved.
    form->onLoginReply(r.data);

    EXPECT_FALSE(waiting(form));
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_EQ(dialogs()[0].text, r.text);
    EXPECT_EQ(dialogs()[0].title, r.title);
    EXPECT_EQ(dialogs()[0].icon, r.icon);
    EXPECT_EQ(dialogs()[0].owner, form.data());
    if (r.focus != nullptr) {
        EXPECT_EQ(focused(), form->findChild<QWidget*>(r.focus));
    }
    // Among these replies only the ban ("-4") calls the end-process hook.
    EXPECT_EQ(m_endings, r.ends ? 1 : 0);
    EXPECT_FALSE(m_context.session.loggedIn);
    EXPECT_TRUE(m_context.session.sessionTokenText().empty());
    EXPECT_TRUE(m_main.commands.isEmpty());
    EXPECT_TRUE(m_context.windows.isOpen(LoginForm::NAME));
}

// An empty reply, "0" and text with no digits are data errors. "-1" to "-5" each have their own
// message, and only "-1" and "-2" move the focus to the field at fault.
INSTANTIATE_TEST_SUITE_P(
    LoginForm, LoginRefusal,
    ::testing::Values(
        Refusal{"Empty", "", QStringLiteral("数据出错！"), QStringLiteral("警告！"), Icon::Warning, nullptr, false},
        Refusal{"Zero", "0", QStringLiteral("数据出错！"), QStringLiteral("警告！"), Icon::Warning, nullptr, false},
        Refusal{"NoDigits", "abc", QStringLiteral("数据出错！"), QStringLiteral("警告！"), Icon::Warning, nullptr,
                false},
        Refusal{"NoAccount", "-1", QStringLiteral("帐号不存在！"), QStringLiteral("提示："), Icon::Information,
                "accountEdit", false},
        Refusal{"WrongPassword", "-2", QStringLiteral("密码错误！"), QStringLiteral("提示："), Icon::Information,
                "passwordEdit", false},
        Refusal{"LoginClosed", "-3", QStringLiteral("当前服务器禁止登录！请稍候重试！"), QStringLiteral("警告："),
                Icon::Warning, nullptr, false},
        Refusal{"Banned", "-4", QStringLiteral("您的帐号已被封禁！请文明游戏，爱护游戏环境！"),
                QStringLiteral("警告："), Icon::Warning, nullptr, true},
        Refusal{"AlreadyOnline", "-5", QStringLiteral("您的帐号已登录在线！请勿重复登录！"), QStringLiteral("提示："),
                Icon::Warning, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply is taken as success from its leading integer when that is neither 0 nor -1 to -5. Its
// text form becomes the token: "007" gives "7", "123abc" gives "123", and "-6" stays "-6".
TEST_F(LoginFormTest, SuccessKeepsTheTokenRemembersTheAccountAndOpensTheAnnouncement) {
    struct Case {
        qp::ByteSet reply;
        qp::ByteSet token;
        bool remember;
    };
    const Case cases[] = {{"007", "7", true}, {"-6", "-6", false}, {"123abc", "123", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Something remembered before: a clear tick must forget it.
        ASSERT_TRUE(RememberedAccount::save(m_dir.path(), QStringLiteral("old"), QStringLiteral("old")));
        m_main.commands.clear();
        m_context.session.loggedIn = false;
        QPointer<LoginForm> form = open();
        fill(form, QStringLiteral("du_fu"), QStringLiteral("春望"));
        remember(form)->setChecked(c.remember);
        // The reply arrives without login() having been called. Success still reads the account
        // and password from the edits to remember them.
        form->onLoginReply(c.reply);

        EXPECT_EQ(m_context.session.sessionTokenText(), c.token);
        EXPECT_TRUE(m_context.session.loggedIn);
        // Success posts exactly one OpenNoticeForm command to the main window rather than opening
        // the notice itself.
        EXPECT_EQ(m_main.commands, QList<int>{qp::OpenNoticeForm});
        EXPECT_TRUE(dialogs().isEmpty());
        if (c.remember) {
            EXPECT_EQ(rememberedBytes().toStdString(),
                      RememberedAccount::encode(QStringLiteral("du_fu"), QStringLiteral("春望")));
        } else {
            // Unticked, the remembered file is emptied, not deleted.
            EXPECT_EQ(rememberedBytes(), QByteArray());
        }
        // On success the login form closes and deletes itself.
        EXPECT_TRUE(gone(form));
        EXPECT_FALSE(m_context.windows.isOpen(LoginForm::NAME));
    }
}

// The register button closes the login window and shows a RegisterForm parented to the same main
// window.
TEST_F(LoginFormTest, RegisterButtonSwitchesToTheRegistrationWindow) {
    QPointer<LoginForm> form = open();
    form->findChild<QPushButton*>("registerButton")->click();
    EXPECT_TRUE(gone(form));
    QWidget* registration = m_context.windows.window(qp::RegisterForm::NAME);
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration->parentWidget(), &m_main);
    EXPECT_FALSE(registration->isHidden());
}

} // namespace
