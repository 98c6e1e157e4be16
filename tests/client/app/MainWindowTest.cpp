/*
 * Tests for the main window on a ClientContext whose data directory is a temporary one and whose
 * server port has no listener. The window places itself from the [xt] and [chuangkou] sections of
 * the context's config file and writes its placement back. Those writes happen on a writer thread,
 * so tests poll the file instead of reading it once. Other tests cover panel tiling on resize,
 * commands posted from other threads, prompts and the keep-alive timer.
 */
#include "app/MainWindow.h"
#include "FakePeer.h"
#include "app/ClientContext.h"
#include "app/PanelLayout.h"
#include "ui/RecordingDialogs.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using qp::MainWindow;
using qp::PanelLayout;

class MainWindowTest : public ::testing::Test {
protected:
    // Message boxes are recorded instead of shown, and the closed port makes every request fail
    // quickly.
    void SetUp() override {
        qp::ui::Dialogs::install(&m_dialogs);
        m_context.session.version = "V1.5";
        m_context.session.paths.dataDirectory = m_dir.path();
        m_context.session.server.port = qp::test::closedPort();
    }

    void TearDown() override {
        // The context is shut down while the recording dialogs are still installed.
        m_context.shutdown();
        qp::ui::Dialogs::install(nullptr);
    }

    QByteArray configBytes() const {
        QFile file(m_context.config().filePath());
        // An empty array stands for a file that has not been written yet.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QString label(const MainWindow& window, const char* name) {
        return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    QTemporaryDir m_dir;
    qp::ui::RecordingDialogs m_dialogs;
    qp::ClientContext m_context;
};

TEST_F(MainWindowTest, FirstStartOpensMaximisedAndMarksTheFirstStart) {
    MainWindow window(m_context);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("青萍问道录"));
    EXPECT_EQ(label(window, "titleLabel"), QStringLiteral("青萍问道录"));
    EXPECT_EQ(label(window, "versionCaptionLabel"), QStringLiteral("版本号："));
    EXPECT_EQ(label(window, "versionLabel"), QStringLiteral("V1.5"));
    EXPECT_EQ(label(window, "statusLabel"), QStringLiteral("正在连接青萍修仙世界，请稍候..."));
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    // Exact bytes with CRLF line ends: a first start writes shouciyunxing=1 and the values
    // dingbian=0, kuandu=1280 and gaodu=720.
    EXPECT_EQ(configBytes(), QByteArray("[xt]\r\nshouciyunxing=1\r\ndingbian=0\r\nkuandu=1280\r\ngaodu=720\r\n"));
    EXPECT_TRUE(m_context.windows.isOpen(QStringLiteral("MainWindow")));
}

// With weizhi 0, the saved rectangle is corrected before use. zuobian 5000 becomes 0, dingbian 20
// and gaodu 650 stay, and kuandu 300 is raised to 800, giving QRect(0, 20, 800, 650).
TEST_F(MainWindowTest, LaterStartRestoresTheCorrectedPlacement) {
    m_context.session.hasRunBefore = true;
    m_context.config().write("chuangkou", "weizhi", "0");
    m_context.config().write("chuangkou", "zuobian", "5000"); // beyond any screen's width
    m_context.config().write("chuangkou", "dingbian", "20");
    m_context.config().write("chuangkou", "kuandu", "300");
    m_context.config().write("chuangkou", "gaodu", "650");
    MainWindow window(m_context);
    EXPECT_FALSE(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized));
    EXPECT_EQ(QRect(window.pos(), window.size()), QRect(0, 20, 800, 650));

    // weizhi 3 makes the next window open maximised.
    m_context.config().write("chuangkou", "weizhi", "3");
    MainWindow maximised(m_context);
    EXPECT_TRUE(maximised.windowState() & Qt::WindowMaximized);
}

TEST_F(MainWindowTest, ResizeTilesThePanelsRecentresFormsAndSavesThePlacement) {
    m_context.session.hasRunBefore = true;
    MainWindow window(m_context);
    std::vector<std::unique_ptr<QWidget>> panels;
    for (const QString& name : PanelLayout::gamePanels()) {
        panels.push_back(std::make_unique<QWidget>());
        m_context.windows.add(name, panels.back().get());
    }
    auto* update = new QWidget(&window);
    update->resize(300, 200);
    m_context.windows.add(QStringLiteral("UpdateForm"), update);
    window.show();
    // The main window's width and height are its outer ones, frame included.
    window.resize(QSize(1200, 800) - (window.frameGeometry().size() - window.size()));
    // The layout is applied after the resize event, so the test waits until the first panel
    // reaches its width of 266.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panels[0]->width() == 266; }, 30000));

    const QRect main = window.frameGeometry();
    EXPECT_EQ(main.size(), QSize(1200, 800));
    // The offsets are taken from the frame's top-left corner. The second panel starts where the
    // first ends, at 9 + 266 = 275, with the same top and height.
    EXPECT_EQ(panels[0]->geometry(), QRect(main.x() + 9, main.y() + 32, 266, 500));
    EXPECT_EQ(panels[1]->geometry(), QRect(main.x() + 9 + 266, main.y() + 32, 750, 500));
    EXPECT_EQ(panels[2]->width(), 170);
    // Registered forms are recentred in the window's inner size: a 300 by 200 form in an inner
    // 1180 wide area, for example, gets x = 440.
    EXPECT_EQ(update->pos(), QPoint((window.width() - 300) / 2, (window.height() - 200) / 2));
    // Saved on the writer's thread once the window has settled.
    const QByteArray size =
        QStringLiteral("kuandu=%1\r\ngaodu=%2\r\n").arg(window.width()).arg(window.height()).toLatin1();
    EXPECT_TRUE(QTest::qWaitFor([&] { return configBytes().contains(size); }, 30000));
    // A normal, unmaximised window is saved with weizhi=0.
    EXPECT_TRUE(configBytes().contains("[chuangkou]\r\nweizhi=0\r\n"));
}

