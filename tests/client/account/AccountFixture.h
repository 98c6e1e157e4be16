#pragma once

#include "FakePeer.h"
#include "app/ClientContext.h"
#include "app/CommandTarget.h"
#include "protocol/Envelope.h"
#include "text/Gbk.h"
#include "ui/RecordingDialogs.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

// Stands in for the main window: the forms' parent, recording the commands posted to it.
class CommandRecorder : public QWidget, public qp::CommandTarget {
public:
    explicit CommandRecorder(qp::ClientContext& context) : m_context(context) {
        resize(1000, 700);
        m_context.windows.add(MAIN_WINDOW, this);
    }
    ~CommandRecorder() override { m_context.windows.remove(MAIN_WINDOW, this); }

    void post(int command) override { commands.append(command); }

    QList<int> commands;

private:
    qp::ClientContext& m_context;
};

// A client stack talking to a FakePeer, with recorded dialogs and a scratch Data directory;
// ending the program is counted instead of done.
class ClientStackFixture : public ::testing::Test {
protected:
    static constexpr int WAIT_MS = 60000;
    using Entry = qp::ui::RecordingDialogs::Entry;

    void SetUp() override {
        qp::ui::Dialogs::install(&m_dialogs);
        m_context.session.version = "V1.5";
        m_context.session.paths.dataDirectory = m_dir.path();
        m_context.session.server.port = m_peer.port();
        m_context.dispatcher.setEndProcess([this] { ++m_endings; });
    }

    void TearDown() override {
        m_context.shutdown();
        qp::ui::Dialogs::install(nullptr);
    }

    // The DF0001 requests of `code` that reached the peer, in order.
    std::vector<qp::envelope::Message> requests(qp::ByteView code) const {
        std::vector<qp::envelope::Message> found;
        for (const auto& received : m_peer.received()) {
            if (received.message.cls == qp::envelope::CLASS_REQUEST && received.message.code == code) {
                found.push_back(received.message);
            }
        }
        return found;
    }

    bool waitForRequests(qp::ByteView code, std::size_t count = 1) const {
        return QTest::qWaitFor([&] { return requests(code).size() >= count; }, WAIT_MS);
    }

    // Lets a closed form be deleted; true when it is gone.
    template <typename Window> static bool gone(const QPointer<Window>& window) {
        return QTest::qWaitFor([&] { return window.isNull(); }, WAIT_MS);
    }

    QList<Entry> dialogs() const { return m_dialogs.entries(); }
    // The texts of the dialogs shown so far, each of which must be a prompt.
    QList<QString> prompts() const {
        QList<QString> texts;
        for (const Entry& entry : dialogs()) {
            EXPECT_EQ(entry.kind, qp::ui::RecordingDialogs::Kind::Prompt);
            texts << entry.text;
        }
        return texts;
    }

    QTemporaryDir m_dir;
    qp::ui::RecordingDialogs m_dialogs;
    qp::test::FakePeer m_peer;
    qp::ClientContext m_context;
    int m_endings = 0;
};

// The stack with a stand-in main window that records the commands posted to it.
class AccountFixture : public ClientStackFixture {
protected:
    // The widget of the window that has (or will get) the keyboard focus.
    QWidget* focused() const { return m_main.focusWidget(); }

    CommandRecorder m_main{m_context};
};
