/*
 * Drives ConsentDialog::ask against a running client stack with a fake peer. A ModalWatcher
 * callback presses the dialog's buttons, and the tests check which request, if any, reaches the
 * peer. The fixture sets a session token and shows a map window, which the dialog takes as its
 * parent and centres over. sent() filters out control traffic so that comparisons see only
 * answers. One test calls ask from a worker thread while the main thread keeps the event loop
 * running.
 */
#include "AccountFixture.h"
#include "ModalWatcher.h"

#include "app/SessionState.h"
#include "text/Gbk.h"
#include "ui/ConsentDialog.h"
#include "world/MapWindow.h"

#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <thread>

namespace {

using qp::ui::ConsentDialog;

// One message as the peer received it. The defaulted equality compares all three fields, and
// operator<< lets gtest print a mismatching vector.
struct Sent {
    qp::ByteSet cls;
    qp::ByteSet code;
    qp::ByteSet data;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sent& sent) {
    return out << sent.cls << ' ' << sent.code << ' ' << sent.data;
}

class ConsentDialogTest : public ClientStackFixture {
protected:
    void SetUp() override {
        ClientStackFixture::SetUp();
        // The token "T" appears in the answers, e.g. 'K|T|1|' for kind 1 and 'T|K|1|' for kind 3.
        m_context.session.setSessionToken("T");
        // The map has to be shown before ask is called: the dialog checks its parent against m_map
        // and its position against the map's frame.
        m_map = new qp::MapWindow(m_context, nullptr);
        m_map->setGeometry(300, 200, 750, 500);
        m_map->show();
    }
    void TearDown() override {
        // m_map may already be null after NothingOpensWithoutTheMap, and deleting a null pointer
        // does nothing.
        delete m_map;
        ClientStackFixture::TearDown();
    }

    // Everything but control messages and the map's own "where am I" ("09") that reached the peer.
    std::vector<Sent> sent() const {
        std::vector<Sent> all;
        for (const auto& received : m_peer.received()) {
            // A message is kept only if it is neither of class DF0003 nor of code 09; matching
            // either one drops it.
            if (received.message.cls != "DF0003" && received.message.code != "09") {
                all.push_back({received.message.cls, received.message.code, received.message.data});
            }
        }
        return all;
    }

    QWidget* m_map = nullptr;
};

TEST_F(ConsentDialogTest, EveryKindSendsItsAnswer) {
    enum class Press { Yes, No, TitleBar };
    struct Case {
        int kind;
        Press press;
        std::vector<Sent> answer;
    };
    // Kind 1 answers with DF0002/05 and 'key|token|choice|', where choice is 1 for yes and 2 for
    // no. Kind 3 uses code 13 with the key and token swapped. Kind 2 sends DF0001/55 with the bare
    // key, and only on yes. Closing by the title bar and the unknown kinds 0 and 4 still open a
    // dialog but send nothing.
    const Case cases[] = {
        {1, Press::Yes, {{"DF0002", "05", "K|T|1|"}}},
        {1, Press::No, {{"DF0002", "05", "K|T|2|"}}},
        {2, Press::Yes, {{"DF0001", "55", "K"}}},
        {2, Press::No, {}},
        {3, Press::Yes, {{"DF0002", "13", "T|K|1|"}}},
        {3, Press::No, {{"DF0002", "13", "T|K|2|"}}},
        {1, Press::TitleBar, {}},
        {3, Press::TitleBar, {}},
        {4, Press::Yes, {}},
        {0, Press::No, {}},
        {1, Press::Yes, {{"DF0002", "05", "K|T|1|"}}}, // after the silent ones: nothing came in between
    };
    // The expected messages accumulate across cases, so the final comparison would also catch a
    // stray message sent between two cases.
    std::vector<Sent> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        int opened = 0;
        ModalWatcher watcher([&](QWidget* modal) {
            auto* dialog = qobject_cast<ConsentDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            ++opened;
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("信息："));
            EXPECT_EQ(dialog->size(), QSize(467, 279));
            EXPECT_EQ(dialog->parentWidget(), m_map);
            EXPECT_EQ(dialog->findChild<QTextEdit*>("questionText")->toPlainText(), QStringLiteral("道友请留步"));
            if (c.press == Press::TitleBar) {
                dialog->close();
            } else {
                dialog->findChild<QPushButton*>(c.press == Press::Yes ? "yesButton" : "noButton")->click();
            }
        });
        // ask returns only after the modal has been answered, which is why opened can already be
        // checked on the next line.
        ConsentDialog::ask(m_context, qp::gbk("道友请留步"), c.kind, "K");
        EXPECT_EQ(opened, 1);
        expected.insert(expected.end(), c.answer.begin(), c.answer.end());
        // The wait only needs the running total to be reached, so silent cases pass at once, and
        // any extra message they caused would show up before the last kind-1 answer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sent().size() >= expected.size(); }, WAIT_MS));
    }
    EXPECT_EQ(sent(), expected);
}

TEST_F(ConsentDialogTest, TheOpenDialogKeepsItsQuestionAndCentresOverTheMap) {
    ModalWatcher watcher([&](QWidget* modal) {
        // Another question arrives while this one is open.
        m_context.session.pendingConsentKind = 3;
        m_context.session.pendingConsentData.set("X");
        const QRect map = m_map->frameGeometry();
        // The expected position is worked out from the map's real frame, because window
        // decorations shift it from the (300,200) geometry. The dialog's 467x279 is centred on
        // that frame and truncated to int.
        EXPECT_EQ(modal->pos(), QPoint(static_cast<int>(map.x() + map.width() / 2.0 - 467 / 2.0),
                                       static_cast<int>(map.y() + map.height() / 2.0 - 279 / 2.0)));
        modal->findChild<QPushButton*>("yesButton")->click();
    });
    // From another thread, as the dispatch thread asks: it waits until the player has answered.
    std::atomic<bool> answered{false};
    // ask blocks this thread until the click, while qWaitFor on the main thread runs the event
    // loop that shows the dialog and delivers the click.
    std::thread asker([&] {
        ConsentDialog::ask(m_context, qp::gbk("交易？"), 1, "K");
        answered = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.load(); }, WAIT_MS));
    asker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sent().empty(); }, WAIT_MS));
    EXPECT_EQ(sent(), (std::vector<Sent>{{"DF0002", "05", "K|T|1|"}}));
}

TEST_F(ConsentDialogTest, NothingOpensWithoutTheMap) {
    // Without a map no dialog opens, but ask still stores the kind and data in the session as
    // pending.
    delete m_map;
    m_map = nullptr;
    ModalWatcher watcher([](QWidget* modal) {
        ADD_FAILURE() << "a window opened";
        modal->close();
    });
    ConsentDialog::ask(m_context, qp::gbk("交易？"), 1, "K");
    EXPECT_EQ(m_context.session.pendingConsentKind.load(), 1);
    EXPECT_EQ(m_context.session.pendingConsentData.get(), "K");
}

} // namespace
