/*
 * Runs the real MainWindow against a FakePeer that answers as the server would, through three
 * account paths: logging in, reading the announcement and entering the game; registering and
 * coming back to the login window; and a newer server version opening the update notice instead.
 * handshake answers the opening message and the version request. waitForWindow polls the context's
 * window registry by name until a form is open. Each step sends a reply only after waitForRequests
 * has seen the request with that code, so the client's request always comes before the peer's
 * answer.
 */
#include "AccountFixture.h"

#include "account/LoginForm.h"
#include "account/NoticeForm.h"
#include "account/RegisterForm.h"
#include "account/UpdateForm.h"
#include "app/MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

using qp::LoginForm;
using qp::MainWindow;
using qp::NoticeForm;
using qp::envelope::CLASS_CONTROL;
using qp::envelope::CLASS_REQUEST;

// The real main window over the real protocol and dispatcher, with the peer answering as the
// server would: the account windows reached through the routing table.
class AccountFlowTest : public ClientStackFixture {
protected:
    // The handshake up to the version reply; the main window's creation has sent the opening.
    void handshake(qp::ByteView versionInfo) {
        // The first message is the opening that MainWindow's constructor sent. The control reply
        // to it is what makes the client send the version request "00".
        ASSERT_TRUE(m_peer.waitForMessages(1));
        ASSERT_TRUE(m_peer.reply(CLASS_CONTROL, "00", "77"));
        ASSERT_TRUE(waitForRequests("00"));
        // The first '|'-separated field is the server's version. "V1.5" equals the session version
        // set in SetUp, so the login window opens. "V2.0" in the last test opens the update window
        // instead.
        ASSERT_TRUE(m_peer.reply(CLASS_REQUEST, "00", versionInfo));
    }

    // Returns null when the window never opens within WAIT_MS. qobject_cast also gives null if the
    // window registered under that name has another type, so each caller's ASSERT_NE covers both
    // cases.
    template <typename Window> Window* waitForWindow(const QString& name) {
        if (!QTest::qWaitFor([&] { return m_context.windows.isOpen(name); }, WAIT_MS)) {
            return nullptr;
        }
        return qobject_cast<Window*>(m_context.windows.window(name));
    }

    static QLabel* label(MainWindow& window, const char* name) { return window.findChild<QLabel*>(name); }
};

