#include "bot/BotClient.h"
#include "net/Framing.h"
#include "protocol/Envelope.h"
#include "text/Number.h"

#include "LoopbackPeer.h"

#include <gtest/gtest.h>

#include <thread>

using qp::ByteSet;
using qp::bot::BotClient;

namespace {

// A server that floods the bot with pushes before it answers: the bot keeps only the newest of
// them while it waits, whatever the flood's size.
TEST(BotClient, KeepsABoundedNumberOfTheNewestMessagesWhileWaiting) {
    qp::test::LoopbackPeer peer;
    constexpr int pushes = 3000;
    const ByteSet padding(2000, 'p');
    std::thread server([&] {
        ASSERT_TRUE(peer.accept());
        qp::framing::MessageNumbers numbers;
        ByteSet flood;
        for (int i = 1; i <= pushes; ++i) {
            const ByteSet data = qp::decimal(i) + "|" + padding;
            flood += qp::framing::frameBody(numbers.next(),
                                            qp::envelope::seal(qp::envelope::buildPlain("DF0002", "02", data, {})));
        }
        flood += qp::framing::frameBody(numbers.next(),
                                        qp::envelope::seal(qp::envelope::buildPlain("DF0001", "00", "V1.5", {})));
        peer.write(flood);
    });
    BotClient bot;
    std::string error;
    ASSERT_TRUE(bot.connect("127.0.0.1", peer.port(), error)) << error;
    const auto reply = bot.request("00", "0");
    server.join();
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "V1.5");

    const std::size_t dropped = bot.droppedOthers();
    const auto kept = bot.takeOthers();
    ASSERT_FALSE(kept.empty());
    EXPECT_LE(kept.size(), BotClient::MAX_KEPT_OTHERS);
    std::size_t bytes = 0;
    for (const auto& message : kept) {
        bytes += message.data.size();
    }
    EXPECT_LE(bytes, BotClient::MAX_KEPT_OTHER_BYTES);
    EXPECT_EQ(dropped + kept.size(), static_cast<std::size_t>(pushes));
    EXPECT_EQ(qp::toInt64(kept.back().data), pushes); // the newest is kept, in order
    EXPECT_EQ(qp::toInt64(kept.front().data), pushes - static_cast<int64_t>(kept.size()) + 1);
    EXPECT_EQ(bot.droppedOthers(), 0u); // taking them starts the count again
}

} // namespace
