/*
 * Tests for the registration form, each built on the fixture's context and main window and driven
 * through registerAccount and onRegisterReply. The four line edits and the register button are
 * found by object name, so those names must match the form's own. The validation cases check that
 * exactly one information dialog appears, owned by the form, and where focus ends up. They also
 * check that the button stays enabled and that no "01" request goes out. The other tests cover a
 * valid send, a refused connection, a silent server, every reply value and the back button.
 */
#include "AccountFixture.h"
#include "SilentListener.h"

#include "account/AccountWindow.h"
#include "account/RegisterForm.h"
#include "protocol/Separators.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using qp::RegisterForm;
using qp::ui::Icon;

// Appended to every message about the email field; it starts with CRLF, so the hint shows on a
// line of its own.
const QString EMAIL_HINT = QStringLiteral("\r\n邮箱作为找回密码的唯一凭证，请一定要认真填写！");

class RegisterFormTest : public AccountFixture {
protected:
    // The caller must delete the form unless the test expects the form to close itself, as on a
    // successful reply or the back button.
    RegisterForm* open() {
        auto* form = new RegisterForm(m_context, &m_main);
        form->show();
        return form;
    }
    // findChild returns null for a name the form lacks, and the helpers dereference the result at
    // once.
    static QLineEdit* edit(RegisterForm* form, const char* name) { return form->findChild<QLineEdit*>(name); }
    static QPushButton* registerButton(RegisterForm* form) { return form->findChild<QPushButton*>("registerButton"); }

    // An empty QString leaves that edit blank, which is how the cases below leave a field out.
    static void fill(RegisterForm* form, const QString& account, const QString& password, const QString& confirmation,
                     const QString& email) {
        edit(form, "accountEdit")->setText(account);
        edit(form, "passwordEdit")->setText(password);
        edit(form, "confirmationEdit")->setText(confirmation);
        edit(form, "emailEdit")->setText(email);
    }
};