TEST_F(MainWindowTest, MinimisingAndRestoringSaveTheState) {
    m_context.session.hasRunBefore = true;
    MainWindow window(m_context);
    window.show();
    window.showMinimized();
    // Minimising saves weizhi=2, and restoring saves weizhi=0 again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return configBytes().contains("[chuangkou]\r\nweizhi=2\r\n"); }, 30000));
    window.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return configBytes().contains("[chuangkou]\r\nweizhi=0\r\n"); }, 30000));
}

TEST_F(MainWindowTest, CommandsRunOnTheUserInterfaceThread) {
    MainWindow window(m_context);
    // From another thread, post returns once the command has run on the user-interface thread.
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        // post blocks until the command has run, so once posted is true the command's effects are
        // in place.
        window.post(4);
        posted = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return posted.load(); }, 30000));
    worker.join();
    EXPECT_EQ(label(window, "statusLabel"), QStringLiteral("正在加载中，请稍候..."));
    // Command 4 opened character creation, whose request for the pool finds no server.
    EXPECT_TRUE(m_context.windows.isOpen(QStringLiteral("创建人物")));
    // The failed pool request shows one dialog; it is awaited and cleared so the checks below
    // start from none.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_dialogs.entries().size() == 1; }, 30000));
    m_dialogs.clear();

    // Neither 99 nor 0 changes the status label or shows a dialog.
    window.onCommand(99); // nothing
    window.onCommand(0);
    EXPECT_EQ(label(window, "statusLabel"), QStringLiteral("正在加载中，请稍候..."));
    EXPECT_TRUE(m_dialogs.entries().isEmpty());

    // The prompt text reaches the dialog unchanged, "//" included.
    window.showPrompt(QStringLiteral("第一段//第二段"));
    ASSERT_EQ(m_dialogs.entries().size(), 1);
    EXPECT_EQ(m_dialogs.entries()[0].kind, qp::ui::RecordingDialogs::Kind::Prompt);
    EXPECT_EQ(m_dialogs.entries()[0].text, QStringLiteral("第一段//第二段"));

    // Nothing listens on the server port: the version request fails and says so.
    window.post(7);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return label(window, "statusLabel") == QStringLiteral("糟糕！请求青萍修仙世界失败啦~！重启游戏试试吧！");
        },
        30000));
}

// Two handlers ask for a prompt at the same time: each shows its own text.
TEST_F(MainWindowTest, TwoPromptsAtOnceShowTheirOwnTexts) {
    MainWindow window(m_context);
    std::atomic<int> done{0};
    // Both threads block inside showPrompt until the user-interface thread processes events. The
    // sleep lets both requests queue up before qWaitFor starts turning the event loop.
    std::thread first([&] {
        window.showPrompt(QStringLiteral("甲"));
        ++done;
    });
    std::thread second([&] {
        window.showPrompt(QStringLiteral("乙"));
        ++done;
    });
    // Both wait for the user-interface thread, which is busy until now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 2; }, 30000));
    first.join();
    second.join();
    QStringList texts;
    for (const auto& entry : m_dialogs.entries()) {
        texts << entry.text;
    }
    // The two prompts may arrive in either order, so the texts are sorted; 乙 (U+4E59) sorts before
    // 甲 (U+7532).
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("乙"), QStringLiteral("甲")}));
}

TEST_F(MainWindowTest, KeepAliveTimerAndComingToTheFront) {
    MainWindow window(m_context);
    auto* timer = window.findChild<QTimer*>(QStringLiteral("keepAliveTimer"));
    ASSERT_NE(timer, nullptr);
    // The timer exists from construction but runs only after startKeepAlive, at 300000 ms, that is
    // five minutes.
    EXPECT_FALSE(timer->isActive());
    window.startKeepAlive();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 300000);

    window.showMinimized();
    // bringToFront must clear the minimised state and leave the window visible.
    window.bringToFront();
    EXPECT_FALSE(window.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window.isVisible());
}

} // namespace
