#include "app/ClientApp.h"
#include "FakePeer.h"
#include "platform/ConfigStore.h"
#include "ui/RecordingDialogs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

using qp::ClientApp;
using qp::ClientOptions;
using qp::ConfigStore;

ClientOptions optionsFor(const QString& runDirectory) {
    ClientOptions options;
    options.runDirectory = runDirectory;
    options.guardName = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return options;
}

// A Data directory whose configure.dof sends the client to a port where nothing listens.
void prepareData(const QString& runDirectory, bool hasRunBefore, const QString& port) {
    QDir(runDirectory).mkdir(QStringLiteral("Data"));
    const ConfigStore config = ConfigStore::inDataDirectory(runDirectory + QStringLiteral("/Data"));
    if (hasRunBefore) {
        config.write("xt", "shouciyunxing", "1");
    }
    config.write("server", "address", "localhost");
    config.write("server", "port", port);
}

class ClientAppTest : public ::testing::Test {
protected:
    void SetUp() override { qp::ui::Dialogs::install(&m_dialogs); }
    void TearDown() override { qp::ui::Dialogs::install(nullptr); }

    QTemporaryDir m_run;
    qp::ui::RecordingDialogs m_dialogs;
};

TEST_F(ClientAppTest, FirstStartCreatesTheDataDirectoryAndUsesTheLocalServer) {
    ClientApp app(optionsFor(m_run.path()));
    ASSERT_TRUE(app.start());
    const qp::SessionState& session = app.context().session;
    EXPECT_EQ(session.version, "V1.5");
    EXPECT_EQ(session.paths.runDirectory, m_run.path());
    EXPECT_EQ(session.paths.dataDirectory, m_run.path() + QStringLiteral("/Data"));
    EXPECT_TRUE(QDir(session.paths.dataDirectory).exists());
    EXPECT_FALSE(session.hasRunBefore);
    EXPECT_FALSE(session.loggedIn);
    EXPECT_EQ(session.server.address, "127.0.0.1");
    EXPECT_EQ(session.server.port, 18920);
    ASSERT_NE(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.mainWindow()->isVisible());
    EXPECT_TRUE(m_dialogs.entries().isEmpty());
    app.shutdown();
}

TEST_F(ClientAppTest, ConfigureDofNamesTheServerAndTheFirstRun) {
    const QString port = QString::number(qp::test::closedPort());
    struct Case {
        QString port;
        int32_t expected;
    };
    const Case cases[] = {{port, port.toInt()}, {"70000", 18920}, {"abc", 18920}, {"-1", 18920}};
    for (const Case& c : cases) {
        QTemporaryDir run;
        prepareData(run.path(), true, c.port);
        ClientApp app(optionsFor(run.path()));
        ASSERT_TRUE(app.start());
        EXPECT_TRUE(app.context().session.hasRunBefore);
        EXPECT_EQ(app.context().session.server.address, "localhost");
        EXPECT_EQ(app.context().session.server.port, c.expected) << c.port.toStdString();
        app.shutdown();
    }
}

// An unwritable run directory, and a system-wide installation, where even root (who could write
// there) must leave nothing beside the program.
TEST_F(ClientAppTest, UnwritableOrSystemRunDirectoryUsesThePerUserDataDirectory) {
    QStandardPaths::setTestModeEnabled(true);
    QFile blocker(m_run.filePath(QStringLiteral("installed")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where a directory would have to be
    blocker.close();
    const bool usrBinHadData = QDir(QStringLiteral("/usr/bin/Data")).exists();
    for (const QString& runDirectory : {blocker.fileName(), QStringLiteral("/usr/bin")}) {
        ClientApp app(optionsFor(runDirectory));
        ASSERT_TRUE(app.start()) << runDirectory.toStdString();
        const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        EXPECT_EQ(app.context().session.paths.dataDirectory, expected) << runDirectory.toStdString();
        EXPECT_TRUE(QDir(expected).exists());
        app.shutdown();
    }
    EXPECT_EQ(QDir(QStringLiteral("/usr/bin/Data")).exists(), usrBinHadData);
    QStandardPaths::setTestModeEnabled(false);
}

TEST_F(ClientAppTest, ASecondCopyIsRefusedAndBringsTheFirstToTheFront) {
    // The first copy talks to nobody; the second copy's configure.dof names a listening peer,
    // which must see no connection at all.
    QTemporaryDir secondRun;
    qp::test::FakePeer peer;
    prepareData(m_run.path(), true, QString::number(qp::test::closedPort()));
    prepareData(secondRun.path(), true, QString::number(peer.port()));

    const ClientOptions options = optionsFor(m_run.path());
    ClientApp first(options);
    ASSERT_TRUE(first.start());
    first.mainWindow()->showMinimized();

    QProcess second;
    second.setProcessChannelMode(QProcess::SeparateChannels);
    second.start(QStringLiteral(CLIENT_PROGRAM), {secondRun.path(), options.guardName});
    ASSERT_TRUE(second.waitForStarted(30000));
    // Keep this copy's event loop turning so that it hears the second copy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardOutput()), QStringLiteral("友情提醒:|禁止重复运行程序！|64\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(first.mainWindow()->windowState() & Qt::WindowMinimized); }, 30000));
    EXPECT_EQ(peer.connections(), 0);
    first.shutdown();

    // Once the first copy has ended, the next one starts normally.
    ClientApp third(options);
    EXPECT_TRUE(third.start());
    third.shutdown();
}

// Server orders to leave, in a real client process: the opening message goes out, the server
// answers with its order, and the process shows the fixed warning (or nothing) and ends with 0.
TEST_F(ClientAppTest, ServerOrdersEndTheProcessWithExitCodeZero) {
    struct Case {
        qp::ByteSet order;
        QString output;
    };
    const Case cases[] = {
        {"-1", QStringLiteral("警告：|请文明游戏！切勿使用非正常手段破坏游戏平衡！|48\n")},
        {"-2", QStringLiteral("警告：|道友你真是不学好啊！吃饱了没事干，玩个文字游戏，你还想搞事情？滚吧！|48\n")},
        {"-3", QString()},
    };
    for (const Case& c : cases) {
        QTemporaryDir run;
        qp::test::FakePeer peer;
        prepareData(run.path(), false, QString::number(peer.port()));
        QProcess client;
        client.start(QStringLiteral(CLIENT_PROGRAM), {run.path(), optionsFor(run.path()).guardName});
        ASSERT_TRUE(client.waitForStarted(30000));
        ASSERT_TRUE(peer.waitForMessages(1));
        EXPECT_EQ(peer.received()[0].message.cls, "DF0003");
        ASSERT_TRUE(peer.reply(qp::envelope::CLASS_CONTROL, "00", c.order));
        ASSERT_TRUE(client.waitForFinished(60000)) << c.order;
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(client.exitCode(), 0);
        EXPECT_EQ(QString::fromUtf8(client.readAllStandardOutput()), c.output);
    }
}

} // namespace