// Request codes in this flow: "02" login, whose reply becomes the session token; "03"
// announcement; "04" entering with that token; then "08" from the game panels.
TEST_F(AccountFlowTest, LoginAnnouncementAndEnteringTheGame) {
    MainWindow window(m_context);
    window.show();
    handshake("V1.5|http://a|http://b|http://c");
    LoginForm* login = waitForWindow<LoginForm>(LoginForm::NAME);
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->parentWidget(), &window);

    login->findChild<QLineEdit*>("accountEdit")->setText(QStringLiteral("li_bai"));
    login->findChild<QLineEdit*>("passwordEdit")->setText(QStringLiteral("pw"));
    login->findChild<QPushButton*>("loginButton")->click();
    // The status text changes at once on the click, before any request has reached the peer.
    EXPECT_EQ(label(window, "statusLabel")->text(), QStringLiteral("正在加载中，请稍候..."));
    ASSERT_TRUE(waitForRequests("02"));
    ASSERT_TRUE(m_peer.reply(CLASS_REQUEST, "02", "42"));

    NoticeForm* notice = waitForWindow<NoticeForm>(NoticeForm::NAME);
    ASSERT_NE(notice, nullptr);
    // The login window closes only after the notice window has opened, so this is polled rather
    // than checked once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_context.windows.isOpen(LoginForm::NAME); }, WAIT_MS));
    EXPECT_EQ(m_context.session.sessionTokenText(), "42");
    ASSERT_TRUE(waitForRequests("03"));
    // The announcement reply is GBK text followed by a text colour and a background colour, each
    // field ended by "|&|".
    ASSERT_TRUE(m_peer.reply(CLASS_REQUEST, "03", qp::gbk("欢迎来到青萍世界|&|0|&|16777215|&|")));
    auto* text = notice->findChild<QTextEdit*>("noticeText");
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->toPlainText() == QStringLiteral("欢迎来到青萍世界"); }, WAIT_MS));

    notice->findChild<QPushButton*>("okButton")->click();
    ASSERT_TRUE(waitForRequests("04"));
    // The enter request carries exactly the token "42" that the login reply gave.
    EXPECT_EQ(requests("04")[0].data, "42");
    // Clicking OK hides these labels straight away, before the server answers "04". The status
    // label keeps its loading text and the keep-alive timer is already running.
    for (const char* name : {"titleLabel", "versionCaptionLabel", "versionLabel", "statusLabel"}) {
        EXPECT_TRUE(label(window, name)->isHidden()) << name;
    }
    EXPECT_EQ(label(window, "statusLabel")->text(), QStringLiteral("正在加载中，请稍候..."));
    const auto* keepAlive = window.findChild<QTimer*>("keepAliveTimer");
    EXPECT_TRUE(keepAlive->isActive());
    EXPECT_EQ(keepAlive->interval(), MainWindow::KEEPALIVE_INTERVAL);

    // Reply "1" chooses the game over character creation, so the notice closes and the game panels
    // take over.
    ASSERT_TRUE(m_peer.reply(CLASS_REQUEST, "04", "1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_context.windows.isOpen(NoticeForm::NAME); }, WAIT_MS));
    EXPECT_TRUE(waitForRequests("08")); // the game panels start the keep-alive
    // None of the flow's steps shows a dialog.
    EXPECT_TRUE(dialogs().isEmpty());
}

TEST_F(AccountFlowTest, RegistrationReturnsToTheLoginWindow) {
    MainWindow window(m_context);
    handshake("V1.5");
    LoginForm* login = waitForWindow<LoginForm>(LoginForm::NAME);
    ASSERT_NE(login, nullptr);
    login->findChild<QPushButton*>("registerButton")->click();
    auto* registration = waitForWindow<qp::RegisterForm>(qp::RegisterForm::NAME);
    ASSERT_NE(registration, nullptr);
    // Centred in the main window with integer halves of the size difference.
    EXPECT_EQ(registration->pos(),
              QPoint((window.width() - registration->width()) / 2, (window.height() - registration->height()) / 2));

    for (const auto& [edit, value] : {std::pair{"accountEdit", "du_fu"},
                                      {"passwordEdit", "pw"},
                                      {"confirmationEdit", "pw"},
                                      {"emailEdit", "du@fu.cn"}}) {
        registration->findChild<QLineEdit*>(edit)->setText(QString::fromLatin1(value));
    }
    registration->findChild<QPushButton*>("registerButton")->click();
    ASSERT_TRUE(waitForRequests("01"));
    // The reply "4" counts as success: the registration window closes, the login window comes
    // back, and exactly one dialog with the success title is shown.
    ASSERT_TRUE(m_peer.reply(CLASS_REQUEST, "01", "4"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_context.windows.isOpen(qp::RegisterForm::NAME); }, WAIT_MS));
    EXPECT_TRUE(m_context.windows.isOpen(LoginForm::NAME));
    ASSERT_EQ(dialogs().size(), 1);
    EXPECT_EQ(dialogs()[0].title, QStringLiteral("成功！"));
}

// A newer version shows the update window with the version from the reply's first field. The login
// window is never opened, and the end-process hook (m_endings) is not called.
TEST_F(AccountFlowTest, ANewerVersionOpensTheUpdateNotice) {
    MainWindow window(m_context);
    handshake("V2.0|http://site|http://download|http://notes");
    auto* update = waitForWindow<qp::UpdateForm>(qp::UpdateForm::NAME);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->findChild<QLabel*>("latestVersionLabel")->text(), QStringLiteral("V2.0"));
    EXPECT_FALSE(m_context.windows.isOpen(LoginForm::NAME));
    EXPECT_EQ(m_endings, 0);
}

} // namespace