// The cases show the check order by leaving one later field bad. NoConfirmation has an email, so
// confirmation is checked before email. NoEmail has a mismatched confirmation, so an empty email
// is reported before a mismatch. Mismatch has a malformed email, so a mismatch is reported before
// the email format.
TEST_F(RegisterFormTest, ChecksTheFieldsInOrderAndSendsNothingUntilTheyPass) {
    struct Case {
        const char* name;
        QString account, password, confirmation, email;
        QString message;
        const char* focus; // null: focus not moved
    };
    // Valid values shared by the cases; each case breaks only the field its name says.
    const QString a = QStringLiteral("li_bai"), p = QStringLiteral("abc"), m = QStringLiteral("li@bai.cn");
    const Case cases[] = {
        {"AllEmpty", {}, {}, {}, {}, QStringLiteral("帐号不能为空！"), "accountEdit"},
        {"NoPassword", a, {}, {}, {}, QStringLiteral("密码不能为空！"), "passwordEdit"},
        {"NoConfirmation", a, p, {}, m, QStringLiteral("确认密码不能为空！"), "confirmationEdit"},
        {"NoEmail", a, p, QStringLiteral("abd"), {}, QStringLiteral("邮箱不能为空！") + EMAIL_HINT, "emailEdit"},
        {"Mismatch", a, p, QStringLiteral("abd"), QStringLiteral("not-an-email"),
         QStringLiteral("两次输入密码不一致！请仔细检查核对！"), nullptr},
        {"NoFullStop", a, p, p, QStringLiteral("li@bai"), QStringLiteral("请填写正确的邮箱！") + EMAIL_HINT,
         "emailEdit"},
        {"NoAtSign", a, p, p, QStringLiteral("li.bai.cn"), QStringLiteral("请填写正确的邮箱！") + EMAIL_HINT,
         "emailEdit"},
        // Characters GBK cannot hold would all reach the server as the same '?'.
        {"PasswordBeyondGbk", a, QStringLiteral("月🙂"), QStringLiteral("月🙂"), m, qp::PASSWORD_CHARACTERS,
         "passwordEdit"},
        {"EmailBeyondGbk", a, p, p, QStringLiteral("li😀@bai.cn"), QStringLiteral("请填写正确的邮箱！") + EMAIL_HINT,
         "emailEdit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so that the size check below counts only this case's dialog.
        m_dialogs.clear();
        // Each case gets a fresh form, so focus and button state from one case cannot carry into
        // the next.
        QPointer<RegisterForm> form = open();
        fill(form, c.account, c.password, c.confirmation, c.email);
        edit(form, "accountEdit")->setFocus(); // where it stays when a check moves nothing
        form->registerAccount();
        ASSERT_EQ(dialogs().size(), 1);
        EXPECT_EQ(dialogs()[0].text, c.message);
        EXPECT_EQ(dialogs()[0].title, QStringLiteral("提示："));
        EXPECT_EQ(dialogs()[0].icon, Icon::Information);
        EXPECT_EQ(dialogs()[0].owner, form.data());
        // A null focus in the case means the check left focus on the account edit, where it was
        // put before the call.
        EXPECT_EQ(focused(), c.focus ? form->findChild<QWidget*>(c.focus) : edit(form, "accountEdit"));
        // Nothing was sent, so the button must not be left disabled.
        EXPECT_TRUE(registerButton(form)->isEnabled());
        delete form.data();
    }
    // Checked once after all cases: no failing check may have sent a registration request.
    EXPECT_TRUE(requests("01").empty());
}

TEST_F(RegisterFormTest, SendsAccountConfirmationAndEmailBetweenImageSeparators) {
    RegisterForm* form = open();
    // The full stop may stand before the at sign: the client only checks that both are there.
    fill(form, QStringLiteral("li_bai"), QStringLiteral("月下"), QStringLiteral("月下"), QStringLiteral("li.bai@cn"));
    form->registerAccount();
    EXPECT_TRUE(dialogs().isEmpty());
    // The button stays off while the request is out and comes back on only through a reply or a
    // failed send.
    EXPECT_FALSE(registerButton(form)->isEnabled());
    // The send happens asynchronously, so the test waits for the request rather than reading it at
    // once.
    ASSERT_TRUE(waitForRequests("01"));
    const qp::ByteSet separator(qp::separators::IMAGE_FIELD_SEPARATOR);
    // Each field is followed by the separator, the last included. The password appears once, as
    // the GBK bytes of the confirmation text, which here equals the password.
    EXPECT_EQ(requests("01")[0].data, "li_bai" + separator + qp::gbk("月下") + separator + "li.bai@cn" + separator);
}

TEST_F(RegisterFormTest, AFailedSendReenablesTheButton) {
    // Nothing listens on this port, so the connect fails and the form reports the failure
    // asynchronously.
    m_context.session.server.port = qp::test::closedPort();
    RegisterForm* form = open();
    fill(form, QStringLiteral("li_bai"), QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("a@b.c"));
    form->registerAccount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs().isEmpty(); }, WAIT_MS));
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_EQ(dialogs()[0].text, QStringLiteral("请求失败或服务器繁忙！请稍候重试！"));
    EXPECT_EQ(dialogs()[0].title, QStringLiteral("提示："));
    EXPECT_EQ(dialogs()[0].icon, Icon::Information);
    // After a failed send the button is enabled again, so the user can retry.
    EXPECT_TRUE(registerButton(form)->isEnabled());
}

// A server that never answers the connect: the click returns at once, the button stays off.
TEST_F(RegisterFormTest, AServerThatDoesNotAnswerDoesNotHoldTheWindow) {
    qp::test::SilentListener silent;
    m_context.session.server.port = silent.port();
    RegisterForm* form = open();
    fill(form, QStringLiteral("li_bai"), QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("a@b.c"));
    form->registerAccount();
    // Both checks run straight after the call, which shows registerAccount returned without
    // waiting for the connect.
    EXPECT_FALSE(registerButton(form)->isEnabled());
    EXPECT_TRUE(dialogs().isEmpty());
}

