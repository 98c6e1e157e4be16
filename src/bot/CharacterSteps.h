#pragma once

#include "bot/BotClient.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Creating a character as the client's creation form does: ask "05" for the pool, spread it,
// send "06".
namespace qp::bot::characterSteps {

struct NewCharacter {
    NewCharacter() = default;
    explicit NewCharacter(std::string characterName) : name(std::move(characterName)) {}

    std::string name; // UTF-8; sent as GBK
    std::string sex = "男性";
    std::string race = "人族";
    // 体质, 悟性, 心境, 神识, 灵魂, 气运, 身法; nothing: the pool spread evenly, the rest from the first
    std::optional<std::array<int64_t, 7>> points;
    std::string avatarLink; // empty: the server's default picture of the sex
};

// The data of "06" for the client's logged-in player.
ByteSet creationData(const BotClient& client, const NewCharacter& character);

// An even spread of `pool` over the seven attributes.
std::array<int64_t, 7> spread(int64_t pool);

// Sends "05" (when the points are not given) and "06"; the reply of "06" as a number, nothing
// when a reply did not come.
std::optional<int64_t> create(BotClient& client, const NewCharacter& character);

} // namespace qp::bot::characterSteps
