#pragma once

#include "TestServer.h"

#include "bot/BotClient.h"
#include "text/ByteSet.h"

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace qp::test {

// How long a test waits for something to arrive (generous).
inline constexpr std::chrono::seconds PATIENCE{10};

// A player with a character, as the other players see it.
struct Player {
    std::unique_ptr<bot::BotClient> bot;
    ByteSet id;
    ByteSet name;
};

// A player logged in as `account` with a character `name` (the given points: 体质, 悟性, 心境,
// 神识, 灵魂, 气运, 身法), in the game ("04").
Player enter(TestServer& server, const std::string& account, const std::string& name,
             std::array<int64_t, 7> points = {2, 2, 2, 1, 1, 1, 1});

// Waits for the next push of `code`, keeping the player alive meanwhile.
std::optional<ByteSet> nextPush(Player& p, ByteView code);

// Push "01" about a 人族 character: event "2" arrived, "1" left.
ByteSet presencePush(const Player& who, const char* event);

} // namespace qp::test
