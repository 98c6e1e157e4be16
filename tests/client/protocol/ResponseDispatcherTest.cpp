/*
 * Feeds sealed packets to a ResponseDispatcher and checks which side effects follow. The
 * dispatcher is built from the game's own routing table plus two routes used only by these tests.
 * The side effects checked are recorded handler calls, commands posted to a fake main window,
 * recorded dialogs, the end-process callback and the session's version and ticket fields. The
 * fixture's record() handler captures the window, data and thread of every call, and
 * expectNothingHappened asserts that each of those effects is absent. Two tests dispatch from a
 * second thread to check that handlers run on the test thread in order and that closing the
 * UiBridge releases a waiting dispatch. The last two tests check that a RoutingTable refuses a
 * repeated class and code, and that a handler given a widget of the wrong class aborts.
 */
#include "protocol/ResponseDispatcher.h"
#include "account/LoginForm.h"
#include "app/CommandTarget.h"
#include "app/SessionState.h"
#include "app/UiBridge.h"
#include "app/WindowRegistry.h"
#include "protocol/Envelope.h"
#include "protocol/GameRoutes.h"
#include "protocol/ItemDetailOpener.h"
#include "protocol/Separators.h"
#include "text/Gbk.h"
#include "ui/RecordingDialogs.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using namespace qp;
using envelope::CLASS_CONTROL;
using envelope::CLASS_PUSH;
using envelope::CLASS_REQUEST;

// Records every posted command in order so a test can compare the whole list. SetUp registers it
// under CommandTarget::MAIN_WINDOW, and per-case copies do the same.
class FakeMainWindow : public QWidget, public CommandTarget {
public:
    void post(int command) override { commands.push_back(command); }
    std::vector<int> commands;
};

// Records each kind passed to openItemDetail. A code "13" request reply is expected to arrive here
// as kind 1.
class FakeMap : public QWidget, public ItemDetailOpener {
public:
    void openItemDetail(int kind) override { kinds.push_back(kind); }
    std::vector<int> kinds;
};

// One handler call as record() saw it: the route's window, the data handed over and the running
// thread, which the threading test compares with the test thread.
struct Handled {
    QString window;
    ByteSet data;
    QThread* thread;
};

// Builds a complete wire container the way FakePeer::reply does: a plain envelope with no optional
// part (nullopt), then sealed.
ByteSet packet(ByteView cls, ByteView code, ByteView data) {
    return envelope::seal(envelope::buildPlain(cls, code, data, std::nullopt));
}

class ResponseDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Message boxes go to the recording object instead of the screen. TearDown installs
        // nullptr again so no later test sees this fixture's member.
        ui::Dialogs::install(&m_dialogs);
        // The version reply's first piece is compared with this value: "V1.5" opens the login form
        // and any other value opens the update form.
        m_session.version = "V1.5";
        // Two windows of the test's own on codes the game never uses, so no game route clashes.
        RoutingTable routes = gameRoutes(m_session);
        // These are added after gameRoutes because RoutingTable::add throws std::logic_error for a
        // class and code that is already routed, so these codes must stay outside the game's
        // table.
        routes.add(CLASS_REQUEST, QStringLiteral("属性面板"), {"T7"}, record());
        routes.add(CLASS_PUSH, QStringLiteral("附近道友"), {"T1"}, record());
        // m_dispatcher is declared after every member it is given, so it is destroyed before all
        // of them.
        m_dispatcher = std::make_unique<ResponseDispatcher>(m_session, m_windows, m_ui, std::move(routes));
        // The counter stands in for ending the process, so a control message that ends the client
        // only increments m_ended.
        m_dispatcher->setEndProcess([this] { ++m_ended; });
        // Without this registration, version replies and control messages have no window to post
        // to, which RepliesReachOnlyOpenWindows relies on.
        m_windows.add(CommandTarget::MAIN_WINDOW, &m_main);
    }

    void TearDown() override { ui::Dialogs::install(nullptr); }

    RoutingTable::Handler record() {
        // One handler serves both test routes and tells them apart only by comparing the window it
        // gets with the one registered for the request route. Any other window is labelled as the
        // push route's window.
        return [this](QWidget* window, const ByteSet& data) {
            m_handled.push_back({m_windows.window(QStringLiteral("属性面板")) == window ? QStringLiteral("属性面板")
                                                                                        : QStringLiteral("附近道友"),
                                 data, QThread::currentThread()});
        };
    }

    // Nothing at all happened: no handler, no command, no message, no exit.
    void expectNothingHappened() const {
        EXPECT_TRUE(m_handled.empty());
        EXPECT_TRUE(m_main.commands.empty());
        EXPECT_TRUE(m_dialogs.entries().isEmpty());
        EXPECT_EQ(m_ended, 0);
        // Version info and ticket are written only by code "00" request and control messages, so
        // both must still be empty.
        EXPECT_EQ(m_session.versionInfo.get(), "");
        EXPECT_EQ(m_session.serverTicketText(), "");
    }

    ui::RecordingDialogs m_dialogs;
    SessionState m_session;
    WindowRegistry m_windows;
    UiBridge m_ui;
    FakeMainWindow m_main;
    std::unique_ptr<ResponseDispatcher> m_dispatcher;
    std::vector<Handled> m_handled;
    int m_ended = 0;
};

