#include "bot/TradeTracker.h"
#include "text/Gbk.h"

#include <gtest/gtest.h>

using qp::ByteSet;
using qp::gbk;
using qp::bot::TradeTracker;

namespace {

// The bot follows a trade from the pushes and sends the summary the client sends.
TEST(TradeTracker, FollowsThePushesAndBuildsTheClientsSummary) {
    TradeTracker trade("T");
    trade.take("04", gbk("张三|&|77"));
    EXPECT_EQ(trade.inviter(), "77");
    trade.take("06", "T|");
    EXPECT_FALSE(trade.open()); // a key missing: nothing opens
    trade.take("06", "77|T");
    ASSERT_TRUE(trade.open());
    EXPECT_EQ(trade.peer(), "77");

    trade.take("08", gbk("12|￥|灵草|￥|1|￥|3|￥|88|&|T"));
    trade.take("08", gbk("12|￥|灵草|￥|3|￥|3|￥|88|&|T")); // the same stack again: one row
    trade.take("08", gbk("40|￥|铁矿|￥|2|￥|2|￥|90|&|77"));
    trade.take("09", "40|77");
    trade.take("08", gbk("41|￥|x|￥|1|&|77")); // malformed: ignored
    trade.take("10", "T");
    EXPECT_FALSE(trade.summaryDue());
    trade.take("10", "77");
    ASSERT_TRUE(trade.summaryDue());
    EXPECT_EQ(trade.takeSummary(), gbk("T|&|77|&|12|￥|灵草|￥|3|￥|3|￥|88|￥||*||&||&|"));
    EXPECT_FALSE(trade.summaryDue());
    trade.take("07", "-2");
    EXPECT_FALSE(trade.open());
    EXPECT_EQ(trade.ended(), "-2");
}

TEST(TradeTracker, AChangeClearsBothConfirmationsAsTheServerDoes) {
    TradeTracker trade("T");
    trade.take("06", "T|77");
    trade.take("10", "T");
    trade.take("08", gbk("40|￥|铁矿|￥|2|￥|2|￥|90|&|77"));
    EXPECT_FALSE(trade.selfConfirmed());
    EXPECT_EQ(trade.changes(), 1);
    trade.take("10", "77");
    EXPECT_FALSE(trade.summaryDue());
}

} // namespace
