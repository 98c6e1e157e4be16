/*
 * Drives the client's real windows against a live server through a new player's first minutes,
 * then checks that two kinds of bad login are refused. Each test builds a MainWindow on the
 * fixture's context. The fixture's waitForWindow, waitUntilClosed, type and press find widgets by
 * object name and poll the context's window registry until a step's window opens or closes.
 * Dialogs are recorded instead of shown, so the number of recorded entries reveals any refusal. On
 * the happy path the only expected entry is the registration's "成功！".
 */
#include "ClientServerFixture.h"
#include "account/LoginForm.h"
#include "account/NoticeForm.h"
#include "account/RegisterForm.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "app/MainWindow.h"
#include "app/PanelLayout.h"
#include "bot/BotClient.h"
#include "character/AttributePanel.h"
#include "character/CharacterCreationForm.h"
#include "server/network/Server.h"
#include "ui/RecordingDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace qp;
using test::WAIT_MS;

// A new player's first minutes against the real server: the handshake, registration, login,
// the announcement and "确定", character creation and the six game panels.
class AccountJourneyTest : public test::ClientServerFixture {};

// The whole happy path runs through the windows alone, and each helper wait blocks until the
// server's reply has changed the window registry.
TEST_F(AccountJourneyTest, RegisterLogInCreateACharacterAndEnterTheGame) {
    // The refusal tests below never call show() and still reach the login form, so the handshake
    // begins when the window is constructed, not when it is shown.
    MainWindow window(m_context);
    window.show();

    // The handshake ends in the login window: this client is the server's current version.
    auto* login = waitForWindow<LoginForm>(LoginForm::NAME);
    // The message prints the dialog count, which shows whether the handshake produced a recorded
    // dialog instead of the form.
    ASSERT_NE(login, nullptr) << "no login window; dialogs shown: " << m_dialogs.entries().size();
    press(login, "registerButton");

    auto* registration = waitForWindow<RegisterForm>(RegisterForm::NAME);
    ASSERT_NE(registration, nullptr);
    type(registration, "accountEdit", QStringLiteral("qingyun_zi"));
    type(registration, "passwordEdit", QStringLiteral("月下独酌"));
    type(registration, "confirmationEdit", QStringLiteral("月下独酌"));
    type(registration, "emailEdit", QStringLiteral("qingyun@example.com"));
    press(registration, "registerButton");
    ASSERT_TRUE(waitUntilClosed(RegisterForm::NAME));
    // Exactly one recorded dialog is expected: the registration's success, identified by its
    // title. A refusal would add a second entry or change the title.
    ASSERT_EQ(m_dialogs.entries().size(), 1);
    EXPECT_EQ(m_dialogs.entries()[0].title, QStringLiteral("成功！"));

    // The form is looked up again instead of reusing the first pointer, so the test holds whatever
    // widget the registry has for the login form now.
    login = waitForWindow<LoginForm>(LoginForm::NAME);
    ASSERT_NE(login, nullptr);
    type(login, "accountEdit", QStringLiteral("qingyun_zi"));
    type(login, "passwordEdit", QStringLiteral("月下独酌"));
    press(login, "loginButton");

    auto* notice = waitForWindow<NoticeForm>(NoticeForm::NAME);
    ASSERT_NE(notice, nullptr);
    // The login form closing, the session being flagged and the token being non-empty together
    // show that the login was accepted.
    EXPECT_TRUE(waitUntilClosed(LoginForm::NAME));
    EXPECT_TRUE(m_context.session.loggedIn);
    EXPECT_FALSE(m_context.session.sessionTokenText().empty());
    auto* text = notice->findChild<QTextEdit*>(QStringLiteral("noticeText"));
    // The announcement text is filled after the form opens, so it is polled rather than read at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text->toPlainText().isEmpty(); }, WAIT_MS));

    // "确定": the keep-alive starts and request "04" goes out; a new account has no character
    // yet, so the server's answer closes the announcement on the way to character creation.
    press(notice, "okButton");
    // This is read right after the click with no wait, so the keep-alive timer has to be started
    // inside the button's handler.
    EXPECT_TRUE(window.findChild<QTimer*>(QStringLiteral("keepAliveTimer"))->isActive());
    EXPECT_TRUE(waitUntilClosed(NoticeForm::NAME));
    EXPECT_EQ(m_dialogs.entries().size(), 1) << "a refusal was shown";

    // Character creation: the server's pool of 10, spread as 3 体质, 3 悟性, 2 心境, 2 身法.
    auto* creation = waitForWindow<CharacterCreationForm>(CharacterCreationForm::NAME);
    ASSERT_NE(creation, nullptr);
    auto* pool = creation->findChild<QLabel*>(QStringLiteral("poolLabel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool->text() == QStringLiteral("10"); }, WAIT_MS))
        << pool->text().toStdString();
    for (const auto& [button, times] :
         {std::pair{"plusButton0", 3}, {"plusButton1", 3}, {"plusButton2", 2}, {"plusButton6", 2}}) {
        for (int i = 0; i < times; ++i) {
            press(creation, button);
        }
    }
    EXPECT_EQ(pool->text(), QStringLiteral("0"));
    type(creation, "nameEdit", QStringLiteral("青云子"));
    press(creation, "startButton");
    ASSERT_TRUE(waitUntilClosed(CharacterCreationForm::NAME)) << "dialogs shown: " << m_dialogs.entries().size();

    // The six panels open, and the attribute panel shows what the server stored: life is
    // 100 + 100 per 体质 (人族 adds none), cultivation starts at 0 of the first realm's cap.
    for (const QString& name : PanelLayout::gamePanels()) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_context.windows.isOpen(name); }, WAIT_MS)) << name.toStdString();
    }
    auto* attributes = waitForWindow<AttributePanel>(AttributePanel::NAME);
    ASSERT_NE(attributes, nullptr);
    auto* name = attributes->findChild<QLabel*>(QStringLiteral("nameLabel"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->text() == QStringLiteral("青云子"); }, WAIT_MS));
    // 400 = 100 + 3 × 100, from the three presses of plusButton0.
    EXPECT_EQ(attributes->findChild<QLabel*>(QStringLiteral("lifeLabel"))->text(), QStringLiteral("400/400"));
    EXPECT_EQ(attributes->findChild<QLabel*>(QStringLiteral("cultivationLabel"))->text(), QStringLiteral("0/1000"));
    auto* realm = attributes->findChild<QTreeWidget*>(QStringLiteral("realmList"));
    ASSERT_NE(realm, nullptr);
    ASSERT_EQ(realm->topLevelItemCount(), 1);
    EXPECT_EQ(realm->topLevelItem(0)->text(1), QStringLiteral("炼气期"));
    EXPECT_EQ(m_dialogs.entries().size(), 1) << "a refusal was shown";
}