TEST_F(ResponseDispatcherTest, VersionReplyOpensTheUpdateOrTheLoginWindow) {
    struct Case {
        ByteSet data;
        int command;
    };
    // The reply must have at least four pieces for the version to matter. With four or more
    // pieces, a first piece equal to the session version opens login and any other value opens
    // update. With fewer pieces, login always opens. For example, "V1.6|a|b|" still has three
    // pieces and opens login, while "V1.6|a|b|c|d" is cut to four and opens update.
    const Case cases[] = {
        {"V1.5|http://site|http://download|http://notes", OpenLoginForm},
        {"V1.6|http://site|http://download|http://notes", OpenUpdateForm},
        {"V1.6|a|b|c|d", OpenUpdateForm}, // cut to four pieces
        {"V1.5|a|b|c|d", OpenLoginForm},
        {"V1.6|a|b", OpenLoginForm},  // three pieces: whatever they hold
        {"V1.6|a|b|", OpenLoginForm}, // a trailing separator adds no piece
        {"V1.6", OpenLoginForm},
    };
    for (const Case& c : cases) {
        m_main.commands.clear();
        m_dispatcher->dispatch(packet(CLASS_REQUEST, "00", c.data));
        EXPECT_EQ(m_main.commands, std::vector<int>{c.command}) << c.data;
        // The whole reply text is stored, trailing pieces and all, whichever form opens.
        EXPECT_EQ(m_session.versionInfo.get(), c.data);
    }
}

TEST_F(ResponseDispatcherTest, RepliesReachOnlyOpenWindows) {
    // With neither the panel nor the main window open, both the T7 reply and the version reply are
    // dropped. The version text is not stored either.
    m_windows.remove(CommandTarget::MAIN_WINDOW);
    m_dispatcher->dispatch(packet(CLASS_REQUEST, "T7", "closed"));
    m_dispatcher->dispatch(packet(CLASS_REQUEST, "00", "V1.6|a|b|c"));
    expectNothingHappened();

    auto panel = std::make_unique<QWidget>();
    m_windows.add(QStringLiteral("属性面板"), panel.get());
    m_dispatcher->dispatch(packet(CLASS_REQUEST, "T7", "open"));
    // The widget is destroyed while still registered. The registry must then report it closed, so
    // "destroyed" never reaches the handler.
    panel.reset(); // a destroyed window is closed
    m_dispatcher->dispatch(packet(CLASS_REQUEST, "T7", "destroyed"));
    ASSERT_EQ(m_handled.size(), 1u);
    EXPECT_EQ(m_handled[0].window, QStringLiteral("属性面板"));
    EXPECT_EQ(m_handled[0].data, "open");
}

TEST_F(ResponseDispatcherTest, UndecodableAndUnroutedRepliesAreDropped) {
    QWidget panel;
    QWidget nearby;
    m_windows.add(QStringLiteral("属性面板"), &panel);
    m_windows.add(QStringLiteral("附近道友"), &nearby);
    const ByteSet sep(separators::PACKET_SEPARATOR);
    // Every case here must be dropped without any handler, command, dialog or exit, and none of
    // them may throw.
    const ByteSet cases[] = {
        "",
        "not a container",
        envelope::seal("DF0001T7 no separator"),
        envelope::seal("DF0001T7" + sep),                        // nothing after the only separator
        envelope::seal(sep + "data"),                            // no header
        packet("DF0009", "T7", "x"),                             // unknown class
        packet(CLASS_REQUEST, "99", "x"),                        // unknown code
        packet(CLASS_PUSH, "T7", "x"),                           // a code of another class
        packet(CLASS_PUSH, "11", "x"),                           // ignored even while its window is open
        packet(CLASS_CONTROL, "01", "5"),                        // control codes other than "00"
        ByteSet(packet(CLASS_REQUEST, "T7", "x")).substr(0, 12), // a cut container
    };
    for (const ByteSet& bytes : cases) {
        // These run in order, so one dropped packet must leave nothing behind that changes the
        // next.
        m_dispatcher->dispatch(bytes);
    }
    expectNothingHappened();

    // Anything behind a second separator is not part of the data.
    m_dispatcher->dispatch(envelope::seal("DF0001T7" + sep + "data" + sep + "more"));
    m_dispatcher->dispatch(packet(CLASS_PUSH, "T1", "push"));
    ASSERT_EQ(m_handled.size(), 2u);
    EXPECT_EQ(m_handled[0].data, "data");
    EXPECT_EQ(m_handled[1].window, QStringLiteral("附近道友"));
}

