#pragma once

#include "AccountFixture.h"

#include "app/BackgroundRequest.h"
#include "platform/Gbk.h"

#include <QString>
#include <QTest>
#include <string>

// The client stack with the player "4711" logged in and helpers for both message classes.
class WorldFixture : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        m_context.session.setSessionToken("4711");
    }

    // The messages of a class and code that reached the peer, in order.
    std::vector<qp::envelope::Message> sent(qp::ByteView cls, qp::ByteView code) const {
        std::vector<qp::envelope::Message> found;
        for (const auto& received : m_peer.received()) {
            if (received.message.cls == cls && received.message.code == code) {
                found.push_back(received.message);
            }
        }
        return found;
    }
    std::vector<qp::ByteSet> pushData(qp::ByteView code) const {
        std::vector<qp::ByteSet> data;
        for (const auto& message : sent(qp::envelope::CLASS_PUSH, code)) {
            data.push_back(message.data);
        }
        return data;
    }
    std::vector<qp::ByteSet> requestData(qp::ByteView code) const {
        std::vector<qp::ByteSet> data;
        for (const auto& message : requests(code)) {
            data.push_back(message.data);
        }
        return data;
    }

    // Sends leave in order: once a marker sent after an action has arrived, everything the
    // action sent has arrived too. Returns how many messages had reached the peer before it.
    std::size_t settle() {
        const std::size_t before = m_peer.received().size();
        qp::requestInBackground(m_context, nullptr, "99", "marker");
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !requests("99").empty() && requests("99").size() > m_markers; }, WAIT_MS));
        ++m_markers;
        return before;
    }

    QStringList prompts() const {
        QStringList texts;
        for (const Entry& entry : dialogs()) {
            texts << entry.text;
        }
        return texts;
    }

    static qp::ByteSet gbk(const QString& text) { return qp::toGbk(text); }

private:
    std::size_t m_markers = 0;
};
