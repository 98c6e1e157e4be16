#pragma once

#include "account/LoginForm.h"
#include "account/NoticeForm.h"
#include "account/RegisterForm.h"
#include "app/ClientContext.h"
#include "app/MainWindow.h"
#include "app/PanelLayout.h"
#include "character/CharacterCreationForm.h"
#include "server/network/Server.h"
#include "ui/RecordingDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace qp::test {

constexpr int WAIT_MS = 60000; // generous: how long a test waits for something to happen

// The real server on a free port over a scratch data directory, served on a background thread,
// and the client's context with recorded dialogs, pointed at it.
class ClientServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_serverData.isValid() && m_clientData.isValid());
        server::ServerConfig config;
        config.dataDirectory = m_serverData.path().toStdString();
        config.host = "127.0.0.1";
        config.port = 0;
        configureServer(config);
        m_serverConfig = config;
        m_server = std::make_unique<server::Server>(config);
        std::string error;
        ASSERT_TRUE(m_server->start(error)) << error;
        m_server->runInBackground();
        // A restart comes back on the same port, its picture host on any free one (left to
        // itself it would take the game port + 1, which another program may hold).
        m_serverConfig.port = m_server->port();
        if (!m_serverConfig.httpPort) {
            m_serverConfig.httpPort = 0;
        }

        ui::Dialogs::install(&m_dialogs);
        m_context.session.version = ByteSet(CLIENT_VERSION);
        m_context.session.paths.dataDirectory = m_clientData.path();
        m_context.session.server.port = m_server->port();
    }

    // A test changes the server's settings here (its own world file, say) before it starts.
    virtual void configureServer(server::ServerConfig&) {}

    void TearDown() override {
        m_context.shutdown();
        ui::Dialogs::install(nullptr);
        if (m_server) {
            m_server->stop();
            m_server->wait();
        }
    }

    // The server stops as on SIGTERM (its database closed); startServer starts it again over the
    // same data on the same port.
    void stopServer() {
        m_server->stop();
        m_server->wait();
        m_server.reset();
    }
    void startServer() {
        m_server = std::make_unique<server::Server>(m_serverConfig);
        std::string error;
        ASSERT_TRUE(m_server->start(error)) << error;
        m_server->runInBackground();
    }

    template <typename Window> Window* waitForWindow(const QString& name) {
        if (!QTest::qWaitFor([&] { return m_context.windows.isOpen(name); }, WAIT_MS)) {
            return nullptr;
        }
        return qobject_cast<Window*>(m_context.windows.window(name));
    }
    bool waitUntilClosed(const QString& name) {
        return QTest::qWaitFor([&] { return !m_context.windows.isOpen(name); }, WAIT_MS);
    }
    static void type(QWidget* form, const char* edit, const QString& text) {
        form->findChild<QLineEdit*>(QString::fromLatin1(edit))->setText(text);
    }
    static void press(QWidget* form, const char* button) {
        form->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }

    // Through the windows of a shown MainWindow: registers `account`, logs in, confirms the
    // announcement and creates the character `name` (3 体质, 3 悟性, 2 心境, 2 身法), until the game's
    // panels are open. Failures are reported as they happen; call under ASSERT_NO_FATAL_FAILURE.
    void enterAsNewPlayer(const QString& account, const QString& password, const QString& name) {
        auto* login = waitForWindow<LoginForm>(LoginForm::NAME);
        ASSERT_NE(login, nullptr) << "no login window; dialogs shown: " << m_dialogs.entries().size();
        press(login, "registerButton");
        auto* registration = waitForWindow<RegisterForm>(RegisterForm::NAME);
        ASSERT_NE(registration, nullptr);
        type(registration, "accountEdit", account);
        type(registration, "passwordEdit", password);
        type(registration, "confirmationEdit", password);
        type(registration, "emailEdit", account + QStringLiteral("@example.com"));
        press(registration, "registerButton");
        ASSERT_TRUE(waitUntilClosed(RegisterForm::NAME));

        login = waitForWindow<LoginForm>(LoginForm::NAME);
        ASSERT_NE(login, nullptr);
        type(login, "accountEdit", account);
        type(login, "passwordEdit", password);
        press(login, "loginButton");
        auto* notice = waitForWindow<NoticeForm>(NoticeForm::NAME);
        ASSERT_NE(notice, nullptr) << "dialogs shown: " << m_dialogs.entries().size();
        press(notice, "okButton");

        auto* creation = waitForWindow<CharacterCreationForm>(CharacterCreationForm::NAME);
        ASSERT_NE(creation, nullptr);
        auto* pool = creation->findChild<QLabel*>(QStringLiteral("poolLabel"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pool->text() == QStringLiteral("10"); }, WAIT_MS));
        for (const auto& [button, times] :
             {std::pair{"plusButton0", 3}, {"plusButton1", 3}, {"plusButton2", 2}, {"plusButton6", 2}}) {
            for (int i = 0; i < times; ++i) {
                press(creation, button);
            }
        }
        type(creation, "nameEdit", name);
        press(creation, "startButton");
        ASSERT_TRUE(waitUntilClosed(CharacterCreationForm::NAME)) << "dialogs shown: " << m_dialogs.entries().size();
        for (const QString& panel : PanelLayout::gamePanels()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_context.windows.isOpen(panel); }, WAIT_MS))
                << panel.toStdString();
        }
    }

    QTemporaryDir m_serverData;
    QTemporaryDir m_clientData;
    server::ServerConfig m_serverConfig;
    std::unique_ptr<server::Server> m_server;
    ui::RecordingDialogs m_dialogs;
    ClientContext m_context;
};

} // namespace qp::test