TEST_F(ResponseDispatcherTest, ControlMessagesSetTheTicketOrEndTheClient) {
    const QString rude = QStringLiteral("请文明游戏！切勿使用非正常手段破坏游戏平衡！");
    const QString banned = QStringLiteral("道友你真是不学好啊！吃饱了没事干，玩个文字游戏，你还想搞事情？滚吧！");
    struct Case {
        ByteSet data;
        ByteSet ticket; // "" when none is stored
        bool requestsVersion;
        QString warning; // empty when none is shown
        bool ends;
    };
    // A ticket is stored and the version requested only when the text reads as a number above
    // zero, and then the whole text is stored ("77abc" reads as 77). An empty text, "0" and text
    // without digits read as 0 and do nothing. "-1" and "-2" warn and then end the client, "-3"
    // ends without a message, and "-4" does nothing.
    const Case cases[] = {
        {"123456", "123456", true, {}, false},
        {"77abc", "77abc", true, {}, false}, // the whole text is the ticket
        {"", "", false, {}, false},
        {"0", "", false, {}, false},
        {"abc", "", false, {}, false}, // no digits: 0
        {"-1", "", false, rude, true},
        {"-2", "", false, banned, true},
        {"-3", "", false, {}, true}, // silently
        {"-4", "", false, {}, false},
    };
    // Each case gets its own session, dialogs, registry and dispatcher, so a ticket, command or
    // dialog from one case cannot show up in the next. Only m_ui is shared.
    for (const Case& c : cases) {
        SessionState session;
        ui::RecordingDialogs dialogs;
        // The case's dialogs are destroyed at the end of each iteration while still installed. The
        // next iteration installs its own, and the fixture's are restored after the loop.
        ui::Dialogs::install(&dialogs);
        FakeMainWindow main;
        WindowRegistry windows;
        windows.add(CommandTarget::MAIN_WINDOW, &main);
        ResponseDispatcher dispatcher(session, windows, m_ui, gameRoutes(session));
        int ended = 0;
        dispatcher.setEndProcess([&] { ++ended; });

        dispatcher.dispatch(packet(CLASS_CONTROL, "00", c.data));
        EXPECT_EQ(session.serverTicketText(), c.ticket) << c.data;
        EXPECT_EQ(main.commands, c.requestsVersion ? std::vector<int>{RequestVersion} : std::vector<int>{}) << c.data;
        EXPECT_EQ(ended, c.ends ? 1 : 0) << c.data;
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(dialogs.entries().isEmpty()) << c.data;
        } else {
            ASSERT_EQ(dialogs.entries().size(), 1) << c.data;
            const auto entry = dialogs.entries()[0];
            EXPECT_EQ(entry.kind, ui::RecordingDialogs::Kind::MessageBox);
            EXPECT_EQ(entry.text, c.warning);
            EXPECT_EQ(entry.title, QStringLiteral("警告："));
            EXPECT_EQ(entry.icon, ui::Icon::Warning);
            // No owner: the warning is shown without a parent window.
            EXPECT_EQ(entry.owner, nullptr);
        }
        // Handling the control message sends no request itself. Asking for the version is left to
        // the main window through the RequestVersion command.
        EXPECT_EQ(session.requestCounter(), 0);
    }
    ui::Dialogs::install(&m_dialogs);
}

TEST_F(ResponseDispatcherTest, ItemDetailGoesToTheMapWindow) {
    FakeMap map;
    m_windows.add(QStringLiteral("地图"), &map);
    // The raw GBK reply is kept in the session for the map to read, and the map is then told to
    // open detail kind 1.
    m_dispatcher->dispatch(packet(CLASS_REQUEST, "13", gbk("青锋剑|&|")));
    EXPECT_EQ(m_session.pendingItemDetail.get(), gbk("青锋剑|&|"));
    EXPECT_EQ(map.kinds, std::vector<int>{1});
}