TEST_F(AccountJourneyTest, AWrongPasswordIsRefusedAndTheFormStays) {
    // The account exists: another player registered it.
    bot::BotClient other;
    std::string error;
    ASSERT_TRUE(other.connect("127.0.0.1", m_server->port(), error)) << error;
    ASSERT_FALSE(other.openSession().empty());
    // The account is made over the protocol rather than through the client, so only the login
    // form's refusal path goes through the windows. 4 is the result every registration in these
    // tests expects.
    ASSERT_EQ(other.registerAccount("qingyun_zi", "right_pw", "qingyun@example.com"), 4);

    MainWindow window(m_context);
    auto* login = waitForWindow<LoginForm>(LoginForm::NAME);
    ASSERT_NE(login, nullptr);
    type(login, "accountEdit", QStringLiteral("qingyun_zi"));
    type(login, "passwordEdit", QStringLiteral("wrong_pw"));
    press(login, "loginButton");
    // The refusal is the first and only recorded dialog, because the bot's registration shows
    // nothing in the client.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialogs.entries().isEmpty(); }, WAIT_MS));
    EXPECT_EQ(m_dialogs.entries()[0].text, QStringLiteral("密码错误！"));
    EXPECT_TRUE(m_context.windows.isOpen(LoginForm::NAME));
    EXPECT_FALSE(m_context.session.loggedIn);
}

TEST_F(AccountJourneyTest, AnUnknownAccountIsRefusedAndTheFormStays) {
    MainWindow window(m_context);
    auto* login = waitForWindow<LoginForm>(LoginForm::NAME);
    ASSERT_NE(login, nullptr);
    type(login, "accountEdit", QStringLiteral("nobody_here"));
    type(login, "passwordEdit", QStringLiteral("pw"));
    press(login, "loginButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dialogs.entries().isEmpty(); }, WAIT_MS));
    EXPECT_EQ(m_dialogs.entries()[0].text, QStringLiteral("帐号不存在！"));
    EXPECT_TRUE(m_context.windows.isOpen(LoginForm::NAME));
    EXPECT_FALSE(m_context.session.loggedIn);
}

} // namespace