// Every value the reply handler distinguishes, plus an empty reply and "7", which shows no message
// at all. Only "2" and "3" move focus, to the field that clashed.
TEST_F(RegisterFormTest, EveryReplyValue) {
    struct Case {
        qp::ByteSet data;
        QString text; // empty: no message
        QString title;
        Icon icon;
        // Null means focus stays on the password edit, where the loop puts it before the reply.
        const char* focus;
        bool success;
    };
    const Case cases[] = {
        {"", QStringLiteral("数据出错！"), QStringLiteral("提示："), Icon::Information, nullptr, false},
        {"0", QStringLiteral("数据出错！"), QStringLiteral("提示："), Icon::Information, nullptr, false},
        {"1", QStringLiteral("注册失败！"), QStringLiteral("提示："), Icon::Information, nullptr, false},
        {"2", QStringLiteral("该帐号已存在！"), QStringLiteral("提示："), Icon::Information, "accountEdit", false},
        {"3", QStringLiteral("该密保邮箱已存在！"), QStringLiteral("提示："), Icon::Information, "emailEdit", false},
        {"4", QStringLiteral("帐号注册成功！\r\n恭喜成为青萍问道录的一员！\r\n赶紧登录来一起书写属于你的修仙神话吧！"),
         QStringLiteral("成功！"), Icon::Information, nullptr, true},
        {"5", QStringLiteral("当前服务器已禁止注册！请稍候重试！"), QStringLiteral("警告："), Icon::Warning, nullptr,
         false},
        {"7", QString(), QString(), Icon::Information, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        m_dialogs.clear();
        // The main window's command list is cleared too, because only the success case may add to
        // it.
        m_main.commands.clear();
        QPointer<RegisterForm> form = open();
        registerButton(form)->setEnabled(false); // as after a send
        edit(form, "passwordEdit")->setFocus();
        // The reply handler is called directly with the raw bytes, with no server involved.
        form->onRegisterReply(c.data);
        if (c.text.isEmpty()) {
            EXPECT_TRUE(dialogs().isEmpty());
        } else {
            ASSERT_EQ(dialogs().size(), 1);
            EXPECT_EQ(dialogs()[0].text, c.text);
            EXPECT_EQ(dialogs()[0].title, c.title);
            EXPECT_EQ(dialogs()[0].icon, c.icon);
            EXPECT_EQ(dialogs()[0].owner, form.data());
        }
        // On success the form asks the main window to open the login form and closes itself; the
        // QPointer is then null, so the checks below are skipped.
        if (c.success) {
            EXPECT_EQ(m_main.commands, QList<int>{qp::OpenLoginForm});
            EXPECT_TRUE(gone(form));
            continue;
        }
        EXPECT_TRUE(m_main.commands.isEmpty());
        // Every value other than success, the unknown "7" included, re-enables the button.
        EXPECT_TRUE(registerButton(form)->isEnabled());
        EXPECT_EQ(focused(), form->findChild<QWidget*>(c.focus ? c.focus : "passwordEdit"));
        delete form.data();
    }
}

TEST_F(RegisterFormTest, BackReturnsToTheLoginWindow) {
    QPointer<RegisterForm> form = open();
    // The form starts centred in a 1000 by 700 area; a form 400 wide, for example, would have x =
    // 300.
    EXPECT_EQ(form->pos(), QPoint((1000 - form->width()) / 2, (700 - form->height()) / 2));
    form->findChild<QPushButton*>("backButton")->click();
    EXPECT_EQ(m_main.commands, QList<int>{qp::OpenLoginForm});
    EXPECT_TRUE(gone(form));
    // Closing also removes the form from the context's window registry under its NAME.
    EXPECT_FALSE(m_context.windows.isOpen(RegisterForm::NAME));
}

} // namespace