// The dispatch thread hands each reply to the user-interface thread and waits for it.
TEST_F(ResponseDispatcherTest, HandlersRunOnTheUserInterfaceThreadInArrivalOrder) {
    QWidget panel;
    m_windows.add(QStringLiteral("属性面板"), &panel);
    std::atomic<bool> done{false};
    std::vector<std::size_t> handledWhenReturned;
    // dispatch runs on a plain thread while the test thread turns the event loop inside qWaitFor,
    // which is what lets the queued handler calls run there.
    std::thread dispatchThread([&] {
        for (const char* data : {"1", "2", "3"}) {
            m_dispatcher->dispatch(packet(CLASS_REQUEST, "T7", data));
            // The count is read right after each dispatch returns. The sequence 1, 2, 3 shows that
            // dispatch waits until its own handler has finished.
            handledWhenReturned.push_back(m_handled.size());
        }
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 60000));
    dispatchThread.join();
    ASSERT_EQ(m_handled.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(m_handled[n].data, std::to_string(n + 1));
        EXPECT_EQ(m_handled[n].thread, QThread::currentThread());
    }
    EXPECT_EQ(handledWhenReturned, (std::vector<std::size_t>{1, 2, 3}));
}

// Closing the program while the dispatch thread waits for the user-interface thread.
TEST_F(ResponseDispatcherTest, ClosingWhileAReplyWaitsDoesNotDeadlock) {
    QWidget panel;
    m_windows.add(QStringLiteral("属性面板"), &panel);
    std::atomic<bool> dispatching{false};
    std::thread dispatchThread([&] {
        dispatching = true;
        m_dispatcher->dispatch(packet(CLASS_REQUEST, "T7", "late"));
        // "99" is a positive ticket, so this message would post RequestVersion to the main window.
        // After close that post must be refused as well.
        m_dispatcher->dispatch(packet(CLASS_CONTROL, "00", "99")); // posts a command: refused too
    });
    while (!dispatching) {
        std::this_thread::yield();
    }
    // Fifty milliseconds is a heuristic for the dispatch thread to reach its wait before close is
    // called.
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let it reach its wait
    m_ui.close();          // what shutdown does first, without turning the event loop
    dispatchThread.join(); // would hang for ever if the dispatch thread were still waiting
    // Events still queued before the close are delivered here. They must not run a handler or post
    // a command.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_handled.empty());
    EXPECT_TRUE(m_main.commands.empty());
}

// Two rows for one class and code are a mistake in the table, never a silent replacement.
TEST(RoutingTable, AClassAndCodeIsRoutedOnce) {
    const RoutingTable::Handler handler = [](QWidget*, const ByteSet&) {};
    RoutingTable routes;
    routes.add(CLASS_REQUEST, QStringLiteral("甲"), {"T1"}, handler);
    // The list is refused because "T1" is already taken. The test checks only the throw, not
    // whether "T2" was added.
    EXPECT_THROW(routes.add(CLASS_REQUEST, QStringLiteral("乙"), {"T2", "T1"}, handler), std::logic_error);
    // An ignored code counts as a row too, so ignoring a routed code also throws.
    EXPECT_THROW(routes.ignore(CLASS_REQUEST, {"T1"}), std::logic_error);
    // Rows are keyed by class and code together, so the same code under another class is accepted.
    EXPECT_NO_THROW(routes.add(CLASS_PUSH, QStringLiteral("乙"), {"T1"}, handler)); // another class
    ASSERT_NE(routes.find(CLASS_REQUEST, "T1"), nullptr);
    EXPECT_EQ(routes.find(CLASS_REQUEST, "T1")->window, QStringLiteral("甲"));

    SessionState session;
    EXPECT_NO_THROW(gameRoutes(session)); // the game's own table has no such mistake
}

// A window registered under a route's name that is not the class its handler takes.
TEST(RoutingTableDeathTest, AReplyForAWindowOfAnotherClassEndsTheProgram) {
    // With the threadsafe style, the child re-runs the test binary and executes only this death
    // test, instead of forking a process that already runs other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QWidget impostor;
    impostor.setObjectName(LoginForm::NAME);
    // The handler made by method() checks the window's real class, not its object name. A plain
    // QWidget named like a LoginForm makes it abort with a message naming LoginForm.
    const RoutingTable::Handler handler = method(&LoginForm::onLoginReply);
    EXPECT_DEATH(handler(&impostor, "1"), "LoginForm");
}

} // namespace
